// The server link on the bus ("&Network"): Linehub's two objects and the console's callback
// object, the registration for the studio group, the studio's state read through SerialInput,
// and the end of the link.
#include "console/shell/cuebird.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/consolebus.h"
#include "console/link/itemlist.h"
#include "console/link/linehubbus.h"
#include "console/link/linenames.h"
#include "console/link/netcallretry.h"
#include "console/serial/commcontrol.h"

#include "common/commandpacket.h"
#include "common/cp1252.h"
#include "common/trace.h"
#include "platform/errors.h"
#include "platform/timerarm.h"

#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace {

const QString ConnectFailed = QStringLiteral("Connect Failed");
const QString DisconnectFailed = QStringLiteral(
    "Disconnect Failed - Please inform the Network Administrator that the Patch Bay Server "
    "Software (Crossbar) may need to be restarted!!");

[[noreturn]] void objectNotSet()
{
    throw PlatformError(ErrorCode::Generic,
                        QStringLiteral("Object variable or With block variable not set"));
}

// The error handler of the connect and the disconnect: a failing step is traced and run once
// more; when it fails again the failure goes to the procedure's own handler. Error 429 is the
// connect's to answer.
template <typename Step> void traceThenRaise(const char *where, Step step)
{
    try {
        step();
        return;
    } catch (const PlatformError &failure) {
        if (failure.code() == ErrorCode::CannotCreateObject)
            throw;
        TraceError(where, failure.description());
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromLocal8Bit(failure.what()));
    }
    step();
}

} // namespace

void Cuebird::connectBusLinkEvents()
{
    timForceGroupChange = new QTimer(this);
    timForceGroupChange->setInterval(500);
    timForceGroupChange->setSingleShot(true);
    connect(timForceGroupChange, &QTimer::timeout, this, &Cuebird::timForceGroupChange_Timer);
    GetPhones = new QTimer(this);
    GetPhones->setInterval(100);
    GetPhones->setSingleShot(true);
    connect(GetPhones, &QTimer::timeout, this, &Cuebird::GetPhones_Timer);
    // Its delay is set by each ShutdownNotice.
    ShutDownTimer = new QTimer(this);
    ShutDownTimer->setSingleShot(true);
    connect(ShutDownTimer, &QTimer::timeout, this, &Cuebird::ShutDownTimer_Timer);
    for (int i = 0; i < StudioGr.size(); ++i)
        connectStudioGr(StudioGr[i], i);
    connectBusRelink();
}

BusClientClass *Cuebird::busClientCallback() const
{
    return m_busCallback;
}

void Cuebird::ReleaseBusObjects(bool serialInput, bool serverAndCallback)
{
    if (serialInput) {
        m_serialInputObject.reset();
        // A times answer still on its way belongs to the objects let go.
        ++m_busTimesLink;
        m_busTimesOpen = false;
    }
    if (!serverAndCallback)
        return;
    m_cbServerObject.reset();
    StopWatchingLinehub();
    m_busLink.objectsLetGo();
    if (BusClientClass *callback = m_busCallback) {
        // Nothing it takes from now on reaches the window; the bus may still be delivering a
        // call to it, so it goes once that has returned.
        callback->disconnect(this);
        callback->disconnect(m_clientCallback.get());
        callback->deleteLater();
        m_busCallback = nullptr;
    }
}

void Cuebird::NetworkConnectionOption_Click()
{
    LinkOnTheBus(false);
}

void Cuebird::LinkOnTheBus(bool again)
{
    // A second "&Network" while the first still waits for Linehub would register twice. The
    // try registers in the configuration that Linehub has now.
    if (!m_busLink.tryBegins())
        return;
    setCursor(Qt::WaitCursor);
    struct Done {
        Cuebird &w;
        ~Done()
        {
            w.m_busLink.tryEnds();
            // Linked: a next call held for line states the try did not read is let go. A try
            // that ends with no registration that holds (refused, lost, or to be made again
            // after an apply or a give-up meanwhile) lowers nothing: its rows show no state of
            // Linehub's, and no pass may take them for the studio's (the kept calls would end
            // on them); the next try, or the line states' push, lowers the wait.
            if (w.m_busLink.next() == BusLinkState::Next::Linked)
                (void)w.m_nextCallWait.statesRead();
            // The link's objects wait for Linehub as long as the bus lets them from now on.
            if (w.m_serialInputObject)
                w.m_serialInputObject->setWait(LinehubWait::Full);
            if (w.m_cbServerObject)
                w.m_cbServerObject->setWait(LinehubWait::Full);
            w.unsetCursor();
            // Registered: the trouble is over; else, with "&Network" still chosen, the link
            // tries again in a few seconds.
            w.BusLinkSettled();
        }
    } done{*this};

    const char *where = "Cuebird_NetworkConnectionOption_Click";
    const auto step = [where](auto body) { traceThenRaise(where, body); };
    try {
        step([&] {
            if (Comm1->portOpen())
                Comm1->setPortOpen(false);
        });
        // One server link at a time: pushes and Pod keys would otherwise act twice.
        step([&] { Winsock1->CloseIfOpen(); });
        step([&] {
            for (MenuItem *m : {Com1, Com2, Com3, Com4, WinsockMenu})
                m->setChecked(false);
            NetworkConnectionOption->setChecked(true);
        });
        // Nothing holds from here until the new registration: the lamp is red and the rows show
        // no calls meanwhile, however long the bus daemon takes to answer the drop of the old
        // registration and to open the new connection. Nothing of a studio read before stays
        // on the rows (a relink may find another studio at the group's number); the calls on
        // them are kept: those that go on come back to their rows, those that ended meanwhile
        // are logged. The link being left sends the rows nothing more.
        step([&] {
            if (m_busCallback) {
                m_busCallback->disconnect(this);
                m_busCallback->disconnect(m_clientCallback.get());
            }
            keepCallsForRelink(false);
            BusLinkLost(QString());
        });
        // A console holds one registration: a link made before gives its registration up
        // before the new objects are made.
        step([&] {
            if (m_busLink.registered() && m_cbServerObject && m_busCallback)
                DropBusRegistration(m_state.CurrentStudioGroup);
            ReleaseBusObjects(true, true);
        });
        // Each link has a bus connection of its own: the callback object of a link let go may
        // still be on the old one for a moment. It is opened once the bus daemon answers, the
        // window's events running meanwhile, for as long as the link stays chosen.
        std::shared_ptr<ConsoleBus> bus;
        step([&] {
            bus = ConsoleBus::open(m_busAddress,
                                   [this] { return NetworkConnectionOption->isChecked(); });
        });
        // Left while the daemon was silent: nothing more to do.
        if (!bus)
            return;
        step([&] {
            const LinehubReach reach =
                again ? LinehubReach::RunningOnly : LinehubReach::StartIfNeeded;
            auto serialInput = std::make_unique<SerialInputProxy>(bus, reach);
            auto *callback = new BusClientClass(bus, this);
            std::unique_ptr<CBServerProxy> server;
            try {
                server = std::make_unique<CBServerProxy>(bus, reach);
            } catch (...) {
                delete callback;
                throw;
            }
            connect(callback, &BusClientClass::callerDataArrived, m_clientCallback.get(),
                    &cuebird::CBClientClass::ReturnCallerData);
            connect(callback, &BusClientClass::commandArrived, m_clientCallback.get(),
                    &cuebird::CBClientClass::ReturnCommand);
            connect(callback, &BusClientClass::messageDataArrived, m_clientCallback.get(),
                    &cuebird::CBClientClass::ReturnMessageData);
            connect(callback, &BusClientClass::nextCallArrived, m_clientCallback.get(),
                    &cuebird::CBClientClass::ReturnNextCall);
            connect(callback, &BusClientClass::configurationApplied, this,
                    &Cuebird::Linehub_Applied);
            connect(callback, &BusClientClass::registrationDropped, this,
                    &Cuebird::Linehub_Dropped);
            m_serialInputObject = std::move(serialInput);
            m_busCallback = callback;
            m_cbServerObject = std::move(server);
            WatchLinehub(bus->connection());
        });
        step([&] {
            if (m_state.CurrentStudioGroup == 0)
                m_state.CurrentStudioGroup = 1;
            MarkStudioGroupItems();
            StudioCaption();
        });
        // A group the user chose while the link was being made is the one it registers.
        step([&] { TakeGroupChosenWhileLinking(); });
        // Linehub's first pushes may come before the line states are read: a next call among
        // them waits for them, and the console chooses none of its own until it has heard the
        // studio's.
        m_busLink.readingBegins();
        m_nextCallWait.linked();
        bool registered = false;
        step([&] { registered = AddBusRegistration(m_state.CurrentStudioGroup); });
        if (!registered) {
            if (again) {
                // Nothing to read from a Linehub that refuses; the next try reads it all. The
                // user hears of it unless the link's trouble has been told already.
                if (!m_busLink.told())
                    TellBusLinkDown(ConnectFailed);
                return;
            }
            (void)m_busLink.tell(ConnectFailed);
            ShowMessage(ConnectFailed);
        }
        step([&] { displayOptionForm().GetStudioStat(false, QByteArray()); });
        step([&] { RefreshStudioNames(); });
        step([&] { displayOptionForm().GetTheTimes(false, QByteArray()); });
        ReadBusStudio(step);
        m_busLink.readingEnds();
        if (const int held = m_nextCallWait.statesRead(); held != -1 && IsRow(held))
            MarkNextCall(held);
        // Refused, or lost while reading: the rows show no calls until a registration holds.
        if (!m_busLink.registered())
            step([&] { EmptyRows(); });
        step([&] {
            m_state.FirstRefreshPending = true;
            armTimer(*Timer4);
            armTimer(*Timer1);
        });
    } catch (const PlatformError &failure) {
        TraceError(where, failure.description());
        if (failure.code() != ErrorCode::CannotCreateObject) {
            BusLinkFailed();
        } else if (again) {
            // Linehub went again (or the name is a stranger's): the link waits for it.
            if (!m_busLink.told())
                TellLinehubLost();
        } else {
            ShowMessage(QStringLiteral("Cannot find server"));
            NetworkConnectionOption->setChecked(false);
        }
    } catch (const std::exception &failure) {
        TraceError(where, QString::fromLocal8Bit(failure.what()));
        BusLinkFailed();
    }
}

void Cuebird::BusLinkFailed()
{
    // A try that failed before a registration held (an error, an answer of the wrong kind, no
    // answer in time) is one more failed try: the user hears of it unless a word stands, and
    // the link tries again.
    if (!m_busLink.registered() && !m_busLink.told())
        TellBusLinkDown(ConnectFailed);
}

bool Cuebird::HoldPushedNextCall(int row)
{
    // Marked (or not) once the rows it names are known. The studio's choice is heard: the
    // console's own may be made again.
    return m_nextCallWait.heard(row) &&
           (WinsockMenu->isChecked() || NetworkConnectionOption->isChecked());
}

SerialInputProxy &Cuebird::serialInput() const
{
    if (!m_serialInputObject)
        objectNotSet();
    return *m_serialInputObject;
}

bool Cuebird::AddBusRegistration(qint16 group)
{
    if (!m_cbServerObject || !m_busCallback)
        objectNotSet();
    m_busLink.registrationAnswered(m_cbServerObject->AddObjectReference(*m_busCallback, group));
    // A refusal outside "&Network" (a change of studio group) is tried again as well.
    if (!m_busLink.registered() && !m_busLink.busy())
        BusLinkSettled();
    return m_busLink.registered();
}

bool Cuebird::DropBusRegistration(qint16 group)
{
    if (!m_cbServerObject || !m_busCallback)
        objectNotSet();
    const bool dropped = m_cbServerObject->DropObjectReference(*m_busCallback, group);
    m_busLink.dropAnswered(dropped);
    return dropped;
}

void Cuebird::ReadBusStudio(const std::function<void(const std::function<void()> &)> &step)
{
    const qint16 group = m_state.CurrentStudioGroup;
    step([&] {
        // The rows show the states as they were when the question went.
        const KeptCalls::Moment asked = linkMomentNow();
        TakeLineStates(serialInput().OutputSerialPort(group));
        m_statesMoment = asked;
    });
    step([&] {
        m_state.StudioPodType = serialInput().GetPodType(group);
        SetBusPodTypeMenus();
    });
    step([&] { SetBusLineLabels(serialInput().GetLineNumbers(group)); });
}

void Cuebird::NetworkDisconnect()
{
    // The link is being left: no try to link again, nor a "&Network", runs inside its waits.
    BusRelinkTimer->stop();
    // A group chosen while it was being made waits no more.
    if (m_groupAfterLink != 0)
        WithdrawMessage(GroupWaitText(std::exchange(m_groupAfterLink, 0)));
    const BusLinkState::Activity before = m_busLink.leavingBegins();
    const auto leavingEnds = qScopeGuard([&] { m_busLink.leavingEnds(before); });
    RunTraced("Cuebird_NetworkDisconnect", [&] {
        const char *where = "Cuebird_NetworkDisconnect";
        traceThenRaise(where, [&] { Timer4->stop(); });
        bool dropped = false;
        try {
            traceThenRaise(where,
                           [&] { dropped = DropBusRegistration(m_state.CurrentStudioGroup); });
        } catch (...) {
            // Whatever happened to the drop, SerialInput is let go.
            ReleaseBusObjects(true, false);
            throw;
        }
        if (dropped)
            ReleaseBusObjects(false, true);
        else
            ShowMessage(DisconnectFailed);
        ReleaseBusObjects(true, false);
        // No server link now: the lamp says so.
        SetLamp(QColor(255, 0, 0));
    });
}

void Cuebird::RefreshStudioNames()
{
    RunTraced("Cuebird_RefreshStudioNames", [&] {
        NetCallRetry retry("Cuebird_RefreshStudioNames");
        QByteArray names;
        retry.run([&] { names = serialInput().GetStudioNames(); });
        ComboBox *selector = displayOptionForm().MessageGroupSelector;
        selector->clear();
        // No names add nothing; a last name without its character 3 is taken as it is. Studio
        // groups are numbered in one byte: as over TCP, names past that are left out.
        qsizetype dropped = 0;
        const QList<QByteArray> listed = ListedNames(names, &dropped);
        if (dropped > 0)
            TraceError("Cuebird_RefreshStudioNames",
                       QStringLiteral("%1 studio group names past the %2th left out")
                           .arg(dropped)
                           .arg(MaxListedNames));
        for (const QByteArray &name : listed)
            selector->addItem(FromAnsi(name));
        const int entry = m_state.CurrentStudioGroup - 1;
        // The list box selects its first entry by itself; the platform's selects none.
        selector->setListIndex(entry >= 0 && entry < selector->listCount() ? entry : -1);
    });
}

void Cuebird::SetBusPodTypeMenus()
{
    if (m_state.StudioPodType == 1 || m_state.StudioPodType == 3)
        RemoteNext->setEnabled(RightsAllow(RightsItem::RemoteNext));
    fitPodTypeMenus();
}

void Cuebird::SetBusLineLabels(const QByteArray &names)
{
    // As a line-names reply over TCP: long names widen the column and the columns move.
    SetLineNameColumn(names);
    RefreshColumnOrder();
}
