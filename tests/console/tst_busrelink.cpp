// A bus console ("&Network") links again until it holds. Against the built Linehub with its
// Pods on a private bus that starts no program: Linehub killed and started again five times in
// quick succession, a start that asks a question first, a stranger that held Linehub's name
// (refusing the console, never answering it, or answering every call wrongly) and left, the
// configuration applied at Linehub's window; after each, a ring and a call on the air reach the
// console's rows. Applies at that window that remove a console's studio, make its number again
// and renumber the studios: each console follows the studio at its number, or says it is
// refused and keeps trying. A producer's screened caller through an apply that changes nothing:
// data, next call, message and line time stay, and the caller log row names the caller with the
// hold time from the ready before the apply. The same caller through an apply with a line
// below it removed by the editor's Remove (its line renumbered): the call, its mark and the
// console's record of it stay on its row, and its caller log row names the caller. Against a
// stand-in for Linehub in the test: a refused registration is tried again, with one word to
// the user that goes when it holds, and a next call pushed before the line states are read
// is marked once they are. A console that links posts no next caller of its own until it has
// heard the studio's (pushed behind every other push; never pushed: a bounded wait), and a
// "none" kept as 256 clears its mark. Calls kept through an apply go back only to the same
// call, not to a row whose label and state a removed line shifted onto another caller, and come
// through a check that found the console given up during an apply (before or while it links
// again when the apply is told): the call's end is logged with its caller. A
// console in a process of its own stopped while the Pod reports until Linehub has given it up:
// once it runs again it says so, shows no calls and links again by itself; a producer's console
// so stopped 20 s while a call with its caller ends and a line rings logs every call with its
// caller, the one that ended while it was stopped too. A producer stopped with Linehub's
// "still held" in its socket while its call is swapped and another desk types the new caller
// logs the old call once and leaves the new caller's data. A producer whose call waits for a
// Linehub started again to read its line, stopped with Linehub's "=" (read busy) in its socket
// while the call ends and a new caller is made ready, gives the new call nothing of the old
// caller on any console nor at Linehub and logs the old call once; without the swap the caller
// comes back. Linehub's name handed from one connection to another in one step is a leave and
// a return: told truly, linked at once.
#include "common/datetimetext.h"
#include "common/dbusnames.h"
#include "console/data/callerdatatext.h"
#include "console/data/callerlog.h"
#include "console/data/flashmessa.h"
#include "console/data/form4.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/nextcallwait.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"

#include "platform/database.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSocketNotifier>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

const QString LinehubLost =
    QStringLiteral("Disconnected from Server - Cuebird links again when the server is back.");
const QString ConnectFailed = QStringLiteral("Connect Failed");
const QString RegistrationLost =
    QStringLiteral("Disconnected from Server - Cuebird is linking again.");
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);

// Linehub's CBServerClass as a stand-in: refuses the first `refusals` registrations, and may
// push caller data and a next call to the console before it answers one it takes (the next
// call, when `holdNextCall`, only once the test sends it). A silent one never answers.
class FakeCBServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.CBServerClass")
public:
    int refusals = 0;
    bool silent = false;
    int asked = 0;
    bool accepted = false;
    std::optional<qint16> pushedNextCall;
    bool holdNextCall = false;
    // Caller data of studio lines, pushed first to a console it takes (when `holdCallerData`,
    // only once the test sends them).
    QMap<qint16, QByteArray> firstCallerData;
    bool holdCallerData = false;
    // The console it took last, and whether it has given that one up since.
    QString client;
    QDBusObjectPath clientPath;
    bool givenUp = false;
    int checks = 0;

public Q_SLOTS:
    Q_SCRIPTABLE bool AddObjectReference(const QString &service, const QDBusObjectPath &path,
                                         qint16 group)
    {
        ++asked;
        if (silent) {
            setDelayedReply(true);
            return false;
        }
        if (asked <= refusals)
            return false;
        accepted = true;
        client = service;
        clientPath = path;
        givenUp = false;
        for (auto line = firstCallerData.cbegin();
             !holdCallerData && line != firstCallerData.cend(); ++line) {
            QDBusMessage push =
                QDBusMessage::createMethodCall(service, path.path(), LinehubBus::clientInterface(),
                                               QStringLiteral("ReturnCallerData"));
            push.setArguments({QVariant::fromValue(line.value()), QVariant::fromValue(line.key()),
                               QVariant::fromValue(group)});
            connection().send(push);
        }
        if (pushedNextCall && !holdNextCall) {
            QDBusMessage push =
                QDBusMessage::createMethodCall(service, path.path(), LinehubBus::clientInterface(),
                                               QStringLiteral("ReturnNextCall"));
            push.setArguments({QVariant::fromValue(*pushedNextCall), QVariant::fromValue(group)});
            connection().send(push);
        }
        return true;
    }
    Q_SCRIPTABLE bool DropObjectReference(const QString &, const QDBusObjectPath &, qint16)
    {
        return accepted;
    }
    Q_SCRIPTABLE bool HasObjectReference(const QString &service, const QDBusObjectPath &, qint16)
    {
        ++checks;
        return accepted && !givenUp && service == client;
    }
};

// Linehub's SerialInput as a stand-in: a ten-line studio whose line states the test gives; the
// line states are read only after `statesAfter` passes of events (a Linehub that is slow to
// answer between the registration and the read).
class FakeSerialInput : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Linehub.SerialInput")
public:
    QByteArray states = "F00F01F02F03F04F05F06F07F08F09";
    // The line times and line names as read (none and blank unless a test gives them).
    QByteArray times;
    QByteArray lineNumbers = QByteArray(100, ' ');
    QList<qint16> posted;

public Q_SLOTS:
    Q_SCRIPTABLE QByteArray GetStudioNames() { return "Morning Show\x03"; }
    Q_SCRIPTABLE QByteArray GetStudioStatus(qint16)
    {
        return "1\x03"
               "2\x03"
               "3\x03"
               "4\x03"
               "5\x03"
               "6\x03"
               "7\x03"
               "8\x03"
               "9\x03"
               "10\x03True\x03True\x03True\x03True\x03";
    }
    Q_SCRIPTABLE QByteArray GetTimes(qint16) { return times; }
    Q_SCRIPTABLE QByteArray OutputSerialPort(qint16)
    {
        // Slow: the pushes that follow the registration arrive first.
        QTest::qWait(200);
        return states;
    }
    Q_SCRIPTABLE qint16 GetPodType(qint16) { return 1; }
    Q_SCRIPTABLE QByteArray GetLineNumbers(qint16) { return lineNumbers; }
    Q_SCRIPTABLE void SetNextCall(qint16 line, qint16) { posted << line; }
    // A ring's request that the line's caller data be cleared.
    Q_SCRIPTABLE void SetCallerDataServer(qint16, qint16, const QByteArray &) {}
};

// A holder of Linehub's name that answers every call to Linehub's objects wrongly: with an
// error reply, or with a reply of another signature.
class WrongAnswers : public QDBusVirtualObject {
public:
    bool wrongSignature = false;
    int answered = 0;
    int registrations = 0;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        ++answered;
        if (message.member() == QLatin1String("AddObjectReference"))
            ++registrations;
        QDBusConnection bus = connection;
        if (wrongSignature)
            bus.send(message.createReply(QVariantList{QStringLiteral("no")}));
        else
            bus.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("Not Linehub")));
        return true;
    }
};

// The stand-in on a bus of its own, under Linehub's name.
struct StandIn {
    explicit StandIn(const PrivateBus &bus, const QString &name = QStringLiteral("stand-in"))
        : connection(bus.connect(name)), name_(name)
    {
    }
    ~StandIn() { leave(); }
    // Its connection ends, as when its program ends.
    void leave()
    {
        connection = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name_);
    }
    bool start()
    {
        return connection.registerObject(LinehubBus::serialInputPath(), &serialInput,
                                         QDBusConnection::ExportScriptableSlots) &&
               connection.registerObject(LinehubBus::serverClassPath(), &server,
                                         QDBusConnection::ExportScriptableSlots) &&
               connection.registerService(LinehubBus::serviceName());
    }
    // The Pod reports `states`: read from now on, and pushed to the console it holds, which
    // has `timeoutMs` to answer.
    QDBusPendingCall report(const QByteArray &states, int timeoutMs = -1)
    {
        serialInput.states = states;
        if (server.client.isEmpty() || server.givenUp)
            return QDBusPendingCall::fromCompletedCall(QDBusMessage());
        QDBusMessage push = QDBusMessage::createMethodCall(server.client, server.clientPath.path(),
                                                           LinehubBus::clientInterface(),
                                                           QStringLiteral("ReturnCommand"));
        push.setArguments({QVariant::fromValue(states), QVariant::fromValue(qint16(1))});
        return connection.asyncCall(push, timeoutMs);
    }
    // Gives the console up as Linehub does one that does not answer: nothing is pushed to it
    // any more, the check says so, and (`say`) it is sent Linehub's word; its next
    // registration is refused.
    void giveUp(bool say)
    {
        server.givenUp = true;
        server.refusals = server.asked + 1;
        if (say)
            connection.send(QDBusMessage::createTargetedSignal(
                server.client, LinehubBus::serverClassPath(), LinehubBus::serverClassInterface(),
                LinehubBus::registrationDroppedSignal()));
    }
    // The studio's next call pushed to the console it holds (1-based, 0 or 256 none).
    void pushNextCall(qint16 line)
    {
        QDBusMessage push = QDBusMessage::createMethodCall(server.client, server.clientPath.path(),
                                                           LinehubBus::clientInterface(),
                                                           QStringLiteral("ReturnNextCall"));
        push.setArguments({QVariant::fromValue(line), QVariant::fromValue(qint16(1))});
        connection.asyncCall(push);
    }
    // The first caller data held back, pushed now to the console it holds.
    void pushCallerData()
    {
        const QMap<qint16, QByteArray> &data = server.firstCallerData;
        for (auto line = data.cbegin(); line != data.cend(); ++line) {
            QDBusMessage push = QDBusMessage::createMethodCall(
                server.client, server.clientPath.path(), LinehubBus::clientInterface(),
                QStringLiteral("ReturnCallerData"));
            push.setArguments({QVariant::fromValue(line.value()), QVariant::fromValue(line.key()),
                               QVariant::fromValue(qint16(1))});
            connection.asyncCall(push);
        }
    }
    // Its configuration applied: every registration goes, and every console hears it.
    void apply()
    {
        server.accepted = false;
        server.client.clear();
        connection.send(QDBusMessage::createSignal(LinehubBus::serverClassPath(),
                                                   LinehubBus::serverClassInterface(),
                                                   LinehubBus::configurationAppliedSignal()));
    }
    // Under Linehub's name with objects that answer every call wrongly.
    bool startAnsweringWrongly()
    {
        return connection.registerVirtualObject(LinehubBus::serialInputPath(), &wrong) &&
               connection.registerVirtualObject(LinehubBus::serverClassPath(), &wrong) &&
               connection.registerService(LinehubBus::serviceName());
    }
    QDBusConnection connection;
    FakeSerialInput serialInput;
    FakeCBServer server;
    WrongAnswers wrong;

private:
    QString name_;
};

// A console in a process of its own (this program run with --console-child), linked by
// "&Network" to the bus at `address`, to studio group `group`. It prints its rows' letters ('.'
// for none), its lamp and its message ("letters|green|message") whenever one of them changes;
// the test can stop and continue it, and tell it (`tell`) to log its calls ("log <caller
// log>"), to type a caller's name and city on a row ("type <row from 0> <name>|<city>"), as its
// producer does, to print each row's caller ("callers": "callers:<name>/<city>,...") and to
// print a row's caller name whenever it changes ("watch <row>": "name <row>:<name>").
class ChildConsole {
public:
    explicit ChildConsole(const QString &address, qint16 group = 1)
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
            while (process_.canReadLine())
                lines << QString::fromUtf8(process_.readLine()).trimmed();
        });
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        stoppableChild(process_);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--console-child"), address, QString::number(group)});
    }
    // Its input closed, the console ends by itself and takes its folder with it.
    ~ChildConsole()
    {
        resume();
        process_.closeWriteChannel();
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // The latest report of its rows, lamp and message.
    QString last() const
    {
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (!lines.at(i).startsWith(QLatin1String("callers:")) &&
                !lines.at(i).startsWith(QLatin1String("name ")))
                return lines.at(i);
        }
        return {};
    }
    // Whether a line since `from` printed `name` as row `row`'s caller.
    bool namedSince(qsizetype from, int row, const QString &name) const
    {
        return lines.mid(from).contains(QStringLiteral("name %1:%2").arg(row).arg(name));
    }
    void tell(const QString &line) { process_.write(line.toUtf8() + '\n'); }
    void stop() { signalProcess(process_, SIGSTOP); }
    void resume() { signalProcess(process_, SIGCONT); }
    qint64 pid() const { return process_.processId(); }
    // Whether a line since `from` showed the lamp red and a word to the user.
    bool toldSince(qsizetype from) const
    {
        for (qsizetype i = from; i < lines.size(); ++i) {
            const QStringList parts = lines.at(i).split(QLatin1Char('|'));
            if (parts.size() == 3 && parts.at(1) == QLatin1String("red") && !parts.at(2).isEmpty())
                return true;
        }
        return false;
    }
    QStringList lines;

private:
    QProcess process_;
};

// Calls `shown` as a window is shown: a word put up and taken down again between two looks of
// the child's report is still printed.
class ShowWatch : public QObject {
public:
    explicit ShowWatch(std::function<void()> shown) : shown_(std::move(shown)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            shown_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> shown_;
};

int runConsoleChild(const QString &address, qint16 group)
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(1);
    r.LinkChoice = 99;
    r.StudioGroup = group;
    console.writeSettings(r);
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(address); });
    QString shown;
    QTimer report;
    report.setInterval(10);
    const auto print = [&] {
        QString letters;
        const ConsoleState &s = w.state();
        for (int i = 0; i < s.NumLines && i < s.LineStatusChar.size(); ++i) {
            const char c = s.LineStatusChar.at(i);
            letters += c == '\0' || c == ' ' ? QLatin1Char('.') : QLatin1Char(c);
        }
        const QString line =
            letters +
            (w.Shape1->fillColor() == Green ? QLatin1String("|green|") : QLatin1String("|red|")) +
            console.message();
        if (line == shown)
            return;
        shown = line;
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    };
    QObject::connect(&report, &QTimer::timeout, print);
    int watchedRow = -1;
    std::optional<QString> watchedName;
    QObject::connect(&report, &QTimer::timeout, [&] {
        if (watchedRow < 0 || watchedRow >= w.state().NumLines)
            return;
        const QString name = w.LineName(watchedRow)->caption();
        if (name == watchedName)
            return;
        watchedName = name;
        std::printf("name %d:%s\n", watchedRow, qPrintable(name));
        std::fflush(stdout);
    });
    report.start();
    ShowWatch showWatch(print);
    qApp->installEventFilter(&showWatch);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[4096];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) {
            input.setEnabled(false);
            // Not quit(): the window may turn down the close that asks.
            QCoreApplication::exit(0);
            return;
        }
        pending += QByteArray(bytes, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String("log ")))
                logCallsTo(w, line.mid(4));
            if (line.startsWith(QLatin1String("watch ")))
                watchedRow = line.mid(6).toInt();
            if (line == QLatin1String("callers")) {
                QStringList callers;
                for (int i = 0; i < w.state().NumLines; ++i)
                    callers << w.LineName(i)->caption() + QLatin1Char('/') +
                                   w.LineCity(i)->caption();
                std::printf("callers:%s\n", qPrintable(callers.join(QLatin1Char(','))));
                std::fflush(stdout);
            }
            if (!line.startsWith(QLatin1String("type ")))
                continue;
            const qsizetype space = line.indexOf(QLatin1Char(' '), 5);
            const QStringList caller = line.mid(space + 1).split(QLatin1Char('|'));
            typeCaller(w, line.mid(5, space - 5).toInt(), caller.value(0), caller.value(1));
        }
    });
    return QApplication::exec();
}

// A port nobody listens on now.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The method calls and returns on a private bus that match `rules`, as the bus daemon's watch
// (dbus-monitor) shows them: each with its sender, destination, serials and member, and the
// byte arrays it carries.
class BusTraffic {
public:
    struct Message {
        bool call = false;
        QByteArray sender;
        QByteArray destination;
        QByteArray member;
        qint64 serial = -1;
        qint64 replySerial = -1;
        QList<QByteArray> bytes;
    };
    ~BusTraffic()
    {
        monitor_.kill();
        monitor_.waitForFinished(5000);
    }
    // Watching once it has told its own name's signal.
    bool start(const PrivateBus &bus, const QStringList &rules)
    {
        monitor_.setProcessEnvironment(bus.childEnvironment());
        monitor_.start(QStringLiteral("dbus-monitor"),
                       QStringList{QStringLiteral("--address"), bus.address(),
                                   QStringLiteral("--monitor")} +
                           rules);
        return monitor_.waitForStarted(LinkWait) && QTest::qWaitFor(
                                                        [this] {
                                                            read();
                                                            return text_.contains("signal ");
                                                        },
                                                        LinkWait);
    }
    // Every whole call and return watched so far, in the order the bus daemon passed them on.
    QList<Message> messages()
    {
        read();
        QList<Message> out;
        std::optional<Message> message;
        bool inArray = false;
        const auto field = [](const QByteArray &line, const QByteArray &name) {
            const qsizetype at = line.indexOf(' ' + name + '=');
            if (at < 0)
                return QByteArray();
            const QByteArray rest = line.mid(at + name.size() + 2);
            const qsizetype end = rest.indexOf(' ');
            QByteArray value = end < 0 ? rest : rest.left(end);
            return value.replace(";", "");
        };
        const QList<QByteArray> lines = text_.left(text_.lastIndexOf('\n')).split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith(' ')) {
                if (message && !inArray)
                    out << *message;
                message.reset();
                inArray = false;
                const bool call = line.startsWith("method call ");
                if (!call && !line.startsWith("method return "))
                    continue;
                Message m;
                m.call = call;
                m.sender = field(line, "sender");
                m.destination = field(line, "destination");
                m.member = field(line, "member");
                m.serial = field(line, "serial").toLongLong();
                const QByteArray reply = field(line, "reply_serial");
                m.replySerial = reply.isEmpty() ? -1 : reply.toLongLong();
                message = m;
                continue;
            }
            if (!message)
                continue;
            const QByteArray body = line.trimmed();
            if (inArray) {
                if (body == "]")
                    inArray = false;
                else
                    message->bytes.last() += QByteArray::fromHex(body);
            } else if (body == "array of bytes [") {
                inArray = true;
                message->bytes << QByteArray();
            } else if (body.startsWith("array of bytes \"") && body.endsWith('"')) {
                message->bytes << body.mid(16, body.size() - 17);
            }
        }
        if (message && !inArray && text_.endsWith('\n'))
            out << *message;
        return out;
    }

private:
    void read() { text_ += monitor_.readAllStandardOutput(); }
    QProcess monitor_;
    QByteArray text_;
};

} // namespace

class BusRelinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // First: the "question" row below moves Linehub's TCP port for good.
    void followsTheStudioAtItsNumberAfterAnApply();
    void screenedCallComesThroughAnApply();
    void screenedCallComesThroughALineRemovedBelowIt();

    void linksAgainUntilItHolds_data();
    void linksAgainUntilItHolds();

    void refusedRegistrationIsTriedAgain();
    void windowServesEventsWhileTheBusIsStopped();
    void wrongAnswersAreTriedAgain();
    void nextCallPushedBeforeTheStatesIsKept();
    void linkingConsoleWaitsForTheStudiosNextCall();
    void studiosNextCallNeverHeardWaitIsBounded();
    void keptCallsGoBackOnlyToTheSameCall_data();
    void keptCallsGoBackOnlyToTheSameCall();
    void keptCallsComeThroughAGiveUpAroundAnApply_data();
    void keptCallsComeThroughAGiveUpAroundAnApply();

    void stoppedConsoleLinksAgain_data();
    void stoppedConsoleLinksAgain();
    void stoppedProducerLogsEveryCall();
    void givenUpProducerGivesNoCallAnothersCaller_data();
    void givenUpProducerGivesNoCallAnothersCaller();
    void lateStillHeldAnswerMovesNoSighting_data();
    void lateStillHeldAnswerMovesNoSighting();
    void lateReadHeldAnswerAfterASwapGivesTheNewCallNothing_data();
    void lateReadHeldAnswerAfterASwapGivesTheNewCallNothing();
    void linehubHandoverIsALeaveAndAReturn();

private:
    // A ring on line 4 and the call on the air: both reach the bus console's rows.
    void ringAndAirReachTheRows();
    // "&Configure", "E&xit" at the Linehub window, the `count`th apply of the running program.
    void applyAtTheWindow(int count);
    // The Linehub window a user works at stands in for the built Linehub, and the console is
    // the producer's with a caller log at `log`. The guard it returns brings the console's
    // modes, the built Linehub and (`keepConfig`) the configuration as it was back.
    [[nodiscard]] std::shared_ptr<void> producerAtTheWindow(const QString &log, bool keepConfig);
    // Line 4 rings; the producer answers it on phone 1 (ANSWER NEXT takes the row that has
    // rung longest: one that rang for a second), types the caller's data (Cara Dunn, Hull,
    // Roadworks) and makes the call ready: it is the studio's next call. `clock` starts as
    // the ready is asked; `readyShown`: when the row showed it.
    void screenCallOnLine4(QElapsedTimer *clock, qint64 *readyShown);
    // Runs `change` and waits for the console to link again: its lamp red, then green.
    void relinkAround(const std::function<void()> &change);
    // The screened call of screenCallOnLine4 on row 4 as it was: ready, its caller, "Next".
    void screenedCallIsOnRow4();
    // A console in a process of its own, stopped for 20 s on the built Linehub.
    void stoppedConsoleOfTheBuiltLinehub();
    // The built Linehub started again with its trace switch, so that its debug log says when
    // it gives a console up, and the bus console's rows followed again. The guard it returns
    // starts it again without the switch.
    [[nodiscard]] std::shared_ptr<void> tracedLinehub();
    // How many times the debug log says Linehub gave a console up.
    qsizetype consolesGivenUp() const;

    std::unique_ptr<PrivateBus> bus_;
    QByteArray sessionBus_;
    std::unique_ptr<LinkServer> server_;
    std::unique_ptr<ShellConsole> console_;
    Cuebird *w_ = nullptr;
};

void BusRelinkTest::initTestCase()
{
    // The bus starts no program: Linehub is only ever the one the test starts and kills.
    bus_ = std::make_unique<PrivateBus>();
    QVERIFY(bus_->startWithoutServices());
    sessionBus_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toLocal8Bit());
    server_ = std::make_unique<LinkServer>();
    QVERIFY(server_->start(false));
    console_ = std::make_unique<ShellConsole>();
    SettingsRecord r = ShellConsole::tcpRecord(server_->port());
    r.LinkChoice = 99;
    console_->writeSettings(r);
    w_ = &console_->load({}, [&](Cuebird &window) { window.setBusAddress(bus_->address()); });
    QVERIFY(w_->busClientCallback());
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString,
                              QByteArray("F00F01F02F03F04F05F06F07F08F09"), LinkWait);
}

void BusRelinkTest::cleanupTestCase()
{
    console_.reset();
    server_.reset();
    qputenv("DBUS_SESSION_BUS_ADDRESS", sessionBus_);
    bus_.reset();
}

void BusRelinkTest::ringAndAirReachTheRows()
{
    server_->pod().command("state 4 R");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString.mid(9, 3), QByteArray("R03"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusChar.at(3), 'R', LinkWait);
    server_->pod().command("state 4 N");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusChar.at(3), 'N', LinkWait);
    server_->pod().command("state 4 F");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString.mid(9, 3), QByteArray("F03"), LinkWait);
    QVERIFY(w_->NetworkConnectionOption->isChecked());
    // Linked: no word of trouble is left standing.
    QTRY_COMPARE_WITH_TIMEOUT(console_->message(), QString(), LinkWait);
}

void BusRelinkTest::applyAtTheWindow(int count)
{
    server_->tell("apply");
    QFile prompts(server_->dir() + QStringLiteral("/prompts.log"));
    QTRY_VERIFY2_WITH_TIMEOUT(server_->output().count("applied\n") >= count,
                              (prompts.open(QIODevice::ReadOnly) ? prompts.readAll() : QByteArray())
                                  .right(2000)
                                  .constData(),
                              LinkWait);
}

namespace {
// A picture of the console's window for the eye, when BUSRELINK_SHOTS names a folder.
void shoot(Cuebird &w, const QString &name)
{
    const QString folder = qEnvironmentVariable("BUSRELINK_SHOTS");
    if (!folder.isEmpty())
        w.grab().save(QDir(folder).filePath(name));
}

// The rows that show a call (a state, a running time or a letter) where the
// studio's line-status string has none: a line free, or no slot for the row.
QStringList callsOnFreeRows(Cuebird &w)
{
    QStringList found;
    const ConsoleState &s = w.state();
    for (int i = 0; i < s.NumLines; ++i) {
        const char letter = 3 * i < s.LineStatusString.size() ? s.LineStatusString.at(3 * i) : 'F';
        if (letter != 'F')
            continue;
        if (!w.LineStatus(i)->caption().isEmpty() || !w.LineTime(i)->caption().isEmpty() ||
            s.LineTimerOn.at(i) != 0 ||
            (s.LineStatusChar.at(i) != '\0' && s.LineStatusChar.at(i) != ' '))
            found << QStringLiteral("row %1: \"%2\" \"%3\"")
                         .arg(i + 1)
                         .arg(w.LineStatus(i)->caption(), w.LineTime(i)->caption());
    }
    return found;
}

// The labels of a console's rows.
QStringList rowLabels(Cuebird &w)
{
    QStringList labels;
    for (int i = 0; i < w.state().NumLines; ++i)
        labels << w.LineNumb(i)->caption();
    return labels;
}

// A studio of StudioConfig.mdb taken out of it, its rows renumbered as the editor leaves them,
// and put back as the last studio.
class StudioRow {
public:
    explicit StudioRow(const QString &path) : path_(path) {}
    void remove(int number)
    {
        Database db = Database::open(path_);
        QSqlQuery row = db.exec(
            QStringLiteral("SELECT * FROM StudioDefs WHERE \"Studio Number\" = ?"), {number});
        QVERIFY(row.next());
        record_ = row.record();
        db.exec(QStringLiteral("DELETE FROM StudioDefs WHERE \"Studio Number\" = ?"), {number});
        db.exec(QStringLiteral("UPDATE StudioDefs SET \"Studio Number\" = \"Studio Number\" - 1 "
                               "WHERE \"Studio Number\" > ?"),
                {number});
    }
    void putBack(int number)
    {
        Database db = Database::open(path_);
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (int i = 0; i < record_.count(); ++i) {
            if (record_.fieldName(i) == QLatin1String("CountID"))
                continue;
            names << QLatin1Char('"') + record_.fieldName(i) + QLatin1Char('"');
            marks << QStringLiteral("?");
            values << (record_.fieldName(i) == QLatin1String("Studio Number") ? QVariant(number)
                                                                              : record_.value(i));
        }
        db.exec(QStringLiteral("INSERT INTO StudioDefs (%1) VALUES (%2)")
                    .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                values);
    }

private:
    QString path_;
    QSqlRecord record_;
};
} // namespace

void BusRelinkTest::followsTheStudioAtItsNumberAfterAnApply()
{
    // The Linehub window a user works at, in the same folder, on the same bus; its
    // configuration as it was, and the built Linehub, once the test is over.
    const QString config = server_->dir() + QStringLiteral("/StudioConfig.mdb");
    const QString saved = server_->dir() + QStringLiteral("/StudioConfig.saved");
    QVERIFY(QFile::copy(config, saved));
    server_->setProgram(QStringLiteral("tests/console/linehubwindow"));
    const auto restore = qScopeGuard([&] {
        server_->kill();
        QFile::remove(config);
        QFile::rename(saved, config);
        server_->setProgram(QStringLiteral("server/linehub"));
        if (server_->restart())
            ringAndAirReachTheRows();
    });
    QVERIFY(server_->restart());
    ringAndAirReachTheRows();
    const QStringList morningShow = rowLabels(*w_);
    QCOMPARE(w_->state().StudioPodType, qint16(1));

    // A second console, of studio group 3: "Late Talk", on the 30-line Pod.
    ShellConsole lateConsole;
    SettingsRecord r = ShellConsole::tcpRecord(server_->port());
    r.LinkChoice = 99;
    r.StudioGroup = 3;
    lateConsole.writeSettings(r);
    Cuebird &late =
        lateConsole.load({}, [&](Cuebird &window) { window.setBusAddress(bus_->address()); });
    QTRY_COMPARE_WITH_TIMEOUT(late.state().LineStatusString.size(), 90, LinkWait);
    const QStringList lateTalk = rowLabels(late);
    QVERIFY(lateTalk.contains(QStringLiteral("Talk 1")));
    const auto lateRings = [&] {
        server_->sharedPod().command("state 5 R");
        QTRY_COMPARE_WITH_TIMEOUT(late.state().LineStatusChar.at(0), 'R', LinkWait);
        server_->sharedPod().command("state 5 F");
        QTRY_COMPARE_WITH_TIMEOUT(late.state().LineStatusString.at(0), 'F', LinkWait);
    };
    lateRings();
    if (QTest::currentTestFailed())
        return;
    // A call on the air there.
    server_->sharedPod().command("state 5 N");
    QTRY_COMPARE_WITH_TIMEOUT(late.LineStatus(0)->caption(), QStringLiteral("On Air"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(late.Shape1->fillColor(), Green, LinkWait);

    // "Late Talk" removed: its console is refused and says so, shows no calls and a red lamp
    // while it keeps trying; the first console's studio is unchanged and it follows its Pod
    // as before.
    StudioRow row(config);
    row.remove(3);
    applyAtTheWindow(1);
    QTRY_COMPARE_WITH_TIMEOUT(lateConsole.message(), ConnectFailed, LinkWait);
    QVERIFY(late.NetworkConnectionOption->isChecked());
    QCOMPARE(late.Shape1->fillColor(), Red);
    QCOMPARE(late.state().LineStatusString, QByteArray());
    QCOMPARE(callsOnFreeRows(late), QStringList());
    QCOMPARE(late.state().LineStatusChar.count('\0'), late.state().LineStatusChar.size());
    shoot(late, QStringLiteral("studio-removed.png"));
    ringAndAirReachTheRows();
    QCOMPARE(rowLabels(*w_), morningShow);

    // A studio has number 3 again: the console that kept trying follows it.
    row.putBack(3);
    applyAtTheWindow(2);
    QTRY_COMPARE_WITH_TIMEOUT(lateConsole.message(), QString(), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(late.Shape1->fillColor(), Green, LinkWait);
    lateRings();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(rowLabels(late), lateTalk);
    ringAndAirReachTheRows();

    // "Morning Show" removed: "Newsroom" is studio group 1 now. The first console follows it
    // with its line count, names, Pod type and line states; never are the 30-line Pod's
    // states shown on the rows of "Morning Show".
    server_->pod().command("state 4 N");
    QTRY_COMPARE_WITH_TIMEOUT(w_->LineStatus(3)->caption(), QStringLiteral("On Air"), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w_->LineTime(3)->caption().isEmpty(), LinkWait);
    bool oldRowsNewStates = false;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&] {
        if (w_->state().LineStatusString.size() == 90 && rowLabels(*w_) == morningShow)
            oldRowsNewStates = true;
    });
    watch.start();
    StudioRow morning(config);
    morning.remove(1);
    applyAtTheWindow(3);
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().StudioPodType, qint16(2), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString.size(), 90, LinkWait);
    const QStringList newsroom = rowLabels(*w_);
    QVERIFY2(newsroom.contains(QStringLiteral("News 1")), qPrintable(newsroom.join(", ")));
    // Nothing of "Morning Show" stays: no call on a row whose new line is free, no next call.
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().NumLines, qint16(20), LinkWait);
    QTRY_VERIFY2_WITH_TIMEOUT(callsOnFreeRows(*w_).isEmpty(),
                              qPrintable(callsOnFreeRows(*w_).join(QLatin1String(", "))), LinkWait);
    QCOMPARE(w_->state().NextCallLine, qint16(-1));
    QCOMPARE(w_->Shape1->fillColor(), Green);
    shoot(*w_, QStringLiteral("renumbered.png"));
    // The call on the old studio's Pod ends there.
    server_->pod().command("state 4 F");
    server_->sharedPod().command("state 1 R");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusChar.at(0), 'R', LinkWait);
    server_->sharedPod().command("state 1 F");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString.at(0), 'F', LinkWait);
    watch.stop();
    QVERIFY(!oldRowsNewStates);
    QCOMPARE(callsOnFreeRows(*w_), QStringList());
    QCOMPARE(console_->message(), QString());
    // Two studios are left: group 3 is gone again.
    QTRY_COMPARE_WITH_TIMEOUT(lateConsole.message(), ConnectFailed, LinkWait);
}

namespace {
// Seconds in a row's running time ("h:mm:ss") or a logged duration ("hh:mm:ss"); -1 for none.
int secondsIn(const QString &text)
{
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

// The rows of the caller log: caller name, city, comments and time on hold.
QList<QStringList> loggedCalls(const QString &path)
{
    QList<QStringList> rows;
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"Caller Name\", City, Comments, "
                                             "Time_On_Hold FROM \"Caller Records\""));
    while (query.next())
        rows << QStringList{query.value(0).toString(), query.value(1).toString(),
                            query.value(2).toString(), query.value(3).toString()};
    return rows;
}
} // namespace

std::shared_ptr<void> BusRelinkTest::producerAtTheWindow(const QString &log, bool keepConfig)
{
    const QList<MenuItem *> modes{w_->StudioMode, w_->ScreenerMode, w_->MitelPhone1,
                                  w_->MitelPhone2};
    QList<bool> modesBefore;
    for (MenuItem *mode : modes)
        modesBefore << mode->isChecked();
    const QString config = server_->dir() + QStringLiteral("/StudioConfig.mdb");
    const QString saved = server_->dir() + QStringLiteral("/StudioConfig.saved");
    const bool configSaved = keepConfig && QFile::copy(config, saved);
    server_->setProgram(QStringLiteral("tests/console/linehubwindow"));
    std::shared_ptr<void> restore(nullptr, [=, this](void *) {
        server_->pod().command("state 4 F");
        if (configSaved) {
            server_->kill();
            QFile::remove(config);
            QFile::rename(saved, config);
        }
        w_->state().Data1DatabaseName.clear();
        for (qsizetype k = 0; k < modes.size(); ++k)
            modes.at(k)->setChecked(modesBefore.at(k));
        server_->setProgram(QStringLiteral("server/linehub"));
        if (server_->restart())
            ringAndAirReachTheRows();
    });
    if (keepConfig && !configSaved) {
        QTest::qFail("the configuration could not be saved", __FILE__, __LINE__);
        return restore;
    }
    if (!CallerLog::CreateDatabase(log, QStringLiteral("User")) || !server_->restart()) {
        QTest::qFail("no caller log, or the Linehub window did not start", __FILE__, __LINE__);
        return restore;
    }
    ringAndAirReachTheRows();
    w_->state().Data1DatabaseName = log;
    for (qsizetype k = 0; k < modes.size(); ++k)
        modes.at(k)->setChecked(k == 1 || k == 2);
    for (int k = 1; k <= 10; ++k)
        w_->state().LogFieldFlags[k] = true;
    return restore;
}

std::shared_ptr<void> BusRelinkTest::tracedLinehub()
{
    server_->setArguments({QStringLiteral("D")});
    std::shared_ptr<void> plain(nullptr, [this](void *) {
        server_->setArguments({});
        if (server_->restart())
            ringAndAirReachTheRows();
    });
    if (!server_->restart()) {
        QTest::qFail("Linehub did not start with its trace switch", __FILE__, __LINE__);
        return plain;
    }
    ringAndAirReachTheRows();
    return plain;
}

qsizetype BusRelinkTest::consolesGivenUp() const
{
    QFile debugLog(server_->dir() + QStringLiteral("/LHDebug.txt"));
    const QByteArray gaveUp = "Linehub_BusConsole Error - The registrations of ";
    return debugLog.open(QIODevice::ReadOnly) ? debugLog.readAll().count(gaveUp) : qsizetype(0);
}

void BusRelinkTest::screenCallOnLine4(QElapsedTimer *clock, qint64 *readyShown)
{
    Cuebird &w = *w_;
    server_->pod().command("ring 4");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'R', LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(secondsIn(w.LineTime(3)->caption()) >= 1, LinkWait);
    w.NextToConfButton_Click();
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'P', LinkWait);
    Form4 *form = w.form4();
    QVERIFY(form);
    const QList<std::pair<int, QString>> typed{{1, QStringLiteral("Cara Dunn")},
                                               {3, QStringLiteral("Hull")},
                                               {9, QStringLiteral("Roadworks")}};
    for (const auto &[k, text] : typed)
        qobject_cast<QLineEdit *>(form->TheText(k)->widget())->setText(text);
    form->Command3D1_Click();
    clock->start();
    w.NextButton_Click();
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'S', LinkWait);
    *readyShown = clock->elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(3)->caption(), QStringLiteral("Next"), LinkWait);
}

void BusRelinkTest::relinkAround(const std::function<void()> &change)
{
    Cuebird &w = *w_;
    bool relinked = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        if (w.Shape1->fillColor() == Red)
            relinked = true;
    });
    watch.start();
    change();
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(relinked && w.Shape1->fillColor() == Green, LinkWait);
}

void BusRelinkTest::screenedCallIsOnRow4()
{
    Cuebird &w = *w_;
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'S', LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(3)->caption(), QStringLiteral("Cara Dunn"), LinkWait);
    QCOMPARE(w.LineCity(3)->caption(), QStringLiteral("Hull"));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(3)->caption(), QStringLiteral("Next"), LinkWait);
    QCOMPARE(w.state().NextCallLine, qint16(3));
}

void BusRelinkTest::screenedCallComesThroughAnApply()
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.mdb"));
    const std::shared_ptr<void> restore = producerAtTheWindow(log, false);
    if (QTest::currentTestFailed())
        return;
    Cuebird &w = *w_;
    PodsimProcess &pod = server_->pod();
    QElapsedTimer clock;
    qint64 readyShown = 0;
    screenCallOnLine4(&clock, &readyShown);
    if (QTest::currentTestFailed())
        return;
    // A flash message goes to the studio.
    w.state().FlashSenderName = "Producer";
    w.Text1_DblClick();
    w.flashMessA().Text1->setText(QStringLiteral("Cara on 4 next"));
    w.flashMessA().FlashSend_Click();
    const QString flash = QStringLiteral("Producer> Cara on 4 next");
    QCOMPARE(w.Text1->text(), flash);

    // The caller waits a while; then the configuration is applied as it is. The console links
    // again (its lamp goes red meanwhile) and finds the call as it was: the caller's data, the
    // mark of the next call, the message and the line's time.
    QTRY_VERIFY_WITH_TIMEOUT(clock.elapsed() >= 5000, LinkWait);
    const qint64 applyStarted = clock.elapsed();
    relinkAround([this] { applyAtTheWindow(1); });
    if (QTest::currentTestFailed())
        return;
    screenedCallIsOnRow4();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(w.Text1->text(), flash, LinkWait);
    // The line's time runs from the ready, as Linehub keeps it, not from the apply.
    QTRY_VERIFY_WITH_TIMEOUT(!w.LineTime(3)->caption().isEmpty(), LinkWait);
    QVERIFY2(secondsIn(w.LineTime(3)->caption()) >= (clock.elapsed() - readyShown) / 1000 - 1,
             qPrintable(w.LineTime(3)->caption()));
    shoot(w, QStringLiteral("call-after-apply.png"));

    // A while later the call goes on the air, and ends. Its row in the caller log names the
    // caller, and its time on hold runs from the ready before the apply to the air.
    QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() >= applyStarted + 3000; }, LinkWait));
    const qint64 airAsked = clock.elapsed();
    pod.command("state 4 N");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'N', LinkWait);
    const qint64 airShown = clock.elapsed();
    pod.command("state 4 F");
    QTRY_COMPARE_WITH_TIMEOUT(loggedCalls(log).size(), 1, LinkWait);
    const QStringList row = loggedCalls(log).first();
    QCOMPARE(row.mid(0, 3), (QStringList{QStringLiteral("Cara Dunn"), QStringLiteral("Hull"),
                                         QStringLiteral("Roadworks")}));
    const int hold = secondsIn(row.at(3));
    QVERIFY2(hold >= (airAsked - readyShown) / 1000 - 1 && hold <= airShown / 1000 + 1,
             qPrintable(QStringLiteral("%1 on hold; ready at %2 ms, applied at %3 ms, on the "
                                       "air at %4 to %5 ms")
                            .arg(row.at(3))
                            .arg(readyShown)
                            .arg(applyStarted)
                            .arg(airAsked)
                            .arg(airShown)));
}

// The editor's Remove at Linehub's window takes line 3 out: every later line moves up one, and
// the Pod's ports follow their lines. The producer's screened caller on line 4 (port 4, row 4)
// is line 3's call now: the console links again and finds it as it was, its own record of the
// caller with it, and once the call has been on the air the caller log's row names the caller
// typed before the apply.
void BusRelinkTest::screenedCallComesThroughALineRemovedBelowIt()
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.mdb"));
    const std::shared_ptr<void> restore = producerAtTheWindow(log, true);
    if (QTest::currentTestFailed())
        return;
    Cuebird &w = *w_;
    PodsimProcess &pod = server_->pod();
    const QStringList labels = rowLabels(w);
    QElapsedTimer clock;
    qint64 readyShown = 0;
    screenCallOnLine4(&clock, &readyShown);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.state().CallerRecord.at(3).Name, QByteArray("Cara Dunn"));

    // Line 3 removed and the configuration applied: the console links again.
    relinkAround([this] {
        server_->tell("remove 3");
        QTRY_VERIFY2_WITH_TIMEOUT(server_->output().contains("applied\n") ||
                                      server_->output().contains("remove failed"),
                                  server_->output().right(2000).constData(), LinkWait);
        QVERIFY2(!server_->output().contains("remove failed"), server_->output().constData());
    });
    if (QTest::currentTestFailed())
        return;

    // The call on port 4 is where it was, with its caller, its mark and the console's record;
    // the rows' labels, the lines' names, stay with their lines.
    screenedCallIsOnRow4();
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CallerRecord.at(3).Name, QByteArray("Cara Dunn"), LinkWait);
    QCOMPARE(rowLabels(w).at(3), labels.at(3));
    shoot(w, QStringLiteral("line-removed-below.png"));

    // The call goes on the air, and ends: its row in the caller log names the caller.
    pod.command("state 4 N");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'N', LinkWait);
    pod.command("state 4 F");
    QTRY_COMPARE_WITH_TIMEOUT(loggedCalls(log).size(), 1, LinkWait);
    QCOMPARE(loggedCalls(log).first().mid(0, 3),
             (QStringList{QStringLiteral("Cara Dunn"), QStringLiteral("Hull"),
                          QStringLiteral("Roadworks")}));
}

void BusRelinkTest::linksAgainUntilItHolds_data()
{
    QTest::addColumn<QString>("disruption");
    QTest::newRow("killed and started five times in quick succession") << "restarts";
    QTest::newRow("a stranger held the name, then left") << "stranger";
    QTest::newRow("a stranger held the name without answering, then left") << "silent";
    QTest::newRow("a stranger held the name when Linehub started, then left") << "queued";
    QTest::newRow("a stranger answered with errors, then with another signature, then left")
        << "wrong answers";
    QTest::newRow("its configuration applied through \"&Configure\", \"E&xit\"") << "apply";
    // Last: Linehub listens elsewhere from then on.
    QTest::newRow("a start that asks for another TCP port first") << "question";
}

void BusRelinkTest::linksAgainUntilItHolds()
{
    QFETCH(QString, disruption);
    ringAndAirReachTheRows();
    if (disruption == QLatin1String("restarts")) {
        QVERIFY(server_->restartRapidly(5, {100, 300, 150, 250, 200}));
    } else if (disruption == QLatin1String("question")) {
        // Its port is taken: the start-up asks for another one before it builds its studios.
        server_->kill();
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, server_->port()));
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("answers"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("text:" + QByteArray::number(freePort()) + '\n');
        file.close();
        server_->setEnvironment(QStringLiteral("LH_PROMPT_SCRIPT"), script);
        const auto noScript = qScopeGuard(
            [&] { server_->setEnvironment(QStringLiteral("LH_PROMPT_SCRIPT"), QString()); });
        QVERIFY(server_->restart());
        QTRY_VERIFY_WITH_TIMEOUT(QFile(server_->dir() + QStringLiteral("/prompts.log")).size() > 0,
                                 LinkWait);
    } else if (disruption == QLatin1String("apply")) {
        // The Linehub window a user works at, in the same folder, on the same bus.
        server_->setProgram(QStringLiteral("tests/console/linehubwindow"));
        const auto built =
            qScopeGuard([&] { server_->setProgram(QStringLiteral("server/linehub")); });
        QVERIFY(server_->restart());
        // Registered with it before its configuration is applied.
        ringAndAirReachTheRows();
        server_->tell("apply");
        QTRY_VERIFY_WITH_TIMEOUT(server_->output().contains("applied\n"), LinkWait);
    } else if (disruption == QLatin1String("silent")) {
        server_->kill();
        QTRY_COMPARE_WITH_TIMEOUT(console_->message(), LinehubLost, LinkWait);
        // Someone else takes the name and never answers the registration. While the console
        // waits for it (its wait cursor shows), the window's events run: its clock goes on.
        // Then the stranger's program ends.
        StandIn stranger(*bus_);
        stranger.server.silent = true;
        QVERIFY(stranger.start());
        QString clockAtCall;
        bool left = false;
        QTimer watch;
        watch.setInterval(50);
        connect(&watch, &QTimer::timeout, [&] {
            if (stranger.server.asked == 0 || w_->cursor().shape() != Qt::WaitCursor)
                return;
            if (clockAtCall.isEmpty()) {
                clockAtCall = w_->RealTime->caption();
            } else if (w_->RealTime->caption() != clockAtCall) {
                watch.stop();
                stranger.leave();
                left = true;
            }
        });
        watch.start();
        QTRY_VERIFY_WITH_TIMEOUT(left, LinkWait);
        QCOMPARE(console_->message(), LinehubLost);
        QVERIFY(server_->restart());
    } else if (disruption == QLatin1String("wrong answers")) {
        server_->kill();
        QTRY_COMPARE_WITH_TIMEOUT(console_->message(), LinehubLost, LinkWait);
        // Someone else takes the name and answers every call with an error, then with replies
        // of another signature: the console keeps trying through both, and links once the
        // stranger has left and Linehub runs again.
        StandIn stranger(*bus_);
        QVERIFY(stranger.startAnsweringWrongly());
        QTRY_VERIFY_WITH_TIMEOUT(stranger.wrong.answered >= 2, LinkWait);
        const int errors = stranger.wrong.answered;
        stranger.wrong.wrongSignature = true;
        QTRY_VERIFY_WITH_TIMEOUT(stranger.wrong.answered >= errors + 2, LinkWait);
        const int answered = stranger.wrong.answered;
        QTRY_VERIFY_WITH_TIMEOUT(stranger.wrong.answered >= answered + 2, LinkWait);
        stranger.leave();
        QVERIFY(server_->restart());
    } else if (disruption == QLatin1String("queued")) {
        server_->kill();
        QTRY_COMPARE_WITH_TIMEOUT(console_->message(), LinehubLost, LinkWait);
        // Linehub starts while someone else holds its name: it waits for the name and takes
        // it when the stranger's program ends.
        StandIn stranger(*bus_);
        stranger.server.refusals = 1000;
        QVERIFY(stranger.start());
        QVERIFY(server_->restart());
        QTRY_VERIFY_WITH_TIMEOUT(stranger.server.asked >= 2, LinkWait);
        QCOMPARE(console_->message(), LinehubLost);
        stranger.leave();
    } else {
        server_->kill();
        QTRY_COMPARE_WITH_TIMEOUT(console_->message(), LinehubLost, LinkWait);
        // Someone else takes the name and refuses the console, which keeps trying.
        StandIn stranger(*bus_);
        stranger.server.refusals = 1000;
        QVERIFY(stranger.start());
        QTRY_VERIFY_WITH_TIMEOUT(stranger.server.asked >= 2, LinkWait);
        QCOMPARE(console_->message(), LinehubLost);
        QVERIFY(stranger.connection.unregisterService(LinehubBus::serviceName()));
        QVERIFY(server_->restart());
    }
    ringAndAirReachTheRows();
}

void BusRelinkTest::refusedRegistrationIsTriedAgain()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn linehub(bus);
    linehub.server.refusals = 2;
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    // Told once; tried again every few seconds until Linehub takes it; the word then goes.
    QCOMPARE(console.message(), ConnectFailed);
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.accepted, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(console.message(), QString(), LinkWait);
    QCOMPARE(linehub.server.asked, 3);
    QVERIFY(w.NetworkConnectionOption->isChecked());
}

void BusRelinkTest::windowServesEventsWhileTheBusIsStopped()
{
    // Refused, the console tries again every few seconds; the bus daemon is stopped between two
    // tries. The next try waits for the daemon with the window serving its events, and links
    // once the daemon answers again.
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    const auto resume = qScopeGuard([&] { bus.resume(); });
    StandIn linehub(bus);
    linehub.server.refusals = 1000000;
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QCOMPARE(console.message(), ConnectFailed);
    bus.stop();
    // Should the try hold the window's thread, no tick below could let the daemon go on: a
    // process of its own does so after a minute, and the test fails instead of hanging.
    QProcess rescue;
    rescue.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 60; kill -CONT %1").arg(bus.processId())});
    QVERIFY(rescue.waitForStarted());
    const auto endRescue = qScopeGuard([&] {
        rescue.kill();
        rescue.waitForFinished();
    });
    // Ticks of the window's thread while a try of the link is under way. The try waits inside
    // the test's own waits, so the ticks let the daemon go on.
    int served = 0;
    bool resumed = false;
    QTimer tick;
    tick.setInterval(50);
    connect(&tick, &QTimer::timeout, [&] {
        if (w.cursor().shape() == Qt::WaitCursor)
            ++served;
        if (served >= 40 && !resumed) {
            resumed = true;
            linehub.server.refusals = 0;
            bus.resume();
        }
    });
    tick.start();
    QTRY_VERIFY_WITH_TIMEOUT(resumed, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.accepted, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(console.message(), QString(), LinkWait);
    QVERIFY(w.NetworkConnectionOption->isChecked());
}

void BusRelinkTest::wrongAnswersAreTriedAgain()
{
    // The user chooses "&Network" while a stranger holds Linehub's name and answers every call
    // with an error, then with replies of another signature: the console keeps its link
    // chosen, says so once and tries again until a Linehub takes the registration.
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    {
        StandIn stranger(bus);
        QVERIFY(stranger.startAnsweringWrongly());
        w.NetworkConnectionOption->trigger();
        QVERIFY(w.NetworkConnectionOption->isChecked());
        const QString word = console.message();
        QVERIFY(!word.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(stranger.wrong.registrations >= 2, LinkWait);
        stranger.wrong.wrongSignature = true;
        const int errors = stranger.wrong.registrations;
        QTRY_VERIFY_WITH_TIMEOUT(stranger.wrong.registrations >= errors + 2, LinkWait);
        QCOMPARE(console.message(), word);
    }
    StandIn linehub(bus);
    QVERIFY(linehub.start());
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.accepted, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(console.message(), QString(), LinkWait);
    QVERIFY(w.NetworkConnectionOption->isChecked());
}

void BusRelinkTest::nextCallPushedBeforeTheStatesIsKept()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn linehub(bus);
    // Lines 2 and 3 wait ready; the studio's next call is line 3.
    linehub.serialInput.states = "F00S01S02F03F04F05F06F07F08F09";
    linehub.server.pushedNextCall = 3;
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QVERIFY(linehub.server.accepted);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(2)->caption(), QStringLiteral("Next"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'S', LinkWait);
    QCOMPARE(w.state().NextCallLine, qint16(2));
    QVERIFY(w.state().NextCallFixed);
    // The console's own choice never posted over the studio's.
    QVERIFY(!linehub.serialInput.posted.contains(qint16(2)));
}

void BusRelinkTest::linkingConsoleWaitsForTheStudiosNextCall()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn linehub(bus);
    // Lines 2 and 5 wait ready; the studio's next call is line 5, the producer's choice. It
    // reaches a console that links only behind every other push, long after the line states.
    linehub.serialInput.states = "F00S01F02F03S04F05F06F07F08F09";
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray readySince = FormatDateTime(now.addSecs(-20));
    linehub.serialInput.times = "\x03" + readySince + "\x03\x03\x03" + readySince +
                                "\x03\x03\x03\x03\x03\x03" + FormatDateTime(now) + "\x03";
    linehub.server.pushedNextCall = 5;
    linehub.server.holdNextCall = true;
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QVERIFY(linehub.server.accepted);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'S', LinkWait);
    QCOMPARE(w.state().LineStatusChar.at(4), 'S');
    // Its rows show both calls waiting for many seconds, its clock ticks: it posts nothing.
    QTRY_VERIFY_WITH_TIMEOUT(secondsIn(w.LineTime(1)->caption()) >= 15, LinkWait);
    const int shown = secondsIn(w.LineTime(1)->caption());
    QTRY_VERIFY_WITH_TIMEOUT(secondsIn(w.LineTime(1)->caption()) >= shown + 2, LinkWait);
    QCOMPARE(linehub.serialInput.posted, QList<qint16>());
    QCOMPARE(w.state().NextCallLine, qint16(-1));
    linehub.pushNextCall(5);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(4)->caption(), QStringLiteral("Next"), LinkWait);
    QCOMPARE(w.state().NextCallLine, qint16(4));
    QVERIFY(w.state().NextCallFixed);
    QCOMPARE(linehub.serialInput.posted, QList<qint16>());

    // The studio has no next call now, told as a TCP console's none is kept (256): the mark
    // goes, and with the studio's choice heard the console makes its own.
    linehub.pushNextCall(256);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(4)->caption(), QStringLiteral("Ready"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(linehub.serialInput.posted, QList<qint16>{2}, LinkWait);
    QCOMPARE(w.state().NextCallLine, qint16(1));
}

void BusRelinkTest::studiosNextCallNeverHeardWaitIsBounded()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn linehub(bus);
    // Line 2 waits ready; the console's registration never brings the studio's next call (a
    // first push that Linehub's failure rule skipped).
    linehub.serialInput.states = "F00S01F02F03F04F05F06F07F08F09";
    const QDateTime now = QDateTime::currentDateTime();
    linehub.serialInput.times = "\x03" + FormatDateTime(now.addSecs(-20)) +
                                "\x03\x03\x03\x03\x03\x03\x03\x03\x03" + FormatDateTime(now) +
                                "\x03";
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    QElapsedTimer linked;
    linked.start();
    w.NetworkConnectionOption->trigger();
    QVERIFY(linehub.server.accepted);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(1), 'S', LinkWait);
    // The console's own choice waits a bounded time, then goes on as before.
    QTRY_COMPARE_WITH_TIMEOUT(linehub.serialInput.posted, QList<qint16>{2}, 60000);
    QVERIFY2(linked.elapsed() >= NextCallWait::BoundMs,
             qPrintable(QString::number(linked.elapsed())));
    QCOMPARE(w.LineStatus(1)->caption(), QStringLiteral("Next"));
}

void BusRelinkTest::keptCallsGoBackOnlyToTheSameCall_data()
{
    QTest::addColumn<bool>("dataLate");
    QTest::newRow("caller data before the line states") << false;
    QTest::newRow("caller data after the first pass") << true;
}

void BusRelinkTest::keptCallsGoBackOnlyToTheSameCall()
{
    QFETCH(bool, dataLate);
    const auto callerData = [](const char *name, const char *city) {
        return BuildCallerDataString({}, {name, {}, city, {}, {}, {}, {}, {}, {}, {}});
    };
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn linehub(bus);
    // Lines 2, 4 and 5 wait ready: Ann and Cara, whom this console screened, and Dan.
    linehub.serialInput.states = "F00S01F02S03S04F05F06F07F08F09";
    // The rows' labels are the line numbers.
    linehub.serialInput.lineNumbers.clear();
    for (int line = 1; line <= 10; ++line)
        linehub.serialInput.lineNumbers += QByteArray::number(line).leftJustified(10, ' ');
    linehub.server.firstCallerData = {{qint16(2), callerData("Ann Lee", "York")},
                                      {qint16(4), callerData("Cara Dunn", "Hull")},
                                      {qint16(5), callerData("Dan Fox", "Leeds")}};
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(4), 'S', LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(3)->caption(), QStringLiteral("Cara Dunn"), LinkWait);
    QCOMPARE(w.LineNumb(3)->caption(), QStringLiteral("4"));
    const QByteArray annHeld = "12/16/2026 4:01:00 AM";
    const QByteArray caraHeld = "12/16/2026 4:02:00 AM";
    const auto screened = [&](int row, const QByteArray &name, const QByteArray &city,
                              const QByteArray &held) {
        CallerRecordData &record = w.state().CallerRecord[row];
        record.Name = name;
        record.City = city;
        w.state().HoldStart[row] = held;
    };
    screened(1, "Ann Lee", "York", annHeld);
    screened(3, "Cara Dunn", "Hull", caraHeld);

    // Line 3 is removed from the configuration: every later line moves up one, so line 4 is
    // Cara's call and line 4's label, ready as before, is Dan's.
    linehub.serialInput.states = "F00S01S02S03F04F05F06F07F08F09";
    linehub.server.firstCallerData = {{qint16(2), callerData("Ann Lee", "York")},
                                      {qint16(3), callerData("Cara Dunn", "Hull")},
                                      {qint16(4), callerData("Dan Fox", "Leeds")}};
    linehub.server.holdCallerData = dataLate;
    const int asked = linehub.server.asked;
    linehub.apply();
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.asked > asked && linehub.server.accepted, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), Green, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'S', LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w.state().FirstRefreshPending, LinkWait);
    if (dataLate)
        linehub.pushCallerData();
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(3)->caption(), QStringLiteral("Dan Fox"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(1)->caption(), QStringLiteral("Ann Lee"), LinkWait);
    QCOMPARE(w.LineNumb(3)->caption(), QStringLiteral("4"));

    // Ann's call is the same call on the same line, Cara's the same call one line up: the
    // console's records and hold starts come back to their rows. Dan's row has the label and
    // state Cara's had: it gets nothing of hers.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CallerRecord.at(1).Name, QByteArray("Ann Lee"), LinkWait);
    QCOMPARE(w.state().HoldStart.at(1), annHeld);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CallerRecord.at(2).Name, QByteArray("Cara Dunn"), LinkWait);
    QCOMPARE(w.state().HoldStart.at(2), caraHeld);
    QVERIFY2(w.state().CallerRecord.at(3).Name != "Cara Dunn",
             w.state().CallerRecord.at(3).Name.constData());
    QVERIFY2(w.state().HoldStart.at(3) != caraHeld, w.state().HoldStart.at(3).constData());
}

void BusRelinkTest::keptCallsComeThroughAGiveUpAroundAnApply_data()
{
    QTest::addColumn<bool>("appliedWhileLinking");
    QTest::newRow("given up, linked again, then the apply told") << false;
    QTest::newRow("given up, and the apply told while linking again") << true;
}

// An apply discards the registrations first and tells the consoles once it is over; a console's
// check answered in between finds itself given up and links again before it hears of the apply.
// The caller it screened comes through both, and its end is logged with its caller.
void BusRelinkTest::keptCallsComeThroughAGiveUpAroundAnApply()
{
    QFETCH(bool, appliedWhileLinking);
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn linehub(bus);
    linehub.serialInput.states = "F00F01F02S03F04F05F06F07F08F09";
    linehub.server.firstCallerData = {
        {qint16(4),
         BuildCallerDataString({}, {"Cara Dunn", {}, "Hull", {}, {}, {}, {}, {}, {}, {}})}};
    QVERIFY(linehub.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'S', LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(3)->caption(), QStringLiteral("Cara Dunn"), LinkWait);
    w.state().Data1DatabaseName = log;
    for (int k = 1; k <= 10; ++k)
        w.state().LogFieldFlags[k] = true;
    // This console screened Cara.
    const QByteArray held = "12/16/2026 4:02:00 AM";
    CallerRecordData &record = w.state().CallerRecord[3];
    record.Name = "Cara Dunn";
    record.City = "Hull";
    w.state().HoldStart[3] = held;

    // The apply's registrations go; the console's check finds it given up.
    bool applied = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        if (appliedWhileLinking && !applied && w.Shape1->fillColor() == Red) {
            applied = true;
            linehub.apply();
        }
    });
    watch.start();
    const int checks = linehub.server.checks;
    const int asked = linehub.server.asked;
    linehub.server.accepted = false;
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.checks > checks, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.asked > asked, LinkWait);
    if (!appliedWhileLinking) {
        QTRY_VERIFY_WITH_TIMEOUT(linehub.server.accepted && w.Shape1->fillColor() == Green &&
                                     !w.state().FirstRefreshPending,
                                 LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.LineName(3)->caption(), QStringLiteral("Cara Dunn"), LinkWait);
        linehub.apply();
        applied = true;
    }
    QTRY_VERIFY_WITH_TIMEOUT(applied, LinkWait);
    watch.stop();
    QTRY_VERIFY_WITH_TIMEOUT(linehub.server.accepted && w.Shape1->fillColor() == Green &&
                                 !w.state().FirstRefreshPending,
                             LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(3)->caption(), QStringLiteral("Cara Dunn"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.state().CallerRecord.at(3).Name, QByteArray("Cara Dunn"), LinkWait);
    QCOMPARE(w.state().HoldStart.at(3), held);

    // On the air, and ended: the caller log's row names the caller.
    linehub.report("F00F01F02N03F04F05F06F07F08F09");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(3), 'N', LinkWait);
    linehub.report("F00F01F02F03F04F05F06F07F08F09");
    QTRY_COMPARE_WITH_TIMEOUT(loggedCalls(log).size(), 1, LinkWait);
    QCOMPARE(loggedCalls(log).first().mid(0, 2),
             (QStringList{QStringLiteral("Cara Dunn"), QStringLiteral("Hull")}));
}

void BusRelinkTest::stoppedConsoleLinksAgain_data()
{
    QTest::addColumn<QString>("linehub");
    QTest::newRow("given up, and told so by Linehub") << "word";
    QTest::newRow("given up without a word: the console's check finds it") << "check";
    QTest::newRow("the built Linehub") << "built";
}

void BusRelinkTest::stoppedConsoleLinksAgain()
{
    QFETCH(QString, linehub);
    if (linehub == QLatin1String("built")) {
        stoppedConsoleOfTheBuiltLinehub();
        return;
    }
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn standIn(bus);
    QVERIFY(standIn.start());
    ChildConsole console(bus.address());
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    standIn.report("F00R01F02F03F04F05F06F07F08F09");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral(".R........|green|"), LinkWait);

    // Stopped while the Pod reports; Linehub gives it up once a push has gone unanswered, and
    // the Pod reports again before it runs again.
    console.stop();
    const QDBusPendingCall unanswered = standIn.report("F00N01F02F03F04F05F06F07F08F09", 2000);
    QTRY_VERIFY_WITH_TIMEOUT(unanswered.isFinished(), LinkWait);
    QCOMPARE(unanswered.error().type(), QDBusError::NoReply);
    standIn.giveUp(linehub == QLatin1String("word"));
    standIn.report("F00N01F02R03F04F05F06F07F08F09");
    console.resume();

    // Given up: its rows show no calls, the lamp is red and the user is told, while its first
    // try to link again is refused; then it links by itself and follows the Pod.
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|red|") + RegistrationLost,
                              LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral(".N.R......|green|"), 15000);
    standIn.report("F00F01F02N03F04F05F06F07F08F09");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("...N......|green|"), LinkWait);
    QVERIFY(standIn.server.checks > 0 || linehub == QLatin1String("word"));
}

void BusRelinkTest::stoppedConsoleOfTheBuiltLinehub()
{
    // Linehub tells a console it gave up, and answers its check, only from this build on.
    QDBusConnection probe = bus_->connect(QStringLiteral("check-probe"));
    const auto closeProbe =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("check-probe")); });
    QDBusMessage check = QDBusMessage::createMethodCall(
        LinehubBus::serviceName(), LinehubBus::serverClassPath(),
        LinehubBus::serverClassInterface(), LinehubBus::registrationCheckMethod());
    check.setArguments({probe.baseService(), QVariant::fromValue(QDBusObjectPath("/probe")),
                        QVariant::fromValue(qint16(1))});
    // The test and Linehub come from one tree: the built Linehub answers the check.
    const QDBusMessage answer = probe.call(check, QDBus::Block, 10000);
    QVERIFY2(answer.type() == QDBusMessage::ReplyMessage,
             qPrintable(answer.errorName() + QLatin1Char(' ') + answer.errorMessage()));

    const std::shared_ptr<void> plain = tracedLinehub();
    if (QTest::currentTestFailed())
        return;
    ChildConsole console(bus_->address());
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    server_->pod().command("state 4 R");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("...R......|green|"), LinkWait);
    const auto freeLines = qScopeGuard([&] {
        server_->pod().command("state 2 F");
        server_->pod().command("state 4 F");
    });

    // Stopped while the Pod reports, until Linehub has given it up; the Pod reports again.
    const qsizetype before = consolesGivenUp();
    console.stop();
    server_->pod().command("state 4 N");
    QTRY_VERIFY_WITH_TIMEOUT(consolesGivenUp() > before, LinkWait);
    server_->pod().command("state 2 R");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusChar.at(1), 'R', LinkWait);
    const qsizetype from = console.lines.size();
    console.resume();
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral(".R.N......|green|"), 15000);
    QVERIFY2(console.toldSince(from), qPrintable(console.lines.mid(from).join(QLatin1Char('\n'))));
}

// A producer's console in a process of its own, with callers typed on rows 1, 3, 5 and 7 (on
// the air, held, ready, ready), is stopped 20 s on the built Linehub, which gives it up; the
// call on the air ends and row 9 rings meanwhile. Once it runs again it links by itself, the
// calls still on keep their callers, and every call is logged with its caller: the one that
// ended while it was stopped too.
void BusRelinkTest::stoppedProducerLogsEveryCall()
{
    const std::shared_ptr<void> plain = tracedLinehub();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.mdb"));
    ChildConsole console(bus_->address());
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    console.tell(QStringLiteral("log ") + log);
    const auto freeLines = qScopeGuard([&] {
        for (int line : {1, 3, 5, 7, 9})
            server_->pod().command(QByteArray("state ") + QByteArray::number(line) + " F");
    });
    for (const char *state : {"state 1 N", "state 3 H", "state 5 S", "state 7 S"})
        server_->pod().command(state);
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("N.H.S.S...|green|"), LinkWait);
    const QStringList callers{QStringLiteral("Ann Lee|York"), QStringLiteral("Cal Reed|Bath"),
                              QStringLiteral("Eve Moss|Hull"), QStringLiteral("Gus Hart|Wells")};
    for (int k = 0; k < 4; ++k) {
        console.tell(QStringLiteral("type %1 ").arg(2 * k) + callers.at(k));
        // Linehub has them: the test's own console of the studio shows them.
        QTRY_COMPARE_WITH_TIMEOUT(w_->LineName(2 * k)->caption(), callers.at(k).section('|', 0, 0),
                                  LinkWait);
    }

    // Stopped; row 9 rings, and Linehub gives it up; then the call on the air ends.
    const qsizetype before = consolesGivenUp();
    QElapsedTimer stopped;
    stopped.start();
    console.stop();
    server_->pod().command("state 9 R");
    QTRY_VERIFY_WITH_TIMEOUT(consolesGivenUp() > before, LinkWait);
    server_->pod().command("state 1 F");
    QTRY_COMPARE_WITH_TIMEOUT(w_->state().LineStatusString.left(3), QByteArray("F00"), LinkWait);
    // Stopped 20 s in all.
    QVERIFY(QTest::qWaitFor([&] { return stopped.elapsed() >= 20000; }, LinkWait));
    console.resume();
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..H.S.S.R.|green|"), LinkWait);
    // The call that ended meanwhile is logged with its caller; the others keep theirs.
    QTRY_COMPARE_WITH_TIMEOUT(loggedNames(log), QStringList{QStringLiteral("Ann Lee/York")},
                              LinkWait);
    for (int k = 1; k < 4; ++k)
        QTRY_COMPARE_WITH_TIMEOUT(w_->LineName(2 * k)->caption(), callers.at(k).section('|', 0, 0),
                                  LinkWait);
    // They end: each is logged with its caller, once.
    for (const char *state : {"state 3 F", "state 5 N", "state 5 F", "state 7 F"})
        server_->pod().command(state);
    QTRY_COMPARE_WITH_TIMEOUT(loggedNames(log).size(), 4, LinkWait);
    QStringList names = loggedNames(log);
    names.sort();
    QCOMPARE(names,
             (QStringList{QStringLiteral("Ann Lee/York"), QStringLiteral("Cal Reed/Bath"),
                          QStringLiteral("Eve Moss/Hull"), QStringLiteral("Gus Hart/Wells")}));
}

void BusRelinkTest::givenUpProducerGivesNoCallAnothersCaller_data()
{
    QTest::addColumn<QString>("meanwhile");
    // While the producer's console is given up (Linehub running), the screened call on line 3
    // ends and a new caller is put on hold there; or another console types other caller data
    // for it; or it is put on the air, its data staying at Linehub.
    QTest::newRow("a new caller on the line") << "new call";
    QTest::newRow("another console changed the data") << "changed";
    QTest::newRow("the call put on the air") << "on air";
}

// A producer's console in a process of its own screened the caller held on line 3, and is
// stopped on the built Linehub until Linehub gives it up. Once it runs again and links by itself,
// a new caller on the line gets nothing of the old one on any console, and the old call is
// logged once with its caller; a call whose data the test's console changed meanwhile is that
// console's to log, once.
void BusRelinkTest::givenUpProducerGivesNoCallAnothersCaller()
{
    QFETCH(QString, meanwhile);
    const bool newCall = meanwhile == QLatin1String("new call");
    const bool onAir = meanwhile == QLatin1String("on air");
    const std::shared_ptr<void> plain = tracedLinehub();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir logDir;
    const QString childLog = logDir.filePath(QStringLiteral("child.mdb"));
    const QString ownLog = logDir.filePath(QStringLiteral("own.mdb"));
    ConsoleState &s = w_->state();
    const auto ownLogging = std::make_pair(s.Data1DatabaseName, s.LogFieldFlags);
    const auto restore = qScopeGuard([&] {
        for (const char *state : {"state 3 F", "state 5 F", "state 7 F"})
            server_->pod().command(state);
        std::tie(s.Data1DatabaseName, s.LogFieldFlags) = ownLogging;
    });
    QVERIFY(logCallsTo(*w_, ownLog));
    ChildConsole console(bus_->address());
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    console.tell(QStringLiteral("log ") + childLog);
    server_->pod().command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..H.......|green|"), LinkWait);
    console.tell(QStringLiteral("type 2 Cal Reed|Bath"));
    QTRY_COMPARE_WITH_TIMEOUT(w_->LineCity(2)->caption(), QStringLiteral("Bath"), LinkWait);

    // Stopped; line 7 rings, and Linehub gives it up.
    const qsizetype before = consolesGivenUp();
    console.stop();
    server_->pod().command("state 7 R");
    QTRY_VERIFY_WITH_TIMEOUT(consolesGivenUp() > before, LinkWait);
    server_->pod().command("state 7 F");
    if (newCall) {
        server_->pod().command("state 3 F");
        QTRY_COMPARE_WITH_TIMEOUT(s.LineStatusString.mid(6, 3), QByteArray("F02"), LinkWait);
        server_->pod().command("state 3 H");
        QTRY_COMPARE_WITH_TIMEOUT(s.LineStatusChar.at(2), 'H', LinkWait);
        QCOMPARE(w_->LineName(2)->caption(), QString());
    } else if (onAir) {
        server_->pod().command("state 3 N");
        QTRY_COMPARE_WITH_TIMEOUT(s.LineStatusChar.at(2), 'N', LinkWait);
    } else {
        typeCaller(*w_, 2, QStringLiteral("Cal Reed"), QStringLiteral("Wells"));
        QCOMPARE(w_->LineCity(2)->caption(), QStringLiteral("Wells"));
    }
    console.resume();
    const QString line3 = onAir ? QStringLiteral("N") : QStringLiteral("H");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..%1.......|green|").arg(line3),
                              LinkWait);
    // A ring after the relink has reached both consoles: the child has read the studio anew
    // and settled its kept call.
    server_->pod().command("state 5 R");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..%1.R.....|green|").arg(line3),
                              LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(s.LineStatusChar.at(4), 'R', LinkWait);
    const auto callerOnLine3 = [&] {
        const qsizetype from = console.lines.size();
        console.tell(QStringLiteral("callers"));
        QString shown;
        // Nothing printed within the wait: the comparison below says what was shown.
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < console.lines.size(); ++i) {
                    if (console.lines.at(i).startsWith(QLatin1String("callers:")))
                        shown = console.lines.at(i).mid(8).section(QLatin1Char(','), 2, 2);
                }
                return !shown.isEmpty();
            },
            LinkWait);
        return shown.isEmpty() ? QStringLiteral("(nothing printed)") : shown;
    };
    if (newCall) {
        // The old call ended while the producer was away: it logs it with its caller; the new
        // caller has nothing of it, on either console.
        QTRY_COMPARE_WITH_TIMEOUT(loggedNames(childLog), QStringList{QStringLiteral("Cal Reed/Bath")},
                                  LinkWait);
        QCOMPARE(callerOnLine3(), QStringLiteral("/"));
        QCOMPARE(w_->LineName(2)->caption(), QString());
    } else if (onAir) {
        // The same call, on the air with its caller, logged nowhere yet.
        QCOMPARE(callerOnLine3(), QStringLiteral("Cal Reed/Bath"));
        QCOMPARE(loggedNames(childLog), QStringList());
    } else {
        // The same call, with the other console's data on both.
        QCOMPARE(callerOnLine3(), QStringLiteral("Cal Reed/Wells"));
        QCOMPARE(w_->LineCity(2)->caption(), QStringLiteral("Wells"));
        QCOMPARE(loggedNames(childLog), QStringList());
    }
    // The call on line 3 ends: the old one was logged once in all, and one whose data the test's
    // console typed is logged by it alone.
    server_->pod().command("state 3 F");
    server_->pod().command("state 5 F");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(s.LineStatusString.mid(6, 9), QByteArray("F02F03F04"), LinkWait);
    if (newCall) {
        QCOMPARE(loggedNames(childLog), QStringList{QStringLiteral("Cal Reed/Bath")});
        QCOMPARE(loggedNames(ownLog), QStringList());
    } else if (onAir) {
        // Logged at its real end, once, by the console that screened it.
        QTRY_COMPARE_WITH_TIMEOUT(loggedNames(childLog),
                                  QStringList{QStringLiteral("Cal Reed/Bath")}, LinkWait);
        QCOMPARE(loggedNames(ownLog), QStringList());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(loggedNames(ownLog), QStringList{QStringLiteral("Cal Reed/Wells")},
                                  LinkWait);
        QCOMPARE(loggedNames(childLog), QStringList());
    }
}

void BusRelinkTest::lateStillHeldAnswerMovesNoSighting_data()
{
    QTest::addColumn<bool>("typedOverTcp");
    // The new caller's data are typed at a console on the bus, or at one over TCP.
    QTest::newRow("typed on the bus") << false;
    QTest::newRow("typed over TCP") << true;
}

// A producer's console in a process of its own screened the caller held on line 3. It asks
// Linehub whether its registration still holds and is stopped before the answer ("still
// held") comes; Linehub gives it up, the call on line 3 ends and a new caller is held there,
// and another desk types the new caller's data. Once the producer runs again it handles the
// answer late and links by itself: the answer shows the rows as they were when it was asked,
// before the swap, so the old call is logged once, and the new caller's data stay on the line.
void BusRelinkTest::lateStillHeldAnswerMovesNoSighting()
{
    QFETCH(bool, typedOverTcp);
    const std::shared_ptr<void> plain = tracedLinehub();
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir logDir;
    const QString childLog = logDir.filePath(QStringLiteral("child.mdb"));
    const QString deskLog = logDir.filePath(QStringLiteral("desk.mdb"));
    ConsoleState &s = w_->state();
    const auto ownLogging = std::make_pair(s.Data1DatabaseName, s.LogFieldFlags);
    const auto restore = qScopeGuard([&] {
        for (const char *state : {"state 3 F", "state 5 F", "state 7 F"})
            server_->pod().command(state);
        std::tie(s.Data1DatabaseName, s.LogFieldFlags) = ownLogging;
    });
    // The desk that types the new caller's data: the test's bus console, or one over TCP.
    std::unique_ptr<ShellConsole> tcpConsole;
    Cuebird *desk = w_;
    if (typedOverTcp) {
        tcpConsole = std::make_unique<ShellConsole>();
        tcpConsole->writeSettings(ShellConsole::tcpRecord(server_->port()));
        desk = &tcpConsole->load();
        QTRY_COMPARE_WITH_TIMEOUT(desk->Shape1->fillColor(), Green, LinkWait);
    }
    QVERIFY(logCallsTo(*desk, deskLog));
    ChildConsole console(bus_->address());
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    console.tell(QStringLiteral("log ") + childLog);
    server_->pod().command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..H.......|green|"), LinkWait);
    console.tell(QStringLiteral("type 2 Cal Reed|Bath"));
    QTRY_COMPARE_WITH_TIMEOUT(desk->LineCity(2)->caption(), QStringLiteral("Bath"), LinkWait);

    // Every registration check on the bus, as the bus daemon's watch shows it.
    QProcess monitor;
    monitor.setProcessEnvironment(bus_->childEnvironment());
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), bus_->address(), QStringLiteral("--monitor"),
                   QStringLiteral("type='method_call',member='%1'")
                       .arg(LinehubBus::registrationCheckMethod())});
    QVERIFY(monitor.waitForStarted(LinkWait));
    const auto stopMonitor = qScopeGuard([&] {
        monitor.kill();
        monitor.waitForFinished(5000);
    });
    QByteArray watched;
    QVERIFY(QTest::qWaitFor(
        [&] {
            watched += monitor.readAllStandardOutput();
            return watched.contains("signal ");
        },
        LinkWait));
    // Linehub stops answering until both bus consoles have asked: the producer's question
    // waits for its answer. The checks that come after a question of the test's own (which is
    // never answered before Linehub goes on) are asked while Linehub is stopped.
    QDBusConnection marker = bus_->connect(QStringLiteral("check-marker"));
    const auto closeMarker =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("check-marker")); });
    const QByteArray markerSender = "sender=" + marker.baseService().toLatin1() + ' ';
    const auto checkers = [&] {
        watched += monitor.readAllStandardOutput();
        QSet<QByteArray> senders;
        bool marked = false;
        for (const QByteArray &line : watched.split('\n')) {
            const qsizetype at = line.indexOf(" sender=");
            if (at < 0 || !line.contains("member=HasObjectReference"))
                continue;
            if (line.contains(markerSender))
                marked = true;
            else if (marked) {
                const QByteArray sender = line.mid(at + 8);
                senders.insert(sender.left(sender.indexOf(' ')));
            }
        }
        return senders.size();
    };
    server_->pause();
    auto resumeLinehub = qScopeGuard([&] { server_->resume(); });
    QDBusMessage check = QDBusMessage::createMethodCall(
        LinehubBus::serviceName(), LinehubBus::serverClassPath(),
        LinehubBus::serverClassInterface(), LinehubBus::registrationCheckMethod());
    check.setArguments({marker.baseService(), QVariant::fromValue(QDBusObjectPath("/marker")),
                        QVariant::fromValue(qint16(1))});
    marker.asyncCall(check);
    QVERIFY2(QTest::qWaitFor([&] { return checkers() >= 2; }, LinkWait), watched.constData());
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    console.stop();
    resumeLinehub.dismiss();
    server_->resume();

    // Linehub gives the stopped producer up over a ring it does not answer.
    const qsizetype before = consolesGivenUp();
    server_->pod().command("state 7 R");
    QTRY_VERIFY_WITH_TIMEOUT(consolesGivenUp() > before, LinkWait);
    server_->pod().command("state 7 F");
    // The swap, well after the question (Linehub's times are to the second): the call ends,
    // a new caller is held, and the desk types the new caller's data.
    QVERIFY(QTest::qWaitFor([&] { return sinceAsked.elapsed() >= 4000; }, LinkWait));
    server_->pod().command("state 3 F");
    QTRY_COMPARE_WITH_TIMEOUT(desk->state().LineStatusString.mid(6, 3), QByteArray("F02"),
                              LinkWait);
    server_->pod().command("state 3 H");
    QTRY_COMPARE_WITH_TIMEOUT(desk->state().LineStatusChar.at(2), 'H', LinkWait);
    QCOMPARE(desk->LineName(2)->caption(), QString());
    typeCaller(*desk, 2, QStringLiteral("Ann Other"), QStringLiteral("Ripon"));
    QTRY_COMPARE_WITH_TIMEOUT(w_->LineCity(2)->caption(), QStringLiteral("Ripon"), LinkWait);

    // The producer runs again, handles the answer late and links by itself; a ring after the
    // relink has reached it and the desk.
    console.resume();
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..H.......|green|"), LinkWait);
    server_->pod().command("state 5 R");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..H.R.....|green|"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(desk->state().LineStatusChar.at(4), 'R', LinkWait);
    const auto callerOnLine3 = [&] {
        const qsizetype from = console.lines.size();
        console.tell(QStringLiteral("callers"));
        QString shown;
        // Nothing printed within the wait: the comparison below says what was shown.
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < console.lines.size(); ++i) {
                    if (console.lines.at(i).startsWith(QLatin1String("callers:")))
                        shown = console.lines.at(i).mid(8).section(QLatin1Char(','), 2, 2);
                }
                return !shown.isEmpty();
            },
            LinkWait);
        return shown.isEmpty() ? QStringLiteral("(nothing printed)") : shown;
    };
    // The old call is logged once, by the producer; the new caller's data stay, on both.
    QTRY_COMPARE_WITH_TIMEOUT(loggedNames(childLog), QStringList{QStringLiteral("Cal Reed/Bath")},
                              LinkWait);
    QCOMPARE(callerOnLine3(), QStringLiteral("Ann Other/Ripon"));
    QCOMPARE(desk->LineCity(2)->caption(), QStringLiteral("Ripon"));

    // The new call ends: the desk that typed its data logs it, once; the old call was logged
    // once in all.
    server_->pod().command("state 3 F");
    server_->pod().command("state 5 F");
    QTRY_COMPARE_WITH_TIMEOUT(console.last(), QStringLiteral("..........|green|"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(desk->state().LineStatusString.mid(6, 9), QByteArray("F02F03F04"),
                              LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(loggedNames(deskLog), QStringList{QStringLiteral("Ann Other/Ripon")},
                              LinkWait);
    QCOMPARE(loggedNames(childLog), QStringList{QStringLiteral("Cal Reed/Bath")});
}

void BusRelinkTest::lateReadHeldAnswerAfterASwapGivesTheNewCallNothing_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("swap");
    QTest::newRow("paused 0.5 s, the line swapped") << 500 << true;
    QTest::newRow("paused 3 s, the line swapped") << 3000 << true;
    QTest::newRow("paused 3 s, the same call (control)") << 3000 << false;
}

// A producer's console on the bus, in a process of its own, screened the ready call on port 26
// of the 30-line Pod, which Linehub started again reads late. Its kept call waits; it asks the
// times, Linehub answers "=" (read busy), and the producer is stopped with that answer in its
// socket while the call ends and a new caller is made ready: once it runs again, the new call
// gets nothing of the old caller on any console nor at Linehub, and the old call is logged
// once. Without the swap the caller comes back.
void BusRelinkTest::lateReadHeldAnswerAfterASwapGivesTheNewCallNothing()
{
    QFETCH(int, pauseMs);
    QFETCH(bool, swap);
    // "Open Lines" (democonfig --eighteen-lines), whose lines 1 to 18 are ports 11 to 28 of the
    // 30-line Pod, on a Linehub and a bus of the case's own.
    constexpr qint16 OpenLines = 4;
    constexpr int Row = 15;
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    const auto restoreBus =
        qScopeGuard([saved = qgetenv("DBUS_SESSION_BUS_ADDRESS")] {
            qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        });
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    LinkServer server;
    server.setEighteenLineStudio(true);
    QVERIFY(server.start(false));

    // The producer on the bus and a console of the studio on the bus, each in a process of its
    // own (Linehub is stopped at times: a bus console of this process would wait for it), and
    // a console over TCP.
    ChildConsole producer(bus.address(), OpenLines);
    ChildConsole onBus(bus.address(), OpenLines);
    const QList<ChildConsole *> children{&producer, &onBus};
    const auto rowOf = [](const ChildConsole *c, int row) {
        return c->last().section(QLatin1Char('|'), 0, 0).mid(row, 1);
    };
    for (ChildConsole *c : children)
        QTRY_VERIFY_WITH_TIMEOUT(c->last().endsWith(QLatin1String("|green|")), LinkWait);
    ShellConsole tcpDesk;
    SettingsRecord t = ShellConsole::tcpRecord(server.port());
    t.StudioGroup = OpenLines;
    tcpDesk.writeSettings(t);
    Cuebird &overTcp = tcpDesk.load();
    QTRY_COMPARE_WITH_TIMEOUT(overTcp.Shape1->fillColor(), Green, LinkWait);
    // The account "Reconnect" logs in with again.
    overTcp.state().ConsoleUserName = "Administrator";
    overTcp.state().ConsolePassword = "Robin";

    QTemporaryDir logDir;
    const QStringList logs{logDir.filePath(QStringLiteral("producer.mdb")),
                           logDir.filePath(QStringLiteral("bus.mdb")),
                           logDir.filePath(QStringLiteral("tcp.mdb"))};
    producer.tell(QStringLiteral("log ") + logs.at(0));
    onBus.tell(QStringLiteral("log ") + logs.at(1));
    QVERIFY(logCallsTo(overTcp, logs.at(2)));
    const auto logged = [&] {
        QStringList names;
        for (const QString &log : logs)
            names << loggedNames(log);
        return names;
    };
    const QString eve = QStringLiteral("Eve Moss");
    for (ChildConsole *c : children)
        c->tell(QStringLiteral("watch %1").arg(Row));
    server.sharedPod().command("state 26 S");
    for (ChildConsole *c : children)
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(c, Row), QStringLiteral("S"), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(overTcp.state().LineStatusChar.at(Row), 'S', LinkWait);
    producer.tell(QStringLiteral("type %1 Eve Moss|Hull").arg(Row));
    QTRY_VERIFY_WITH_TIMEOUT(onBus.namedSince(0, Row, eve), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(overTcp.LineName(Row)->caption(), eve, LinkWait);

    // Linehub goes; the bus daemon's watch of the times asked and answered and of the caller
    // data sent from then on; Linehub starts again and every console links again.
    server.kill();
    for (ChildConsole *c : children)
        QTRY_VERIFY_WITH_TIMEOUT(c->last().endsWith(QLatin1String("|red|") + LinehubLost),
                                 LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(overTcp.messageBox() && overTcp.messageBox()->isVisible(), LinkWait);
    BusTraffic traffic;
    QVERIFY(traffic.start(bus, {QStringLiteral("type='method_call',member='GetTimes'"),
                                QStringLiteral("type='method_call',member='SetCallerDataServer'"),
                                QStringLiteral("type='method_return'")}));
    // Whether a console shows the old caller from now on (the TCP console from its new login,
    // which empties its rows).
    bool tcpShowedEve = false;
    QTimer tcpWatch;
    connect(&tcpWatch, &QTimer::timeout,
            [&] { tcpShowedEve = tcpShowedEve || overTcp.LineName(Row)->caption() == eve; });
    QList<qsizetype> restartedAt;
    for (ChildConsole *c : children)
        restartedAt << c->lines.size();
    const auto showedEve = [&] {
        bool showed = tcpShowedEve;
        for (qsizetype i = 0; i < children.size(); ++i)
            showed = showed || children.at(i)->namedSince(restartedAt.at(i), Row, eve);
        return showed;
    };
    QVERIFY(server.restart());
    tcpDesk.harness().click(overTcp.messageBox()->ReconnectButton);
    for (ChildConsole *c : children)
        QTRY_VERIFY_WITH_TIMEOUT(c->last().endsWith(QLatin1String("|green|")), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(overTcp.Shape1->fillColor(), Green, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(overTcp.LineName(Row)->caption(), QString(), LinkWait);
    tcpWatch.start(5);
    // The old caller's data sent to Linehub since it started again (without them), by anyone.
    const auto eveSent = [&] {
        int sent = 0;
        for (const BusTraffic::Message &m : traffic.messages()) {
            if (m.call && m.member == "SetCallerDataServer" && !m.bytes.isEmpty() &&
                m.bytes.first().contains("Eve Moss"))
                ++sent;
        }
        return sent;
    };

    // Linehub's word for the line, asked on a connection of the test's own.
    QDBusConnection probe = bus.connect(QStringLiteral("times-probe"));
    const auto closeProbe =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("times-probe")); });
    int probeCalls = 0;
    const auto timesCall = [&] {
        QDBusMessage ask = QDBusMessage::createMethodCall(
            LinehubBus::serviceName(), LinehubBus::serialInputPath(),
            LinehubBus::serialInputInterface(), QStringLiteral("GetTimes"));
        ask.setArguments({QVariant::fromValue(OpenLines)});
        ++probeCalls;
        return ask;
    };
    const auto wordOf = [&](int row) {
        const QDBusMessage answer = probe.call(timesCall(), QDBus::Block, LinkWait);
        return answer.arguments().value(0).toByteArray().split('\x03').value(row, "(no answer)");
    };
    // The producer's connection among the senders the watch shows.
    QHash<QByteArray, bool> producers;
    const auto fromProducer = [&](const QByteArray &sender) {
        if (!producers.contains(sender))
            producers.insert(sender, probe.interface()->servicePid(QString::fromLatin1(sender))
                                             .value() == producer.pid());
        return producers.value(sender);
    };
    // The producer's first times question after the test's latest, and the line's word in
    // Linehub's answer to it (none yet: nothing).
    const auto producerQuestion = [&]() -> std::optional<BusTraffic::Message> {
        const QList<BusTraffic::Message> seen = traffic.messages();
        int probes = 0;
        std::optional<BusTraffic::Message> question;
        for (const BusTraffic::Message &m : seen) {
            if (!m.call || m.member != "GetTimes")
                continue;
            if (m.sender == probe.baseService().toLatin1()) {
                ++probes;
                question.reset();
            } else if (!question && fromProducer(m.sender)) {
                question = m;
            }
        }
        // The test's latest question is not in the watch yet: nothing is known to come after it.
        return probes == probeCalls ? question : std::nullopt;
    };
    const auto answerTo = [&](const BusTraffic::Message &question) -> std::optional<QByteArray> {
        for (const BusTraffic::Message &m : traffic.messages()) {
            if (!m.call && m.replySerial == question.serial &&
                m.destination == question.sender && !m.bytes.isEmpty())
                return m.bytes.first().split('\x03').value(Row);
        }
        return std::nullopt;
    };

    // Linehub reads the studio's ports in turn: it has not read the call's yet. Once it has
    // read a port four before it, each of the producer's questions waits in Linehub (stopped)
    // until the producer has asked it and is stopped too; then Linehub answers it. The first
    // question answered "=" stays in the producer's socket.
    QCOMPARE(wordOf(Row), QByteArray("?"));
    QVERIFY(QTest::qWaitFor([&] { return wordOf(Row - 4) != "?"; }, 120000));
    if (wordOf(Row) != "?")
        QSKIP("Linehub read the line before the producer could be caught asking: nothing to judge");
    const QDeadlineTimer readDeadline(120000);
    std::optional<QByteArray> word;
    int unread = 0;
    int missed = 0;
    QElapsedTimer linehubRan;
    linehubRan.start();
    while (word != "=" && !readDeadline.hasExpired()) {
        // The producer asks again 2 s after it handled an answer: Linehub runs meanwhile, for
        // at least a second.
        QVERIFY(QTest::qWaitFor([&] { return linehubRan.elapsed() >= 1000; }, LinkWait));
        server.pause();
        (void)probe.asyncCall(timesCall());
        std::optional<BusTraffic::Message> question;
        if (!QTest::qWaitFor([&] { return (question = producerQuestion()).has_value(); }, 4000)) {
            // Its question went before Linehub stopped, and Linehub answers it now; one
            // answered "=" in time gave the caller back.
            server.resume();
            linehubRan.start();
            if (eveSent() > 0)
                QSKIP("The producer read the line held before it could be stopped: nothing to "
                      "judge");
            ++missed;
            QVERIFY2(missed < 5, "the producer asks no times");
            continue;
        }
        producer.stop();
        server.resume();
        linehubRan.start();
        QVERIFY(QTest::qWaitFor([&] { return (word = answerTo(*question)).has_value(); },
                                LinkWait));
        QVERIFY2(word == "?" || word == "=", "Linehub's answer to the producer: " + *word);
        if (word == "?") {
            ++unread;
            producer.resume();
        }
    }
    QVERIFY2(word == "=", "the producer was never caught with the line read held");
    qInfo("the producer was stopped with \"=\" in its socket after %d answers \"?\" (%d "
          "questions not caught)",
          unread, missed);
    const auto release = qScopeGuard([&] { producer.resume(); });
    // A question not caught may have been answered "=" and handled in time.
    if (eveSent() > 0)
        QSKIP("The producer read the line held before it was stopped: nothing to judge");
    if (swap) {
        server.sharedPod().command("state 26 F");
        QTRY_COMPARE_WITH_TIMEOUT(wordOf(Row), QByteArray(), LinkWait);
        server.sharedPod().command("state 26 R");
        server.sharedPod().command("state 26 S");
        QTRY_VERIFY_WITH_TIMEOUT(wordOf(Row) != QByteArray() && wordOf(Row) != "=", LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(&onBus, Row), QStringLiteral("S"), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(overTcp.state().LineStatusChar.at(Row), 'S', LinkWait);
    }
    QTest::qWait(pauseMs);
    producer.resume();

    // The caller each console shows on the row now, as it last printed it.
    const auto nameOn = [&](const ChildConsole *c) {
        const QString prefix = QStringLiteral("name %1:").arg(Row);
        for (qsizetype i = c->lines.size() - 1; i >= 0; --i) {
            if (c->lines.at(i).startsWith(prefix))
                return c->lines.at(i).mid(prefix.size());
        }
        return QStringLiteral("(nothing printed)");
    };
    const auto shown = [&] {
        QStringList out;
        for (const ChildConsole *c : children)
            out << rowOf(c, Row) + QLatin1Char(':') + nameOn(c);
        out << QStringLiteral("%1:%2")
                   .arg(QChar::fromLatin1(overTcp.state().LineStatusChar.at(Row)))
                   .arg(overTcp.LineName(Row)->caption());
        return out.join(QLatin1String(" | ")) + QStringLiteral(" logged: ") +
               logged().join(QLatin1Char(',')) + QStringLiteral(" sent: %1").arg(eveSent());
    };
    if (!swap) {
        // The same call: its caller comes back on every console and at Linehub, and nothing
        // is logged yet.
        for (const ChildConsole *c : children)
            QTRY_VERIFY2_WITH_TIMEOUT(nameOn(c) == eve, qPrintable(shown()), LinkWait);
        QTRY_VERIFY2_WITH_TIMEOUT(overTcp.LineName(Row)->caption() == eve, qPrintable(shown()),
                                  LinkWait);
        QVERIFY2(eveSent() > 0, qPrintable(shown()));
        QVERIFY2(logged().isEmpty(), qPrintable(shown()));
    } else {
        // The old call is logged once, by the producer; a ring after its decision has reached
        // every console: the new call has nothing of the old caller anywhere, and never had.
        QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Eve Moss/Hull")},
                                  qPrintable(shown()), LinkWait);
        server.sharedPod().command("state 15 R");
        for (const ChildConsole *c : children) {
            QTRY_COMPARE_WITH_TIMEOUT(rowOf(c, 4), QStringLiteral("R"), LinkWait);
            QVERIFY2(rowOf(c, Row) == QLatin1String("S"), qPrintable(shown()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(overTcp.state().LineStatusChar.at(4), 'R', LinkWait);
        QVERIFY2(overTcp.state().LineStatusChar.at(Row) == 'S', qPrintable(shown()));
        QVERIFY2(!showedEve(), qPrintable(shown()));
        QVERIFY2(eveSent() == 0, qPrintable(shown()));
    }
    // The call on the line ends; a ring after it has reached every console: the old call was
    // logged once in all.
    server.sharedPod().command("state 26 F");
    server.sharedPod().command("state 15 F");
    server.sharedPod().command("state 15 R");
    for (const ChildConsole *c : children) {
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(c, Row), QStringLiteral("."), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(rowOf(c, 4), QStringLiteral("R"), LinkWait);
    }
    QTRY_VERIFY_WITH_TIMEOUT(overTcp.state().LineStatusChar.at(Row) != 'S', LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(overTcp.state().LineStatusChar.at(4), 'R', LinkWait);
    QTRY_VERIFY2_WITH_TIMEOUT(logged() == QStringList{QStringLiteral("Eve Moss/Hull")},
                              qPrintable(shown()), LinkWait);
}

// Linehub's name handed from one of its connections to another in one step (one
// NameOwnerChanged with both owners set), as Linehub does when it replaces its connection: the
// console takes it as Linehub leaving and returning: it says so (not that it was given up) and
// links with the new connection at once, long before its check would find it given up.
void BusRelinkTest::linehubHandoverIsALeaveAndAReturn()
{
    PrivateBus bus;
    QVERIFY(bus.startWithoutServices());
    StandIn old(bus);
    QVERIFY(old.start());
    ShellConsole console;
    Cuebird &w = console.load({}, [&](Cuebird &window) { window.setBusAddress(bus.address()); });
    w.NetworkConnectionOption->trigger();
    QVERIFY(old.server.accepted);
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), Green, LinkWait);
    QStringList words;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        const QString word = console.message();
        if (!word.isEmpty() && (words.isEmpty() || words.last() != word))
            words << word;
    });
    watch.start();

    // The fresh connection waits in the name's queue; the old one gives the name up.
    StandIn fresh(bus, QStringLiteral("fresh-stand-in"));
    QVERIFY(fresh.connection.registerObject(LinehubBus::serialInputPath(), &fresh.serialInput,
                                            QDBusConnection::ExportScriptableSlots));
    QVERIFY(fresh.connection.registerObject(LinehubBus::serverClassPath(), &fresh.server,
                                            QDBusConnection::ExportScriptableSlots));
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request.setArguments({LinehubBus::serviceName(), 0u});
    const QDBusMessage queued = fresh.connection.call(request);
    QCOMPARE(queued.arguments().value(0).toUInt(), 2u); // in the queue
    QElapsedTimer clock;
    clock.start();
    QVERIFY(old.connection.unregisterService(LinehubBus::serviceName()));
    QTRY_VERIFY_WITH_TIMEOUT(fresh.server.accepted, LinkWait);
    const qint64 relinked = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(w.Shape1->fillColor(), Green, LinkWait);
    qInfo("linked with the new owner %lld ms after the handover", relinked);
    QTRY_COMPARE_WITH_TIMEOUT(console.message(), QString(), LinkWait);
    watch.stop();
    // Told truly, once: never that it was given up. (The start-up's word on a machine without
    // serial ports may still be showing when the watch begins.)
    words.removeAll(QStringLiteral("No Com Port is available on this Computer!!"));
    QCOMPARE(words, QStringList{LinehubLost});
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 4 && qstrcmp(argv[1], "--console-child") == 0)
        return runConsoleChild(QString::fromLocal8Bit(argv[2]), qint16(std::atoi(argv[3])));
    BusRelinkTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_busrelink.moc"
