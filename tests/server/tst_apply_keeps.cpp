// What an apply of the configuration does not change comes through it: the Pods' line states
// (a ringing or on-air caller never turns into a free line), each studio's caller data, line
// times, flash message and next call, by where each call is wired, whatever the edit did to the
// line numbers. A Pod an apply opens is asked for every port it has.
// Applies go through Linehub's window, "&Configure" then "E&xit", with Pods on simulators.
#include "tests/server/tcpfixture.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/admin/removeform.h"
#include "server/engine/configdatabase.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"

#include "common/datetimetext.h"
#include "common/podprotocol.h"
#include "platform/database.h"
#include "platform/eventwait.h"

#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {
const QByteArray CallerData = "\x02"
                              "Cara Dunn\x02"
                              "Hull\x02"
                              "Roadworks\x02";
const QByteArray Flash = "255\x02"
                         "16777215\x02"
                         "Producer\x03"
                         "Caller on 5 next";

QByteArray slotOf(const QByteArray &status, int port1)
{
    return SlotOf(status, port1);
}

// Everything the test expects to come through an apply.
struct Live {
    QByteArray podA, podB, studioB;
    QByteArray data5, timer5, timer7, timerB1, timerB16;
    QByteArray message;
    qint16 nextCallA = 0;

    static Live now()
    {
        const RunTimeModel &m = Model();
        return {m.pod(1)->Current_Status,
                m.pod(2)->Current_Status,
                m.studio(2)->Current_Status,
                m.line(5)->Line_Data,
                m.line(5)->Timer,
                m.line(7)->Timer,
                m.line(11)->Timer,
                m.line(32)->Timer,
                m.studio(1)->Message,
                m.studio(1)->NextCall};
    }
    bool operator==(const Live &) const = default;
};

// The queries a Pod was sent since its last start-up command (the last opening). What a pass
// or an apply before wrote can still be read from the Pod after its list was cleared.
QList<QByteArray> queriesSinceOpening(const PodsimProcess &pod)
{
    const QList<QByteArray> sent = pod.received();
    QList<QByteArray> queries;
    for (qsizetype k = sent.lastIndexOf("M") + 1; k > 0 && k < sent.size(); ++k) {
        if (sent.at(k).startsWith('Q'))
            queries << sent.at(k);
    }
    return queries;
}

char *toString(const Live &l)
{
    return qstrdup(QByteArray(l.podA + " | " + l.podB + " | " + l.data5 + " | " + l.timer5 +
                              " | " + l.timer7 + " | " + l.timerB1 + " | " + l.timerB16 + " | " +
                              l.message + " | " + QByteArray::number(l.nextCallA))
                       .constData());
}
} // namespace

class ApplyKeepsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();

    void liveStateComesThroughApplies_data();
    void liveStateComesThroughApplies();
    void removingALineKeepsEveryOtherCall();
    void thirtyLinePodIsAskedForEveryPort();
    void podAddedByAnApplyIsAskedFromItsFirstPort_data();
    void podAddedByAnApplyIsAskedFromItsFirstPort();

private:
    // "&Configure", `edit` on the editor, then "E&xit"; true when the apply ran to its end.
    bool applyThroughTheWindow(const std::function<bool(Configure *)> &edit = {});
    TcpFixture fixture_;
};

void ApplyKeepsTest::init()
{
    QVERIFY(fixture_.start());
    fixture_.window().setPasswordRequired(false);
}

void ApplyKeepsTest::cleanupTestCase()
{
    fixture_.stop();
}

bool ApplyKeepsTest::applyThroughTheWindow(const std::function<bool(Configure *)> &edit)
{
    ScriptedPrompter &prompter = fixture_.harness().prompter();
    if (Model().anyClientRegistered())
        prompter.addAnswer(QStringLiteral("yes"));
    prompter.addAnswer(QStringLiteral("text:Robin"));
    fixture_.window().Command1->click();
    Configure *editor = Forms::configureIfLoaded();
    if (!editor || (edit && !edit(editor)))
        return false;
    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
    return waitUntil([] { return !Forms::configureIfLoaded(); }, 60000);
}

void ApplyKeepsTest::liveStateComesThroughApplies_data()
{
    QTest::addColumn<int>("applies");
    QTest::addColumn<int>("gapMs");
    QTest::newRow("one apply") << 1 << 0;
    QTest::newRow("two applies 12 s apart") << 2 << 12000;
    QTest::newRow("three quick applies") << 3 << 0;
}

void ApplyKeepsTest::liveStateComesThroughApplies()
{
    QFETCH(int, applies);
    QFETCH(int, gapMs);
    auto a = fixture_.openConsole();
    auto b = fixture_.openConsole();
    QVERIFY(a && b);
    QVERIFY(TcpFixture::registerFor(*a, 1));
    QVERIFY(TcpFixture::registerFor(*b, 2));

    // Studio A on the 10-line Pod: line 4 rings, line 7 is on the air, line 5 is a screened
    // caller on hold, marked as the next call, with the studio's flash message.
    PodsimProcess &podA = fixture_.podA();
    PodsimProcess &podB = fixture_.podB();
    podA.command("ring 4");
    podA.command("state 7 N");
    podA.command("state 5 H");
    // Studio B on the 30-line Pod: port 00 rings, port 22 (studio line 16) is on the air.
    podB.command("ring 1");
    podB.command("state 22 N");
    QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(1)->Current_Status, 5), QByteArray("H04"),
                              30000);
    QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(2)->Current_Status, 22), QByteArray("N21"),
                              30000);
    QCOMPARE(slotOf(Model().pod(1)->Current_Status, 4), QByteArray("R03"));
    QCOMPARE(slotOf(Model().pod(1)->Current_Status, 7), QByteArray("N06"));
    QCOMPARE(slotOf(Model().pod(2)->Current_Status, 1), QByteArray("R00"));
    a->send(request(PacketKind::CallerDataPost, 1, 4, PacketNone, CallerData));
    a->send(request(PacketKind::FlashMessagePost, 1, PacketNone, PacketNone, Flash));
    a->send(request(PacketKind::NextCallPost, 1, 4));
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->NextCall, qint16(5), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!Model().studio(1)->Message.isEmpty(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().line(5)->Line_Data, CallerData, 30000);
    const Live before = Live::now();
    QVERIFY(!before.timer5.isEmpty() && !before.timer7.isEmpty() && !before.timerB16.isEmpty());
    // A line time set anew by the apply would differ from here on.
    QTRY_VERIFY_WITH_TIMEOUT(
        FormatDateTime(QDateTime::currentDateTime()) != before.timer5, 5000);

    for (int n = 0; n < applies; ++n) {
        if (n > 0 && gapMs > 0)
            waitUntil([] { return false; }, gapMs);
        if (n == applies - 1) {
            podA.clearReceived();
            podB.clearReceived();
        }
        QVERIFY(applyThroughTheWindow());
        // Straight after the apply, before any Pod has answered a query.
        QCOMPARE(Live::now(), before);
    }
    // Each Pod is asked for all its ports, from port 00; every answer repeats what came
    // through, and leaves the lines' times and data as they are.
    QVERIFY(podA.waitForReceived("Q09", 1, 60000));
    QVERIFY(podB.waitForReceived("Q29", 1, 90000));
    const QList<QByteArray> asked = queriesSinceOpening(podA);
    QVERIFY2(asked.value(0) == "Q00", podA.received().join(' ').constData());
    QVERIFY(!podA.received().contains("Q10"));
    QTRY_VERIFY_WITH_TIMEOUT(!fixture_.window().pods()->QueryTimer->isActive(), 10000);
    QCOMPARE(Live::now(), before);

    // A console that registers now sees the calls where they are.
    auto late = fixture_.openConsole();
    QVERIFY(late);
    QVERIFY(TcpFixture::registerFor(*late, 1));
    QCOMPARE(late->all(PacketKind::NextCallPush).value(0).LineNo, quint8(4));
    QCOMPARE(late->all(PacketKind::CallerDataPush).value(4).Buffer, CallerData);
    QCOMPARE(late->all(PacketKind::FlashMessagePush).value(0).Buffer, Flash);
    late->send(request(PacketKind::LineStatusRequest, 1));
    const auto table = late->take(PacketKind::LineStatusTable, 30000);
    QVERIFY(table);
    QCOMPARE(table->Buffer.mid(9, 3), QByteArray("R03"));
    QCOMPARE(table->Buffer.mid(12, 3), QByteArray("H04"));
    QCOMPARE(table->Buffer.mid(18, 3), QByteArray("N06"));
    auto lateB = fixture_.openConsole();
    QVERIFY(lateB);
    QVERIFY(TcpFixture::registerFor(*lateB, 2));
    lateB->send(request(PacketKind::LineStatusRequest, 2));
    const auto tableB = lateB->take(PacketKind::LineStatusTable, 30000);
    QVERIFY(tableB);
    // Studio line 1 on port 00, studio line 16 on port 22.
    QCOMPARE(tableB->Buffer.mid(0, 3), QByteArray("R00"));
    QCOMPARE(tableB->Buffer.mid(45, 3), QByteArray("N21"));
}

// The editor's Remove renumbers every later line, and the Pods' ports follow their lines. Line 4
// (Studio A's port 4, a held caller) is removed: every other call keeps its caller data, its
// time and, in each studio, its place as the next call, under the lines' new numbers; Studio
// B, on the other Pod, is not touched at all. The removed line's caller is on no line.
void ApplyKeepsTest::removingALineKeepsEveryOtherCall()
{
    const QByteArray removed = "\x02" "Rita Moss\x02" "Leeds\x02" "Gone\x02";
    const QByteArray callerB2 = "\x02" "Bea Lamb\x02" "York\x02" "Buses\x02";
    const QByteArray callerB16 = "\x02" "Cal Dorn\x02" "Ely\x02" "Bins\x02";
    auto a = fixture_.openConsole();
    auto b = fixture_.openConsole();
    QVERIFY(a && b);
    QVERIFY(TcpFixture::registerFor(*a, 1));
    QVERIFY(TcpFixture::registerFor(*b, 2));
    // Studio A: held callers on ports 4 and 7 (the next call), one on the air on port 9.
    // Studio B: a held caller on port 14 (its studio line 2, the next call), one on the air on
    // port 22 (its studio line 16).
    PodsimProcess &podA = fixture_.podA();
    PodsimProcess &podB = fixture_.podB();
    podA.command("state 4 H");
    podA.command("state 7 H");
    podA.command("state 9 N");
    podB.command("state 14 H");
    podB.command("state 22 N");
    QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(1)->Current_Status, 9), QByteArray("N08"),
                              30000);
    QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(2)->Current_Status, 22), QByteArray("N21"),
                              30000);
    a->send(request(PacketKind::CallerDataPost, 1, 3, PacketNone, removed));
    a->send(request(PacketKind::CallerDataPost, 1, 6, PacketNone, CallerData));
    a->send(request(PacketKind::NextCallPost, 1, 6));
    b->send(request(PacketKind::CallerDataPost, 2, 1, PacketNone, callerB2));
    b->send(request(PacketKind::CallerDataPost, 2, 15, PacketNone, callerB16));
    b->send(request(PacketKind::NextCallPost, 2, 1));
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(1)->NextCall, qint16(7), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().studio(2)->NextCall, qint16(2), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().line(4)->Line_Data, removed, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().line(7)->Line_Data, CallerData, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().line(24)->Line_Data, callerB2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(Model().line(32)->Line_Data, callerB16, 30000);

    // Each call by the line number it has before the removal, and after it.
    struct Call {
        int before, after;
        QByteArray data, timer;
    };
    QList<Call> calls{{7, 6, {}, {}}, {9, 8, {}, {}}, {24, 23, {}, {}}, {32, 31, {}, {}}};
    for (Call &call : calls) {
        call.data = Model().line(call.before)->Line_Data;
        call.timer = Model().line(call.before)->Timer;
        QVERIFY(!call.timer.isEmpty());
    }
    const QByteArray statusA = Model().pod(1)->Current_Status;
    const QByteArray statusB = Model().studio(2)->Current_Status;
    // A line time set anew by the apply would differ from here on.
    QTRY_VERIFY_WITH_TIMEOUT(FormatDateTime(QDateTime::currentDateTime()) != calls.first().timer,
                             5000);

    QVERIFY(applyThroughTheWindow([](Configure *editor) {
        // Line 4 current in the grid, "&Remove", and the dialog's own "Remove".
        editor->LineGrid->setCurrentIndex(editor->LineGridModel->index(3, 0));
        QTest::mouseClick(editor->RemoveLines, Qt::LeftButton);
        RemoveForm *dialog = editor->removeForm();
        if (!dialog || !dialog->SingleLine->isChecked() ||
            dialog->DBCombo1->currentText() != QStringLiteral("4"))
            return false;
        QTest::mouseClick(dialog->RemoveExit, Qt::LeftButton);
        return waitUntil([editor] { return !editor->removeForm(); }, 30000);
    }));
    QCOMPARE(Model().LineCollection.size(), 39);
    QCOMPARE(Model().pod(1)->LineNum[4], qint16(0));
    QCOMPARE(Model().studio(1)->LiteralLineNum[7], qint16(6));
    QCOMPARE(Model().studio(2)->LiteralLineNum[2], qint16(23));

    // Straight after the apply, and again once every port has answered its query.
    const auto keptEverything = [&] {
        for (const Call &call : calls) {
            const LineItem *line = Model().line(call.after);
            if (!line || line->Line_Data != call.data || line->Timer != call.timer)
                return false;
        }
        for (const auto &line : Model().LineCollection) {
            if (line->Line_Data == removed)
                return false;
        }
        return Model().studio(1)->NextCall == 7 && Model().studio(2)->NextCall == 2 &&
               Model().pod(1)->Current_Status == statusA &&
               Model().studio(2)->Current_Status == statusB;
    };
    QVERIFY(keptEverything());
    QVERIFY(podB.waitForReceived("Q29", 1, 90000));
    QTRY_VERIFY_WITH_TIMEOUT(!fixture_.window().pods()->QueryTimer->isActive(), 10000);
    QVERIFY(keptEverything());

    // Consoles that register now are told each studio's next call and its callers' data.
    auto lateA = fixture_.openConsole();
    auto lateB = fixture_.openConsole();
    QVERIFY(lateA && lateB);
    QVERIFY(TcpFixture::registerFor(*lateA, 1));
    QVERIFY(TcpFixture::registerFor(*lateB, 2));
    QCOMPARE(lateA->all(PacketKind::NextCallPush).value(0).LineNo, quint8(6));
    QCOMPARE(lateB->all(PacketKind::NextCallPush).value(0).LineNo, quint8(1));
    // The caller data pushed for a studio line (from 0); empty where none was pushed.
    const auto pushedData = [](const TcpConsole &console, int line) {
        QByteArray data;
        for (const CommandPacket &push : console.all(PacketKind::CallerDataPush)) {
            if (push.LineNo == line)
                data = push.Buffer;
        }
        return data;
    };
    QCOMPARE(pushedData(*lateA, 6), CallerData);
    QCOMPARE(pushedData(*lateB, 1), callerB2);
    QCOMPARE(pushedData(*lateB, 15), callerB16);
}

void ApplyKeepsTest::thirtyLinePodIsAskedForEveryPort()
{
    // Port 25 of the 30-line Pod rings while no studio uses it: Linehub drops the report.
    PodsimProcess &podB = fixture_.podB();
    podB.command("ring 25");
    podB.command("state 30 N");
    // Studio B takes ports 25 and 30 as its lines 17 and 18; the apply opens the Pod again and
    // its pass asks every port, so the ring and the call on the air show.
    {
        Database db = Database::open(fixture_.harness().path(QStringLiteral("StudioConfig.mdb")));
        db.exec(QStringLiteral("UPDATE StudioDefs SET LineEnabled17 = 25, LineEnabled18 = 30 "
                               "WHERE \"Studio Number\" = 2"));
    }
    podB.clearReceived();
    QVERIFY(applyThroughTheWindow());
    QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(2)->Current_Status, 25), QByteArray("R24"),
                              60000);
    QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(2)->Current_Status, 30), QByteArray("N29"),
                              60000);
    QCOMPARE(slotOf(Model().studio(2)->Current_Status, 17), QByteArray("R24"));
    QCOMPARE(slotOf(Model().studio(2)->Current_Status, 18), QByteArray("N29"));
    // From its first port to its last, each once.
    const QList<QByteArray> queries = queriesSinceOpening(podB);
    QVERIFY2(queries.value(0) == "Q00" && queries.value(29) == "Q29",
             podB.received().join(' ').constData());
}

void ApplyKeepsTest::podAddedByAnApplyIsAskedFromItsFirstPort_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("ringing");
    QTest::newRow("10-line Pod") << 1 << QList<int>{1, 10};
    QTest::newRow("30-line Pod") << 2 << QList<int>{1, 25};
}

void ApplyKeepsTest::podAddedByAnApplyIsAskedFromItsFirstPort()
{
    QFETCH(int, type);
    QFETCH(QList<int>, ringing);
    // A third Pod on COM7, whose lines ring before Linehub knows of it.
    PodsimProcess podC;
    const QString device = podC.start({QStringLiteral("--type"), QString::number(type)});
    QVERIFY(!device.isEmpty());
    // Linehub lets go of the Pod before it ends.
    const auto stopFirst = qScopeGuard([this] { fixture_.stop(); });
    qputenv("COM7", device.toLocal8Bit());
    for (int port1 : ringing)
        podC.command("state " + QByteArray::number(port1) + " R");
    podC.command("dump");
    QTRY_VERIFY_WITH_TIMEOUT(podC.output().contains("STATUS "), 10000);
    for (int port1 : ringing)
        QVERIFY(podC.output().contains('R' + PortDigits(port1)));

    // The configuration gains the Pod, lines 41 on, and a studio on its ringing ports.
    const int ports = PortsOfType(type);
    {
        Database db = Database::open(fixture_.harness().path(QStringLiteral("StudioConfig.mdb")));
        QList<int> lines;
        for (int k = 1; k <= ports; ++k) {
            db.exec(QStringLiteral("INSERT INTO Lines (\"Line Number\", \"Line ID\") "
                                   "VALUES (?, ?)"),
                    {40 + k, QStringLiteral("Line %1").arg(40 + k)});
            lines << 40 + k;
        }
        AddPodRow(db, 3, QStringLiteral("Pod C"), 7, type, lines);
        // A 10-line Pod's studio line j is its port j; on a 30-line Pod, the ports chosen.
        QList<int> studioPorts = ringing;
        if (type == 1) {
            studioPorts.clear();
            for (int k = 1; k <= ports; ++k)
                studioPorts << k;
        }
        AddStudioRow(db, 3, QStringLiteral("Studio C"), 3, studioPorts);
    }
    QVERIFY(applyThroughTheWindow());
    QVERIFY(Model().pod(3));
    QVERIFY(fixture_.window().pods()->isOpen(2));

    // Opened by the apply, it is asked for every port it has, from its first, once each; its
    // rings show from the answers.
    QVERIFY(podC.waitForReceived(QueryMessage(ports), 1, 90000));
    QList<QByteArray> queries;
    for (const QByteArray &m : podC.received()) {
        if (m.startsWith('Q'))
            queries << m;
    }
    QList<QByteArray> pass;
    for (int port1 = 1; port1 <= ports; ++port1)
        pass << QueryMessage(port1);
    QCOMPARE(queries, pass);
    QCOMPARE(podC.received().value(0), QByteArray("M"));
    for (int j = 0; j < ringing.size(); ++j) {
        const int port1 = ringing.at(j);
        QTRY_COMPARE_WITH_TIMEOUT(slotOf(Model().pod(3)->Current_Status, port1),
                                  'R' + PortDigits(port1), 30000);
        if (type == 2)
            QCOMPARE(slotOf(Model().studio(3)->Current_Status, j + 1), 'R' + PortDigits(port1));
    }
    // Every pass over (the other Pods are asked again too), nothing more is asked.
    QTRY_VERIFY_WITH_TIMEOUT(!fixture_.window().pods()->QueryTimer->isActive(), 90000);
    QCOMPARE(podC.receivedCount(QueryMessage(1)), 1);
}

QTEST_MAIN(ApplyKeepsTest)
#include "tst_apply_keeps.moc"
