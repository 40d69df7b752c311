#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>

// One running switch-console double (tools/switchsim). Everything waits by letting the event
// loop run, so the console in the same test process keeps working meanwhile.
class SwitchsimProcess : public QObject {
    Q_OBJECT
public:
    explicit SwitchsimProcess(QObject *parent = nullptr);
    ~SwitchsimProcess() override;

    // Starts switchsim and waits for its device path; empty on failure.
    QString start();
    QString devicePath() const { return m_path; }
    // Ends it, and with it the far end of its line, and waits until it has ended.
    void kill();

    // Sends key codes to the console, all in one write.
    void keys(const QList<int> &codes);
    // Sends them and waits until the console has read them (and so handled its key).
    bool keysTaken(const QList<int> &codes, int timeoutMs = 15000);

    // Every line it printed but the first, in order ("LAMP 194 16 16", "BAD 7", "KEY 3").
    QByteArrayList lines() const { return m_lines; }
    // The lamp messages as "194 16 16", in order.
    QByteArrayList lamps() const;
    int badCount() const;
    void clear() { m_lines.clear(); }
    // Waits until `count` lamp messages have come since the last clear.
    bool waitForLamps(int count, int timeoutMs = 15000);

private:
    void readOutput();

    QProcess m_process;
    QByteArray m_pending;
    QString m_path;
    QByteArrayList m_lines;
    int m_taken = 0;
};
