// The direct link to one Pod: the port menu, the start-up exchange with the Pod and the
// receive event that turns the Pod's reports into the rows.
#include "console/shell/cuebird.h"

#include "common/datetimetext.h"
#include "common/trace.h"
#include "console/clocks/linetimes.h"
#include "console/forms/menuitem.h"
#include "console/lines/rowaccess.h"
#include "console/link/winsock.h"
#include "console/serial/commcontrol.h"
#include "platform/errors.h"
#include "platform/eventwait.h"
#include "platform/timerarm.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QString NoReplyMessage =
    QStringLiteral("Error communicating with Korval Interface Box!  Check cables and settings!");

// The busy pointer for as long as a port choice runs, whichever way it ends; then the pointer
// the window had (the start-up's own busy pointer while it runs).
class BusyPointer {
public:
    explicit BusyPointer(QWidget &window)
        : m_window(window), m_hadOwn(window.testAttribute(Qt::WA_SetCursor)),
          m_previous(window.cursor())
    {
        m_window.setCursor(Qt::WaitCursor);
    }
    ~BusyPointer()
    {
        if (m_hadOwn)
            m_window.setCursor(m_previous);
        else
            m_window.unsetCursor();
    }

private:
    QWidget &m_window;
    bool m_hadOwn;
    QCursor m_previous;
};

} // namespace

// ---- The receive event

void Cuebird::Comm1_OnComm()
{
    RunTraced("Cuebird_Comm1_OnComm", [&] {
        if (m_state.WaitingForMonitor) {
            // The reply to "M": read on, serving no other event, until it is complete or five
            // seconds have passed. Either way the exchange goes on; none of it is a report.
            QByteArray reply;
            QElapsedTimer clock;
            clock.start();
            for (;;) {
                reply += Comm1->input();
                if (reply.contains("Line monitor ON") || clock.elapsed() > 5000 ||
                    !Comm1->portOpen() || Comm1->deviceFailing())
                    break;
                Comm1->waitForBytes(int(qMax<qint64>(1, 5001 - clock.elapsed())));
            }
            m_state.WaitingForMonitor = false;
            return;
        }
        m_directRx.append(Comm1->input());
        if (m_directScanRunning) {
            m_directScanAgain = true;
            return;
        }
        m_directScanRunning = true;
        const auto done = qScopeGuard([this] { m_directScanRunning = false; });
        do {
            m_directScanAgain = false;
            const QList<DirectReportScanner::Report> reports =
                m_directRx.scan(m_state.NumLines, m_state.LineStatusChar);
            // Each report is a row of its own: one that fails is traced, the others still act.
            for (const DirectReportScanner::Report &report : reports) {
                RunTraced("Cuebird_Comm1_OnComm",
                          [&] { ActOnDirectReport(report.row, report.letter); });
            }
        } while (m_directScanAgain);
    });
}

const QByteArray &Cuebird::DirectRxBuffer() const
{
    return m_directRx.buffer();
}

void Cuebird::ActOnDirectReport(int row, char letter)
{
    using A = DirectRowActions;
    ConsoleState &s = m_state;
    if (!IsRow(row))
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Subscript out of range"));
    const char stored = rowOf(s.LineStatusChar, row);
    const char previous = stored == ' ' ? '\0' : stored;
    const A a = DirectLineCase(letter, previous, s.NextCallLine == row,
                               AutoDataEntry->isChecked(), ScreenerMode->isChecked());
    rowOf(s.LineStatusChar, row) = letter;
    if (!a.changesRow)
        return;

    CallerRecordData &record = rowOf(s.CallerRecord, row);
    if (a.releaseFixedMark)
        s.NextCallFixed = false;
    if (a.removeMark)
        s.NextCallLine = -1;
    if (a.closing == A::Duration::Hold)
        holdDuration(row);
    else if (a.closing == A::Duration::Air)
        airDuration(row);
    if (a.stampOnAir)
        record.Time_Placed_On_Air = timePlacedOnAirText(clock().timeOfDay());
    if (a.holdFromHoldStart)
        holdDuration(row);
    if (a.airFromPlaced)
        airDuration(row);
    // The caller log traces a write that fails; the call ends on the row all the same.
    if (a.writeLog)
        WriteCallerLogEntry(row);
    if (a.record == A::Record::Clear) {
        record.clear();
    } else if (a.record == A::Record::EndOfBusy) {
        if (!s.FirstRefreshPending)
            record.clearCallerFields();
        record.clearDurations();
    }
    if (a.holdStart == A::HoldStart::Clear)
        rowOf(s.HoldStart, row).clear();
    else if (a.holdStart == A::HoldStart::SetNow)
        rowOf(s.HoldStart, row) = FormatDateTime(clock().now());
    if (a.openCallerData)
        openCallerData(row);
    if (a.timer == A::Timer::Start) {
        rowOf(s.LineTimerOn, row) = 1;
        rowOf(s.LineStart, row) = lineStartText(clock().now().time());
    } else if (a.timer == A::Timer::Stop) {
        rowOf(s.LineTimerOn, row) = 0;
    }
    if (a.emptyLineTime)
        LineTime(row)->setCaption(QString());
    if (a.emptyLineStart)
        rowOf(s.LineStart, row).clear();
    if (a.setStatusText)
        LineStatus(row)->setCaption(QString::fromLatin1(a.statusText));
    if (a.emptyLabelsFrom > 0) {
        const QList<ControlArray<Label> *> columns = ColumnLabelSets();
        for (int k = a.emptyLabelsFrom - 1; k < columns.size(); ++k)
            (*columns[k])(row)->setCaption(QString());
    }
    if (a.blink)
        armTimer(*Timer5);
    rowOf(s.LineStatusChar, row) = a.storedLetter;
    setBand(row, a.band == A::Band::Red ? DataRowRed : DataRowWhite);
    DrawMark(row);
    KappaPictureSet(row, a.icon1, a.icon2);
}

// ---- The start-up exchange

int Cuebird::BeginPodExchange()
{
    return ++m_podExchangeRun;
}

// Another exchange, "O&ff" or a port choice began since, or a server link took over.
bool Cuebird::PodExchangeOvertaken(int run) const
{
    return run != m_podExchangeRun || NetworkConnectionOption->isChecked() ||
           WinsockMenu->isChecked() || !Comm1->portOpen();
}

// "M", and the wait for the first character of the reply: the receive event reads the rest.
Cuebird::PodExchangeResult Cuebird::PodExchangeProbe(int run)
{
    Comm1->setPortOpen(false);
    m_state.WaitingForMonitor = true;
    Comm1->setInputLen(0);
    Comm1->setRThreshold(1);
    Comm1->setPortOpen(true);
    Comm1->clearInBuffer();
    Comm1->output(QByteArrayLiteral("M"));
    // Three seconds on a clock that setting the time of day cannot move.
    QElapsedTimer clock;
    clock.start();
    bool overtaken = false;
    waitUntil(
        [&] {
            overtaken = PodExchangeOvertaken(run);
            return overtaken || !m_state.WaitingForMonitor || clock.elapsed() > m_probeWaitMs;
        },
        m_probeWaitMs + 1);
    if (overtaken || PodExchangeOvertaken(run))
        return PodExchangeResult::Overtaken;
    if (m_state.WaitingForMonitor)
        return PodExchangeResult::NoReply;
    return PodExchangeResult::Linked;
}

// The port closed, a pause of more than a second that serves no event, and the port opened
// afresh.
void Cuebird::PodExchangeReopen()
{
    Comm1->setPortOpen(false);
    Comm1->setInputLen(0);
    Comm1->setRThreshold(1);
    QElapsedTimer pause;
    pause.start();
    while (pause.elapsed() <= 1000)
        blockingPause(int(1001 - pause.elapsed()));
    Comm1->clearInBuffer();
    Comm1->setPortOpen(true);
}

// 10000 passes of the waiting events; false when the exchange was overtaken meanwhile.
bool Cuebird::PodExchangePasses(int run)
{
    for (int i = 0; i < 10000; ++i) {
        letEventsRun();
        if (PodExchangeOvertaken(run))
            return false;
    }
    return true;
}

void Cuebird::PodExchangeQueries()
{
    for (const QByteArray &query : DirectStateQueries(m_state.NumLines))
        Comm1->output(query);
}

Cuebird::PodExchangeResult Cuebird::PodExchange()
{
    const int run = BeginPodExchange();
    const PodExchangeResult probe = PodExchangeProbe(run);
    if (probe != PodExchangeResult::Linked)
        return probe;
    PodExchangeReopen();
    if (!PodExchangePasses(run))
        return PodExchangeResult::Overtaken;
    PodExchangeQueries();
    return PodExchangeResult::Linked;
}

// ---- The "&Port" menu

void Cuebird::ComN_Click(int n)
{
    BusyPointer busy(*this);
    const QString where = QStringLiteral("Cuebird_Com%1_Click").arg(n);
    RunTraced(where.toLatin1().constData(), [&] {
        // Whatever exchange runs ends at its next wait.
        BeginPodExchange();
        try {
            if (NetworkConnectionOption->isChecked())
                NetworkDisconnect();
            Winsock1->CloseIfOpen();
            MenuItem *coms[] = {Com1, Com2, Com3, Com4};
            MenuItem *remotes[] = {RemoteCom1, RemoteCom2, RemoteCom3, RemoteCom4};
            for (int i = 1; i <= 4; ++i) {
                coms[i - 1]->setChecked(i == n);
                remotes[i - 1]->setEnabled(i != n);
            }
            NetworkConnectionOption->setChecked(false);
            WinsockMenu->setChecked(false);
            if (!Comm1->portOpen()) {
                Comm1->setCommPort(n);
                return;
            }
            Comm1->setPortOpen(false);
            Comm1->setCommPort(n);
            if (PodExchange() == PodExchangeResult::NoReply)
                ShowMessage(NoReplyMessage);
        } catch (const PlatformError &failure) {
            if (!IsPortOpenError(failure.code()))
                throw;
            ShowMessage(QStringLiteral("Could Not Open Port"));
            Off->setChecked(true);
            PortOn->setChecked(false);
        }
    });
}

void Cuebird::Com1_Click()
{
    ComN_Click(1);
}

void Cuebird::Com2_Click()
{
    ComN_Click(2);
}

void Cuebird::Com3_Click()
{
    ComN_Click(3);
}

void Cuebird::Com4_Click()
{
    ComN_Click(4);
}

void Cuebird::PortOn_Click()
{
    RunTraced("Cuebird_PortOn_Click", [&] {
        if (Comm1->portOpen())
            return;
        try {
            switch (PodExchange()) {
            case PodExchangeResult::Linked:
                Off->setChecked(false);
                PortOn->setChecked(true);
                break;
            case PodExchangeResult::NoReply:
                ShowMessage(NoReplyMessage);
                break;
            case PodExchangeResult::Overtaken:
                break;
            }
        } catch (const PlatformError &failure) {
            if (!IsPortOpenError(failure.code()))
                throw;
            ShowMessage(QStringLiteral("Could Not Open Port"));
            Off->setChecked(true);
            PortOn->setChecked(false);
        }
    });
}

void Cuebird::Off_Click()
{
    RunTraced("Cuebird_Off_Click", [&] {
        BeginPodExchange();
        if (Comm1->portOpen())
            Comm1->setPortOpen(false);
        Off->setChecked(true);
        PortOn->setChecked(false);
    });
}
