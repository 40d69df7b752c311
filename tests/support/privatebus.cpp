/*
 * Runs a dbus-daemon of the test's own on a socket in a temporary directory. start() writes the
 * configuration, launches the daemon and waits for its address line; connect() and
 * childEnvironment() then lead this process or a child to that bus. Later changes to the policy or
 * limits are kept in fields, written out as a whole new configuration and loaded by the running
 * daemon through reload().
 */
#include "tests/support/privatebus.h"

#include "tests/support/processsignal.h"

#include "platform/eventwait.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>

// Returns the text only; the caller has to write it and start a daemon with it. It names no
// service directories, so this bus starts no services on demand. The reply timeout is in
// milliseconds: 3600000 is one hour, so pending replies count against replyLimit for that long.
QByteArray limitedBusConfig(const QString &address, int replyLimit, bool largeQueues)
{
    const QString queues =
        largeQueues ? QStringLiteral("  <limit name=\"max_incoming_bytes\">1000000000</limit>\n"
                                     "  <limit name=\"max_outgoing_bytes\">1000000000</limit>\n")
                    : QString();
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                          "Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "  <limit name=\"max_replies_per_connection\">%2</limit>\n"
                          "  <limit name=\"reply_timeout\">3600000</limit>\n"
                          "%3"
                          "  <limit name=\"max_connections_per_user\">10000</limit>\n"
                          "  <limit name=\"max_completed_connections\">10000</limit>\n"
                          "  <limit name=\"max_incomplete_connections\">10000</limit>\n"
                          "</busconfig>\n")
        .arg(address)
        .arg(replyLimit)
        .arg(queues)
        .toUtf8();
}

// SIGSTOP freezes the daemon without ending it: its sockets stay open and callers wait for
// answers. QProcess still reports it as running.
void PrivateBus::stop()
{
    signalProcess(daemon_, SIGSTOP);
}

void PrivateBus::resume()
{
    signalProcess(daemon_, SIGCONT);
}

PrivateBus::~PrivateBus()
{
    // Qt keeps a named connection until it is disconnected by name, so it would outlive this
    // object.
    if (!reloading_.isEmpty())
        QDBusConnection::disconnectFromBus(reloading_);
    // A stopped daemon ends on its terminate only once it runs again.
    resume();
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000))
            daemon_.kill();
        // Collects the daemon after a kill. When it has already ended, this returns at once.
        daemon_.waitForFinished(5000);
    }
}

// Returns true only once the daemon has printed its address and is still running. A bad directory,
// an unwritable configuration, a failed launch or 15 seconds without the line gives false.
bool PrivateBus::start(const QProcessEnvironment &extra, bool otherUsers)
{
    if (!dir_.isValid())
        return false;
    // Callers of another user must be able to reach the socket.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
    address_ = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("bus"));
    otherUsers_ = otherUsers;
    if (!writeConfig())
        return false;
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The fallback is the default that the XDG specification gives for an unset variable. The
    // build's own share directory goes in front, so its service files are found before installed
    // ones.
    const QString dataDirs =
        env.value(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"),
               qEnvironmentVariable("LH_BUILD_DIR") + QStringLiteral("/share:") + dataDirs);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    // Inserted last, so a caller's values replace those set above. startWithoutServices() relies
    // on this to take the build's directory out again.
    env.insert(extra);
    daemon_.setProcessEnvironment(env);
    // Only the error output is passed on to the test's own. Standard output has to stay readable
    // here for the address line.
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
    // This only tells that the program was launched; the socket may not exist yet.
    if (!daemon_.waitForStarted(10000))
        return false;
    // The address line says the bus is listening.
    return waitUntil(
               [this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; },
               15000) &&
           daemon_.state() == QProcess::Running;
}

// Writes the whole file from the current fields each time, so a name denied earlier stays denied
// when a connection limit is set later.
bool PrivateBus::writeConfig() const
{
    QFile file(dir_.filePath(QStringLiteral("bus.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString others = otherUsers_ ? QStringLiteral("    <allow user=\"*\"/>\n") : QString();
    // The deny line has to come after the rule that allows every name, because in a bus policy the
    // last matching rule decides. An empty name leaves the line out and so lifts an earlier
    // denial.
    const QString denied =
        ownDenied_.isEmpty() ? QString()
                             : QStringLiteral("    <deny own=\"%1\"/>\n").arg(ownDenied_);
    // Zero or less leaves the line out, and the daemon's own default applies.
    const QString limit =
        connectionLimit_ <= 0
            ? QString()
            : QStringLiteral("  <limit name=\"max_connections_per_user\">%1</limit>\n")
                  .arg(connectionLimit_);

    file.write(
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>session</type>\n"
            "  <listen>%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <standard_session_servicedirs/>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "%2"
            "%3"
            "  </policy>\n"
            "%4"
            "</busconfig>\n")
            .arg(address_, others, denied, limit)
            .toUtf8());
    // Small writes wait in QFile's buffer, so an error such as a full disk shows up only here.
    return file.flush();
}

bool PrivateBus::denyOwning(const QString &name)
{
    ownDenied_ = name;
    return reload();
}

bool PrivateBus::limitConnections(int perUser)
{
    connectionLimit_ = perUser;
    return reload();
}

// Blocks until the daemon answers, so after true the new configuration has been read. An error
// reply or no reply gives false.
bool PrivateBus::reload()
{
    if (!writeConfig())
        return false;
    // The daemon reads its configuration again before it answers.
    static int buses = 0;
    // Qt hands back the existing connection for a name already in use. The counter keeps two buses
    // in one process apart, while later reloads of the same bus share one connection.
    if (reloading_.isEmpty())
        reloading_ = QStringLiteral("privatebus-reload-%1").arg(++buses);
    QDBusConnection bus = connect(reloading_);
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Points both XDG data variables at an empty directory, so neither the build's service files nor
// those installed there can be started by the bus.
bool PrivateBus::startWithoutServices()
{
    const QString empty = dir_.filePath(QStringLiteral("no-services"));
    if (!QDir().mkpath(empty))
        return false;
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("XDG_DATA_DIRS"), empty);
    extra.insert(QStringLiteral("XDG_DATA_HOME"), empty);
    return start(extra);
}

// Using the same name twice gives the same connection, even for another bus, so names must be
// unique within the process.
QDBusConnection PrivateBus::connect(const QString &name) const
{
    return QDBusConnection::connectToBus(address_, name);
}

// A program started with this environment takes the private bus for its session bus. Call it after
// start(), which sets the address.
QProcessEnvironment PrivateBus::childEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return env;
}
