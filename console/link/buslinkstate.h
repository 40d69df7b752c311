#pragma once

#include <QString>
#include <QtGlobal>

// The state of the console's bus link ("&Network"), in one place: what Linehub holds of the
// console, what the link is doing and what the user has been told. (The calls kept while the
// link is made again are the window's `KeptCalls`, beside it: the TCP link keeps them too.) The window acts (it makes the calls, draws the rows, runs the timers) and asks this
// object what holds and what comes next; every change goes through one of its transitions.
//
// Registration, as far as the console knows:
//   None       nothing holds; while "&Network" is chosen the link tries again every few seconds
//   Held       Linehub took the registration and has not left the bus since
//   Void       Linehub applied its configuration: every registration went, and one the console
//              made during the apply may still hold; it is dropped and made again at once
//   Lost       none holds, and one is made again at once (Linehub gave the console up, by its
//              word or as the link's check found; or an apply, and then the registration went)
// A try of the link (the user's "&Network" or the link's own) takes the "at once" on: from its
// start, a Void registration counts as Held (it is dropped first) and a Lost one as None.
//
// Activity: Idle, Linking (a try: objects made, registration asked), ReadingStudio (the try
// reads the studio it registered for; the rows wait for all of it) and Leaving (the link is
// being left). No try starts while another one, or the leaving, is under way.
class BusLinkState {
public:
    enum class Registration { None, Held, Void, Lost };
    enum class Activity { Idle, Linking, ReadingStudio, Leaving };
    // What a try that has ended, or a refusal, leads to.
    enum class Next { RegisterAgainNow, TryAgainLater, Linked };

    Registration registration() const { return m_registration; }
    // Linehub (may) hold a registration of this console's objects.
    bool registered() const
    {
        return m_registration == Registration::Held || m_registration == Registration::Void;
    }
    bool busy() const { return m_activity != Activity::Idle; }
    bool readingStudio() const { return m_activity == Activity::ReadingStudio; }
    // Whether the link's timer should run "&Network" again.
    bool relinkDue() const { return m_registration != Registration::Held; }
    // After a try, or a refused registration: what comes next.
    Next next() const;

    // ---- Transitions of the link's work
    // A try begins; false (and nothing changes) while another one or the leaving is under way.
    [[nodiscard]] bool tryBegins();
    void readingBegins();
    void readingEnds();
    void tryEnds();
    // The link is being left: no try runs inside its waits. Ends with `leavingEnds`.
    [[nodiscard]] Activity leavingBegins();
    void leavingEnds(Activity before) { m_activity = before; }

    // ---- Transitions of the registration
    // Linehub's answer to `AddObjectReference`.
    void registrationAnswered(bool taken);
    // Linehub's answer to `DropObjectReference`: a dropped registration holds no more.
    void dropAnswered(bool dropped);
    // The link's objects are let go: whatever Linehub holds, it holds for objects gone.
    void objectsLetGo();
    // Linehub left the bus: it holds nothing of this console.
    void linehubLeft();
    // Linehub applied its configuration (every registration went).
    void linehubApplied();
    // Linehub gave this console up; the calls on the rows are kept, as through an apply (an
    // apply's registrations go before it tells the consoles: a check answered meanwhile says
    // given up).
    void givenUp();
    // An answer to the check under way, about the registration asked before, tells nothing
    // (the rows have let the studio go).
    void forgetCheckAsked() { ++m_serial; }

    // ---- The link's check of its registration (one question at a time)
    bool mayCheck() const { return !m_checkPending && !busy() && registered(); }
    // The question goes: a token for its answer.
    quint64 checkAsked();
    // Its answer came: whether it is about the registration that holds now.
    bool checkAnswerCounts(quint64 asked);

    // ---- What the user has been told of a link that is down (told again only when it changes)
    // True when `word` is news (it is now the word told).
    [[nodiscard]] bool tell(const QString &word);
    bool told() const { return !m_word.isEmpty(); }
    // The word told, withdrawn.
    QString withdraw();

private:
    // The registration as `registered` and `again` (made again at once) say.
    void set(bool registered, bool again);
    bool again() const
    {
        return m_registration == Registration::Void || m_registration == Registration::Lost;
    }

    Registration m_registration = Registration::None;
    Activity m_activity = Activity::Idle;
    // Grows with every registration made, dropped or let go, and every check forgotten.
    quint64 m_serial = 0;
    bool m_checkPending = false;
    QString m_word;
};
