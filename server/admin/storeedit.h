#pragma once

#include <QString>

#include <functional>

class PlatformError;
class QWidget;
class UserData;

// Whether a failure is the file refusing a write: another program's lock, a read-only file or
// disk, a full disk, a file gone or unreadable. An editor tells such a failure in a box; any
// other is traced only.
bool IsRefusedWrite(const PlatformError &failure);

// How a write of the user editors into Security.mdb went.
enum class StoreEdit {
    Stored,
    // The file refused it (told in a box); nothing of it was stored.
    Refused,
    // The file the accounts window opened is no longer at its path: nothing was written, the
    // operator was told and the accounts window shows the file now there.
    Replaced,
    // Anything else (traced).
    Failed,
};

// Runs `body`, a write of the user editors into Security.mdb that stores all of itself or
// nothing. Before it writes, the file at the path must be the one `accounts` (the accounts
// window, when there is one) holds open. A refusal is told in a box over `parent` that names
// the file, the reason and what to do, ending with `again` (how to try once more, with the
// commands as they read on screen: "press \"Exit/Save\" again"); `where` names the step in the
// trace.
StoreEdit RunStoreEdit(QWidget *parent, UserData *accounts, const char *where, const QString &again,
                       const std::function<void()> &body);
