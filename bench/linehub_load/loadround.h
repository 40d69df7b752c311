#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// What each studio group's consoles are shown, as the server keeps it: on a 30-port Pod every
// studio has a line-status string of its own, whose slot j follows the Pod port of its studio
// line j. Carried from round to round.
class StationState {
public:
    StationState();

    // The report that moves Pod port `port` (1-based) to its next state letter; the studio
    // strings follow it.
    QByteArray advance(int port);
    const QByteArray &studioStatus(int studio) const { return studios_.at(studio - 1); }

private:
    QList<int> letterIndex_;
    QList<QByteArray> studios_;
};

// One round of reports at the line's full rate: which reports the Pod sends, when the last byte
// of each left the Pod, and when the push that carries it had reached every console of its
// studio.
class LoadRound {
public:
    LoadRound(StationState &state, int reports, const QList<int> &consolesPerStudio);

    // The Pod simulator's commands that send every report, one a line.
    QByteArray commands() const;
    // A message that left the Pod; it times the round's next report when it is that report.
    void stamped(const QByteArray &message, qint64 ns);
    // Where a console stands: its place in its studio's reports of this round, and the string
    // its last push showed.
    struct Place {
        int cursor = 0;
        QByteArray shown;
    };
    // A line-status push that reached a console of `studio` at `ns`. A push that shows a new
    // string carries every report of the studio up to the first one not yet carried whose
    // string it is (reports close together share one push); a push that shows the same string
    // again (sent for another studio's report) carries none.
    void pushed(int studio, Place &place, const QByteArray &status, qint64 ns);

    int reports() const { return int(reports_.size()); }
    int stampedCount() const { return stamped_; }
    // Reports that have their stamp and have reached every console of their studio.
    int delivered() const;
    bool complete() const { return delivered() == reports(); }
    // Milliseconds from each delivered report's last byte to its push reaching the last console.
    QList<double> latenciesMs() const;

private:
    struct Report {
        QByteArray message;
        int studio = 0;
        QByteArray studioStatus; // the studio's string once this report is stored
        qint64 sentNs = 0;
        qint64 lastArrivalNs = 0;
        int waiting = 0; // consoles of the studio still to get it
    };
    QList<Report> reports_;
    QList<QList<int>> byStudio_; // indexes into reports_, per studio, in order
    int stamped_ = 0;
};

// The 50th and 99th percentiles (nearest rank) and the largest value; zeros when empty.
struct Spread {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};
Spread spreadOf(QList<double> values);
