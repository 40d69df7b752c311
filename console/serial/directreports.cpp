/*
 * Turns the raw bytes of the direct link into line reports, and each report into a record of row
 * actions, without touching a window. Bytes enter through append(); scan() takes out the reports
 * whose letter changed and leaves an incomplete tail for the next call. DirectLineCase() maps a
 * letter, together with the row's stored one, to the steps its caller carries out. The scanner's
 * buffer is the only state kept here.
 */
#include "console/serial/directreports.h"

void DirectReportScanner::append(const QByteArray &bytes)
{
    m_buffer += bytes;
    if (m_buffer.size() > BufferLimit)
        m_buffer.remove(0, m_buffer.size() - BufferLimit);
}

QList<DirectReportScanner::Report> DirectReportScanner::scan(int rows, const QByteArray &stored)
{
    QList<Report> reports;
    // The smallest bound wins: it keeps the row to one digit for the search text and
    // stored.at(row) in range.
    const int scanned = qMin(qMin(rows, MaxRows), int(stored.size()));
    qsizetype cut = 0;
    for (int row = 0; row < scanned; ++row) {
        const char digits[] = {'0', char('0' + row), 0};
        // Searching from the end finds the newest report: in "R03N03S0" the last "03" is at 4, so
        // the letter is N, the cut becomes 6 and "S0" stays.
        const qsizetype at = m_buffer.lastIndexOf(digits);
        // No report of the row, or its letter was lost in front of the buffer.
        if (at <= 0)
            continue;
        const char letter = m_buffer.at(at - 1);
        if (letter >= 'A' && letter <= 'Z' && letter != stored.at(row))
            reports.append({row, letter});
        cut = qMax(cut, at + 2);
    }
    // The cut waits until the loop is over, because the positions found for the rows refer to the
    // uncut buffer.
    if (cut > 0)
        m_buffer.remove(0, cut);
    return reports;
}

DirectRowActions DirectLineCase(char letter, char previous, bool isNextCall, bool autoDataEntry,
                                bool producer)
{
    using A = DirectRowActions;
    A a;
    // Set ahead of the switch so that a letter without a case is still stored.
    a.storedLetter = letter;
    const bool wasOnAir = previous == 'N' || previous == 'C';
    // From S to F closes a hold time, from N to F an air time, and from R to F neither.
    const A::Duration closing =
        previous == 'S' ? A::Duration::Hold : (wasOnAir ? A::Duration::Air : A::Duration::None);
    switch (letter) {
    case 'F':
        a.storedLetter = ' ';
        a.releaseFixedMark = isNextCall;
        a.closing = closing;
        a.writeLog = true;
        a.record = A::Record::Clear;
        a.holdStart = A::HoldStart::Clear;
        a.timer = A::Timer::Stop;
        a.emptyLabelsFrom = 2;
        a.icon1 = a.icon2 = 0;
        break;
    case 'R':
        a.releaseFixedMark = isNextCall;
        a.closing = closing;
        a.writeLog = true;
        a.record = A::Record::Clear;
        a.holdStart = A::HoldStart::Clear;
        a.timer = A::Timer::Start;
        a.setStatusText = true;
        a.emptyLabelsFrom = 4;
        a.blink = true;
        a.icon1 = a.icon2 = 3;
        break;
    case 'S':
        a.holdStart = A::HoldStart::SetNow;
        a.airFromPlaced = true;
        a.timer = A::Timer::Start;
        a.setStatusText = true;
        a.statusText = "Ready";
        a.icon1 = a.icon2 = 3;
        break;
    case 'N':
    case 'C':
        a.releaseFixedMark = isNextCall;
        a.stampOnAir = true;
        a.holdFromHoldStart = true;
        a.timer = A::Timer::Start;
        a.setStatusText = true;
        a.statusText = "On Air";
        a.band = A::Band::Red;
        a.icon1 = letter == 'N' ? 1 : 0;
        a.icon2 = letter == 'C' ? 1 : 0;
        break;
    case 'H':
    case 'P':
    case 'O':
        a.setStatusText = true;
        a.statusText = letter == 'H' ? "Held" : "";
        // With autoDataEntry set, P or O opens the caller data after R, but after H only for a
        // producer; moving between P and O does not.
        a.openCallerData = letter != 'H' && autoDataEntry &&
                           (previous == 'R' || (previous == 'H' && producer));
        a.timer = A::Timer::Stop;
        a.emptyLineTime = true;
        a.icon1 = a.icon2 = 2;
        break;
    case 'E':
        a.writeLog = true;
        a.record = A::Record::Clear;
        a.setStatusText = true;
        a.timer = A::Timer::Stop;
        a.emptyLineTime = true;
        a.icon1 = a.icon2 = 2;
        break;
    case 'B':
        a.releaseFixedMark = isNextCall;
        a.removeMark = isNextCall;
        a.closing = closing;
        a.writeLog = true;
        a.record = A::Record::EndOfBusy;
        a.holdStart = A::HoldStart::Clear;
        a.setStatusText = true;
        a.statusText = "Set Busy";
        a.timer = A::Timer::Stop;
        a.emptyLineTime = true;
        a.emptyLineStart = true;
        a.icon1 = a.icon2 = 4;
        break;
    default:
        // Stored, and the row stays as it was.
        return a;
    }
    a.changesRow = true;
    return a;
}

QList<QByteArray> DirectStateQueries(int rows)
{
    QList<QByteArray> queries;
    // The cap keeps the number to one digit: 20 rows give Q00 to Q09, and 0 rows an empty list.
    for (int line = 0; line < qMin(rows, DirectReportScanner::MaxRows); ++line)
        queries.append(QByteArrayLiteral("Q0") + char('0' + line));
    return queries;
}
