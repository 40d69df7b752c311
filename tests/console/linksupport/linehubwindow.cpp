// linehubwindow: the Linehub window in the current directory with its objects on the session
// bus, as the built program runs it, and a user at that window who acts on lines read from the
// input. "apply" chooses "&Configure", answers its warning and the administrator's password
// ("Robin") and presses "E&xit" of the editor, which applies the configuration; "applied" on
// the output says the editor has closed.
#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/engine/linehub.h"
#include "server/service/dbusservice.h"

#include "common/trace.h"
#include "platform/scriptedprompter.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Linehub"));
    SetTraceModule(QStringLiteral("Module1"));
    ScriptedPrompter prompter;
    const ScopedPrompter answers(&prompter);
    Linehub::setEndProgram([](int status) { ::_exit(status); });

    BusService bus;
    Linehub linehub;
    bus.start(QDBusConnection::sessionBus());
    linehub.Form_Load(QApplication::arguments().mid(1));

    // Once the editor is gone, the apply has run.
    QTimer closed;
    closed.setInterval(50);
    QObject::connect(&closed, &QTimer::timeout, [&closed] {
        if (Forms::configureIfLoaded())
            return;
        closed.stop();
        std::fputs("applied\n", stdout);
        std::fflush(stdout);
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64] = {};
        const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        if (QByteArray(line, int(got)).trimmed() != "apply")
            return;
        prompter.addAnswers({QStringLiteral("yes"), QStringLiteral("text:Robin")});
        QTest::mouseClick(linehub.Command1, Qt::LeftButton);
        if (Configure *editor = Forms::configureIfLoaded()) {
            QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
            closed.start();
        }
    });
    return QApplication::exec();
}
