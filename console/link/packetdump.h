#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

// The debug records of the command packets the console receives and sends, as text:
// `WritePacketDump` appends `windowLines` to the debug window one line at a time and writes
// `logText` to CUDebug.txt as it stands, in debug mode only.
//
// The login and rights requests (kinds 1, 21, 24 and 25) carry the user's scrambled name and
// password, which anyone can unscramble; their dumps show how many bytes the Buffer has instead
// of the bytes themselves.

struct PacketDump {
    QStringList windowLines; // each one line of the debug window (its line end is the window's)
    QByteArray logText;      // complete printed lines, CR LF after each
};

// True for the kinds whose Buffer is never written to a dump.
bool IsCredentialKind(quint8 cmd);

// The dump of one received packet from its body (the bytes between the start mark and the end
// mark, as the receiver cut them). Three tabs lead every line. The window gets the raw body,
// an empty line, CMD, LineNo, GroupNo, AltInfo, Console, Bank, Size (its two bytes) and the
// Buffer, then an empty line; the log gets the time and the raw body in place of the empty line
// and ends with an empty line too. A header position beyond the end of a short body reads as a
// blank (32).
PacketDump ReceivedPacketDump(const QByteArray &body, const QDateTime &when);

// `SentPacketDump`: the dump of one sent packet from its bytes as they went on the socket
// (BuildPacket's result). The window gets the packet text, CMD to Bank, Size, the Buffer as
// sent (pad byte included) and an empty line; the log gets the time first, then the same.
PacketDump SentPacketDump(const QByteArray &wire, const QDateTime &when);

// Appends `dump`'s window lines to the debug window and writes its log text to CUDebug.txt.
void WritePacketDump(const PacketDump &dump);
