/*
 * Runs the real Linehub window on the session bus and plays its user from lines on standard input.
 * Commands, window events and the closing timer share one event loop, so a reply also shows that
 * the loop still turns. Questions the program would put to a user are answered by a scripted
 * prompter, whose answers are queued just before the click that leads to them. An apply is
 * answered in two stages: the click starts it, and the timer reports its end.
 */
#include "bench/soak/soaklinehub.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/service/dbusservice.h"
#include "server/service/securitystore.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/scriptedprompter.h"
#include "platform/termination.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Flushed line by line, since output to a pipe is otherwise held back in a buffer while the reader
// waits for its answer.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int runSoakLinehub(const QStringList &args)
{
    QApplication::setApplicationName(QStringLiteral("Linehub"));
    SetTraceModule(QStringLiteral("Module1"));
    // Done before Linehub is built, so that relative file names fall in this folder from the
    // start.
    if (!QDir::setCurrent(qEnvironmentVariable("LINEHUB_DIR"))) {
        say("FAIL no LINEHUB_DIR");
        return 1;
    }
    ScriptedPrompter prompter;
    const ScopedPrompter answers(&prompter);
    // _exit runs no destructors or exit handlers, so the databases are closed by hand first.
    Linehub::setEndProgram([](int status) {
        Database::closeAllConnections();
        ::_exit(status);
    });
    BusService bus;
    Linehub linehub;
    installTerminationHandler([&linehub] { linehub.TerminateWithoutQuestions(); });
    bus.start(QDBusConnection::sessionBus());
    // SOAK_TRACE: the debug mode, whose log (LHDebug.txt) stays in the folder.
    linehub.Form_Load(qEnvironmentVariableIsSet("SOAK_TRACE") ? QStringList{QStringLiteral("D")}
                                                               : args);

    // Once the editor is gone, the apply has run.
    QTimer closed;
    closed.setInterval(50);
    QObject::connect(&closed, &QTimer::timeout, [&closed] {
        // While the editor is still loaded the timer just runs on; it is started by an accepted
        // apply and stops itself after one report.
        if (Forms::configureIfLoaded())
            return;
        closed.stop();
        say("APPLIED");
    });
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable and would fire without pause, so the
        // notifier is switched off; the program itself runs on.
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        // A read may bring several lines or part of one: "look 7", a newline and "da" answer LOOK
        // 7 and leave "da" for the next read to complete.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("look ")) {
                say("LOOK " + line.mid(5));
            } else if (line == "data") {
                // The caller data each line holds now.
                QByteArray out = "DATA";
                for (const auto &item : Model().LineCollection) {
                    if (item && !item->Line_Data.isEmpty())
                        out += ' ' + QByteArray::number(item->Line_Number) + '=' +
                               item->Line_Data.toPercentEncoding();
                }
                say(out);
            } else if (line == "apply") {
                // The warning about linked consoles comes only while some are linked.
                qsizetype consoles = 0;
                for (const auto &studio : Model().StudioCollection)
                    consoles += studio->Client_Collection.size();
                if (consoles > 0)
                    prompter.addAnswer(QStringLiteral("yes"));
                prompter.addAnswer(QStringLiteral("text:") +
                                   QLatin1String(DefaultAdministratorPassword));
                QTest::mouseClick(linehub.Command1, Qt::LeftButton);
                // The editor being loaded right after the click is the sign that the questions
                // were passed; otherwise the refusal is told at once and the timer stays off.
                if (Configure *editor = Forms::configureIfLoaded()) {
                    QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
                    closed.start();
                } else {
                    say("APPLY-REFUSED");
                }
            }
        }
    });
    return QApplication::exec();
}
