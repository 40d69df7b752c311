/*
 * Brings up one console window in its own directory and lets the benchmark measure it through
 * standard output and input. The settings are written first, then the window is loaded, and only
 * when the link and the rows are there is BandWatch attached, because it looks the rows up by
 * number. BandWatch and PaintCounter are event filters that note paints and let them through, so
 * each paint still takes place. After READY the process stays in the event loop, where paints
 * produce report lines and commands produce measurements.
 */
#include "bench/console_link/consolechild.h"
#include "bench/console_link/stdinlines.h"

#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/procstats.h"

#include "common/trace.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "platform/eventwait.h"
#include "platform/memorykeyring.h"
#include "platform/scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPaintEvent>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Applied to two waits in turn, first the link lamp and then the rows, so a start-up that fails at
// the rows can take up to 120 s to say so.
constexpr int StartWaitMs = 60000;

// Output to a pipe is held back in blocks, so without the flush the benchmark would sit waiting
// for lines already written here.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Takes the word after the first `name`. A name that is absent or stands last gives an empty
// string, which converts to 0: a missing --port is then refused, while a missing --row means row
// 0.
QString argument(const QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// What a console that links by TCP to 127.0.0.1:`port` saves: studio group 1, the talent's
// mode, four columns, the clocks on.
SettingsRecord tcpRecord(quint16 port)
{
    SettingsRecord r;
    r.LinkChoice = 100;
    r.ServerHost = "127.0.0.1";
    r.ServerPort = port;
    r.StudioGroup = 1;
    r.Mode = 1;
    r.AutoEntryOn = 0;
    r.EventClockOn = -1;
    r.TimeClockOn = -1;
    r.LineNamesOn = -1;
    r.FontName = "MS Sans Serif";
    r.FontSize = 8;
    r.FormHeight = 8000;
    r.FormWidth = 9420;
    r.SchedulePath = "NoName.TXT";
    r.showColumns({{1, 835}, {2, 1700}, {4, 1200}, {10, 2500}});
    r.UserFieldTitle = "User";
    return r;
}

// Watches the rows' bands: a paint of the watched row in a picture it did not show at its
// last paint is the report's colour reaching the screen; paints of the other bands are counted.
class BandWatch : public QObject {
public:
    // The picture shown at this moment is taken as already seen, so a later paint that shows the
    // same picture reports nothing. The rows must all exist by now, since the filter is put only
    // on the bands found here.
    BandWatch(Cuebird &w, int row) : m_w(w), m_row(row)
    {
        for (int i = 0; i < w.DataRow.count(); ++i) {
            QWidget *band = w.DataRow(i)->widget();
            m_rowOf.insert(band, i);
            band->installEventFilter(this);
        }
        m_shown = w.DataRow(row)->picture().handle();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        const int i = m_rowOf.value(static_cast<QWidget *>(watched), -1);
        if (i != m_row) {
            ++m_others;
            return false;
        }
        // The filter runs before the band handles its paint event. Taking the time first keeps the
        // picture comparisons and the output below out of the measurement.
        const qint64 ns = monotonicNs();
        const Picture &picture = m_w.DataRow(m_row)->picture();
        // A repaint in the same picture, for example after the window was exposed, is neither
        // reported nor added to the other bands' count.
        if (picture.handle() == m_shown)
            return false;
        m_shown = picture.handle();
        char colour = '?';
        if (picture == m_w.DataRowWhite->picture())
            colour = 'W';
        else if (picture == m_w.DataRowRed->picture())
            colour = 'R';
        else if (picture == m_w.DataRowGreen->picture())
            colour = 'G';
        // The second line is a running total, not a difference: with 3 paints of other bands
        // before the first change and 2 more before the next, it says 3 and then 5.
        say("PAINT " + QByteArray(1, colour) + ' ' + QByteArray::number(ns));
        say("OTHER " + QByteArray::number(m_others));
        return false;
    }

private:
    Cuebird &m_w;
    int m_row;
    quintptr m_shown = 0;
    QHash<QObject *, int> m_rowOf;
    int m_others = 0;
};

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
            // Installed on the application, this filter sees the events of objects that are not
            // widgets too; the cast leaves those out.
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                ++counts[widget];
                const QRegion region = static_cast<QPaintEvent *>(event)->region();
                // The event's region is relative to the widget. For a widget at (100, 40) in the
                // window, a painted corner at (0, 0) is gathered as (100, 40), so areas of
                // different widgets can be compared with rowArea().
                areas[widget] += region.translated(widget->mapTo(m_window, QPoint(0, 0)));
            }
        }
        return false;
    }

private:
    QWidget *m_window;
};

// Searches the window's controls for the one that owns the widget. A control with index 3 gives
// "name(3)", one with a negative index just its name; a widget no control owns gives its class and
// object name.
QString nameOf(Cuebird &w, QWidget *widget)
{
    for (Control *c : w.controls()) {
        if (c->widget() == widget)
            return c->index() < 0 ? c->name()
                                  : QStringLiteral("%1(%2)").arg(c->name()).arg(c->index());
    }
    return QStringLiteral("%1:%2")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

// The row's place in the window: its band, its keys and their icons.
QRegion rowArea(Cuebird &w, int row)
{
    // Uses window coordinates, as PaintCounter does, so that repaints() can subtract one region
    // from the other.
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

// The clock faces shown or hidden through their menu entries.
void showClocks(Cuebird &w, bool on)
{
    // The other two entries are clicked only when their mark differs from `on`, so asking again
    // for the state they already have leaves them alone. This one is clicked whenever it is
    // checked, whichever state was asked for.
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
    // Entries 2 and 3 share the same time, so the one segment runs from midnight to the last
    // second of the day: at 12:00:00 there are 11:59:59 left.
    w.schedule().setScheduleTimes(1, "00:00:00");
    w.schedule().setScheduleLabels(1, "All day");
    w.schedule().setScheduleTimes(2, "23:59:59");
    w.schedule().setScheduleTimes(3, "23:59:59");
    w.schedule().setScheduleLabels(3, "The only segment");
}

// The benchmark's commands on standard input.
class Commands {
public:
    explicit Commands(Cuebird &w) : m_w(w), m_input([this](const QByteArray &line) { run(line); })
    {
    }

private:
    void run(const QByteArray &line)
    {
        if (line == "clocks on") {
            scheduleAllDay(m_w);
            showClocks(m_w, true);
            // The caption may still be empty or zero just after the clicks. If it stays so for ten
            // seconds, the answer is sent with whatever it holds.
            waitUntil(
                [&] {
                    const QString shown = m_w.CountDownTime->caption();
                    return !shown.isEmpty() && shown != QLatin1String("00:00:00");
                },
                10000);
            say("CLOCKS " + m_w.CountDownTime->caption().toUtf8());
        } else if (line == "clocks off") {
            showClocks(m_w, false);
            say("CLOCKS off");
        } else if (line == "rows") {
            // Rows without a letter hold NUL or a space; both become '.', so the letters stay one
            // word and a letter's place still gives its row. 'R', NUL, space turns into "R..".
            QByteArray letters = m_w.state().LineStatusChar;
            letters.replace('\0', '.').replace(' ', '.');
            say("LETTERS " + letters + ' ' + m_w.LineTime(1)->caption().toUtf8());
        } else if (line.startsWith("paints ")) {
            // The offset is the length of the prefix with its space: "paints 500" leaves "500".
            // "repaints " has nine characters, hence the 9 below.
            paints(line.mid(7).toInt());
        } else if (line.startsWith("repaints ")) {
            repaints(line.mid(9).toInt());
        } else {
            say("UNKNOWN " + line);
        }
    }

    // Every paint event in `ms`: the widgets painted most, and the sums.
    void paints(int ms)
    {
        PaintCounter counter(&m_w);
        qApp->installEventFilter(&counter);
        // The condition is never met, so this simply lets events run for the full time.
        waitUntil([] { return false; }, ms);
        qApp->removeEventFilter(&counter);
        QList<std::pair<int, QWidget *>> byCount;
        int events = 0;
        for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
            byCount.append({it.value(), it.key()});
            events += it.value();
        }
        std::sort(byCount.begin(), byCount.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        // At most twelve widgets are named, but the sums cover them all: with 15 widgets painted
        // there are 12 WIDGET lines and the last line still says 15.
        for (qsizetype k = 0; k < qMin<qsizetype>(byCount.size(), 12); ++k)
            say("WIDGET " + nameOf(m_w, byCount.at(k).second).toUtf8() + ' ' +
                QByteArray::number(byCount.at(k).first));
        say("PAINTS " + QByteArray::number(byCount.size()) + ' ' + QByteArray::number(events));
    }

    void repaints(int row)
    {
        // Remembered because the blink may be idle at the moment; it is started again at the end
        // only if it was running, unlike the clock tick.
        const bool blinking = m_w.Timer5->isActive();
        m_w.Timer1->stop();
        m_w.Timer5->stop();
        // Paints already under way are let through before counting starts, so they are not put
        // down to the row's change.
        waitUntil([] { return false; }, 300);
        PaintCounter counter(&m_w);
        qApp->installEventFilter(&counter);
        // Said only once the filter is in place, so a change the benchmark triggers on this line
        // is counted from its first paint.
        say("ARMED");
        waitUntil([&] { return m_w.LineStatus(row)->caption() == QLatin1String("On Air"); },
                  10000);
        waitUntil([] { return false; }, 300);
        qApp->removeEventFilter(&counter);
        const QRegion area = rowArea(m_w, row);
        int outside = 0;
        for (auto it = counter.counts.cbegin(); it != counter.counts.cend(); ++it) {
            // One painted pixel beyond the row's area is enough to mark the widget OUTSIDE.
            const bool beyond = !(counter.areas.value(it.key()) - area).isEmpty();
            outside += beyond;
            say("WIDGET " + nameOf(m_w, it.key()).toUtf8() + ' ' +
                QByteArray::number(it.value()) + (beyond ? " OUTSIDE" : " inside"));
        }
        say("REPAINTS " + QByteArray::number(counter.counts.size()) + ' ' +
            QByteArray::number(outside));
        m_w.Timer1->start();
        if (blinking)
            m_w.Timer5->start();
    }

    Cuebird &m_w;
    StdinLines m_input;
};

} // namespace

// Returns 2 when the arguments or the settings file fail and 1 when the console does not come up;
// otherwise the event loop's own code.
int runConsoleChild(const QStringList &args)
{
    const quint16 port = quint16(argument(args, QStringLiteral("--port")).toUInt());
    const int row = argument(args, QStringLiteral("--row")).toInt();
    const QString dir = argument(args, QStringLiteral("--dir"));
    // The names used below are relative, so the directory has to be entered before the link and
    // the settings file are made.
    if (port == 0 || dir.isEmpty() || !QDir::setCurrent(dir)) {
        say("FAIL bad arguments");
        return 2;
    }
    QFile::link(argument(args, QStringLiteral("--artwork")), QStringLiteral("Artwork"));
    QFile settings(QStringLiteral("Writ.inf"));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write(encodeSettingsRecord(tcpRecord(port))) != SettingsRecord::Length) {
        say("FAIL Writ.inf not written");
        return 2;
    }
    // Closing writes out what is still buffered before the start-up begins.
    settings.close();

    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    SetTraceModule(QStringLiteral("TextWrit"));
    // Nobody answers boxes here: any box the start-up asks gets its default and is named.
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    // An open server: the automatic login needs no stored password.
    MemoryKeyring keyring;

    // Declared after the prompter and the keyring, so it is destroyed before them and they outlast
    // the window that uses them.
    Cuebird w;
    w.setKeyring(&keyring);
    say("LOAD " + QByteArray::number(monotonicNs()));
    w.Form_Load(QString());
    w.show();
    const QColor green(0, 255, 0);
    if (!waitUntil([&] { return w.Shape1->fillColor() == green; }, StartWaitMs)) {
        say("FAIL the link lamp never turned green");
        return 1;
    }
    say("GREEN " + QByteArray::number(monotonicNs()));
    if (!waitUntil([&] { return w.state().NumLines == 20 && w.DataRow.count() == 20; },
                   StartWaitMs)) {
        say("FAIL the studio's twenty rows were never built");
        return 1;
    }
    say("ROWS " + QByteArray::number(w.DataRow.count()));
    // Let the first display pass and the paints after it happen.
    waitUntil([] { return false; }, 2000);
    say("RSS " + QByteArray::number(residentBytes(QCoreApplication::applicationPid()) / 1024));
    // These go to standard error, as standard output carries only the lines the benchmark parses.
    for (const PromptQuestion &q : prompter.questions())
        std::fprintf(stderr, "console_link: a console asked: %s\n", qPrintable(q.text));
    BandWatch watch(w, row);
    Commands commands(w);
    say("READY");
    return QCoreApplication::exec();
}

// The arguments are searched before any application object exists, because a console needs a
// QApplication for its widgets while the benchmark does with a QCoreApplication, and a process can
// hold only one.
int consoleBenchmarkMain(int argc, char **argv, int (*benchmark)(const QStringList &args))
{
    bool child = false;
    for (int i = 1; i < argc; ++i)
        child = child || qstrcmp(argv[i], "--child") == 0;
    if (child) {
        QApplication app(argc, argv);
        return runConsoleChild(QApplication::arguments());
    }
    QCoreApplication app(argc, argv);
    return benchmark(QCoreApplication::arguments());
}
