// Feeds arbitrary bytes to a console that is logged in to a server over TCP, as the server's
// socket hands them over: they arrive on the console's real socket, its receiver cuts them, the
// link's tick dispatches every packet to its handler and the display pass then shows what the
// handlers changed. The first input byte chooses where the rest is split into two arrivals;
// each arrival is followed by a tick, as the socket's event arms one.
//
// Timers the handlers arm are not run (they would start logins and group changes over the
// network); the console's state carries over from one input to the next, as it would with a
// server that keeps sending.
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"

#include "common/commandpacket.h"
#include "platform/memorykeyring.h"
#include "platform/prompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// Every box is answered with its default at once.
class QuietPrompter : public Prompter {
protected:
    void showMessage(QWidget *, const QString &, const QString &) override {}
    bool showYesNo(QWidget *, const QString &, const QString &) override { return false; }
    std::optional<QString> showInput(QWidget *, const QString &, const QString &, const QString &,
                                     bool) override
    {
        return std::nullopt;
    }
    std::optional<QString> showFileDialog(PromptKind, QWidget *, const QString &, const QString &,
                                          const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> showFileRequest(PromptKind, QWidget *,
                                           const FileDialogRequest &) override
    {
        return std::nullopt;
    }
    std::optional<QFont> showFont(QWidget *, const QFont &, const QString &) override
    {
        return std::nullopt;
    }
};

// The server's end: takes the console's connection, answers its login without credentials and
// reads (and drops) whatever else it sends.
class FakeServer : public QObject {
public:
    FakeServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                if (m_console)
                    m_console->deleteLater();
                m_console = socket;
                m_receiver.clear();
                connect(socket, &QTcpSocket::readyRead, this, [this] { drain(); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QTcpSocket *console() const { return m_console; }
    bool modeNoticeSeen() const { return m_modeNotice; }

    // Takes what the console sent so far, without waiting.
    void pump()
    {
        if (!m_console)
            return;
        while (m_console->waitForReadyRead(0))
            ;
        drain();
    }

private:
    void drain()
    {
        if (!m_console)
            return;
        m_receiver.append(m_console->readAll());
        while (std::optional<CommandPacket> packet = m_receiver.next()) {
            if (packet->kind() == PacketKind::ModeNotice)
                m_modeNotice = true;
            if (packet->kind() != PacketKind::PasswordARequest)
                continue;
            CommandPacket reply;
            reply.setKind(PacketKind::PasswordAReply);
            reply.GroupNo = 0;
            reply.AltInfo = quint8('F');
            reply.Buffer = "XX";
            m_console->write(BuildPacket(reply));
            m_console->flush();
        }
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_console;
    PacketReceiver m_receiver;
    bool m_modeNotice = false;
};

FakeServer *server = nullptr;
Cuebird *window = nullptr;
QTcpSocket *consoleSocket = nullptr;
qint64 arrived = 0;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_consolepackets: %s\n", what);
    std::abort();
}

// Waits, with the event loop running, for `done`.
template <typename Done> bool runUntil(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The console's socket connected to the server again, when a handler closed it.
void ensureConnected()
{
    if (window->Winsock1->state() == Winsock::sckConnected && server->console() &&
        server->console()->state() == QAbstractSocket::ConnectedState)
        return;
    window->ConnectAnew();
    if (!runUntil(
            [] {
                return window->Winsock1->state() == Winsock::sckConnected && server->console() &&
                       server->console()->state() == QAbstractSocket::ConnectedState;
            },
            10000))
        fail("the console did not connect again");
}

// Sends bytes from the server's end and lets the console's socket take them: its arrival event
// puts them into the receive buffer.
void deliver(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    QTcpSocket *out = server->console();
    out->write(bytes);
    out->flush();
    const qint64 expected = arrived + bytes.size();
    while (arrived < expected) {
        if (!consoleSocket->waitForReadyRead(10000))
            fail("the bytes never arrived");
    }
    arrived = expected;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's warnings (raise() and the like) would drown the fuzzer's output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    auto *app = new QApplication(*argc, *argv);
    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    static QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    const QString artwork = QStringLiteral(FUZZ_BUILD_DIR "/Artwork");
    if (QDir(artwork).exists())
        QFile::link(artwork, dir.filePath(QStringLiteral("Artwork")));
    for (int n = 1; n <= 4; ++n)
        qputenv(QStringLiteral("COM%1").arg(n).toLatin1().constData(),
                dir.filePath(QStringLiteral("no-device-COM%1").arg(n)).toLocal8Bit());
    static QuietPrompter prompter;
    Prompter::install(&prompter);
    static MemoryKeyring keyring(QStringLiteral("Cuebird"));

    server = new FakeServer;
    SettingsRecord r;
    r.LinkChoice = 100;
    r.ServerHost = "127.0.0.1";
    r.ServerPort = server->port();
    r.StudioGroup = 1;
    r.Mode = 1;
    r.AutoEntryOn = -1;
    r.EventClockOn = -1;
    r.TimeClockOn = -1;
    r.LineNamesOn = -1;
    r.FontName = "MS Sans Serif";
    r.FontSize = 8;
    r.FormHeight = 6970;
    r.FormWidth = 9420;
    r.SchedulePath = "NoName.TXT";
    r.showColumns({{1, 835}, {2, 1700}, {4, 1200}, {10, 2500}});
    r.UserFieldTitle = "User";
    QFile settings(dir.filePath(QStringLiteral("Writ.inf")));
    if (!settings.open(QIODevice::WriteOnly) || settings.write(encodeSettingsRecord(r)) < 0)
        fail("cannot write Writ.inf");
    settings.close();

    window = new Cuebird;
    window->setKeyring(&keyring);
    window->setEndProgram([] {});
    window->setLoginWaitLimits(3000, 3000);
    window->Form_Load(QString());
    window->show();
    if (!runUntil([] { return server->modeNoticeSeen(); }, 30000))
        fail("the console never logged in");
    consoleSocket = window->Winsock1->findChild<QTcpSocket *>();
    if (!consoleSocket)
        fail("no socket");
    QObject::connect(window->Winsock1, &Winsock::dataArrival,
                     [](qint64 bytesTotal) { arrived += bytesTotal; });
    // From here on nothing runs unless an input makes it run.
    for (QTimer *timer : window->findChildren<QTimer *>())
        timer->stop();
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split =
        input.isEmpty() ? 0 : qMin<qsizetype>(uchar(input.at(0)), input.size() - 1);
    ensureConnected();
    arrived = 0;
    for (const QByteArray &piece : {input.mid(1, split), input.mid(1 + split)}) {
        deliver(piece);
        window->WinsTimer_Timer();
        ensureConnected();
    }
    // A packet the input left open is closed (its body made long enough to count), so the
    // next input starts from an empty receive buffer.
    deliver(QByteArray(8, char(PacketNone)) + "\x05\x05");
    window->WinsTimer_Timer();
    window->Timer4_Timer();
    // What the console sent is read and dropped; windows closed meanwhile go.
    server->pump();
    for (QTimer *timer : window->findChildren<QTimer *>())
        timer->stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
