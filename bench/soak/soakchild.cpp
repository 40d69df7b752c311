#include "bench/soak/soakchild.h"
#include "bench/console_link/stdinlines.h"

#include "common/trace.h"
#include "console/data/callerlog.h"
#include "console/data/flashmessa.h"
#include "console/data/form4.h"
#include "console/forms/controls.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/oldpassword.h"
#include "console/shell/settingsrecord.h"
#include "platform/eventwait.h"
#include "platform/memorykeyring.h"
#include "platform/scriptedprompter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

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

constexpr char CallerLogName[] = "calls.mdb";

SettingsRecord record(bool bus, quint16 port, int group, int mode)
{
    SettingsRecord r;
    if (!bus)
        r.UserName = soakAccount(group, mode).user;
    r.LinkChoice = bus ? 99 : 100;
    r.ServerHost = "127.0.0.1";
    r.ServerPort = port;
    r.StudioGroup = qint16(group);
    r.Mode = qint16(mode);
    r.AutoEntryOn = 0;
    r.EventClockOn = 0;
    r.TimeClockOn = 0;
    r.LineNamesOn = -1;
    r.ScreenerPhone = 1;
    r.FontName = "MS Sans Serif";
    r.FontSize = 8;
    r.FormHeight = 8000;
    r.FormWidth = 9420;
    r.SchedulePath = "NoName.TXT";
    r.showColumns({{1, 835}, {2, 1700}, {4, 1200}, {10, 2500}});
    r.UserFieldTitle = "User";
    // Each console's own caller log, in its folder (a profile that carries the name keeps it).
    r.LogDatabasePath = CallerLogName;
    return r;
}

class Looks {
public:
    explicit Looks(Cuebird &w) : m_w(w), m_input([this](const QByteArray &line) { run(line); })
    {
        // Every time the link lamp turns green is counted: a console that links again shows
        // its rows from before until the studio's status has passed.
        m_lampWatch.setInterval(100);
        QObject::connect(&m_lampWatch, &QTimer::timeout, [this] {
            const bool green = lampGreen();
            if (green && !m_wasGreen)
                ++m_links;
            m_wasGreen = green;
        });
        m_lampWatch.start();
    }

private:
    void run(const QByteArray &line)
    {
        if (line.startsWith("look "))
            look(line.mid(5));
        else if (line == "history")
            history();
        else if (line == "reconnect")
            // The login waits inside for Linehub's answers, seconds on a busy machine: it runs
            // from the event loop, so the input is still read and looks are answered meanwhile.
            QTimer::singleShot(0, &m_lampWatch, [this] { reconnect(); });
        else if (line.startsWith("mark "))
            m_w.OnKappa2_Click(line.mid(5).toInt());
        else if (line.startsWith("type "))
            type(line.mid(5));
        else if (line.startsWith("typeopen "))
            typeOpen(line.mid(9));
        else if (line.startsWith("typeexit "))
            typeExit(line.mid(9));
        else if (line.startsWith("group "))
            // A change of group logs in again over TCP, which waits inside: from the event loop.
            QTimer::singleShot(0, &m_lampWatch, [this, group = line.mid(6).toInt()] {
                changeGroup(group);
            });
        else if (line.startsWith("flash "))
            flash(line.mid(6));
        else if (line.startsWith("hold "))
            // The window held on purpose in a call that serves no events: what the soak then
            // records of a console that does not answer.
            blockingPause(line.mid(5).toInt());
        else
            say("UNKNOWN " + line);
    }

    // "type <row> <phone>": the caller's name and phone number typed into the caller-data
    // window of the row and "&Exit" pressed. "TYPED <phone> stored" when the row's caller
    // record holds them, "TYPED <phone> refused" when this console may not enter caller data.
    void type(const QByteArray &words)
    {
        const QList<QByteArray> w = words.split(' ');
        const int row = w.value(0).toInt();
        const QByteArray phone = w.value(1);
        for (int k = 1; k <= 10; ++k)
            m_w.state().LogFieldFlags[k] = true;
        m_w.state().DataEntryLine = qint16(row);
        m_w.ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
        Form4 *form = m_w.form4();
        const bool allowed = m_w.state().DataEntryAllowed && form;
        if (allowed) {
            // A new caller: what the row showed before is typed over.
            for (int k = 1; k <= 10; ++k)
                form->TheText(k)->setText(QString());
            form->TheText(1)->setText(QStringLiteral("Caller ") + QString::fromLatin1(phone));
            form->TheText(6)->setText(QString::fromLatin1(phone));
            form->Command3D1_Click();
        }
        const bool stored = allowed && row < m_w.state().CallerRecord.size() &&
                            m_w.state().CallerRecord[row].PhoneNumber == phone;
        // A window the press left open (not linked: the box says so) is closed by its user.
        if (Form4 *open = m_w.form4(); open && open->isVisible())
            open->close();
        say("TYPED " + phone + (stored ? " stored" : " refused"));
    }

    // "typeopen <row> <phone>": the caller-data window of the row with the caller's name and
    // phone number typed, left open. "OPENED <phone> yes", or "OPENED <phone> no" when this
    // console may not enter caller data.
    void typeOpen(const QByteArray &words)
    {
        const QList<QByteArray> w = words.split(' ');
        m_openRow = w.value(0).toInt();
        const QByteArray phone = w.value(1);
        for (int k = 1; k <= 10; ++k)
            m_w.state().LogFieldFlags[k] = true;
        m_w.state().DataEntryLine = qint16(m_openRow);
        m_w.ShowForm4(QStringLiteral("Caller Data - Line %1").arg(m_openRow + 1));
        Form4 *form = m_w.form4();
        const bool allowed = m_w.state().DataEntryAllowed && form && form->isVisible();
        if (allowed) {
            for (int k = 1; k <= 10; ++k)
                form->TheText(k)->setText(QString());
            form->TheText(1)->setText(QStringLiteral("Caller ") + QString::fromLatin1(phone));
            form->TheText(6)->setText(QString::fromLatin1(phone));
        }
        say("OPENED " + phone + (allowed ? " yes" : " no"));
    }

    // "typeexit <phone>": "&Exit" of the window "typeopen" left open. "TYPED <phone> stored"
    // when the window took the data: the row's caller record holds the phone then, or the
    // relink has not decided the row's call yet and the window closed, the data kept with the
    // call (they reach the row once it is found the same call). "TYPED <phone> refused" when
    // the window stays open, and "TYPED <phone> gone" when it was no longer open.
    void typeExit(const QByteArray &phone)
    {
        Form4 *form = m_w.form4();
        if (!form || !form->isVisible()) {
            say("TYPED " + phone + " gone");
            return;
        }
        form->Command3D1_Click();
        const int row = m_openRow;
        Form4 *open = m_w.form4();
        const bool stored = (row < m_w.state().CallerRecord.size() &&
                             m_w.state().CallerRecord[row].PhoneNumber == phone) ||
                            !open || !open->isVisible();
        if (open && open->isVisible())
            open->close();
        say("TYPED " + phone + (stored ? " stored" : " refused"));
    }

    // "group <group>": the studio-group menu's item of the group chosen. "GROUP <group shown>"
    // once the change has run.
    void changeGroup(int group)
    {
        m_w.StudioGr_Click(group - 1);
        say("GROUP " + QByteArray::number(m_w.state().CurrentStudioGroup));
    }

    // "flash <text>": the text sent from the flash-message window as "Soak".
    void flash(const QByteArray &text)
    {
        m_w.state().FlashSenderName = "Soak";
        m_w.Text1_DblClick();
        FlashMessA *window = m_w.flashMessAIfLoaded();
        bool sent = false;
        if (window && window->isVisible()) {
            window->Text1->setText(QString::fromLatin1(text));
            window->FlashSend_Click();
            // The window closes once the message went out.
            sent = !window->isVisible();
            window->hide();
        }
        say(sent ? "FLASHED sent" : "FLASHED refused");
    }

    void look(const QByteArray &number)
    {
        const ConsoleState &s = m_w.state();
        const int rows = qMin<int>(s.NumLines, int(s.LineStatusChar.size()));
        QByteArray letters = s.LineStatusChar.left(rows);
        letters.replace('\0', '.').replace(' ', '.');
        if (letters.isEmpty())
            letters = "-";
        const bool green = lampGreen();
        say("LOOK " + number + ' ' + QByteArray(green ? "G " : "R ") +
            QByteArray::number(s.CurrentStudioGroup) + ' ' + QByteArray::number(rows) + ' ' +
            letters + ' ' + QByteArray::number(s.NextCallLine) +
            (reconnectAsked() ? " P " : " - ") + callerText(rows).toPercentEncoding() +
            (callerLogTold() ? " T " : " - ") +
            orNone(m_w.Text1->text().toUtf8().toPercentEncoding()) + ' ' +
            QByteArray::number(m_links) + ' ' + callerText(rows, 0).toPercentEncoding());
    }

    // "history": from the first on, the lamp and the message window are looked at every 10 ms
    // and each change kept; answers "HISTORY <changes>", each "<ms> <G|R> <text>" (the monotonic
    // clock's milliseconds, QElapsedTimer's reference; the text percent-encoded, '-' for none)
    // and the changes separated by ';'.
    void history()
    {
        if (!m_sayWatch.isActive()) {
            m_sayWatch.setInterval(10);
            QObject::connect(&m_sayWatch, &QTimer::timeout, [this] { noteChange(); });
            m_sayWatch.start();
            noteChange();
        }
        say("HISTORY " + m_history.join(';'));
    }

    void noteChange()
    {
        const QByteArray now =
            QByteArray(lampGreen() ? "G " : "R ") + orNone(boxText().toPercentEncoding());
        if (now == m_shown)
            return;
        m_shown = now;
        QElapsedTimer clock;
        clock.start();
        m_history << QByteArray::number(clock.msecsSinceReference()) + ' ' + now;
    }

    bool lampGreen() const { return m_w.Shape1->fillColor() == QColor(0, 255, 0); }

    static QByteArray orNone(const QByteArray &text) { return text.isEmpty() ? "-" : text; }

    // What the message window says while it shows.
    QByteArray boxText() const
    {
        const MyMsgbox *box = m_w.messageBox();
        return box && box->isVisible() ? box->Label1->caption().toUtf8() : QByteArray();
    }

    // The message window tells of the caller log.
    bool callerLogTold() const
    {
        const MyMsgbox *box = m_w.messageBox();
        return box && box->isVisible() &&
               box->Label1->caption().contains(QLatin1String("caller log"), Qt::CaseInsensitive);
    }

    // The caller data the rows show, row by row ("3: name; ..."), each row's cut to `cut`
    // characters (0: whole).
    QByteArray callerText(int rows, int cut = 40) const
    {
        QByteArray out;
        for (int i = 0; i < rows; ++i) {
            QStringList shown;
            for (int k = 3; k < m_w.DisplayedColumns.size(); ++k) {
                if (const Label *label = m_w.DisplayedColumns[k]->get(i)) {
                    if (!label->caption().trimmed().isEmpty())
                        shown << label->caption().trimmed();
                }
            }
            if (!shown.isEmpty())
                out += QByteArray::number(i + 1) + ": " +
                       (cut > 0 ? shown.join(u'|').left(cut) : shown.join(u'|')).toUtf8() + "; ";
        }
        return out.isEmpty() ? QByteArray("-") : out;
    }

    // The link watchdog's question is on the screen.
    bool reconnectAsked() const
    {
        const MyMsgbox *box = m_w.messageBox();
        return box && box->isVisible() && box->ReconnectButton->isVisible();
    }

    // The user answers it with "&Reconnect".
    void reconnect()
    {
        if (reconnectAsked())
            m_w.MyMsgbox_ReconnectButton_Click();
    }

    Cuebird &m_w;
    StdinLines m_input;
    QTimer m_lampWatch;
    QTimer m_sayWatch;
    QByteArray m_shown;
    QList<QByteArray> m_history;
    bool m_wasGreen = false;
    int m_links = 0;
    int m_openRow = 0; // the row of the caller-data window "typeopen" left open
};

} // namespace

SoakAccount soakAccount(int studio, int mode)
{
    const QByteArray role = mode == 2 ? "Producer" : "Talent";
    return {role + QByteArray::number(studio),
            "soak-" + role.toLower() + QByteArray::number(studio)};
}

int runSilentPeer(int count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        say("FAIL no bus");
        return 2;
    }
    int answered = 0;
    for (int k = 0; k < count; ++k) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("Linehub.Server"), QStringLiteral("/Linehub/CBServerClass"),
            QStringLiteral("Linehub.CBServerClass"), QStringLiteral("AddObjectReference"));
        call << bus.baseService()
             << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/Soak/Peer/%1").arg(k)))
             << QVariant::fromValue(qint16(1));
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 20000));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [&answered](auto *w) {
            ++answered;
            w->deleteLater();
        });
    }
    waitUntil([&] { return answered == count; }, 60000);
    say("REGISTERED " + QByteArray::number(answered));
    return QCoreApplication::exec();
}

int runSoakChild(const QStringList &args)
{
    const QString dir = argument(args, QStringLiteral("--dir"));
    const bool bus = argument(args, QStringLiteral("--link")) == QLatin1String("bus");
    const quint16 port = quint16(argument(args, QStringLiteral("--port")).toUInt());
    const int group = argument(args, QStringLiteral("--group")).toInt();
    const int mode = argument(args, QStringLiteral("--mode")).toInt();
    if (dir.isEmpty() || !QDir::setCurrent(dir) || group < 1 || (mode != 1 && mode != 2)) {
        say("FAIL bad arguments");
        return 2;
    }
    QFile::link(argument(args, QStringLiteral("--artwork")), QStringLiteral("Artwork"));
    QFile settings(QStringLiteral("Writ.inf"));
    if (!settings.exists()) {
        if (!settings.open(QIODevice::WriteOnly) ||
            settings.write(encodeSettingsRecord(record(bus, port, group, mode))) !=
                SettingsRecord::Length) {
            say("FAIL Writ.inf not written");
            return 2;
        }
        settings.close();
    }
    if (!QFile::exists(QLatin1String(CallerLogName)) &&
        !CallerLog::CreateDatabase(QLatin1String(CallerLogName), QStringLiteral("User"))) {
        say("FAIL no caller log");
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    SetTraceModule(QStringLiteral("TextWrit"));
    // Nobody answers boxes here: every box takes its default.
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    MemoryKeyring keyring;
    Cuebird w;
    if (!bus) {
        const SoakAccount account = soakAccount(group, mode);
        if (!keyring
                 .storePasswordAndWait(QString::fromLatin1(account.user),
                                       keyringServer("127.0.0.1", port),
                                       QString::fromLatin1(account.password))
                 .ok()) {
            say("FAIL the keyring took no password");
            return 2;
        }
    }
    w.setKeyring(&keyring);
    // SOAK_TRACE: the packets go to CUDebug.txt in the folder. Not the console's "D", whose
    // link watchdog looks once a minute and so would change the show.
    if (qEnvironmentVariableIsSet("SOAK_TRACE")) {
        SetDebugMode(true);
        if (!OpenDebugLog(QStringLiteral("CUDebug.txt"))) {
            say("FAIL CUDebug.txt not opened");
            return 2;
        }
    }
    w.Form_Load(QString());
    w.show();
    Looks looks(w);
    say("READY");
    return QCoreApplication::exec();
}
