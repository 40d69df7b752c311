// linehubwindow: the Linehub window in the current directory with its objects on the session
// bus, as the built program runs it, and a user at that window who acts on lines read from the
// input. "apply" chooses "&Configure", answers its warning and the administrator's password
// ("Robin") and presses "E&xit" of the editor, which applies the configuration; "applied" on
// the output says the editor has closed. "remove N" does the same with line N removed first
// in the editor: the line current in its grid, "&Remove" and the dialog's own "Remove", which
// renumbers every later line; "remove failed" on the output if the editor would not.
#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/admin/removeform.h"
#include "server/engine/linehub.h"
#include "server/service/dbusservice.h"

#include "common/trace.h"
#include "platform/scriptedprompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QStandardItemModel>
#include <QTableView>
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
        const QList<QByteArray> words = QByteArray(line, int(got)).simplified().split(' ');
        const int removed = words.size() == 2 && words.at(0) == "remove" ? words.at(1).toInt() : 0;
        if (words != QList<QByteArray>{"apply"} && removed < 1)
            return;
        prompter.addAnswers({QStringLiteral("yes"), QStringLiteral("text:Robin")});
        QTest::mouseClick(linehub.Command1, Qt::LeftButton);
        Configure *editor = Forms::configureIfLoaded();
        if (!editor)
            return;
        if (removed > 0) {
            editor->LineGrid->setCurrentIndex(editor->LineGridModel->index(removed - 1, 0));
            QTest::mouseClick(editor->RemoveLines, Qt::LeftButton);
            RemoveForm *dialog = editor->removeForm();
            if (!dialog || !dialog->SingleLine->isChecked() ||
                dialog->DBCombo1->currentText() != QString::number(removed)) {
                std::fputs("remove failed\n", stdout);
                std::fflush(stdout);
                return;
            }
            QTest::mouseClick(dialog->RemoveExit, Qt::LeftButton);
            if (!QTest::qWaitFor([editor] { return !editor->removeForm(); }, 30000)) {
                std::fputs("remove failed\n", stdout);
                std::fflush(stdout);
                return;
            }
        }
        QTest::mouseClick(editor->ExitButton, Qt::LeftButton);
        closed.start();
    });
    return QApplication::exec();
}
