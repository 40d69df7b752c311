// The line display end to end: a Pod simulator's reports through the built Linehub and the
// console's TCP link to the rows; a ring asks the server to clear nothing (Linehub empties the
// line's caller data itself), so no other console of the studio hears of it.
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/server/tcpconsole.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace {

bool hasEmptyCallerData(const QList<CommandPacket> &packets, quint8 line, quint8 group)
{
    for (const CommandPacket &p : packets) {
        if (p.LineNo == line && p.GroupNo == group && p.Buffer.isEmpty())
            return true;
    }
    return false;
}

} // namespace

class LineServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void podReportsReachTheRows();
    void ringingCallersDataStayWhenAConsoleLinks_data();
    void ringingCallersDataStayWhenAConsoleLinks();
};

void LineServerTest::podReportsReachTheRows()
{
    LinkServer server;
    QVERIFY(server.start(false));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(relay.port()));
    Cuebird &w = console.load();
    ConsoleHarness &h = console.harness();
    QVERIFY(relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusString,
                              QByteArray("F00F01F02F03F04F05F06F07F08F09"), LinkWait);
    // The first pass has drawn the free rows.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(4), ' ', LinkWait);

    // A second console of the studio, whose caller data for line 3 shows on row 2.
    TcpConsole other;
    QVERIFY(joinStudio(other, server.port(), 1));
    other.send(request(PacketKind::CallerDataPost, 1, 2, PacketNone, AlsCallerData));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QStringLiteral("Al"), LinkWait);

    // Line 5 goes on the air on the main hybrid: row 4 turns red.
    server.pod().command("state 5 N");
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(4)->caption(), QStringLiteral("On Air"), LinkWait);
    QCOMPARE(w.state().LineStatusChar.at(4), 'N');
    QVERIFY(h.shows(QStringLiteral("DataRow"), 4, QStringLiteral("DataRowRed")));
    QVERIFY(h.shows(QStringLiteral("CIcon1"), 4, QStringLiteral("RedIcon")));
    QVERIFY(w.CIcon1(4)->isVisible());
    QVERIFY(!w.CIcon2(4)->isVisible());
    QVERIFY(h.shows(QStringLiteral("DataRow"), 3, QStringLiteral("DataRowWhite")));

    // Line 3 rings: yellow icons on row 2, blinking.
    other.clear();
    server.pod().command("ring 3");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LineStatusChar.at(2), 'R', LinkWait);
    QVERIFY(h.shows(QStringLiteral("CIcon1"), 2, QStringLiteral("YellowIcon")));
    QVERIFY(h.shows(QStringLiteral("CIcon2"), 2, QStringLiteral("YellowIcon")));
    QTRY_VERIFY_WITH_TIMEOUT(w.CIcon1(2)->isVisible() && w.CIcon2(2)->isVisible(), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(!w.CIcon1(2)->isVisible(), LinkWait);
    QVERIFY(w.Timer5->isActive());

    // The ring empties the row's labels; the console asks the server for nothing: Linehub
    // emptied line 3's caller data itself when it stored the ring, and pushes the emptied data
    // (nothing else) to every console.
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QString(), LinkWait);
    QVERIFY(!hasEmptyCallerData(relay.consolePackets(PacketKind::CallerDataPost), 2, 1));
    for (const CommandPacket &p : other.all(PacketKind::CallerDataPush))
        QVERIFY(p.LineNo == 2 && p.Buffer.isEmpty());
    // The row on the air kept its look.
    QCOMPARE(w.LineStatus(4)->caption(), QStringLiteral("On Air"));
}

void LineServerTest::ringingCallersDataStayWhenAConsoleLinks_data()
{
    // How the console comes to draw the ringing line: it starts while the line rings, or it
    // changes to the line's studio group while the line rings.
    QTest::addColumn<bool>("changesGroup");
    QTest::newRow("a console started while the line rings") << false;
    QTest::newRow("a console that changes to the studio while the line rings") << true;
}

void LineServerTest::ringingCallersDataStayWhenAConsoleLinks()
{
    // Line 3 rings; another desk types the ringing caller's data. A console that draws the
    // ring late (its first pass after it links) asks Linehub to clear nothing: the data stay
    // at Linehub, on the other desk and on the console itself.
    QFETCH(bool, changesGroup);
    LinkServer server;
    QVERIFY(server.start(false));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    TcpConsole other;
    QVERIFY(joinStudio(other, server.port(), 1));
    std::unique_ptr<ShellConsole> console;
    Cuebird *w = nullptr;
    const auto startConsole = [&] {
        console = std::make_unique<ShellConsole>();
        console->writeSettings(ShellConsole::tcpRecord(relay.port()));
        w = &console->load();
        return relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait);
    };
    const auto changeGroup = [&](int group) {
        DisplayOptionForm &options = w->displayOptionForm();
        options.MessageGroupSelector->setListIndex(group - 1);
        options.ExitCommand_Click();
    };
    if (changesGroup) {
        QVERIFY(startConsole());
        QTRY_VERIFY_WITH_TIMEOUT(w->displayOptionForm().MessageGroupSelector->listCount() >= 2,
                                 LinkWait);
        changeGroup(2);
        QTRY_COMPARE_WITH_TIMEOUT(w->state().CurrentStudioGroup, qint16(2), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(w->Shape1->fillColor(), QColor(0, 255, 0), LinkWait);
    }
    server.pod().command("ring 3");
    QVERIFY(other.waitForCount(PacketKind::LineStatusPush, 1, LinkWait));
    other.send(request(PacketKind::CallerDataPost, 1, 2, PacketNone, AlsCallerData));
    // Its own data come back to it: from here on nothing empties them.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const CommandPacket &p : other.all(PacketKind::CallerDataPush))
                if (p.LineNo == 2 && p.Buffer.contains("Al"))
                    return true;
            return false;
        }(),
        LinkWait);
    other.clear();
    // Linehub has stored the data before the console links to the studio.
    TcpConsole probe;
    QVERIFY(joinStudio(probe, server.port(), 1));
    QTRY_VERIFY_WITH_TIMEOUT(!probe.all(PacketKind::CallerDataPush).isEmpty(), LinkWait);
    if (changesGroup)
        changeGroup(1);
    else
        QVERIFY(startConsole());
    QTRY_COMPARE_WITH_TIMEOUT(w->state().CurrentStudioGroup, qint16(1), LinkWait);
    // The console draws the ring, with the ringing caller's data.
    QTRY_COMPARE_WITH_TIMEOUT(w->state().LineStatusChar.at(2), 'R', LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w->LineName(2)->caption(), QStringLiteral("Al"), LinkWait);
    // A console that joins after it has drawn the ring gets them from Linehub; the other desk
    // never heard them emptied.
    TcpConsole late;
    QVERIFY(joinStudio(late, server.port(), 1));
    QTRY_VERIFY_WITH_TIMEOUT(!late.all(PacketKind::CallerDataPush).isEmpty(), LinkWait);
    bool lateHasThem = false;
    for (const CommandPacket &p : late.all(PacketKind::CallerDataPush))
        lateHasThem = lateHasThem || (p.LineNo == 2 && p.Buffer.contains("Al"));
    QVERIFY(lateHasThem);
    QVERIFY(!hasEmptyCallerData(relay.consolePackets(PacketKind::CallerDataPost), 2, 1));
    QVERIFY(!hasEmptyCallerData(other.all(PacketKind::CallerDataPush), 2, 1));
    QCOMPARE(w->LineName(2)->caption(), QStringLiteral("Al"));
}

QTEST_MAIN(LineServerTest)
#include "tst_lineserver.moc"
