#pragma once

// Making the application object opens the window system's display. Where it cannot (no
// display named, a display that does not answer, a platform that does not start), the toolkit
// ends the program with an abort and the advice to reinstall it, which sends the user the
// wrong way. From watchDisplayStart() until displayStarted() such an end is the program's own
// instead: "<command>: <program> needs a display and cannot open one (<reason>). <advice>" on
// standard error, and status 1. Other messages go on as before.
void watchDisplayStart(const char *command, const char *program, const char *advice);
void displayStarted();
