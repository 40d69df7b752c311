#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// A check that failed: `key` names the fault, the same for as long as it lasts (a console that
// ended stays "console #3 ended" whatever its view shows), `text` says what failed and how.
struct Finding {
    QString key;
    QString text;
};

// Findings whose key is their text: what a look at the consoles found (soakcheck.h).
QList<Finding> findings(const QStringList &texts);

// The faults of a run, one each however many events it lasts over: a fault is open from the
// event after which it was first found until the first event after which it is not found any
// more; while it is open it is no break of its own, and the rest of the station is still checked.
class FaultLog {
public:
    // The findings of a look that are not open faults: those that break the event.
    QList<Finding> fresh(const QList<Finding> &found) const;
    // The outcome of event `event`: the fresh findings open faults from this event on; an open
    // fault not among `found` has ended, and its line ("<text>, over events A-B") is returned.
    QStringList close(int event, const QList<Finding> &found);
    // The faults still open, each as a line "<text>, over events A-B and to the end".
    QStringList stillOpen() const;
    // Every distinct fault of the run.
    int count() const { return m_count; }

private:
    struct Open {
        QString text;
        int first = 0;
        int last = 0;
    };
    QMap<QString, Open> m_open;
    int m_count = 0;
};

// "1 break", "2 breaks": `count` and the word, plural by count.
QString counted(qint64 count, const QString &one, const QString &many);
