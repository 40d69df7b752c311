// The user-field rename: the "&R" button gives the user-defined caller field a new title in
// every caption that shows it and, when the user agrees, in the caller log in use.
#include "console/layout/displayoptionform.h"

#include "console/data/callerlog.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "common/trimblanks.h"
#include "platform/errors.h"
#include "platform/pathcase.h"
#include "platform/prompter.h"

#include <QDir>

void DisplayOptionForm::UserRename_Click()
{
    RunTraced("DisplayOptionForm_UserRename", [&] {
        Prompter &prompter = Prompter::instance();
        const QString old = CheckItem(12)->caption();
        const std::optional<QString> answer = prompter.input(
            this, QStringLiteral("Please input the new title for the user field!"), {}, old);
        const QString title = answer ? TrimBlanks(*answer) : QString();
        if (title.isEmpty() || title == old)
            return;

        // The title becomes a caller-log field name: refused, with the reason, when it cannot
        // be one or is the caption of another column.
        QString problem = CallerLog::UserFieldTitleProblem(title);
        for (int k = 0; k < 12 && problem.isEmpty(); ++k) {
            if (CheckItem(k)->caption().compare(title, Qt::CaseInsensitive) == 0)
                problem = QStringLiteral("\"%1\" is the title of another column.")
                              .arg(CheckItem(k)->caption());
        }
        if (!problem.isEmpty()) {
            prompter.message(this, problem);
            return;
        }

        CheckItem(12)->setCaption(title);
        // The column keeps its place in the display order.
        for (int n = 0; n < List1->listCount(); ++n) {
            if (List1->list(n) == old) {
                const int selected = List1->listIndex();
                List1->removeItem(n);
                List1->addItem(title, n);
                List1->setListIndex(selected);
            }
        }
        m_main.LogDataForm_UserCheck_Caption(title);
        m_main.CaptionLabel(12)->setCaption(title);

        if (TrimBlanks(state().Data1DatabaseName).isEmpty())
            return;
        if (!prompter.askYesNo(this, QStringLiteral("Do you wish to change the name of the field "
                                                    "in the currently open database as well?")))
            return;
        RenameLogField(title);
    });
}

void DisplayOptionForm::RenameLogField(const QString &title)
{
    CallerLog log;
    log.setDatabaseName(
        findPathIgnoringCase(QDir(QDir::currentPath()).filePath(state().Data1DatabaseName)));
    QString why;
    const bool renamed = log.RenameUserField(title, &why);
    if (!renamed)
        TraceError("DisplayOptionForm_UserRename", why);
    // The data control opens its table again whatever happened, so the caller log's writes go
    // on.
    try {
        m_main.Data1_Refresh();
    } catch (const std::exception &failure) {
        TraceError("DisplayOptionForm_UserRename", QString::fromLocal8Bit(failure.what()));
    }
    if (!renamed)
        Prompter::instance().message(
            this, QStringLiteral("The field of the caller log was not renamed: %1").arg(why));
}
