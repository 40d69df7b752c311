#include "server/service/dbusserialinput.h"

#include "server/service/dbuscaller.h"

bool BusSerialInput::allowed(const char *member) const
{
    return BusCallerAllowed(*this, member);
}

QByteArray BusSerialInput::InputSerialPort(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    if (!allowed("SerialInput_InputSerialPort"))
        return {};
    return input_.InputSerialPort(StudGrp);
}

void BusSerialInput::SetInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue,
                                        qint16 &outStudGrp, QByteArray &outVNewValue)
{
    outStudGrp = StudGrp;
    outVNewValue = VNewValue;
    if (allowed("SerialInput_InputSerialPort_Let"))
        input_.setInputSerialPort(StudGrp, VNewValue);
}

QByteArray BusSerialInput::OutputSerialPort(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    if (!allowed("SerialInput_OutputSerialPort"))
        return {};
    return input_.OutputSerialPort(StudGrp);
}

void BusSerialInput::SetOutputSerialPort(qint16 StudGrp, const QByteArray &VNewValue,
                                         qint16 &outStudGrp, QByteArray &outVNewValue)
{
    outStudGrp = StudGrp;
    outVNewValue = VNewValue;
    if (allowed("SerialInput_OutputSerialPort_Let"))
        input_.setOutputSerialPort(StudGrp, VNewValue);
}

QByteArray BusSerialInput::CallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                            qint16 &outLinenumber, qint16 &outStudGrp)
{
    outLinenumber = Linenumber;
    outStudGrp = StudGrp;
    if (!allowed("SerialInput_CallerDataServer"))
        return {};
    return input_.CallerDataServer(Linenumber, StudGrp);
}

void BusSerialInput::SetCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                         const QByteArray &VNewValue, qint16 &outLinenumber,
                                         qint16 &outStudGrp, QByteArray &outVNewValue)
{
    outLinenumber = Linenumber;
    outStudGrp = StudGrp;
    outVNewValue = VNewValue;
    if (allowed("SerialInput_CallerDataServer"))
        input_.setCallerDataServer(Linenumber, StudGrp, VNewValue);
}

QByteArray BusSerialInput::MessageGroupData(qint16 MessageGroupNumber, qint32 TheBackColor,
                                            qint32 TheForeColor, qint16 &outMessageGroupNumber,
                                            qint32 &outTheBackColor, qint32 &outTheForeColor)
{
    outMessageGroupNumber = MessageGroupNumber;
    outTheBackColor = TheBackColor;
    outTheForeColor = TheForeColor;
    if (!allowed("SerialInput_MessageGroupData"))
        return {};
    return input_.MessageGroupData(MessageGroupNumber, TheBackColor, TheForeColor);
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
    if (allowed("SerialInput_MessageGroupData"))
        input_.setMessageGroupData(MessageGroupNumber, TheBackColor, TheForeColor, VNewValue);
}

void BusSerialInput::SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal,
                                 qint16 &outTheNextCallValue, qint16 &outTheMessageGroupVal)
{
    outTheNextCallValue = TheNextCallValue;
    outTheMessageGroupVal = TheMessageGroupVal;
    if (allowed("SerialInput_SetNextCall"))
        input_.SetNextCall(TheNextCallValue, TheMessageGroupVal);
}

QByteArray BusSerialInput::GetStudioNames()
{
    if (!allowed("SerialInput_GetStudioNames"))
        return {};
    return input_.GetStudioNames();
}

QByteArray BusSerialInput::GetStudioStatus(qint16 StdGrp, qint16 &outStdGrp)
{
    outStdGrp = StdGrp;
    if (!allowed("SerialInput_GetStudioStatus"))
        return {};
    return input_.GetStudioStatus(StdGrp);
}

QByteArray BusSerialInput::GetTimes(qint16 StdGrp, qint16 &outStdGrp)
{
    outStdGrp = StdGrp;
    if (!allowed("SerialInput_GetTimes"))
        return {};
    return input_.GetTimes(StdGrp);
}

qint16 BusSerialInput::GetPodType(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    if (!allowed("SerialInput_GetPodType"))
        return 0;
    return input_.GetPodType(StudGrp);
}

QByteArray BusSerialInput::GetLineNumbers(qint16 StudGrp, qint16 &outStudGrp)
{
    outStudGrp = StudGrp;
    if (!allowed("SerialInput_GetLineNumbers"))
        return {};
    return input_.GetLineNumbers(StudGrp);
}
