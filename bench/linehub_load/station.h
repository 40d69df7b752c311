#pragma once

#include <QString>
#include <QtGlobal>

// The station the load runs on: one 30-port Pod (type 2) on COM1 with lines 1 to 20 wired to its
// ports 1 to 20, shared by four studio groups that have five of those lines each (group 1 ports
// 1 to 5, group 2 ports 6 to 10, and so on). A report of any port makes the server push to the
// consoles of all four groups, so every console carries the load.
namespace Station {
constexpr int Studios = 4;
constexpr int LinesPerStudio = 5;
constexpr int Ports = Studios * LinesPerStudio;
constexpr int CommPort = 1;

// Writes StudioConfig.mdb and a Linehub.inf that listens on `port` with "&Password Required"
// off, so a console logs in with an empty request as the automatic login does.
void write(const QString &dir, quint16 port);
// The same Pod with `studios` studio groups of `linesPerStudio` lines each (ports 1 on, in
// order): the console benchmark's one studio of twenty lines.
void write(const QString &dir, quint16 port, int studios, int linesPerStudio);

// The studio group of Pod port `port` (1-based) and that group's studio line on it.
inline int studioOfPort(int port)
{
    return (port - 1) / LinesPerStudio + 1;
}
inline int studioLineOfPort(int port)
{
    return (port - 1) % LinesPerStudio + 1;
}
} // namespace Station
