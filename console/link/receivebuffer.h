#pragma once

#include "common/commandpacket.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <functional>
#include <optional>

// `ReceiveBuffer` of the server link: the bytes the server sent, cut into packets as they
// arrive, and the dispatch loop of `WinsTimer`'s tick.
//
// A packet leaves the buffer before its handler runs, so a handler that waits (and lets a
// nested tick start) never sees its own packet handled twice; a nested tick returns at once and
// the running loop handles what arrived meanwhile. A handler that fails is traced and the loop
// goes on with the next packet. Bytes that wait for an end mark are capped: a server that never
// closes its packet cannot make the console hold an ever-growing buffer.
class ReceiveBuffer {
public:
    // Most bytes that may wait without an end mark.
    static constexpr int MaxWaiting = 64 * 1024;
    // Most bytes of complete packets, not handled yet, after which nothing more is read from the
    // socket until they are handled.
    static constexpr int MaxQueued = 64 * 1024;

    // Appends arrived bytes and cuts what they complete. False when the bytes waiting without an
    // end mark went past MaxWaiting: they were dropped (the caller traces it).
    bool append(const QByteArray &bytes);
    // A new connection starts from nothing: a broken packet of the old one is never joined to
    // the first packet of the new one.
    void clear();

    // Complete packets not handled yet, and bytes still waiting for their end mark.
    int packetsWaiting() const { return int(m_packets.size()); }
    int bytesWaiting() const { return m_receiver.pending(); }
    // The bytes of the complete packets not handled yet.
    int queuedBytes() const { return m_queuedBytes; }

    // How many more bytes may be read from the socket now: none while MaxQueued bytes of
    // complete packets wait to be handled.
    int room() const { return std::max(0, MaxQueued - m_queuedBytes); }

    // Takes the oldest complete packet out of the buffer.
    std::optional<CutPacket> take();

    // The tick's loop: hands every complete packet, oldest first, to `handle`, including those
    // that arrive while it runs. A failure `handle` throws is traced as `where` and the next
    // packet handled. Returns at once, handling nothing, when called from inside `handle`.
    void dispatchAll(const char *where, const std::function<void(const CutPacket &)> &handle);
    // The same for at most `count` packets; true when packets are left for a later turn.
    // False, handling nothing, when called from inside `handle`.
    bool dispatch(const char *where, const std::function<void(const CutPacket &)> &handle,
                  qsizetype count);
    bool dispatching() const { return m_dispatching; }

private:
    PacketReceiver m_receiver;
    QList<CutPacket> m_packets;
    int m_queuedBytes = 0;
    bool m_dispatching = false;
};

// `NullRemove`: removes bytes 0 from both ends of `s` (bytes 0 inside it stay) and returns
// the cleaned text.
QByteArray NullRemove(QByteArray &s);
