// Caller data and flash messages between consoles of a studio, through the built Linehub: three
// TCP consoles (two of "Morning Show", one of "Newsroom") with the caller-data window, the
// flash-message window and the message line's input line, the bytes one of them sends, what a
// console that registers later gets, and a closed socket; then a console on the bus link and a
// TCP console of one Linehub exchanging both, and a burst of messages reaching the bus console;
// a screened call whose caller data another console's window, opened on the answer, leaves as
// the screener typed it, and a send Linehub refused for its bound of calls a second.
#include "common/cp1252.h"
#include "common/dbusnames.h"
#include "console/data/callerlog.h"
#include "console/data/flashmessa.h"
#include "console/data/flashmessage.h"
#include "console/data/form4.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/consolebus.h"
#include "console/link/linehubbus.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/linehubchild.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/callerlogtrouble.h"
#include "tests/console/support/consoleharness.h"
#include "tests/support/podsimprocess.h"
#include "tests/support/privatebus.h"
#include "tests/support/processsignal.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <utility>

namespace {

const QColor Green(0, 255, 0);

QColor windowText()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
}

// A console of `group` linked by TCP to `port`, loaded and linked.
Cuebird &tcpConsole(ShellConsole &console, quint16 port, int group)
{
    SettingsRecord r = ShellConsole::tcpRecord(port);
    r.StudioGroup = qint16(group);
    console.writeSettings(r);
    return console.load();
}

// Types the caller fields into the caller-data window of `w` for `row` and presses "&Exit".
void typeCaller(Cuebird &w, int row, const QList<std::pair<int, QString>> &fields,
                const QString &gender = {})
{
    for (int k = 1; k <= 10; ++k)
        w.state().LogFieldFlags[k] = true;
    w.state().DataEntryLine = qint16(row);
    w.ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
    Form4 *f = w.form4();
    QVERIFY(f);
    for (const auto &[k, text] : fields)
        qobject_cast<QLineEdit *>(f->TheText(k)->widget())->setText(text);
    if (!gender.isEmpty())
        QTest::keyClicks(f->TheText(8)->widget(), gender);
    f->Command3D1_Click();
}

QByteArray lastBuffer(const QList<CommandPacket> &packets)
{
    return packets.isEmpty() ? QByteArray() : packets.last().Buffer;
}

// The demo station's Linehub, started by a private bus, listening on TCP as well, with a Pod
// simulator for "Morning Show"; Linehub ends with it.
class Station {
public:
    bool start()
    {
        port = freeTcpPort();
        if (!seedDemoStation(work.path(), port, false)) {
            qWarning("The demo station could not be seeded");
            return false;
        }
        const QString device = morning.start();
        if (device.isEmpty()) {
            qWarning("The Pod simulator did not start");
            return false;
        }
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("LINEHUB_DIR"), work.path());
        extra.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        extra.insert(QStringLiteral("LH_PROMPT_LOG"), work.filePath(QStringLiteral("prompts.log")));
        extra.insert(QStringLiteral("COM1"), device);
        extra.insert(QStringLiteral("COM2"), work.filePath(QStringLiteral("no-device")));
        return bus.start(extra);
    }
    ~Station()
    {
        // A connection of its own for each station: a name reused would find an earlier bus.
        static int stations = 0;
        const QString name = QStringLiteral("data-cleanup-%1").arg(++stations);
        {
            QDBusConnection probe = bus.connect(name);
            const uint pid = probe.interface()->servicePid(LinehubBus::serviceName()).value();
            if (pid > 0)
                signalProcess(pid, SIGTERM);
        }
        QDBusConnection::disconnectFromBus(name);
    }

    // A console on the bus link, linked once the Pod has been asked for its lines.
    Cuebird &busConsole(ShellConsole &console)
    {
        Cuebird &w = console.load({}, [&](Cuebird &c) { c.setBusAddress(bus.address()); });
        w.NetworkConnectionOption->trigger();
        return w;
    }

    // `onBus` on the bus link and, once the Pod has been asked for its lines, a console of
    // studio 1 on TCP, made only then (a console's folder is the current one while it lives):
    // both linked (the TCP one's lamp green). Null when either did not link.
    std::unique_ptr<ShellConsole> linkBusAndTcp(ShellConsole &onBus)
    {
        if (!busConsole(onBus).serialInputObject()) {
            qWarning("The bus console did not link");
            return nullptr;
        }
        if (!morning.waitForReceived("Q09", 1, LinkWait)) {
            qWarning("Linehub did not ask the Pod for its lines");
            return nullptr;
        }
        auto onTcp = std::make_unique<ShellConsole>();
        Cuebird &w = tcpConsole(*onTcp, port, 1);
        if (!QTest::qWaitFor([&w] { return w.Shape1->fillColor() == Green; }, LinkWait)) {
            qWarning("The TCP console did not link");
            return nullptr;
        }
        return onTcp;
    }

    QTemporaryDir work;
    QTemporaryDir runtime;
    quint16 port = 0;
    PodsimProcess morning;
    PrivateBus bus;
};

// The bus as dbus-monitor sees it: which calls of one member a peer made, and whether the bus
// carried a refusal for too many calls (LimitsExceeded) back to that peer for any of them.
class RefusalWatch {
public:
    bool start(const QString &address, const QString &member)
    {
        monitor_.start(QStringLiteral("dbus-monitor"),
                       {QStringLiteral("--address"), address, QStringLiteral("--monitor"),
                        QStringLiteral("type='method_call',member='%1'").arg(member),
                        QStringLiteral("type='error'"),
                        QStringLiteral("type='signal',interface='test.RefusalWatch'")});
        if (!monitor_.waitForStarted(30000))
            return false;
        member_ = member;
        // Watching once a signal of the test's own has come through it.
        const QString name = QStringLiteral("refusal-watch");
        QDBusConnection probe = QDBusConnection::connectToBus(address, name);
        const bool watching = QTest::qWaitFor(
            [&] {
                probe.send(QDBusMessage::createSignal(QStringLiteral("/test"),
                                                      QStringLiteral("test.RefusalWatch"),
                                                      QStringLiteral("Watching")));
                read();
                return watching_;
            },
            30000);
        QDBusConnection::disconnectFromBus(name);
        return watching;
    }
    ~RefusalWatch()
    {
        monitor_.kill();
        monitor_.waitForFinished(30000);
    }

    bool refused(const QString &peer)
    {
        read();
        return refused_.contains(peer);
    }

private:
    void read()
    {
        static const QRegularExpression call(
            QStringLiteral("^method call .* sender=(\\S+) -> \\S+ serial=(\\d+) .*member=(\\S+)$"));
        static const QRegularExpression error(QStringLiteral(
            "^error .* -> destination=(\\S+) error_name=(\\S+) reply_serial=(\\d+)$"));
        pending_ += monitor_.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            if (line.contains(QLatin1String("interface=test.RefusalWatch")))
                watching_ = true;
            const QRegularExpressionMatch c = call.match(line);
            if (c.hasMatch() && c.captured(3) == member_)
                calls_.insert({c.captured(1), c.captured(2)});
            const QRegularExpressionMatch e = error.match(line);
            if (e.hasMatch() &&
                e.captured(2) == QLatin1String("org.freedesktop.DBus.Error.LimitsExceeded") &&
                calls_.contains({e.captured(1), e.captured(3)}))
                refused_.insert(e.captured(1));
        }
    }

    QProcess monitor_;
    QString member_;
    QByteArray pending_;
    bool watching_ = false;
    // (peer, serial) of each call of the member; the peers refused for one of them.
    std::set<std::pair<QString, QString>> calls_;
    QSet<QString> refused_;
};

int secondsIn(const QString &text)
{
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("h:mm:ss"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

QLineEdit *boxOf(Form4 *f, int k)
{
    return qobject_cast<QLineEdit *>(f->TheText(k)->widget());
}

// Under a real display (DATASERVER_SHOTS names a folder) the whole screen is kept as `name`.
void shootScreen(const QString &name)
{
    const QString folder = qEnvironmentVariable("DATASERVER_SHOTS");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name));
}

} // namespace

class DataServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tcpConsolesOfAStudio();
    void busAndTcpConsolesAlike();
    void otherConsolesExitKeepsTheScreenersData();
    void sendRefusedForTheBoundGoesAfterTheSecond();
};

void DataServerTest::tcpConsolesOfAStudio()
{
    LinkServer server;
    QVERIFY(server.start(false));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));

    // A through a relay that keeps its bytes; B of the same studio; C of "Newsroom".
    ShellConsole a;
    Cuebird &wa = tcpConsole(a, relay.port(), 1);
    ShellConsole b;
    Cuebird &wb = tcpConsole(b, server.port(), 1);
    ShellConsole c;
    Cuebird &wc = tcpConsole(c, server.port(), 2);
    for (Cuebird *w : {&wa, &wb, &wc})
        QTRY_COMPARE_WITH_TIMEOUT(w->Shape1->fillColor(), Green, LinkWait);
    QCOMPARE(wc.state().CurrentStudioGroup, qint16(2));

    // ---- Caller data: A types line 3.
    typeCaller(wa, 2,
               {{1, QStringLiteral("Ann")},
                {3, QStringLiteral("Leeds")},
                {7, QStringLiteral("WXYZ-FM-1000")}},
               QStringLiteral("f"));
    QCOMPARE(wa.LineBand(2)->caption(), QStringLiteral("Female"));
    QVERIFY(relay.waitForConsole(PacketKind::CallerDataPost, 1, LinkWait));
    const CommandPacket post = relay.consolePackets(PacketKind::CallerDataPost).last();
    const QByteArray identity = ToAnsi(wa.state().ClientIdentity).trimmed();
    const QByteArray text = identity + "\x02"
                                       "Ann\x02\x02"
                                       "Leeds\x02\x02\x02\x02"
                                       "WXYZ-FM-10\x02"
                                       "Female\x02\x02\x02";
    QCOMPARE(post.LineNo, quint8(2));
    QCOMPARE(post.GroupNo, quint8(1));
    QCOMPARE(post.AltInfo, quint8(255));
    QCOMPARE(post.Console, quint8(wa.state().ConsoleNumber));
    QCOMPARE(post.Bank, quint8(255));
    QCOMPARE(post.Buffer, text);
    const QByteArray wire = relay.fromConsole();
    QByteArray expected = QByteArray("\x04\x04\x06\x02\x01\xff", 6) +
                          char(wa.state().ConsoleNumber) + '\xff' + char(text.size() >> 8) +
                          char(text.size() & 0xff) + text;
    if (text.size() % 2)
        expected += '\xff';
    expected += "\x05\x05";
    QVERIFY(wire.contains(expected));

    // B shows it on row 3 (the station as the record keeps it) and holds no caller fields.
    QTRY_COMPARE_WITH_TIMEOUT(wb.LineName(2)->caption(), QStringLiteral("Ann"), LinkWait);
    QCOMPARE(wb.LineCity(2)->caption(), QStringLiteral("Leeds"));
    QCOMPARE(wb.LineStation(2)->caption(), QStringLiteral("WXYZ-FM-10"));
    QCOMPARE(wb.LineBand(2)->caption(), QStringLiteral("Female"));
    QCOMPARE(wb.state().CallerRecord[2].Name, QByteArray());
    QVERIFY(!wb.state().CallerRecord[2].holdsData());
    // A's echo comes back and is ignored: its record keeps the typed values.
    QVERIFY(relay.waitForServer(PacketKind::CallerDataPush, 1, LinkWait));
    QTRY_VERIFY_WITH_TIMEOUT(lastBuffer(relay.serverPackets(PacketKind::CallerDataPush)) == text,
                             LinkWait);
    QCOMPARE(wa.state().CallerRecord[2].Name, QByteArray("Ann"));
    QCOMPARE(wa.state().CallerRecord[2].Station, QByteArray("WXYZ-FM-10"));
    QCOMPARE(wa.LineName(2)->caption(), QStringLiteral("Ann"));
    // C, of another studio, shows nothing.
    QCOMPARE(wc.LineName(2)->caption(), QString());

    // A name pasted with a separator in it cannot shift B's other fields.
    typeCaller(wa, 2, {{1, QStringLiteral("Ann\x02Smith")}, {3, QStringLiteral("Leeds")}});
    QTRY_COMPARE_WITH_TIMEOUT(wb.LineName(2)->caption(), QStringLiteral("AnnSmith"), LinkWait);
    QCOMPARE(wb.LineCity(2)->caption(), QStringLiteral("Leeds"));
    QCOMPARE(wb.LineStreetAdd(2)->caption(), QString());

    // ---- Flash messages: Pat sends from A's window.
    wa.state().FlashSenderName = "Pat";
    wa.Text1_DblClick();
    FlashMessA *fa = wa.flashMessAIfLoaded();
    QVERIFY(fa && fa->isVisible());
    fa->Text1->setText(QStringLiteral("Studio 2 now"));
    fa->FlashSend_Click();
    // A shows it at once, B when the push comes: white on the default text colour.
    QCOMPARE(wa.Text1->text(), QStringLiteral("Pat> Studio 2 now"));
    QVERIFY(relay.waitForConsole(PacketKind::FlashMessagePost, 1, LinkWait));
    QCOMPARE(relay.consolePackets(PacketKind::FlashMessagePost).last().Buffer,
             QByteArray("16777215\x02-2147483640\x02Pat\x03Pat> Studio 2 now"));
    QTRY_COMPARE_WITH_TIMEOUT(wb.Text1->text(), QStringLiteral("Pat> Studio 2 now"), LinkWait);
    for (Cuebird *w : {&wa, &wb}) {
        QCOMPARE(w->Text1->backColor(), QColor(255, 255, 255));
        QCOMPARE(w->Text1->foreColor(), windowText());
        QCOMPARE(w->state().MessageLineForeColor, ColourWindowText);
    }
    // Urgent: red on both.
    wa.Text1_DblClick();
    fa->Text1->setText(QStringLiteral("Call 555"));
    fa->SendUrgent_Click();
    QCOMPARE(wa.Text1->backColor(), QColor(255, 0, 0));
    QTRY_COMPARE_WITH_TIMEOUT(wb.Text1->text(), QStringLiteral("Pat> Call 555"), LinkWait);
    QCOMPARE(wb.Text1->backColor(), QColor(255, 0, 0));
    QCOMPARE(wb.state().MessageLineBackColor, ColourRed);
    // C's line is not touched.
    QCOMPARE(wc.Text1->text(), QString());

    // B types "ok": it shows only with the server's echo, on both, after the text before it.
    wb.state().ConsoleUserName = "Bob";
    wb.Text2->setVisible(true);
    wb.Text2->setText(QStringLiteral("ok"));
    int key = 13;
    wb.Text2_KeyPress(key);
    QCOMPARE(wb.Text2->text(), QString());
    QCOMPARE(wb.Text1->text(), QStringLiteral("Pat> Call 555"));
    const QString both = QStringLiteral("Pat> Call 555\nBob> ok");
    QTRY_COMPARE_WITH_TIMEOUT(wb.Text1->text(), both, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(wa.Text1->text(), both, LinkWait);
    QCOMPARE(lastBuffer(relay.serverPackets(PacketKind::FlashMessagePush)),
             QByteArray("255\x02-2147483640\x02"
                        "Bob\x03Pat> Call 555\r\nBob> ok"));
    for (Cuebird *w : {&wa, &wb})
        QCOMPARE(w->Text1->backColor(), QColor(255, 0, 0));
    QCOMPARE(wc.Text1->text(), QString());

    // A console that registers later gets the caller data (without an identity) and the
    // message.
    ShellConsole d;
    Cuebird &wd = tcpConsole(d, server.port(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(wd.Shape1->fillColor(), Green, LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(wd.LineName(2)->caption(), QStringLiteral("AnnSmith"), LinkWait);
    QCOMPARE(wd.LineCity(2)->caption(), QStringLiteral("Leeds"));
    QTRY_COMPARE_WITH_TIMEOUT(wd.Text1->text(), both, LinkWait);
    QCOMPARE(wd.Text1->backColor(), QColor(255, 0, 0));

    // ---- A's socket closed: each sender says so and keeps what was typed.
    wa.Winsock1->Close();
    typeCaller(wa, 4, {{1, QStringLiteral("Cy")}});
    QCOMPARE(a.message(), QStringLiteral("Cuebird is not currently connected to a server."));
    QVERIFY(wa.form4() && wa.form4()->isVisible());
    QCOMPARE(wa.form4()->TheText(1)->text(), QStringLiteral("Cy"));
    wa.form4()->close();
    wa.messageBox()->close();
    wa.Text1_DblClick();
    fa->Text1->setText(QStringLiteral("lost"));
    fa->FlashSend_Click();
    QCOMPARE(a.message(), QStringLiteral("Cuebird is not currently connected to a server."));
    QVERIFY(fa->isVisible());
    wa.messageBox()->close();
    wa.Text2->setVisible(true);
    wa.Text2->setText(QStringLiteral("still here"));
    key = 13;
    wa.Text2_KeyPress(key);
    QCOMPARE(a.message(), QStringLiteral("Cuebird is not currently connected to a server."));
    QCOMPARE(wa.Text2->text(), QStringLiteral("still here"));
}

void DataServerTest::busAndTcpConsolesAlike()
{
    // The demo station's Linehub, started by a private bus, listening on TCP as well.
    Station station;
    QVERIFY(station.start());
    ShellConsole n;
    const std::unique_ptr<ShellConsole> t = station.linkBusAndTcp(n);
    QVERIFY(t);
    Cuebird &wn = n.window();
    Cuebird &wt = t->window();

    // Caller data typed on the bus console shows on the TCP one, and the other way round.
    typeCaller(wn, 0, {{1, QStringLiteral("Dee")}, {9, QStringLiteral("first call")}},
               QStringLiteral("m"));
    QTRY_COMPARE_WITH_TIMEOUT(wt.LineName(0)->caption(), QStringLiteral("Dee"), LinkWait);
    QCOMPARE(wt.LineComments(0)->caption(), QStringLiteral("first call"));
    // The receiver shows the fixed gender field with its padding.
    QCOMPARE(wt.LineBand(0)->caption(), QStringLiteral("Male  "));
    typeCaller(wt, 1, {{1, QStringLiteral("Eve")}, {3, QStringLiteral("York")}});
    QTRY_COMPARE_WITH_TIMEOUT(wn.LineName(1)->caption(), QStringLiteral("Eve"), LinkWait);
    QCOMPARE(wn.LineCity(1)->caption(), QStringLiteral("York"));
    // Each kept its own echo out.
    QCOMPARE(wn.state().CallerRecord[0].Name, QByteArray("Dee"));
    QCOMPARE(wt.state().CallerRecord[1].Name, QByteArray("Eve"));

    // A message from the bus console shows alike on both, and one from the TCP console too.
    wn.state().FlashSenderName = "Nan";
    wn.Text1_DblClick();
    wn.flashMessA().Text1->setText(QStringLiteral("over the bus"));
    wn.flashMessA().FlashSend_Click();
    QCOMPARE(wn.Text1->text(), QStringLiteral("Nan> over the bus"));
    QTRY_COMPARE_WITH_TIMEOUT(wt.Text1->text(), QStringLiteral("Nan> over the bus"), LinkWait);
    QCOMPARE(wt.Text1->foreColor(), windowText());
    wt.state().FlashSenderName = "Tom";
    wt.Text1_DblClick();
    wt.flashMessA().Text1->setText(QStringLiteral("over TCP"));
    wt.flashMessA().SendUrgent_Click();
    QTRY_COMPARE_WITH_TIMEOUT(wn.Text1->text(), QStringLiteral("Tom> over TCP"), LinkWait);
    QCOMPARE(wn.Text1->backColor(), QColor(255, 0, 0));
    QCOMPARE(wn.Text1->foreColor(), windowText());
    QCOMPARE(wn.state().MessageLineForeColor, ColourWindowText);

    // A message every 20 ms for two seconds: Linehub calls the bus console for each, and its
    // message line is redrawn a few times a second, ending with the last message.
    auto *edit = qobject_cast<QPlainTextEdit *>(wn.Text1->widget());
    QVERIFY(edit);
    int changes = 0;
    connect(edit, &QPlainTextEdit::textChanged, this, [&] { ++changes; });
    constexpr int Burst = 100;
    int posted = 0;
    QElapsedTimer burstTime;
    burstTime.start();
    QTimer poster;
    connect(&poster, &QTimer::timeout, this, [&] {
        const QByteArray text = "Tom> burst " + QByteArray::number(++posted);
        wt.SendCommandPacket(FlashMessagePostPacket(
            1, 0,
            FlashMessageData(ColourWhite, ColourWindowText, FlashMessageString("Tom", text))));
        if (posted == Burst)
            poster.stop();
    });
    poster.start(20);
    QTRY_COMPARE_WITH_TIMEOUT(wn.Text1->text(), QStringLiteral("Tom> burst %1").arg(Burst),
                              LinkWait);
    QVERIFY2(
        changes <= 2 + 5 * int(burstTime.elapsed() / 1000 + 1),
        qPrintable(QStringLiteral("%1 changes in %2 ms").arg(changes).arg(burstTime.elapsed())));
}

void DataServerTest::otherConsolesExitKeepsTheScreenersData()
{
    // The screener on the bus console (phone 1, the caller log its own), a second console of
    // the studio on TCP; both open the caller-data window when a call is answered.
    Station station;
    QVERIFY(station.start());
    QTemporaryDir logDir;
    const QString log = logDir.filePath(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("User")));
    ShellConsole s;
    const std::unique_ptr<ShellConsole> o = station.linkBusAndTcp(s);
    QVERIFY(o);
    Cuebird &ws = s.window();
    Cuebird &wo = o->window();
    ws.StudioMode->setChecked(false);
    ws.ScreenerMode->setChecked(true);
    ws.MitelPhone1->setChecked(true);
    ws.MitelPhone2->setChecked(false);
    ws.state().Data1DatabaseName = log;
    wo.state().Data1DatabaseName = log;
    for (Cuebird *w : {&ws, &wo})
        w->AutoDataEntry->setChecked(true);
    for (int k = 1; k <= 10; ++k)
        ws.state().LogFieldFlags[k] = true;

    // A line rings; the screener answers it with ANSWER NEXT, and a window opens on each.
    const auto answer = [&](int row) {
        const QByteArray line = QByteArray::number(row + 1);
        const QString caption = QStringLiteral("Caller Data - Line %1").arg(row + 1);
        station.morning.command("ring " + line);
        QTRY_COMPARE_WITH_TIMEOUT(ws.state().LineStatusChar.at(row), 'R', LinkWait);
        QTRY_VERIFY_WITH_TIMEOUT(secondsIn(ws.LineTime(row)->caption()) >= 1, LinkWait);
        s.harness().click(ws.NextToConfButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownForm4Caption(ws), caption, LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(shownForm4Caption(wo), caption, LinkWait);
    };
    const auto screenerTypes = [&](int row, const QString &name, const QString &city) {
        Form4 *f = ws.form4();
        QTest::keyClicks(boxOf(f, 1), name);
        QTest::keyClick(boxOf(f, 1), Qt::Key_Return);
        QTest::keyClick(boxOf(f, 2), Qt::Key_Return);
        QTest::keyClicks(boxOf(f, 3), city);
        s.harness().click(f->Command3D1);
        QTRY_VERIFY_WITH_TIMEOUT(!ws.form4(), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(wo.LineName(row)->caption(), name, LinkWait);
    };
    // Whatever the other console sent went to Linehub before a message it sends now, and
    // reached the screener's console before that message.
    int messages = 0;
    const auto settle = [&] {
        const QString text = QStringLiteral("Other> settled %1").arg(++messages);
        wo.SendCommandPacket(
            FlashMessagePostPacket(1, 0,
                                   FlashMessageData(ColourWhite, ColourWindowText,
                                                    FlashMessageString("Other", ToAnsi(text)))));
        QTRY_COMPARE_WITH_TIMEOUT(ws.Text1->text(), text, LinkWait);
    };
    const auto end = [&](int row) {
        const QByteArray line = QByteArray::number(row + 1);
        station.morning.command("state " + line + " N");
        QTRY_COMPARE_WITH_TIMEOUT(ws.state().LineStatusChar.at(row), 'N', LinkWait);
        station.morning.command("state " + line + " F");
        QTRY_COMPARE_WITH_TIMEOUT(ws.state().LineStatusString.mid(3 * row, 1), QByteArray("F"),
                                  LinkWait);
    };

    // The other console offers no field: its window shows only "&Exit".
    wo.state().LogFieldFlags.fill(false);
    answer(3);
    if (QTest::currentTestFailed())
        return;
    screenerTypes(3, QStringLiteral("Ann Lee"), QStringLiteral("Leeds"));
    if (QTest::currentTestFailed())
        return;
    shootScreen(QStringLiteral("1-screener-typed.png"));
    // Its user closes it with "&Exit": the screener's data stays on every console.
    o->harness().click(wo.form4()->Command3D1);
    QTRY_VERIFY_WITH_TIMEOUT(!wo.form4(), LinkWait);
    settle();
    if (QTest::currentTestFailed())
        return;
    for (Cuebird *w : {&ws, &wo}) {
        QCOMPARE(w->LineName(3)->caption(), QStringLiteral("Ann Lee"));
        QCOMPARE(w->LineCity(3)->caption(), QStringLiteral("Leeds"));
    }
    QCOMPARE(ws.state().CallerRecord[3].Name, QByteArray("Ann Lee"));
    shootScreen(QStringLiteral("2-after-other-exit.png"));
    // The call ends: the caller log names the caller.
    end(3);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(namesIn(log), QStringList{QStringLiteral("Ann Lee")}, LinkWait);

    // A call on line 5: the other console offers name and city, loaded empty on the answer.
    wo.state().LogFieldFlags[1] = wo.state().LogFieldFlags[3] = true;
    answer(4);
    if (QTest::currentTestFailed())
        return;
    screenerTypes(4, QStringLiteral("Bo Rex"), QStringLiteral("York"));
    if (QTest::currentTestFailed())
        return;
    // "&Exit" on the boxes as they were loaded sends nothing.
    o->harness().click(wo.form4()->Command3D1);
    QTRY_VERIFY_WITH_TIMEOUT(!wo.form4(), LinkWait);
    settle();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ws.LineName(4)->caption(), QStringLiteral("Bo Rex"));
    QCOMPARE(ws.LineCity(4)->caption(), QStringLiteral("York"));
    // The other console's user opens the row with a right click and empties the name on
    // purpose: it is emptied on every console, the city stays.
    o->harness().click(wo.LineNumb(4), Qt::RightButton);
    QTRY_COMPARE_WITH_TIMEOUT(shownForm4Caption(wo), QStringLiteral("Caller Data - Line 5"),
                              LinkWait);
    QCOMPARE(boxOf(wo.form4(), 1)->text(), QStringLiteral("Bo Rex"));
    QTest::keyClick(boxOf(wo.form4(), 1), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(boxOf(wo.form4(), 1), Qt::Key_Backspace);
    shootScreen(QStringLiteral("3-name-emptied.png"));
    o->harness().click(wo.form4()->Command3D1);
    QTRY_VERIFY_WITH_TIMEOUT(!wo.form4(), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(ws.LineName(4)->caption(), QString(), LinkWait);
    for (Cuebird *w : {&ws, &wo})
        QCOMPARE(w->LineCity(4)->caption(), QStringLiteral("York"));
    shootScreen(QStringLiteral("4-after-emptied.png"));
    // The call is now the other console's to log, with the city and no name.
    end(4);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(namesIn(log).size(), 2, LinkWait);
    QCOMPARE(namesIn(log).last(), QString());
}

void DataServerTest::sendRefusedForTheBoundGoesAfterTheSecond()
{
    Station station;
    QVERIFY(station.start());
    ShellConsole n;
    const std::unique_ptr<ShellConsole> t = station.linkBusAndTcp(n);
    QVERIFY(t);
    Cuebird &wn = n.window();
    Cuebird &wt = t->window();

    for (int k = 1; k <= 10; ++k)
        wn.state().LogFieldFlags[k] = true;
    wn.state().DataEntryLine = 0;
    wn.ShowForm4(QStringLiteral("Caller Data - Line 1"));
    Form4 *f = wn.form4();
    QVERIFY(f);
    QTest::keyClicks(boxOf(f, 1), QStringLiteral("Dee"));

    // The console's own connection makes Linehub refuse it for the rest of the second, and
    // again in every second until the caller data's send has been refused.
    QDBusConnection own = wn.busClientCallback()->bus()->connection();
    RefusalWatch watch;
    QVERIFY(watch.start(station.bus.address(), QStringLiteral("SetCallerDataServer")));
    QList<QDBusPendingCall> flood;
    // Small batches, often: each stays under the bus's own limit of replies a connection may
    // await, so the calls reach Linehub, which refuses those past its bound in each second.
    const auto floodOnce = [&] {
        for (int i = 0; i < 50; ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                LinehubBus::serviceName(), LinehubBus::serialInputPath(),
                LinehubBus::serialInputInterface(), QStringLiteral("GetTimes"));
            call.setArguments({QVariant::fromValue(qint16(1))});
            flood << own.asyncCall(call);
        }
    };
    QTimer flooding;
    flooding.setInterval(20);
    QObject::connect(&flooding, &QTimer::timeout, [&] {
        if (watch.refused(own.baseService()))
            flooding.stop();
        else
            floodOnce();
    });
    floodOnce();
    flooding.start();
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(flood.begin(), flood.end(),
                                         [](const QDBusPendingCall &c) {
                                             return c.isFinished() &&
                                                    c.error().type() == QDBusError::LimitsExceeded;
                                         }),
                             LinkWait);
    // "&Exit" now: its send is refused too, and goes once the second is over.
    n.harness().click(f->Command3D1);
    QTRY_VERIFY_WITH_TIMEOUT(!wn.form4(), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(wt.LineName(0)->caption(), QStringLiteral("Dee"), LinkWait);
    QVERIFY(watch.refused(own.baseService()));
    QVERIFY2(!n.message().startsWith(QStringLiteral("The caller data")), qPrintable(n.message()));
}

QTEST_MAIN(DataServerTest)
#include "tst_dataserver.moc"
