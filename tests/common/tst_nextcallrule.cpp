#include "common/nextcallrule.h"

#include <QTest>

// Every state letter a console can show, on each Pod type: whether the next call on the line
// is let go. Pod types 1, 3 and 4 decide alike; a 30-line Pod (type 2) keeps it on "E".
class TestNextCallRule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void letterByPodType_data();
    void letterByPodType();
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
    QTest::newRow("E in use elsewhere")      << 'E' << true  << false;
    QTest::newRow("S ready")                 << 'S' << false << false;
    QTest::newRow("H held")                  << 'H' << false << false;
    QTest::newRow("P screener phone 1")      << 'P' << false << false;
    QTest::newRow("O screener phone 2")      << 'O' << false << false;
    QTest::newRow("L locked")                << 'L' << false << false;
    QTest::newRow("K locked on hybrid 2")    << 'K' << false << false;
    QTest::newRow("Y locked")                << 'Y' << false << false;
    QTest::newRow("numbered phone 3")        << char(131) << false << false;
    QTest::newRow("a letter of no state")    << 'A' << false << false;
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
    for (const int podType : {1, 3, 4})
        QCOMPARE(LetsNextCallGo(letter, podType), letGoElsewhere);
    QCOMPARE(LetsNextCallGo(letter, 2), letGoOnThirtyLine);
}

QTEST_GUILESS_MAIN(TestNextCallRule)
#include "tst_nextcallrule.moc"
