// lines_display: what the console's line display costs.
//
// One console window (offscreen unless QT_QPA_PLATFORM says otherwise) with the build's skins,
// linked to a loopback server that describes a studio of 20 lines: the studio status rebuilds
// the screen, the line-status pushes set the rows.
// 1. CPU over a stretch of time (60 s by default) with every running timer: nineteen rows on
//    the air and one ringing, so every row's time counts and one row blinks, clocks hidden;
//    then the same with both clock faces shown and the event clock's count-down running. The
//    target is at most 2% of one core.
// 2. One line-status push for one row: the time until the row shows it, and every widget that
//    repainted meanwhile (the target: that row only).
//
// Usage: lines_display [--seconds N] [--artwork DIR].
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "console/link/winsock.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

constexpr int Rows = 20;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The server's side of the console's link: a loopback socket the console connected to.
class Peer {
public:
    bool connect(Cuebird &w)
    {
        if (!m_server.listen(QHostAddress::LocalHost))
            return false;
        w.Winsock1->RemoteHost = QStringLiteral("127.0.0.1");
        w.Winsock1->RemotePort = m_server.serverPort();
        w.Winsock1->Connect();
        if (!QTest::qWaitFor([&] { return m_server.hasPendingConnections(); }, 10000))
            return false;
        m_socket = m_server.nextPendingConnection();
        return QTest::qWaitFor([&] { return w.Winsock1->state() == Winsock::sckConnected; },
                               10000);
    }

    void send(PacketKind kind, const QByteArray &buffer)
    {
        CommandPacket packet;
        packet.setKind(kind);
        packet.GroupNo = 1;
        packet.Buffer = buffer;
        m_socket->write(BuildPacket(packet));
        m_socket->flush();
    }

private:
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
};

// The studio status of a studio of `lines` lines, as the server sends it.
QByteArray studioStatus(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += QByteArray::number(i + 1) + '\x03';
    return text + "True\x03True\x03True\x03True\x03";
}

// A line-status string: slot i holds letters[i] (the last letter for the rest).
QByteArray lineStatus(const QByteArray &letters)
{
    QByteArray status;
    for (int i = 0; i < Rows; ++i)
        status += letters.at(qMin<qsizetype>(i, letters.size() - 1)) +
                  QByteArray::number(i).rightJustified(2, '0');
    return status;
}

// Pushes the line-status string and waits until the display pass has drawn it.
bool showRows(Cuebird &w, Peer &peer, const QByteArray &status)
{
    peer.send(PacketKind::LineStatusPush, status);
    return QTest::qWaitFor(
        [&] {
            if (w.state().LineStatusString != status || w.WinsTimer->isActive() ||
                w.Timer4->isActive())
                return false;
            // A free row shows no letter.
            const QByteArray &shown = w.state().LineStatusChar;
            for (int i = 0; i < Rows; ++i) {
                const char letter = status.at(3 * i) == 'F' ? ' ' : status.at(3 * i);
                if (i >= shown.size() || (shown.at(i) != letter && letter != ' '))
                    return false;
            }
            return true;
        },
        10000);
}

// The clocks' faces shown or hidden through their menu entries.
void showClocks(Cuebird &w, bool on)
{
    if (w.DigiClock->isChecked())
        w.DigiClock_Click();
    if (w.EventClockMenu->isChecked() != on)
        w.EventClockMenu_Click();
    if (w.TimeClockMenuItem->isChecked() != on)
        w.TimeClockMenuItem_Click();
}

// A show of the whole day with one segment: the event clock counts down to its end.
void scheduleAllDay(Cuebird &w)
{
    w.schedule().setScheduleTimes(1, "00:00:00");
    w.schedule().setScheduleLabels(1, "All day");
    w.schedule().setScheduleTimes(2, "23:59:59");
    w.schedule().setScheduleTimes(3, "23:59:59");
    w.schedule().setScheduleLabels(3, "The only segment");
}

double cpuShare(int seconds)
{
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(seconds * 1000);
    return (processCpuSeconds() - cpuBefore) / (double(wall.elapsed()) / 1000.0);
}

// Counts the paint events each widget gets and gathers the area they paint, in the window's
// coordinates.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *window) : m_window(window) {}
    QHash<QWidget *, int> counts;
    QHash<QWidget *, QRegion> areas;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                ++counts[widget];
                const QRegion region = static_cast<QPaintEvent *>(event)->region();
                areas[widget] += region.translated(widget->mapTo(m_window, QPoint(0, 0)));
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};

QString nameOf(Cuebird &w, QWidget *widget)
{
    for (Control *c : w.controls()) {
        if (c->widget() == widget)
            return c->index() < 0 ? c->name()
                                  : QStringLiteral("%1(%2)").arg(c->name()).arg(c->index());
    }
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The row's place in the window: its band, its keys and their icons.
QRegion rowArea(Cuebird &w, int row)
{
    QRegion area;
    for (Control *c :
         {static_cast<Control *>(w.DataRow(row)), static_cast<Control *>(w.OnKappa1(row)),
          static_cast<Control *>(w.OnKappa2(row)), static_cast<Control *>(w.CIcon1(row)),
          static_cast<Control *>(w.CIcon2(row))}) {
        QWidget *widget = c->widget();
        area += QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size());
    }
    return area;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 60;
    QString artwork = QStringLiteral(ARTWORK_DIR);
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QStringLiteral("--seconds"))
            seconds = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QStringLiteral("--artwork"))
            artwork = args.at(i + 1);
    }

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QFile::link(artwork, dir.filePath(QStringLiteral("Artwork")));
    Cuebird w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::printf("the window was never exposed: no repaints to count\n");
    Peer peer;
    if (!peer.connect(w)) {
        std::printf("the console did not connect\n");
        return 1;
    }
    // The studio as the server describes it: a 10-line Pod, a studio of twenty lines. The
    // studio status rebuilds the screen.
    peer.send(PacketKind::PodTypeReply, "1");
    peer.send(PacketKind::StudioStatusReply, studioStatus(Rows));
    if (!QTest::qWaitFor([&] { return w.DataRow.count() == Rows && w.state().NumLines == Rows; },
                         10000)) {
        std::printf("the twenty-line screen was not built\n");
        return 1;
    }

    // 1. Every row's time runs (nineteen on the air, one ringing), the ringing row blinks,
    // the clocks are hidden.
    showClocks(w, false);
    // The first pass after the studio status shows the studio as it is; the changes after it
    // start the rows' times.
    if (!showRows(w, peer, lineStatus("F")) || !showRows(w, peer, lineStatus("R"
                                                                              "N"))) {
        std::printf("the rows never showed the line states\n");
        return 1;
    }
    QTest::qWait(1000);
    const double rowsOnly = cpuShare(seconds);
    std::printf("%d rows with running times (row 2 shows %s), one blinking, clocks hidden, %d s: "
                "%.2f%% of a core\n",
                Rows, qPrintable(w.LineTime(1)->caption()), seconds, 100 * rowsOnly);

    // 2. The same with both clock faces shown and the event clock counting down.
    scheduleAllDay(w);
    showClocks(w, true);
    if (!QTest::qWaitFor([&] { return !w.CountDownTime->caption().isEmpty() &&
                                      w.CountDownTime->caption() != QLatin1String("00:00:00"); },
                         10000))
        std::printf("the count-down did not start\n");
    QTest::qWait(1000);
    const QString countDownBefore = w.CountDownTime->caption();
    const double withClocks = cpuShare(seconds);
    std::printf("the same with the clocks shown and the count-down running (%s, then %s), %d s: "
                "%.2f%% of a core\n",
                qPrintable(countDownBefore), qPrintable(w.CountDownTime->caption()), seconds,
                100 * withClocks);
    const bool cheap = rowsOnly <= 0.02 && withClocks <= 0.02;
    std::printf("at most 2%% of a core: %s\n", cheap ? "yes" : "NO");

    // 3. One report for one row. The tick and the blink stand still so that only the report
    // repaints.
    showClocks(w, false);
    if (!showRows(w, peer, lineStatus("F"))) {
        std::printf("the rows never went free\n");
        return 1;
    }
    QTest::qWait(300);
    w.Timer1->stop();
    w.Timer5->stop();
    QTest::qWait(300);

    const int row = 7;
    QByteArray status = lineStatus("F");
    status[3 * row] = 'N';
    PaintCounter counter(&w);
    app.installEventFilter(&counter);
    QElapsedTimer latency;
    latency.start();
    peer.send(PacketKind::LineStatusPush, status);
    if (!QTest::qWaitFor([&] { return w.LineStatus(row)->caption() == QLatin1String("On Air"); },
                         10000)) {
        std::printf("the row never showed the report\n");
        return 1;
    }
    const qint64 shownAfter = latency.nsecsElapsed();
    // Let every repaint the report asked for happen.
    QTest::qWait(300);
    app.removeEventFilter(&counter);

    std::printf("report to row %d: shown after %.1f ms (the receiver's 50 ms and the pass's "
                "10 ms included)\n",
                row, double(shownAfter) / 1e6);
    // A widget behind the row (the panel under the band) repaints the row's place too; what
    // counts is whether anything was painted outside the row's place.
    const QRegion area = rowArea(w, row);
    int outside = 0;
    QStringList painted;
    for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
        const QRegion beyond = counter.areas.value(it.key()) - area;
        if (!beyond.isEmpty())
            ++outside;
        painted << QStringLiteral("%1%2 x%3")
                       .arg(beyond.isEmpty() ? QString() : QStringLiteral("OUTSIDE THE ROW "),
                            nameOf(w, it.key()))
                       .arg(it.value());
    }
    painted.sort();
    std::printf("widgets repainted: %d; painting outside row %d's place: %d\n",
                int(counter.counts.size()), row, outside);
    for (const QString &line : painted)
        std::printf("  %s\n", qPrintable(line));
    return 0;
}
