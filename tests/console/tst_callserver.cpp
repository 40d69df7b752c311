// Call control end to end: a console on TCP (through a relay that keeps what it sends) to the
// built Linehub with the demo station, Pod simulators on its 10-line and 30-line Pods. What a
// press does is read where it ends: in what the Pod received. "Nothing sent" is shown by a
// command sent after it arriving with nothing before it.
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"
#include "tests/server/tcpconsole.h"

#include <QTest>
#include <QTime>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace {

// What a Pod received from the host from a point on, its queries left out.
class PodLog {
public:
    explicit PodLog(PodsimProcess &pod) : m_pod(pod), m_from(int(pod.received().size())) {}
    QList<QByteArray> since() const
    {
        QList<QByteArray> out;
        const QList<QByteArray> all = m_pod.received();
        for (int i = m_from; i < all.size(); ++i) {
            if (!all.at(i).startsWith('Q'))
                out << all.at(i);
        }
        return out;
    }
    // Waits until `message` arrived (counting from the start of the log).
    bool waitFor(const QByteArray &message) const
    {
        return QTest::qWaitFor([&] { return since().contains(message); }, LinkWait);
    }
    void restart() { m_from = int(m_pod.received().size()); }

private:
    PodsimProcess &m_pod;
    int m_from;
};

// A console of studio group `group` on TCP through its own relay to the server.
struct LinkedConsole {
    // `slowReadMs`: the server reads what the console sends after its registration that much
    // later, so the first pushes come before the line states.
    // `heldBack`: the server's packets of that kind reach the console only once the test
    // releases them (`relay.releaseHeld()`).
    LinkedConsole(LinkServer &server, int group, const QString &commandLine = {},
                  int slowReadMs = 0, std::optional<PacketKind> heldBack = {})
    {
        relay.pauseUpAfter(PacketKind::StudioRegister, slowReadMs);
        if (heldBack)
            relay.holdBackFromServer(*heldBack);
        relay.listen(server.port());
        SettingsRecord r = ShellConsole::tcpRecord(relay.port());
        r.StudioGroup = qint16(group);
        console.writeSettings(r);
        w = &console.load(commandLine);
    }
    // Registered and the first display pass done, with no next call in the studio: another
    // console of the studio clears what earlier tests left, and the choice is free again.
    bool ready(LinkServer &server, quint8 group)
    {
        if (!registered())
            return false;
        TcpConsole other;
        if (!joinStudio(other, server.port(), group))
            return false;
        other.send(request(PacketKind::NextCallPost, group, PacketNone));
        return QTest::qWaitFor(
            [&] { return w->state().NextCallLine == -1 && !w->state().NextCallFixed; }, LinkWait);
    }
    // Registered, and the first display pass done.
    bool registered()
    {
        if (!relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait))
            return false;
        if (!QTest::qWaitFor(
                [&] {
                    const ConsoleState &s = w->state();
                    // Free rows show blank; places without a line, nothing.
                    const QByteArray rows = s.LineStatusChar.left(s.NumLines);
                    return s.LineStatusString.size() >= 30 && rows.size() >= 5 &&
                           rows.count(' ') + rows.count('E') + rows.count('\0') == rows.size() &&
                           rows.at(0) == ' ';
                },
                LinkWait)) {
            qWarning() << "rows" << w->state().LineStatusChar << w->state().NumLines;
            return false;
        }
        return true;
    }
    // A real click of the left button in the middle of `button`, found by the window system
    // at that pixel of the main window.
    void click(Control *button)
    {
        QWidget *widget = button->widget();
        const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The rows marked "Next" on the screen.
    QList<int> rowsShowingNext() const
    {
        QList<int> rows;
        for (int i = 0; i < w->state().NumLines; ++i) {
            if (w->LineStatus(i)->caption() == QStringLiteral("Next"))
                rows << i;
        }
        return rows;
    }
    // The next calls the server pushed to this console (255 none).
    QList<quint8> pushedNextCalls() const
    {
        QList<quint8> out;
        for (const CommandPacket &p : relay.serverPackets(PacketKind::NextCallPush))
            out << p.LineNo;
        return out;
    }
    void talent()
    {
        w->StudioMode->setChecked(true);
        w->ScreenerMode->setChecked(false);
    }
    void producer()
    {
        w->StudioMode->setChecked(false);
        w->ScreenerMode->setChecked(true);
        w->MitelPhone1->setChecked(true);
        w->MitelPhone2->setChecked(false);
    }
    bool letterIs(int row, char letter)
    {
        return QTest::qWaitFor([&] { return w->state().LineStatusChar.at(row) == letter; },
                               LinkWait);
    }
    QList<quint8> nextCallLines() const
    {
        QList<quint8> out;
        for (const CommandPacket &p : relay.consolePackets(PacketKind::NextCallPost))
            out << p.LineNo;
        return out;
    }

    LinkRelay relay;
    ShellConsole console;
    Cuebird *w = nullptr;
};

} // namespace

class CallServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void talentKeysAndButtons();
    void lineInUseElsewhere();
    void newsroomLineGoesToItsPort();
    void producerAnswersReadiesAndDrops();
    void producerOnTheThirtyLinePod();
    void producerMarksTheNextCallByHand();
    void nextCallEndsWhenItsLineGoesOnTheAir();
    void nextCallStaysWhileItsCallWaits_data();
    void nextCallStaysWhileItsCallWaits();
    void consolesLinkingDuringAShowKeepTheNextCall_data();
    void consolesLinkingDuringAShowKeepTheNextCall();
    void consoleLinkingWaitsForTheStudiosNextCall();
    void markOnItsWayHoldsAgainstTheConsolesOwnChoice();
    void consoleCatchingUpNamesNoRingingLine();
    void repeatedRingLetsTheNextCallGo_data();
    void repeatedRingLetsTheNextCallGo();
    void nextCaller();
    void remoteNext();
    void closedSocket();

private:
    std::unique_ptr<LinkServer> m_server;
};

void CallServerTest::initTestCase()
{
    m_server = std::make_unique<LinkServer>();
    QVERIFY(m_server->start(false));
}

void CallServerTest::init()
{
    // Every line free: what one test left does not reach the next.
    for (int port = 1; port <= 10; ++port) {
        m_server->pod().command("state " + QByteArray::number(port) + " F");
        m_server->sharedPod().command("state " + QByteArray::number(port) + " F");
    }
}

void CallServerTest::talentKeysAndButtons()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.talent();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    PodLog log(pod);

    // Row 3 rings; the main hybrid's key puts it on the air.
    pod.command("ring 4");
    QVERIFY(c.letterIs(3, 'R'));
    w.OnKappa1_Click(3);
    QVERIFY(log.waitFor("N03"));
    QVERIFY(c.letterIs(3, 'N'));
    // HOLD 1 holds it; the key takes it back; once on the air, the key locks it.
    w.Hold1_Click();
    QVERIFY(log.waitFor("H03"));
    QVERIFY(c.letterIs(3, 'H'));
    log.restart();
    w.OnKappa1_Click(3);
    QVERIFY(log.waitFor("N03"));
    QVERIFY(c.letterIs(3, 'N'));
    w.OnKappa1_Click(3);
    QVERIFY(log.waitFor("L03"));
    QCOMPARE(log.since(), (QList<QByteArray>{"N03", "L03"}));

    // Row 5 rings; the conference key, then DROP 2.
    log.restart();
    pod.command("ring 6");
    QVERIFY(c.letterIs(5, 'R'));
    w.OnKappa2_Click(5);
    QVERIFY(log.waitFor("C05"));
    QVERIFY(c.letterIs(5, 'C'));
    w.Drop2_Click();
    QVERIFY(log.waitFor("F05"));
    QCOMPARE(log.since(), (QList<QByteArray>{"C05", "F05"}));
    pod.command("state 4 F");
    QVERIFY(c.letterIs(3, ' '));
}

void CallServerTest::lineInUseElsewhere()
{
    PodsimProcess &pod = m_server->pod();
    pod.command("state 8 E");
    {
        LinkedConsole c(*m_server, 1);
        QVERIFY(c.ready(*m_server, 1));
        c.talent();
        QVERIFY(c.letterIs(7, 'E'));
        PodLog log(pod);
        c.w->OnKappa1_Click(7);
        c.w->OnKappa2_Click(7);
        // A command after them arrives with nothing before it.
        c.w->OnKappa1_Click(9);
        QVERIFY(log.waitFor("N09"));
        QCOMPARE(log.since(), QList<QByteArray>{"N09"});
        pod.command("state 10 F");
    }
    // Started with "E": the key acts on it.
    LinkedConsole e(*m_server, 1, QStringLiteral("E"));
    QVERIFY(e.ready(*m_server, 1));
    e.talent();
    QVERIFY(e.letterIs(7, 'E'));
    PodLog log(pod);
    e.w->OnKappa1_Click(7);
    QVERIFY(log.waitFor("N07"));
    QCOMPARE(log.since(), QList<QByteArray>{"N07"});
    pod.command("state 8 F");
}

void CallServerTest::newsroomLineGoesToItsPort()
{
    LinkedConsole c(*m_server, 2);
    QVERIFY(c.ready(*m_server, 2));
    c.talent();
    PodLog log(m_server->sharedPod());
    // Newsroom's line 5 is the 30-line Pod's port 9.
    c.w->OnKappa1_Click(4);
    QVERIFY(log.waitFor("N08"));
    // Port 10 carries the other Pod's line 2, whose states Linehub mirrors here.
    QList<QByteArray> sent = log.since();
    sent.removeIf([](const QByteArray &m) { return m.endsWith("09"); });
    QCOMPARE(sent, QList<QByteArray>{"N08"});
    QVERIFY(c.letterIs(4, 'N'));
    m_server->sharedPod().command("state 9 F");
    QVERIFY(c.letterIs(4, ' '));
}

void CallServerTest::producerAnswersReadiesAndDrops()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.producer();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();

    // Row 3 rang a second before row 5: ANSWER NEXT takes row 3 on phone 1 and opens its
    // caller data. (Rows 0 and 1 are left alone: Linehub mirrors their lines to the other Pod
    // and back.)
    pod.command("ring 4");
    QVERIFY(c.letterIs(3, 'R'));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineTime(3)->caption(), QStringLiteral("0:00:01"), LinkWait);
    pod.command("ring 6");
    QVERIFY(c.letterIs(5, 'R'));
    PodLog log(pod);
    w.NextToConfButton_Click();
    QVERIFY(log.waitFor("P03"));
    QCOMPARE(shownForm4Caption(w), QStringLiteral("Caller Data - Line 4"));
    QVERIFY(c.letterIs(3, 'P'));

    // READY: the phone's ready function; the Pod reports the line ready.
    w.NextButton_Click();
    QVERIFY(log.waitFor("P15"));
    QVERIFY(c.letterIs(3, 'S'));

    // Row 5 taken on phone 1, then DROP 1: the phone's drop function.
    w.OnKappa1_Click(5);
    QVERIFY(log.waitFor("P05"));
    QVERIFY(c.letterIs(5, 'P'));
    w.Drop1_Click();
    QVERIFY(log.waitFor("P14"));
    QVERIFY(c.letterIs(5, ' '));
    // Lines 1 and 2 are mirrored to the other Pod: what Linehub sends for them is no command of
    // this console's.
    QList<QByteArray> sent = log.since();
    sent.removeIf([](const QByteArray &m) { return m.endsWith("00") || m.endsWith("01"); });
    QCOMPARE(sent, (QList<QByteArray>{"P03", "P15", "P05", "P14"}));
    pod.command("state 4 F");
    QVERIFY(c.letterIs(3, ' '));
}

void CallServerTest::producerOnTheThirtyLinePod()
{
    LinkedConsole c(*m_server, 2);
    QVERIFY(c.ready(*m_server, 2));
    c.producer();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->sharedPod();
    pod.command("ring 3");
    QVERIFY(c.letterIs(2, 'R'));
    PodLog log(pod);
    w.OnKappa1_Click(2);
    QVERIFY(log.waitFor("P02"));
    QVERIFY(c.letterIs(2, 'P'));
    // The phone functions reach the Pod as they are, not as lines of the studio.
    w.Drop1_Click();
    QVERIFY(log.waitFor("P14"));
    QVERIFY(c.letterIs(2, ' '));
    w.Drop2_Click();
    QVERIFY(log.waitFor("P15"));
    // Lines 1 and 2 of the station are on ports 9 and 10 here too: Linehub mirrors their
    // states from the other Pod, which is no command of this console's.
    QList<QByteArray> sent = log.since();
    sent.removeIf([](const QByteArray &m) { return m.endsWith("08") || m.endsWith("09"); });
    QCOMPARE(sent, (QList<QByteArray>{"P02", "P14", "P15"}));
}

void CallServerTest::producerMarksTheNextCallByHand()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.producer();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    // Row 3 is made ready first (a ready call's time runs from the end of its ring), then row
    // 5: the longest-waiting ready row is marked.
    pod.command("ring 4");
    QVERIFY(c.letterIs(3, 'R'));
    pod.command("state 4 S");
    QVERIFY(c.letterIs(3, 'S'));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(3), LinkWait);
    pod.command("ring 6");
    QVERIFY(c.letterIs(5, 'R'));
    pod.command("state 6 S");
    QVERIFY(c.letterIs(5, 'S'));
    // The hybrid-2 key on row 5 asks the server; its push moves the mark, and the choice
    // leaves it there.
    const int asked = int(c.relay.consolePackets(PacketKind::NextCallPost).size());
    w.OnKappa2_Click(5);
    QVERIFY(c.relay.waitForConsole(PacketKind::NextCallPost, asked + 1, LinkWait));
    QCOMPARE(c.nextCallLines().last(), quint8(5));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(5)->caption(), QStringLiteral("Next"), LinkWait);
    QVERIFY(w.state().NextCallFixed);
    QCOMPARE(w.state().NextCallLine, qint16(5));
    QCOMPARE(w.LineStatus(3)->caption(), QStringLiteral("Ready"));
    QTest::qWait(300);
    QCOMPARE(w.state().NextCallLine, qint16(5));
    // A free row: nothing asked. The ready row 3 after it is the next thing the server hears
    // of.
    w.OnKappa2_Click(8);
    pod.command("ring 10");
    QVERIFY(c.letterIs(9, 'R'));
    w.OnKappa2_Click(3);
    QVERIFY(c.relay.waitForConsole(PacketKind::NextCallPost, asked + 2, LinkWait));
    QCOMPARE(c.relay.consolePackets(PacketKind::NextCallPost).size(), asked + 2);
    QCOMPARE(c.nextCallLines().last(), quint8(3));
    for (const char *cmd : {"state 4 F", "state 6 F", "state 10 F"})
        pod.command(cmd);
    QVERIFY(c.letterIs(9, ' '));
}

// The screener answers a ringing line and sets it ready; it becomes the studio's next call;
// the talent puts it on the air with NEXT TO MAIN and drops it. Linehub lets the next call go
// when the line goes on the air and tells the studio "none", so a console that registers
// after the line went free marks no row, and its NEXT TO MAIN sends nothing. Every press is a
// real click at the button's pixel.
void CallServerTest::nextCallEndsWhenItsLineGoesOnTheAir()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    Cuebird &w = *c.w;
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    PodsimProcess &pod = m_server->pod();
    PodLog log(pod);

    // The screener: ANSWER NEXT takes the line that has rung a second, READY sets it ready.
    w.ScreenerMode_Click();
    QVERIFY(w.ScreenerMode->isChecked() && w.MitelPhone1->isChecked());
    pod.command("ring 4");
    QVERIFY(c.letterIs(3, 'R'));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineTime(3)->caption(), QStringLiteral("0:00:01"), LinkWait);
    c.click(w.NextToConfButton);
    QVERIFY(log.waitFor("P03"));
    QVERIFY(c.letterIs(3, 'P'));
    c.click(w.NextButton);
    QVERIFY(log.waitFor("P15"));
    QVERIFY(c.letterIs(3, 'S'));
    // Ready for a second: the studio's next call, at the server too.
    QTRY_COMPARE_WITH_TIMEOUT(c.rowsShowingNext(), QList<int>{3}, LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(3)), LinkWait);

    // The talent: NEXT TO MAIN, then DROP.
    w.StudioMode_Click();
    log.restart();
    c.click(w.NextButton);
    QVERIFY(log.waitFor("N03"));
    QVERIFY(c.letterIs(3, 'N'));
    // On the air: Linehub lets the next call go and says so.
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(PacketNone)), LinkWait);
    c.click(w.Drop1);
    QVERIFY(log.waitFor("F03"));
    QVERIFY(c.letterIs(3, ' '));
    QCOMPARE(log.since(), (QList<QByteArray>{"N03", "F03"}));

    // A console of the studio registers now: its first push says "none", no row shows "Next",
    // and its NEXT TO MAIN sends nothing (the hybrid key after it arrives alone).
    LinkedConsole late(*m_server, 1);
    QVERIFY(late.relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QVERIFY(late.relay.waitForServer(PacketKind::NextCallPush, 1, LinkWait));
    QCOMPARE(late.pushedNextCalls(), QList<quint8>{PacketNone});
    QVERIFY(QTest::qWaitForWindowExposed(late.w));
    QCOMPARE(late.w->state().NextCallLine, qint16(-1));
    QCOMPARE(late.rowsShowingNext(), QList<int>{});
    log.restart();
    late.click(late.w->NextButton);
    late.click(late.w->NextToConfButton);
    late.click(late.w->OnKappa1(8));
    QVERIFY(log.waitFor("N08"));
    QCOMPARE(log.since(), QList<QByteArray>{"N08"});
    pod.command("state 9 F");
    QVERIFY(late.letterIs(8, ' '));
}

// A producer marks a held call as the studio's next call; then its line takes a state in which
// the call still waits: locked ("Y"), or on a 30-line Pod picked up by a screener ("E"). The
// mark stays: the row keeps "Next" (a locked row shows "Locked"), Linehub tells no console
// "none", and a console of the studio that registers afterwards marks the same row.
void CallServerTest::nextCallStaysWhileItsCallWaits_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<int>("row");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("status");
    QTest::newRow("10-line, Y") << 1 << QByteArray("4") << 3 << 'Y' << QStringLiteral("Locked");
    QTest::newRow("30-line, E") << 2 << QByteArray("3") << 2 << 'E' << QStringLiteral("Next");
}

void CallServerTest::nextCallStaysWhileItsCallWaits()
{
    QFETCH(int, group);
    QFETCH(QByteArray, port);
    QFETCH(int, row);
    QFETCH(char, letter);
    QFETCH(QString, status);
    LinkedConsole c(*m_server, group);
    QVERIFY(c.ready(*m_server, quint8(group)));
    c.producer();
    Cuebird &w = *c.w;
    PodsimProcess &pod = group == 1 ? m_server->pod() : m_server->sharedPod();
    pod.command("state " + port + " H");
    QVERIFY(c.letterIs(row, 'H'));
    w.OnKappa2_Click(row);
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(row)), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(row)->caption(), QStringLiteral("Next"), LinkWait);
    QVERIFY(w.state().NextCallFixed);
    const qsizetype pushes = c.pushedNextCalls().size();

    pod.command("state " + port + ' ' + letter);
    QVERIFY(c.letterIs(row, letter));
    QCOMPARE(w.LineStatus(row)->caption(), status);

    // A console registering now is told the row and marks it; a "none" let go by the report
    // would have reached the first console before.
    LinkedConsole late(*m_server, group);
    QVERIFY(late.relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QVERIFY(late.relay.waitForServer(PacketKind::NextCallPush, 1, LinkWait));
    QCOMPARE(late.pushedNextCalls(), QList<quint8>{quint8(row)});
    QVERIFY(late.letterIs(row, letter));
    QTRY_COMPARE_WITH_TIMEOUT(late.w->state().NextCallLine, qint16(row), LinkWait);
    QCOMPARE(c.pushedNextCalls().size(), pushes);
    QCOMPARE(w.state().NextCallLine, qint16(row));
    QVERIFY(w.state().NextCallFixed);
    QCOMPARE(w.LineStatus(row)->caption(), status);
}

// The producer has marked a held caller as the studio's next call; consoles of the studio link
// one after another, each to a server that reads the rest of its link's requests late, so the
// first pushes, the next call among them, come before the line states. Every console marks the
// producer's choice and posts no choice of its own, with or without another line ready; the
// producer's console keeps its mark.
void CallServerTest::consolesLinkingDuringAShowKeepTheNextCall_data()
{
    QTest::addColumn<bool>("otherReady");
    QTest::newRow("no other line ready") << false;
    QTest::newRow("another line ready") << true;
}

void CallServerTest::consolesLinkingDuringAShowKeepTheNextCall()
{
    QFETCH(bool, otherReady);
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.producer();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    pod.command("state 4 H");
    QVERIFY(c.letterIs(3, 'H'));
    w.OnKappa2_Click(3);
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(3)), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(3)->caption(), QStringLiteral("Next"), LinkWait);
    if (otherReady) {
        pod.command("state 6 S");
        QVERIFY(c.letterIs(5, 'S'));
    }
    const qsizetype pushes = c.pushedNextCalls().size();
    const qsizetype posts = c.nextCallLines().size();

    std::vector<std::unique_ptr<LinkedConsole>> late;
    for (int n = 0; n < 10; ++n) {
        late.push_back(std::make_unique<LinkedConsole>(*m_server, 1, QString(), 400));
        LinkedConsole &l = *late.back();
        QVERIFY(l.relay.waitForServer(PacketKind::NextCallPush, 1, LinkWait));
        QVERIFY(l.relay.waitForServer(PacketKind::LineStatusTable, 1, LinkWait));
        // The push came first, yet the row is marked once the states are in.
        const QList<CommandPacket> down = l.relay.serverPackets();
        qsizetype nextAt = -1, tableAt = -1;
        for (qsizetype i = 0; i < down.size(); ++i) {
            if (nextAt < 0 && down.at(i).kind() == PacketKind::NextCallPush)
                nextAt = i;
            if (tableAt < 0 && down.at(i).kind() == PacketKind::LineStatusTable)
                tableAt = i;
        }
        QVERIFY2(nextAt < tableAt, "the stand-in server was not slow enough");
        QTRY_COMPARE_WITH_TIMEOUT(l.w->state().NextCallLine, qint16(3), LinkWait);
        QVERIFY(l.letterIs(3, 'H'));
        QTRY_COMPARE_WITH_TIMEOUT(l.rowsShowingNext(), QList<int>{3}, LinkWait);
        if (otherReady)
            QVERIFY(l.letterIs(5, 'S'));
    }
    // Every console has ticked many times since it linked: none chose a call of its own.
    for (const auto &l : late) {
        QCOMPARE(l->nextCallLines(), QList<quint8>());
        QCOMPARE(l->w->state().NextCallLine, qint16(3));
        QCOMPARE(l->pushedNextCalls(), QList<quint8>{3});
    }
    QCOMPARE(c.pushedNextCalls().size(), pushes);
    QCOMPARE(c.nextCallLines().size(), posts);
    QCOMPARE(w.state().NextCallLine, qint16(3));
    QVERIFY(w.state().NextCallFixed);
    QCOMPARE(c.rowsShowingNext(), QList<int>{3});
    late.clear();
    pod.command("state 4 F");
    pod.command("state 6 F");
}

void CallServerTest::consoleLinkingWaitsForTheStudiosNextCall()
{
    // The producer marks held line 4 by hand as the studio's next call; then line 6 is made
    // ready, and waits longer than any line.
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.producer();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    pod.command("state 4 H");
    QVERIFY(c.letterIs(3, 'H'));
    w.OnKappa2_Click(3);
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(3)), LinkWait);
    pod.command("state 6 S");
    QVERIFY(c.letterIs(5, 'S'));
    const qsizetype pushes = c.pushedNextCalls().size();

    // A console links; the studio's next call comes behind every other push. Its rows show the
    // ready line waiting for seconds, its clock ticks, and it posts no next caller of its own.
    LinkedConsole late(*m_server, 1, QString(), 0, PacketKind::NextCallPush);
    QVERIFY(late.relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QTRY_VERIFY_WITH_TIMEOUT(late.relay.heldCount() >= 1, LinkWait);
    QVERIFY(late.letterIs(5, 'S'));
    QTRY_VERIFY_WITH_TIMEOUT(
        QTime::fromString(late.w->LineTime(5)->caption(), QStringLiteral("h:mm:ss"))
                .msecsSinceStartOfDay() >= 3000,
        LinkWait);
    QCOMPARE(late.nextCallLines(), QList<quint8>());
    QCOMPARE(late.w->state().NextCallLine, qint16(-1));
    late.relay.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(late.w->state().NextCallLine, qint16(3), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(late.rowsShowingNext(), QList<int>{3}, LinkWait);
    QCOMPARE(late.nextCallLines(), QList<quint8>());
    QCOMPARE(c.pushedNextCalls().size(), pushes);
    QCOMPARE(w.state().NextCallLine, qint16(3));
}

// The producer marks held line 4 by hand just before ready line 6 becomes the longest-waiting
// line, and Linehub's push of the mark reaches the producer's console late. Meanwhile that
// console posts no choice of its own: the mark stays the studio's next call on every console.
void CallServerTest::markOnItsWayHoldsAgainstTheConsolesOwnChoice()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.producer();
    LinkedConsole other(*m_server, 1);
    QVERIFY(other.ready(*m_server, 1));
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    pod.command("state 4 H");
    QVERIFY(c.letterIs(3, 'H'));
    const QList<quint8> postedBefore = c.nextCallLines();

    c.relay.holdBackFromServer(PacketKind::NextCallPush);
    w.OnKappa2_Click(3);
    QTRY_COMPARE_WITH_TIMEOUT(other.w->state().NextCallLine, qint16(3), LinkWait);
    pod.command("state 6 S");
    QVERIFY(c.letterIs(5, 'S'));
    // A ready line is chosen once it has waited a second; this one waits three.
    QTRY_VERIFY_WITH_TIMEOUT(
        QTime::fromString(w.LineTime(5)->caption(), QStringLiteral("h:mm:ss"))
                .msecsSinceStartOfDay() >= 3000,
        LinkWait);
    QCOMPARE(c.nextCallLines(), postedBefore + QList<quint8>{3});

    c.relay.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(c.rowsShowingNext(), QList<int>{3}, LinkWait);
    QCOMPARE(w.state().NextCallLine, qint16(3));
    QCOMPARE(c.nextCallLines(), postedBefore + QList<quint8>{3});
    QCOMPARE(other.w->state().NextCallLine, qint16(3));
    QCOMPARE(other.pushedNextCalls().last(), quint8(3));
    QVERIFY(!other.pushedNextCalls().contains(quint8(5)));
}

// Two consoles of the 30-line Pod's studio; one hears nothing for a while, as one that is
// stopped. Meanwhile a ready line that is not the next call rings, the line that is goes on
// the air, and another line is held: Linehub and the other console act on the ring. The
// stopped console then gets all of it at once, and its one display pass puts the ring off, so
// the ringing row still shows ready there. It names no ringing line as the studio's next call:
// it posts nothing, the other console marks nothing, a console that links is told none; once
// the Pod reports another line ready, every console names that one.
void CallServerTest::consoleCatchingUpNamesNoRingingLine()
{
    LinkedConsole c(*m_server, 2);
    QVERIFY(c.ready(*m_server, 2));
    LinkedConsole other(*m_server, 2);
    QVERIFY(other.registered());
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->sharedPod();
    // Line 1 is ready first and is the choice; line 3 is ready after it.
    pod.command("state 1 S");
    QVERIFY(c.letterIs(0, 'S'));
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(0)), LinkWait);
    pod.command("state 3 S");
    QVERIFY(c.letterIs(2, 'S'));
    const auto waited = [&](int row) {
        const QString time = w.LineTime(row)->caption();
        return !time.isEmpty() && time != QStringLiteral("0:00:00");
    };
    QTRY_VERIFY_WITH_TIMEOUT(waited(2), LinkWait);
    QCOMPARE(w.state().NextCallLine, qint16(0));
    QTRY_COMPARE_WITH_TIMEOUT(other.w->state().NextCallLine, qint16(0), LinkWait);
    const qsizetype posts = c.nextCallLines().size();
    const qsizetype pushes = c.relay.serverPackets(PacketKind::NextCallPush).size();

    c.relay.holdDown(true);
    // The line states Linehub has sent the held console last, by row.
    const auto sent = [&](int row) {
        const QList<CommandPacket> pushed = c.relay.serverPackets(PacketKind::LineStatusPush);
        return pushed.isEmpty() ? '\0' : pushed.last().Buffer.at(row * 3);
    };
    pod.command("state 3 R");
    pod.command("state 1 N");
    QTRY_VERIFY_WITH_TIMEOUT(sent(0) == 'N' && sent(2) == 'R', LinkWait);
    // Linehub let line 1 go with its report.
    QVERIFY(c.relay.waitForServer(PacketKind::NextCallPush, int(pushes) + 1, LinkWait));
    QCOMPARE(c.relay.serverPackets(PacketKind::NextCallPush).last().LineNo, PacketNone);
    // The other console has put the ring off, and acts on it at the next report.
    QTRY_VERIFY_WITH_TIMEOUT(other.w->state().RingDeferred.at(2) != 0 ||
                                 other.w->state().LineStatusChar.at(2) == 'R',
                             LinkWait);
    pod.command("state 4 H");
    QVERIFY(other.letterIs(3, 'H'));
    QVERIFY(other.letterIs(2, 'R'));
    QCOMPARE(other.w->state().NextCallLine, qint16(-1));
    QTRY_COMPARE_WITH_TIMEOUT(sent(3), 'H', LinkWait);
    c.relay.holdDown(false);

    // One pass drew all of it but the ring, which it put off; the clock has ticked since.
    QVERIFY(c.letterIs(3, 'H'));
    QCOMPARE(w.state().LineStatusChar.at(0), 'N');
    QCOMPARE(w.LineStatus(2)->caption(), QStringLiteral("Ready"));
    const QString shown = w.LineTime(2)->caption();
    QTRY_VERIFY_WITH_TIMEOUT(w.LineTime(2)->caption() != shown, LinkWait);
    QCOMPARE(c.nextCallLines().mid(posts), QList<quint8>());
    QCOMPARE(w.state().NextCallLine, qint16(-1));
    QCOMPARE(other.w->state().NextCallLine, qint16(-1));
    QCOMPARE(other.rowsShowingNext(), QList<int>());

    // A console that links now is told none.
    LinkedConsole late(*m_server, 2);
    QVERIFY(late.relay.waitForServer(PacketKind::NextCallPush, 1, LinkWait));
    QCOMPARE(late.pushedNextCalls(), QList<quint8>{PacketNone});
    QVERIFY(late.letterIs(2, 'R'));

    // The Pod's next report: the first console acts on the ring too, and the line made ready
    // is every console's next call.
    pod.command("state 4 S");
    for (LinkedConsole *console : {&c, &other, &late}) {
        QVERIFY(console->letterIs(3, 'S'));
        QVERIFY(console->letterIs(2, 'R'));
    }
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(3)), LinkWait);
    for (LinkedConsole *console : {&c, &other, &late}) {
        QTRY_COMPARE_WITH_TIMEOUT(console->w->state().NextCallLine, qint16(3), LinkWait);
        QTRY_COMPARE_WITH_TIMEOUT(console->rowsShowingNext(), QList<int>{3}, LinkWait);
    }
    QVERIFY(!c.nextCallLines().mid(posts).contains(quint8(2)));
}

void CallServerTest::repeatedRingLetsTheNextCallGo_data()
{
    QTest::addColumn<QByteArray>("waiting");
    QTest::addColumn<QByteArray>("repeat"); // what makes the Pod report the ring again
    // A Pod that repeats its report of the ring on its own.
    QTest::newRow("held, the Pod repeats the ring") << QByteArray("H") << QByteArray("state 1 R");
    QTest::newRow("ready, the Pod repeats the ring") << QByteArray("S") << QByteArray("state 1 R");
    // A report with bad digits: Linehub reads the Pod afresh and asks every port from the
    // first, so the Pod's next report is the answer to the query of the ringing port.
    QTest::newRow("held, the answers to Linehub's queries")
        << QByteArray("H") << QByteArray("send R9X");
    QTest::newRow("ready, the answers to Linehub's queries")
        << QByteArray("S") << QByteArray("send R9X");
}

// On the 30-line Pod a held or ready line that is the studio's next call rings: Linehub puts
// the ring off, as the consoles' display pass does, and keeps the next call. The Pod then
// reports the same ring again: that is the Pod's next report, and the line that still rings is
// no next call. Every console is told none, and a console that links afterwards is never told
// the ringing line. The consoles are plain sockets: they choose nothing themselves.
void CallServerTest::repeatedRingLetsTheNextCallGo()
{
    QFETCH(QByteArray, waiting);
    QFETCH(QByteArray, repeat);
    PodsimProcess &pod = m_server->sharedPod();
    const quint8 group = 2;
    // Newsroom's line 1 is the 30-line Pod's port 1 (on the wire, line 0 and port 00).
    const quint8 line1 = 0;
    TcpConsole producer;
    TcpConsole talent;
    QVERIFY(joinStudio(producer, m_server->port(), group));
    QVERIFY(joinStudio(talent, m_server->port(), group));
    producer.send(request(PacketKind::NextCallPost, group, PacketNone));
    const auto lastNextCall = [](const TcpConsole &console) {
        const QList<CommandPacket> pushed = console.all(PacketKind::NextCallPush);
        return pushed.isEmpty() ? -1 : int(pushed.last().LineNo);
    };
    const auto lineLetter = [](const TcpConsole &console) {
        const QList<CommandPacket> pushed = console.all(PacketKind::LineStatusPush);
        return pushed.isEmpty() ? '\0' : pushed.last().Buffer.at(0);
    };
    QTRY_COMPARE_WITH_TIMEOUT(lastNextCall(talent), int(PacketNone), LinkWait);

    // No query pass is under way: each one begun (the start-up's, a row's before) has asked
    // every port.
    QTRY_VERIFY_WITH_TIMEOUT(pod.receivedCount("Q00") > 0 &&
                                 pod.receivedCount("Q29") == pod.receivedCount("Q00"),
                             90000);
    pod.command("state 1 " + waiting);
    QTRY_COMPARE_WITH_TIMEOUT(lineLetter(talent), waiting.at(0), LinkWait);
    producer.send(request(PacketKind::NextCallPost, group, line1));
    for (TcpConsole *console : {&producer, &talent})
        QTRY_COMPARE_WITH_TIMEOUT(lastNextCall(*console), int(line1), LinkWait);

    // The line rings: put off, it is still the studio's next call.
    pod.command("ring 1");
    for (TcpConsole *console : {&producer, &talent})
        QTRY_COMPARE_WITH_TIMEOUT(lineLetter(*console), 'R', LinkWait);
    QVERIFY(talent.sync());
    QCOMPARE(lastNextCall(talent), int(line1));
    TcpConsole during;
    QVERIFY(joinStudio(during, m_server->port(), group));
    QVERIFY(during.waitForCount(PacketKind::NextCallPush, 1, LinkWait));
    QCOMPARE(during.all(PacketKind::NextCallPush).first().LineNo, line1);
    // A console window that links now shows the line ringing and keeps the studio's next call
    // on it, as every other console does, until Linehub lets it go.
    LinkedConsole window(*m_server, group);
    QVERIFY(window.relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    QVERIFY(window.letterIs(int(line1), 'R'));
    QTRY_COMPARE_WITH_TIMEOUT(window.w->state().NextCallLine, qint16(line1), LinkWait);

    // The Pod reports the same ring again: the next call leaves the ringing line.
    const int asked = pod.receivedCount("Q00");
    pod.command(repeat);
    for (TcpConsole *console : {&producer, &talent, &during})
        QTRY_COMPARE_WITH_TIMEOUT(lastNextCall(*console), int(PacketNone), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(window.w->state().NextCallLine, qint16(-1), LinkWait);
    if (repeat.startsWith("send"))
        QVERIFY(pod.waitForReceived("Q00", asked + 1, LinkWait));

    // A console that links now is told none, and sees the line ringing.
    TcpConsole late;
    QVERIFY(joinStudio(late, m_server->port(), group));
    QVERIFY(late.waitForCount(PacketKind::NextCallPush, 1, LinkWait));
    QCOMPARE(late.all(PacketKind::NextCallPush).first().LineNo, PacketNone);
    late.send(request(PacketKind::LineStatusRequest, group));
    const auto table = late.take(PacketKind::LineStatusTable, LinkWait);
    QVERIFY(table);
    QCOMPARE(table->Buffer.mid(0, 3), QByteArray("R00"));
    // No console was told the ringing line after the repeat.
    QVERIFY(producer.sync() && talent.sync());
    for (TcpConsole *console : {&producer, &talent, &during, &late})
        QCOMPARE(lastNextCall(*console), int(PacketNone));
}

void CallServerTest::nextCaller()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.talent();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    TcpConsole other;
    QVERIFY(joinStudio(other, m_server->port(), 1));
    other.clear();

    // Ready for a second: marked, and the studio's other console is told.
    pod.command("state 4 S");
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(3)->caption(), QStringLiteral("Next"), LinkWait);
    QVERIFY(!w.state().NextCallFixed);
    // (Its own registration brought it the studio's next call as it stood: none.)
    const auto pushed = [&] {
        QList<quint8> lines;
        for (const CommandPacket &p : other.all(PacketKind::NextCallPush))
            lines << p.LineNo;
        return lines.mid(lines.indexOf(quint8(3)));
    };
    QTRY_VERIFY_WITH_TIMEOUT(pushed().startsWith(quint8(3)), LinkWait);

    // NEXT TO CONF, then (marked again) NEXT TO MAIN. On the air the line is no next call
    // any more: Linehub says "none" to the studio, this console included.
    // (Each "none" is awaited here too, so the next mark is not crossed by it.)
    PodLog log(pod);
    const auto nonesHere = [&] { return c.pushedNextCalls().count(quint8(PacketNone)); };
    qsizetype nones = nonesHere();
    w.NextToConfButton_Click();
    QVERIFY(log.waitFor("C03"));
    QVERIFY(c.letterIs(3, 'C'));
    QCOMPARE(w.state().NextCallLine, qint16(-1));
    QTRY_COMPARE_WITH_TIMEOUT(pushed(), (QList<quint8>{3, 255}), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(nonesHere(), nones + 1, LinkWait);
    pod.command("state 4 S");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(3), LinkWait);
    nones = nonesHere();
    w.NextButton_Click();
    QVERIFY(log.waitFor("N03"));
    QCOMPARE(log.since(), (QList<QByteArray>{"C03", "N03"}));
    // On the air: the mark is gone and nothing is sent for it.
    QVERIFY(c.letterIs(3, 'N'));
    QCOMPARE(w.state().NextCallLine, qint16(-1));
    QCOMPARE(w.LineStatus(3)->caption(), QStringLiteral("On Air"));
    QTRY_COMPARE_WITH_TIMEOUT(pushed(), (QList<quint8>{3, 255, 3, 255}), LinkWait);
    QTRY_COMPARE_WITH_TIMEOUT(nonesHere(), nones + 1, LinkWait);

    // Held instead, with no other ready row: the server is told "none". (Linehub's echo of
    // the mark is awaited first: an echo that crossed the hold would come back as a mark.)
    pod.command("state 4 S");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(3), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(c.pushedNextCalls().endsWith(quint8(3)), LinkWait);
    pod.command("state 4 H");
    QVERIFY(c.letterIs(3, 'H'));
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(-1), LinkWait);
    QTRY_VERIFY_WITH_TIMEOUT(c.nextCallLines().endsWith(quint8(255)), LinkWait);
    // Three marks of row 3 and the one "none" from this console; the studio heard the "none"
    // of each time the line went on the air as well.
    QCOMPARE(c.nextCallLines(), (QList<quint8>{3, 3, 3, 255}));
    QTRY_COMPARE_WITH_TIMEOUT(pushed(), (QList<quint8>{3, 255, 3, 255, 3, 255}), LinkWait);
    pod.command("state 4 F");
    QVERIFY(c.letterIs(3, ' '));
}

void CallServerTest::remoteNext()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.talent();
    Cuebird &w = *c.w;
    PodsimProcess &pod = m_server->pod();
    PodLog log(pod);
    w.RemoteNext_Click();
    QVERIFY(log.waitFor("X"));
    w.RemoteNext_Click();
    QVERIFY(log.waitFor("R"));
    QCOMPARE(log.since(), (QList<QByteArray>{"X", "R"}));

    // On, with a marked row: the Pod's Next key puts it on the air; nothing goes back.
    w.RemoteNext_Click();
    pod.command("state 6 S");
    QTRY_COMPARE_WITH_TIMEOUT(w.state().NextCallLine, qint16(5), LinkWait);
    log.restart();
    pod.command("key 5");
    QVERIFY(log.waitFor("N05"));
    QVERIFY(c.letterIs(5, 'N'));
    // Another key goes back exactly.
    pod.command("key 12");
    QVERIFY(log.waitFor("U12"));
    QCOMPARE(log.since(), (QList<QByteArray>{"N05", "U12"}));
    // Off: keys go nowhere.
    w.RemoteNext_Click();
    QVERIFY(log.waitFor("R"));
    log.restart();
    pod.command("key 12");
    pod.command("key 5");
    w.OnKappa1_Click(8);
    QVERIFY(log.waitFor("N08"));
    QCOMPARE(log.since(), QList<QByteArray>{"N08"});
    for (const char *cmd : {"state 6 F", "state 9 F"})
        pod.command(cmd);
    QVERIFY(c.letterIs(5, ' '));
}

void CallServerTest::closedSocket()
{
    LinkedConsole c(*m_server, 1);
    QVERIFY(c.ready(*m_server, 1));
    c.talent();
    c.console.harness().recordTraces();
    // The console's socket is closed.
    c.w->Winsock1->Close();
    QVERIFY(c.relay.waitForConsole(PacketKind::ModeNotice, 1, LinkWait));
    c.w->OnKappa1_Click(2);
    QCOMPARE(c.console.message(),
             QStringLiteral("Cuebird is not currently connected to a server."));
    QVERIFY(c.console.harness().traces().isEmpty());
}

QTEST_MAIN(CallServerTest)
#include "tst_callserver.moc"
