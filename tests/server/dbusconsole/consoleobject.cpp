/*
 * Acts as a console on the session bus that is steered by text lines. Commands read from standard
 * input become calls to Linehub, and their outcomes are printed when they arrive, as are the calls
 * and the signal Linehub sends. Calls coming in reach the Return slots, which echo their arguments
 * and hand them to received; there the state set by earlier commands decides whether the answer
 * goes out now, later or not at all. Input, replies and timers share one event loop, so nothing
 * here may block for long.
 */
#include "tests/server/dbusconsole/consoleobject.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {
const QString LinehubName = QStringLiteral("Linehub.Server");
const QString SerialInputPath = QStringLiteral("/Linehub/SerialInput");
const QString SerialInputInterface = QStringLiteral("Linehub.SerialInput");
const QString ServerClassPath = QStringLiteral("/Linehub/CBServerClass");
const QString ServerClassInterface = QStringLiteral("Linehub.CBServerClass");
// Long enough for the bus to start Linehub for the first call.
constexpr int RequestTimeoutMs = 60000;

// The exact integer type matters, since it sets the type of the argument on the bus. Text that is
// missing, not a number or outside 16 bits becomes 0.
QVariant n(const QByteArray &text)
{
    return QVariant::fromValue(qint16(text.toShort()));
}

QVariant i32(const QByteArray &text)
{
    return QVariant::fromValue(qint32(text.toInt()));
}
} // namespace

// Written by length, so a zero byte would not cut the line short, and flushed so that a reader at
// the other end of a pipe sees it at once.
void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Keeps a text to one word of the output line: "A b" becomes A\x20b. Quotes inside a text are
// escaped, so a bare pair of quotes can only mean an empty one.
QByteArray escapeText(const QByteArray &text)
{
    if (text.isEmpty())
        return "\"\"";
    QByteArray out;
    for (const char c : text) {
        const auto u = uchar(c);
        if (u > 0x20 && u < 0x7f && c != '\\' && c != '"')
            out += c;
        else
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
    }
    return out;
}

// Undoes the \x escapes and nothing else: a pair of quotes stays two characters. An empty text is
// given by leaving the words out.
QByteArray unescapeText(const QByteArray &text)
{
    QByteArray out;
    for (qsizetype k = 0; k < text.size(); ++k) {
        // The whole escape of four characters must be there. One that is cut short or has no hex
        // digits is kept as plain text, starting with its backslash.
        if (text.at(k) == '\\' && k + 3 < text.size() && text.at(k + 1) == 'x') {
            bool ok = false;
            const int value = text.mid(k + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                // The loop's own step adds the fourth character.
                k += 3;
                continue;
            }
        }
        out += text.at(k);
    }
    return out;
}

TestConsole::TestConsole(const QDBusConnection &bus, const QString &path) : bus_(bus), path_(path)
{
}

// READY comes after the object and the signal are set up, so whoever waits for that line can rely
// on both. False means the path could not be registered, and nothing is printed.
bool TestConsole::exportObject()
{
    if (!bus_.registerObject(path_, this, QDBusConnection::ExportScriptableSlots))
        return false;
    // Linehub's word to this console alone that its registrations are gone.
    bus_.connect(QString(), ServerClassPath, ServerClassInterface,
                 QStringLiteral("RegistrationDropped"), this, SLOT(registrationDropped()));
    printLine("READY " + bus_.baseService().toLatin1());
    return true;
}

// Watches the input from the event loop, so the console goes on answering the bus while no command
// comes.
void TestConsole::startReadingCommands()
{
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &TestConsole::readCommands);
}

void TestConsole::readCommands()
{
    char buffer[4096];
    // Runs when the notifier reports input, and reads once for each report, so it does not wait
    // for more.
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        QCoreApplication::quit();
        // An input at its end keeps reporting itself as readable, so the notifier is switched off
        // while the loop winds down.
        input_->setEnabled(false);
        return;
    }
    // A line may be split between reads: after "add 1\nli" the command "add 1" runs and "li" stays
    // for the next read.
    pending_.append(buffer, got);
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        command(line);
    }
}

// Splitting gives at least one word even for an empty line, so the verb can be read without a
// check; an empty line then ends as an unknown command.
void TestConsole::command(const QByteArray &line)
{
    const QList<QByteArray> words = line.split(' ');
    const QByteArray &verb = words.at(0);
    // A missing word reads as empty, which the number helpers turn into 0.
    auto word = [&](int k) { return k < words.size() ? words.at(k) : QByteArray(); };
    // Joins the remaining words with spaces again before unescaping, so a text may hold plain
    // spaces as well as escaped ones.
    auto rest = [&](int k) { return unescapeText(words.mid(k).join(' ')); };
    const QVariant self = QVariant::fromValue(QDBusObjectPath(path_));
    const QVariant me = QVariant::fromValue(bus_.baseService());
    if (verb == "add")
        request(ServerClassInterface, ServerClassPath, QStringLiteral("AddObjectReference"),
                {me, self, n(word(1))}, "ADD");
    else if (verb == "drop")
        request(ServerClassInterface, ServerClassPath, QStringLiteral("DropObjectReference"),
                {me, self, n(word(1))}, "DROP");
    else if (verb == "line")
        request(SerialInputInterface, SerialInputPath, QStringLiteral("SetInputSerialPort"),
                {n(word(1)), QVariant::fromValue(rest(2))}, "DONE");
    else if (verb == "data")
        request(SerialInputInterface, SerialInputPath, QStringLiteral("SetCallerDataServer"),
                {n(word(1)), n(word(2)), QVariant::fromValue(rest(3))}, "DONE");
    else if (verb == "message")
        request(SerialInputInterface, SerialInputPath, QStringLiteral("SetMessageGroupData"),
                {n(word(1)), i32(word(2)), i32(word(3)), QVariant::fromValue(rest(4))}, "DONE");
    else if (verb == "next")
        request(SerialInputInterface, SerialInputPath, QStringLiteral("SetNextCall"),
                {n(word(1)), n(word(2))}, "DONE");
    else if (verb == "has")
        request(ServerClassInterface, ServerClassPath, QStringLiteral("HasObjectReference"),
                {me, self, n(word(1))}, "HAS");
    else if (verb == "delay")
        delayMs_ = word(1).toInt();
    else if (verb == "answer") {
        // At least 1, which means every call is answered; the count starts afresh with each new
        // setting.
        answerEvery_ = std::max(1, word(1).toInt());
        sinceAnswer_ = 0;
    }
    else if (verb == "names")
        request(SerialInputInterface, SerialInputPath, QStringLiteral("GetStudioNames"), {},
                "NAMES");
    else if (verb == "podtype")
        request(SerialInputInterface, SerialInputPath, QStringLiteral("GetPodType"), {n(word(1))},
                "PODTYPE");
    else if (verb == "refuse")
        refusing_ = word(1) == "on";
    else if (verb == "hold") {
        holding_ = word(1) == "on";
        if (!holding_) {
            // Switching the hold off sends the kept replies in the order their calls came.
            for (const QDBusMessage &reply : std::as_const(held_))
                bus_.send(reply);
            held_.clear();
        }
    } else if (verb == "own" || verb == "release") {
        // Linehub's bus name asked for with the flags given, or given back; the bus daemon's
        // answer code is printed.
        const bool own = verb == "own";
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"),
            own ? QStringLiteral("RequestName") : QStringLiteral("ReleaseName"));
        // The flags must go as an unsigned 32-bit number, the type the bus daemon expects; a
        // missing word gives 0.
        call.setArguments(own ? QVariantList{LinehubName, word(1).toUInt()}
                              : QVariantList{LinehubName});
        auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, RequestTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, own] {
            watcher->deleteLater();
            const QDBusMessage reply = watcher->reply();
            // A timeout lands here as well as an error sent back by the daemon.
            if (reply.type() != QDBusMessage::ReplyMessage)
                printLine("ERROR " + reply.errorName().toLatin1());
            else
                printLine((own ? "OWN " : "RELEASED ") +
                          QByteArray::number(reply.arguments().value(0).toUInt()));
        });
    } else if (verb == "exit")
        QCoreApplication::quit();
    else
        printLine("ERROR unknown command");
}

// Sends without waiting, so the console can serve calls from Linehub while its own is still open.
// Outcomes are printed as they arrive, which need not be the order of the commands; the label
// picks how the first result is shown.
void TestConsole::request(const QString &interface, const QString &path, const QString &member,
                          const QVariantList &arguments, const QByteArray &label)
{
    QDBusMessage call = QDBusMessage::createMethodCall(LinehubName, path, interface, member);
    call.setArguments(arguments);
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, RequestTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, label] {
        // The watcher belongs to this one call and is freed after its signal has been handled.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage) {
            printLine("ERROR " + reply.errorName().toLatin1());
            return;
        }
        // A reply without arguments gives an empty value here, shown as false, 0 or an empty text.
        const QVariant first = reply.arguments().value(0);
        if (label == "ADD" || label == "DROP" || label == "HAS")
            printLine(label + (first.toBool() ? " true" : " false"));
        else if (label == "NAMES")
            printLine(label + ' ' + escapeText(first.toByteArray()));
        else if (label == "PODTYPE")
            printLine(label + ' ' + QByteArray::number(first.toInt()));
        else
            printLine(label);
    });
}

// Prints the call, then settles its answer. Refusing goes before holding, and holding before the
// count and the delay. True leaves the reply to Qt, which sends the slot's out parameters; false
// means it was dealt with here, so outs must hold the same values in the same order.
bool TestConsole::received(const QByteArray &call, const QVariantList &outs)
{
    printLine((refusing_ ? "REFUSED " : "CALL ") + call);
    if (refusing_) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("The console does not answer"));
        return false;
    }
    if (holding_) {
        // Keeps Qt from replying when the slot returns. The reply is built now because the message
        // is at hand only while the slot runs.
        setDelayedReply(true);
        held_.append(message().createReply(outs));
        return false;
    }
    // With a setting of 3, two calls go unanswered and the third is answered. Refused and held
    // calls do not reach this count.
    if (++sinceAnswer_ < answerEvery_) {
        // Left unanswered for good: it holds its place at the bus until this console leaves.
        setDelayedReply(true);
        return false;
    }
    sinceAnswer_ = 0;
    if (delayMs_ > 0) {
        setDelayedReply(true);
        // The finished reply travels with the timer, so several delayed calls can wait at the same
        // time.
        QTimer::singleShot(delayMs_, this,
                           [this, reply = message().createReply(outs)] { bus_.send(reply); });
        return false;
    }
    return true;
}

// Connected by its name as text in exportObject, so renaming it means changing that text too.
void TestConsole::registrationDropped()
{
    printLine("SIGNAL RegistrationDropped");
}

// The out parameters serve the reply Qt sends by itself, the list at the end the replies built in
// received. Both echo the arguments, and a change to one must be made in the other.
void TestConsole::ReturnCallerData(const QByteArray &ReturnData, qint16 ALineNumber, qint16 AGroup,
                                   QByteArray &outReturnData, qint16 &outALineNumber,
                                   qint16 &outAGroup)
{
    outReturnData = ReturnData;
    outALineNumber = ALineNumber;
    outAGroup = AGroup;
    received("ReturnCallerData " + escapeText(ReturnData) + ' ' + QByteArray::number(ALineNumber) +
                 ' ' + QByteArray::number(AGroup),
             {QVariant::fromValue(ReturnData), QVariant::fromValue(ALineNumber),
              QVariant::fromValue(AGroup)});
}

void TestConsole::ReturnCommand(const QByteArray &ReturnCode, qint16 AGroup,
                                QByteArray &outReturnCode, qint16 &outAGroup)
{
    outReturnCode = ReturnCode;
    outAGroup = AGroup;
    // The code is escaped for printing only; the reply carries the bytes as they came.
    received("ReturnCommand " + escapeText(ReturnCode) + ' ' + QByteArray::number(AGroup),
             {QVariant::fromValue(ReturnCode), QVariant::fromValue(AGroup)});
}

// The text comes first here, whereas the message command sends it last, after the group and the
// two numbers.
void TestConsole::ReturnMessageData(const QByteArray &MessageString, qint16 MessageGroupValue,
                                    qint32 TheBackColor, qint32 TheForeColor,
                                    QByteArray &outMessageString, qint16 &outMessageGroupValue,
                                    qint32 &outTheBackColor, qint32 &outTheForeColor)
{
    outMessageString = MessageString;
    outMessageGroupValue = MessageGroupValue;
    outTheBackColor = TheBackColor;
    outTheForeColor = TheForeColor;
    received("ReturnMessageData " + escapeText(MessageString) + ' ' +
                 QByteArray::number(MessageGroupValue) + ' ' + QByteArray::number(TheBackColor) +
                 ' ' + QByteArray::number(TheForeColor),
             {QVariant::fromValue(MessageString), QVariant::fromValue(MessageGroupValue),
              QVariant::fromValue(TheBackColor), QVariant::fromValue(TheForeColor)});
}

void TestConsole::ReturnNextCall(qint16 TheNextCall, qint16 TheMessageGroupVal,
                                 qint16 &outTheNextCall, qint16 &outTheMessageGroupVal)
{
    outTheNextCall = TheNextCall;
    outTheMessageGroupVal = TheMessageGroupVal;
    received("ReturnNextCall " + QByteArray::number(TheNextCall) + ' ' +
                 QByteArray::number(TheMessageGroupVal),
             {QVariant::fromValue(TheNextCall), QVariant::fromValue(TheMessageGroupVal)});
}
