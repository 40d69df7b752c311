#include "bench/console_link/consolechild.h"

#include "bench/linehub_load/loadconsole.h"
#include "bench/linehub_load/procstats.h"

#include "common/trace.h"
#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "console/shell/settingsrecord.h"
#include "platform/eventwait.h"
#include "platform/memorykeyring.h"
#include "platform/scriptedprompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace {

constexpr int StartWaitMs = 60000;

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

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
        const qint64 ns = monotonicNs();
        const Picture &picture = m_w.DataRow(m_row)->picture();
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

} // namespace

int runConsoleChild(const QStringList &args)
{
    const quint16 port = quint16(argument(args, QStringLiteral("--port")).toUInt());
    const int row = argument(args, QStringLiteral("--row")).toInt();
    const QString dir = argument(args, QStringLiteral("--dir"));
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
    settings.close();

    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    SetTraceModule(QStringLiteral("TextWrit"));
    // Nobody answers boxes here: any box the start-up asks gets its default and is named.
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    // An open server: the automatic login needs no stored password.
    MemoryKeyring keyring;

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
    for (const PromptQuestion &q : prompter.questions())
        std::fprintf(stderr, "console_link: a console asked: %s\n", qPrintable(q.text));
    BandWatch watch(w, row);
    say("READY");
    return QCoreApplication::exec();
}
