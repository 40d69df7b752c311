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
    void keptCallComesBackLateOnItsRow_data();
    void keptCallComesBackLateOnItsRow();
    void keptCallIsTheLinesCallByWhenItsStateBegan_data();
    void keptCallIsTheLinesCallByWhenItsStateBegan();
    void keptCallWaitsWhileLinehubReadsItsLine_data();
    void keptCallWaitsWhileLinehubReadsItsLine();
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
    QTest::newRow("another state")
        << studio << 'H' << "4" << QByteArray("Cara Dunn") << QByteArray("Cara Dunn") << false;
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
    QVERIFY(!calls.takeOnCallerData(1, true, letter, label, named(kept)));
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
    // A record without caller data is kept for no row.
    calls.keep(studio, {screened('S', QStringLiteral("1"), {})});
    QVERIFY(calls.isEmpty());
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
    QVERIFY(!calls.takeOnCallerData(0, true, 'S', QStringLiteral("1"), named("Ann Lee")));
    QVERIFY(!calls.takeAtFirstPass(studio, 0, 'S', QStringLiteral("1"), named({})));
    calls.firstPassDone();
    QVERIFY(!calls.isEmpty());
    // Only the row that waits is settled by its caller data.
    QVERIFY(!calls.takeOnCallerData(1, true, 'H', QStringLiteral("2"), named("Bo Ray")));
    const std::optional<KeptCalls::Call> call =
        calls.takeOnCallerData(0, fromNobody, 'S', QStringLiteral("1"), named(data));
    QCOMPARE(call.has_value(), givenBack);
    // Settled either way: nothing comes back later, and nothing is kept; Bo's call, whose row
    // did not wait, and Ann's when not given back, have ended.
    QVERIFY(!calls.takeOnCallerData(0, true, 'S', QStringLiteral("1"), named("Ann Lee")));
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
    QTest::addColumn<bool>("mayBeLost");
    QTest::addColumn<bool>("toldNone");
    QTest::addColumn<bool>("afterThePass");
    QTest::addColumn<char>("letter");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("givenBack");
    QTest::newRow("Linehub back without data, told before the pass")
        << true << true << false << 'S' << "1" << true;
    QTest::newRow("Linehub back without data, told after the pass")
        << true << true << true << 'S' << "1" << true;
    QTest::newRow("no word yet: the row waits") << true << false << false << 'S' << "1" << false;
    QTest::newRow("another state on its row") << true << true << false << 'N' << "1" << false;
    QTest::newRow("its state on another row") << true << true << false << 'S' << "2" << false;
    QTest::newRow("Linehub kept its data (an apply): no data, not the call")
        << false << true << false << 'S' << "1" << false;
}

void LinkStateTest::keptCallWhoseDataLinehubLostGoesBackToItsRow()
{
    QFETCH(bool, mayBeLost);
    QFETCH(bool, toldNone);
    QFETCH(bool, afterThePass);
    QFETCH(char, letter);
    QFETCH(QString, label);
    QFETCH(bool, givenBack);
    const QString studio = QStringLiteral("Morning Show");
    KeptCalls calls;
    KeptCalls::Call ann = screened('S', QStringLiteral("1"), "Ann Lee");
    ann.dataMayBeLost = mayBeLost;
    calls.keep(studio, {ann});
    if (toldNone && !afterThePass)
        QVERIFY(!calls.takeOnCallerData(0, false, letter, label, named({})));
    std::optional<KeptCalls::Call> call = calls.takeAtFirstPass(studio, 0, letter, label, named({}));
    calls.firstPassDone();
    if (toldNone && afterThePass)
        call = calls.takeOnCallerData(0, false, letter, label, named({}));
    QCOMPARE(call.has_value(), givenBack);
    if (givenBack) {
        QVERIFY(call->giveBack);
        QCOMPARE(call->record.Name, QByteArray("Ann Lee"));
    }
    // Not found again: ended once nothing waits (a row waiting for its data keeps it); a call
    // whose data Linehub may have lost waits a while for its row (a Linehub just started may
    // not have read its Pods yet).
    const bool waits = !toldNone;
    const bool late = mayBeLost && !givenBack && !waits;
    QCOMPARE(calls.late(), late);
    QCOMPARE(calls.isEmpty(), !waits && !late);
    QCOMPARE(calls.takeEnded().size(), givenBack || waits || late ? 0 : 1);
}

void LinkStateTest::keptCallComesBackLateOnItsRow_data()
{
    QTest::addColumn<bool>("afterThePass");
    QTest::newRow("told before the pass") << false;
    // The bus link reads the rows before Linehub's first pushes come.
    QTest::newRow("told after the pass") << true;
}

void LinkStateTest::keptCallComesBackLateOnItsRow()
{
    // A Linehub just started has no caller data and shows the line free until it has read
    // its Pod: the call waits for its row, and comes back once the row shows it.
    QFETCH(bool, afterThePass);
    const QString studio = QStringLiteral("Morning Show");
    const QString label = QStringLiteral("3");
    KeptCalls calls;
    KeptCalls::Call cal = screened('H', label, "Cal Reed");
    cal.dataMayBeLost = true;
    calls.keep(studio, {cal});
    if (!afterThePass)
        QVERIFY(!calls.takeOnCallerData(2, false, ' ', label, named({})));
    QVERIFY(!calls.takeAtFirstPass(studio, 2, ' ', label, named({})));
    calls.firstPassDone();
    if (afterThePass)
        QVERIFY(!calls.takeOnCallerData(2, false, ' ', label, named({})));
    QVERIFY(calls.late());
    QVERIFY(calls.takeEnded().isEmpty());
    const std::optional<KeptCalls::Call> call = calls.takeLate(2, 'H', label, true);
    QVERIFY(call);
    QVERIFY(call->giveBack);
    QCOMPARE(call->record.Name, QByteArray("Cal Reed"));
    QVERIFY(!calls.late());
    QVERIFY(calls.isEmpty());
    QVERIFY(calls.takeEnded().isEmpty());
}

void LinkStateTest::keptCallIsTheLinesCallByWhenItsStateBegan_data()
{
    // What Linehub's times say of the row's line (a start this many seconds after the console
    // last saw the call, or a word), what the row shows, and what becomes of the kept call.
    using Word = LineTimes::Word;
    QTest::addColumn<Word>("word");
    QTest::addColumn<int>("startedAfterSeen");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("began before: the same call, its data")
        << Word::Time << -60 << QByteArray("Ann Lee") << "back";
    QTest::newRow("began before, in the second the console saw it")
        << Word::Time << 1 << QByteArray("Ann Lee") << "back";
    QTest::newRow("began before, its data changed by another console")
        << Word::Time << -60 << QByteArray("Ann Leigh") << "unlogged";
    QTest::newRow("began after, the same-looking data") << Word::Time << 60 << QByteArray("Ann Lee")
                                                        << "ended";
    QTest::newRow("began after, no data: the line used again")
        << Word::Time << 60 << QByteArray() << "ended";
    QTest::newRow("began before, no data: emptied, nobody's to log")
        << Word::Time << -60 << QByteArray() << "ended";
    QTest::newRow("read by a Linehub started again, no data")
        << Word::StartUnknown << 0 << QByteArray() << "given back";
    QTest::newRow("read by a Linehub started again, its data")
        << Word::StartUnknown << 0 << QByteArray("Ann Lee") << "back";
    QTest::newRow("Linehub cannot read the line") << Word::Unreadable << 0 << QByteArray()
                                                  << "unreadable";
}

void LinkStateTest::keptCallIsTheLinesCallByWhenItsStateBegan()
{
    QFETCH(LineTimes::Word, word);
    QFETCH(int, startedAfterSeen);
    QFETCH(QByteArray, shown);
    QFETCH(QString, outcome);
    const QString studio = QStringLiteral("Morning Show");
    const QString label = QStringLiteral("3");
    const QDateTime seen(QDate(2026, 12, 16), QTime(10, 0, 0));
    KeptCalls calls;
    // A TCP link made again: Linehub may have been started again meanwhile.
    KeptCalls::Call ann = screened('S', label, "Ann Lee");
    ann.dataMayBeLost = true;
    ann.seen = seen;
    calls.keep(studio, {ann});
    calls.noteTimes({LineTimes::Word::None, LineTimes::Word::None, word, LineTimes::Word::None},
                    {QDateTime(), QDateTime(), seen.addSecs(startedAfterSeen), QDateTime()});
    // Linehub's first push for the line: what the row shows.
    QVERIFY(!calls.takeOnCallerData(2, true, 'S', label, named(shown)));
    const char letter = word == LineTimes::Word::Unreadable ? 'F' : 'S';
    const std::optional<KeptCalls::Call> call =
        calls.takeAtFirstPass(studio, 2, letter, label, named(shown));
    calls.firstPassDone();
    QCOMPARE(call.has_value(), outcome == "back" || outcome == "given back");
    if (call)
        QCOMPARE(call->giveBack, outcome == "given back");
    // Nothing waits: the line's state is known.
    QVERIFY(!calls.late());
    QVERIFY(calls.isEmpty());
    const QList<KeptCalls::Call> ended = calls.takeEnded();
    QCOMPARE(ended.size(), outcome == "ended" || outcome == "unreadable" ? 1 : 0);
    if (!ended.isEmpty())
        QCOMPARE(ended.first().unreadable, outcome == "unreadable");
}

void LinkStateTest::keptCallWaitsWhileLinehubReadsItsLine_data()
{
    using Word = LineTimes::Word;
    QTest::addColumn<Word>("read");
    QTest::addColumn<bool>("givenBack");
    QTest::newRow("Linehub reads it held") << Word::StartUnknown << true;
    QTest::newRow("Linehub cannot read it") << Word::Unreadable << false;
}

void LinkStateTest::keptCallWaitsWhileLinehubReadsItsLine()
{
    // A Linehub just started reads its Pods one port a second: the call on a line it has not
    // read yet waits for as long as Linehub says it is reading it, past `LateMs` if need be.
    using Word = LineTimes::Word;
    QFETCH(Word, read);
    QFETCH(bool, givenBack);
    const QString studio = QStringLiteral("Open Lines");
    const QString label = QStringLiteral("Open 18");
    KeptCalls calls;
    KeptCalls::Call gus = screened('H', label, "Gus Hart");
    gus.dataMayBeLost = true;
    calls.keep(studio, {gus});
    calls.noteTimes({Word::None, Word::Reading}, {QDateTime(), QDateTime()});
    QVERIFY(!calls.takeOnCallerData(1, true, 'F', label, named({})));
    QVERIFY(!calls.takeAtFirstPass(studio, 1, 'F', label, named({})));
    calls.firstPassDone();
    QVERIFY(calls.late());
    QVERIFY(calls.waitsForLinehub());
    // However long: while Linehub says it reads the line, nothing ends.
    calls.expireLate();
    QVERIFY(calls.takeEnded().isEmpty());
    QVERIFY(!calls.takeLate(1, 'F', label, true));
    calls.noteTimes({Word::None, read}, {QDateTime(), QDateTime()});
    QVERIFY(!calls.waitsForLinehub());
    const std::optional<KeptCalls::Call> call = calls.takeLate(1, 'H', label, true);
    QCOMPARE(call.has_value(), givenBack);
    const QList<KeptCalls::Call> ended = calls.takeEnded();
    QCOMPARE(ended.size(), givenBack ? 0 : 1);
    if (!givenBack)
        QVERIFY(ended.first().unreadable);
    QVERIFY(!calls.late());
}

QTEST_GUILESS_MAIN(LinkStateTest)
#include "tst_linkstate.moc"
