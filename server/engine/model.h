#pragma once

#include <QByteArray>
#include <QList>

#include <array>
#include <memory>

class ClientCallback;

// One studio group. Arrays indexed by studio line are 1-based: element 0 is unused.
struct StudioItem {
    QByteArray StudioName;
    qint16 PodNumber = 0;
    qint16 PodType = 0;
    qint16 CommPort = 0;
    std::array<qint16, 21> PodLineNum{};     // Pod port (1..30) serving studio line j, 0 none
    std::array<qint16, 21> LiteralLineNum{}; // line number carried by studio line j, 0 none
    std::array<bool, 3> Kappa{};             // hybrids 1 and 2
    std::array<bool, 3> Mitel{};             // phone sets 1 and 2
    QByteArray Message;
    qint32 BackColor = 0xC0C0C0;
    qint32 ForeColor = 0;
    qint16 NextCall = 0;
    bool MessageChangedFlag = false;
    bool NextCallChangedFlag = false;
    // The studio lines whose ring, after a hold or a ready state on a 30-line Pod, the Pod's
    // last stored report put off: judged at the next report stored for the Pod
    // (common/nextcallrule). Element 0 is unused.
    std::array<bool, 21> RingPutOff{};
    QList<std::shared_ptr<ClientCallback>> Client_Collection;
    QByteArray Current_Status;
};

// One Pod. Arrays indexed by Pod port are 1-based (1..30).
struct PodItem {
    qint16 Pod_Numb = 0;
    QByteArray Pod_ID;
    qint16 Comm_Port = 0;
    std::array<qint16, 31> LineNum{};
    std::array<QByteArray, 31> NotifyPending;
    QByteArray Current_Status;
    // Ports whose state came through an apply and have not reported since: a first report
    // that repeats the state (the answer to the query after the reopening) leaves the line's
    // time and caller data as they are.
    std::array<bool, 31> StateCarried{};
};

struct LineItem {
    qint16 Line_Number = 0;
    QByteArray Line_ID;
    QByteArray Line_Data;
    bool LineDataChanged = false;
    QList<qint16> Pods; // every Pod that carries the line, once each, in Pods table order
    QByteArray Timer;   // when the current state began; empty while the line is free
    // The current state was learned by asking the Pod after Linehub started (the answer to a
    // query that found the port busy), not seen beginning: `Timer` is when Linehub read it.
    bool StartUnknown = false;
};

struct FReport {
    qint16 PodReporting = 0;
    int LineReported = 0; // 1-based Pod port
};

struct NewClient {
    std::shared_ptr<ClientCallback> CallerObject;
    qint16 Studio_Group_Num = 0;
};

// The server's picture of its configuration and of every line's live state, rebuilt at
// every apply. Items are shared pointers so that a handler that lets events run can keep
// an item alive across an apply; it must still look items up afresh by number afterwards.
class RunTimeModel {
public:
    QList<std::shared_ptr<StudioItem>> StudioCollection;
    QList<std::shared_ptr<PodItem>> PodCollection;
    QList<std::shared_ptr<LineItem>> LineCollection;
    QList<FReport> FReportQueue;
    QList<NewClient> NewClientQueue;
    QByteArray StudioNames;

    // 1-based look-ups; nullptr when the number is out of range.
    StudioItem *studio(int number) const;
    PodItem *pod(int number) const;
    LineItem *line(int number) const;

    // True while any studio group has a registered console.
    bool anyClientRegistered() const;
    // Every console registered for any studio group, each once, in studio order.
    QList<std::shared_ptr<ClientCallback>> registeredConsoles() const;
    void clear();
};

RunTimeModel &Model();

// The number of studio lines a console shows for a studio: 10 on a 10-line or 6-line Pod,
// 20 on a 30-line Pod, 0 for an unknown Pod type.
int StudioLineCount(const StudioItem &studio);
