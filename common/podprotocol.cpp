/*
 * Translates between ports, Pod messages and the line-status string, keeping no state of its own.
 * PortDigits and ReportPort bridge ports counted from 1 and wire digits counted from 0. StoredForm
 * depends on what the slot showed before, so it needs the slot's content from before SetSlot
 * replaces it.
 */
#include "common/podprotocol.h"

#include "common/lengthcodec.h"

int PortsOfType(int podType)
{
    switch (podType) {
    case 1:
        return 10;
    case 2:
        return 30;
    case 3:
        return 6;
    default:
        return 0;
    }
}

QByteArray PortDigits(int port1)
{
    if (port1 < 1 || port1 > 30)
        return {};
    return ZeroFill(QByteArray::number(port1 - 1), 2);
}

QByteArray InitialStatus(int podType)
{
    QByteArray status;
    const int ports = PortsOfType(podType);
    for (int port1 = 1; port1 <= ports; ++port1)
        status += 'F' + PortDigits(port1);
    return status;
}

std::optional<PodLetter> PodLetterFor(char first)
{
    // The table goes first because its letters also lie within "0" to "z": "U" would otherwise
    // take the fallback and count as stored.
    for (const PodLetter &rule : PodLetters) {
        if (rule.letter == first)
            return rule;
    }
    if (first < '0' || first > 'z')
        return std::nullopt;
    return PodLetter{first, false, LineTime::Empty, true, Mirror::InUseElsewhere};
}

bool BlocksFreeCopy(char letter)
{
    return letter == 'P' || letter == 'O' || letter == 'N' || letter == 'C';
}

QByteArray StoredForm(const QByteArray &report, const QByteArray &currentSlot)
{
    if (report.isEmpty())
        return report;
    QByteArray stored = report;
    // Only the letter changes: "L04" over "C04" becomes "K04". With an empty slot "L" stays "L".
    if (report.at(0) == 'L' && currentSlot.startsWith('C'))
        stored[0] = 'K';
    else if (report.at(0) == 'W')
        stored[0] = 'H';
    return stored;
}

bool ValidDigits(const QByteArray &read)
{
    // The first character is left to ValidFirst; a read can pass one check and fail the other.
    return read.size() == 3 && read.at(1) >= '0' && read.at(1) <= '2' && read.at(2) >= '0' &&
           read.at(2) <= '9';
}

bool ValidFirst(const QByteArray &read)
{
    return !read.isEmpty() && read.at(0) >= '0' && read.at(0) <= 'z';
}

int ReportPort(const QByteArray &report, int podType)
{
    if (!ValidDigits(report))
        return 0;
    // "F09" gives 0 * 10 + 9 + 1 = port 10, the last on a type 1 Pod; "F10" gives 11 and so 0
    // there.
    const int port1 = (report.at(1) - '0') * 10 + (report.at(2) - '0') + 1;
    return port1 <= PortsOfType(podType) ? port1 : 0;
}

QByteArray SlotOf(const QByteArray &status, int port1)
{
    // A slot must fit whole: port 10 takes characters 27 to 29 and needs a string of at least 30.
    if (port1 < 1 || qsizetype(port1) * 3 > status.size())
        return {};
    return status.mid((port1 - 1) * 3, 3);
}

bool SetSlot(QByteArray &status, int port1, const QByteArray &report)
{
    if (report.size() != 3 || port1 < 1 || qsizetype(port1) * 3 > status.size())
        return false;
    // Three characters replace three, so the other slots keep their places. The digits in the
    // report are not compared with port1.
    status.replace((port1 - 1) * 3, 3, report);
    return true;
}

QByteArray QueryMessage(int port1)
{
    return LineMessage('Q', port1);
}

QByteArray LineMessage(char letter, int port1)
{
    const QByteArray digits = PortDigits(port1);
    if (digits.isEmpty())
        return {};
    return letter + digits;
}

std::pair<QByteArray, QByteArray> MirrorPair(int port1)
{
    return {LineMessage('F', port1), LineMessage('E', port1)};
}

QByteArray SerialTraceLine(const QByteArray &timestamp, int podIndex, const QByteArray &message,
                           bool isRead)
{
    QByteArray line = timestamp + "  ";
    if (isRead)
        line += "\t\t\t";
    line += "PhoneBox" + QByteArray::number(podIndex) + " *" + message + '*';
    return line;
}
