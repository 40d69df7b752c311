// The soak tool's own logic: its checks against made-up station states, and its shows drawn
// from a seed.
#include "bench/soak/soakcheck.h"
#include "bench/soak/soakfaults.h"
#include "bench/soak/soakplan.h"

#include <QRegularExpression>
#include <QTest>

// The check slots hand made-up console views to the check functions and look at the breaks that
// come back; the show slots draw events from a SoakPlan and follow the state it keeps. No slot
// leaves anything behind for another.
class TestSoakCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data();
    void checks();
    void sameSeedSameShow();
    void showFollowsItsOwnPods();
    void stoppedConsoleIsLeftAlone();
    void ringAfterHoldIsPutOffOnThirtyLinePod();
    void callerLog_data();
    void callerLog();
    void flashMessage_data();
    void flashMessage();
    void callerOnOwnCall_data();
    void callerOnOwnCall();
    void lastingFaultIsOneBreak();
    void endedOrHeldConsoleIsNotLookedAt();
    void countsArePluralByCount_data();
    void countsArePluralByCount();
};

namespace {

// Studio 1 on Pod 1 (ports 1-10), studio 2 on Pod 2 ports 1-10, studio 3 on Pod 2 ports 21-30.
PodTruth station()
{
    PodTruth t;
    t.letters[0] = "FRFHFFFFFN";
    t.letters[1] = QByteArray("RFFFFFFFFF") + "FFFFFFFFFF" + "FFHFFFFFFF";
    return t;
}

// Makes a console that answers and shows its own studio's group; a test then spoils the one field
// it is about. The row count comes from the letters, so their length matters as much as their
// content. The next call is a row counted from 0, with -1 for none.
ConsoleView view(int id, int studio, ConsoleKind kind, const QByteArray &letters, int next = -1)
{
    ConsoleView v;
    v.id = id;
    v.studio = studio;
    v.kind = kind;
    v.answered = true;
    // A bus console has no green lamp here, so the checks cannot read from the lamp whether it is
    // linked, as they do for a TCP console.
    v.lampGreen = kind != ConsoleKind::Bus;
    v.group = studio;
    v.rows = int(letters.size());
    v.letters = letters;
    v.nextRow = next;
    return v;
}

} // namespace

void TestSoakCheck::checks_data()
{
    QTest::addColumn<QList<ConsoleView>>("views");
    QTest::addColumn<QString>("breaks"); // a word each break holds, ';' between; empty: none

    const auto tcp = ConsoleKind::TcpProducer;
    QTest::newRow("all agree") << QList<ConsoleView>{view(1, 1, tcp, "FRFHFFFFFN", 3),
                                                     view(2, 1, ConsoleKind::TcpTalent,
                                                          "FRFHFFFFFN", 3),
                                                     view(3, 3, tcp, "FFHFFFFFFF..........", 2),
                                                     view(4, 1, ConsoleKind::Bus,
                                                          "FRFHFFFFFN", 3)}
                               << QString();
    QTest::newRow("a held line with caller data is ready on a 30-line Pod")
        << QList<ConsoleView>{view(3, 3, tcp, "FFSFFFFFFF..........")} << QString();
    QTest::newRow("but not on a 10-line Pod")
        << QList<ConsoleView>{view(1, 1, tcp, "FRFSFFFFFN")} << QStringLiteral("the Pod has");
    QTest::newRow("a row the Pod does not have")
        << QList<ConsoleView>{view(1, 1, tcp, "FRFFFFFFFN")} << QStringLiteral("the Pod has");
    // These letters fit Pod 2 from port 1, but studio 3 starts at port 21. Rows 1 and 3 both
    // differ, and still one break is expected for the console.
    QTest::newRow("studio 3 shown from the wrong ports")
        << QList<ConsoleView>{view(1, 3, tcp, "RFFFFFFFFF")} << QStringLiteral("the Pod has");
    // The letters are right for studio 2, so the group, changed after view() has set it from the
    // studio, is the only thing wrong.
    ConsoleView otherGroup = view(1, 2, tcp, "RFFFFFFFFFFFFFFFFFFF");
    otherGroup.group = 3;
    QTest::newRow("another studio's group")
        << QList<ConsoleView>{otherGroup} << QStringLiteral("studio group 3");
    ConsoleView tooMany = view(1, 1, tcp, "FRFHFFFFFNFFFFFFFFFF");
    QTest::newRow("another studio's rows") << QList<ConsoleView>{tooMany}
                                           << QStringLiteral("20 rows");
    QTest::newRow("next call on a free line")
        << QList<ConsoleView>{view(1, 1, tcp, "FRFHFFFFFN", 0)} << QStringLiteral("free");
    QTest::newRow("next call on the air")
        << QList<ConsoleView>{view(1, 1, tcp, "FRFHFFFFFN", 9)} << QStringLiteral("on the air");
    // Row 3 is held and row 1 is ringing, so either would pass alone; only the disagreement
    // between the two consoles is a break.
    QTest::newRow("two next calls in one studio")
        << QList<ConsoleView>{view(1, 1, tcp, "FRFHFFFFFN", 3), view(2, 1, tcp, "FRFHFFFFFN", 1)}
        << QStringLiteral("different next calls");
    // Free rows contradict Pod 1, but a lamp that is not green excuses them. The bus console in
    // the next row shows the same letters without that excuse.
    ConsoleView red = view(1, 1, tcp, "FFFFFFFFFF");
    red.lampGreen = false;
    QTest::newRow("a TCP console not linked and saying so") << QList<ConsoleView>{red} << QString();
    QTest::newRow("a deaf bus console")
        << QList<ConsoleView>{view(1, 1, ConsoleKind::Bus, "FFFFFFFFFF")}
        << QStringLiteral("nothing that says");
    QTest::newRow("a bus console showing old calls")
        << QList<ConsoleView>{view(1, 1, ConsoleKind::Bus, "FRFFFFFFFF")}
        << QStringLiteral("the Pod has");
    // No answer also means no rows, yet just one break may come of it: the missing rows must not
    // be reported on top.
    ConsoleView silent = view(1, 1, tcp, "");
    silent.answered = false;
    QTest::newRow("a console that does not answer") << QList<ConsoleView>{silent}
                                                    << QStringLiteral("did not answer");
    ConsoleView stopped = view(1, 1, tcp, "");
    stopped.answered = false;
    stopped.stopped = true;
    QTest::newRow("a stopped console is not looked at") << QList<ConsoleView>{stopped}
                                                        << QString();
    // A dot passes where the Pod has F; the lines in use still need their letters.
    QTest::newRow("no letter is a free line")
        << QList<ConsoleView>{view(1, 1, tcp, ".R.H.....N")} << QString();
    QTest::newRow("a 30-line Pod's studio has twenty rows")
        << QList<ConsoleView>{view(1, 2, tcp, "RFFFFFFFFF")} << QStringLiteral("10 rows");
    // Row 5 is a free line, which would be a break on a TCP console. The letters are right, so the
    // row tests the next call alone.
    ConsoleView plain = view(1, 2, ConsoleKind::Plain, "RFFFFFFFFFFFFFFFFFFF");
    plain.nextRow = 5;
    QTest::newRow("a plain console keeps no next call") << QList<ConsoleView>{plain} << QString();
}

void TestSoakCheck::checks()
{
    QFETCH(QList<ConsoleView>, views);
    QFETCH(QString, breaks);
    const QStringList found = checkStation(station(), views);
    // Splitting an empty string gives a list with one empty entry, which would ask for one break
    // instead of none.
    const QStringList wanted = breaks.isEmpty() ? QStringList() : breaks.split(u';');
    // Comparing the sizes first makes an extra break fail and keeps found.at(k) in range below.
    // The order counts too: break k must hold word k.
    QCOMPARE(found.size(), wanted.size());
    for (qsizetype k = 0; k < wanted.size(); ++k)
        QVERIFY2(found.at(k).contains(wanted.at(k)), qPrintable(found.at(k)));
}

void TestSoakCheck::sameSeedSameShow()
{
    // Builds a new plan for each call, so the seed is the only thing that can make two shows
    // differ. The events are compared by their full text.
    const auto show = [](quint64 seed) {
        SoakPlan plan(seed);
        QStringList events;
        for (int k = 0; k < 3000; ++k)
            events << plan.next().text();
        return events;
    };
    const QStringList first = show(42);
    QCOMPARE(show(42), first);
    QVERIFY(show(43) != first);
    // The show has every kind of event.
    for (int kind = 0; kind < SoakEvent::KindCount; ++kind) {
        const QString name = SoakEvent::kindName(SoakEvent::Kind(kind));
        // The ^ ties the kind's name to the start of the event text, so a mention further on does
        // not count. The 3000 events must be enough to bring up every kind, rare ones included.
        QVERIFY2(first.filter(QRegularExpression(QStringLiteral("^") + name)).size() > 0,
                 qPrintable(name));
    }
}

void TestSoakCheck::showFollowsItsOwnPods()
{
    // Each Pod event changes the line it names, never to what it already has, and only ports
    // that serve a studio as the applies so far left them.
    SoakPlan plan(7);
    // podLetters() gives the state after the latest event, so the letters from before it are kept
    // by hand: was holds them for the event under test, and before is then moved on for the next
    // one.
    QByteArray before[SoakStation::Pods] = {plan.podLetters(1), plan.podLetters(2)};
    for (int k = 0; k < 2000; ++k) {
        const SoakEvent e = plan.next();
        const QByteArray was[SoakStation::Pods] = {before[0], before[1]};
        before[0] = plan.podLetters(1);
        before[1] = plan.podLetters(2);
        // Caller data typed make the line ready: a Pod report too. A swap after a restart
        // ends a call on a late port of Pod 2 and holds a new one ready.
        if (e.kind == SoakEvent::RestartSwap) {
            QCOMPARE(e.pod, 2);
            QVERIFY(e.port >= 11);
            // The line may be S already, and then the swap leaves the letter as it was. That is
            // why RestartSwap is left out of the test below that the letter must change.
            QVERIFY(QByteArray("FHS").contains(was[1].at(e.port - 1)));
            QCOMPARE(plan.podLetters(2).at(e.port - 1), 'S');
        }
        if (e.kind != SoakEvent::PodState && e.kind != SoakEvent::CallerData &&
            e.kind != SoakEvent::RelinkTyped)
            continue;
        // Caller data may be typed only on a held line, which the event then turns to its own
        // letter.
        if (e.kind != SoakEvent::PodState)
            QCOMPARE(was[e.pod - 1].at(e.port - 1), 'H');
        QCOMPARE(plan.podLetters(e.pod).at(e.port - 1), e.letter);
        QVERIFY(was[e.pod - 1].at(e.port - 1) != e.letter);
        bool served = false;
        // A port counts as served when at least one studio sits on its Pod and lineOf() gives the
        // port a line above 0.
        for (int g = 1; g <= SoakStation::Studios; ++g)
            served = served || (plan.layout().podOf(g) == e.pod && plan.layout().lineOf(g, e.port) > 0);
        QVERIFY(served);
    }
}

void TestSoakCheck::stoppedConsoleIsLeftAlone()
{
    // A stopped console is a frozen machine: between its stop and its continue no event types
    // on it, marks a next call, sends a flash message from it, ends it or stops it again; every
    // stop is continued, a few events later.
    for (quint64 seed : {quint64(7), quint64(27182), quint64(42)}) {
        // The plan, the open stops and the count start anew for each seed, since the consoles of
        // one show have nothing to do with those of another.
        SoakPlan plan(seed);
        QMap<int, int> stoppedAt; // console -> the event of its stop
        int continued = 0;
        for (int k = 0; k < 3000; ++k) {
            const SoakEvent e = plan.next();
            // Carries the seed and the event number into each failure; as a seed gives the same
            // show again, the two are enough to replay it.
            const QString where = QStringLiteral("seed %1 event %2: %3").arg(seed).arg(k).arg(e.text());
            switch (e.kind) {
            case SoakEvent::ConsoleStop:
                QVERIFY2(!stoppedAt.contains(e.console), qPrintable(where));
                stoppedAt.insert(e.console, k);
                break;
            case SoakEvent::ConsoleContinue:
                // Must come before take(), which gives 0 for a console it does not know: the
                // difference would then be k itself, and the test below would nearly always pass.
                QVERIFY2(stoppedAt.contains(e.console), qPrintable(where));
                // take() closes the stop and gives its event number in one step. At least one
                // event must lie between: a stop at 100 may be continued at 102, not at 101.
                QVERIFY2(k - stoppedAt.take(e.console) > 1, qPrintable(where));
                ++continued;
                break;
            // The kinds that act through a console; none may name one that is stopped at that
            // moment.
            case SoakEvent::CallerData:
            case SoakEvent::NextMark:
            case SoakEvent::Flash:
            case SoakEvent::ConsoleEnd:
            case SoakEvent::RestartSwap:
            case SoakEvent::RelinkTyped:
            case SoakEvent::GroupChange:
                QVERIFY2(!stoppedAt.contains(e.console), qPrintable(where));
                break;
            default:
                break;
            }
        }
        // Without this, a show that never stops a console would pass.
        QVERIFY(continued > 0);
        // The show is cut off after 3000 events, so a late stop may still be open, but only one
        // from event 2981 on.
        for (auto it = stoppedAt.cbegin(); it != stoppedAt.cend(); ++it)
            QVERIFY2(it.value() > 3000 - 20, qPrintable(QStringLiteral("console #%1 stays stopped").arg(it.key())));
    }
}

void TestSoakCheck::ringAfterHoldIsPutOffOnThirtyLinePod()
{
    // Studio 3's line 3 (Pod 2 port 23) rings again after a hold: its consoles may show the
    // hold until the Pod's next report, and a plain console, which keeps no display pass, not.
    PodTruth t = station();
    t.letters[1][22] = 'R';
    const QList<ConsoleView> held{view(1, 3, ConsoleKind::TcpTalent, "FFHFFFFFFF..........")};
    // The same view is checked before and after the mark is set, so the mark alone must turn the
    // break into none.
    QVERIFY(!checkStation(t, held).isEmpty());
    // One character a port, laid out like the letters: index 1 is Pod 2, and index 22 its port 23.
    t.ringPutOff[1] = QByteArray(30, '0');
    t.ringPutOff[1][22] = '1';
    QCOMPARE(checkStation(t, held), QStringList());
    QVERIFY(!checkStation(t, {view(101, 3, ConsoleKind::Plain, "FFHFFFFFFFFFFFFFFFFF")}).isEmpty());
    // The mark allows the old letter but does not demand it: a console that already shows the ring
    // is right as well.
    QCOMPARE(checkStation(t, {view(1, 3, ConsoleKind::TcpTalent, "FFRFFFFFFF..........")}),
             QStringList());
}

void TestSoakCheck::callerLog_data()
{
    QTest::addColumn<bool>("ended");
    QTest::addColumn<bool>("sure");
    QTest::addColumn<int>("rows");     // the call's rows in the log; -1 none, told before
    QTest::addColumn<bool>("told");    // its console tells of its caller log
    QTest::addColumn<bool>("stopped"); // its console is stopped
    QTest::addColumn<QString>("broke"); // a word of the break, empty for none

    // A call that has ended needs one row in the log, or word from its console about the log. Two
    // rows are a break even while the call goes on; no row is a break only once it has ended.
    QTest::newRow("ended, logged once") << true << true << 1 << false << false << QString();
    QTest::newRow("ended, not logged") << true << true << 0 << false << false
                                       << QStringLiteral("nothing says so");
    QTest::newRow("ended, not logged, told") << true << true << 0 << true << false << QString();
    QTest::newRow("ended, not logged, told before") << true << true << -1 << false << false
                                                    << QString();
    QTest::newRow("ended, logged twice") << true << true << 2 << false << false
                                         << QStringLiteral("2 times");
    QTest::newRow("going on, not logged yet") << false << true << 0 << false << false << QString();
    QTest::newRow("going on, logged twice") << false << true << 2 << false << false
                                            << QStringLiteral("2 times");
    // Without certainty about the call, the missing row is no break, although it has ended.
    QTest::newRow("not sure") << true << false << 0 << false << false << QString();
    QTest::newRow("its console stopped") << true << true << 0 << false << true << QString();
}

void TestSoakCheck::callerLog()
{
    QFETCH(bool, ended);
    QFETCH(bool, sure);
    QFETCH(int, rows);
    QFETCH(bool, told);
    QFETCH(bool, stopped);
    QFETCH(QString, broke);
    TypedCall call;
    call.console = 1;
    call.studio = 1;
    call.pod = 1;
    call.port = 4;
    call.phone = "555-7";
    call.ended = ended;
    call.sure = sure;
    // A negative row count is not a count: it marks the call as told already and, like 0, leaves
    // its number out of the log.
    call.told = rows < 0;
    ConsoleView v = view(1, 1, ConsoleKind::TcpProducer, "FRFHFFFFFN");
    v.told = told;
    v.stopped = stopped;
    // Another caller's row is in the log each time, so a check that accepted any row in place of
    // 555-7 would miss the "not logged" break.
    QMap<QByteArray, int> logged{{"555-8", 1}};
    if (rows > 0)
        logged.insert(call.phone, rows);
    const QStringList found = checkCallerLog({call}, logged, {v});
    QCOMPARE(found.size(), broke.isEmpty() ? 0 : 1);
    // first() is in range here, because a failed QCOMPARE above has already left the function.
    if (!broke.isEmpty())
        QVERIFY2(found.first().contains(broke), qPrintable(found.first()));
}

void TestSoakCheck::flashMessage_data()
{
    QTest::addColumn<QList<ConsoleView>>("views");
    QTest::addColumn<QString>("broke");

    const QString line = QStringLiteral("Soak> Soak flash 3");
    // Takes the view by value and returns the changed copy, so the views below stay without a
    // message and can be used again in later rows.
    const auto shows = [](ConsoleView v, const QString &text) {
        v.messageLine = text;
        return v;
    };
    const ConsoleView one = view(1, 1, ConsoleKind::TcpTalent, "FRFHFFFFFN");
    const ConsoleView bus = view(2, 1, ConsoleKind::Bus, "FRFHFFFFFN");
    const ConsoleView other = view(3, 2, ConsoleKind::TcpProducer, "RFFFFFFFFFFFFFFFFFFF");
    ConsoleView red = one;
    red.lampGreen = false;
    QTest::newRow("the studio's consoles show it")
        << QList<ConsoleView>{shows(one, line), shows(bus, line), other} << QString();
    QTest::newRow("one does not") << QList<ConsoleView>{shows(one, line), bus}
                                  << QStringLiteral("should show");
    // Studio 1's own console is in order; the break comes from the studio 2 console that shows the
    // same line.
    QTest::newRow("another studio shows it")
        << QList<ConsoleView>{shows(one, line), shows(other, line)}
        << QStringLiteral("studio 1's flash");
    // This console shows no message either, like the bus console two rows up, but its lamp says it
    // is not linked, which excuses it.
    QTest::newRow("a console not linked need not")
        << QList<ConsoleView>{shows(one, line), red} << QString();
}

void TestSoakCheck::flashMessage()
{
    QFETCH(QList<ConsoleView>, views);
    QFETCH(QString, broke);
    const QStringList found = checkFlash(1, QStringLiteral("Soak> Soak flash 3"), views);
    QCOMPARE(found.size(), broke.isEmpty() ? 0 : 1);
    if (!broke.isEmpty())
        QVERIFY2(found.first().contains(broke), qPrintable(found.first()));
}

void TestSoakCheck::callerOnOwnCall_data()
{
    QTest::addColumn<int>("studio");
    QTest::addColumn<QString>("rows");   // the caller data the console's rows show
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("broke");  // a word of the break, empty for none

    // Studio 1's line 4 (Pod 1 port 4) has the caller 555-7 now, 555-3 was typed for the call
    // that ended on it; studio 3's line 3 (Pod 2 port 23) has the caller 555-9.
    QTest::newRow("the caller on their own call")
        << 1 << QStringLiteral("4: Caller 555-7|555-7; ") << true << QString();
    QTest::newRow("the ended call's caller on the new call")
        << 1 << QStringLiteral("4: Caller 555-3|555-3; ") << true
        << QStringLiteral("a call that has ended on that line");
    QTest::newRow("an ended call's caller on a free line")
        << 1 << QStringLiteral("2: Caller 555-3; ") << true
        << QStringLiteral("a call on Pod 1 port 4");
    QTest::newRow("another studio's caller")
        << 1 << QStringLiteral("3: Caller 555-9|555-9; ") << true
        << QStringLiteral("a call on Pod 2 port 23");
    QTest::newRow("that caller in their own studio")
        << 3 << QStringLiteral("3: Caller 555-9|555-9; ") << true << QString();
    QTest::newRow("a caller the soak did not type")
        << 1 << QStringLiteral("4: Caller 555-70|555-70; 5: x555-1y; ") << true << QString();
    QTest::newRow("not linked and saying so")
        << 1 << QStringLiteral("4: Caller 555-3; ") << false << QString();
}

void TestSoakCheck::callerOnOwnCall()
{
    QFETCH(int, studio);
    QFETCH(QString, rows);
    QFETCH(bool, linked);
    QFETCH(QString, broke);
    CallPhones phones;
    // Keys are pod and port, both counted from 1. current has the number of the call on a line
    // now; typedOn has where each number was typed, ended calls included. 555-7 and 555-3 share
    // port 4 there, so only current tells them apart.
    phones.current[{1, 4}] = "555-7";
    phones.current[{2, 23}] = "555-9";
    phones.typedOn = {{"555-7", {1, 4}}, {"555-3", {1, 4}}, {"555-9", {2, 23}}, {"555-1", {1, 1}}};
    // The letters come from the station itself, so the rows' caller data are all that can be
    // wrong.
    ConsoleView v = view(1, studio, ConsoleKind::TcpProducer,
                         station().studioLetters(studio));
    v.lampGreen = linked;
    v.phones = phonesShown(rows);
    const QStringList found = checkCallers(station(), phones, {v});
    QCOMPARE(found.size(), broke.isEmpty() ? 0 : 1);
    if (!broke.isEmpty())
        QVERIFY2(found.first().contains(broke), qPrintable(found.first()));
}

void TestSoakCheck::lastingFaultIsOneBreak()
{
    // Console #1 ends after event 21 and stays ended until event 24; a display fault comes at
    // event 22 and goes at once. Each is new once, and said over once when it has gone.
    FaultLog log;
    // How it ended is told in full once; the lines of its span carry its first line.
    const Finding ended{QStringLiteral("console #1 ended"),
                        QStringLiteral("console #1 ended: exited with status 0\n      its last "
                                       "answers: none")};
    const QString endedLine = QStringLiteral("console #1 ended: exited with status 0");
    const Finding shows{QStringLiteral("console #2 shows \"R\""), QStringLiteral("console #2 shows \"R\"")};
    // The same finding twice in one list is one new break.
    QCOMPARE(log.fresh({ended, ended}).size(), 1);
    // close() takes an event number and the findings still there at it, and returns a line for
    // each fault that has gone. This one is still there, so nothing is said.
    QVERIFY(log.close(21, {ended}).isEmpty());
    QVERIFY(log.fresh({ended}).isEmpty());
    const QList<Finding> at22 = log.fresh({ended, shows});
    QCOMPARE(at22.size(), 1);
    QCOMPARE(at22.first().key, shows.key);
    QVERIFY(log.close(22, {ended, shows}).isEmpty());
    // Gone at event 23 and seen only at 22, so the line names a single event. The other fault was
    // last seen at 23 and gets a span when it goes at 24.
    QCOMPARE(log.close(23, {ended}), QStringList{shows.text + QStringLiteral(", at event 22")});
    QCOMPARE(log.close(24, {}),
             QStringList{endedLine + QStringLiteral(", over events 21-23")});
    QVERIFY(log.stillOpen().isEmpty());
    // The same fault comes back after it was closed, so it opens as a new one; close() alone is
    // enough for that, without a call to fresh().
    QVERIFY(log.close(25, {ended}).isEmpty());
    QCOMPARE(log.stillOpen(),
             QStringList{endedLine + QStringLiteral(", at event 25 and to the end")});
    // Two for the ended console, which came twice, and one for the display fault.
    QCOMPARE(log.count(), 3);
}

void TestSoakCheck::endedOrHeldConsoleIsNotLookedAt()
{
    // A console that ended is told by the soak's program checks, not as a console that does
    // not answer; one held by a SIGSTOP from outside does not answer and says it is stopped.
    PodTruth t = station();
    ConsoleView ended = view(1, 1, ConsoleKind::TcpProducer, "");
    ended.answered = false;
    ended.ended = true;
    QVERIFY(checkStation(t, {ended}).isEmpty());
    // Made from the ended view, so ended has to be cleared, or the console would be passed over
    // and held not tested.
    ConsoleView held = ended;
    held.ended = false;
    held.held = true;
    QCOMPARE(checkStation(t, {held}),
             QStringList{QStringLiteral("console #1 did not answer within 2 s (it is stopped, by "
                                        "a signal from outside the soak)")});
    // Without the flag the break stays and only the remark in brackets goes: held explains a
    // missing answer but does not excuse it, unlike stopped.
    held.held = false;
    QCOMPARE(checkStation(t, {held}),
             QStringList{QStringLiteral("console #1 did not answer within 2 s")});
}

void TestSoakCheck::countsArePluralByCount_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // Zero takes the plural, so a test for more than one would be wrong here.
    QTest::newRow("none") << 0 << QStringLiteral("0 breaks");
    QTest::newRow("one") << 1 << QStringLiteral("1 break");
    QTest::newRow("two") << 2 << QStringLiteral("2 breaks");
}

void TestSoakCheck::countsArePluralByCount()
{
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(counted(count, QStringLiteral("break"), QStringLiteral("breaks")), text);
}

QTEST_GUILESS_MAIN(TestSoakCheck)
#include "tst_soakcheck.moc"
