#pragma once

// A bus daemon that refuses a connection (the limit of connections per user reached) would end
// the whole program: Qt drops the refused connection without closing it, which the bus library
// counts as a fault of the program and by default makes fatal. Here a refused connection is an
// error like any other, told by the connection's own error. Called at the top of main, before
// the first connection and before any thread starts; a value set in the environment is kept.
void KeepBusRefusalsNonFatal();
