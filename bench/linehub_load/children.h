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
    // How many host messages have arrived in all.
    int receivedTotal() const { return int(received_.size()); }

private:
    void readOutput();

    QProcess process_;
    QByteArray pending_;
    QString device_;
    QList<QByteArray> received_;
};

// A session bus of the load's own (dbus-daemon), and a watch on the calls its daemon is asked
// (dbus-monitor), so the idle figure includes Linehub's bus connection.
class BusChild : public QObject {
    Q_OBJECT
public:
    explicit BusChild(QObject *parent = nullptr);
    ~BusChild() override;

    // Starts the daemon on a socket in `dir`; false with the reason on failure.
    bool start(const QString &dir, QString *error);
    QString address() const { return address_; }
    // Starts counting the method calls made to the bus daemon (by anyone but the watch itself);
    // false with the reason when the watch cannot start.
    bool watchDaemonCalls(QString *error);
    int daemonCalls() const { return calls_; }

private:
    void readMonitor();

    QProcess daemon_;
    QProcess monitor_;
    QString address_;
    QByteArray pending_;
    bool monitoring_ = false;
    int calls_ = 0;
};

// Linehub as a child process in its own directory, on the offscreen platform, with the load's
// own session bus and its own lock directory, so it meets nothing else running on the machine.
class LinehubChild : public QObject {
    Q_OBJECT
public:
    explicit LinehubChild(QObject *parent = nullptr);
    ~LinehubChild() override;

    // `busAddress`: its session bus; without one, a bus that is not there (the service only
    // says it has none).
    bool start(const QString &dir, const QString &podDevice, QString *error);
    bool start(const QString &dir, const QString &podDevice, const QString &busAddress,
               QString *error);
    qint64 pid() const { return process_.processId(); }
    bool running() const { return process_.state() == QProcess::Running; }
    // SIGTERM (Linehub saves its settings and ends), then waits for the end.
    void stop();

private:
    QProcess process_;
};
