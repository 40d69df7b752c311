/*
 * Checks how DecideTimeSync judges the server's reply against the console's time, and how
 * NextSyncMissCount counts up. A difference of up to one second either way is in step, a larger
 * one sets the clock, and one that does not fit a signed 16-bit number of seconds is too far. The
 * server's time comes back with all three of these outcomes; a reply that is not a full date and
 * time gives a null one.
 */
#include "console/link/timesync.h"

#include <QTest>

// What a time-synchronisation reply does to the PC clock, and the count of unanswered requests.

using Outcome = TimeSyncDecision::Outcome;

class TestLinkTimeSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decision_data();
    void decision();
    void missCountSaturates();
};

void TestLinkTimeSync::decision_data()
{
    QTest::addColumn<QDateTime>("consoleNow");
    QTest::addColumn<QByteArray>("reply");
    // Held as int, with a cast here and in decision(), so the table needs no meta-type for the
    // enum.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QDateTime>("serverTime");
    const QDate day(2026, 12, 14);
    const QDateTime noon(day, QTime(12, 0, 0));
    const auto at = [&](int h, int m, int s) { return QDateTime(day, QTime(h, m, s)); };

    QTest::newRow("same second") << noon << QByteArray("12/14/2026 12:00:00 PM")
                                 << int(Outcome::InStep) << noon;
    QTest::newRow("server 1 s ahead")
        << noon << QByteArray("12/14/2026 12:00:01 PM") << int(Outcome::InStep) << at(12, 0, 1);
    QTest::newRow("server 1 s behind")
        << noon << QByteArray("12/14/2026 11:59:59 AM") << int(Outcome::InStep) << at(11, 59, 59);
    QTest::newRow("server 2 s ahead")
        << noon << QByteArray("12/14/2026 12:00:02 PM") << int(Outcome::Set) << at(12, 0, 2);
    QTest::newRow("server 2 s behind")
        << noon << QByteArray("12/14/2026 11:59:58 AM") << int(Outcome::Set) << at(11, 59, 58);
    QTest::newRow("console clock 5 s slow")
        << at(8, 32, 0) << QByteArray("12/14/2026 8:32:05 AM") << int(Outcome::Set) << at(8, 32, 5);
    // With the fraction counted the difference would be 1.001 s; dropping the 999 ms first leaves
    // a full 2 s, enough to set the clock.
    QTest::newRow("the console's fraction of a second does not count")
        << QDateTime(day, QTime(12, 0, 0, 999)) << QByteArray("12/14/2026 12:00:02 PM")
        << int(Outcome::Set) << at(12, 0, 2);
    QTest::newRow("server ten hours ahead")
        << noon << QByteArray("12/14/2026 10:00:00 PM") << int(Outcome::TooFar) << at(22, 0, 0);
    QTest::newRow("server ten hours behind")
        << noon << QByteArray("12/14/2026 2:00:00 AM") << int(Outcome::TooFar) << at(2, 0, 0);
    // From 12:00:00 to 21:06:07 is 9 * 3600 + 6 * 60 + 7 = 32767 s; the next row, at 32768 s, is
    // refused.
    QTest::newRow("largest difference that fits 16 bits")
        << noon << QByteArray("12/14/2026 9:06:07 PM") << int(Outcome::Set) << at(21, 6, 7);
    QTest::newRow("one second more")
        << noon << QByteArray("12/14/2026 9:06:08 PM") << int(Outcome::TooFar) << at(21, 6, 8);
    // The difference is 5 s. By time of day alone it would be 86395 s backwards, which is too far.
    QTest::newRow("across midnight: date and time set together")
        << QDateTime(day, QTime(23, 59, 58)) << QByteArray("12/15/2026 12:00:03 AM")
        << int(Outcome::Set) << QDateTime(day.addDays(1), QTime(0, 0, 3));
    QTest::newRow("blank-padded reply")
        << noon << QByteArray("  12/14/2026 12:00:09 PM ") << int(Outcome::Set) << at(12, 0, 9);
    QTest::newRow("too short to give the date")
        << noon << QByteArray("12:00:09 PM") << int(Outcome::NotADateTime) << QDateTime();
    QTest::newRow("eleven characters")
        << noon << QByteArray("14 12:00:09") << int(Outcome::NotADateTime) << QDateTime();
    QTest::newRow("empty") << noon << QByteArray() << int(Outcome::NotADateTime) << QDateTime();
    QTest::newRow("not a date") << noon << QByteArray("ERROR") << int(Outcome::NotADateTime)
                                << QDateTime();
}

void TestLinkTimeSync::decision()
{
    QFETCH(QDateTime, consoleNow);
    QFETCH(QByteArray, reply);
    QFETCH(int, outcome);
    QFETCH(QDateTime, serverTime);
    const TimeSyncDecision decision = DecideTimeSync(consoleNow, reply);
    QCOMPARE(int(decision.outcome), outcome);
    QCOMPARE(decision.serverTime, serverTime);
}

// The count stops at 32767, the largest qint16, since one more would not fit and could turn it
// negative.
void TestLinkTimeSync::missCountSaturates()
{
    QCOMPARE(NextSyncMissCount(0), qint16(1));
    QCOMPARE(NextSyncMissCount(2), qint16(3));
    QCOMPARE(NextSyncMissCount(32766), qint16(32767));
    QCOMPARE(NextSyncMissCount(32767), qint16(32767));
}

QTEST_APPLESS_MAIN(TestLinkTimeSync)
#include "tst_linktimesync.moc"
