#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

class Cuebird;

namespace cuebird {

// `CBClientClass`: the console's callback object of the bus link (in a namespace of the
// console's: the server has a class of that name, and test programs link both). The server calls
// its four members on every change of the console's studio group; each works on its main window and
// traps its own failures (traced, and the call returns normally).
class CBClientClass : public QObject {
    Q_OBJECT
public:
    explicit CBClientClass(Cuebird &main);

public Q_SLOTS:
    // Caller data for the 1-based studio line `ALinenumber`; `AGroup` is not read.
    void ReturnCallerData(const QByteArray &ReturnData, qint16 ALinenumber, qint16 AGroup = 0);
    // The line-status string, or a key pressed on the Pod ("U" and two digits).
    void ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup = 0);
    void ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                           qint32 TheBackColor, qint32 TheForeColor);
    // The 1-based next-call line, 0 for none.
    void ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal);

private:
    Cuebird &m_main;
};

} // namespace cuebird
