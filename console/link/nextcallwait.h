#pragma once

#include <QDeadlineTimer>

// What a console that links has heard of its studio's next call, one rule for both server
// links (TCP and the bus). From the registration on:
// - until the line states are in, a next call Linehub pushes is held (on the rows as they
//   stand it could look free) and marked once they are;
// - until the studio's next call has been heard (a line or none, the last of Linehub's first
//   pushes to a new registration, or any later next-call push), the console posts no next
//   caller of its own, so a console that links never replaces the producer's choice.
// - from the moment the user's own mark of a row goes to Linehub until the studio's next call
//   is heard again (the mark, pushed back), the console posts no choice of its own either: a
//   row that became the longest-waiting ready line meanwhile would replace the mark.
// The wait ends when the bus link's registration goes (the rows are emptied; a TCP link that
// drops keeps its rows and its wait, nothing being posted on it meanwhile), when the link is made
// again (a new wait starts), and after `BoundMs` at the latest: Linehub's failure rule may skip a
// console's first pushes (it then gives the console up, which ends the wait sooner), and the bus
// has no question that reads the studio's next call.
class NextCallWait {
public:
    // Longer than Linehub takes to give up a console that does not take its calls (eleven
    // calls of at most a second each, with their pauses), with room for a busy bus.
    static constexpr int BoundMs = 20000;

    // The link has asked to register for a studio: its line states and next call are to come.
    void linked();
    // The line states are in: the next call held meanwhile, a row or -1.
    [[nodiscard]] int statesRead();
    // The studio's next call has been pushed: `row` (0-based) or -1 for none. True when the row
    // is held until the line states are in.
    [[nodiscard]] bool heard(int row);
    // The user's mark is about to go to Linehub; `markNotSent` when it did not go after all.
    void markSending();
    void markNotSent();
    // The bus link holds no registration (any more): nothing is awaited, nothing held.
    void ended();

    bool statesUnread() const { return m_statesUnread; }
    // Whether the console's own choice of a next caller waits.
    bool choiceWaits() const;

private:
    bool m_statesUnread = false;
    bool m_awaited = false;
    int m_held = -1;
    QDeadlineTimer m_deadline;
    bool m_markAwaited = false;
    QDeadlineTimer m_markDeadline;
};
