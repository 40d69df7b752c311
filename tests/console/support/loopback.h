#pragma once

class Cuebird;
class QTcpServer;
class QTcpSocket;

// Connects the window's socket to `server` on this machine; the server's end, or nullptr.
QTcpSocket *connectLoopback(Cuebird &w, QTcpServer &server);
