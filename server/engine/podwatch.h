#pragma once

#include <QList>
#include <QtGlobal>

#include <array>
#include <optional>

// What Linehub knows of one Pod's ports and whether the Pod answers, with every rule that
// decides what to ask it next and what its lines' times say. Times are milliseconds on one
// monotonic clock, handed in by the caller (PodPorts), which does the writing and the telling.
//
// The rules, each in one place:
// - A report of a port answers the question asked for it (`answer`).
// - A question is lost once the Pod has answered a question asked after it, or has sent
//   anything after it and its answer's wait is up: the Pod speaks, so it is asked again at once,
//   alone. A port that has not answered since the Pod's opening and whose question was lost so
//   twice in a row is one the Pod does not answer: it is asked again only every `RetryMs`
//   (`settle`), until it answers; then it is a port of the Pod again (`takeAnsweringAgain`). A
//   port that has answered is a port of the Pod, however many of its answers are lost.
// - A question unanswered for its wait with nothing come from the Pod since: once nothing else
//   is to be asked or answered, the Pod is asked a port it has answered (its answer shows the
//   Pod speaks, above), and when that question is lost too (or it has answered none) it is
//   silent: told, sent the start-up command every `RetryMs`, its questions held until it sends
//   anything, which has them asked again (`review`).
// - What is asked next, one question a second: lost questions and the ports the pass has not
//   reached first, in port order, then the ports asked again after a silence (`next`).
// - A port's word for a line not read since Linehub started: "?" while a question for it is
//   still to be asked or answered, "!" when Linehub has no way left to read it (`known`).
class PodWatch {
public:
    // How long an asked port's answer counts as on its way.
    static constexpr int AnswerWaitMs = 5000;
    // How often a port the Pod does not answer is asked again, and a silent Pod is sent the
    // start-up command.
    static constexpr int RetryMs = 15000;

    enum class Known { Read, Reading, Unreadable };
    enum class Owed : quint8 { No, Later, First };

    struct Port {
        // When its question was last asked; -1 never.
        qint64 askedAtMs = -1;
        // Asked, and no report of the port since.
        bool awaited = false;
        // A report of it has come since Linehub started.
        bool read = false;
        // It answered a question since the Pod's opening.
        bool answered = false;
        // Its questions lost in a row while the Pod spoke after them; two make a port that has
        // not answered since the Pod's opening one the Pod does not answer.
        int misses = 0;
        // A question for it is to be asked.
        Owed owed = Owed::No;
    };

    // What the caller is to do after a review.
    struct Review {
        // The Pod has just been found silent: tell the operator.
        bool becameSilent = false;
        // A question was owed: the query timer is to run.
        bool asks = false;
        // Send the start-up command (the Pod is silent).
        bool sendStart = false;
        // The ports the Pod does not answer have changed, and are these (tell them once).
        std::optional<QList<int>> tellDeaf;
    };

    // The Pod has 10, 30 or 6 ports (by its line-status string's length).
    void setPortCount(int count);
    int portCount() const { return count_; }

    // Its opening begins: nothing is judged of it yet (a question still awaited stays so).
    void opening();
    // Its start-up exchange got no reply: it is silent, and was just sent the start-up command.
    void silentAtOpening(qint64 nowMs);
    // A pass over every port from the first; `always` false: only when nothing is to be asked.
    void startPass(bool always);
    // After a silence: every port not to be asked already is asked again, after those that are.
    void askAllAgain();
    void owe(int port1, Owed owed = Owed::First);
    void forgetOwed();

    // The port to ask now, 0 for none.
    int next() const;
    bool anythingOwed() const;
    void asked(int port1, qint64 nowMs);

    // Something came from the Pod. True when it was silent: it answers again.
    bool heardFrom(qint64 nowMs);
    // A report of `port1` came; true when it answers a question asked for it.
    bool answer(int port1);
    // Decides which questions are lost now; true when any was.
    bool settle(qint64 nowMs);
    // The timer's look at the Pod (its opening and its answering again are the caller's).
    Review review(qint64 nowMs);
    // The ports last told as ones the Pod does not answer that have answered since: ports of the
    // Pod again (tell them once). Empty when none.
    QList<int> takeAnsweringAgain();
    // When the next review has something to do (past its last one: a moment already past is
    // due at once); -1 when nothing waits.
    qint64 nextDueMs() const;

    Known known(int port1, qint64 nowMs) const;
    bool wasRead(int port1) const { return valid(port1) && ports_[port1].read; }
    bool silent() const { return silent_; }
    // Answered again after a silence and waits for its sending to settle.
    bool reopening = false;

private:
    bool valid(int port1) const { return port1 >= 1 && port1 <= 30; }
    bool deaf(const Port &port) const { return port.misses >= 2 && !port.answered; }
    bool lostUnheard(const Port &port, qint64 nowMs) const;
    bool waitingAnswer(const Port &port, qint64 nowMs) const;
    QList<int> deafPorts() const;

    std::array<Port, 31> ports_{};
    int count_ = 0;
    qint64 heardAtMs_ = -1;
    bool silent_ = false;
    qint64 startSentAtMs_ = -1;
    // When the latest question that was answered had been asked: a question asked before it
    // and still unanswered was lost, since the Pod answers in order.
    qint64 latestAnsweredAskMs_ = -1;
    // When it was last reviewed: what was due by then has been done.
    qint64 reviewedAtMs_ = -1;
    // The port asked to learn whether the Pod still speaks, until the Pod sends anything; 0 when
    // none was.
    int probe_ = 0;
    QList<int> toldDeaf_;
};
