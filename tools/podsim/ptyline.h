#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// The Pod's end of a pseudo-terminal: the host opens the slave device as its
// serial port, the simulator reads and writes the master.
class PtyLine : public QObject {
    Q_OBJECT
public:
    // Cap on bytes waiting to go out; more than a stalled host could ever need.
    static constexpr qsizetype OutputLimit = 1 << 20;

    explicit PtyLine(QObject *parent = nullptr);
    ~PtyLine() override;

    // Creates the pseudo-terminal; on failure returns false and says why.
    bool open(QString *error);
    QString slavePath() const { return m_slavePath; }

    // At the real pace of 1200 baud 8N1 (10 bits a byte) instead of at once.
    void setPaced(bool paced) { m_paced = paced; }
    // One message (a report, an answer, a burst of garbage): queued whole, and announced by
    // sent() once its last byte has been written to the line.
    void send(const QByteArray &bytes);

    // Nanoseconds on CLOCK_MONOTONIC, the clock other programs on the machine can read too.
    static qint64 monotonicNs();

Q_SIGNALS:
    void received(const QByteArray &bytes);
    // The last byte of `message` left at `monotonicNs` (read right after the write returned).
    void sent(const QByteArray &message, qint64 monotonicNs);

private:
    void readMaster();
    void writeDue();
    void writeOut(qsizetype limit);

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    // Messages not yet wholly written, each with the count of bytes ever queued up to its end.
    struct Queued {
        qint64 end;
        QByteArray message;
    };
    QList<Queued> m_queued;
    qint64 m_queuedTotal = 0;
    qint64 m_writtenTotal = 0;
    bool m_paced = false;
    QTimer m_paceTimer;
    QElapsedTimer m_paceClock;
    qint64 m_pacedBytes = 0;
};
