/*
 * Checks the rules for the three-character reports of a phone Pod: a letter, then two digits that
 * give the port less one. A Pod's status is a string of such slots, one for each port, which
 * InitialStatus() fills and SlotOf() and SetSlot() read and change. Further tables cover what a
 * first letter brings about, which reads are valid, and the text of messages and trace lines. The
 * functions work on the byte arrays they are given, and no test depends on another.
 */
#include "common/podprotocol.h"

#include <QTest>

// Qt Test stores table columns by metatype, so both enums are declared here, ahead of their use in
// addColumn() and QFETCH.
Q_DECLARE_METATYPE(LineTime)
Q_DECLARE_METATYPE(Mirror)

class TestPodProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portsOfType_data();
    void portsOfType();
    void portDigits_data();
    void portDigits();
    void initialStatus_data();
    void initialStatus();
    void letters_data();
    void letters();
    void blocksFreeCopy();
    void storedForm_data();
    void storedForm();
    void readChecks_data();
    void readChecks();
    void reportPort_data();
    void reportPort();
    void slotHelpers();
    void studioSlotKeepsPodDigits();
    void messages();
    void serialTraceLine_data();
    void serialTraceLine();
};

void TestPodProtocol::portsOfType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("ports");
    QTest::newRow("10-line") << 1 << 10;
    QTest::newRow("30-line") << 2 << 30;
    QTest::newRow("6-line") << 3 << 6;
    // Type 4 gives 0, the same answer as type 0, and so its initial status further down is empty.
    QTest::newRow("Orbit") << 4 << 0;
    QTest::newRow("none") << 0 << 0;
}

void TestPodProtocol::portsOfType()
{
    QFETCH(int, type);
    QFETCH(int, ports);
    QCOMPARE(PortsOfType(type), ports);
}

void TestPodProtocol::portDigits_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("digits");
    // Ports count from 1 and digits from 00, so port 11 becomes 10. A port outside 1 to 30 gives
    // an empty array, not the nearest valid digits.
    QTest::newRow("first") << 1 << QByteArray("00");
    QTest::newRow("10") << 10 << QByteArray("09");
    QTest::newRow("11") << 11 << QByteArray("10");
    QTest::newRow("last") << 30 << QByteArray("29");
    QTest::newRow("0") << 0 << QByteArray();
    QTest::newRow("31") << 31 << QByteArray();
    QTest::newRow("negative") << -1 << QByteArray();
}

void TestPodProtocol::portDigits()
{
    QFETCH(int, port);
    QFETCH(QByteArray, digits);
    QCOMPARE(PortDigits(port), digits);
}

void TestPodProtocol::initialStatus_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("10-line") << 1 << QByteArray("F00F01F02F03F04F05F06F07F08F09");
    QTest::newRow("30-line") << 2
                             << QByteArray("F00F01F02F03F04F05F06F07F08F09"
                                           "F10F11F12F13F14F15F16F17F18F19"
                                           "F20F21F22F23F24F25F26F27F28F29");
    QTest::newRow("6-line") << 3 << QByteArray("F00F01F02F03F04F05");
    QTest::newRow("unknown") << 4 << QByteArray();
}

void TestPodProtocol::initialStatus()
{
    QFETCH(int, type);
    QFETCH(QByteArray, status);
    QCOMPARE(InitialStatus(type), status);
    // Ties the string to PortsOfType() at three characters a port: 10 ports give 30. For type 4
    // both sides are 0.
    QCOMPARE(InitialStatus(type).size(), PortsOfType(type) * 3);
}

void TestPodProtocol::letters_data()
{
    QTest::addColumn<char>("first");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("clears");
    QTest::addColumn<LineTime>("time");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<Mirror>("mirror");
    QTest::newRow("F") << 'F' << true << true << LineTime::Empty << true << Mirror::DelayedFree;
    QTest::newRow("R") << 'R' << true << true << LineTime::Now << true << Mirror::None;
    QTest::newRow("S") << 'S' << true << false << LineTime::Now << true << Mirror::HeldElsewhere;
    QTest::newRow("H") << 'H' << true << false << LineTime::Now << true << Mirror::HeldElsewhere;
    QTest::newRow("N") << 'N' << true << false << LineTime::Now << true << Mirror::InUseElsewhere;
    QTest::newRow("C") << 'C' << true << false << LineTime::Now << true << Mirror::InUseElsewhere;
    // Among the stored letters here, L is the one that leaves the line's time as it was; the
    // others set it to now or empty it.
    QTest::newRow("L") << 'L' << true << false << LineTime::Unchanged << true
                       << Mirror::InUseElsewhere;
    QTest::newRow("K like B") << 'K' << true << false << LineTime::Empty << true
                              << Mirror::InUseElsewhere;
    QTest::newRow("P") << 'P' << true << false << LineTime::Empty << true << Mirror::InUseElsewhere;
    QTest::newRow("O") << 'O' << true << false << LineTime::Empty << true << Mirror::InUseElsewhere;
    QTest::newRow("B") << 'B' << true << false << LineTime::Empty << true << Mirror::InUseElsewhere;
    QTest::newRow("Y") << 'Y' << true << false << LineTime::Empty << true << Mirror::InUseElsewhere;
    QTest::newRow("E") << 'E' << true << false << LineTime::Empty << true << Mirror::InUseElsewhere;
    // The rule keeps W as its own letter; the change to H is made in StoredForm().
    QTest::newRow("W stored as H")
        << 'W' << true << false << LineTime::Now << true << Mirror::HeldElsewhere;
    // U is a valid read but no state: nothing is stored, and caller data, time and mirror are left
    // alone.
    QTest::newRow("U key event") << 'U' << true << false << LineTime::Unchanged << false
                                 << Mirror::None;
    // A character in the accepted range that names no state is still stored and handled like B,
    // not refused.
    QTest::newRow("digit like B") << '0' << true << false << LineTime::Empty << true
                                  << Mirror::InUseElsewhere;
    QTest::newRow("z like B") << 'z' << true << false << LineTime::Empty << true
                              << Mirror::InUseElsewhere;
    QTest::newRow("lower-case like B")
        << 'f' << true << false << LineTime::Empty << true << Mirror::InUseElsewhere;
    // The slash (47) and the opening brace (123) lie just outside '0' (48) to 'z' (122), the
    // accepted range. The later columns of these rows are only fillers, since letters() returns
    // before it compares them.
    QTest::newRow("below 0") << '/' << false << false << LineTime::Unchanged << false
                             << Mirror::None;
    QTest::newRow("carriage return")
        << '\r' << false << false << LineTime::Unchanged << false << Mirror::None;
    QTest::newRow("above z") << '{' << false << false << LineTime::Unchanged << false
                             << Mirror::None;
}

void TestPodProtocol::letters()
{
    QFETCH(char, first);
    QFETCH(bool, known);
    QFETCH(bool, clears);
    QFETCH(LineTime, time);
    QFETCH(bool, stored);
    QFETCH(Mirror, mirror);
    const std::optional<PodLetter> rule = PodLetterFor(first);
    QCOMPARE(rule.has_value(), known);
    // ValidFirst() must agree with PodLetterFor(), or a read could pass the check and then have no
    // rule.
    QCOMPARE(ValidFirst(QByteArray(1, first) + "05"), known);
    // For an unknown character the optional is empty, so its fields must not be read.
    if (!known)
        return;
    QCOMPARE(rule->letter, first);
    QCOMPARE(rule->clearsCallerData, clears);
    QCOMPARE(rule->time, time);
    QCOMPARE(rule->stored, stored);
    QCOMPARE(rule->mirror, mirror);
}

void TestPodProtocol::blocksFreeCopy()
{
    for (const char letter : QByteArray("PONC"))
        QVERIFY(BlocksFreeCopy(letter));
    for (const char letter : QByteArray("FRSHLKBYEW"))
        QVERIFY(!BlocksFreeCopy(letter));
}

void TestPodProtocol::storedForm_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QByteArray>("stored");
    // What the slot shows now decides the result: L05 over C05 is stored as K05, but over N05 it
    // stays L05.
    QTest::newRow("L over C") << QByteArray("L05") << QByteArray("C05") << QByteArray("K05");
    QTest::newRow("L over N") << QByteArray("L05") << QByteArray("N05") << QByteArray("L05");
    // W becomes H over F and over C alike, and the digits 12 are kept.
    QTest::newRow("W") << QByteArray("W12") << QByteArray("F12") << QByteArray("H12");
    QTest::newRow("W over C") << QByteArray("W12") << QByteArray("C12") << QByteArray("H12");
    QTest::newRow("C over C") << QByteArray("C05") << QByteArray("C05") << QByteArray("C05");
    QTest::newRow("N") << QByteArray("N00") << QByteArray("R00") << QByteArray("N00");
}

void TestPodProtocol::storedForm()
{
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, slot);
    QFETCH(QByteArray, stored);
    QCOMPARE(StoredForm(report, slot), stored);
}

void TestPodProtocol::readChecks_data()
{
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<bool>("first");
    QTest::newRow("report") << QByteArray("N05") << true << true;
    QTest::newRow("last port") << QByteArray("F29") << true << true;
    QTest::newRow("key event") << QByteArray("U05") << true << true;
    QTest::newRow("letters for digits") << QByteArray("FAB") << false << true;
    // Digits run from 00 to 29, so the second character may be 0, 1 or 2. The first letter is
    // judged on its own and is still good here.
    QTest::newRow("second digit 3") << QByteArray("F30") << false << true;
    QTest::newRow("third not a digit") << QByteArray("F0x") << false << true;
    QTest::newRow("short") << QByteArray("F0") << false << true;
    QTest::newRow("long") << QByteArray("F001") << false << true;
    // The reverse case: the digits pass and the first character fails, so a caller needs both
    // checks to accept a read.
    QTest::newRow("carriage return first") << QByteArray("\r05") << true << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void TestPodProtocol::readChecks()
{
    QFETCH(QByteArray, read);
    QFETCH(bool, digits);
    QFETCH(bool, first);
    QCOMPARE(ValidDigits(read), digits);
    QCOMPARE(ValidFirst(read), first);
}

void TestPodProtocol::reportPort_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("port");
    QTest::newRow("first") << QByteArray("R00") << 1 << 1;
    QTest::newRow("last of 10") << QByteArray("R09") << 1 << 10;
    // Digits 10 mean port 11, one more than this Pod has. The answer 0 can stand for no port
    // because real ports count from 1.
    QTest::newRow("past 10") << QByteArray("R10") << 1 << 0;
    QTest::newRow("last of 30") << QByteArray("R29") << 2 << 30;
    QTest::newRow("last of 6") << QByteArray("R05") << 3 << 6;
    QTest::newRow("past 6") << QByteArray("R06") << 3 << 0;
    QTest::newRow("bad digits") << QByteArray("R3x") << 2 << 0;
    QTest::newRow("unknown type") << QByteArray("R00") << 0 << 0;
}

void TestPodProtocol::reportPort()
{
    QFETCH(QByteArray, report);
    QFETCH(int, type);
    QFETCH(int, port);
    QCOMPARE(ReportPort(report, type), port);
}

void TestPodProtocol::slotHelpers()
{
    QByteArray status = InitialStatus(1);
    // A port's slot starts at 3 * (port - 1). Port 10 starts at 27 and fills the last three of 30
    // characters; port 11 would start at 30, past the end, and gives an empty array.
    QCOMPARE(SlotOf(status, 1), QByteArray("F00"));
    QCOMPARE(SlotOf(status, 10), QByteArray("F09"));
    QCOMPARE(SlotOf(status, 11), QByteArray());
    QCOMPARE(SlotOf(status, 0), QByteArray());

    QVERIFY(SetSlot(status, 6, "N05"));
    QCOMPARE(status, QByteArray("F00F01F02F03F04N05F06F07F08F09"));
    QVERIFY(SetSlot(status, 10, "H09"));
    QCOMPARE(status.size(), 30);

    // A report for a port the string does not have changes nothing.
    const QByteArray before = status;
    QVERIFY(!SetSlot(status, 11, "N10"));
    QVERIFY(!SetSlot(status, 26, "N25"));
    QVERIFY(!SetSlot(status, 0, "N00"));
    // A report of two or four characters is refused too, since it would move the slots behind it
    // out of place.
    QVERIFY(!SetSlot(status, 1, "N0"));
    QVERIFY(!SetSlot(status, 1, "N000"));
    QCOMPARE(status, before);
}

void TestPodProtocol::studioSlotKeepsPodDigits()
{
    // A studio line 3 mapped to Pod port 18: the report N17 lands in characters 7 to 9.
    QByteArray studio = InitialStatus(2);
    // SetSlot() places the report by the line number it is given and does not hold that against
    // the digits 17. A slot's position and its digits may therefore differ, and neither can be
    // worked out from the other.
    QVERIFY(SetSlot(studio, 3, "N17"));
    QCOMPARE(studio.mid(6, 3), QByteArray("N17"));
    QCOMPARE(studio.size(), 90);
}

void TestPodProtocol::messages()
{
    QCOMPARE(QByteArray(StartMonitor), QByteArray("M"));
    QCOMPARE(QueryMessage(1), QByteArray("Q00"));
    QCOMPARE(QueryMessage(20), QByteArray("Q19"));
    // Port 31 has no digits, and the result is empty rather than a bare Q.
    QCOMPARE(QueryMessage(31), QByteArray());
    QCOMPARE(LineMessage('N', 5), QByteArray("N04"));
    QCOMPARE(LineMessage('W', 3), QByteArray("W02"));
    // Both reports are for port 6, hence digits 05; the free one comes first and the E one second.
    const auto pair = MirrorPair(6);
    QCOMPARE(pair.first, QByteArray("F05"));
    QCOMPARE(pair.second, QByteArray("E05"));
}

void TestPodProtocol::serialTraceLine_data()
{
    QTest::addColumn<int>("podIndex");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("isRead");
    QTest::addColumn<QByteArray>("line");
    // The time is handed in as text, so the expected lines do not depend on the clock.
    const QByteArray stamp("12/14/2026 8:32:05 AM");
    QTest::newRow("write") << 0 << QByteArray("Q00") << false << stamp + "  PhoneBox0 *Q00*";
    // A read gets three tabs behind the two blanks and a write gets none, which sets the two
    // directions apart in the log. The Pod index is printed as given, with no zero in front and
    // nothing added.
    QTest::newRow("read") << 11 << QByteArray("N05") << true << stamp + "  \t\t\tPhoneBox11 *N05*";
    // The message is traced as it came, whatever its length; it need not be a three-character
    // report.
    QTest::newRow("monitor reply") << 1 << QByteArray("Line monitor ON") << true
                                   << stamp + "  \t\t\tPhoneBox1 *Line monitor ON*";
}

void TestPodProtocol::serialTraceLine()
{
    QFETCH(int, podIndex);
    QFETCH(QByteArray, message);
    QFETCH(bool, isRead);
    QFETCH(QByteArray, line);
    QCOMPARE(SerialTraceLine("12/14/2026 8:32:05 AM", podIndex, message, isRead), line);
}

// The class is declared in this source file, so moc's output has to be included behind it for
// Q_OBJECT to link.
QTEST_MAIN(TestPodProtocol)
#include "tst_podprotocol.moc"
