#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The direct link to one Pod: what the console makes of the bytes the Pod sends, without the
// window. The Pod reports a line as a letter and the line's two digits ("R03"), reports follow
// each other without terminator and may be split anywhere between two receive events.

// The receive buffer of the direct link and its scan. Only the last report of each line in the
// buffer counts; everything in front of the last report used is dropped; what follows it (a
// report not yet complete, reports of lines not scanned) waits for the next receive event.
class DirectReportScanner {
public:
    // The buffer keeps its newest bytes only: a Pod that sends noise without end costs no more.
    static constexpr qsizetype BufferLimit = 4096;
    // Line numbers the Pod's two digits can name here: 00 to 09.
    static constexpr int MaxRows = 10;

    struct Report {
        int row = 0;
        char letter = 0;
    };

    // Appends what arrived, dropping the oldest bytes past BufferLimit.
    void append(const QByteArray &bytes);

    // Finds the last report of each row 0 to min(rows, 10) - 1 in this order and returns the
    // reports to act on: those whose letter differs from the row's stored letter in `stored`
    // (rows beyond it are not scanned). A report is acted on only when its letter is an
    // upper-case A to Z; any other byte in front of the digits, and a letter equal to the
    // stored one, is dropped with the text in front of it all the same. Two digits at the very
    // start of the buffer have lost their letter: nothing for that row, and no cut there.
    // The buffer is cut just after the last report found.
    QList<Report> scan(int rows, const QByteArray &stored);

    const QByteArray &buffer() const { return m_buffer; }

private:
    QByteArray m_buffer;
};

// What the console does with one report of a line: the row's actions in their order, for the
// window to carry out with its own steps.
struct DirectRowActions {
    enum class Band { White, Red };
    enum class Duration { None, Hold, Air };
    enum class HoldStart { Keep, Clear, SetNow };
    enum class Timer { Keep, Start, Stop };
    enum class Record { Keep, Clear, EndOfBusy };

    // The letter the row keeps (a blank for "F").
    char storedLetter = 0;
    // A letter without a case ("U" of a key event, "L", "K", "W"): stored, nothing else.
    bool changesRow = false;
    // The next-call mark on this row: lower `NextCallFixed`; for "B" also remove the mark.
    bool releaseFixedMark = false;
    bool removeMark = false;
    // The end of a call: the duration closed from the previous letter, then the log entry.
    Duration closing = Duration::None;
    bool writeLog = false;
    Record record = Record::Keep;
    // "N", "C": the time placed on air stamped, the hold time worked out from `HoldStart`.
    bool stampOnAir = false;
    bool holdFromHoldStart = false;
    // "S": the air time worked out from the time placed on air.
    bool airFromPlaced = false;
    HoldStart holdStart = HoldStart::Keep;
    Timer timer = Timer::Keep;
    bool emptyLineTime = false;
    bool emptyLineStart = false;
    // Labels emptied: 0 none, 2 every label but the line number, 4 the ten caller fields.
    int emptyLabelsFrom = 0;
    // The state text, when the case sets one.
    bool setStatusText = false;
    const char *statusText = "";
    bool blink = false;
    bool openCallerData = false;
    Band band = Band::White;
    int icon1 = 0;
    int icon2 = 0;
};

// The cases of the direct link's letters. `previous` is the row's stored letter; `autoDataEntry`
// is the "&Automatic Data Entry On Answer" mark and `producer` the "&Producer" mark.
DirectRowActions DirectLineCase(char letter, char previous, bool isNextCall, bool autoDataEntry,
                                bool producer);

// The state queries of the direct link: "Q" and two digits for lines 0 to min(rows, 10) - 1.
QList<QByteArray> DirectStateQueries(int rows);
