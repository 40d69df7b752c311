/*
 * Cuts the server's bytes into packets and hands them on in order of arrival. `append` queues what
 * the receiver cuts, and both dispatch calls empty the queue through `take`. `m_queuedBytes` must
 * change with every change of the queue, since `room` limits reading by it.
 */
#include "console/link/receivebuffer.h"

#include "common/trace.h"

#include <limits>

bool ReceiveBuffer::append(const QByteArray &bytes)
{
    m_receiver.append(bytes);
    while (std::optional<CutPacket> packet = m_receiver.cut()) {
        // The size is read before the move, which may leave the body empty.
        m_queuedBytes += int(packet->body.size());
        m_packets.append(std::move(*packet));
    }
    if (m_receiver.pending() <= MaxWaiting)
        return true;
    // Only the unfinished bytes go; packets cut above stay queued.
    m_receiver.clear();
    return false;
}

void ReceiveBuffer::clear()
{
    m_receiver.clear();
    m_packets.clear();
    m_queuedBytes = 0;
}

std::optional<CutPacket> ReceiveBuffer::take()
{
    if (m_packets.isEmpty())
        return std::nullopt;
    m_queuedBytes -= int(m_packets.first().body.size());
    return m_packets.takeFirst();
}

void ReceiveBuffer::dispatchAll(const char *where,
                                const std::function<void(const CutPacket &)> &handle)
{
    dispatch(where, handle, std::numeric_limits<qsizetype>::max());
}

bool ReceiveBuffer::dispatch(const char *where,
                             const std::function<void(const CutPacket &)> &handle, qsizetype count)
{
    if (m_dispatching)
        return false;
    m_dispatching = true;
    // The destructor lowers the flag on every way out, an exception included; left up, it would
    // block all later dispatching.
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_dispatching};
    for (; count > 0; --count) {
        std::optional<CutPacket> packet = take();
        if (!packet)
            break;
        RunTraced(where, [&] { handle(*packet); });
    }
    return !m_packets.isEmpty();
}

QByteArray NullRemove(QByteArray &s)
{
    qsizetype first = 0;
    while (first < s.size() && s.at(first) == '\0')
        ++first;
    qsizetype last = s.size();
    // Stopping at `first` gives an empty result for text made of zeros alone.
    while (last > first && s.at(last - 1) == '\0')
        --last;
    s = s.mid(first, last - first);
    return s;
}
