#pragma once

#include "tests/support/linkprobes.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The built Linehub program running as a child process in a temporary directory of its own,
// with the demo station's configuration (its Pods on serial ports that name no device),
// its Linehub.inf listening on a free port with "&Password Required" as asked, its own
// runtime directory (so its single-instance lock is its own) and no dialogs.
class LinehubChild {
public:
    ~LinehubChild();

    // Starts it and waits until it accepts connections.
    bool start(bool passwordRequired);
    void stop();

    quint16 port() const { return m_port; }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;
    QProcess m_process;
    quint16 m_port = 0;
};

// Writes the demo station's configuration into `dir` with a Linehub.inf that listens on
// `port`, "&Password Required" as asked; `options` go to democonfig after the port.
bool seedDemoStation(const QString &dir, quint16 port, bool passwordRequired,
                     const QStringList &options = {});

// Waits (letting events run) until something on this machine accepts connections on `port`.
bool waitUntilListening(quint16 port, int timeoutMs);
