#include "console/shell/cuebird.h"

#include "console/calls/dialform.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/link/cbclientclass.h"
#include "console/link/cbclientclass_bus.h"
#include "console/link/linehubbus.h"
#include "console/link/loginform.h"
#include "console/link/winsock.h"
#include "console/link/winsockoptions.h"
#include "console/serial/commcontrol.h"
#include "console/shell/aboutbox.h"
#include "console/shell/mymsgbox.h"
#include "platform/keyring.h"

#include <QDir>
#include <QEvent>
#include <QTimer>

Cuebird::Cuebird(QWidget *parent) : Form(parent)
{
    setObjectName(QStringLiteral("Cuebird"));
    setWindowTitle(QStringLiteral("Cuebird"));
    m_state.StartDirectory = QDir::currentPath();
    BuildCuebirdDesign(*this, *this);
    // The display-options window exists, hidden, for the life of the main window: it is the
    // store of the display options.
    m_displayOptions = std::make_unique<DisplayOptionForm>(*this);
    connectLayoutEvents();
    connectShellEvents();
    setUpSerialLinks();
    setUpLineDisplay();
    setUpClockTick();
    connectClockEvents();
    connectLinkEvents();
    setUpCallControl();
    setUpModesAndKeys();
    connectDataEvents();
}

Cuebird::~Cuebird()
{
    delete m_busCallback;
    if (m_messageBox)
        m_messageBox->disconnect(this);
    delete m_messageBox;
    if (m_endingBox)
        m_endingBox->disconnect(this);
    delete m_endingBox;
    delete m_aboutBox;
    delete m_loginForm;
    delete m_winsockOptions;
    delete m_dialForm;
}

namespace {

QTimer *designTimer(QObject *owner, int interval, bool singleShot)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(interval);
    timer->setSingleShot(singleShot);
    return timer;
}

} // namespace

void Cuebird::connectShellEvents()
{
    // The Pod port: COM1 at 1200 baud. The socket: this machine, port 2001.
    Comm1 = new CommControl(this);
    Winsock1 = new Winsock(this);
    connect(Comm1, &CommControl::onComm, this, &Cuebird::Comm1_OnComm);
    connect(Winsock1, &Winsock::connectEvent, this, &Cuebird::Winsock1_Connect);
    connect(Winsock1, &Winsock::dataArrival, this, &Cuebird::Winsock1_DataArrival);

    // The message window comes to the front every second while it is open, from the start.
    MessageTimer = designTimer(this, 1000, false);
    connect(MessageTimer, &QTimer::timeout, this, &Cuebird::MessageTimer_Timer);
    MessageTimer->start();
    UserProfileTimer = designTimer(this, 500, true);
    connect(UserProfileTimer, &QTimer::timeout, this, &Cuebird::UserProfileTimer_Timer);
    LoginTimer = designTimer(this, 20, true);
    connect(LoginTimer, &QTimer::timeout, this, &Cuebird::LoginTimer_Timer);
    WinsTimer = designTimer(this, 50, true);
    connect(WinsTimer, &QTimer::timeout, this, &Cuebird::WinsTimer_Timer);
    // The link watchdog's timer, off until a registration starts it.
    SyncTimeTimer = designTimer(this, 10000, false);

    // Menu actions.
    const std::pair<MenuItem *, void (Cuebird::*)()> actions[] = {
        {AboutCuebird, &Cuebird::AboutCuebird_Click},
        {SaveSettingsMenu, &Cuebird::SaveSettingsMenu_Click},
        {ExitMenu, &Cuebird::ExitMenu_Click},
        {TextGrowToggle, &Cuebird::TextGrowToggle_Click},
        {Com1, &Cuebird::Com1_Click},
        {Com2, &Cuebird::Com2_Click},
        {Com3, &Cuebird::Com3_Click},
        {Com4, &Cuebird::Com4_Click},
        {NetworkConnectionOption, &Cuebird::NetworkConnectionOption_Click},
        {PortOn, &Cuebird::PortOn_Click},
        {Off, &Cuebird::Off_Click},
        {RemoteCom1, &Cuebird::RemoteCom1_Click},
        {RemoteCom2, &Cuebird::RemoteCom2_Click},
        {RemoteCom3, &Cuebird::RemoteCom3_Click},
        {RemoteCom4, &Cuebird::RemoteCom4_Click},
        {RemoteOn, &Cuebird::RemoteOn_Click},
        {RemoteOff, &Cuebird::RemoteOff_Click},
        {AutoDataEntry, &Cuebird::AutoDataEntry_Click},
        {PassiveMode, &Cuebird::PassiveMode_Click},
        {StudioMode, &Cuebird::StudioMode_Click},
        {ScreenerMode, &Cuebird::ScreenerMode_Click},
        {MitelPhone1, &Cuebird::MitelPhone1_Click},
        {MitelPhone2, &Cuebird::MitelPhone2_Click},
        {RemoteNext, &Cuebird::RemoteNext_Click},
        {PodLineNumMenu, &Cuebird::PodLineNumMenu_Click},
        {StudioLinNumMenu, &Cuebird::StudioLinNumMenu_Click},
        {SyncTimeMenu, &Cuebird::SyncTimeMenu_Click},
        {EventClockMenu, &Cuebird::EventClockMenu_Click},
        {TimeClockMenuItem, &Cuebird::TimeClockMenuItem_Click},
        {DigiClock, &Cuebird::DigiClock_Click},
    };
    for (const auto &[item, action] : actions)
        connect(item, &MenuItem::click, this, action);
}

void Cuebird::setLoginWaitLimits(int ms, int debugMs)
{
    m_loginWaitMs = ms;
    m_debugLoginWaitMs = debugMs;
}

void Cuebird::showEvent(QShowEvent *e)
{
    Form::showEvent(e);
    // The main window comes up as the active window, which takes the focus from the splash:
    // the splash closes now, whether or not a window manager moves the focus to this window.
    if (m_splash)
        m_splash->Form_LostFocus();
    m_splash = nullptr;
}

void Cuebird::changeEvent(QEvent *e)
{
    Form::changeEvent(e);
    // The main window itself coming to the front re-reads the schedule's times.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_startupDone)
        Form_GotFocus();
}
