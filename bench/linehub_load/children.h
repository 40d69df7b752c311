#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

#include <functional>

// The Pod simulator as a child process: a 30-port Pod at the real pace of 1200 baud that says
// when the last byte of each message has left ("SENT" lines). Commands go to its standard input.
class PodsimChild : public QObject {
    Q_OBJECT
public:
    explicit PodsimChild(QObject *parent = nullptr);
    ~PodsimChild() override;

    // Starts it and waits for its device; false with the reason on failure.
    bool start(QString *error);
    QString device() const { return device_; }
    void command(const QByteArray &lines);

    // Every message that has left, with its CLOCK_MONOTONIC time.
    std::function<void(const QByteArray &message, qint64 ns)> onSent;
    // How often the host's message `message` has arrived ("M", "Q00", ...).
    int receivedCount(const QByteArray &message) const;

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    QString device_;
    QList<QByteArray> received_;
};

// Linehub as a child process in its own directory, on the offscreen platform, with no session
// bus and its own lock directory, so it meets nothing else running on the machine.
class LinehubChild : public QObject {
    Q_OBJECT
public:
    explicit LinehubChild(QObject *parent = nullptr);
    ~LinehubChild() override;

    bool start(const QString &dir, const QString &podDevice, QString *error);
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGTERM (Linehub saves its settings and ends), then waits for the end.
    void stop();

private:
    QProcess process_;
};
