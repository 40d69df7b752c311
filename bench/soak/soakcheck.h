#pragma once

#include "bench/soak/soakplan.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// What one console showed when it was looked at.
struct ConsoleView {
    int id = 0;
    int studio = 0; // the studio the soak started it for
    ConsoleKind kind = ConsoleKind::TcpTalent;
    bool answered = false; // it answered the look in time
    bool stopped = false;  // held by SIGSTOP: not looked at
    bool lampGreen = false;
    int group = 0;         // the studio group it shows
    int rows = 0;          // the rows it shows
    QByteArray letters;    // each row's state letter, '.' for none
    int nextRow = -1;      // the row marked as the next caller, 0-based
    bool asking = false;   // the link's "Reconnect?" question shows
    QString callerText;    // the caller data its rows show ("row: text; ..."), for reports
    // Continued after a stop and no report of its Pod since: every ring that follows a hold it
    // showed may still show as that hold (see PodTruth::ringPutOff).
    bool ringsPutOff = false;

    QString text() const;
};

// The Pods' states: one letter per port of each Pod.
struct PodTruth {
    QByteArray letters[SoakStation::Pods];
    // Per port, '1' where a 30-line Pod's ring that followed a hold is still put off: its
    // consoles' display pass shows the hold until the next report of that Pod reaches them.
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
