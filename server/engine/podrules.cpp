/*
 * Sorts one read of a Pod port into a kind and finds the line it concerns, using only its
 * arguments, so a read can be judged while merely peeked at.
 */
#include "server/engine/podrules.h"

#include "common/podprotocol.h"

int PodTypeOfStatus(const QByteArray &status)
{
    for (int type = 1; type <= 3; ++type) {
        if (status.size() == qsizetype(PortsOfType(type)) * 3)
            return type;
    }
    return 0;
}

ReadCheck CheckRead(const QByteArray &read, int podType)
{
    if (read.isEmpty())
        return {ReadKind::Empty};
    if (read.size() < 3)
        return {ReadKind::Short};
    // Digits come first: a read wrong in both digits and first character is resynchronised, not
    // re-initialised.
    if (!ValidDigits(read))
        return {ReadKind::BadDigits};
    if (!ValidFirst(read))
        return {ReadKind::BadFirst};
    if (read.at(0) == 'U')
        return {ReadKind::KeyEvent};
    // The wire counts from 0, so "07" is port 8; kept because ReportPort's 0 could not name the
    // dropped port.
    const int wirePort = (read.at(1) - '0') * 10 + (read.at(2) - '0') + 1;
    const int port1 = ReportPort(read, podType);
    if (port1 == 0)
        return {ReadKind::OutOfRange, wirePort};
    return {ReadKind::Report, port1};
}

int FindReportedLine(const QList<std::shared_ptr<StudioItem>> &studios, int commPort, int port1)
{
    for (const auto &studio : studios) {
        if (studio->CommPort != commPort)
            continue;
        if (studio->PodType == 2) {
            for (int j = 1; j <= 20; ++j) {
                if (studio->PodLineNum[j] == port1)
                    return studio->LiteralLineNum[j];
            }
            // Port numbers are not line numbers here, so the rule below must not apply; a later
            // studio may still match.
            continue;
        }
        // Studio line j is port j; a studio has no line beyond 20.
        if (port1 >= 1 && port1 <= 20 && studio->LiteralLineNum[port1] != 0)
            return studio->LiteralLineNum[port1];
    }
    return 0;
}
