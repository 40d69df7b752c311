/*
 * Fills the command packets the console sends. The builders start from `requestPacket`, which sets
 * the kind and checks group and console, and then add the bytes their kind needs;
 * `LineCommandPacket` alone fills its packet from a short text command and a snapshot of the
 * console. `LineCommandWire` turns that packet into socket bytes. Nothing is kept between calls
 * and nothing is sent here, so a throw from `packetByte` leaves no half-built packet behind.
 */
#include "console/link/requestpackets.h"

#include "common/passcode.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace {
// The range is tested before the narrowing, because a plain cast would turn 256 into 0 and so name
// another group or line. 255 passes, which lets callers hand in PacketNone for a byte that names
// nothing.
quint8 packetByte(int value, const char *field)
{
    if (value < 0 || value > 255)
        throw PlatformError(
            ErrorCode::Generic,
            QStringLiteral("%1 %2 does not fit in one byte").arg(QLatin1String(field)).arg(value));
    return quint8(value);
}

// LineNo, AltInfo, Bank and Buffer stay as a new CommandPacket has them; a caller sets just those
// its kind uses.
CommandPacket requestPacket(PacketKind kind, int group, int console)
{
    CommandPacket packet;
    packet.setKind(kind);
    packet.GroupNo = packetByte(group, "Studio group");
    packet.Console = packetByte(console, "Console number");
    return packet;
}

CommandPacket loginPacket(PacketKind kind, int group, int console, QByteArray buffer)
{
    CommandPacket packet = requestPacket(kind, group, console);
    packet.Buffer = std::move(buffer);
    return packet;
}
} // namespace

QByteArray CredentialsBuffer(const QByteArray &name, const QByteArray &password,
                             std::optional<int> second)
{
    // The separator goes in even when a part comes out empty, so name and password keep their
    // places.
    return PassEncode(TrimBlanks(name), second) + PacketItemEnd +
           PassEncode(TrimBlanks(password), second);
}

CommandPacket PasswordAPacket(int group, int console, bool noCredentials, const QByteArray &name,
                              const QByteArray &password, std::optional<int> second)
{
    // With `noCredentials` the name and password are not read at all.
    return loginPacket(PacketKind::PasswordARequest, group, console,
                       noCredentials ? QByteArray() : CredentialsBuffer(name, password, second));
}

CommandPacket PasswordBPacket(int group, int console, const QByteArray &name,
                              const QByteArray &password, std::optional<int> second)
{
    return loginPacket(PacketKind::PasswordBRequest, group, console,
                       CredentialsBuffer(name, password, second));
}

CommandPacket AccessRightsPacket(int group, const QByteArray &name, const QByteArray &password,
                                 std::optional<int> second)
{
    return loginPacket(PacketKind::AccessRightsRequest, group, PacketNone,
                       CredentialsBuffer(name, password, second));
}

CommandPacket FirstUnblockedPacket(int group, const QByteArray &name, const QByteArray &password,
                                   std::optional<int> second)
{
    return loginPacket(PacketKind::FirstUnblockedRequest, group, PacketNone,
                       CredentialsBuffer(name, password, second));
}

QList<CommandPacket> RegistrationBurst(int group, int console, bool producer, bool afterGroupChange)
{
    // Checked before the list is begun; the lambda then reuses the byte as AltInfo of each request
    // it adds.
    const quint8 consoleByte = packetByte(console, "Console number");
    QList<CommandPacket> burst;
    const auto add = [&](PacketKind kind, int groupNo) {
        CommandPacket packet = requestPacket(kind, groupNo, console);
        packet.AltInfo = consoleByte;
        burst.append(packet);
    };
    add(PacketKind::StudioRegister, group);
    // After a change of group the burst has six packets instead of seven.
    if (!afterGroupChange)
        add(PacketKind::StudioListRequest, PacketNone);
    add(PacketKind::TimesRequest, group);
    add(PacketKind::PodTypeRequest, group);
    add(PacketKind::LineStatusRequest, group);
    add(PacketKind::LineNumbersRequest, group);
    // This one does not go through `add`, which would put the console number in AltInfo, where
    // this kind carries the mode.
    burst.append(ModeNoticePacket(group, console, producer));
    return burst;
}

CommandPacket ModeNoticePacket(int group, int console, bool producer)
{
    CommandPacket packet = requestPacket(PacketKind::ModeNotice, group, console);
    packet.AltInfo = producer ? 1 : 0;
    return packet;
}

CommandPacket OrbitPhoneSelectPacket(int group, int phoneSet)
{
    // The phone set stands in the console's place, so `requestPacket` writes it to Console.
    CommandPacket packet = requestPacket(PacketKind::OrbitPhoneSelect, group, phoneSet);
    packet.AltInfo = packetByte(phoneSet, "Phone set");
    return packet;
}

CommandPacket DialReleasePacket(int row, int group, int console, int bank)
{
    CommandPacket packet = requestPacket(PacketKind::DialRelease, group, console);
    packet.LineNo = packetByte(row, "Line");
    packet.AltInfo = packetByte(console, "Console number");
    packet.Bank = packetByte(bank, "Bank");
    return packet;
}

CommandPacket LineNumbersPacket(int group, int console)
{
    return requestPacket(PacketKind::LineNumbersRequest, group, console);
}

CommandPacket TimesPacket(int group, int console)
{
    CommandPacket packet = requestPacket(PacketKind::TimesRequest, group, console);
    packet.AltInfo = packetByte(console, "Console number");
    return packet;
}

CommandPacket StudioUnregisterPacket(int group, int console)
{
    return requestPacket(PacketKind::StudioUnregister, group, console);
}

CommandPacket TimeSyncPacket(int group, int console)
{
    return requestPacket(PacketKind::TimeSyncRequest, group, console);
}

CommandPacket OrbitPhoneListPacket(int group, int console)
{
    return requestPacket(PacketKind::OrbitPhoneListRequest, group, console);
}

CommandPacket CallerDataClearPacket(int row, int group, int console)
{
    CommandPacket packet = requestPacket(PacketKind::CallerDataPost, group, console);
    packet.LineNo = packetByte(row, "Line");
    return packet;
}

// ---- Call control's packets

namespace {

// Two characters of a command read as a number (the leading number of that text: blanks
// skipped, the rest ignored); 255 when they hold none that fits.
int twoDigitValue(const QByteArray &digits)
{
    const double value = leadingNumber(QString::fromLatin1(digits));
    // The result is 0 to 99 or 255, so callers can narrow it to a quint8 without loss.
    return value >= 0 && value <= 99 ? int(value) : PacketNone;
}

// The number of a three-character command: its second and third characters.
int commandNumber(const QByteArray &cmd)
{
    return twoDigitValue(cmd.mid(1, 2));
}

// The holder of the row a three-character command names, for AltInfo.
quint8 holderCode(const QByteArray &trimmed, const LineCommandContext &context)
{
    if (trimmed.size() != 3 || trimmed.at(0) == 'T')
        return PacketNone;
    const int row = commandNumber(trimmed);
    // The row must lie inside both `numLines` and the state letters, since `at` may not be called
    // beyond the end. For "H03" with 'C' at index 3 the result is 66.
    if (row < 0 || row >= context.numLines || row >= context.lineStatusChar.size())
        return PacketNone;
    switch (context.lineStatusChar.at(row)) {
    case 'N':
        return 65;
    case 'C':
        return 66;
    case 'P':
        return 0;
    case 'O':
        return 1;
    default:
        return PacketNone;
    }
}

} // namespace

std::optional<CommandPacket> LineCommandPacket(const QByteArray &cmd, int hybrid,
                                               const LineCommandContext &context)
{
    // `at(0)` below needs at least one character.
    if (cmd.isEmpty())
        return std::nullopt;
    const quint8 group = packetByte(context.group, "Studio group");
    const quint8 console = packetByte(context.console, "Console number");
    // Checked for every command, so a selector out of range throws even where the packet ends up
    // with Bank 0.
    const quint8 selector = packetByte(hybrid, "Hybrid selector");
    const QByteArray trimmed = TrimBlanks(cmd);
    // Only a command of three characters names a line here: "F05" gives 5, "F" gives 255.
    const quint8 lineNo = trimmed.size() == 3 ? quint8(commandNumber(trimmed)) : PacketNone;
    const char letter = cmd.at(0);
    // The value of the command's last two characters.
    const quint8 lastTwo = quint8(twoDigitValue(cmd.right(2)));

    CommandPacket packet;
    packet.setKind(PacketKind::PodCommandPost);
    packet.GroupNo = group;
    packet.Console = console;
    switch (letter) {
    case 'P':
    case 'O':
        packet.LineNo = lastTwo;
        packet.Buffer = "P";
        // Pod type 4 gets the console number in AltInfo. On the other types AltInfo tells the two
        // letters apart: "P14" gives LineNo 14 with 0, "O13" gives LineNo 13 with 1.
        if (context.podType == 4) {
            packet.AltInfo = console;
            packet.Bank = 0;
        } else {
            packet.AltInfo = letter == 'P' ? 0 : 1;
            packet.Bank = selector;
        }
        return packet;
    case 'Z': {
        // A taken line wins; the preset line counts only while none is taken.
        const int line =
            context.dialTakenLine != -1 ? context.dialTakenLine : context.dialPresetLine;
        if (line == -1)
            return std::nullopt;
        packet.setKind(PacketKind::DialDigit);
        packet.LineNo = packetByte(line, "Dial-pad line");
        packet.AltInfo = console;
        packet.Bank = selector;
        // Codes 0 to 9 stand for the digit itself, so "Z07" dials 7 and "Z10" dials the star. A
        // code above 11 puts nothing in the Buffer.
        const int code = lastTwo;
        if (code <= 9)
            packet.Buffer = QByteArray(1, char('0' + code));
        else if (code == 10)
            packet.Buffer = "*";
        else if (code == 11)
            packet.Buffer = "#";
        return packet;
    }
    case 'F':
    case 'H':
    case 'S':
    case 'V':
        packet.AltInfo = holderCode(trimmed, context);
        packet.Bank = selector;
        packet.Buffer = QByteArray(1, letter);
        break;
    case 'N':
    case 'C':
        packet.AltInfo = letter == 'N' ? 0 : 1;
        packet.Bank = selector;
        packet.Buffer = "N";
        break;
    default:
        packet.AltInfo = PacketNone;
        packet.Bank = 0;
        packet.Buffer = QByteArray(1, letter);
        break;
    }
    // "P", "O" and "Z" have returned by now, so this line number and the producer rule below reach
    // only the other letters.
    packet.LineNo = lineNo;
    // This has to follow the switch because it replaces what the switch chose: "F05" from a
    // producer's console 7 ends with AltInfo 7 instead of the line's holder, and letters of the
    // default case get the selector in place of Bank 0.
    if (context.producer && context.podType == 4) {
        packet.AltInfo = console;
        packet.Bank = selector;
    }
    return packet;
}

QByteArray LineCommandWire(const CommandPacket &packet)
{
    QByteArray wire = BuildPacket(packet);
    // Start mark and six header bytes, then Size.
    if (wire.size() >= 10) {
        // These writes must come after BuildPacket, which fills in a Size counted from the Buffer.
        // The length test keeps both inside the array.
        wire[8] = 0;
        wire[9] = 1;
    }
    return wire;
}

CommandPacket PhoneFunctionPacket(char function, int phone, int hybrid, int group, int console)
{
    CommandPacket packet = requestPacket(PacketKind::PodCommandPost, group, console);
    packet.LineNo = PacketNone;
    // Phone 2 gives 1 and any other number 0, so 'H' for phone 2 is Buffer "H" with AltInfo 1.
    packet.AltInfo = phone == 2 ? 1 : 0;
    packet.Bank = packetByte(hybrid, "Hybrid selector");
    packet.Buffer = QByteArray(1, function);
    return packet;
}

CommandPacket NextCallPostPacket(int row, int group, int console)
{
    CommandPacket packet = requestPacket(PacketKind::NextCallPost, group, console);
    // -1 is tested first because `packetByte` throws on negative numbers; row 0 is a real line and
    // goes out as 0.
    packet.LineNo = row == -1 ? PacketNone : packetByte(row, "Line");
    packet.AltInfo = packet.Console;
    packet.Bank = PacketNone;
    return packet;
}

CommandPacket OrbitCallActionPacket(OrbitAction action, int group, int console)
{
    CommandPacket packet = requestPacket(PacketKind::OrbitCallAction, group, console);
    packet.LineNo = PacketNone;
    // The main and conference actions use 65 with Bank 0 and 66 with Bank 1, the same AltInfo
    // codes `holderCode` gives for those hybrids. AnswerNext names the console instead.
    switch (action) {
    case OrbitAction::NextToMain:
        packet.AltInfo = 65;
        packet.Bank = 0;
        packet.Buffer = "N";
        break;
    case OrbitAction::Ready:
        packet.AltInfo = 65;
        packet.Bank = 0;
        packet.Buffer = "S";
        break;
    case OrbitAction::NextToConf:
        packet.AltInfo = 66;
        packet.Bank = 1;
        packet.Buffer = "N";
        break;
    case OrbitAction::AnswerNext:
        packet.AltInfo = packet.Console;
        packet.Bank = PacketNone;
        packet.Buffer = "A";
        break;
    }
    return packet;
}
