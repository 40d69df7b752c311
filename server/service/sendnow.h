#pragma once

#include <QByteArray>

class QTcpSocket;

// Hands `bytes` to the network at once. While nothing of the socket's own waits to be sent,
// they go straight to its descriptor in one send(2): the socket's write notifier stays off, so
// the event loop has nothing to add, remove or wake for. What the network does not take then
// (a full send buffer, a failure) is left to the socket, which sends it, or finds the failure,
// as it always does; bytes queue behind whatever already waits there. False when the socket
// refused them.
bool SendNow(QTcpSocket &socket, const QByteArray &bytes);
