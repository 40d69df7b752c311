// The server link's state rules, apart from any window: the bus link's registration and work
// (`BusLinkState`), the wait for the studio's next call that both links share (`NextCallWait`) and
// the calls kept while a link is made again (`KeptCalls`).
#include "console/link/buslinkstate.h"
#include "console/link/keptcalls.h"
#include "console/link/nextcallwait.h"

#include <QTest>

Q_DECLARE_METATYPE(LineTimes::Word)

namespace {

using Registration = BusLinkState::Registration;
using Next = BusLinkState::Next;

KeptCalls::Call screened(char letter, const QString &label, const QByteArray &name)
{
    KeptCalls::Call call;
    call.letter = letter;
    call.label = label;
    call.record.Name = name;
    call.holdStart = "12/16/2026 4:00:00 AM";
    return call;
}

// A monotonic clock the test moves, in milliseconds.
struct MovedClock {
    qint64 ms = 1'000'000;
    KeptCalls::Clock clock()
    {
        return [this] { return ms; };
    }
};

QList<LineTimes::Word> linesWithWord(int count, int row, LineTimes::Word word)
{
    QList<LineTimes::Word> words(count, LineTimes::Word::None);
    words[row] = word;
    return words;
}

KeptCalls::Fields named(const QByteArray &name)
{
    KeptCalls::Fields fields;
    fields[0] = name;
    return fields;
}

} // namespace

class LinkStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void busLinkRegistersAgainAfterAnApply();
    void busLinkGivenUpRegistersAgainAtOnce();
    void busLinkCheckCountsOnlyForTheRegistrationAsked();
    void busLinkRunsOneTryAtATime();
    void busLinkTellsAWordOnce();

    void nextCallWaitHoldsUntilTheStatesAndTheNextCall();
    void nextCallWaitEndsWithTheRegistration();
    void userMarkWaitsForTheStudiosAnswer();

    void keptCallGoesBackOnlyToTheSameCall_data();
    void keptCallGoesBackOnlyToTheSameCall();
    void keptCallsOfTheSameDataGoByLabel();
    void keptCallWaitsForItsCallerData_data();
    void keptCallWaitsForItsCallerData();
    void keptCallWhoseDataLinehubLostGoesBackToItsRow_data();
    void keptCallWhoseDataLinehubLostGoesBackToItsRow();
    void keptCallIsTheLinesCallByWhenItsStateBegan_data();
    void keptCallIsTheLinesCallByWhenItsStateBegan();
    void lateCallIsDecidedByWhatLinehubReadsOfItsLine_data();
    void lateCallIsDecidedByWhatLinehubReadsOfItsLine();
    void lateCallIsDecidedOnlyOnTimesReadAfterThePass();
    void keptCallsOfAStudioGoToNoOtherStudio_data();
    void keptCallsOfAStudioGoToNoOtherStudio();
    void keptCallSightingOnlyMovesForward();
    void keptCallsAskTheWindowOnceForEachLook();
    void answerAskedBeforeTheLinesChangeDecidesNothing_data();
    void answerAskedBeforeTheLinesChangeDecidesNothing();
    void lineStartCountsFromTheQuestion();
};

void LinkStateTest::busLinkRegistersAgainAfterAnApply()
{
    BusLinkState link;
    QVERIFY(link.tryBegins());
    link.registrationAnswered(true);
    link.tryEnds();
    QCOMPARE(link.registration(), Registration::Held);
    QCOMPARE(link.next(), Next::Linked);
    QVERIFY(!link.relinkDue());
    // The apply: what may hold is dropped first, and the link registers again at once.
    link.linehubApplied();
    QCOMPARE(link.registration(), Registration::Void);
    QVERIFY(link.registered());
    QCOMPARE(link.next(), Next::RegisterAgainNow);
    QVERIFY(link.relinkDue());
    QVERIFY(link.tryBegins());
    QCOMPARE(link.registration(), Registration::Held);
    link.dropAnswered(false);
    link.objectsLetGo();
    QCOMPARE(link.registration(), Registration::None);
    // Another apply while the try waits for Linehub: the registration it gets is void too.
    link.linehubApplied();
    link.registrationAnswered(true);
    link.tryEnds();
    QCOMPARE(link.registration(), Registration::Void);
    QCOMPARE(link.next(), Next::RegisterAgainNow);
}

void LinkStateTest::busLinkGivenUpRegistersAgainAtOnce()
{
    BusLinkState link;
    QVERIFY(link.tryBegins());
    link.registrationAnswered(true);
    link.tryEnds();
    link.givenUp();
    QCOMPARE(link.registration(), Registration::Lost);
    QVERIFY(!link.registered());
    QCOMPARE(link.next(), Next::RegisterAgainNow);
    // The try that follows is refused: it is tried again a few seconds later.
    QVERIFY(link.tryBegins());
    QCOMPARE(link.registration(), Registration::None);
    link.registrationAnswered(false);
    link.tryEnds();
    QCOMPARE(link.next(), Next::TryAgainLater);
    // Linehub left the bus: nothing holds.
    QVERIFY(link.tryBegins());
    link.registrationAnswered(true);
    link.tryEnds();
    link.linehubLeft();
    QCOMPARE(link.registration(), Registration::None);
}

void LinkStateTest::busLinkCheckCountsOnlyForTheRegistrationAsked()
{
    BusLinkState link;
    QVERIFY(!link.mayCheck());
    QVERIFY(link.tryBegins());
    link.registrationAnswered(true);
    QVERIFY(!link.mayCheck());
    link.tryEnds();
    QVERIFY(link.mayCheck());
    quint64 asked = link.checkAsked();
    QVERIFY(!link.mayCheck());
    QVERIFY(link.checkAnswerCounts(asked));
    // The rows lost (an apply) or a registration made since: the answer tells nothing.
    asked = link.checkAsked();
    link.forgetCheckAsked();
    QVERIFY(!link.checkAnswerCounts(asked));
    asked = link.checkAsked();
    QVERIFY(link.tryBegins());
    link.registrationAnswered(true);
    link.tryEnds();
    QVERIFY(!link.checkAnswerCounts(asked));
    QVERIFY(link.mayCheck());
}

void LinkStateTest::busLinkRunsOneTryAtATime()
{
    BusLinkState link;
    QVERIFY(link.tryBegins());
    QVERIFY(!link.tryBegins());
    link.readingBegins();
    QVERIFY(link.readingStudio());
    link.readingEnds();
    QVERIFY(!link.readingStudio());
    QVERIFY(link.busy());
    link.tryEnds();
    // Leaving the link inside a try's wait: no try starts until both are over.
    QVERIFY(link.tryBegins());
    const BusLinkState::Activity before = link.leavingBegins();
    QVERIFY(!link.tryBegins());
    link.leavingEnds(before);
    QVERIFY(link.busy());
    link.tryEnds();
    QVERIFY(!link.busy());
}

void LinkStateTest::busLinkTellsAWordOnce()
{
    BusLinkState link;
    QVERIFY(!link.told());
    QVERIFY(link.tell(QStringLiteral("Connect Failed")));
    QVERIFY(!link.tell(QStringLiteral("Connect Failed")));
    QVERIFY(link.told());
    QCOMPARE(link.withdraw(), QStringLiteral("Connect Failed"));
    QVERIFY(!link.told());
}

void LinkStateTest::nextCallWaitHoldsUntilTheStatesAndTheNextCall()
{
    NextCallWait wait;
    QVERIFY(!wait.choiceWaits());
    wait.linked();
    QVERIFY(wait.choiceWaits());
    // The studio's next call before the line states: held, marked once they are in.
    QVERIFY(wait.heard(4));
    QVERIFY(wait.choiceWaits());
    QCOMPARE(wait.statesRead(), 4);
    QVERIFY(!wait.choiceWaits());

    // The line states before the studio's next call: the choice waits for it.
    wait.linked();
    QCOMPARE(wait.statesRead(), -1);
    QVERIFY(wait.choiceWaits());
    QVERIFY(!wait.heard(2));
    QVERIFY(!wait.choiceWaits());

    // "None" heard ends the wait too, and lets a held next call go.
    wait.linked();
    QVERIFY(wait.heard(3));
    QVERIFY(!wait.heard(-1));
    QCOMPARE(wait.statesRead(), -1);
    QVERIFY(!wait.choiceWaits());
}

void LinkStateTest::nextCallWaitEndsWithTheRegistration()
{
    NextCallWait wait;
    wait.linked();
    QVERIFY(wait.heard(1));
    wait.ended();
    QVERIFY(!wait.choiceWaits());
    QVERIFY(!wait.statesUnread());
    QCOMPARE(wait.statesRead(), -1);
}

void LinkStateTest::userMarkWaitsForTheStudiosAnswer()
{
    // A mark on its way: the console's own choice waits until a next call is heard.
    NextCallWait wait;
    wait.markSending();
    QVERIFY(wait.choiceWaits());
    QVERIFY(!wait.heard(6));
    QVERIFY(!wait.choiceWaits());
    // A mark that did not go waits for nothing.
    wait.markSending();
    wait.markNotSent();
    QVERIFY(!wait.choiceWaits());
    // One that did not go while the link waits for its first next call leaves that wait.
    wait.linked();
    QCOMPARE(wait.statesRead(), -1);
    wait.markSending();
    wait.markNotSent();
    QVERIFY(wait.choiceWaits());
    // The link lost or made again: no answer to the mark comes on it.
    wait.markSending();
    wait.ended();
    QVERIFY(!wait.choiceWaits());
    wait.markSending();
    wait.linked();
    QCOMPARE(wait.statesRead(), -1);
    QVERIFY(!wait.heard(-1));
    QVERIFY(!wait.choiceWaits());
}

void LinkStateTest::keptCallGoesBackOnlyToTheSameCall_data()
{
    QTest::addColumn<QString>("studio");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<bool>("givenBack");
    const QString studio = QStringLiteral("Morning Show");
    QTest::newRow("the same call")
        << studio << 'S' << "4" << QByteArray("Cara Dunn") << QByteArray("Cara Dunn") << true;
    QTest::newRow("the same call, its data as they travel")
        << studio << 'S' << "4" << QByteArray("Cara Dunn") << QByteArray("  Cara Dunn\x01 ")
        << true;
    QTest::newRow("the same call moved up a line (a line removed before it)")
        << studio << 'S' << "3" << QByteArray("Cara Dunn") << QByteArray("Cara Dunn") << true;
    QTest::newRow("another caller on its label (a line removed before it)")
        << studio << 'S' << "4" << QByteArray("Dan Fox") << QByteArray("Cara Dunn") << false;
    QTest::newRow("moved on to another state on its own row, its data")
        << studio << 'N' << "4" << QByteArray("Cara Dunn") << QByteArray("Cara Dunn") << true;
    QTest::newRow("another state on another row")
        << studio << 'N' << "3" << QByteArray("Cara Dunn") << QByteArray("Cara Dunn") << false;
    QTest::newRow("a ring on its own row, its data")
        << studio << 'R' << "4" << QByteArray("Cara Dunn") << QByteArray("Cara Dunn") << false;
    QTest::newRow("another studio at the number")
        << QStringLiteral("Newsroom") << 'S' << "4" << QByteArray("Cara Dunn")
        << QByteArray("Cara Dunn") << false;
}

void LinkStateTest::keptCallGoesBackOnlyToTheSameCall()
{
    QFETCH(QString, studio);
    QFETCH(char, letter);
    QFETCH(QString, label);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, kept);
    QFETCH(bool, givenBack);
    KeptCalls calls;
    calls.keep(QStringLiteral("Morning Show"),
               {screened('\0', QStringLiteral("3"), {}), screened('S', QStringLiteral("4"), kept)});
    const std::optional<KeptCalls::Call> call =
        calls.takeAtFirstPass(studio, 1, letter, label, named(shown));
    QCOMPARE(call.has_value(), givenBack);
    if (givenBack)
        QCOMPARE(call->record.Name, kept);
    calls.firstPassDone();
    // Nothing is given back twice, nor later; a call not given back has ended, to be logged.
    QVERIFY(calls.isEmpty());
    QVERIFY(!calls.takeOnCallerData(studio, 1, true, letter, label, named(kept)));
    const QList<KeptCalls::Call> ended = calls.takeEnded();
    QCOMPARE(ended.size(), givenBack ? 0 : 1);
    if (!givenBack)
        QCOMPARE(ended.first().record.Name, kept);
    QVERIFY(calls.takeEnded().isEmpty());
}

void LinkStateTest::keptCallsOfTheSameDataGoByLabel()
{
    // Two calls of one caller's data, both ready: only the row's own label tells them apart.
    KeptCalls calls;
    calls.keep(QStringLiteral("Morning Show"), {screened('S', QStringLiteral("1"), "Ann Lee"),
                                                screened('S', QStringLiteral("2"), "Ann Lee")});
    const QString studio = QStringLiteral("Morning Show");
    QVERIFY(!calls.takeAtFirstPass(studio, 0, 'S', QStringLiteral("5"), named("Ann Lee")));
    const std::optional<KeptCalls::Call> second =
        calls.takeAtFirstPass(studio, 1, 'S', QStringLiteral("2"), named("Ann Lee"));
    QVERIFY(second);
    QCOMPARE(second->label, QStringLiteral("2"));
    // One is left: it fits alone.
    QVERIFY(calls.takeAtFirstPass(studio, 2, 'S', QStringLiteral("7"), named("Ann Lee")));
    // A call without caller data is kept until the rule decides it; no row's data take it.
    calls.keep(studio, {screened('S', QStringLiteral("1"), {})});
    QVERIFY(!calls.isEmpty());
    QVERIFY(!calls.takeAtFirstPass(studio, 0, 'S', QStringLiteral("1"), named("Ann Lee")));
}

void LinkStateTest::keptCallWaitsForItsCallerData_data()
{
    QTest::addColumn<bool>("fromNobody");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("givenBack");
    QTest::newRow("its own data, Linehub's first push") << true << QByteArray("Ann Lee") << true;
    QTest::newRow("another caller's data") << true << QByteArray("Dan Fox") << false;
    QTest::newRow("its data sent by another console") << false << QByteArray("Ann Lee") << false;
    QTest::newRow("no data") << false << QByteArray() << false;
}

void LinkStateTest::keptCallWaitsForItsCallerData()
{
    QFETCH(bool, fromNobody);
    QFETCH(QByteArray, data);
    QFETCH(bool, givenBack);
    const QString studio = QStringLiteral("Morning Show");
    KeptCalls calls;
    calls.keep(studio, {screened('S', QStringLiteral("1"), "Ann Lee"),
                        screened('H', QStringLiteral("2"), "Bo Ray")});
    // Before the first pass, caller data decide nothing: the pass reads them from the rows.
    QVERIFY(!calls.takeOnCallerData(studio, 0, true, 'S', QStringLiteral("1"), named("Ann Lee")));
    QVERIFY(!calls.takeAtFirstPass(studio, 0, 'S', QStringLiteral("1"), named({})));
    calls.firstPassDone();
    QVERIFY(!calls.isEmpty());
    // Only the row that waits is settled by its caller data.
    QVERIFY(!calls.takeOnCallerData(studio, 1, true, 'H', QStringLiteral("2"), named("Bo Ray")));
    const std::optional<KeptCalls::Call> call =
        calls.takeOnCallerData(studio, 0, fromNobody, 'S', QStringLiteral("1"), named(data));
    QCOMPARE(call.has_value(), givenBack);
    // Settled either way: nothing comes back later, and nothing is kept; Bo's call, whose row
    // did not wait, and Ann's when not given back, have ended.
    QVERIFY(!calls.takeOnCallerData(studio, 0, true, 'S', QStringLiteral("1"), named("Ann Lee")));
    QVERIFY(calls.isEmpty());
    QList<QByteArray> ended;
    for (const KeptCalls::Call &call : calls.takeEnded())
        ended << call.record.Name;
    const QList<QByteArray> endedNow =
        givenBack ? QList<QByteArray>{"Bo Ray"} : QList<QByteArray>{"Ann Lee", "Bo Ray"};
    QCOMPARE(ended, endedNow);
}

void LinkStateTest::keptCallWhoseDataLinehubLostGoesBackToItsRow_data()
{
    // Linehub has no caller data for the kept call's line. What its times say of the line
    // (`noTimes`: none read yet), and what becomes of the call.
    using Word = LineTimes::Word;
    QTest::addColumn<bool>("mayBeLost");
    QTest::addColumn<bool>("toldNone");
    QTest::addColumn<bool>("afterThePass");
    QTest::addColumn<bool>("noTimes");
    QTest::addColumn<Word>("word");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("read busy by a Linehub started again, told before the pass")
        << true << true << false << false << Word::StartUnknown << 'S' << "1"
        << "given back";
    QTest::newRow("read busy by a Linehub started again, told after the pass")
        << true << true << true << false << Word::StartUnknown << 'S' << "1"
        << "given back";
    QTest::newRow("no word of its data yet: the row waits")
        << true << false << false << false << Word::StartUnknown << 'S' << "1"
        << "waits";
    QTest::newRow("another state on its row")
        << true << true << false << false << Word::StartUnknown << 'N' << "1"
        << "ended";
    QTest::newRow("its state on another row")
        << true << true << false << false << Word::StartUnknown << 'S' << "2"
        << "ended";
    QTest::newRow("Linehub kept its data (an apply): no data, not the call")
        << false << true << false << false << Word::StartUnknown << 'S' << "1"
        << "ended";
    QTest::newRow("a time: Linehub saw the state begin, and has no data for it")
        << true << true << false << false << Word::Time << 'S' << "1"
        << "ended";
    QTest::newRow("no times read yet: nothing is given, the call waits late")
        << true << true << false << true << Word::StartUnknown << 'S' << "1"
        << "late";
}

void LinkStateTest::keptCallWhoseDataLinehubLostGoesBackToItsRow()
{
    using Word = LineTimes::Word;
    QFETCH(bool, mayBeLost);
    QFETCH(bool, toldNone);
    QFETCH(bool, afterThePass);
    QFETCH(bool, noTimes);
    QFETCH(Word, word);
    QFETCH(char, letter);
    QFETCH(QString, label);
    QFETCH(QString, outcome);
    const QString studio = QStringLiteral("Morning Show");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    KeptCalls::Call ann = screened('S', QStringLiteral("1"), "Ann Lee");
    ann.dataMayBeLost = mayBeLost;
    calls.keep(studio, {ann});
    if (!noTimes)
        calls.noteTimes(studio, {word}, {word == Word::Time ? 0 : -1}, clock.ms);
    if (toldNone && !afterThePass)
        QVERIFY(!calls.takeOnCallerData(studio, 0, false, letter, label, named({})));
    std::optional<KeptCalls::Call> call =
        calls.takeAtFirstPass(studio, 0, letter, label, named({}));
    calls.firstPassDone();
    if (toldNone && afterThePass)
        call = calls.takeOnCallerData(studio, 0, false, letter, label, named({}));
    QCOMPARE(call.has_value(), outcome == "given back");
    if (call) {
        QVERIFY(call->giveBack);
        QCOMPARE(call->record.Name, QByteArray("Ann Lee"));
    }
    QCOMPARE(calls.late(), outcome == "late");
    QCOMPARE(calls.isEmpty(), outcome == "given back" || outcome == "ended");
    QCOMPARE(calls.takeEnded().size(), outcome == "ended" ? 1 : 0);
}

void LinkStateTest::keptCallIsTheLinesCallByWhenItsStateBegan_data()
{
    // What Linehub's times say of the row's line (a start this many milliseconds after the
    // console last saw the call, or a word), what the row shows, and what becomes of the kept
    // call.
    using Word = LineTimes::Word;
    QTest::addColumn<Word>("word");
    QTest::addColumn<int>("startedAfterSeen");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<char>("letter");
    // The console's clock began 1 s before the times came: a state older than that began
    // before its zero.
    QTest::addColumn<bool>("youngClock");
    const int edge = KeptCalls::ClockToleranceMs;
    // The kept call was ready ("S"); the row now shows `letter` ("S" where not given).
    QTest::newRow("put on the air while away, its data still at Linehub: the same call")
        << Word::Time << 60000 << QByteArray("Ann Lee") << "moved on" << 'N' << false;
    QTest::newRow("put on the air, begun before, its data: the same call")
        << Word::Time << -60000 << QByteArray("Ann Lee") << "moved on" << 'N' << false;
    QTest::newRow("on the air, begun after, another caller's data")
        << Word::Time << 60000 << QByteArray("Dan Fox") << "ended" << 'N' << false;
    QTest::newRow("on the air, begun after, no data: another call")
        << Word::Time << 60000 << QByteArray() << "ended" << 'N' << false;
    QTest::newRow("ringing, begun after, the same-looking data: a new call")
        << Word::Time << 60000 << QByteArray("Ann Lee") << "ended" << 'R' << false;
    QTest::newRow("began before: the same call, its data")
        << Word::Time << -60000 << QByteArray("Ann Lee") << "back" << 'S' << false;
    QTest::newRow("began at the tolerance's edge: before")
        << Word::Time << edge << QByteArray("Ann Lee") << "back" << 'S' << false;
    QTest::newRow("began just past the tolerance: another call")
        << Word::Time << edge + 1 << QByteArray("Ann Lee") << "ended" << 'S' << false;
    QTest::newRow("began before, its data changed by another console")
        << Word::Time << -60000 << QByteArray("Ann Leigh") << "unlogged" << 'S' << false;
    QTest::newRow("began after, the same-looking data")
        << Word::Time << 60000 << QByteArray("Ann Lee") << "ended" << 'S' << false;
    QTest::newRow("began after, no data: the line used again")
        << Word::Time << 60000 << QByteArray() << "ended" << 'S' << false;
    QTest::newRow("began before, no data: emptied, nobody's to log")
        << Word::Time << -60000 << QByteArray() << "ended" << 'S' << false;
    QTest::newRow("read busy by a Linehub started again, no data")
        << Word::StartUnknown << 0 << QByteArray() << "given back" << 'S' << false;
    QTest::newRow("read busy by a Linehub started again, its data")
        << Word::StartUnknown << 0 << QByteArray("Ann Lee") << "back" << 'S' << false;
    QTest::newRow("began before the console's clock, its data: the same call")
        << Word::Time << -60000 << QByteArray("Ann Lee") << "back" << 'S' << true;
    QTest::newRow("began before the console's clock, its data changed by another console")
        << Word::Time << -60000 << QByteArray("Ann Leigh") << "unlogged" << 'S' << true;
    QTest::newRow("Linehub cannot read the line")
        << Word::Unreadable << 0 << QByteArray() << "unreadable" << 'S' << false;
}

void LinkStateTest::keptCallIsTheLinesCallByWhenItsStateBegan()
{
    QFETCH(LineTimes::Word, word);
    QFETCH(int, startedAfterSeen);
    QFETCH(QByteArray, shown);
    QFETCH(QString, outcome);
    QFETCH(char, letter);
    QFETCH(bool, youngClock);
    const QString studio = QStringLiteral("Morning Show");
    const QString label = QStringLiteral("3");
    MovedClock clock;
    if (youngClock)
        clock.ms = 1000;
    KeptCalls calls(clock.clock());
    // Seen a minute and a half before the times are answered, or half a second after the
    // console's clock began.
    const qint64 seen = youngClock ? 500 : clock.ms - 90000;
    KeptCalls::Call ann = screened('S', label, "Ann Lee");
    // A TCP link made again: Linehub may have been started again meanwhile.
    ann.dataMayBeLost = true;
    ann.seenMs = seen;
    calls.keep(studio, {ann});
    const qint64 age = word == LineTimes::Word::Time ? clock.ms - (seen + startedAfterSeen) : -1;
    calls.noteTimes(studio, linesWithWord(4, 2, word), {-1, -1, age, -1}, clock.ms);
    if (word == LineTimes::Word::Unreadable)
        letter = 'F';
    // Linehub's first push for the line: what the row shows.
    QVERIFY(!calls.takeOnCallerData(studio, 2, true, letter, label, named(shown)));
    const std::optional<KeptCalls::Call> call =
        calls.takeAtFirstPass(studio, 2, letter, label, named(shown));
    calls.firstPassDone();
    QCOMPARE(call.has_value(),
             outcome == "back" || outcome == "given back" || outcome == "moved on");
    if (call) {
        QCOMPARE(call->giveBack, outcome == "given back");
        QCOMPARE(call->movedOn, outcome == "moved on");
    }
    // Nothing waits: the line's state is known.
    QVERIFY(!calls.late());
    QVERIFY(calls.isEmpty());
    const QList<KeptCalls::Call> ended = calls.takeEnded();
    QCOMPARE(ended.size(), outcome == "ended" || outcome == "unreadable" ? 1 : 0);
    if (!ended.isEmpty())
        QCOMPARE(ended.first().unreadable, outcome == "unreadable");
}

void LinkStateTest::lateCallIsDecidedByWhatLinehubReadsOfItsLine_data()
{
    // A Linehub just started reads its Pods one port a second; the call on a line it has not
    // read yet ("?") waits. What it then reads of the line (a start this many milliseconds
    // after the call was last seen, for a time), what the next pass shows on the row, and what
    // becomes of the call.
    using Word = LineTimes::Word;
    QTest::addColumn<Word>("read");
    QTest::addColumn<int>("startedAfterSeen");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("read held after its start: the same call, its data go back")
        << Word::StartUnknown << 0 << 'H' << "given back";
    QTest::newRow("cannot read it") << Word::Unreadable << 0 << 'F' << "told";
    QTest::newRow("read free: the call ended, a new caller held after it gets nothing")
        << Word::None << 0 << 'H' << "ended";
    QTest::newRow("a new caller held, begun after the call was last seen")
        << Word::Time << 60000 << 'H' << "ended";
    QTest::newRow("read held, its row not shown held yet: it waits its while")
        << Word::StartUnknown << 0 << ' ' << "waits";
}

void LinkStateTest::lateCallIsDecidedByWhatLinehubReadsOfItsLine()
{
    using Word = LineTimes::Word;
    QFETCH(Word, read);
    QFETCH(int, startedAfterSeen);
    QFETCH(char, letter);
    QFETCH(QString, outcome);
    const QString studio = QStringLiteral("Open Lines");
    const QString label = QStringLiteral("Open 26");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    KeptCalls::Call gus = screened('H', label, "Gus Hart");
    gus.dataMayBeLost = true;
    calls.keep(studio, {gus});
    const qint64 seen = clock.ms;
    calls.noteTimes(studio, {Word::None, Word::Reading}, {-1, -1}, clock.ms);
    QVERIFY(!calls.takeOnCallerData(studio, 1, true, ' ', label, named({})));
    QVERIFY(!calls.takeAtFirstPass(studio, 1, ' ', label, named({})));
    calls.firstPassDone();
    QVERIFY(calls.late());
    // However long: while Linehub says it reads the line, nothing ends.
    clock.ms += 10 * KeptCalls::LateMs;
    calls.expireLate();
    QVERIFY(calls.waitsForLinehub());
    QVERIFY(calls.takeEnded().isEmpty());
    QVERIFY(!calls.takeLate(studio, 1, ' ', label, true));
    // Linehub has read the line; a pass shows the row; the times are read again.
    calls.passShown();
    const qint64 age = read == Word::Time ? clock.ms - (seen + startedAfterSeen) : -1;
    calls.noteTimes(studio, {Word::None, read}, {-1, age}, clock.ms);
    const std::optional<KeptCalls::Call> call = calls.takeLate(studio, 1, letter, label, true);
    QCOMPARE(call.has_value(), outcome == "given back");
    if (call) {
        QVERIFY(call->giveBack);
        QCOMPARE(call->record.Name, QByteArray("Gus Hart"));
    }
    if (outcome == "waits") {
        // `LateMs` from the read for its state to reach the row, and not a moment more.
        clock.ms += KeptCalls::LateMs - 1;
        calls.expireLate();
        QVERIFY(calls.late());
        QVERIFY(calls.takeEnded().isEmpty());
        clock.ms += 1;
        calls.expireLate();
    }
    // Decided at once: ended, to be logged once (and told where Linehub cannot read it).
    QVERIFY(!calls.late());
    QVERIFY(calls.isEmpty());
    const QList<KeptCalls::Call> ended = calls.takeEnded();
    QCOMPARE(ended.size(), outcome == "given back" ? 0 : 1);
    if (!ended.isEmpty())
        QCOMPARE(ended.first().unreadable, outcome == "told");
    // Whatever the line shows later, nothing more of the call.
    calls.noteTimes(studio, {Word::None, Word::StartUnknown}, {-1, -1}, clock.ms);
    QVERIFY(!calls.takeLate(studio, 1, 'H', label, true));
    QVERIFY(calls.takeEnded().isEmpty());
}

void LinkStateTest::lateCallIsDecidedOnlyOnTimesReadAfterThePass()
{
    // The times said the line was read held; before the call's row was looked at, the call
    // ended and a new caller was held on the line (a pass showed it). Nothing is decided on
    // the times from before that pass: those read again say who holds the line.
    using Word = LineTimes::Word;
    const QString studio = QStringLiteral("Open Lines");
    const QString label = QStringLiteral("Open 26");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    KeptCalls::Call gus = screened('H', label, "Gus Hart");
    gus.dataMayBeLost = true;
    calls.keep(studio, {gus});
    const qint64 seen = clock.ms;
    calls.noteTimes(studio, {Word::Reading}, {-1}, clock.ms);
    QVERIFY(!calls.takeOnCallerData(studio, 0, true, ' ', label, named({})));
    QVERIFY(!calls.takeAtFirstPass(studio, 0, ' ', label, named({})));
    calls.firstPassDone();
    clock.ms += 5000;
    calls.noteTimes(studio, {Word::StartUnknown}, {-1}, clock.ms);
    clock.ms += 2000;
    calls.passShown();
    QVERIFY(!calls.takeLate(studio, 0, 'H', label, true));
    QVERIFY(calls.waitsForLinehub());
    QVERIFY(calls.late());
    // The new call's state began after the old one was last seen.
    calls.noteTimes(studio, {Word::Time}, {clock.ms - (seen + 6000)}, clock.ms);
    QVERIFY(!calls.takeLate(studio, 0, 'H', label, true));
    QVERIFY(!calls.late());
    QCOMPARE(calls.takeEnded().size(), 1);
}

void LinkStateTest::keptCallsOfAStudioGoToNoOtherStudio_data()
{
    QTest::addColumn<bool>("late");
    QTest::newRow("waiting for its row's caller data") << false;
    QTest::newRow("waiting late for Linehub to read its line") << true;
}

void LinkStateTest::keptCallsOfAStudioGoToNoOtherStudio()
{
    // The user changes the studio group while a kept call waits: the same row of the other
    // studio, even with the very data, gets nothing, and the call is logged once.
    using Word = LineTimes::Word;
    QFETCH(bool, late);
    const QString studio = QStringLiteral("Morning Show");
    const QString other = QStringLiteral("Newsroom");
    const QString label = QStringLiteral("3");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    KeptCalls::Call ann = screened('S', label, "Ann Lee");
    ann.dataMayBeLost = true;
    calls.keep(studio, {ann});
    calls.noteTimes(studio, {Word::None, Word::None, late ? Word::Reading : Word::StartUnknown},
                    {-1, -1, -1}, clock.ms);
    if (late)
        QVERIFY(!calls.takeOnCallerData(studio, 2, true, ' ', label, named({})));
    QVERIFY(!calls.takeAtFirstPass(studio, 2, late ? ' ' : 'S', label, named({})));
    calls.firstPassDone();
    QCOMPARE(calls.late(), late);
    QVERIFY(!calls.isEmpty());
    // The other studio's times and caller data for the same row.
    calls.noteTimes(other, {Word::None, Word::None, Word::StartUnknown}, {-1, -1, -1}, clock.ms);
    QVERIFY(!calls.takeOnCallerData(other, 2, true, 'S', label, named(late ? "" : "Ann Lee")));
    QVERIFY(!calls.takeLate(other, 2, 'S', label, true));
    QVERIFY(!calls.takeAtFirstPass(other, 2, 'S', label, named("Ann Lee")));
    calls.firstPassDone();
    QVERIFY(calls.isEmpty());
    QVERIFY(!calls.late());
    QCOMPARE(calls.takeEnded().size(), 1);
    QVERIFY(calls.takeEnded().isEmpty());
}

void LinkStateTest::keptCallSightingOnlyMovesForward()
{
    // An answer handled late says the rows showed the calls when it was asked: an earlier
    // moment than one known already moves nothing, and the calls kept carry the latest.
    using Word = LineTimes::Word;
    const QString studio = QStringLiteral("Morning Show");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    calls.seen({clock.ms - 10000, 3600});
    calls.seen({clock.ms - 30000, 3580});
    QCOMPARE(calls.lastSeen(), clock.ms - 10000);
    QCOMPARE(calls.lastSeenTimeOfDay(), 3600);
    calls.keep(studio, {screened('S', QStringLiteral("1"), "Ann Lee")});
    // Begun 5 s after the last sighting: another call, though the data look the same.
    calls.noteTimes(studio, {Word::Time}, {5000}, clock.ms);
    QVERIFY(!calls.takeAtFirstPass(studio, 0, 'S', QStringLiteral("1"), named("Ann Lee")));
    calls.firstPassDone();
    QCOMPARE(calls.takeEnded().size(), 1);
}

void LinkStateTest::keptCallsAskTheWindowOnceForEachLook()
{
    using Word = LineTimes::Word;
    const QString studio = QStringLiteral("Open Lines");
    const QString label = QStringLiteral("Open 26");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    KeptCalls::Call gus = screened('H', label, "Gus Hart");
    gus.dataMayBeLost = true;
    calls.keep(studio, {gus});
    // A first pass before the link's states are in looks for nothing; the next that shows
    // them is the first look, and only it.
    KeptCalls::Looks looks = calls.passRuns(true, false);
    QVERIFY(!looks.first && !looks.late);
    looks = calls.passRuns(false, true);
    QVERIFY(looks.first && !looks.late);
    QVERIFY(!calls.passRuns(false, true).first);
    // The line is still being read: the call goes late, and each timer is asked for once.
    calls.noteTimes(studio, {Word::Reading}, {-1}, clock.ms);
    QVERIFY(!calls.takeAtFirstPass(studio, 0, ' ', label, named({})));
    calls.firstPassDone();
    QVERIFY(calls.late());
    QVERIFY(calls.armLateLook());
    QVERIFY(!calls.armLateLook());
    QVERIFY(calls.armTimesRead());
    QVERIFY(!calls.armTimesRead());
    calls.timesReadFired();
    QVERIFY(calls.armTimesRead());
    calls.lateLookFired();
    QVERIFY(calls.armLateLook());
    QVERIFY(calls.passRuns(false, true).late);
    // Over TCP two reads are asked; the user changes the studio group on the same connection,
    // whose replies still come: both are the kept calls', and no third one.
    calls.timesAsked();
    calls.timesAsked();
    calls.keep(QStringLiteral("Newsroom"), {});
    QVERIFY(calls.timesReplyIsOurs());
    QVERIFY(calls.timesReplyIsOurs());
    QVERIFY(!calls.timesReplyIsOurs());
    // A new connection answers nothing an earlier one asked.
    calls.timesAsked();
    calls.syncAsked({clock.ms, 3600});
    calls.connectionMade();
    QVERIFY(!calls.timesReplyIsOurs());
    QVERIFY(!calls.syncAnswered());
}

void LinkStateTest::answerAskedBeforeTheLinesChangeDecidesNothing_data()
{
    // A kept call waits while a Linehub started again reads its line. The console asks the
    // times, Linehub answers "=" (read held), and before the console decides on that answer
    // the line changes: the call ends and a new caller is held (the answer handled inside the
    // swap's pushes, or the console paused with it in its socket). What it saw of the swap,
    // as the letters Linehub gave for the line after the answer was asked.
    QTest::addColumn<QByteArray>("seenAfterAsked");
    QTest::newRow("freed and held again") << QByteArray("FH");
    QTest::newRow("rang and was held") << QByteArray("RH");
    QTest::newRow("only the free") << QByteArray("F");
    // Linehub pushed the swap as one state: nothing tells the console, but the answer is 3 s
    // old when it is decided on.
    QTest::newRow("pushed as one state, the answer handled late") << QByteArray();
}

void LinkStateTest::answerAskedBeforeTheLinesChangeDecidesNothing()
{
    using Word = LineTimes::Word;
    QFETCH(QByteArray, seenAfterAsked);
    const QString studio = QStringLiteral("Open Lines");
    const QString label = QStringLiteral("Open 26");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    KeptCalls::Call gus = screened('H', label, "Gus Hart");
    gus.dataMayBeLost = true;
    calls.keep(studio, {gus});
    const qint64 seen = clock.ms;
    calls.noteTimes(studio, {Word::Reading}, {-1}, clock.ms);
    // Linehub's states come: the line is held (Linehub has read it meanwhile), no data.
    calls.lineState(0, 'H');
    QVERIFY(!calls.takeOnCallerData(studio, 0, true, 'H', label, named({})));
    QVERIFY(!calls.takeAtFirstPass(studio, 0, 'H', label, named({})));
    calls.firstPassDone();
    QVERIFY(calls.late());
    calls.passShown();
    // Asked now; the line changes before the answer is decided on.
    clock.ms += 2000;
    const qint64 asked = clock.ms;
    for (const char letter : seenAfterAsked) {
        clock.ms += 300;
        calls.lineState(0, letter);
    }
    calls.lineState(0, 'H');
    clock.ms += 3000;
    calls.noteTimes(studio, {Word::StartUnknown}, {-1}, asked);
    // The new caller on the row has no data: the old caller's are not given to it.
    QVERIFY(!calls.takeLate(studio, 0, 'H', label, true));
    QVERIFY(calls.waitsForLinehub());
    QVERIFY(calls.takeEnded().isEmpty());
    // Asked again after the change: the held state began after the call was last seen, and
    // the call is logged once.
    clock.ms += 2000;
    calls.noteTimes(studio, {Word::Time}, {clock.ms - (asked + 900)}, clock.ms);
    QVERIFY(!calls.waitsForLinehub());
    QVERIFY(!calls.takeLate(studio, 0, 'H', label, true));
    QVERIFY(!calls.late());
    QVERIFY(calls.isEmpty());
    const QList<KeptCalls::Call> ended = calls.takeEnded();
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.first().record.Name, QByteArray("Gus Hart"));
    QVERIFY(asked + 900 > seen + KeptCalls::ClockToleranceMs);
}

void LinkStateTest::lineStartCountsFromTheQuestion()
{
    // An answer handled 5 s after it was asked (the console paused with it in its socket): the
    // line's state began 1 s before the question, not 4 s after it, so the call seen 1.5 s
    // before the question is the line's call.
    using Word = LineTimes::Word;
    const QString studio = QStringLiteral("Morning Show");
    MovedClock clock;
    KeptCalls calls(clock.clock());
    calls.seen({clock.ms, 3600});
    calls.keep(studio, {screened('S', QStringLiteral("1"), "Ann Lee")});
    clock.ms += 1500;
    const qint64 asked = clock.ms;
    clock.ms += 5000;
    calls.noteTimes(studio, {Word::Time}, {1000}, asked);
    const std::optional<KeptCalls::Call> call =
        calls.takeAtFirstPass(studio, 0, 'S', QStringLiteral("1"), named("Ann Lee"));
    QVERIFY(call);
    QCOMPARE(call->record.Name, QByteArray("Ann Lee"));
    calls.firstPassDone();
    QVERIFY(calls.takeEnded().isEmpty());
}

QTEST_GUILESS_MAIN(LinkStateTest)
#include "tst_linkstate.moc"
