/*
 * Tests a simulated Pod and its operator console from both ends. Host bytes go in through
 * receive(), cut in whatever pieces a row gives, and the answer is its return value; ring(),
 * setState(), key(), raw() and garbage() return what the Pod sends without being asked. PodConsole
 * is built from a simulator and two callbacks, one taking the bytes for the host and one the lines
 * that show traffic, so the tests collect both in local buffers. Ports count from 0 on the wire
 * and from 1 in console commands, which is why many expected numbers look one off.
 */
#include "tools/podsim/podconsole.h"
#include "tools/podsim/podsimulator.h"
#include "tools/podsim/textescape.h"

#include <QTest>

// Slots share no members: each builds the simulator it needs, so one can run alone or move. QtTest
// pairs a slot with its _data function by name, so rename both together.
class TestPodSimulator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void statusString_data();
    void statusString();
    void silentAnswersNothing();
    void lostAnswerIsOneQuestion();
    void remoteNextFollowsXAndR();
    void logKeepsWhatArrived();
    void podSideActions();
    void consoleCommands_data();
    void consoleCommands();
    void consoleShowsTraffic();
    void helpNamesEveryCommand();
    void commandLinesAreCutAndCapped();
    void escapesRoundTrip();
};

using Pieces = QList<QByteArray>;

// A row gives the Pod type, the host bytes in the pieces they arrive in, and the answers joined
// together. It pins the order of the answers, not which piece drew which.
void TestPodSimulator::answers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Pieces>("pieces");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("M") << 1 << Pieces{"M"} << QByteArray("Pod: Line monitor ON");
    QTest::newRow("Q on a fresh Pod") << 1 << Pieces{"Q05"} << QByteArray("F05");
    // The first N05 is the echo of the order, the second the answer to Q05 from the stored letter.
    QTest::newRow("N then Q") << 1 << Pieces{"N05", "Q05"} << QByteArray("N05N05");
    QTest::newRow("every line letter") << 1 << Pieces{"F00S01H02N03C04L05P06O07B08E09"}
                                       << QByteArray("F00S01H02N03C04L05P06O07B08E09");
    QTest::newRow("W echoed, then queried") << 1 << Pieces{"W03Q03"} << QByteArray("W03W03");
    QTest::newRow("P13 holds the phone-1 line") << 1 << Pieces{"P04P13"} << QByteArray("P04H04");
    QTest::newRow("P14 drops it") << 1 << Pieces{"P04P14"} << QByteArray("P04F04");
    QTest::newRow("P15 makes it ready") << 1 << Pieces{"P04P15"} << QByteArray("P04S04");
    QTest::newRow("O13 acts on phone 2 only")
        << 1 << Pieces{"P02O07O13"} << QByteArray("P02O07H07");
    // P06 replaces P02 as the line P14 acts on, so 06 goes to F while Q02 still finds P.
    QTest::newRow("latest line taken on the phone")
        << 1 << Pieces{"P02P06P14Q02"} << QByteArray("P02P06F06P02");
    QTest::newRow("P13 with no call on phone 1") << 1 << Pieces{"O03P13"} << QByteArray("O03");
    // A type 2 Pod does have a port 13, yet P13 must not take it as a line: Q13 still reads F. P20
    // draws no answer either.
    QTest::newRow("P13 on a 30-port Pod is still the hold")
        << 2 << Pieces{"P20P13Q13"} << QByteArray("F13");
    QTest::newRow("dial keys, hybrid keys, key events")
        << 2 << Pieces{"P20O25P31O32T00T12U05"} << QByteArray();
    QTest::newRow("X and R") << 1 << Pieces{"XR"} << QByteArray();
    QTest::newRow("type 1 has no port 11") << 1 << Pieces{"Q10N10Q09"} << QByteArray("F09");
    QTest::newRow("type 3 has six ports") << 3 << Pieces{"N06Q05"} << QByteArray("F05");
    QTest::newRow("type 2 has thirty ports") << 2 << Pieces{"N29Q30"} << QByteArray("N29");
    QTest::newRow("one byte at a time") << 1 << Pieces{"Q", "0", "5"} << QByteArray("F05");
    // Both N05 and Q05 are cut in the middle, so an unfinished message must be kept from one
    // receive() to the next.
    QTest::newRow("pieces across messages")
        << 1 << Pieces{"N0", "5Q", "05M"} << QByteArray("N05N05Pod: Line monitor ON");
    // The lowercase q05 is noise as well, so one F05 comes back and not two.
    QTest::newRow("noise before a message") << 1 << Pieces{"\x01Z?q05Q05"} << QByteArray("F05");
    // QA5 breaks at the A and Q0 breaks at the next Q. That Q must begin a new message, or the
    // whole Q05 would be lost with the broken one.
    QTest::newRow("broken message, then a whole one")
        << 1 << Pieces{"QA5Q0Q05"} << QByteArray("F05");
    QTest::newRow("unknown T code") << 1 << Pieces{"T13Q00"} << QByteArray("F00");
}

void TestPodSimulator::answers()
{
    QFETCH(int, type);
    QFETCH(Pieces, pieces);
    QFETCH(QByteArray, expected);

    // One simulator takes all pieces of a row, because half messages and line letters must outlive
    // a single call.
    PodSimulator pod(type);
    QByteArray answers;
    for (const QByteArray &piece : pieces)
        answers += pod.receive(piece);
    QCOMPARE(answers, expected);
}

void TestPodSimulator::statusString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("type 1") << 1 << QByteArray("F00F01F02F03F04F05F06F07F08F09");
    QTest::newRow("type 3") << 3 << QByteArray("F00F01F02F03F04F05");
    QByteArray thirty;
    for (int i = 0; i < 30; ++i)
        thirty += "F" + QByteArray::number(i).rightJustified(2, '0');
    QTest::newRow("type 2") << 2 << thirty;
    QTest::newRow("unknown type is type 1") << 7 << QByteArray("F00F01F02F03F04F05F06F07F08F09");
}

void TestPodSimulator::statusString()
{
    QFETCH(int, type);
    QFETCH(QByteArray, expected);
    QCOMPARE(PodSimulator(type).statusString(), expected);
}

void TestPodSimulator::silentAnswersNothing()
{
    PodSimulator pod(1);
    pod.setSilent(true);
    QCOMPARE(pod.receive("M"), QByteArray());
    QCOMPARE(pod.receive("N05Q05"), QByteArray());
    // It still did what it was told, and the operator can still make it speak.
    QCOMPARE(pod.state(5), 'N');
    QCOMPARE(pod.ring(2), QByteArray("R02"));

    // Questions asked during the silence are not answered late: the next Q05 brings one N05, the
    // letter set while silent.
    pod.setSilent(false);
    QCOMPARE(pod.receive("Q05"), QByteArray("N05"));
}

void TestPodSimulator::lostAnswerIsOneQuestion()
{
    PodSimulator pod(1);
    QVERIFY(pod.loseAnswer(5));
    QVERIFY(!pod.loseAnswer(10)); // a 10-port Pod has ports 0 to 9
    // Only the next question for that port is lost; the others and the next one are answered.
    QCOMPARE(pod.receive("Q04Q05Q06"), QByteArray("F04F06"));
    QCOMPARE(pod.receive("Q05"), QByteArray("F05"));
}

void TestPodSimulator::remoteNextFollowsXAndR()
{
    PodSimulator pod(1);
    QVERIFY(!pod.remoteNext());
    pod.receive("X");
    QVERIFY(pod.remoteNext());
    pod.receive("R");
    QVERIFY(!pod.remoteNext());
}

void TestPodSimulator::logKeepsWhatArrived()
{
    PodSimulator pod(1);
    pod.receive("N0");
    // Completes the N05 begun in the call before, then brings noise, a question for a port out of
    // range and a whole M: four log entries in all.
    pod.receive("5\x01\x02Q12M");

    const QList<PodSimulator::Exchange> log = pod.log();
    QCOMPARE(log.size(), 4);
    QCOMPARE(log[0].received, QByteArray("N05"));
    QVERIFY(log[0].understood);
    QCOMPARE(log[0].answer, QByteArray("N05"));
    // Noise bytes in a row make one entry, not one each.
    QCOMPARE(log[1].received, QByteArray("\x01\x02"));
    QVERIFY(!log[1].understood);
    QCOMPARE(log[2].received, QByteArray("Q12")); // no port 13 on this Pod
    QVERIFY(!log[2].understood);
    QCOMPARE(log[3].received, QByteArray("M"));

    // Ten more than the limit, on top of the four entries above, so the log must stop growing.
    // Only its size is checked, not which entries stay.
    for (int i = 0; i < PodSimulator::LogLimit + 10; ++i)
        pod.receive("X");
    QCOMPARE(pod.log().size(), PodSimulator::LogLimit);
}

void TestPodSimulator::podSideActions()
{
    PodSimulator pod(3);
    QCOMPARE(pod.ring(5), QByteArray("R05"));
    QCOMPARE(pod.ring(6), QByteArray());
    QCOMPARE(pod.setState(1, 'C'), QByteArray("C01"));
    // A refused letter returns nothing and leaves the line alone: the status string below still
    // has C01.
    QCOMPARE(pod.setState(1, '\r'), QByteArray());
    QCOMPARE(pod.key(5), QByteArray("U05"));
    QCOMPARE(pod.key(100), QByteArray());
    QCOMPARE(pod.raw("\r\nhello"), QByteArray("\r\nhello"));
    QCOMPARE(pod.garbage(7).size(), 7);
    // 1 << 20 asks for 1048576 bytes and is cut to the limit, where the console refuses a count
    // that is too large.
    QCOMPARE(pod.garbage(1 << 20).size(), PodSimulator::GarbageLimit);
    QCOMPARE(pod.statusString(), QByteArray("F00C01F02F03F04R05"));

    // A line put on a phone by hand is the one the phone functions act on.
    QCOMPARE(pod.setState(3, 'O'), QByteArray("O03"));
    QCOMPARE(pod.receive("O15"), QByteArray("S03"));
}

// Rows that expect an ERR reply also expect nothing sent: a refused command must not reach the
// host in part.
void TestPodSimulator::consoleCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("ring is 1-based")
        << QByteArray("ring 3") << QByteArray("OK") << QByteArray("R02");
    QTest::newRow("ring past the last port")
        << QByteArray("ring 11") << QByteArray("ERR port must be 1 to 10") << QByteArray();
    QTest::newRow("ring port 0") << QByteArray("ring 0") << QByteArray("ERR port must be 1 to 10")
                                 << QByteArray();
    QTest::newRow("state") << QByteArray("state 10 H") << QByteArray("OK") << QByteArray("H09");
    QTest::newRow("state needs one letter")
        << QByteArray("state 2 HH") << QByteArray("ERR state must be one character from 0 to z")
        << QByteArray();
    // A key code is not shifted as a port is: key 5 sends U05, while ring 3 sends R02.
    QTest::newRow("key") << QByteArray("key 5") << QByteArray("OK") << QByteArray("U05");
    // One space ends the command word and the rest is text, so the second space is sent too; \x41
    // becomes A.
    QTest::newRow("send with escapes and spaces")
        << QByteArray("send  F0\\x41 \\r") << QByteArray("OK") << QByteArray(" F0A \r");
    QTest::newRow("send with a broken escape")
        << QByteArray("send \\q") << QByteArray("ERR bad escape in text") << QByteArray();
    QTest::newRow("garbage too much")
        << QByteArray("garbage 5000") << QByteArray("ERR count must be 1 to 4096") << QByteArray();
    // The trailing carriage return must be ignored, since takeCommandLines() leaves it on. The
    // status goes to the operator as the reply, not to the host.
    QTest::newRow("dump") << QByteArray("dump\r")
                          << QByteArray("STATUS F00F01F02F03F04F05F06F07F08F09") << QByteArray();
    QTest::newRow("blank line") << QByteArray("   ") << QByteArray() << QByteArray();
    QTest::newRow("unknown") << QByteArray("ring") << QByteArray("ERR unknown command: ring")
                             << QByteArray();
}

void TestPodSimulator::consoleCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, sent);

    PodSimulator pod(1);
    QByteArray toHost;
    PodConsole console(
        pod, [&](const QByteArray &bytes) { toHost += bytes; }, [](const QByteArray &) {});
    const PodConsole::Result result = console.command(command);
    QCOMPARE(result.reply, reply);
    QVERIFY(!result.quit);
    QCOMPARE(toHost, sent);
}

void TestPodSimulator::consoleShowsTraffic()
{
    PodSimulator pod(1);
    QByteArray toHost;
    QList<QByteArray> lines;
    PodConsole console(
        pod, [&](const QByteArray &bytes) { toHost += bytes; },
        [&](const QByteArray &line) { lines.append(line); });

    console.hostBytes("\x7fQ0");
    console.hostBytes("5N05X");
    QCOMPARE(toHost, QByteArray("F05N05"));
    // Each TX line follows the RX line that drew it, even when one call brought several messages.
    // X has no answer and so no TX line.
    QCOMPARE(lines,
             (QList<QByteArray>{"IGNORED \\x7F", "RX Q05", "TX F05", "RX N05", "TX N05", "RX X"}));

    lines.clear();
    console.command("silent on");
    console.hostBytes("M");
    console.command("ring 1");
    // Silence covers answers only: M gets no TX line, but the ring the operator asks for is still
    // sent.
    QCOMPARE(lines, (QList<QByteArray>{"RX M", "TX R00"}));
    QCOMPARE(console.command("silent off").reply, QByteArray("OK"));
    QVERIFY(console.command("quit").quit);
}

// Works in both directions: every accepted form must stand in the help, and usages() must list
// exactly those forms in the same order.
void TestPodSimulator::helpNamesEveryCommand()
{
    // Every form of command the console takes, with a line that uses it.
    const QList<std::pair<QByteArray, QByteArray>> accepted = {
        {"ring NN", "ring 1"},
        {"state NN L", "state 2 N"},
        {"key CC", "key 5"},
        {"send TEXT", "send F00"},
        {"garbage N", "garbage 3"},
        {"silent on|off", "silent on"},
        {"silent on|off", "silent off"},
        {"lose NN", "lose 2"},
        {"dump", "dump"},
        {"quit", "quit"},
    };
    QList<QByteArray> listed;
    for (const PodConsole::Usage &usage : PodConsole::usages())
        listed.append(usage.form);

    PodSimulator pod(1);
    PodConsole console(
        pod, [](const QByteArray &) {}, [](const QByteArray &) {});
    const QByteArray help = PodConsole::usageText();
    QList<QByteArray> used;
    // One console runs all the lines. It still replies after quit, which only sets a flag in the
    // result for the caller to act on.
    for (const auto &[form, line] : accepted) {
        const QByteArray reply = console.command(line).reply;
        QVERIFY2(!reply.startsWith("ERR"), line + " -> " + reply);
        // The form must open its own help line and end at a space, so a mention inside a
        // description does not pass.
        QVERIFY2(help.contains("\n  " + form + ' '), form);
        // The silent form has two sample lines; keeping it once makes nine forms out of ten lines.
        if (!used.contains(form))
            used.append(form);
    }
    // Nothing listed that the console does not take.
    QCOMPARE(listed, used);
    // A listed word used without its arguments is no command.
    QCOMPARE(console.command("state 2").reply, QByteArray("ERR unknown command: state 2"));
}

void TestPodSimulator::commandLinesAreCutAndCapped()
{
    // Two whole lines and the start of a third: "du" must wait in the buffer for its remaining
    // bytes.
    QByteArray buffer("ring 1\nstate 2 N\r\ndu");
    QList<QByteArray> lines;
    QVERIFY(takeCommandLines(buffer, lines));
    QCOMPARE(lines, (QList<QByteArray>{"ring 1", "state 2 N\r"}));
    QCOMPARE(buffer, QByteArray("du"));

    // One byte over the limit with no line end: the call fails and empties the buffer, so an
    // endless line cannot make it grow.
    buffer = QByteArray(CommandLineLimit + 1, 'x');
    lines.clear();
    QVERIFY(!takeCommandLines(buffer, lines));
    QVERIFY(buffer.isEmpty());
    QVERIFY(lines.isEmpty());
}

void TestPodSimulator::escapesRoundTrip()
{
    QByteArray all;
    // The counter is an int because a byte would wrap to 0 after 255 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QCOMPARE(unescapeBytes(escapeBytes(all)), std::optional<QByteArray>(all));
    QCOMPARE(escapeBytes("A\\\r\n\t\x80"), QByteArray("A\\\\\\r\\n\\t\\x80"));
    // A missing hex digit, a wrong one and a lone backslash at the end each give no value, rather
    // than the part that could be read.
    QVERIFY(!unescapeBytes("\\x4").has_value());
    QVERIFY(!unescapeBytes("\\xg0").has_value());
    QVERIFY(!unescapeBytes("end\\").has_value());
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestPodSimulator)
#include "tst_podsimulator.moc"
