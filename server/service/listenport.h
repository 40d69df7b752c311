#pragma once

class Linehub;

// "&TCP/IP Socket #" once the administrator password has been accepted: asks for the new
// listening port and moves the listening socket there. Connections already accepted stay.
// When the new port cannot be listened on, the operator is told and the server goes on
// listening on the port it had, which is also the port saved at shut-down.
void ChangeListeningPort(Linehub &window);
