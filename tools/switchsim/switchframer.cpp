/*
 * Cuts the host's byte stream into three-byte lamp messages and turns events, cadences and key
 * commands to and from text. A partial frame is kept between feed() calls, so a message may arrive
 * in pieces. No address value is also a cadence, which lets an address inside an unfinished frame
 * end it and start the next one.
 */
#include "tools/switchsim/switchframer.h"

#include <optional>

bool SwitchFramer::isAddress(quint8 byte)
{
    return (byte >= 192 && byte <= 211) || byte == 254;
}

bool SwitchFramer::isCadence(quint8 byte)
{
    switch (byte) {
    case 0:
    case 8:
    case 12:
    case 16:
    case 24:
    case 88:
        return true;
    default:
        return false;
    }
}

QList<SwitchFramer::Event> SwitchFramer::feed(const QByteArray &bytes)
{
    QList<Event> events;
    const auto broken = [&](const QByteArray &what) {
        ++m_bad;
        events.append({false, what});
    };
    for (const char c : bytes) {
        const quint8 byte = quint8(c);
        if (!m_frame.isEmpty()) {
            if (isCadence(byte)) {
                m_frame += c;
                if (m_frame.size() == 3) {
                    // Only a complete frame changes the stored cadences; a broken one leaves the
                    // address's earlier pair in place.
                    m_last[quint8(m_frame[0])] = {quint8(m_frame[1]), quint8(m_frame[2])};
                    events.append({true, m_frame});
                    m_frame.clear();
                }
                continue;
            }
            // The frame ends short: report it, and read this byte afresh.
            broken(m_frame);
            // For 193 16 194 8 8, the byte 194 reports 193 16 as bad and then opens the frame that
            // completes as 194 8 8.
            m_frame.clear();
        }
        if (isAddress(byte))
            m_frame += c;
        else
            broken(QByteArray(1, c));
    }
    return events;
}

QByteArray describeEvent(const SwitchFramer::Event &event)
{
    QByteArray line = event.lamp ? "LAMP" : "BAD";
    // Without the unsigned cast, address 194 would print as -62 where char is signed.
    for (const char c : event.bytes)
        line += ' ' + QByteArray::number(quint8(c));
    return line;
}

QByteArray describeCadences(const QMap<quint8, QPair<quint8, quint8>> &last)
{
    QByteArray line = "CADENCES";
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        line += ' ' + QByteArray::number(it.key()) + ':' + QByteArray::number(it.value().first) +
                ',' + QByteArray::number(it.value().second);
    return line;
}

std::optional<QByteArray> parseKeyCommand(const QList<QByteArray> &words)
{
    if (words.size() < 2 || words[0] != "key")
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        const int code = words[i].toInt(&ok);
        // One bad word rejects the whole command, so "key 3 256" yields nothing, not just the 3.
        if (!ok || code < 0 || code > 255)
            return std::nullopt;
        bytes += char(code);
    }
    return bytes;
}
