/*
 * Plays a ten-line phone-system server by replacing CaptureServer's answer(), which the base class
 * calls for each packet after keeping it. Every reply is made up on the spot from the request and
 * the line count; no state is held between packets, so the console may ask in any order and repeat
 * itself.
 */
#include "tests/console/linksupport/orbitserver.h"

#include "common/datetimetext.h"

#include <QDateTime>

namespace {
// Shared by the status, times, line state and line name replies, which have to agree on the number
// of lines.
constexpr int Lines = 10;
} // namespace

void OrbitServer::answer(const CommandPacket &request)
{
    // Sends the reply back under the studio group of the request.
    const auto reply = [&](PacketKind kind, const QByteArray &buffer, quint8 altInfo) {
        CommandPacket p;
        p.setKind(kind);
        p.GroupNo = request.GroupNo;
        p.AltInfo = altInfo;
        p.Buffer = buffer;
        send(p);
    };
    switch (request.kind()) {
    // The base answer() is not called, so setLoginReply(), setSilent() and setAfterLogin() have no
    // effect here.
    case PacketKind::PasswordARequest:
        reply(PacketKind::PasswordAReply, "XX", 'F');
        break;
    case PacketKind::StudioRegister: {
        QByteArray status;
        // Gives "1\x03" to "10\x03", counted from 1, ahead of the four flags.
        for (int i = 1; i <= Lines; ++i)
            status += QByteArray::number(i) + '\x03';
        reply(PacketKind::StudioStatusReply,
              status + "True\x03"
                       "True\x03"
                       "False\x03"
                       "False\x03",
              PacketNone);
        break;
    }
    case PacketKind::StudioListRequest:
        reply(PacketKind::StudioNamesReply, "Orbit Studio\x03", PacketNone);
        reply(PacketKind::AllowedGroupsReply, "Orbit Studio\x03", PacketNone);
        break;
    case PacketKind::TimesRequest:
        reply(PacketKind::TimesReply,
              QByteArray(Lines, '\x03') + FormatDateTime(QDateTime::currentDateTime()) + '\x03',
              PacketNone);
        break;
    case PacketKind::PodTypeRequest:
        reply(PacketKind::PodTypeReply, "4", PacketNone);
        break;
    case PacketKind::LineStatusRequest: {
        // Three characters a line with the number counted from 0: "F00F01" up to "F09", 30 in all.
        QByteArray states;
        for (int i = 0; i < Lines; ++i)
            states += 'F' + QByteArray::number(i).rightJustified(2, '0');
        reply(PacketKind::LineStatusTable, states, PacketNone);
        break;
    }
    case PacketKind::LineNumbersRequest: {
        // The names have no separator, so each is padded to exactly ten characters: "Orbit 1" gets
        // three spaces, "Orbit 10" two.
        QByteArray names;
        for (int i = 1; i <= Lines; ++i)
            names += ("Orbit " + QByteArray::number(i)).leftJustified(10, ' ');
        reply(PacketKind::LineNumbersReply, names, PacketNone);
        break;
    }
    default:
        // The phone-set list request and everything else: taken, not answered.
        break;
    }
}
