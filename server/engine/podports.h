#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

class Linehub;
class QTimer;

// The Pods' serial ports: opening with the start-up exchange, the state queries, the
// reading of every report, and the copying of a shared line's state to its other Pods.
// Index d serves Pod number d + 1.
class PodPorts : public QObject {
    Q_OBJECT
public:
    explicit PodPorts(Linehub *window);
    ~PodPorts() override;

    // Closes every Pod port and opens one per Pod of the model, in Pod order.
    void InitializeSerial();
    // The start-up exchange on one port; sets PortInitDone when it ends, however it ends.
    void OpenPort(int ThePort);
    bool PortInitDone = false;

    int portCount() const;
    bool isOpen(int index) const;
    void closePort(int index);
    // Writes a whole message to a Pod port when it is open; a closed port drops it.
    // True when it was written.
    bool writeToPod(int index, const QByteArray &message);

    // The push timer of each Pod (5 ms, one-shot): armed when a report changed a string.
    QList<QTimer *> CommTimer;

Q_SIGNALS:
    // CommTimer(index) fired: the Pod's line-status string waits to be pushed.
    void CommTimerFired(int index);
    // A key pressed on the Pod on serial port `commPort` ("U" and two digits).
    void KeyEvent(const QByteArray &TheCommand, int TheCommandPort);

private:
    Linehub *window_;
};
