#pragma once

#include <QObject>
#include <QString>

class QIODevice;

// Whether the bus daemon at a D-Bus address answers now, asked without blocking. Qt opens a bus
// connection by waiting for the daemon's greeting and its answer to Hello while the program's
// thread serves no events, for as long as the daemon takes (the bus library's 25 s at most): a
// stopped or swamped daemon would freeze the window. So a connection is opened only once the
// daemon has just answered: the probe connects a socket of its own, asks the daemon for its ways
// of logging in (the first line of the bus's greeting, "AUTH") and waits for any line back,
// while events run. The daemon answers that line from the same loop that answers Hello.
//
// Understood: the address's first entry of kind unix (path or abstract) or tcp, the session
// bus's from DBUS_SESSION_BUS_ADDRESS when the address is empty; any other is not probed
// (Qt connects to it as it finds it).
class BusProbe : public QObject {
public:
    enum class Outcome {
        Waiting,     // no answer yet
        Answered,    // the daemon answered, or closed the probe: a connection may be opened
        Unreachable, // nothing listens there: reason() says why
        NotProbed,   // an address the probe does not understand
    };

    explicit BusProbe(const QString &address, QObject *parent = nullptr);
    ~BusProbe() override;

    Outcome outcome() const { return m_outcome; }
    QString reason() const { return m_reason; }

private:
    void connected();
    void read();
    void failed(const QString &why);
    void closed();

    QIODevice *m_socket = nullptr;
    QByteArray m_got;
    Outcome m_outcome = Outcome::Waiting;
    QString m_reason;
};
