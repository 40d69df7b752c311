// The server link of a whole console against a TCP double of the server: what arrives in which
// pieces, the login replies, the replies to the burst, the pushes, the studio status and times,
// the time synchronisation, the login window and the dumps.
#include "common/cp1252.h"
#include "common/datetimetext.h"
#include "common/trace.h"
#include "console/clocks/clocksource.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass.h"
#include "console/link/loginform.h"
#include "console/link/winsock.h"
#include "console/link/winsockoptions.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "platform/recordingclocksetter.h"
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

CommandPacket packet(PacketKind kind, QByteArray buffer = {}, quint8 line = 255, quint8 group = 1,
                     quint8 alt = 255, quint8 console = 255, quint8 bank = 255)
{
    CommandPacket p;
    p.setKind(kind);
    p.LineNo = line;
    p.GroupNo = group;
    p.AltInfo = alt;
    p.Console = console;
    p.Bank = bank;
    p.Buffer = std::move(buffer);
    return p;
}

QByteArray wire(PacketKind kind, QByteArray buffer = {}, quint8 line = 255, quint8 group = 1)
{
    return BuildPacket(packet(kind, std::move(buffer), line, group));
}

const QByteArray NoLines = "F00F01F02F03F04F05F06F07F08F09";

// A console whose saved link is TCP to the double, started and logged in ("XX" unless the
// double is told otherwise); the double answers nothing else, so the tests send the replies.
struct Linked {
    CaptureServer server;
    ShellConsole console;
    Cuebird *w = nullptr;
    SettableClock clock;
    RecordingClockSetter setter;

    // True once the console has sent its mode notice.
    bool start(const QString &commandLine = {}, const std::function<void(Cuebird &)> &hook = {})
    {
        const quint16 port = server.listen();
        console.writeSettings(ShellConsole::tcpRecord(port));
        w = &console.load(commandLine, [&](Cuebird &window) {
            window.setLinkClock(&clock);
            window.setClockSetter(&setter);
            if (hook)
                hook(window);
        });
        return server.waitForPacket(PacketKind::ModeNotice);
    }
    ConsoleState &state() { return w->state(); }
    QByteArray debugLog() const
    {
        QFile log(console.path(QStringLiteral("CUDebug.txt")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};

} // namespace

class LinkConsoleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrivals_data();
    void arrivals();
    void badPacketIsTracedAndTheNextOneHandled();
    void loginReplies_data();
    void loginReplies();
    void passwordBOfOneCharacterNameAndPassword();
    void oneLoginAtATime();
    void forcedGroupChangeDuringARebuildLogsInAtOnce();
    void dumpsOfSentAndReceivedPackets();
    void studioNames_data();
    void studioNames();
    void podType_data();
    void podType();
    void lineNames_data();
    void lineNames();
    void studioStatusAndTimes();
    void pushes();
    void oneLineReports_data();
    void oneLineReports();
    void nextCallMarks();
    void nextCallOnALineNotWaiting_data();
    void nextCallOnALineNotWaiting();
    void timeSync_data();
    void timeSync();
    void addressWindowChecksThePortFirst();
    void withoutAConnection();
    void keptCallWaitsForTheLinksLineStates();
    void registrationWithoutALinkIsWatched();
};

void LinkConsoleTest::arrivals_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("status");

    const QByteArray table = wire(PacketKind::LineStatusTable, "R00F01");
    QTest::newRow("one arrival") << QList<QByteArray>{table} << QByteArray("R00F01");
    QTest::newRow("joined with the next")
        << QList<QByteArray>{table + wire(PacketKind::LineStatusPush, "H00F01")}
        << QByteArray("H00F01");
    QTest::newRow("split in the middle")
        << QList<QByteArray>{table.left(11), table.mid(11)} << QByteArray("R00F01");
    QTest::newRow("split in the end mark")
        << QList<QByteArray>{table.chopped(1), table.right(1)} << QByteArray("R00F01");
    QTest::newRow("leading bytes")
        << QList<QByteArray>{QByteArray("\x05\x05junk") + table} << QByteArray("R00F01");
    QTest::newRow("LineNo and GroupNo 5")
        << QList<QByteArray>{BuildPacket(packet(PacketKind::LineStatusPush, "B", 5, 5))}
        << QByteArray("F00F01F02F03F04B05F06F07F08F09");
    QTest::newRow("7-byte body") << QList<QByteArray>{QByteArray::fromHex("04047FFF01FFFFFF000505")}
                                 << QByteArray();
    QTest::newRow("8-byte body") << QList<QByteArray>{QByteArray::fromHex(
                                        "04047FFF01FFFFFF00000505")}
                                 << QByteArray();
    QTest::newRow("pad dropped") << QList<QByteArray>{wire(PacketKind::LineStatusTable, "R00")}
                                 << QByteArray("R00");
    QTest::newRow("data ending in 5 is cut short, the next packet still comes")
        << QList<QByteArray>{wire(PacketKind::LineStatusTable, "ab\x05") +
                             wire(PacketKind::LineStatusPush, "C00")}
        << QByteArray("C00");
    QTest::newRow("unknown kinds dropped")
        << QList<QByteArray>{BuildPacket(packet(PacketKind(138), "x")) +
                             BuildPacket(packet(PacketKind(200), "F00")) + table}
        << QByteArray("R00F01");
}

void LinkConsoleTest::arrivals()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, status);
    Linked l;
    QVERIFY(l.start());
    QCOMPARE(l.state().LineStatusString, NoLines);
    // Each piece but the last is read by the console before the next one is sent.
    QSignalSpy arrived(l.w->Winsock1, &Winsock::dataArrival);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype before = arrived.size();
        l.server.sendRaw(pieces.at(i));
        if (i + 1 < pieces.size())
            QTRY_VERIFY(arrived.size() > before);
    }
    QTRY_COMPARE(l.state().LineStatusString, status);
}

void LinkConsoleTest::badPacketIsTracedAndTheNextOneHandled()
{
    Linked l;
    QVERIFY(l.start(QStringLiteral("D")));
    // Row 40 and a next call on row 12 are no rows of this console; a one-line report past the
    // string; a flash message without its colours.
    l.server.sendRaw(
        wire(PacketKind::CallerDataPush, "x\x02", 40) + wire(PacketKind::NextCallPush, {}, 12) +
        wire(PacketKind::LineStatusPush, "R", 10) + wire(PacketKind::FlashMessagePush, "words") +
        wire(PacketKind::LineStatusTable, "R00"));
    QTRY_COMPARE(l.state().LineStatusString, QByteArray("R00"));
    const QByteArray log = l.debugLog();
    QCOMPARE(log.count("Cuebird_WinsTimer_Timer Error - "), 4);
    QVERIFY(log.contains("Caller data for row 40, which this console does not have"));
    QCOMPARE(l.state().NextCallLine, qint16(-1));
}

void LinkConsoleTest::loginReplies_data()
{
    QTest::addColumn<char>("alt");
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("rights");
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");

    const QByteArray none(12, '\0');
    // A stored profile whose third field (the preferred group) is 2.
    const QByteArray prefers2 = QByteArray(43, '0') + "6970\x03"
                                                      "9420\x03"
                                                      "2\x03"
                                                      "0\x03";
    const QByteArray prefers1 = QByteArray(43, '0') + "6970\x03"
                                                      "9420\x03"
                                                      "1\x03"
                                                      "0\x03";
    const QByteArray noGroup = QByteArray(43, '0') + "6970\x03"
                                                     "9420\x03"
                                                     "\x03"
                                                     "0\x03";

    QTest::newRow("open server") << 'F' << QByteArray("XX") << QByteArray() << 1 << QStringList{}
                                 << QStringList{"RequestFirstUnblocked"};
    QTest::newRow("rights and a profile")
        << 'F' << QByteArray("ABCDEFGHIJKL") + prefers1 << QByteArray("ABCDEFGHIJKL") << 1
        << QStringList{} << QStringList{"RequestFirstUnblocked", "RequestAccessRights"};
    QTest::newRow("blocked group alone")
        << 'F' << QByteArray(12, 'Z') << none << 1
        << QStringList{"RequestFirstUnblocked"} << QStringList{};
    QTest::newRow("unknown group, profile names this group")
        << 'F' << QByteArray(12, 'A') + prefers1 << none << 1
        << QStringList{"RequestFirstUnblocked"} << QStringList{"RequestAccessRights"};
    QTest::newRow("blocked group, profile without a group still asks")
        << 'F' << QByteArray(12, 'Z') + noGroup << none << 1 << QStringList{"RequestFirstUnblocked"}
        << QStringList{"RequestAccessRights"};
    QTest::newRow("blocked group, profile prefers another: its rights are asked instead")
        << 'F' << QByteArray(12, 'Z') + prefers2 << none << 2
        << QStringList{"RequestAccessRights(2)"} << QStringList{"RequestFirstUnblocked"};
    QTest::newRow("no rights at all")
        << 'F' << QByteArray(12, 'F') + prefers1 << none << 1 << QStringList{}
        << QStringList{"RequestFirstUnblocked"};
}

void LinkConsoleTest::loginReplies()
{
    QFETCH(char, alt);
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, rights);
    QFETCH(int, group);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    Linked l;
    l.server.setLoginReply(alt, buffer);
    QVERIFY(l.start());
    QCOMPARE(l.state().CurrentRights, rights);
    QCOMPARE(l.state().CurrentStudioGroup, qint16(group));
    // The rights requests are looked for among the packets sent.
    QString calls;
    for (const CommandPacket &p : l.server.all(PacketKind::FirstUnblockedRequest))
        calls += QStringLiteral(" RequestFirstUnblocked(%1)").arg(p.GroupNo);
    for (const CommandPacket &p : l.server.all(PacketKind::AccessRightsRequest))
        calls += QStringLiteral(" RequestAccessRights(%1)").arg(p.GroupNo);
    for (const QString &call : expected)
        QVERIFY2(calls.contains(call), qPrintable(call));
    for (const QString &call : absent)
        QVERIFY2(!calls.contains(call), qPrintable(call));
    // The burst registers for the group the login left.
    QCOMPARE(l.server.all(PacketKind::StudioRegister).value(0).GroupNo, quint8(group));
    // The rights in force reach the controls: "E&xit" is bit 8 of character 1, flash messages
    // bit 2 of character 11; with no rights in force both stay as designed.
    const bool applied = rights.size() == 12;
    QCOMPARE(l.w->ExitMenu->isEnabled(), !applied || (quint8(rights.at(0)) & 0x80) != 0);
    QCOMPARE(l.state().FlashMessageAllowed, !applied || (quint8(rights.at(10)) & 0x02) != 0);
}

void LinkConsoleTest::passwordBOfOneCharacterNameAndPassword()
{
    Linked l;
    QVERIFY(l.start({}, [](Cuebird &w) { w.setLoginWaitLimits(300, 300); }));
    LoginForm &form = l.w->loginForm();
    form.show();
    form.setLoginText(QStringLiteral(" a "));
    form.PasswordTextBox->setText(QStringLiteral("b"));
    l.console.harness().click(form.ConnectButton);
    QVERIFY(l.server.waitForPacket(PacketKind::PasswordBRequest));
    const qsizetype at = l.server.raw().indexOf(QByteArray::fromHex("040401FF01FF00FF"));
    QVERIFY(at >= 0);
    const QByteArray sent = l.server.raw().mid(at, 19);
    // Size 00 05; PassEncode("a"), code 3, PassEncode("b"): 2 + 1 + 2; one pad byte; end mark.
    QCOMPARE(sent.mid(8, 2), QByteArray::fromHex("0005"));
    QCOMPARE(sent.at(12), '\x03');
    QCOMPARE(sent.mid(15, 4), QByteArray::fromHex("FF0505"));
    QCOMPARE(l.server.all(PacketKind::PasswordBRequest).first().Buffer.size(), 5);
    // No reply: the window says so and stays; the sender name is the name typed.
    QTRY_COMPARE(l.console.message(), QStringLiteral("Password Response Not Received!"));
    QVERIFY(form.isVisible());
    QCOMPARE(l.state().ConsoleUserName, QByteArray("a"));
    QCOMPARE(l.w->Label1->caption(), QStringLiteral("a"));
}

void LinkConsoleTest::oneLoginAtATime()
{
    Linked l;
    QVERIFY(l.start({}, [](Cuebird &w) { w.setLoginWaitLimits(1500, 1500); }));
    LoginForm &form = l.w->loginForm();
    form.show();
    form.setLoginText(QStringLiteral("Al"));
    form.PasswordTextBox->setText(QStringLiteral("pw"));
    int nestedAt = -1;
    bool asked = false;
    // Pressed again while the first press waits for its reply, and the reconnect too: from the
    // event loop, once the server has the first login request.
    connect(&l.server, &CaptureServer::packetReceived, l.w, [&](PacketKind kind) {
        if (kind != PacketKind::PasswordBRequest || asked)
            return;
        asked = true;
        QTimer::singleShot(0, l.w, [&] {
            nestedAt = int(l.server.all(PacketKind::PasswordBRequest).size());
            form.ConnectButton_Click();
            l.w->MyMsgbox_ReconnectButton_Click();
        });
    });
    form.ConnectButton_Click();
    QCOMPARE(nestedAt, 1);
    QCOMPARE(l.server.all(PacketKind::PasswordBRequest).size(), 1);
    QVERIFY(!l.w->loginInProgress());
}

void LinkConsoleTest::forcedGroupChangeDuringARebuildLogsInAtOnce()
{
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    // The change comes due while the status reply after it rebuilds the rows and lets events
    // run: all three packets arrive together and are handled in one turn.
    w.timForceGroupChange->setInterval(0);
    QSignalSpy changes(w.timForceGroupChange, &QTimer::timeout);
    // Twenty lines: the screen takes the other skin, behind its Standby pause.
    QByteArray twenty;
    for (int k = 1; k <= 20; ++k)
        twenty += QByteArray::number(k) + '\x03';
    l.server.sendRaw(
        wire(PacketKind::StudioNamesReply, "Studio A\x03Studio B\x03") +
        wire(PacketKind::FirstUnblockedReply, {}, 255, 2) +
        wire(PacketKind::StudioStatusReply, twenty + "True\x03True\x03True\x03True\x03"));
    // The change's login gets its answer and registers for the new group; a login held until
    // the turn had ended would say "Password response not received!" instead.
    const auto registeredFor2 = [&] {
        for (const CommandPacket &p : l.server.all(PacketKind::StudioRegister))
            if (p.GroupNo == 2)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(registeredFor2() || !l.console.message().isEmpty(), 60000);
    QCOMPARE(l.console.message(), QString());
    QVERIFY(registeredFor2());
    QCOMPARE(l.state().CurrentStudioGroup, qint16(2));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(l.state().NumLines, qint16(20));
}

void LinkConsoleTest::dumpsOfSentAndReceivedPackets()
{
    Linked l;
    QVERIFY(l.start(QStringLiteral("D")));
    l.server.send(packet(PacketKind::LineStatusTable, NoLines));
    QTRY_COMPARE(l.state().LineStatusString, NoLines);
    QTRY_VERIFY(l.debugLog().contains("\t\t\tBuffer " + NoLines));
    const QByteArray log = l.debugLog();
    // The received table: the fields after three tabs, then an empty line.
    QVERIFY(log.contains("\t\t\tCMD 127\r\n\t\t\tLineNo 255\r\n\t\t\tGroupNo 1\r\n\t\t\tAltInfo "
                         "255\r\n\t\t\tConsole 255\r\n\t\t\tBank 255\r\n\t\t\tSize 0 30\r\n\t\t\t"
                         "Buffer " +
                         NoLines + "\r\n\r\n"));
    // The registration as sent.
    QVERIFY(log.contains(QByteArray::fromHex("040402FF0100 00FF00000505").replace(' ', "") +
                         "\r\nCMD 2\r\nLineNo 255\r\nGroupNo 1\r\nAltInfo 0\r\nConsole 0\r\n"
                         "Bank 255\r\nSize 0 0\r\nBuffer \r\n\r\n"));
    // The login request shows a byte count, never the scrambled credentials.
    QVERIFY(log.contains("CMD 21\r\nLineNo 255\r\nGroupNo 1\r\nAltInfo 255\r\nConsole 0\r\n"
                         "Bank 255\r\nSize 0 0\r\nBuffer [0 bytes]\r\n"));
    const QString window = DebugWindow()->Text1->toPlainText();
    QVERIFY(window.contains(QStringLiteral("\t\t\tSize 0 30\n\t\t\tBuffer ") + FromAnsi(NoLines)));
}

void LinkConsoleTest::studioNames_data()
{
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<int>("itemsBefore");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("talent");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("caption");

    QTest::newRow("three names on five items")
        << QByteArray("A\x03"
                      "B\x03"
                      "C\x03")
        << 5 << 2 << false << QStringList{"A", "B", "C"} << 1
        << QStringLiteral("Cuebird - Producer      Studio #2 - B      ");
    QTest::newRow("talent wording kept")
        << QByteArray("Morning Show\x03"
                      "Newsroom\x03")
        << 1 << 1 << true << QStringList{"Morning Show", "Newsroom"} << 0
        << QStringLiteral("Cuebird - Talent        Studio #1 - Morning Show      ");
    QTest::newRow("group past the names: nothing checked")
        << QByteArray("A\x03"
                      "B\x03"
                      "C\x03")
        << 1 << 4 << false << QStringList{"A", "B", "C"} << -1
        << QStringLiteral("Cuebird - Producer      Studio #4 -       ");
    QTest::newRow("last name without its code 3 taken as it is")
        << QByteArray("A\x03"
                      "B")
        << 1 << 1 << false << QStringList{"A", "B"} << 0
        << QStringLiteral("Cuebird - Producer      Studio #1 - A      ");
    QTest::newRow("no names: nothing changes")
        << QByteArray() << 3 << 1 << false << QStringList{"1", "2", "3"} << 0
        << QStringLiteral("unchanged");
}

void LinkConsoleTest::studioNames()
{
    QFETCH(QByteArray, names);
    QFETCH(int, itemsBefore);
    QFETCH(int, group);
    QFETCH(bool, talent);
    QFETCH(QStringList, captions);
    QFETCH(int, checked);
    QFETCH(QString, caption);
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    MenuItem *groupMenu = w.StudioGr[0]->parentMenu();
    w.StudioGr[0]->setCaption(QStringLiteral("1"));
    for (int k = 1; k < itemsBefore; ++k)
        w.StudioGr.append(
            w.addMenuItem(QStringLiteral("StudioGr"), QString::number(k + 1), groupMenu, k));
    for (int k = 0; k < w.StudioGr.size(); ++k)
        w.StudioGr[k]->setChecked(k == 0 && checked == 0);
    l.state().CurrentStudioGroup = qint16(group);
    w.setWindowTitle(talent ? QStringLiteral("Cuebird - Talent") : QStringLiteral("Cuebird"));
    const QString before = w.windowTitle();
    l.server.send(packet(PacketKind::StudioNamesReply, names));
    QVERIFY(syncConsole(l.server, *l.w));

    QStringList seen;
    for (MenuItem *item : w.StudioGr)
        seen.append(item->caption());
    QCOMPARE(seen, captions);
    for (int k = 0; k < w.StudioGr.size(); ++k)
        QCOMPARE(w.StudioGr[k]->isChecked(), k == checked);
    QCOMPARE(w.windowTitle(), caption == QLatin1String("unchanged") ? before : caption);
    if (!names.isEmpty()) {
        ComboBox *selector = w.displayOptionForm().MessageGroupSelector;
        QCOMPARE(selector->listCount(), captions.size());
        QCOMPARE(selector->listIndex(), checked);
        QCOMPARE(l.state().LastReplyCode, 6);
    }
}

void LinkConsoleTest::podType_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("producer");
    QTest::addColumn<int>("podType");
    QTest::addColumn<bool>("remoteNextChecked");
    QTest::addColumn<bool>("remoteNextEnabled");
    QTest::addColumn<bool>("mitelShown");
    QTest::addColumn<bool>("orbitShown");

    QTest::newRow("1, talent") << QByteArray("1") << false << 1 << true << true << true << false;
    QTest::newRow("3, producer") << QByteArray("3") << true << 3 << false << false << true << false;
    QTest::newRow("2") << QByteArray("2") << false << 2 << false << false << true << false;
    QTest::newRow("4") << QByteArray("4") << false << 4 << false << false << false << true;
    QTest::newRow("not a number") << QByteArray("x") << false << 0 << true << false << false
                                  << true;
}

void LinkConsoleTest::podType()
{
    QFETCH(QByteArray, type);
    QFETCH(bool, producer);
    QFETCH(int, podType);
    QFETCH(bool, remoteNextChecked);
    QFETCH(bool, remoteNextEnabled);
    QFETCH(bool, mitelShown);
    QFETCH(bool, orbitShown);
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    w.ScreenerMode->setChecked(producer);
    w.RemoteNext->setChecked(true);
    w.RemoteNext->setEnabled(false);
    w.MitelOption->setVisible(false);
    w.OrbitPhoneMenu->setVisible(true);
    QCOMPARE(w.Shape1->fillColor(), QColor(255, 0, 0));
    l.server.send(packet(PacketKind::PodTypeReply, type));
    QTRY_COMPARE(l.state().LastReplyCode, 7);
    QCOMPARE(l.state().StudioPodType, qint16(podType));
    QCOMPARE(w.RemoteNext->isChecked(), remoteNextChecked);
    QCOMPARE(w.RemoteNext->isEnabled(), remoteNextEnabled);
    QCOMPARE(w.MitelOption->isVisible(), mitelShown);
    QCOMPARE(w.OrbitPhoneMenu->isVisible(), orbitShown);
    // Type 4 asks the phone system for its phone sets 100 ms later.
    QCOMPARE(w.GetPhones->interval(), 100);
    if (podType == 4)
        QVERIFY(l.server.waitForPacket(PacketKind::OrbitPhoneListRequest));
    else
        QVERIFY(!w.GetPhones->isActive() &&
                l.server.all(PacketKind::OrbitPhoneListRequest).isEmpty());
    // Whatever the type: the lamp, the confirmation and the watchdog.
    QCOMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    QVERIFY(l.state().LinkConfirmed);
    QVERIFY(w.SyncTimeTimer->isActive());
}

void LinkConsoleTest::lineNames_data()
{
    QTest::addColumn<bool>("option");
    QTest::addColumn<QByteArray>("names");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("labels");

    const QByteArray numbers = QByteArray("1         2         00        ");
    QTest::newRow("numbers as names")
        << true << numbers << 350 << QStringLiteral("#") << QStringList{"1", "2", "00"};
    QTest::newRow("a 7-character name")
        << true << QByteArray("Hotline   Talk 1    ") << 950 << QStringLiteral("Line")
        << QStringList{"Hotline", "Talk 1", ""};
    QTest::newRow("option off") << false << QByteArray("Hotline   Talk 1    ") << 350
                                << QStringLiteral("#") << QStringList{"1", "2", "3"};
}

void LinkConsoleTest::lineNames()
{
    QFETCH(bool, option);
    QFETCH(QByteArray, names);
    QFETCH(int, width);
    QFETCH(QString, header);
    QFETCH(QStringList, labels);
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    l.state().NumLines = 3;
    w.PodLineNumMenu->setChecked(option);
    l.server.send(packet(PacketKind::LineNumbersReply, names));
    QTRY_COMPARE(l.state().LastReplyCode, 8);
    QCOMPARE(l.state().LineNumberColumnWidth, qint16(width));
    QCOMPARE(w.CaptionLabel(0)->caption(), header);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(w.LineNumb(i)->caption(), labels.at(i));
        QCOMPARE(w.LineNumb(i)->alignment(), width > 350 ? TextAlign::Left : TextAlign::Center);
    }
    // The columns were arranged for the new width: the status column follows the names.
    QCOMPARE(w.LineNumb(0)->width(), double(width - 80));
    QCOMPARE(w.LineStatus(0)->left(), w.LineNumb(0)->left() + width - 80 + 10);
}

void LinkConsoleTest::studioStatusAndTimes()
{
    Linked l;
    QVERIFY(l.start(QStringLiteral("D")));
    Cuebird &w = *l.w;
    DisplayOptionForm &options = w.displayOptionForm();
    l.server.send(packet(PacketKind::StudioStatusReply, "3\x03"
                                                        "0\x03"
                                                        "True\x03"
                                                        "False\x03"
                                                        "True\x03"
                                                        "False\x03"));
    QTRY_COMPARE(l.state().LastReplyCode, 3);
    QCOMPARE(l.state().NumLines, qint16(2));
    QCOMPARE(options.LineCheck(0)->value(), 1);
    QVERIFY(options.LineCheck(0)->isEnabled());
    QCOMPARE(options.LineCheck(1)->value(), 0);
    QVERIFY(!options.LineCheck(1)->isEnabled());
    QCOMPARE(options.KappaCheck(0)->value(), 1);
    QCOMPARE(options.KappaCheck(1)->value(), 0);
    QVERIFY(w.MitelPhone1->isEnabled() && w.MitelPhone1->isChecked());
    QVERIFY(!w.MitelPhone2->isEnabled() && !w.MitelPhone2->isChecked());
    // The screen rebuilt for two lines: one shown, the design's rows past them hidden.
    QCOMPARE(l.state().VisibleRows, qint16(1));
    QVERIFY(w.DataRow(0)->isVisible());
    QVERIFY(!w.DataRow(1)->isVisible());
    QVERIFY(!w.DataRow(2)->isVisible() && !w.OnKappa1(9)->isVisible());

    // "ERROR" and a text that is no status change nothing; the second is traced.
    l.server.send(packet(PacketKind::StudioStatusReply, "ERROR"));
    l.server.send(packet(PacketKind::StudioStatusReply, "3\x03"
                                                        "True\x03"));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(l.state().NumLines, qint16(2));
    QCOMPARE(l.debugLog().count("DisplayOptionForm_GetStudioStat Error - "), 1);

    // The server's clock 60 s ahead of the console's: starts move back by 60 s. The clock tick
    // is stopped, so the running times it writes do not hide what the reply emptied.
    w.Timer1->stop();
    l.clock.setNow(QDateTime(QDate(2026, 12, 14), QTime(10, 30, 0)));
    l.state().LineStart[1] = "08:00:00";
    w.LineTime(0)->setCaption(QStringLiteral("0:01:00"));
    w.LineStatus(1)->setCaption(QStringLiteral("Held"));
    const QByteArray started = FormatDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 0, 5)));
    const QByteArray serverNow = FormatDateTime(QDateTime(QDate(2026, 12, 14), QTime(10, 31, 0)));
    QSignalSpy passes(w.Timer4, &QTimer::timeout);
    // The display pass the reply arms is held back until the captions have been read.
    const int passInterval = w.Timer4->interval();
    w.Timer4->stop();
    w.Timer4->setInterval(600000);
    l.server.send(packet(PacketKind::TimesReply, started + "\x03\x03" + serverNow + "\x03"));
    QTRY_COMPARE(l.state().LastReplyCode, 5);
    QCOMPARE(l.state().LineStart[0], QByteArray("09:59:05"));
    QCOMPARE(l.state().LineStart[1], QByteArray("08:00:00"));
    QCOMPARE(w.LineTime(0)->caption(), QString());
    QCOMPARE(w.LineStatus(1)->caption(), QString());
    QVERIFY(w.Timer4->isActive());
    w.Timer4->setInterval(passInterval);
    // The display pass follows; keeping the starts just fetched, it lowers the flag.
    QTRY_VERIFY(passes.count() > 0);
    QTRY_VERIFY(!l.state().FirstRefreshPending);
    QCOMPARE(l.state().LineStart[0], QByteArray("09:59:05"));

    // Times that do not fit the line count change no start; an empty text only empties.
    l.server.send(packet(PacketKind::TimesReply, started + "\x03" + serverNow + "\x03"));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(l.state().LineStart[0], QByteArray("09:59:05"));
    QCOMPARE(l.debugLog().count("DisplayOptionForm_GetTheTimes Error - "), 1);
}

void LinkConsoleTest::pushes()
{
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    const QByteArray identity = ToAnsi(l.state().ClientIdentity);
    QVERIFY(!identity.isEmpty());
    const QByteArray data = QByteArray("other\x02"
                                       "Al\x02"
                                       "1 Main St\x02"
                                       "Springfield\x02"
                                       "IL\x02"
                                       "62701\x02"
                                       "555-0100\x02"
                                       "WXYZ-FM-LONG\x02"
                                       "M\x02"
                                       "First time\x02"
                                       "VIP\x02"
                                       "extra\x02");

    // Another console's caller data, a twelfth field and all: shown on row 3, fitted.
    l.server.send(packet(PacketKind::CallerDataPush, data, 3));
    QTRY_COMPARE(w.LineName(3)->caption(), QStringLiteral("Al"));
    QCOMPARE(w.LineStation(3)->caption(), QStringLiteral("WXYZ-FM-LO"));
    QCOMPARE(w.LineBand(3)->caption(), QStringLiteral("M     "));
    QCOMPARE(w.LineUser(3)->caption(), QStringLiteral("VIP").leftJustified(100));
    QCOMPARE(w.LineComments(3)->caption(), QStringLiteral("First time"));
    QCOMPARE(l.state().LastReplyCode, 2);

    // The console's own caller data coming back is left alone.
    QByteArray own = data;
    own.replace(0, 5, " " + identity + " ");
    own.replace("Al", "Bo");
    l.server.send(packet(PacketKind::CallerDataPush, own, 3));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(w.LineName(3)->caption(), QStringLiteral("Al"));

    // An empty push clears name, city and comments only.
    l.server.send(packet(PacketKind::CallerDataPush, {}, 3));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(w.LineName(3)->caption(), QString());
    QCOMPARE(w.LineCity(3)->caption(), QString());
    QCOMPARE(w.LineComments(3)->caption(), QString());
    QCOMPARE(w.LineStreetAdd(3)->caption(), QStringLiteral("1 Main St"));

    // A 30-line Pod's held line made ready by caller data, the console's own included. (The
    // clock tick stops first: its next-caller choice would move the mark set here.)
    w.Timer1->stop();
    l.state().StudioPodType = 2;
    l.state().LineStatusChar[5] = 'H';
    l.state().NextCallLine = 5;
    l.server.send(packet(PacketKind::CallerDataPush, own, 5));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(l.state().LineStatusChar.at(5), 'S');
    QCOMPARE(w.LineStatus(5)->caption(), QStringLiteral("Next"));
    QVERIFY(
        l.console.harness().shows(QStringLiteral("DataRow"), 5, QStringLiteral("DataRowGreen")));
    QCOMPARE(l.state().LineTimerOn[5], qint16(1));
    QVERIFY(!l.state().HoldStart[5].isEmpty());
    QVERIFY(l.console.harness().shows(QStringLiteral("CIcon1"), 5, QStringLiteral("YellowIcon")));
    QVERIFY(l.console.harness().shows(QStringLiteral("CIcon2"), 5, QStringLiteral("YellowIcon")));

    // A key event goes to call control, whatever LineNo holds; the string stays. With remote
    // next on, a key other than Next goes back to the Pod unchanged.
    const QByteArray statusBefore = l.state().LineStatusString;
    w.RemoteNext->setChecked(true);
    l.server.send(packet(PacketKind::LineStatusPush, "U12", 4));
    QVERIFY(l.server.waitForPacket(PacketKind::PodCommandPost));
    const CommandPacket echo = l.server.all(PacketKind::PodCommandPost).last();
    QCOMPARE(echo.LineNo, quint8(12));
    QCOMPARE(echo.Buffer, QByteArray("U"));
    QCOMPARE(l.state().LineStatusString, statusBefore);
    w.RemoteNext->setChecked(false);

    // Flash messages: this group's shows the text after the sender, in its colours (red in
    // the low byte); another group's is ignored.
    l.server.send(packet(PacketKind::FlashMessagePush,
                         "255\x02"
                         "65535\x02"
                         "Al\x03"
                         "Al> Call now",
                         255, 1));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(w.Text1->text(), QStringLiteral("Al> Call now"));
    QCOMPARE(w.Text1->backColor(), QColor(255, 0, 0));
    QCOMPARE(w.Text1->foreColor(), QColor(255, 255, 0));
    l.server.send(packet(PacketKind::FlashMessagePush,
                         "0\x02"
                         "0\x02"
                         "Bo\x03"
                         "other",
                         255, 2));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(w.Text1->text(), QStringLiteral("Al> Call now"));

    // The callback object of the bus link writes the same state its own way (a message that
    // follows another within a quarter of a second shows when the quarter is over).
    w.clientCallback().ReturnMessageData("Al\x03"
                                         "Al> hi",
                                         1, 65280, 0);
    QTRY_COMPARE(w.Text1->text(), QStringLiteral("Al> hi"));
    QCOMPARE(w.Text1->backColor(), QColor(0, 255, 0));
    w.clientCallback().ReturnCommand("F00R01", 1);
    QCOMPARE(l.state().LineStatusString, QByteArray("F00R01"));
    w.clientCallback().ReturnCallerData(data, 2);
    QCOMPARE(w.LineName(1)->caption(), QStringLiteral("Al"));
}

void LinkConsoleTest::oneLineReports_data()
{
    QTest::addColumn<QByteArray>("letter");
    QTest::addColumn<int>("podType");
    QTest::addColumn<int>("alt");
    QTest::addColumn<int>("console");
    QTest::addColumn<int>("bank");
    QTest::addColumn<QByteArray>("slot");

    QTest::newRow("P on phone 3") << QByteArray("P") << 1 << 3 << 255 << 255
                                  << QByteArray("\x83"
                                                "04");
    QTest::newRow("P on phone set 2 of the phone system") << QByteArray("P") << 4 << 3 << 2 << 255
                                                          << QByteArray("\x82"
                                                                        "04");
    QTest::newRow("N with bank 1") << QByteArray("N") << 1 << 255 << 255 << 1 << QByteArray("C04");
    QTest::newRow("N") << QByteArray("N") << 1 << 255 << 255 << 255 << QByteArray("N04");
}

void LinkConsoleTest::oneLineReports()
{
    QFETCH(QByteArray, letter);
    QFETCH(int, podType);
    QFETCH(int, alt);
    QFETCH(int, console);
    QFETCH(int, bank);
    QFETCH(QByteArray, slot);
    Linked l;
    QVERIFY(l.start());
    l.state().StudioPodType = qint16(podType);
    l.server.send(packet(PacketKind::LineStatusPush, NoLines));
    l.server.send(packet(PacketKind::LineStatusPush, letter, 4, 1, quint8(alt), quint8(console),
                         quint8(bank)));
    QTRY_COMPARE(l.state().LineStatusString.mid(12, 3), slot);
    QCOMPARE(l.state().LineStatusString.size(), NoLines.size());
}

void LinkConsoleTest::nextCallMarks()
{
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    ConsoleHarness &h = l.console.harness();
    // Only the pushes act on the mark: the clock tick's own choice is stopped. Rows 4 and 6
    // hold calls (a free line is nobody's next call).
    w.Timer1->stop();
    const QByteArray held = "F00F01F02F03H04F05H06F07F08F09";
    l.server.send(packet(PacketKind::LineStatusPush, held));
    QTRY_COMPARE(l.state().LineStatusString, held);
    l.server.send(packet(PacketKind::NextCallPush, {}, 4));
    QTRY_COMPARE(l.state().NextCallLine, qint16(4));
    QVERIFY(l.state().NextCallFixed);
    QCOMPARE(w.LineStatus(4)->caption(), QStringLiteral("Next"));
    QVERIFY(h.shows(QStringLiteral("DataRow"), 4, QStringLiteral("DataRowGreen")));

    // Another group's next call is not this console's.
    l.server.send(packet(PacketKind::NextCallPush, {}, 6, 2));
    // Row 6: the old row gets its look back.
    l.server.send(packet(PacketKind::NextCallPush, {}, 6));
    QTRY_COMPARE(l.state().NextCallLine, qint16(6));
    QVERIFY(h.shows(QStringLiteral("DataRow"), 4, QStringLiteral("DataRowWhite")));
    QVERIFY(w.LineStatus(4)->caption() != QStringLiteral("Next"));

    // None: the marked row too.
    l.server.send(packet(PacketKind::NextCallPush, {}, 255));
    QTRY_COMPARE(l.state().NextCallLine, qint16(-1));
    QVERIFY(h.shows(QStringLiteral("DataRow"), 6, QStringLiteral("DataRowWhite")));
    QVERIFY(w.LineStatus(6)->caption() != QStringLiteral("Next"));
    QVERIFY(l.state().NextCallFixed);
}

// A server that names a free line as the next call (one it kept from before the line went
// free), or a line on the air (a console's mark that crossed the line going on the air): the
// console marks no row, and NEXT TO MAIN and NEXT TO CONF, clicked, send nothing.
void LinkConsoleTest::nextCallOnALineNotWaiting_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("band");
    QTest::newRow("free") << NoLines << QStringLiteral("DataRowWhite");
    QTest::newRow("on the air") << QByteArray("F00F01F02F03N04F05F06F07F08F09")
                                << QStringLiteral("DataRowRed");
}

void LinkConsoleTest::nextCallOnALineNotWaiting()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, band);
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    l.server.send(packet(PacketKind::LineStatusPush, status));
    QTRY_COMPARE(l.state().LineStatusString, status);
    l.server.send(packet(PacketKind::NextCallPush, {}, 4));
    // A flash message after it: once it shows, the next call has been handled.
    l.server.send(packet(PacketKind::FlashMessagePush, "255\x02"
                                                       "65535\x02"
                                                       "Al\x03"
                                                       "after the next call"));
    QTRY_COMPARE(w.Text1->text(), QStringLiteral("after the next call"));
    QCOMPARE(l.state().NextCallLine, qint16(-1));
    QVERIFY(w.LineStatus(4)->caption() != QStringLiteral("Next"));
    QVERIFY(
        l.console.harness().shows(QStringLiteral("DataRow"), 4, band));

    // Clicked where they are drawn; the hybrid key after them is the first command to come.
    const int before = int(l.server.all(PacketKind::PodCommandPost).size());
    for (Control *button :
         {static_cast<Control *>(w.NextButton), static_cast<Control *>(w.NextToConfButton),
          static_cast<Control *>(w.OnKappa1(2))}) {
        QWidget *widget = button->widget();
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(&w, widget->rect().center()));
    }
    QTRY_VERIFY(l.server.all(PacketKind::PodCommandPost).size() > before);
    const QList<CommandPacket> sent = l.server.all(PacketKind::PodCommandPost).mid(before);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).LineNo, quint8(2));
    QCOMPARE(sent.at(0).Buffer.left(1), QByteArray("N"));
}

void LinkConsoleTest::timeSync_data()
{
    QTest::addColumn<int>("serverAhead");
    QTest::addColumn<bool>("synchronise");
    QTest::addColumn<int>("answer"); // ClockSetResult::Outcome
    QTest::addColumn<int>("sets");
    QTest::addColumn<QByteArray>("trace");

    const int done = int(ClockSetResult::Outcome::Done);
    QTest::newRow("1 s ahead") << 1 << true << done << 0 << QByteArray();
    QTest::newRow("1 s behind") << -1 << true << done << 0 << QByteArray();
    QTest::newRow("2 s ahead") << 2 << true << done << 1 << QByteArray();
    QTest::newRow("2 s behind") << -2 << true << done << 1 << QByteArray();
    QTest::newRow("ten hours ahead") << 36000 << true << done << 0 << QByteArray();
    QTest::newRow("option off") << 5 << false << done << 0 << QByteArray();
    QTest::newRow("network time on")
        << 5 << true << int(ClockSetResult::Outcome::NetworkTimeOn) << 1
        << QByteArray("Cuebird_TimeSyncReply Error - The PC clock was not set to the server's "
                      "time: network time is on");
    QTest::newRow("refused") << 5 << true << int(ClockSetResult::Outcome::Refused) << 1
                             << QByteArray("not set to the server's time: this user may not "
                                           "set the clock");
}

void LinkConsoleTest::timeSync()
{
    QFETCH(int, serverAhead);
    QFETCH(bool, synchronise);
    QFETCH(int, answer);
    QFETCH(int, sets);
    QFETCH(QByteArray, trace);
    Linked l;
    QVERIFY(l.start(QStringLiteral("D")));
    Cuebird &w = *l.w;
    const auto outcome = ClockSetResult::Outcome(answer);
    l.setter.setAnswer(outcome, outcome == ClockSetResult::Outcome::NetworkTimeOn
                                    ? QStringLiteral("network time is on")
                                    : QStringLiteral("this user may not set the clock"));
    w.SyncTimeMenu->setChecked(synchronise);
    const QDateTime console(QDate(2026, 12, 14), QTime(23, 59, 59));
    l.clock.setNow(console);
    const QDateTime server = console.addSecs(serverAhead);

    // A tick asks; the answer comes back.
    w.SyncTimeTimer_Timer();
    QVERIFY(l.server.waitForPacket(PacketKind::TimeSyncRequest));
    QCOMPARE(l.server.all(PacketKind::TimeSyncRequest).first().GroupNo, quint8(1));
    QCOMPARE(l.state().SyncMissCount, qint16(1));
    l.server.send(packet(PacketKind::TimeSyncReply, FormatDateTime(server)));
    QTRY_COMPARE(l.state().SyncMissCount, qint16(0));
    QCOMPARE(w.Shape1->fillColor(), QColor(0, 255, 0));
    QVERIFY(l.state().LinkConfirmed);
    QCOMPARE(l.setter.calls().size(), sets);
    if (sets) {
        // One timestamp, date and time of day together (here across midnight), in the
        // background.
        QCOMPARE(l.setter.calls().first().when, server);
        QVERIFY(!l.setter.calls().first().interactive);
    }
    if (!trace.isEmpty())
        QTRY_VERIFY(l.debugLog().contains(trace));
    else
        QVERIFY(!l.debugLog().contains("Cuebird_TimeSyncReply Error"));

    // A reply that gives no date sets nothing.
    l.server.send(packet(PacketKind::TimeSyncReply, "11:00:00 PM"));
    QVERIFY(syncConsole(l.server, *l.w));
    QCOMPARE(l.setter.calls().size(), sets);
}

void LinkConsoleTest::addressWindowChecksThePortFirst()
{
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    w.WinsockMenu->trigger();
    WinsockOptions *options = w.winsockOptionsIfLoaded();
    QVERIFY(options && options->isVisible());
    QCOMPARE(options->Text2->text(), QString::number(l.server.port()));
    for (const QString &port :
         {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("x")}) {
        options->Text2->setText(port);
        options->SockConnect_Click();
        QCOMPARE(l.console.message(),
                 QStringLiteral("The server socket must be a number from 1 to 65535."));
        // The link there is stays: nothing was closed.
        QVERIFY(l.server.hasConsole());
        QCOMPARE(w.Winsock1->state(), 7);
        QVERIFY(options->isVisible());
    }
}

void LinkConsoleTest::withoutAConnection()
{
    Linked l;
    QVERIFY(l.start(QStringLiteral("D")));
    Cuebird &w = *l.w;
    l.w->Winsock1->Close();
    // What was on its way before the close is in before the record is cleared.
    QVERIFY(l.server.waitForDisconnect());
    l.server.clear();

    // A login that cannot even be sent fails as unanswered, never as accepted.
    QCOMPARE(w.PasswordA(false), 2);
    QCOMPARE(w.PasswordB(), 2);
    QTRY_VERIFY(l.debugLog().contains("TextWrit_PasswordA Error - "));
    QVERIFY(l.debugLog().contains("TextWrit_PasswordB Error - "));

    // The login button with no connection (and no change of user) sends nothing: the address
    // window comes instead, and the login window goes.
    LoginForm &form = w.loginForm();
    form.show();
    form.setLoginText(QStringLiteral("Al"));
    l.console.harness().click(form.ConnectButton);
    QVERIFY(!form.isVisible());
    QVERIFY(w.winsockOptionsIfLoaded() && w.winsockOptionsIfLoaded()->isVisible());
    QVERIFY(w.WinsockMenu->isChecked());
    QCOMPARE(l.state().LineStatusString, NoLines);
    QCOMPARE(l.server.raw(), QByteArray());
}

// Linked again to a Linehub that was started anew: the times come before the line states, and
// their reply arms a display pass on the string the link started from. The screened call on
// row 5 is looked for once the states are in: its caller data go back to Linehub, which has
// none, and the call is not logged as ended.
void LinkConsoleTest::keptCallWaitsForTheLinksLineStates()
{
    Linked l;
    // Linehub answers every request for the times, in the order asked: before the
    // reconnection it has read line 5 held for a minute; then, started again, it read the line
    // busy after it started, so when its state began is unknown ("="). A console that handled
    // an answer too late asks again.
    bool startedAgain = false;
    connect(&l.server, &CaptureServer::packetReceived, this, [&](PacketKind kind) {
        if (kind != PacketKind::TimesRequest)
            return;
        const QDateTime now = QDateTime::currentDateTime();
        QByteArray times;
        for (int line = 1; line <= 10; ++line) {
            if (line == 5)
                times += startedAgain ? QByteArray("=") : FormatDateTime(now.addSecs(-60));
            times += '\x03';
        }
        times += FormatDateTime(now) + '\x03';
        l.server.send(PacketKind::TimesReply, times);
    });
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    l.server.send(PacketKind::LineStatusTable, "F00F01F02F03S04F05F06F07F08F09");
    QTRY_COMPARE(l.state().LineStatusChar.at(4), 'S');
    CallerRecordData &record = l.state().CallerRecord[4];
    record.Name = "Eve Moss";
    record.City = "Hull";
    w.LineName(4)->setCaption(QStringLiteral("Eve Moss"));
    w.LineCity(4)->setCaption(QStringLiteral("Hull"));
    QVERIFY(syncConsole(l.server, w));
    l.server.send(PacketKind::LineStatusTable, "F00F01F02F03S04F05F06F07F08F09");
    QTRY_COMPARE(l.state().LineStatusString, QByteArray("F00F01F02F03S04F05F06F07F08F09"));
    QTRY_VERIFY(!l.state().FirstRefreshPending);

    // The registration again, as a reconnection's login sends it: from the string of a
    // studio whose lines are all free.
    l.server.clear();
    l.state().LineStatusString = NoLines;
    QSignalSpy passes(w.Timer4, &QTimer::timeout);
    startedAgain = true;
    w.SockConnecter(0);
    QVERIFY(l.server.waitForPacket(PacketKind::ModeNotice));
    QVERIFY(l.server.waitForPacket(PacketKind::TimesRequest));
    QCOMPARE(w.LineName(4)->caption(), QString());
    QTRY_VERIFY(passes.count() > 0);
    // Its first pushes (no caller data for any line), then the states.
    for (quint8 row = 0; row < 10; ++row)
        l.server.send(packet(PacketKind::CallerDataPush, {}, row));
    l.server.send(PacketKind::LineStatusTable, "F00F01F02F03S04F05F06F07F08F09");
    QTRY_COMPARE(w.LineName(4)->caption(), QStringLiteral("Eve Moss"));
    QCOMPARE(l.state().CallerRecord.at(4).Name, QByteArray("Eve Moss"));
    const auto givenBack = [&] {
        for (const CommandPacket &p : l.server.all(PacketKind::CallerDataPost))
            if (p.LineNo == 4 && p.Buffer.contains("Eve Moss"))
                return true;
        return false;
    };
    QTRY_VERIFY(givenBack());
}

// A change of studio group while Linehub is away: the registration cannot be sent, and the
// watchdog still asks the user to reconnect at its next tick (it stopped for good before).
void LinkConsoleTest::registrationWithoutALinkIsWatched()
{
    Linked l;
    QVERIFY(l.start());
    Cuebird &w = *l.w;
    w.Winsock1->Close();
    QVERIFY(l.server.waitForDisconnect());
    w.SockConnecter(0);
    QTRY_COMPARE_WITH_TIMEOUT(l.console.message(),
                              QStringLiteral("Disconnected from Server - Reconnect?"), 30000);
}

QTEST_MAIN(LinkConsoleTest)
#include "tst_linkconsole.moc"
