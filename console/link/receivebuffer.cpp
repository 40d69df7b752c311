#include "console/link/receivebuffer.h"

#include "common/trace.h"

bool ReceiveBuffer::append(const QByteArray &bytes)
{
    m_receiver.append(bytes);
    while (std::optional<CutPacket> packet = m_receiver.cut())
        m_packets.append(std::move(*packet));
    if (m_receiver.pending() <= MaxWaiting)
        return true;
    m_receiver.clear();
    return false;
}

void ReceiveBuffer::clear()
{
    m_receiver.clear();
    m_packets.clear();
}

std::optional<CutPacket> ReceiveBuffer::take()
{
    if (m_packets.isEmpty())
        return std::nullopt;
    return m_packets.takeFirst();
}

void ReceiveBuffer::dispatchAll(const char *where,
                                const std::function<void(const CutPacket &)> &handle)
{
    if (m_dispatching)
        return;
    m_dispatching = true;
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_dispatching};
    while (std::optional<CutPacket> packet = take())
        RunTraced(where, [&] { handle(*packet); });
}

QByteArray NullRemove(QByteArray &s)
{
    qsizetype first = 0;
    while (first < s.size() && s.at(first) == '\0')
        ++first;
    qsizetype last = s.size();
    while (last > first && s.at(last - 1) == '\0')
        --last;
    s = s.mid(first, last - first);
    return s;
}
