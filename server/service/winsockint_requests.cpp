// The connection window's request handlers: one per kind of request a console sends.
#include "server/service/winsockint.h"

#include "server/engine/linehub.h"
#include "server/service/cbclientclass.h"
#include "server/service/profilesaves.h"
#include "server/service/securitystore.h"
#include "server/service/userlookups.h"

#include "common/cp1252.h"
#include "common/datetimetext.h"
#include "common/passcode.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/numbers.h"

#include <QDateTime>

namespace {

struct Credentials {
    QByteArray name;
    QByteArray password;
};

// Name and password, each scrambled, split at the first code 3; without one the whole text is
// the password.
Credentials credentialsOf(const QByteArray &buffer)
{
    const qsizetype split = buffer.indexOf(PacketItemEnd);
    const QByteArray name = split < 0 ? QByteArray() : buffer.left(split);
    const QByteArray password = split < 0 ? buffer : buffer.mid(split + 1);
    return {PassDecode(TrimBlanks(name)), PassDecode(TrimBlanks(password))};
}

// A colour of a flash message: the decimal number its field starts with.
qint32 colourOf(const QByteArray &field)
{
    const auto value = toInt32(leadingNumber(QString::fromLatin1(field)));
    if (!value)
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Colour out of range"));
    return *value;
}

bool passwordRequired()
{
    // Without a main window nothing says the check is off.
    return !MainWindow() || MainWindow()->passwordRequired();
}

} // namespace

bool WinsockInt::IsPhoneFunction(char letter, quint8 altInfo)
{
    return (letter == 'F' || letter == 'H' || letter == 'S') && (altInfo == 0 || altInfo == 1);
}

std::optional<QByteArray> WinsockInt::PodMessage(char letter, quint8 lineIndex, quint8 altInfo)
{
    const QByteArray NN = QByteArray::number(lineIndex).rightJustified(2, '0');
    // A drop, hold or ready of a line on a screener phone is that phone's own function.
    const auto onPhone = [&](const char *function, char otherwise) -> std::optional<QByteArray> {
        if (altInfo == 0)
            return QByteArray("P") + function;
        if (altInfo == 1)
            return QByteArray("O") + function;
        return otherwise + NN;
    };
    switch (letter) {
    case 'P':
    case 'N':
        // Phone or hybrid 1 or 2; a command that names neither is not guessed at.
        if (altInfo == 0)
            return letter + NN;
        if (altInfo == 1)
            return (letter == 'P' ? 'O' : 'C') + NN;
        return std::nullopt;
    case 'F':
        return onPhone("14", 'F');
    case 'H':
        return onPhone("13", 'H');
    case 'S':
        return onPhone("15", 'S');
    case 'V':
        return 'S' + NN;
    default:
        if (lineIndex == PacketNone)
            return QByteArray(1, letter);
        return letter + NN;
    }
}

void WinsockInt::handlePacket(const CommandPacket &packet)
{
    const PacketKind kind = packet.kind();
    if (!LoggedIn && kind != PacketKind::PasswordBRequest && kind != PacketKind::PasswordARequest)
        return;
    const quint8 g = packet.GroupNo;
    const quint8 l = packet.LineNo;
    const quint8 connectionGroup = quint8(StudioNumber);

    switch (kind) {
    case PacketKind::PasswordBRequest:
    case PacketKind::PasswordARequest:
        Login(packet);
        return;
    case PacketKind::StudioRegister:
        if (!groupBlocked(g))
            StudioRegister(packet);
        return;
    case PacketKind::StudioUnregister:
        StudioUnregister(packet);
        return;
    case PacketKind::PodCommandPost:
        if (!groupBlocked(g))
            PodCommandPost(packet);
        return;
    case PacketKind::LineStatusRequest:
        if (!groupBlocked(g))
            reply(PacketKind::LineStatusTable, connectionGroup, SerialInput_->OutputSerialPort(g));
        return;
    case PacketKind::CallerDataPost:
        if (!groupBlocked(g))
            SerialInput_->setCallerDataServer(qint16(l + 1), g, packet.Buffer);
        return;
    case PacketKind::FlashMessagePost:
        if (!groupBlocked(g))
            FlashMessagePost(packet);
        return;
    case PacketKind::NextCallPost:
        // 255 (none) is stored as 256, which goes back to every console as 255.
        if (!groupBlocked(g))
            SerialInput_->SetNextCall(qint16(l + 1), g);
        return;
    case PacketKind::StudioListRequest:
        StudioListRequest();
        return;
    case PacketKind::StudioStatusRequest:
        if (!groupBlocked(g))
            StudioStatusReply(g);
        return;
    case PacketKind::TimesRequest:
        if (!groupBlocked(g))
            reply(PacketKind::TimesReply, connectionGroup, SerialInput_->GetTimes(g));
        return;
    case PacketKind::PodTypeRequest:
        if (!groupBlocked(g))
            reply(PacketKind::PodTypeReply, connectionGroup,
                  QByteArray::number(SerialInput_->GetPodType(g)));
        return;
    case PacketKind::LineNumbersRequest:
        if (!groupBlocked(g))
            reply(PacketKind::LineNumbersReply, connectionGroup, SerialInput_->GetLineNumbers(g));
        return;
    case PacketKind::TimeSyncRequest:
        reply(PacketKind::TimeSyncReply, connectionGroup,
              FormatDateTime(QDateTime::currentDateTime()));
        return;
    case PacketKind::UserProfileSave:
        UserProfileSave(packet);
        return;
    case PacketKind::AccessRightsRequest:
        AccessRightsRequest(packet);
        return;
    case PacketKind::FirstUnblockedRequest:
        FirstUnblockedRequest(packet);
        return;
    default:
        // The Orbit server's kinds and anything unknown.
        return;
    }
}

void WinsockInt::Login(const CommandPacket &packet)
{
    const Credentials given = credentialsOf(packet.Buffer);
    SessionLoginName = given.name;
    if (packet.kind() == PacketKind::PasswordARequest && !passwordRequired()) {
        // Open access accepts whatever a check would find: no check to wait for.
        LoginChecked(packet, NoUserID);
        return;
    }
    checkCredentials(given.name, given.password,
                     [this, packet](qint32 id) { LoginChecked(packet, id); });
}

void WinsockInt::LoginChecked(const CommandPacket &packet, qint32 id)
{
    const bool kindA = packet.kind() == PacketKind::PasswordARequest;
    bool accepted = false;
    QByteArray answer;
    if (id != NoUserID) {
        const QByteArray rights = GetAccessRights(id, packet.GroupNo);
        if (rights != NoRights) {
            accepted = true;
            // A profile of this account that waits for Security.mdb is newer than the one the
            // file holds: the console builds on it, and its next save keeps what it holds.
            const std::optional<QByteArray> waiting =
                ProfileSaves::instance().waiting(id, SessionLoginName);
            answer = rights + (waiting ? *waiting : GetUserRights(id));
        }
    }
    CheckedUserID = accepted ? id : NoUserID;
    if (kindA && !passwordRequired()) {
        // Open access: nothing was checked that the rest of the session could rely on.
        accepted = true;
        answer = OpenAccessMarker;
        CheckedUserID = NoUserID;
    }
    LoggedIn = accepted;
    if (!accepted) {
        // Whoever failed to log in here no longer receives what the last user registered for.
        dropRegistrations();
        answer.clear();
    }
    const auto send = [this, kindA, accepted, answer] {
        if (kindA)
            reply(PacketKind::PasswordAReply, quint8(StudioNumber), answer, accepted ? 'F' : 'T');
        else
            reply(PacketKind::PasswordBReply, quint8(StudioNumber), answer, accepted ? 'T' : 'F');
    };
    if (accepted)
        send();
    else
        refuse(send);
}

void WinsockInt::StudioRegister(const CommandPacket &packet)
{
    StudioNumber = packet.GroupNo;
    StudioStatusReply(packet.GroupNo);
    if (CBServerClass_->AddObjectReference(forwarder_, packet.GroupNo))
        RegisteredFlag = true;
}

void WinsockInt::StudioUnregister(const CommandPacket &packet)
{
    if (CBServerClass_->DropObjectReference(forwarder_, packet.GroupNo))
        RegisteredFlag = false;
}

void WinsockInt::StudioStatusReply(quint8 group)
{
    const QByteArray status = SerialInput_->GetStudioStatus(group);
    if (status != "ERROR")
        reply(PacketKind::StudioStatusReply, group, status);
}

void WinsockInt::PodCommandPost(const CommandPacket &packet)
{
    if (packet.Buffer.isEmpty())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("A line command without a letter"));
    // The letter is the first byte; anything behind it is not part of the command.
    const char letter = packet.Buffer.at(0);
    const auto message = PodMessage(letter, packet.LineNo, packet.AltInfo);
    if (!message)
        throw PlatformError(ErrorCode::Generic,
                            QStringLiteral("Line command %1 with AltInfo %2 names no phone or "
                                           "hybrid")
                                .arg(QLatin1Char(letter))
                                .arg(packet.AltInfo));
    // A phone function keeps its digits on a 30-line Pod: they name the phone's function, not
    // a studio line.
    if (IsPhoneFunction(letter, packet.AltInfo))
        SerialInput_->PhoneFunctionPost(packet.GroupNo, *message);
    else
        SerialInput_->setInputSerialPort(packet.GroupNo, *message);
}

void WinsockInt::FlashMessagePost(const CommandPacket &packet)
{
    const QByteArray &buffer = packet.Buffer;
    const qsizetype first = buffer.indexOf(PacketFieldEnd);
    const qsizetype second = first < 0 ? -1 : buffer.indexOf(PacketFieldEnd, first + 1);
    const qint32 back = first < 0 ? 0 : colourOf(buffer.left(first));
    const qint32 fore = second < 0 ? 0 : colourOf(buffer.mid(first + 1, second - first - 1));
    const QByteArray message = second < 0 ? buffer : buffer.mid(second + 1);
    SerialInput_->setMessageGroupData(packet.GroupNo, back, fore, message);
}

void WinsockInt::StudioListRequest()
{
    reply(PacketKind::StudioNamesReply, PacketNone, SerialInput_->GetStudioNames());
    // The checked account itself when there is one: a second account of the same name must
    // not show its groups to this user.
    const qint32 id = CheckedUserID != NoUserID ? CheckedUserID : GetUserID(SessionLoginName);
    reply(PacketKind::AllowedGroupsReply, PacketNone, GetAllowedGroups(id == NoUserID ? -1 : id));
}

void WinsockInt::UserProfileSave(const CommandPacket &packet)
{
    const QByteArray &buffer = packet.Buffer;
    const qsizetype split = buffer.indexOf(PacketItemEnd);
    if (buffer.size() <= 20 || split < 0)
        return;
    const QByteArray name = buffer.left(split);
    const QByteArray profile = buffer.mid(split + 1);
    if (CheckedUserID != NoUserID && SameLoginName(FromAnsi(SessionLoginName), FromAnsi(name))) {
        // The checked user's own profile goes to the account the session logged in as: another
        // account that shares the name keeps its own.
        ProfileSaves::instance().save(CheckedUserID, name, profile);
        return;
    }
    if (passwordRequired()) {
        // Only the checked user's own profile; whoever else is named stays as stored.
        TraceError("WinsockInt_Winsock1_DataArrival",
                   QStringLiteral("A profile for another user than the one logged in was not "
                                  "stored"));
        return;
    }
    // Open access: the name decides.
    ProfileSaves::instance().save(NoUserID, name, profile);
}

void WinsockInt::AccessRightsRequest(const CommandPacket &packet)
{
    const Credentials given = credentialsOf(packet.Buffer);
    checkCredentials(given.name, given.password, [this, packet](qint32 id) {
        if (id == NoUserID) {
            refuse([this, packet] { reply(PacketKind::AccessRightsReply, packet.GroupNo, {}); });
            return;
        }
        reply(PacketKind::AccessRightsReply, packet.GroupNo, GetAccessRights(id, packet.GroupNo));
    });
}

void WinsockInt::FirstUnblockedRequest(const CommandPacket &packet)
{
    const Credentials given = credentialsOf(packet.Buffer);
    checkCredentials(given.name, given.password, [this](qint32 id) {
        if (id == NoUserID) {
            // No account: no group, as for a user whose every group is blocked.
            refuse([this] { reply(PacketKind::FirstUnblockedReply, PacketNone, {}); });
            return;
        }
        const qint16 first = FindFirstAvailGroupID(id);
        if (first < 1 || first > 255) {
            reply(PacketKind::FirstUnblockedReply, PacketNone, {});
            return;
        }
        reply(PacketKind::FirstUnblockedReply, quint8(first), GetAccessRights(id, first));
    });
}
