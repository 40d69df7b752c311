#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

// One running Pod simulator. Everything waits by letting the event loop run, so a server
// living in the same test process keeps working meanwhile.
class PodsimProcess : public QObject {
    Q_OBJECT
public:
    explicit PodsimProcess(QObject *parent = nullptr);
    ~PodsimProcess() override;

    // Starts podsim with the arguments and waits for its device path; empty on failure.
    QString start(const QStringList &arguments = {});
    QString devicePath() const { return path_; }

    // Sends one control command on standard input ("ring 3", "silent on", ...).
    void command(const QByteArray &line);

    // The messages the Pod received from the host, in order ("M", "Q00", "N04", ...).
    QList<QByteArray> received() const { return rx_; }
    // Waits until the Pod has received `message` at least `count` times in all.
    bool waitForReceived(const QByteArray &message, int count = 1, int timeoutMs = 15000);
    int receivedCount(const QByteArray &message) const;
    void clearReceived() { rx_.clear(); }

    QByteArray output() const { return output_; }

private:
    void readOutput();

    QProcess process_;
    QByteArray output_;
    QByteArray pending_;
    QString path_;
    QList<QByteArray> rx_;
};

// Where the built programs are: $LH_BUILD_DIR.
QString buildPath(const QString &relative);
