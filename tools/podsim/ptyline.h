#pragma once

#include <QByteArray>
#include <QElapsedTimer>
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
    void send(const QByteArray &bytes);

Q_SIGNALS:
    void received(const QByteArray &bytes);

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
    bool m_paced = false;
    QTimer m_paceTimer;
    QElapsedTimer m_paceClock;
    qint64 m_pacedBytes = 0;
};
