#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

// What a TimeSyncReply does to the PC clock while "Syn&chronize Time" is checked. The reply's
// Buffer is the server's date and time in the shared form; it is read with the shared parser
// and, when the clocks differ by more than a second, set as one timestamp, date and time of day
// together (setting them one after the other goes wrong around midnight).

struct TimeSyncDecision {
    enum class Outcome {
        Set,          // set the clock to `serverTime`
        InStep,       // the clocks differ by a second or less
        TooFar,       // the difference does not fit 16 bits (about nine hours): left alone
        NotADateTime, // the Buffer does not give a date and a time of day: nothing is set
    };
    Outcome outcome = Outcome::NotADateTime;
    QDateTime serverTime;  // valid unless NotADateTime
    qint64 difference = 0; // seconds from the console's clock to the server's, whole seconds
};

// `consoleNow` is the console's clock when the reply is handled; its fraction of a second does
// not count, as neither clock's text has one.
TimeSyncDecision DecideTimeSync(const QDateTime &consoleNow, const QByteArray &replyBuffer);

// `SyncMissCount` after one more unanswered request: it stops at the top of its 16-bit range
// instead of failing every tick of a link that has been silent for days.
qint16 NextSyncMissCount(qint16 count);
