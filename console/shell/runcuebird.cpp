#include "console/shell/runcuebird.h"

#include "console/shell/aboutbox.h"
#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/eventwait.h"
#include "platform/termination.h"

#include <QApplication>
#include <QPointer>

#include <memory>

int RunCuebird(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    SetTraceModule(QStringLiteral("TextWrit"));
    SetDebugWindowPolicy(DebugWindowPolicy::DeleteOnClose);

    // Main: the About box as a splash, one pass of events so that it is drawn, the main window
    // loaded (its load is the whole start-up), then shown. The splash closes itself when it is
    // clicked or loses the focus.
    std::unique_ptr<Cuebird> window;
    RunTraced("TextWrit_Main", [&] {
        auto *splash = new cuebird::AboutBox();
        splash->showModeless();
        letEventsRun();
        window = std::make_unique<Cuebird>();
        Cuebird *w = window.get();
        w->AdoptAboutBox(splash);
        installTerminationHandler([w] { w->TerminateWithoutQuestions(); });
        w->Form_Load(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
        w->show();
    });
    if (!window)
        return 1;
    return app.exec();
}
