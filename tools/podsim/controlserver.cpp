/*
 * Carries commands from local socket clients to the shared PodConsole and writes each reply back
 * to the client that asked. Bytes gather in a buffer of their own for each connection until
 * takeCommandLines finds whole lines in them. A quit is passed on as a signal, so ending the
 * program is left to the owner.
 */
#include "tools/podsim/controlserver.h"

#include "tools/podsim/podconsole.h"

#include <QLocalSocket>
#include <memory>

ControlServer::ControlServer(PodConsole &console, QObject *parent)
    : QObject(parent), m_console(console)
{
    connect(&m_server, &QLocalServer::newConnection, this, &ControlServer::accept);
}

ControlServer::~ControlServer()
{
    m_server.close();
}

bool ControlServer::listen(const QString &path, QString *error)
{
    // A socket file left by a run that did not end cleanly would block the name.
    QLocalServer::removeServer(path);
    if (m_server.listen(path))
        return true;
    *error = m_server.errorString();
    return false;
}

void ControlServer::accept()
{
    while (QLocalSocket *client = m_server.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        auto pending = std::make_shared<QByteArray>();
        connect(client, &QLocalSocket::readyRead, this, [this, client, pending] {
            *pending += client->readAll();
            // Whole lines that arrived ahead of an overlong rest still run, after the error is
            // written.
            QList<QByteArray> lines;
            if (!takeCommandLines(*pending, lines))
                client->write("ERR line too long\n");
            for (const QByteArray &text : lines) {
                const PodConsole::Result result = m_console.command(text);
                if (!result.reply.isEmpty())
                    client->write(result.reply + '\n');
                if (result.quit) {
                    // The signal may end the event loop, so the reply is pushed out first.
                    client->flush();
                    Q_EMIT quitRequested();
                    return;
                }
            }
        });
    }
}
