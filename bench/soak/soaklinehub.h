#pragma once

#include <QStringList>

// Linehub of the soak: the Linehub window (offscreen) with its objects on the session bus, in
// the folder LINEHUB_DIR names, as the built program runs it, and a user at that window who
// acts on lines read from its input:
//   look N  "LOOK N" once the window's events have run (it answers, so it has not hung)
//   data    "DATA" and "<line>=<data>" for each line that holds caller data, the data
//           percent-encoded
//   apply   chooses "&Configure", answers its warning and the administrator's password and
//           presses "E&xit" of the editor, which applies StudioConfig.mdb as it is on disk;
//           "APPLIED" once the editor has closed
// It ends on SIGTERM as the program does.
int runSoakLinehub(const QStringList &args);
