/*
 * Turns state letters, mode flags and time texts into line commands or a row choice, keeping no
 * state and sending nothing itself. DropHoldCommand gives nothing wherever FixedDropHold has a
 * command, so a button acts either once or row by row. An empty optional means there is nothing to
 * send.
 */
#include "console/calls/callrules.h"

#include "console/clocks/timeofday.h"

QByteArray LineCommandText(char letter, int row)
{
    // Pads but never cuts: row 4 with 'N' gives N04, row 100 would give N100.
    return QByteArray(1, letter) + QByteArray::number(row).rightJustified(2, '0');
}

bool LineIsFree(char letter)
{
    return letter == 'F' || letter == ' ' || letter == '\0';
}

bool LineIsOnAir(char letter)
{
    return letter == 'N' || letter == 'C' || letter == 'L' || letter == 'K';
}

int LongestWaiting(const QByteArray &letters, const QStringList &cells, char letter)
{
    int best = 0;
    int chosen = -1;
    for (int i = 0; i < letters.size() && i < cells.size(); ++i) {
        if (letters.at(i) != letter)
            continue;
        const std::optional<int> time = parseTimeOfDay(QStringView(cells.at(i)));
        if (!time)
            continue;
        // Strictly greater, from a start of 0: for matching rows showing 0:00:00, 0:01:05 and
        // 0:01:05, row 1 is chosen.
        if (*time > best) {
            best = *time;
            chosen = i;
        }
    }
    return chosen;
}

std::optional<CallCommand> FixedDropHold(CallButton button, const CallMode &mode)
{
    const bool drop = button == CallButton::Drop1 || button == CallButton::Drop2;
    const bool side2 = button == CallButton::Drop2 || button == CallButton::Hold2;
    // Tested before the producer's case, so DROP 2 on Pod type 4 is F00 with selector 1, not P15
    // or O15.
    if (mode.podType == 4)
        return CallCommand{drop ? "F00" : "H00", side2 ? 1 : 0};
    if (button == CallButton::Drop2 && !mode.talent)
        return CallCommand{mode.phone1 ? "P15" : "O15", 1};
    return std::nullopt;
}

std::optional<CallCommand> DropHoldCommand(CallButton button, const CallMode &mode, int row,
                                           char letter, bool keyVisible)
{
    if (FixedDropHold(button, mode) || !keyVisible)
        return std::nullopt;
    const bool drop = button == CallButton::Drop1 || button == CallButton::Drop2;
    const char command = drop ? 'F' : 'H';
    // The producer's DROP 2 has already left through FixedDropHold. With 'C' on row 4, HOLD 2
    // gives H04, selector 1.
    if (button == CallButton::Drop2 || button == CallButton::Hold2) {
        // Hold 2 acts on the conference hybrid in both modes.
        if (letter == 'C')
            return CallCommand{LineCommandText(command, row), 1};
        return std::nullopt;
    }
    if (mode.talent) {
        if (letter == 'N')
            return CallCommand{LineCommandText(command, row), 0};
        return std::nullopt;
    }
    // The letter must match a selected phone: row 7 in 'P' is dropped with F07 only while phone1
    // is set.
    if ((letter == 'P' && mode.phone1) || (letter == 'O' && mode.phone2))
        return CallCommand{LineCommandText(command, row), 0};
    // Matches HybridKeyCommand, which puts a producer's row on 'C' with selector 1 for this Pod
    // type.
    if (letter == 'C' && mode.podType == 3 && mode.phone1)
        return CallCommand{LineCommandText(command, row), 1};
    return std::nullopt;
}

std::optional<CallCommand> HybridKeyCommand(int key, const CallMode &mode, int row, char letter,
                                            bool allowElsewhere)
{
    if (letter == 'E' && !allowElsewhere)
        return std::nullopt;
    const bool lockable = mode.podType == 1 || mode.podType == 2;
    if (mode.talent) {
        // On lockable Pods the key alternates: row 3 in 'N' gives L03, and in 'L' gives N03 again.
        if (key == 1)
            return CallCommand{LineCommandText(lockable && letter == 'N' ? 'L' : 'N', row), 0};
        return CallCommand{LineCommandText(lockable && letter == 'C' ? 'L' : 'C', row), 1};
    }
    if (key != 1)
        return std::nullopt;
    if (mode.podType == 3) {
        if (mode.phone1)
            return CallCommand{LineCommandText('C', row), 1};
        return std::nullopt;
    }
    if (mode.podType == 4)
        return CallCommand{LineCommandText('P', row), 0};
    // Phone 2 is tested first, so 'O' wins if both flags are set.
    if (mode.phone2)
        return CallCommand{LineCommandText('O', row), 0};
    if (mode.phone1)
        return CallCommand{LineCommandText('P', row), 0};
    return std::nullopt;
}

KeyEvent ClassifyKeyEvent(const QByteArray &text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The size test comes first so that the reads by index stay in range.
    if (text.size() != 3 || text.at(0) != 'U' || !digit(text.at(1)) || !digit(text.at(2)))
        return KeyEvent::Refused;
    return text == "U05" ? KeyEvent::NextKey : KeyEvent::OtherKey;
}
