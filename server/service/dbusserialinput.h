#pragma once

#include "server/service/serialinput.h"

#include <QByteArray>
#include <QDBusContext>
#include <QObject>

class BusCallerGate;

// SerialInput on the session bus, interface Linehub.SerialInput. Members keep their order;
// a property's get is the member of its name, its put is "Set" and the name, with the new
// value last. Every parameter comes back as an out value after the result, as a console
// that passes by reference expects; Linehub never changes them. Strings travel as byte
// arrays: they are single-byte text and are passed on unconverted.
class BusSerialInput : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.SerialInput")
public:
    BusSerialInput(BusCallerGate *gate, QObject *parent) : QObject(parent), gate_(gate) {}

public Q_SLOTS:
    Q_SCRIPTABLE QByteArray InputSerialPort(qint16 StudGrp, qint16 &outStudGrp);
    Q_SCRIPTABLE void SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue,
                                         qint16 &outStudGrp, QByteArray &outVNewValue);
    Q_SCRIPTABLE QByteArray OutputSerialPort(qint16 StudGrp, qint16 &outStudGrp);
    Q_SCRIPTABLE void SetOutputSerialPort(qint16 StudGrp, const QByteArray &VNewValue,
                                          qint16 &outStudGrp, QByteArray &outVNewValue);
    Q_SCRIPTABLE QByteArray CallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                             qint16 &outLinenumber, qint16 &outStudGrp);
    Q_SCRIPTABLE void SetCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                          const QByteArray &VNewValue, qint16 &outLinenumber,
                                          qint16 &outStudGrp, QByteArray &outVNewValue);
    Q_SCRIPTABLE QByteArray MessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                             qint32 TheForeColor, qint16 &outMessageGroupNumber,
                                             qint32 &outTheBackColor, qint32 &outTheForeColor);
    Q_SCRIPTABLE void SetMessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                          qint32 TheForeColor, const QByteArray &VNewValue,
                                          qint16 &outMessageGroupNumber, qint32 &outTheBackColor,
                                          qint32 &outTheForeColor, QByteArray &outVNewValue);
    Q_SCRIPTABLE void SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal,
                                  qint16 &outTheNextCallValue, qint16 &outTheMessageGroupVal);
    Q_SCRIPTABLE QByteArray GetStudioNames();
    Q_SCRIPTABLE QByteArray GetStudioStatus(qint16 StdGrp, qint16 &outStdGrp);
    Q_SCRIPTABLE QByteArray GetTimes(qint16 StdGrp, qint16 &outStdGrp);
    Q_SCRIPTABLE qint16 GetPodType(qint16 StudGrp, qint16 &outStudGrp);
    Q_SCRIPTABLE QByteArray GetLineNumbers(qint16 StudGrp, qint16 &outStudGrp);

private:
    BusCallerGate *gate_;
    SerialInput input_;
};
