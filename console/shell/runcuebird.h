#pragma once

class QApplication;

// The console program: shows the main window and runs until it is closed. The result is the
// program's exit code.
int RunCuebird(QApplication &app);
