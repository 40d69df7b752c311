// The soak tool's own logic: its checks against made-up station states, and its shows drawn
// from a seed.
#include "bench/soak/soakcheck.h"
#include "bench/soak/soakplan.h"

#include <QRegularExpression>
#include <QTest>

class TestSoakCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checks_data();
    void checks();
    void sameSeedSameShow();
    void showFollowsItsOwnPods();
    void ringAfterHoldIsPutOffOnThirtyLinePod();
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

ConsoleView view(int id, int studio, ConsoleKind kind, const QByteArray &letters, int next = -1)
{
    ConsoleView v;
    v.id = id;
    v.studio = studio;
    v.kind = kind;
    v.answered = true;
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
    QTest::newRow("studio 3 shown from the wrong ports")
        << QList<ConsoleView>{view(1, 3, tcp, "RFFFFFFFFF")} << QStringLiteral("the Pod has");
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
    QTest::newRow("two next calls in one studio")
        << QList<ConsoleView>{view(1, 1, tcp, "FRFHFFFFFN", 3), view(2, 1, tcp, "FRFHFFFFFN", 1)}
        << QStringLiteral("different next calls");
    ConsoleView red = view(1, 1, tcp, "FFFFFFFFFF");
    red.lampGreen = false;
    QTest::newRow("a TCP console not linked and saying so") << QList<ConsoleView>{red} << QString();
    QTest::newRow("a deaf bus console")
        << QList<ConsoleView>{view(1, 1, ConsoleKind::Bus, "FFFFFFFFFF")}
        << QStringLiteral("nothing that says");
    QTest::newRow("a bus console showing old calls")
        << QList<ConsoleView>{view(1, 1, ConsoleKind::Bus, "FRFFFFFFFF")}
        << QStringLiteral("the Pod has");
    ConsoleView silent = view(1, 1, tcp, "");
    silent.answered = false;
    QTest::newRow("a console that does not answer") << QList<ConsoleView>{silent}
                                                    << QStringLiteral("did not answer");
    ConsoleView stopped = view(1, 1, tcp, "");
    stopped.answered = false;
    stopped.stopped = true;
    QTest::newRow("a stopped console is not looked at") << QList<ConsoleView>{stopped}
                                                        << QString();
    QTest::newRow("no letter is a free line")
        << QList<ConsoleView>{view(1, 1, tcp, ".R.H.....N")} << QString();
    QTest::newRow("a 30-line Pod's studio has twenty rows")
        << QList<ConsoleView>{view(1, 2, tcp, "RFFFFFFFFF")} << QStringLiteral("10 rows");
    ConsoleView plain = view(1, 2, ConsoleKind::Plain, "RFFFFFFFFFFFFFFFFFFF");
    plain.nextRow = 5;
    QTest::newRow("a plain console keeps no next call") << QList<ConsoleView>{plain} << QString();
}

void TestSoakCheck::checks()
{
    QFETCH(QList<ConsoleView>, views);
    QFETCH(QString, breaks);
    const QStringList found = checkStation(station(), views);
    const QStringList wanted = breaks.isEmpty() ? QStringList() : breaks.split(u';');
    QCOMPARE(found.size(), wanted.size());
    for (qsizetype k = 0; k < wanted.size(); ++k)
        QVERIFY2(found.at(k).contains(wanted.at(k)), qPrintable(found.at(k)));
}

void TestSoakCheck::sameSeedSameShow()
{
    const auto show = [](quint64 seed) {
        SoakPlan plan(seed);
        QStringList events;
        for (int k = 0; k < 500; ++k)
            events << plan.next().text();
        return events;
    };
    const QStringList first = show(42);
    QCOMPARE(show(42), first);
    QVERIFY(show(43) != first);
    // The show has every kind of event.
    for (int kind = 0; kind < SoakEvent::KindCount; ++kind) {
        const QString name = SoakEvent::kindName(SoakEvent::Kind(kind));
        QVERIFY2(first.filter(QRegularExpression(QStringLiteral("^") + name)).size() > 0,
                 qPrintable(name));
    }
}

void TestSoakCheck::showFollowsItsOwnPods()
{
    // Each Pod event changes the line it names, never to what it already has, and only lines of
    // the studios' ports.
    SoakPlan plan(7);
    QByteArray before[SoakStation::Pods] = {plan.podLetters(1), plan.podLetters(2)};
    for (int k = 0; k < 2000; ++k) {
        const SoakEvent e = plan.next();
        if (e.kind != SoakEvent::PodState)
            continue;
        QCOMPARE(plan.podLetters(e.pod).at(e.port - 1), e.letter);
        QVERIFY(before[e.pod - 1].at(e.port - 1) != e.letter);
        QVERIFY(e.pod == 1 ? e.port <= 10 : (e.port <= 10 || e.port > 20));
        before[e.pod - 1] = plan.podLetters(e.pod);
    }
}


void TestSoakCheck::ringAfterHoldIsPutOffOnThirtyLinePod()
{
    // Studio 3's line 3 (Pod 2 port 23) rings again after a hold: its consoles may show the
    // hold until the Pod's next report, and a plain console, which keeps no display pass, not.
    PodTruth t = station();
    t.letters[1][22] = 'R';
    const QList<ConsoleView> held{view(1, 3, ConsoleKind::TcpTalent, "FFHFFFFFFF..........")};
    QVERIFY(!checkStation(t, held).isEmpty());
    t.ringPutOff[1] = QByteArray(30, '0');
    t.ringPutOff[1][22] = '1';
    QCOMPARE(checkStation(t, held), QStringList());
    QVERIFY(!checkStation(t, {view(101, 3, ConsoleKind::Plain, "FFHFFFFFFFFFFFFFFFFF")}).isEmpty());
    QCOMPARE(checkStation(t, {view(1, 3, ConsoleKind::TcpTalent, "FFRFFFFFFF..........")}),
             QStringList());
}

QTEST_GUILESS_MAIN(TestSoakCheck)
#include "tst_soakcheck.moc"
