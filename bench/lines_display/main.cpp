// lines_display: what the console's line display costs.
//
// 1. CPU over a stretch of time (60 s by default) of one console window with 20 rows whose
//    running times count: the clock tick alone, then the tick with the row blink (rings, holds
//    and ready lines). The target is under 2% of one core.
// 2. One line-status report from a loopback server to the console's socket: the time until
//    the row shows it, and every widget that repainted meanwhile (the target: that row only).
//
// Usage: lines_display [--seconds N]. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "common/commandpacket.h"
#include "console/forms/controls.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"

#include <QApplication>
#include <QDir>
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

// Rows 10 to 19 as the 20-row layout will make them: every control of the row loaded from
// row 0's and placed in its band, below the design's ten.
void makeTwentyRows(Cuebird &w)
{
    const QList<ControlArray<Label> *> fields = w.ColumnLabelSets();
    w.ScreenTop->setHeight(440 + 315 * Rows + 100);
    for (int i = 10; i < Rows; ++i) {
        PictureBox *band = w.DataRow.load(i);
        band->setTop(440 + 315 * i);
        band->setVisible(true);
        w.DataRowImage.load(i)->setContainer(band);
        w.DataRowImage(i)->setVisible(true);
        for (ControlArray<Label> *field : fields) {
            Label *label = field->load(i);
            label->setContainer(band);
            label->setVisible(true);
        }
        for (ControlArray<ImageControl> *keys : {&w.OnKappa1, &w.OnKappa2}) {
            ImageControl *key = keys->load(i);
            key->setTop(450 + 315 * i);
            key->setVisible(true);
        }
        for (ControlArray<ImageControl> *icons : {&w.CIcon1, &w.CIcon2}) {
            ImageControl *icon = icons->load(i);
            icon->setTop(570 + 315 * i);
        }
        w.connectRowEvents(i);
    }
    w.setFormSize(12000, 440 + 315 * Rows + 3600);
    ConsoleState &s = w.state();
    s.NumLines = Rows;
    s.VisibleRows = Rows;
    s.resizeLineArrays(Rows);
    // Column boundaries as a 20-row screen draws them.
    s.ColumnLeft = {350, 1085, 1970, 3725, 4745, 5750, 6470, 7100, 7460, 0, 0, 0, 0};
}

// Sets the rows' letters and lets one display pass draw them; every row's time runs.
void showRows(Cuebird &w, const QByteArray &letters)
{
    QByteArray status;
    for (int i = 0; i < Rows; ++i)
        status += letters.at(i % letters.size()) + QByteArray::number(i).rightJustified(2, '0');
    w.state().LineStatusString = status;
    w.Timer4_Timer();
    for (int i = 0; i < Rows; ++i) {
        w.state().LineTimerOn[i] = 1;
        w.state().LineStart[i] = "00:00:01";
    }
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
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
    if (at >= 0 && at + 1 < args.size())
        seconds = qMax(1, args.at(at + 1).toInt());

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Cuebird w;
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        std::printf("the window was never exposed: no repaints to count\n");
    makeTwentyRows(w);
    w.state().StudioPodType = 1;

    // 1. The clock tick alone: every row's time runs, nothing blinks.
    w.Timer5->stop();
    showRows(w, "N");
    QTest::qWait(500);
    const double tickOnly = cpuShare(seconds);
    std::printf("tick alone, %d running rows, %d s: %.2f%% of a core\n", Rows, seconds,
                100 * tickOnly);

    // 2. The tick with the blink: rings, holds and ready lines.
    showRows(w, "RHS");
    w.Timer5->start();
    QTest::qWait(500);
    const double withBlink = cpuShare(seconds);
    std::printf("tick and blink, %d running rows, %d s: %.2f%% of a core\n", Rows, seconds,
                100 * withBlink);
    const bool cheap = tickOnly < 0.02 && withBlink < 0.02;
    std::printf("under 2%% of a core: %s\n", cheap ? "yes" : "NO");

    // 3. One report from a loopback server to its row. The tick and the blink stand still so
    // that only the report repaints.
    showRows(w, "F");
    QTest::qWait(200);
    w.Timer1->stop();
    w.Timer5->stop();
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    w.Winsock1->RemoteHost = QStringLiteral("127.0.0.1");
    w.Winsock1->RemotePort = server.serverPort();
    w.Winsock1->Connect();
    if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 10000)) {
        std::printf("the console did not connect\n");
        return 1;
    }
    QTcpSocket *peer = server.nextPendingConnection();
    if (!QTest::qWaitFor([&] { return w.Winsock1->state() == Winsock::sckConnected; }, 10000)) {
        std::printf("the console's socket did not connect\n");
        return 1;
    }
    QTest::qWait(300);

    const int row = 7;
    CommandPacket report;
    report.setKind(PacketKind::LineStatusPush);
    report.LineNo = quint8(row);
    report.GroupNo = 1;
    report.AltInfo = 0;
    report.Buffer = "N";
    PaintCounter counter(&w);
    app.installEventFilter(&counter);
    QElapsedTimer latency;
    latency.start();
    peer->write(BuildPacket(report));
    peer->flush();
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
