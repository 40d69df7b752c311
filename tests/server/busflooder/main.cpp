// busflooder: a careless or hostile peer on the session bus that calls Linehub's bus methods as
// fast as Linehub answers them, for the tests of Linehub under a flood of calls.
//
//   busflooder SECONDS [SEED] [--drops | --register N] [--spare G1,G2,...]
//
// It keeps 64 calls waiting for their answers, each a new one drawn at random: registrations
// and drops of bus names that are not on the bus, of its own name for an object it does not
// have, and of names of another connection; studio groups from -3 to 40 (half of them group
// 1); caller data and flash messages of 0 to 32768 bytes; next calls and line commands out of
// range; calls of the wrong signature and of members that do not exist; the getters. Prints
// "FLOOD <unique name>" when it begins and "DONE <calls answered> <errors>" when the time is
// over and every call answered.
//
// --spare G1,G2,...: next calls and line commands go to other studio groups than these, so a
// show running in them keeps its next call and its Pods' states; everything else still reaches
// them.
//
// --drops: alternates unregistrations of a well-known name that is not on the bus
// ("org.x<n>.y", "/p", group 1) with caller data of 32 KiB for line 1 of group 1, none of them
// asking for a reply, four pairs every 5 ms. Prints "DONE <batches> 0" at the end.
//
// --register N: sends N registrations of objects (/p0 ... /pN-1) under its own name for group 1
// without asking for replies, prints "REGISTERED N" once Linehub has answered a request that
// followed them, and then stops itself (SIGSTOP): a peer that never reads again. It leaves the
// bus when it is killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
constexpr int Window = 64;
constexpr int CallTimeoutMs = 20000;
constexpr int MaxText = 32768;

const QString Service = QStringLiteral("Linehub.Server");
const QString SerialInputPath = QStringLiteral("/Linehub/SerialInput");
const QString SerialInputInterface = QStringLiteral("Linehub.SerialInput");
const QString ServerClassPath = QStringLiteral("/Linehub/CBServerClass");
const QString ServerClassInterface = QStringLiteral("Linehub.CBServerClass");

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

class Flooder {
public:
    Flooder(QDBusConnection bus, int seconds, quint32 seed, QList<qint16> spared)
        : bus_(bus), seconds_(seconds), random_(seed), spared_(std::move(spared)),
          other_(
              QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other")))
    {
    }

    void start()
    {
        clock_.start();
        say("FLOOD " + bus_.baseService().toLatin1());
        for (int k = 0; k < Window; ++k)
            send();
    }

    void startDrops()
    {
        clock_.start();
        say("FLOOD " + bus_.baseService().toLatin1());
        dropBatch();
    }

    // Sends every registration without waiting for answers, makes sure with one request that
    // Linehub has had them all, and stops: it never reads what Linehub sends it.
    void startRegistering(int count)
    {
        say("FLOOD " + bus_.baseService().toLatin1());
        for (int k = 0; k < count; ++k) {
            QDBusMessage add = QDBusMessage::createMethodCall(
                Service, ServerClassPath, ServerClassInterface, QStringLiteral("AddObjectReference"));
            add.setArguments({bus_.baseService(),
                              QVariant::fromValue(QDBusObjectPath(QStringLiteral("/p%1").arg(k))),
                              n(1)});
            bus_.send(add);
        }
        QDBusMessage names = QDBusMessage::createMethodCall(Service, SerialInputPath,
                                                            SerialInputInterface,
                                                            QStringLiteral("GetStudioNames"));
        bus_.call(names, QDBus::Block, CallTimeoutMs);
        say("REGISTERED " + QByteArray::number(count));
        std::raise(SIGSTOP);
    }

private:
    // Half of the time studio group 1, which every configuration has.
    qint16 group() { return qint16(random_.bounded(2) ? 1 : random_.bounded(-3, 41)); }
    // A group for a call that changes a studio's show: never a spared one.
    qint16 unsparedGroup()
    {
        qint16 g = group();
        while (spared_.contains(g))
            g = qint16(random_.bounded(-3, 41));
        return g;
    }
    QVariant n(int value) { return QVariant::fromValue(qint16(value)); }
    QVariant i32(qint32 value) { return QVariant::fromValue(value); }
    QByteArray text()
    {
        // Every size up to the largest, the small ones as often as the large; the bytes are
        // a piece of random bytes drawn once, so that drawing costs the flood nothing.
        if (pool_.isEmpty()) {
            QList<quint32> words(2 * MaxText / int(sizeof(quint32)));
            random_.fillRange(words.data(), words.size());
            pool_ = QByteArray(reinterpret_cast<const char *>(words.constData()),
                               words.size() * qsizetype(sizeof(quint32)));
        }
        const int size = random_.bounded(2) ? random_.bounded(64) : random_.bounded(MaxText + 1);
        return pool_.mid(random_.bounded(MaxText), size);
    }
    QVariant ay() { return QVariant::fromValue(text()); }
    QVariant path() { return QVariant::fromValue(QDBusObjectPath(QStringLiteral("/NoObject"))); }
    QVariant absentName()
    {
        return random_.bounded(2)
                   ? QStringLiteral(":1.%1").arg(random_.bounded(100000, 999999))
                   : QStringLiteral("Absent.Console%1").arg(random_.bounded(1000000));
    }
    // A line command for a studio group that does not exist, or one naming a port that the
    // studio's Pod does not have.
    QVariant lineCommand()
    {
        static const char letters[] = "NHPOSLKBT";
        QByteArray command(1, letters[random_.bounded(int(sizeof letters) - 1)]);
        command += QByteArray::number(random_.bounded(16, 100));
        return QVariant::fromValue(command);
    }

    QDBusMessage draw()
    {
        const auto serial = [](const QString &member, const QVariantList &arguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(Service, SerialInputPath,
                                                               SerialInputInterface, member);
            call.setArguments(arguments);
            return call;
        };
        const auto server = [](const QString &member, const QVariantList &arguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(Service, ServerClassPath,
                                                               ServerClassInterface, member);
            call.setArguments(arguments);
            return call;
        };
        const QString own = bus_.baseService();
        switch (random_.bounded(16)) {
        case 0:
            return server(QStringLiteral("AddObjectReference"), {absentName(), path(), n(group())});
        case 1:
            return server(QStringLiteral("DropObjectReference"),
                          {absentName(), path(), n(group())});
        case 2:
            return server(QStringLiteral("AddObjectReference"), {own, path(), n(group())});
        case 3:
            return server(QStringLiteral("DropObjectReference"), {own, path(), n(group())});
        case 4:
            return server(random_.bounded(2) ? QStringLiteral("AddObjectReference")
                                             : QStringLiteral("DropObjectReference"),
                          {other_.baseService(), path(), n(group())});
        case 5:
        case 6:
            return serial(QStringLiteral("SetCallerDataServer"),
                          {n(random_.bounded(-3, 41)), n(group()), ay()});
        case 7:
        case 8:
            return serial(QStringLiteral("SetMessageGroupData"),
                          {n(group()), i32(qint32(random_.generate())),
                           i32(qint32(random_.generate())), ay()});
        case 9:
            return serial(QStringLiteral("SetNextCall"),
                          {n(random_.bounded(-300, 301)), n(unsparedGroup())});
        case 10:
            return serial(QStringLiteral("SetInputSerialPort"), {n(unsparedGroup()), lineCommand()});
        case 11:
            return server(QStringLiteral("AddObjectReference"), {ay(), ay(), ay()});
        case 12:
            return serial(QStringLiteral("SetNextCall"), {QStringLiteral("5"), n(1), n(2)});
        case 13:
            return serial(QStringLiteral("NoSuchMember"), {n(group())});
        case 14:
            return serial(random_.bounded(2) ? QStringLiteral("GetStudioStatus")
                                             : QStringLiteral("GetLineNumbers"),
                          {n(group())});
        default:
            return serial(QStringLiteral("GetTimes"), {n(group())});
        }
    }

    void send()
    {
        if (clock_.elapsed() >= qint64(seconds_) * 1000) {
            if (waiting_ == 0) {
                say("DONE " + QByteArray::number(answered_) + ' ' + QByteArray::number(errors_));
                QCoreApplication::quit();
            }
            return;
        }
        ++waiting_;
        auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(draw(), CallTimeoutMs));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher] {
            watcher->deleteLater();
            --waiting_;
            ++answered_;
            if (watcher->isError())
                ++errors_;
            send();
        });
    }

    // Four pairs every 5 ms, whatever Linehub does with them.
    void dropBatch()
    {
        if (clock_.elapsed() >= qint64(seconds_) * 1000) {
            say("DONE " + QByteArray::number(answered_) + " 0");
            QCoreApplication::quit();
            return;
        }
        QByteArray data(32 * 1024, 'x');
        for (int k = 0; k < 4; ++k) {
            QDBusMessage drop = QDBusMessage::createMethodCall(
                Service, ServerClassPath, ServerClassInterface, QStringLiteral("DropObjectReference"));
            drop.setArguments({QStringLiteral("org.x%1.y").arg(random_.bounded(1000000)),
                               QVariant::fromValue(QDBusObjectPath(QStringLiteral("/p"))), n(1)});
            bus_.send(drop);
            data[0] = char('a' + k % 26);
            QDBusMessage set = QDBusMessage::createMethodCall(
                Service, SerialInputPath, SerialInputInterface, QStringLiteral("SetCallerDataServer"));
            set.setArguments({n(1), n(1), QVariant::fromValue(data)});
            bus_.send(set);
        }
        ++answered_;
        QTimer::singleShot(5, [this] { dropBatch(); });
    }

    QDBusConnection bus_;
    int seconds_;
    QRandomGenerator random_;
    QList<qint16> spared_;
    QDBusConnection other_;
    QByteArray pool_;
    QElapsedTimer clock_;
    int waiting_ = 0;
    qint64 answered_ = 0;
    qint64 errors_ = 0;
};
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int seconds = arguments.value(1).toInt();
    const quint32 seed = arguments.value(2).startsWith(QLatin1Char('-'))
                             ? 45
                             : arguments.value(2, QStringLiteral("45")).toUInt();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (seconds <= 0 || !bus.isConnected()) {
        std::fprintf(stderr, "usage: busflooder SECONDS [SEED] (with a session bus)\n");
        return 2;
    }
    QList<qint16> spared;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--spare")); at > 0) {
        for (const QString &g : arguments.value(at + 1).split(QLatin1Char(',')))
            spared << qint16(g.toInt());
    }
    Flooder flooder(bus, seconds, seed, spared);
    if (arguments.contains(QStringLiteral("--drops")))
        flooder.startDrops();
    else if (const qsizetype at = arguments.indexOf(QStringLiteral("--register")); at > 0)
        flooder.startRegistering(arguments.value(at + 1).toInt());
    else
        flooder.start();
    return QCoreApplication::exec();
}
