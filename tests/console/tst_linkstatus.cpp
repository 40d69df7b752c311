/*
 * Runs reply texts through ParseStudioStatus and ParseLineTimes and checks both what they read and
 * what they refuse. Qt Test calls a test slot once for each row its _data() slot adds, and QFETCH
 * finds a column by name and type, so the two must agree. A status text carries the line items
 * first and then four flags; a times text carries the line items first and then the server's time.
 * Parsed times go on to LineStartTexts, which shifts each start by the difference between the
 * console's clock and the server's.
 */
#include "console/link/linetimes.h"
#include "console/link/studiostatus.h"

#include <QTest>

// The studio status and line-times texts as the studio-status and times replies bring them.

using OptionalText = std::optional<QByteArray>;
using StartList = QList<OptionalText>;

namespace {
// Ends each item with character 3, the last one too: "3" and "0" give four bytes. An empty item
// still leaves its character 3 and so keeps its place, while an empty list gives an empty text.
QByteArray items(const QList<QByteArray> &list)
{
    QByteArray text;
    for (const QByteArray &item : list)
        text += item + '\x03';
    return text;
}

// In the order studioStatus() compares them: hybrid 1, hybrid 2, phone 1, phone 2.
const QByteArray Flags = items({"True", "False", "True", "False"});
} // namespace

class TestLinkStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void studioStatus_data();
    void studioStatus();
    void statusThatDoesNotParse_data();
    void statusThatDoesNotParse();
    void lineTimes_data();
    void lineTimes();
    void timesThatDoNotParse_data();
    void timesThatDoNotParse();
};

void TestLinkStatus::studioStatus_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<bool>>("lines");
    QTest::addColumn<QList<bool>>("flags");
    QTest::newRow("two lines, the second without a unit line")
        << items({"3", "0"}) + Flags << QList<bool>{true, false}
        << QList<bool>{true, false, true, false};
    QTest::newRow("no lines") << items({"False", "True", "False", "True"}) << QList<bool>()
                              << QList<bool>{false, true, false, true};
    // " 12abc" counts as 12 and "-1" is not zero, so both lines have a unit; "x" has no number and
    // counts as zero, like "0.0".
    QTest::newRow("items read by their leading number")
        << items({" 12abc", "x", "0.0", "-1"}) + Flags << QList<bool>{true, false, false, true}
        << QList<bool>{true, false, true, false};
    // Twenty lines are the most that parse; the table of refused texts has the row with
    // twenty-one.
    QTest::newRow("twenty lines") << items(QList<QByteArray>(20, "7")) + Flags
                                  << QList<bool>(20, true) << QList<bool>{true, false, true, false};
}

void TestLinkStatus::studioStatus()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<bool>, lines);
    QFETCH(QList<bool>, flags);
    const std::optional<StudioStatus> status = ParseStudioStatus(text);
    // QVERIFY leaves the slot on failure, so the empty optional is not read below.
    QVERIFY(status);
    QCOMPARE(status->LineHasUnit, lines);
    QCOMPARE(status->numLines(), int(lines.size()));
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    QCOMPARE((QList<bool>{status->Hybrid1Available, status->Hybrid2Available,
                          status->Phone1Available, status->Phone2Available}),
             flags);
}

void TestLinkStatus::statusThatDoesNotParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("the server's ERROR") << StudioStatusError;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("last item without its character 3") << (items({"3", "0"}) + Flags).chopped(1);
    // Four items in all: with the last four taken as flags, "3" stands where a flag belongs.
    QTest::newRow("three flags") << items({"3", "True", "False", "True"});
    QTest::newRow("a flag among the lines") << items({"True", "3"}) + Flags;
    QTest::newRow("flag in another letter case") << items({"3", "true", "False", "True", "False"});
    QTest::newRow("twenty-one lines") << items(QList<QByteArray>(21, "7")) + Flags;
}

void TestLinkStatus::statusThatDoesNotParse()
{
    QFETCH(QByteArray, text);
    QVERIFY(!ParseStudioStatus(text));
}

void TestLinkStatus::lineTimes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("numLines");
    QTest::addColumn<QDateTime>("consoleNow");
    QTest::addColumn<StartList>("starts");
    const QDate day(2026, 12, 14);
    // The server is at 10:01:05 and the console at 10:00:05, so the start 10:00:05 moves back 60 s
    // to 09:59:05.
    QTest::newRow("server 60 s ahead; an empty item keeps its start")
        << items({"12/14/2026 10:00:05 AM", "", "12/14/2026 10:01:05 AM"}) << 2
        << QDateTime(day, QTime(10, 0, 5)) << StartList{QByteArray("09:59:05"), std::nullopt};
    QTest::newRow("the console's fraction of a second does not count")
        << items({"12/14/2026 10:00:05 AM", "12/14/2026 10:01:05 AM"}) << 1
        << QDateTime(day, QTime(10, 0, 5, 900)) << StartList{QByteArray("09:59:05")};
    QTest::newRow("afternoon, console 30 s ahead")
        << items({"12/14/2026 1:15:00 PM", "12/14/2026 2:00:00 PM"}) << 1
        << QDateTime(day, QTime(14, 0, 30)) << StartList{QByteArray("13:15:30")};
    // The console is 20 s ahead although its time of day is smaller; the dates make the difference
    // come out right, and 23:59:00 becomes 23:59:20.
    QTest::newRow("across midnight")
        << items({"12/14/2026 11:59:00 PM", "12/14/2026 11:59:50 PM"}) << 1
        << QDateTime(day.addDays(1), QTime(0, 0, 10)) << StartList{QByteArray("23:59:20")};
    QTest::newRow("items of two characters or fewer keep their start")
        << items({"ab", "x", "12/14/2026 8:00:00 AM"}) << 2 << QDateTime(day, QTime(8, 0, 0))
        << StartList{std::nullopt, std::nullopt};
    QTest::newRow("no lines") << items({"12/14/2026 8:00:00 AM"}) << 0
                              << QDateTime(day, QTime(8, 0, 0)) << StartList();
}

void TestLinkStatus::lineTimes()
{
    QFETCH(QByteArray, text);
    QFETCH(int, numLines);
    QFETCH(QDateTime, consoleNow);
    QFETCH(StartList, starts);
    const std::optional<LineTimes> times = ParseLineTimes(text, numLines);
    QVERIFY(times);
    QCOMPARE(LineStartTexts(*times, consoleNow), starts);
}

void TestLinkStatus::timesThatDoNotParse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("numLines");
    const QByteArray now = "12/14/2026 10:01:05 AM";
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("last item without its character 3") << items({"", now}).chopped(1) << 1;
    // Two lines need three items, the server's time being the extra one.
    QTest::newRow("fewer items than lines") << items({"", now}) << 2;
    QTest::newRow("more items than lines") << items({"", "", "", now}) << 2;
    QTest::newRow("server's time not a date and time") << items({"", "soon"}) << 1;
    QTest::newRow("server's time of day alone") << items({"", "10:01:05 AM"}) << 1;
    // Longer than two characters, so it is not passed over like "ab" and has to parse.
    QTest::newRow("line item not a date and time") << items({"later", now}) << 1;
}

void TestLinkStatus::timesThatDoNotParse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, numLines);
    QVERIFY(!ParseLineTimes(text, numLines));
}

QTEST_APPLESS_MAIN(TestLinkStatus)
#include "tst_linkstatus.moc"
