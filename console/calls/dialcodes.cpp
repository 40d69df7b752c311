/*
 * Translates between keypad keys, typed characters, line entries and the short codes sent to the
 * phone system. The functions keep no state: mode, phone and Pod type come in as arguments, so a
 * result depends on nothing else.
 */
#include "console/calls/dialcodes.h"

#include <QString>

namespace {
QByteArray twoDigits(int n)
{
    return QByteArray::number(n).rightJustified(2, '0');
}
} // namespace

QByteArray DialCode(int key, bool talent, bool producer, bool phone1, int podType)
{
    if (key < 0 || key > 11)
        return {};
    // Tested first, so the server's code wins if both modes are marked.
    if (producer && podType == 4)
        return 'Z' + twoDigits(key);
    if (talent) {
        if (key == 0)
            return podType == 3 ? QByteArrayLiteral("T10") : QByteArrayLiteral("T00");
        return 'T' + twoDigits(key <= 9 ? key : key + 1);
    }
    const char letter = phone1 ? 'P' : 'O';
    return letter + twoDigits(key <= 9 ? 20 + key : 21 + key);
}

char DialKeyCharacter(int key)
{
    if (key >= 0 && key <= 9)
        return char('0' + key);
    return key == 10 ? '*' : '#';
}

int DialKeyPlace(int key)
{
    if (key == 0)
        return 10;
    if (key >= 1 && key <= 9)
        return key - 1;
    if (key == 10)
        return 9;
    return key == 11 ? 11 : -1;
}

std::optional<int> DialKeyFor(char typed)
{
    if (typed >= '0' && typed <= '9')
        return typed - '0';
    if (typed == '*')
        return 10;
    if (typed == '#')
        return 11;
    return std::nullopt;
}

std::optional<int> DialLineRow(const QString &entry)
{
    // isDigit also accepts the digits of other scripts, which toInt does not read, hence the ASCII
    // bound.
    qsizetype start = entry.size();
    while (start > 0 && entry.at(start - 1).isDigit() && entry.at(start - 1).unicode() < 128)
        --start;
    if (start == entry.size())
        return std::nullopt;
    bool ok = false;
    const int n = entry.mid(start).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return n - 1;
}

QByteArray LineCommand(char letter, int row)
{
    return letter + twoDigits(row);
}
