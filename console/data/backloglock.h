#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

// The lock that says a console holds a file of kept calls: `<file>.lock` beside it, a QLockFile
// held for the console's whole run. A lock counts as a running console's only while a process
// holds the file's own lock (QLockFile takes it when it makes the file and keeps it while it
// runs), or, where that cannot be asked, while it names a running console of this user on this
// computer. Whatever else has the name is nobody's and goes aside, told: something that is no
// small regular file (a pipe would hold the start, a link to /dev/zero grow it), an empty file,
// one naming no process, another program or another computer, another user's file or a second
// name of another file. It is moved, never written or removed, so the file another name leads
// to stays as it is. A lock left by a console that is gone is taken over without a word.
class BacklogLock {
public:
    enum class Outcome {
        Held,          // this console holds the lock now
        Busy,          // a running console holds it: its file is that console's
        NotTaken,      // it cannot be taken (told in the problems)
        FolderRefuses, // no lock can be made in the folder (told in the problems)
    };

    // Takes the lock of the kept calls at `path`; what is moved aside or cannot be taken is told
    // in `problems`, with what to do about it.
    static Outcome take(const QString &path, std::unique_ptr<QLockFile> *lock,
                        QStringList *problems);
};
