#include "server/service/serialinput.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/pushtimers.h"

#include "common/commandpacket.h"
#include "common/datetimetext.h"
#include "common/podprotocol.h"
#include "common/trace.h"

#include <QDateTime>

namespace {
constexpr int MaxStudioLines = 20;
constexpr int NextCallNoneFromTcp = 256;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

StudioItem &studioAt(qint16 number)
{
    StudioItem *studio = Model().studio(number);
    if (!studio)
        throw Failure("No studio group " + std::to_string(number));
    return *studio;
}

// Runs a member, tracing a failure under its name and answering `failed`.
template <typename T, typename F> T guarded(const char *where, T failed, F &&body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        WriteTrace(QStringLiteral("SerialInput_%1 Error - ").arg(QLatin1String(where)) +
                   QString::fromUtf8(e.what()));
        return failed;
    }
}

template <typename F> void guardedVoid(const char *where, F &&body)
{
    guarded(where, 0, [&] {
        body();
        return 0;
    });
}

// Runs a member that stores what a console sent: why it was refused (traced as guarded traces
// it), or nothing when it was stored.
template <typename F> std::optional<QString> refusalOf(const char *where, F &&body)
{
    std::optional<QString> why;
    guarded(where, 0, [&] {
        try {
            body();
        } catch (const std::exception &e) {
            why = QString::fromUtf8(e.what());
            throw;
        }
        return 0;
    });
    return why;
}

// What a console may send towards a Pod: "X", "R", or an upper-case letter other than the
// start-up command followed by two digits.
bool acceptableCommand(const QByteArray &command)
{
    if (command == "X" || command == "R")
        return true;
    return command.size() == 3 && command[0] >= 'A' && command[0] <= 'Z' && command[0] != 'M' &&
           std::isdigit(uchar(command[1])) && std::isdigit(uchar(command[2]));
}
} // namespace

std::optional<QByteArray> SerialInput::PodMessageFor(const StudioItem &studio,
                                                     const QByteArray &command)
{
    if (studio.PodType != 2 || command == "X" || command == "R" || command.startsWith('U'))
        return command;
    const char letter = command.at(0);
    const int n = command.mid(1, 2).toInt();
    // Hybrid dial digits and screener-phone dial codes name no studio line.
    if (letter == 'T' || ((letter == 'P' || letter == 'O') && n >= 20))
        return command;
    if (n + 1 > 20)
        throw Failure("Studio line " + std::to_string(n + 1) + " does not exist");
    const int port = studio.PodLineNum[n + 1];
    if (port < 1 || port > 30)
        throw Failure("Studio line " + std::to_string(n + 1) + " has no Pod port");
    QByteArray message = command;
    message.replace(1, 2, PortDigits(port));
    return message;
}

QByteArray SerialInput::InputSerialPort(qint16) const
{
    return {};
}

void SerialInput::setInputSerialPort(qint16 StudGrp, const QByteArray &VNewValue)
{
    writeToStudioPod(StudGrp, VNewValue, true);
}

void SerialInput::PhoneFunctionPost(qint16 StudGrp, const QByteArray &function)
{
    writeToStudioPod(StudGrp, function, false);
}

void SerialInput::writeToStudioPod(qint16 StudGrp, const QByteArray &command, bool remap)
{
    if (command.isEmpty())
        return;
    guardedVoid("InputSerialPort_Let", [&] {
        if (!acceptableCommand(command))
            throw Failure("Refused a command that is not a Pod message: " +
                          command.toHex().toStdString());
        const StudioItem &studio = studioAt(StudGrp);
        const std::optional<QByteArray> message =
            remap ? PodMessageFor(studio, command) : std::optional<QByteArray>(command);
        if (!message)
            return;
        // The studio's Pod port is the first Pod port on the studio's serial port number.
        const auto &pods = Model().PodCollection;
        for (int i = 0; i < pods.size(); ++i) {
            if (pods.at(i)->Comm_Port != studio.CommPort)
                continue;
            // The port traces what it writes.
            if (MainWindow())
                MainWindow()->pods()->writeToPod(i, *message);
            return;
        }
    });
}

QByteArray SerialInput::OutputSerialPort(qint16 StudGrp) const
{
    return guarded("OutputSerialPort", QByteArray(), [&] {
        const StudioItem &studio = studioAt(StudGrp);
        const PodItem *pod = Model().pod(studio.PodNumber);
        if (!pod)
            throw Failure("Studio has no Pod");
        return studio.PodType == 2 ? studio.Current_Status : pod->Current_Status;
    });
}

void SerialInput::setOutputSerialPort(qint16, const QByteArray &) {}

QByteArray SerialInput::CallerDataServer(qint16, qint16) const
{
    return {};
}

std::optional<QString> SerialInput::setCallerDataServer(qint16 Linenumber, qint16 StudGrp,
                                                        const QByteArray &VNewValue)
{
    return refusalOf("CallerDataServer", [&] {
        const StudioItem &studio = studioAt(StudGrp);
        if (Linenumber < 1 || Linenumber > 20)
            throw Failure("No studio line " + std::to_string(Linenumber));
        // Stored, it would go out to every console and never reach one over TCP.
        if (VNewValue.size() > MaxBufferSize)
            throw Failure("Caller data of " + std::to_string(VNewValue.size()) +
                          " bytes is longer than a push can carry");
        if (!LacksEndMarkByte(VNewValue))
            throw Failure("Caller data with the byte 05 would cut the push short");
        LineItem *line = Model().line(studio.LiteralLineNum[Linenumber]);
        if (!line)
            throw Failure("Studio line " + std::to_string(Linenumber) + " carries no line");
        line->Line_Data = VNewValue;
        line->LineDataChanged = true;
        if (Pushes())
            Pushes()->armLineData();
    });
}

QByteArray SerialInput::MessageGroupData(qint16, qint32, qint32) const
{
    return {};
}

std::optional<QString> SerialInput::setMessageGroupData(qint16 MessageGroupNumber,
                                                        qint32 TheBackColor, qint32 TheForeColor,
                                                        const QByteArray &VNewValue)
{
    return refusalOf("MessageGroupData", [&] {
        StudioItem &studio = studioAt(MessageGroupNumber);
        // The push carries both colours in front of the text.
        const qsizetype pushed = QByteArray::number(TheBackColor).size() +
                                 QByteArray::number(TheForeColor).size() + 2 + VNewValue.size();
        if (pushed > MaxBufferSize)
            throw Failure("A flash message of " + std::to_string(VNewValue.size()) +
                          " bytes is longer than a push can carry");
        if (!LacksEndMarkByte(VNewValue))
            throw Failure("A flash message with the byte 05 would cut the push short");
        studio.Message = VNewValue;
        studio.BackColor = TheBackColor;
        studio.ForeColor = TheForeColor;
        studio.MessageChangedFlag = true;
        if (Pushes())
            Pushes()->armMessage();
    });
}

void SerialInput::SetNextCall(qint16 TheNextCallValue, qint16 TheMessageGroupVal)
{
    guardedVoid("SetNextCall", [&] {
        // A studio line (up to 20), 0 for none, or the none a console over TCP sends (255
        // stored as 256).
        if (TheNextCallValue < 0 ||
            (TheNextCallValue > MaxStudioLines && TheNextCallValue != NextCallNoneFromTcp))
            throw Failure("Next call " + std::to_string(TheNextCallValue) + " is out of range");
        StudioItem &studio = studioAt(TheMessageGroupVal);
        studio.NextCall = TheNextCallValue;
        studio.NextCallChangedFlag = true;
        if (Pushes())
            Pushes()->armNextCall();
    });
}

QByteArray SerialInput::GetStudioNames() const
{
    return Model().StudioNames;
}

QByteArray SerialInput::GetStudioStatus(qint16 StdGrp) const
{
    return guarded("GetStudioStatus", QByteArray("ERROR"), [&] {
        const StudioItem &studio = studioAt(StdGrp);
        QByteArray status;
        for (int j = 1; j <= StudioLineCount(studio); ++j)
            status += QByteArray::number(studio.PodLineNum[j]) + '\x03';
        for (bool flag : {studio.Kappa[1], studio.Kappa[2], studio.Mitel[1], studio.Mitel[2]})
            status += (flag ? QByteArray("True") : QByteArray("False")) + '\x03';
        return status;
    });
}

namespace {

// A line's item of the times text: when its state began, or, where Linehub cannot say that,
// a word of one character, which a console takes for no time: "?" Linehub has not read the
// line's Pod port since it started and is still reading it, "!" it has not and cannot now (the
// port is closed, or the Pod did not answer), "=" it read a busy state after its start and does
// not know when that began.
QByteArray LineTimeItem(const StudioItem &studio, int j, const LineItem &line)
{
    const PodPorts *pods = MainWindow() ? MainWindow()->pods() : nullptr;
    const int port1 = studio.PodType == 2 ? studio.PodLineNum[j] : j;
    if (pods && studio.PodNumber >= 1 && port1 >= 1) {
        switch (pods->portKnown(studio.PodNumber - 1, port1)) {
        case PodPorts::PortKnown::Reading:
            return QByteArrayLiteral("?");
        case PodPorts::PortKnown::Unreadable:
            return QByteArrayLiteral("!");
        case PodPorts::PortKnown::Read:
            break;
        }
    }
    if (line.StartUnknown && !line.Timer.isEmpty())
        return QByteArrayLiteral("=");
    return line.Timer;
}

} // namespace

QByteArray SerialInput::GetTimes(qint16 StdGrp) const
{
    return guarded("GetTimes", QByteArray(), [&] {
        const StudioItem &studio = studioAt(StdGrp);
        QByteArray times;
        for (int j = 1; j <= StudioLineCount(studio); ++j) {
            if (studio.LiteralLineNum[j] != 0) {
                const LineItem *line = Model().line(studio.LiteralLineNum[j]);
                if (!line)
                    throw Failure("Line " + std::to_string(studio.LiteralLineNum[j]) +
                                  " does not exist");
                times += LineTimeItem(studio, j, *line);
            }
            times += '\x03';
        }
        times += FormatDateTime(QDateTime::currentDateTime()) + '\x03';
        return times;
    });
}

qint16 SerialInput::GetPodType(qint16 StudGrp) const
{
    return guarded("GetPodType", qint16(0), [&] { return studioAt(StudGrp).PodType; });
}

QByteArray SerialInput::GetLineNumbers(qint16 StudGrp) const
{
    return guarded("GetLineNumbers", QByteArray(), [&] {
        const StudioItem &studio = studioAt(StudGrp);
        QByteArray names;
        for (int j = 1; j <= StudioLineCount(studio); ++j) {
            if (studio.LiteralLineNum[j] == 0) {
                names += QByteArray("00").leftJustified(10, ' ');
                continue;
            }
            const LineItem *line = Model().line(studio.LiteralLineNum[j]);
            if (!line)
                throw Failure("Line " + std::to_string(studio.LiteralLineNum[j]) +
                              " does not exist");
            names += line->Line_ID.leftJustified(10, ' ', true);
        }
        return names;
    });
}
