#pragma once

#include "bench/soak/soakplan.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// "TCP producer", "TCP talent", "bus", "plain socket".
QString kindText(ConsoleKind kind);

// What one console showed when it was looked at.
struct ConsoleView {
    int id = 0;
    int studio = 0; // the studio the soak started it for
    ConsoleKind kind = ConsoleKind::TcpTalent;
    bool answered = false; // it answered the look in time
    bool stopped = false;  // held by the soak's SIGSTOP: not looked at
    bool ended = false;    // its process ended (the soak tells how): not looked at
    bool held = false;     // did not answer, stopped by a signal from outside the soak
    QString waits;         // did not answer: where it (and Linehub) waited, and where that is kept
    bool lampGreen = false;
    int group = 0;         // the studio group it shows
    int rows = 0;          // the rows it shows
    QByteArray letters;    // each row's state letter, '.' for none
    int nextRow = -1;      // the row marked as the next caller, 0-based
    bool asking = false;   // the link's "Reconnect?" question shows
    QString callerText;    // the caller data its rows show ("row: text; ..."), for reports
    bool told = false;     // its message window tells of the caller log
    QString messageLine;   // the flash messages its message line shows
    // Continued after a stop and no report of its Pod since: every ring that follows a hold it
    // showed may still show as that hold (see PodTruth::ringPutOff).
    bool ringsPutOff = false;
    // The phone numbers of the soak's callers (callerPhone) each row shows, by row (0-based).
    QMap<int, QList<QByteArray>> phones;

    QString text() const;
};

// The Pods' states: one letter per port of each Pod.
struct PodTruth {
    SoakLayout layout;
    QByteArray letters[SoakStation::Pods];
    // Per port, not '0' where a 30-line Pod's ring that followed a hold may still be put off:
    // its consoles' display pass shows the hold until a pass after the ring's.
    QByteArray ringPutOff[SoakStation::Pods];
    // The letters studio `studio`'s lines should show.
    QByteArray studioLetters(int studio) const;
};

// Whether a console says on its screen that it is linked: a TCP console by its green lamp; a
// bus console, which has no lamp of its own, by showing any call at all.
bool claimsLink(const ConsoleView &view);

// Every way the consoles differ from the Pods and from each other; empty when all agree.
// `expectNext` names, by studio, the row (0-based) its linked consoles must show as the next
// call: the producer's mark, or the mark a console found when it linked.
QStringList checkStation(const PodTruth &truth, const QList<ConsoleView> &views,
                         const QMap<int, int> &expectNext = {});

// The next call each studio's linked Cuebird consoles agree on (studios where they differ or
// none is linked are left out).
QMap<int, int> agreedNext(const QList<ConsoleView> &views);

// The studios whose linked Cuebird consoles agree on no next call while one of its lines is
// ready: their own choice is due (a ready line is chosen once it has waited a second).
QList<int> choicesDue(const PodTruth &truth, const QList<ConsoleView> &views);

// The soak's callers' phone numbers in the caller data a console's rows show ("<row>: <text>;
// ..." with rows counted from 1), by row counted from 0.
QMap<int, QList<QByteArray>> phonesShown(const QString &rowsText);

// Whose each typed phone number is: the call on a Pod port it was typed for.
struct CallPhones {
    // The phone typed for the call on each Pod port now, by (pod, port); none for a call with
    // none typed.
    QMap<std::pair<int, int>, QByteArray> current;
    // Every phone typed in the run, with the Pod port of its call.
    QMap<QByteArray, std::pair<int, int>> typedOn;
};

// Every linked console shows each caller on their own call: a row shows no phone typed for
// another call (one that has ended on its line, or a call on another line or studio).
QStringList checkCallers(const PodTruth &truth, const CallPhones &phones,
                         const QList<ConsoleView> &views);

// Caller data typed for a ringing caller (or one that took its line while a console was late),
// by the call's (pod, port): every console of its studio and Linehub keep them while the call
// lasts.
using KeptCallers = QMap<std::pair<int, int>, QByteArray>;

// Every linked Cuebird console of the studio whose line carries a kept caller shows that
// caller's phone number on the line's row.
QStringList checkKeptCallers(const PodTruth &truth, const KeptCallers &kept,
                             const QList<ConsoleView> &views);

// Linehub's number for a Pod port: Pod 1's ports are lines 1 to 10, Pod 2's lines 11 to 40.
int linehubLine(int pod, int port);

// Linehub holds each kept caller on its line, and on no line a phone number typed for another
// call. `data` is the caller data Linehub holds, by its line number.
QStringList checkLinehubCallers(const PodTruth &truth, const CallPhones &phones,
                                const KeptCallers &kept, const QMap<int, QByteArray> &data);

// Caller data typed on a console for one call, and what became of it.
struct TypedCall {
    int console = 0;
    int studio = 0;
    int pod = 0;
    int port = 0;
    QByteArray phone; // the phone number typed, which names the call in the log
    // No moment of change since it was typed that lets the console drop the typed record on
    // purpose (the link lost and made again, caller data from a flooding peer, an apply).
    bool sure = true;
    bool ended = false;
    // Its console told of its caller log once the call had ended (the message may have gone
    // since, as when the link's question took its place).
    bool told = false;
    // Checked only for being logged twice: its console left its studio while it went on, and
    // what the console does with a call it no longer sees is not looked at.
    bool atMostOnce = false;
};

// Every call that ended with caller data typed on a console, sure and whose console is looked
// at, is in that console's caller log once, or that console tells of its caller log; none is in
// it twice. `logged` counts the rows of each phone number in the log of the call's console.
QStringList checkCallerLog(const QList<TypedCall> &calls, const QMap<QByteArray, int> &logged,
                           const QList<ConsoleView> &views);

// Every linked Cuebird console of `studio` shows `line` on its message line, and no console of
// another studio shows it.
QStringList checkFlash(int studio, const QString &line, const QList<ConsoleView> &views);
