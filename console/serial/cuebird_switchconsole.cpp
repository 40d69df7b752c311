// The switch console: a box of keys and lamps on a second serial port. A key presses the
// matching button of the main window, as a click would; every 250 ms each row's lamps are told
// the pattern of its line's state.
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "console/calls/dialform.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/serial/commcontrol.h"
#include "platform/errors.h"
#include "platform/timerarm.h"

#include <QFileInfo>
#include <QTimer>

namespace {

QString canonicalDevice(const QString &device)
{
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

// What the user is told when the device on a port went away.
QString LostDeviceText(const QString &device, int port)
{
    return QStringLiteral("Lost contact with %1 on COM%2!  Check cables and settings!")
        .arg(device)
        .arg(port);
}

// The rows as the lamps see them: shown (the hybrid-1 key visible) and their state letter.
QList<LampRow> lampRows(const Cuebird &w)
{
    QList<LampRow> rows;
    const ConsoleState &s = w.state();
    const int count = qMin<int>(s.NumLines, s.LineStatusChar.size());
    for (int r = 0; r < count; ++r)
        rows.append({w.OnKappa1.exists(r) && w.OnKappa1(r)->isVisible(), s.LineStatusChar.at(r)});
    return rows;
}

} // namespace

void Cuebird::setUpSerialLinks()
{
    // The switch console's port: COM2 at 9600 baud, closed, its lamp timer off.
    Comm2 = new CommControl(this);
    Comm2->setCommPort(2);
    Comm2->setSettings(QStringLiteral("9600,n,8,1"));
    Comm2->setInputLen(0);
    Comm2->setRThreshold(1);
    connect(Comm2, &CommControl::onComm, this, &Cuebird::Comm2_OnComm);
    // A device that goes away is traced and the user told, naming the port; the port stays
    // closed until "&On" or a port choice.
    connect(Comm2, &CommControl::deviceFailed, this, [this](const QString &why) {
        TraceError("Cuebird_Comm2_OnComm", why);
        ShowMessage(LostDeviceText(QStringLiteral("the Switch Console"), Comm2->commPort()));
    });
    connect(Comm1, &CommControl::deviceFailed, this, [this](const QString &why) {
        TraceError("Cuebird_Comm1_OnComm", why);
        ShowMessage(LostDeviceText(QStringLiteral("the Korval Interface Box"), Comm1->commPort()));
    });
    SwitchConsoleTimer = new QTimer(this);
    SwitchConsoleTimer->setInterval(250);
    connect(SwitchConsoleTimer, &QTimer::timeout, this, &Cuebird::SwitchConsoleTimer_Timer);
    connect(Line20Mode, &MenuItem::click, this, &Cuebird::Line20Mode_Click);
}

// Opens the switch console's port; the device the direct link holds is refused like a device
// another program holds.
void Cuebird::OpenSwitchConsolePort()
{
    if (Comm1->portOpen() &&
        canonicalDevice(Comm1->deviceName()) == canonicalDevice(Comm2->deviceName()))
        throw PlatformError(ErrorCode::HardwareNotAvailable,
                            QStringLiteral("COM%1 is the Pod's port").arg(Comm2->commPort()));
    Comm2->setPortOpen(true);
}

// ---- The "S&witchCons Port" menu

void Cuebird::RemoteComN_Click(int n)
{
    const QString where = QStringLiteral("Cuebird_RemoteCom%1_Click").arg(n);
    RunTraced(where.toLatin1().constData(), [&] {
        MenuItem *coms[] = {RemoteCom1, RemoteCom2, RemoteCom3, RemoteCom4};
        for (int i = 1; i <= 4; ++i)
            coms[i - 1]->setChecked(i == n);
        try {
            if (!Comm2->portOpen()) {
                Comm2->setCommPort(n);
                return;
            }
            Comm2->setPortOpen(false);
            Comm2->setCommPort(n);
            OpenSwitchConsolePort();
        } catch (const PlatformError &failure) {
            if (!IsPortOpenError(failure.code()))
                throw;
            // The lamp timer runs on, sending nothing, until "&On" or "O&ff".
            ShowMessage(QStringLiteral("Could Not Open Switch Console Port"));
            RemoteOff->setChecked(true);
            RemoteOn->setChecked(false);
        }
    });
}

void Cuebird::RemoteCom1_Click()
{
    RemoteComN_Click(1);
}

void Cuebird::RemoteCom2_Click()
{
    RemoteComN_Click(2);
}

void Cuebird::RemoteCom3_Click()
{
    RemoteComN_Click(3);
}

void Cuebird::RemoteCom4_Click()
{
    RemoteComN_Click(4);
}

void Cuebird::RemoteOn_Click()
{
    RunTraced("Cuebird_RemoteOn_Click", [&] {
        try {
            if (!Comm2->portOpen())
                OpenSwitchConsolePort();
        } catch (const PlatformError &failure) {
            if (!IsPortOpenError(failure.code()))
                throw;
            ShowMessage(QStringLiteral("Could Not Open Switch Console Port"));
            RemoteOff->setChecked(true);
            RemoteOn->setChecked(false);
            return;
        }
        RemoteOff->setChecked(false);
        RemoteOn->setChecked(true);
        armTimer(*SwitchConsoleTimer);
    });
}

void Cuebird::RemoteOff_Click()
{
    RunTraced("Cuebird_RemoteOff_Click", [&] {
        if (Comm2->portOpen())
            Comm2->setPortOpen(false);
        RemoteOff->setChecked(true);
        RemoteOn->setChecked(false);
        SwitchConsoleTimer->stop();
    });
}

void Cuebird::Line20Mode_Click()
{
    RunTraced("Cuebird_Line20Mode_Click", [&] { Line20Mode->setChecked(!Line20Mode->isChecked()); });
}

// ---- Keys

void Cuebird::Comm2_OnComm()
{
    RunTraced("Cuebird_Comm2_OnComm", [&] {
        // Only the first byte of what waits counts.
        const QByteArray bytes = Comm2->input();
        if (bytes.isEmpty())
            return;
        PressSwitchKey(DecodeSwitchKey(quint8(bytes.at(0)), Line20Mode->isChecked()));
    });
}

void Cuebird::PressSwitchKey(const SwitchKey &key)
{
    using K = SwitchKey::Kind;
    const auto rowKey = [&](int row) -> ImageControl * {
        // A key the console has no row for presses nothing; the failed lookup is traced.
        if (!OnKappa1.exists(row) || !OnKappa2.exists(row))
            throw PlatformError(ErrorCode::ControlArrayElementMissing,
                                QStringLiteral("Control array element '%1' doesn't exist").arg(row));
        return OnKappa1(row);
    };
    // A wide DROP 1 or HOLD 1 serves alone: DROP 2 and HOLD 2 are out of use.
    const auto wide = [&](PictureBox *button) {
        return shows(button, DropLargeUp) || shows(button, DropLargeDown);
    };
    switch (key.kind) {
    case K::None:
        return;
    case K::Kappa1: {
        ImageControl *kappa = rowKey(key.row);
        if (kappa->isVisible() && kappa->isEnabled())
            OnKappa1_Click(key.row);
        return;
    }
    case K::Kappa2: {
        // Only a shown row's key.
        ImageControl *kappa1 = rowKey(key.row);
        ImageControl *kappa2 = OnKappa2(key.row);
        if (kappa1->isVisible() && kappa2->isVisible() && kappa2->isEnabled())
            OnKappa2_Click(key.row);
        return;
    }
    case K::Drop1:
        if (Drop1->isEnabled())
            Drop1_Click();
        return;
    case K::Hold1:
        if (Hold1->isEnabled())
            Hold1_Click();
        return;
    case K::Drop2:
        if (!wide(Drop1) && Drop2->isEnabled())
            Drop2_Click();
        return;
    case K::Hold2:
        if (!wide(Hold1) && Hold2->isEnabled())
            Hold2_Click();
        return;
    case K::Next:
        if (StudioMode->isChecked()) {
            if (NextButton->isEnabled())
                NextButton_Click();
            else if (NextToConfButton->isEnabled())
                NextToConfButton_Click();
        } else if (NextToConfButton->isEnabled()) {
            NextToConfButton_Click();
        }
        return;
    case K::Dial: {
        // The dial pad from the box keeps to what the screen allows: DIAL enabled, and a call
        // to dial into (on the air in talent mode, on a screener phone in producer mode).
        if (!Dial->isEnabled())
            return;
        const bool talent = StudioMode->isChecked();
        const int lines = qMin<int>(m_state.NumLines, m_state.LineStatusChar.size());
        for (int i = 0; i < lines; ++i) {
            const char letter = m_state.LineStatusChar.at(i);
            if (talent ? (letter == 'N' || letter == 'C') : (letter == 'P' || letter == 'O')) {
                DialPadKey(key.button);
                return;
            }
        }
        return;
    }
    }
}

// The dial pad's key from the box: the dial window comes up if it is not showing, and its key
// is pressed once, as a click on it would be.
void Cuebird::DialPadKey(int Button)
{
    if (!m_dialForm || !m_dialForm->isVisible())
        Dial_Click();
    if (m_dialForm)
        m_dialForm->DialButton_Click(Button);
}

// ---- Lamps

QByteArray Cuebird::GetCadence(int Index)
{
    QByteArray cadence;
    RunTraced("Cuebird_GetCadence", [&] {
        const QList<LampRow> rows = lampRows(*this);
        const std::optional<QByteArray> found =
            SwitchCadence(Index, Line20Mode->isChecked(), rows, m_state.StudioPodType,
                          MitelPhone1->isChecked());
        if (!found)
            throw PlatformError(ErrorCode::Generic, QStringLiteral("Subscript out of range"));
        cadence = *found;
    });
    return cadence;
}

void Cuebird::SwitchConsoleTimer_Timer()
{
    RunTraced("Cuebird_SwitchConsoleTimer_Timer", [&] {
        if (!Comm2->portOpen())
            return;
        const bool line20 = Line20Mode->isChecked();
        const int podType = m_state.StudioPodType;
        const bool phone1 = MitelPhone1->isChecked();
        const QList<LampRow> rows = lampRows(*this);
        for (int r = 0; r < m_state.NumLines; ++r) {
            // A row whose lookup fails sends nothing this tick: never an address byte alone.
            const std::optional<QByteArray> message =
                SwitchLampMessage(r, line20, rows, podType, phone1);
            if (!message) {
                if (r >= rows.size())
                    TraceError("Cuebird_GetCadence", QStringLiteral("Subscript out of range"));
                continue;
            }
            Comm2->output(*message);
        }
    });
}
