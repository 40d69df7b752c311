// The line display end to end: a Pod simulator's reports through the built Linehub and the
// console's TCP link to the rows, and the ring's clear request reaching the other consoles of
// the studio.
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/server/tcpconsole.h"

#include <QTest>
#include <QTimer>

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

    // The console asked the server to clear line 3's caller data, and the other console of the
    // studio receives the emptied data; so does this one, which empties the row's labels.
    QTRY_VERIFY_WITH_TIMEOUT(
        hasEmptyCallerData(relay.consolePackets(PacketKind::CallerDataPost), 2, 1), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(hasEmptyCallerData(other.all(PacketKind::CallerDataPush), 2, 1),
                             LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QString(), LinkWait);
    // The row on the air kept its look.
    QCOMPARE(w.LineStatus(4)->caption(), QStringLiteral("On Air"));
}

QTEST_MAIN(LineServerTest)
#include "tst_lineserver.moc"
