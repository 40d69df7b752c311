#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

#include <optional>

// What the switch console's double makes of the bytes the host sends: lamp messages of three
// bytes, an address (192 to 211, or 254) and two cadences (0, 8, 12, 16, 24 or 88). Anything
// else breaks the frame it stands in and is reported as it came.
class SwitchFramer {
public:
    struct Event {
        bool lamp = false;
        QByteArray bytes; // the three bytes of a lamp message, or the bytes of a broken frame
    };

    static bool isAddress(quint8 byte);
    static bool isCadence(quint8 byte);

    QList<Event> feed(const QByteArray &bytes);

    // The last cadences each address was sent, in address order.
    const QMap<quint8, QPair<quint8, quint8>> &lastCadences() const { return m_last; }
    // Broken frames seen so far.
    int badCount() const { return m_bad; }

private:
    QByteArray m_frame;
    QMap<quint8, QPair<quint8, quint8>> m_last;
    int m_bad = 0;
};

// "LAMP 194 16 16" or "BAD 193 7": the bytes in decimal.
QByteArray describeEvent(const SwitchFramer::Event &event);
// "CADENCES 192:12,8 194:16,16", or "CADENCES" alone before the first lamp message.
QByteArray describeCadences(const QMap<quint8, QPair<quint8, quint8>> &last);
// "key 3 33" and the like: the key bytes, one write; nothing for a line that names no bytes
// from 0 to 255.
std::optional<QByteArray> parseKeyCommand(const QList<QByteArray> &words);
