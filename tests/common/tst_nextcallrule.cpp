/*
 * Checks two yes-or-no rules by table. LetsNextCallGo() is asked with a state letter and a Pod
 * type, PutsOffRing() also with the letter the line showed before. Each row is tried on several
 * Pod types, so one row holds the answer for a 30-line Pod and the answer for the others. Both
 * rules get plain values, with no line or console object behind them.
 */
#include "common/nextcallrule.h"

#include <QTest>

// Every state letter a console can show, on each Pod type: whether the next call on the line
// is let go. Pod types 1, 3 and 4 decide alike; a 30-line Pod (type 2) keeps it on "E". And
// which turns are put off for a look: only a ring after a hold or a ready state on a 30-line Pod.
class TestNextCallRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void letterByPodType_data();
    void letterByPodType();
    void ringPutOff_data();
    void ringPutOff();
};

void TestNextCallRule::letterByPodType_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<bool>("letGoElsewhere"); // on 10-line, 6-line and phone-system studios
    QTest::addColumn<bool>("letGoOnThirtyLine");

    // clang-format off
    QTest::newRow("N on the air")            << 'N' << true  << true;
    QTest::newRow("C on the air")            << 'C' << true  << true;
    QTest::newRow("R ringing")               << 'R' << true  << true;
    QTest::newRow("F free")                  << 'F' << true  << true;
    QTest::newRow("B busied")                << 'B' << true  << true;
    // E is the one row with two different answers, so it alone shows that the Pod type is taken
    // into account.
    QTest::newRow("E in use elsewhere")      << 'E' << true  << false;
    QTest::newRow("S ready")                 << 'S' << false << false;
    QTest::newRow("H held")                  << 'H' << false << false;
    QTest::newRow("P screener phone 1")      << 'P' << false << false;
    QTest::newRow("O screener phone 2")      << 'O' << false << false;
    QTest::newRow("L locked")                << 'L' << false << false;
    QTest::newRow("K locked on hybrid 2")    << 'K' << false << false;
    QTest::newRow("Y locked")                << 'Y' << false << false;
    // Code 131 is negative where char is signed, so a comparison by range could turn out
    // differently from one platform to another.
    QTest::newRow("numbered phone 3")        << char(131) << false << false;
    QTest::newRow("a letter of no state")    << 'A' << false << false;
    // Case counts: F lets the call go and f does not. Like the other characters that name no
    // state, it keeps the call.
    QTest::newRow("lower case f")            << 'f' << false << false;
    QTest::newRow("blank")                   << ' ' << false << false;
    QTest::newRow("no letter")               << '\0' << false << false;
    // clang-format on
}

void TestNextCallRule::letterByPodType()
{
    QFETCH(char, letter);
    QFETCH(bool, letGoElsewhere);
    QFETCH(bool, letGoOnThirtyLine);
    // A mismatch leaves the method at once, so a failure on type 1 means that types 3, 4 and 2
    // were not tried for that row.
    for (const int podType : {1, 3, 4})
        QCOMPARE(LetsNextCallGo(letter, podType), letGoElsewhere);
    QCOMPARE(LetsNextCallGo(letter, 2), letGoOnThirtyLine);
}

void TestNextCallRule::ringPutOff_data()
{
    QTest::addColumn<char>("letter");
    QTest::addColumn<char>("previous");
    QTest::addColumn<bool>("putOffOnThirtyLine"); // never on the other Pod types

    // clang-format off
    QTest::newRow("R after H")               << 'R' << 'H' << true;
    QTest::newRow("R after S")               << 'R' << 'S' << true;
    QTest::newRow("R after E")               << 'R' << 'E' << false;
    QTest::newRow("R after N")               << 'R' << 'N' << false;
    QTest::newRow("R after C")               << 'R' << 'C' << false;
    // L, K, Y and P keep the next call just as H and S do, yet a ring after them is not put off.
    // The one rule can therefore not be worked out from the other.
    QTest::newRow("R after L")               << 'R' << 'L' << false;
    QTest::newRow("R after K")               << 'R' << 'K' << false;
    QTest::newRow("R after Y")               << 'R' << 'Y' << false;
    QTest::newRow("R after P")               << 'R' << 'P' << false;
    QTest::newRow("R after numbered phone")  << 'R' << char(131) << false;
    QTest::newRow("R after F")               << 'R' << 'F' << false;
    QTest::newRow("R after B")               << 'R' << 'B' << false;
    QTest::newRow("R after blank")           << 'R' << ' ' << false;
    QTest::newRow("R after no letter")       << 'R' << '\0' << false;
    // With a repeated R the previous letter is R itself, so a hold further back no longer counts.
    QTest::newRow("R after R")               << 'R' << 'R' << false;
    QTest::newRow("lower case r after H")    << 'r' << 'H' << false;
    QTest::newRow("N after H")               << 'N' << 'H' << false;
    QTest::newRow("F after S")               << 'F' << 'S' << false;
    QTest::newRow("E after H")               << 'E' << 'H' << false;
    // The mirror image of the first row: R after H is put off and H after R is not, which would
    // catch swapped arguments.
    QTest::newRow("H after R")               << 'H' << 'R' << false;
    // clang-format on
}

void TestNextCallRule::ringPutOff()
{
    QFETCH(char, letter);
    QFETCH(char, previous);
    QFETCH(bool, putOffOnThirtyLine);
    // Type 0 is tried here but not in letterByPodType(); without a 30-line Pod no row may put the
    // ring off.
    for (const int podType : {0, 1, 3, 4})
        QVERIFY(!PutsOffRing(letter, previous, podType));
    QCOMPARE(PutsOffRing(letter, previous, 2), putOffOnThirtyLine);
}

// The guiless main creates a QCoreApplication, which is enough for rules that need no window.
QTEST_GUILESS_MAIN(TestNextCallRule)
#include "tst_nextcallrule.moc"
