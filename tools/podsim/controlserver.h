#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

class PodConsole;

// Takes the operator's commands from local socket clients and answers each
// line with "OK", "ERR ..." or "STATUS ...".
class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(PodConsole &console, QObject *parent = nullptr);
    ~ControlServer() override;

    bool listen(const QString &path, QString *error);

Q_SIGNALS:
    void quitRequested();

private:
    void accept();

    PodConsole &m_console;
    QLocalServer m_server;
};
