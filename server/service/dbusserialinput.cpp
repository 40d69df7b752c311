/*
 * Puts SerialInput on the bus: the slots copy their parameters to the out values and pass a body
 * to a helper that asks the gate first. Gets go through ServeBusCall(), plain puts through
 * ServeBusAction(), and the two puts that can reject their value through ServeRefusableAction().
 * The body may run after the slot has returned, so it works on captured copies and input_, not on
 * the out references or the QDBusContext.
 */
#include "server/service/dbusserialinput.h"

#include "server/service/dbuscaller.h"

#include <QDBusError>

namespace {
// Runs a put that may refuse what the peer sent (`body` answers why, or nothing when it was
// stored): a refused peer gets an InvalidArgs error naming the reason instead of an ordinary
// reply, so that it can tell. `body` must not touch the QDBusContext.
template <typename Body>
void ServeRefusableAction(BusCallerGate &gate, QDBusContext &context, const char *member,
                          Body body)
{
    // The delayed form can return only reply values, so a reason is thrown instead;
    // BusCallerGate::learned() catches it and sends it as the error reply.
    const auto later = [body] {
        if (const std::optional<QString> why = body())
            throw BusCallRefused{QDBusError::errorString(QDBusError::InvalidArgs), *why};
        // No leading values: the delayed reply then consists of the call's own arguments.
        return QVariantList{};
    };
    // For Later the gate holds the body and runs it itself; running it here as well would store
    // the value twice.
    if (gate.admit(context, member, later) != BusCallerGate::Admission::Now)
        return;
    // Within the slot the context still belongs to this call, so the error can be sent directly,
    // and QtDBus then leaves out the ordinary reply with the out values.
    if (const std::optional<QString> why = body())
        context.sendErrorReply(QDBusError::InvalidArgs, *why);
}
} // namespace

QByteArray BusSerialInput::InputSerialPort(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    // The empty array is only a placeholder returned when the body does not run now; with a
    // delayed reply it is not sent.
    return ServeBusCall(*gate_, *this, "SerialInput_InputSerialPort", QByteArray(), [=, this] { return input_.InputSerialPort(StudGrp); });
}

void BusSerialInput::SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue,
                                        qint16 &outStudGrp, QByteArray &outVNewValue)
{
    outStudGrp = StudGrp;
    outVNewValue = VNewValue;
    // The capture copies the byte array behind the reference, which a delayed run needs once the
    // slot's parameters are gone.
    ServeBusAction(*gate_, *this, "SerialInput_InputSerialPort_Let", [=, this] { input_.setInputSerialPort(StudGrp, VNewValue); });
}

QByteArray BusSerialInput::OutputSerialPort(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    // If a caller whose user is still being asked sends a put and then this get, both wait in one
    // list and run in that order, so the get comes after the put.
    return ServeBusCall(*gate_, *this, "SerialInput_OutputSerialPort", QByteArray(), [=, this] { return input_.OutputSerialPort(StudGrp); });
}

void BusSerialInput::SetOutputSerialPort(qint16 StudGrp, const QByteArray &VNewValue,
                                         qint16 &outStudGrp, QByteArray &outVNewValue)
{
    outStudGrp = StudGrp;
    outVNewValue = VNewValue;
    // Nothing from the setter is reported back: an admitted caller gets the ordinary reply with
    // its own two values.
    ServeBusAction(*gate_, *this, "SerialInput_OutputSerialPort_Let", [=, this] { input_.setOutputSerialPort(StudGrp, VNewValue); });
}

QByteArray BusSerialInput::CallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                            qint16 &outLinenumber, qint16 &outStudGrp)
{
    outLinenumber = Linenumber;
    outStudGrp = StudGrp;
    // A delayed reply is built as result, line, group, which matches the order of the out
    // parameters here; the two orders must stay the same.
    return ServeBusCall(*gate_, *this, "SerialInput_CallerDataServer", QByteArray(), [=, this] { return input_.CallerDataServer(Linenumber, StudGrp); });
}

void BusSerialInput::SetCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                         const QByteArray &VNewValue, qint16 &outLinenumber,
                                         qint16 &outStudGrp, QByteArray &outVNewValue)
{
    outLinenumber = Linenumber;
    outStudGrp = StudGrp;
    outVNewValue = VNewValue;
    // The body returns the setter's answer: empty means stored, and a text becomes the message of
    // an InvalidArgs error. The caller then gets that error in place of the echoed values.
    ServeRefusableAction(*gate_, *this, "SerialInput_CallerDataServer", [=, this] {
        return input_.setCallerDataServer(Linenumber, StudGrp, VNewValue);
    });
}

QByteArray BusSerialInput::MessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                            qint32 TheForeColor, qint16 &outMessageGroupNumber,
                                            qint32 &outTheBackColor, qint32 &outTheForeColor)
{
    outMessageGroupNumber = MessageGroupNumber;
    outTheBackColor = TheBackColor;
    outTheForeColor = TheForeColor;
    // Three values go in and four come back: the data, then the group and both colours as the
    // caller sent them.
    return ServeBusCall(*gate_, *this, "SerialInput_MessageGroupData", QByteArray(), [=, this] { return input_.MessageGroupData(MessageGroupNumber, TheBackColor, TheForeColor); });
}

void BusSerialInput::SetMessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                         qint32 TheForeColor, const QByteArray &VNewValue,
                                         qint16 &outMessageGroupNumber, qint32 &outTheBackColor,
                                         qint32 &outTheForeColor, QByteArray &outVNewValue)
{
    outMessageGroupNumber = MessageGroupNumber;
    outTheBackColor = TheBackColor;
    outTheForeColor = TheForeColor;
    outVNewValue = VNewValue;
    // When stored, the reply is the four parameters alone; a reason from the setter replaces it
    // with an error, whether the body ran at once or later.
    ServeRefusableAction(*gate_, *this, "SerialInput_MessageGroupData", [=, this] {
        return input_.setMessageGroupData(MessageGroupNumber, TheBackColor, TheForeColor,
                                          VNewValue);
    });
}

void BusSerialInput::SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal,
                                 qint16 &outTheNextCallValue, qint16 &outTheMessageGroupVal)
{
    outTheNextCallValue = TheNextCallValue;
    outTheMessageGroupVal = TheMessageGroupVal;
    // Unlike the two refusable puts, this one has no way to tell the caller that a value was not
    // accepted.
    ServeBusAction(*gate_, *this, "SerialInput_SetNextCall", [=, this] { input_.SetNextCall(TheNextCallValue, TheMessageGroupVal); });
}

QByteArray BusSerialInput::GetStudioNames()
{
    // With no parameters to echo, a delayed reply holds this one array.
    return ServeBusCall(*gate_, *this, "SerialInput_GetStudioNames", QByteArray(), [=, this] { return input_.GetStudioNames(); });
}

QByteArray BusSerialInput::GetStudioStatus(qint16 StdGrp, qint16 &outStdGrp)
{
    outStdGrp = StdGrp;
    // The status is read when the body runs, so a delayed answer shows the state at that time, not
    // at the call's arrival.
    return ServeBusCall(*gate_, *this, "SerialInput_GetStudioStatus", QByteArray(), [=, this] { return input_.GetStudioStatus(StdGrp); });
}

QByteArray BusSerialInput::GetTimes(qint16 StdGrp, qint16 &outStdGrp)
{
    outStdGrp = StdGrp;
    return ServeBusCall(*gate_, *this, "SerialInput_GetTimes", QByteArray(), [=, this] { return input_.GetTimes(StdGrp); });
}

qint16 BusSerialInput::GetPodType(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    // The cast matters: the placeholder's type sets what ServeBusCall() returns, and a bare 0
    // would make it int. A delayed reply takes its type from the body's own return value instead,
    // so that has to be qint16 too.
    return ServeBusCall(*gate_, *this, "SerialInput_GetPodType", qint16(0), [=, this] { return input_.GetPodType(StudGrp); });
}

QByteArray BusSerialInput::GetLineNumbers(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    return ServeBusCall(*gate_, *this, "SerialInput_GetLineNumbers", QByteArray(), [=, this] { return input_.GetLineNumbers(StudGrp); });
}
