#pragma once

#include <QString>

// Where a process waits, kept the moment it does not answer: for each of its threads the
// kernel's word (/proc/<pid>/task/<tid>/wchan, stack and syscall; stack needs privileges the
// soak may not have, and says so), then a backtrace of every thread from gdb in batch mode
// where gdb is installed (scripts/install-deps installs it). Written to `file`; the result is a
// short line for the soak's break line: the main thread's wait, its innermost frames of the
// program's own and of the libraries, and where the rest is kept.
QString recordWaits(qint64 pid, const QString &file);
