#pragma once

// The soak program's whole station and its show (see main.cpp): the station's programs, the
// events played on them, the looks at every console and the checks after each event.
#include "bench/soak/soakcheck.h"
#include "bench/soak/soakfaults.h"
#include "bench/soak/soakfiles.h"
#include "bench/soak/soakplan.h"
#include "bench/soak/soakprocs.h"

#include "bench/linehub_load/consolehub.h"
#include "bench/linehub_load/loadconsole.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// A look that is not answered within this is a console (or Linehub) that does not answer.
inline constexpr int LookTimeoutMs = 2000;
// The pause between looks while the soak waits for the consoles.
inline constexpr int PollMs = 250;

// A line "soak: <text>" on standard error.
void say(const QString &text);

// One plain socket console per studio: registers, then keeps the last line-status push.
struct PlainConsole {
    std::unique_ptr<LoadConsole> socket;
    QByteArray status;
    bool pushed = false;
};

class Soak {
public:
    Soak(quint64 seed, QString buildDir, bool keepGoing, const QList<SoakEvent::Kind> &moments)
        : m_seed(seed), m_buildDir(std::move(buildDir)), m_keepGoing(keepGoing), m_plan(seed)
    {
        m_plan.onlyMoments(moments);
        for (int p = 1; p <= SoakStation::Pods; ++p)
            m_podNow[p - 1] = QByteArray(SoakStation::portsOf(p), 'F');
    }

    int run(int minutes);

private:
    bool startStation(QString *error);
    bool startConsole(const SoakConsoleSetup &setup);
    void perform(const SoakEvent &e);
    void endDue(bool all = false);
    bool markerLinked(int id);
    bool settle(const QString &what, int windowMs, const QMap<int, int> &expectNext = {});
    QList<ConsoleView> lookAll();
    QList<Finding> programChecks();
    void report(const QString &what, const QList<Finding> &fresh, const QList<Finding> &found,
                const QList<ConsoleView> &views);
    void closeFaults(const QList<Finding> &found);
    void plainsUp();
    PodTruth truth() const;
    QStringList callerLogChecks(const QList<ConsoleView> &views);
    // True when the console's window stored them.
    bool typeCallerData(const SoakEvent &e);
    void typed(const SoakEvent &e, const QByteArray &phone);
    void sendFlash(const SoakEvent &e);
    // Calls whose typed record their console may drop on purpose from now on are not checked:
    // all calls not ended yet, or (console > 0) the calls of that console; those `keep` names
    // stay checked.
    void callsUnsure(int console = 0, const std::function<bool(const TypedCall &)> &keep = {});
    // `briefly`: consoles stopped for a moment only (a second or three, too short to lose
    // their link), whose calls stay checked when the line's call ends.
    void podReport(int pod, int port, char letter, const QSet<int> &briefly = {});
    void restartLinehub();
    // The relink's moments, each played step by step.
    void restartSwap(const SoakEvent &e);
    void relinkTyped(const SoakEvent &e);
    void groupChange(const SoakEvent &e);
    void busStall(const SoakEvent &e);
    void podSilent(const SoakEvent &e);
    // The moments of a late answer or a late pass (soakmoments.cpp).
    void lateAnswerSwap(const SoakEvent &e);
    void ringLink(const SoakEvent &e);
    void latePass(const SoakEvent &e);
    void groupBusOpen(const SoakEvent &e);
    // The data of caller `phone`, typed for a ringing caller, stay on every console and at
    // Linehub while the call lasts.
    void keepRinging(const SoakEvent &e, const QByteArray &phone);
    // Waits until console `id` shows `letter` on row `row` (0-based), looking at it alone.
    bool waitShows(int id, int row, char letter, int ms);
    // After an event that changed console `id`'s studio group: a console that stays on another
    // group than the show's (a change that did nothing, which its event reported) is ended and
    // started again on the show's group, so that the events after it act where the show has it.
    void keepShowsGroup(int id);
    // The Pods' faults and the bus daemon's (soakpodfaults.cpp).
    void podAnswerLost(const SoakEvent &e);
    void podFlap(const SoakEvent &e);
    void busRestart(const SoakEvent &e);
    // Waits, looking as waitLooking does, until Pod `pod` has been asked port `port` more than
    // `before` times; false after `ms`.
    bool waitAsked(int pod, int port, int before, int ms);
    // What Linehub holds of the soak's callers (checkLinehubCallers), when its window answers.
    QStringList linehubCallerChecks();
    // Waits `ms`, looking at the consoles every PollMs as a user does (who answers the link's
    // question), and telling nothing.
    void waitLooking(int ms);
    // Waits until the consoles agree with the Pods, or `ms` has passed; tells nothing (the
    // event's settle does).
    void waitAgreed(int ms);
    // Waits until console `id` has turned its link lamp green more than `before` times and
    // shows it green, looking as waitLooking does; false after `ms`.
    bool waitLinkedAgain(int id, int before, int ms);
    void progress();

    quint64 m_seed;
    QString m_buildDir;
    bool m_keepGoing;
    SoakPlan m_plan;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    BusDaemon m_bus;
    std::unique_ptr<PodProcess> m_pods[SoakStation::Pods];
    std::unique_ptr<LinehubProcess> m_linehub;
    std::map<int, std::unique_ptr<SoakConsoleProcess>> m_consoles;
    // What a moment of change leaves to end later: when, what it is called, and the end.
    struct Ending {
        qint64 at;
        QString what;
        std::function<void()> run;
    };
    QList<Ending> m_endings;
    std::unique_ptr<QProcess> m_flooder;
    std::unique_ptr<QProcess> m_peer;
    QMap<int, int> m_lastNext; // the next call each studio's consoles last agreed on
    QByteArray m_ringPutOff[SoakStation::Pods]; // see PodTruth
    QSet<int> m_resumed;      // consoles continued with no report of their Pod since (ConsoleView)
    QList<TypedCall> m_calls; // caller data typed, by call (soakcheck.h)
    CallPhones m_phones;      // whose each typed phone number is (soakcheck.h)
    KeptCallers m_kept;       // ringing callers' typed data, kept everywhere (soakcheck.h)
    // The Pods' states as the soak has reported them so far, one letter per port: the truth
    // between the steps of an event too (the plan's letters are those after the event).
    QByteArray m_podNow[SoakStation::Pods];
    // What the steps of this event found that no later look can undo (a console that did not
    // answer while the bus daemon was stopped, typed data refused after a relink): breaks of
    // the event.
    QStringList m_eventFindings;
    QMap<int, int> m_links;   // the times each console's lamp turned green, when last looked at
    QMap<int, qint64> m_continueAt; // stopped consoles: the soak's time their stop's seconds end
    CallerLogLock m_logLock;
    // The flash message the consoles of a studio must show after this event, if any.
    std::optional<std::pair<int, QString>> m_expectFlash;
    ConsoleHub m_hub;
    PlainConsole m_plains[SoakStation::Studios];
    QElapsedTimer m_clock;
    QTimer m_progress; // a line a minute while the show runs

    // Where console `id` (process `pid`), and Linehub with it, wait when it does not answer:
    // recorded at its first look of the event that found it so, told for the rest of the event.
    QString waitsOf(int id, qint64 pid);
    std::map<int, std::pair<qsizetype, QString>> m_waits; // console -> event, what was recorded
    qsizetype m_linehubWaitsAt = -1; // the event whose looks found Linehub not answering
    QString m_linehubWaits;
    // SOAK_HOLD_CONSOLE: the console told to hold its window in a blocking call once, before the
    // looks of the third event, to show what the soak records then.
    int m_holdConsole = qEnvironmentVariableIntValue("SOAK_HOLD_CONSOLE");

    QStringList m_history;
    QFile m_events; // every event, one a line, in the soak's folder
    QMap<QString, int> m_counts;
    int m_checks = 0;
    int m_typedStored = 0; // caller data typed and held by their consoles' records
    int m_flashesSeen = 0; // flash messages every linked console of the studio showed
    int m_breaks = 0;      // events that broke: a fault found that was not open before
    FaultLog m_faults;     // every distinct fault, once however long it lasts
    bool m_applyFailed = false;
    qint64 m_worstSettleMs = 0;
    QString m_worstSettleWhat;
    std::map<qint64, qint64> m_rssStart; // pid -> KiB at its first look
    qint64 m_linehubRssStart = 0;
    qint64 m_consoleRssStart = 0;
};
