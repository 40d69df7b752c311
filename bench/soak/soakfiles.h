#pragma once

#include "bench/soak/soakplan.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// The soak's own work on the station's SQLite files, each through a connection of its own.

// The rows of each phone number in the caller log at `path` (read-only; empty when it cannot
// be read).
QMap<QByteArray, int> loggedPhones(const QString &path);

// StudioConfig.mdb at `path` edited for an apply event (ApplyLine, ApplyRenumber) as the user
// would in the editor; true when done (an Apply needs nothing). A studio's group is its row's
// place in StudioDefs: two studios swap numbers when their rows swap everything but the
// number and the key.
bool editStation(const QString &path, const SoakEvent &e);

// Another program holding a caller log locked: a write transaction of its own connection, so
// the console's writes find the log locked while its reads (and the soak's) go on.
class CallerLogLock {
public:
    ~CallerLogLock() { release(); }
    bool hold(const QString &path);
    void release();
    bool held() const { return m_held; }

private:
    bool m_held = false;
};
