// Applying the configuration: the run-time model is rebuilt from StudioConfig.mdb as it is now.
#include "server/admin/configure.h"
#include "server/admin/forms.h"
#include "server/admin/userdata.h"
#include "server/engine/applycarry.h"
#include "server/engine/configfields.h"
#include "server/engine/linehub.h"
#include "server/engine/model.h"
#include "server/engine/podports.h"
#include "server/service/clientcallback.h"
#include "server/service/dbusservice.h"

#include "common/podprotocol.h"
#include "common/trace.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/prompter.h"

#include <QPointer>
#include <QTimer>

#include <optional>
#include <utility>

namespace {
// Ends an apply whose failure has already been traced.
struct ApplyAborted : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Tells the consoles that an apply discarded their registrations, when the apply ends: each
// TCP console that held one (its connection then closes, so it registers afresh instead of
// waiting for pushes that never come), and every console on the bus, which has no connection
// of Linehub's to lose, by a signal: it registers again for its studio group in the new model.
class ConsolesTold {
public:
    explicit ConsolesTold(QList<std::shared_ptr<ClientCallback>> consoles)
        : consoles_(std::move(consoles))
    {
    }
    ConsolesTold(const ConsolesTold &) = delete;
    ConsolesTold &operator=(const ConsolesTold &) = delete;
    ~ConsolesTold()
    {
        for (const auto &console : std::as_const(consoles_))
            RunTraced("Configure_ExitButton_Click", [&] { console->RegistrationsDiscarded(); });
        BusService::TellConfigurationApplied();
    }

private:
    QList<std::shared_ptr<ClientCallback>> consoles_;
};

// Tells the operator that an apply did not take, why (as the file is now), and what Linehub
// serves instead: the configuration it ran before, untouched.
void reportFailure(QWidget *parent, QString description)
{
    if (!description.endsWith(u'.'))
        description += u'.';
    const bool serving = !Model().StudioCollection.isEmpty();
    Prompter::instance().message(
        parent, QStringLiteral("The configuration could not be applied: %1 %2")
                    .arg(description, serving ? QStringLiteral("Linehub still runs the previous "
                                                               "configuration, unchanged.")
                                              : QStringLiteral("Linehub serves no studio until "
                                                               "a configuration is applied.")));
}

void traceFailure(const QString &description)
{
    WriteTrace(QStringLiteral("Configure_ExitButton_Click Error - ") + description);
}
} // namespace

Database Configure::openForApply() const
{
    try {
        // The apply only reads: a file of another program keeps its journal mode.
        return Database::open(databasePath(), 1000, Database::Journal::AsFound);
    } catch (const PlatformError &e) {
        // No file because its set-up was cancelled: that is why, and what to do.
        const QString why = e.code() == ErrorCode::FileNotFound && !setUpEnded_.isEmpty()
                                ? setUpEnded_
                                : e.description() + QStringLiteral(". ") + Database::remedy(e);
        const QString description = QStringLiteral("StudioConfig.mdb could not be opened: ") + why;
        traceFailure(description);
        throw ApplyAborted(description.toStdString());
    }
}

void Configure::ExitButton_Click()
{
    QPointer<Configure> self(this);
    setCursor(Qt::WaitCursor);
    // A window that could not open its data controls when it loaded tries again, so that it
    // can be edited once the file can be read.
    if (!Data4)
        RunTraced("Configure_Form_Load", [this] { loadDataControls(); });

    // The new configuration is built apart from the running model, from the file as it is
    // now, read as one snapshot. Until it is complete the running model is not touched.
    RunTimeModel built;
    std::optional<Recordset::Bookmark> refused;
    try {
        Database db = openForApply();
        const Database::Transaction snapshot(db);
        Recordset studios(db, QStringLiteral("StudioDefs"));
        Recordset pods(db, QStringLiteral("Pods"));
        Recordset lines(db, QStringLiteral("Lines"));

        studios.moveFirst();
        while (!studios.eof()) {
            if (!AddStudioGroup(studios, pods, built)) {
                refused = studios.bookmark();
                break;
            }
            studios.moveNext();
        }

        if (!refused) {
            pods.moveFirst();
            while (!pods.eof()) {
                auto pod = std::make_shared<PodItem>();
                pod->Pod_Numb = IntegerField(pods, QStringLiteral("Pod Number"));
                pod->Pod_ID = TextField(pods, QStringLiteral("Pod ID"));
                pod->Comm_Port = IntegerField(pods, QStringLiteral("Comm Port"));
                for (int k = 1; k <= 30; ++k) {
                    pod->LineNum[k] = IntegerField(pods, PodLineField(k));
                    pod->NotifyPending[k] = " ";
                }
                pod->Current_Status = InitialStatus(IntegerField(pods, QStringLiteral("Pod Type")));
                built.PodCollection.append(pod);
                pods.moveNext();
            }

            lines.moveFirst();
            while (!lines.eof()) {
                auto line = std::make_shared<LineItem>();
                line->Line_Number = IntegerField(lines, QStringLiteral("Line Number"));
                line->Line_ID = OptionalTextField(lines, QStringLiteral("Line ID"));
                pods.moveFirst();
                while (!pods.eof()) {
                    for (int k = 1; k <= 30; ++k) {
                        if (IntegerField(pods, PodLineField(k)) == line->Line_Number) {
                            line->Pods.append(IntegerField(pods, QStringLiteral("Pod Number")));
                            break;
                        }
                    }
                    pods.moveNext();
                }
                built.LineCollection.append(line);
                lines.moveNext();
            }
        }
    } catch (const ApplyAborted &e) {
        if (self)
            unsetCursor();
        reportFailure(self, QString::fromUtf8(e.what()));
        return;
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        traceFailure(description);
        if (self)
            unsetCursor();
        reportFailure(self, description);
        return;
    }
    if (refused) {
        refusal(*refused);
        return;
    }

    // From here on the new configuration is in force. It discards every registration; once the
    // apply is over the consoles are told.
    RunTimeModel &model = Model();
    const ConsolesTold discarded(model.registeredConsoles());
    // What the new configuration leaves as it was keeps its live state: no console sees a line
    // that rings or is on the air go free, nor a caller lose its data.
    CarryLiveState({model.StudioCollection, model.PodCollection, model.LineCollection}, built);
    model.StudioCollection = std::move(built.StudioCollection);
    model.PodCollection = std::move(built.PodCollection);
    model.LineCollection = std::move(built.LineCollection);
    model.FReportQueue.clear();

    // The names before the Pods' ports: their start-up waits let consoles' calls in, and a
    // console that the bus started Linehub for asks for the names in one of them.
    model.StudioNames.clear();
    for (const auto &studio : std::as_const(model.StudioCollection))
        model.StudioNames += studio->StudioName + '\x03';

    MainWindow()->FillGrid();
    MainWindow()->pods()->InitializeSerial();
    if (!self)
        return;
    unsetCursor();
    // A security store that cannot be brought into step is the operator's to know, but does
    // not undo the apply.
    try {
        Forms::userData()->CleanDatabase();
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        traceFailure(description);
        Prompter::instance().message(
            self, QStringLiteral("The configuration is applied, but Security.mdb could not be "
                                 "brought up to date: %1")
                      .arg(description));
    }
    if (self)
        Forms::unloadConfigure();
}

bool Configure::AddStudioGroup(const Recordset &studios, Recordset &pods, RunTimeModel &model)
{
    try {
        auto studio = std::make_shared<StudioItem>();
        studio->StudioName = TextField(studios, QStringLiteral("Studio ID"));
        studio->PodNumber = IntegerField(studios, QStringLiteral("PodNum"));

        // The studio's Pod: its row in the Pods table. Running past the last row fails.
        pods.moveFirst();
        while (IntegerField(pods, QStringLiteral("Pod Number")) != studio->PodNumber)
            pods.moveNext();
        studio->PodType = IntegerField(pods, QStringLiteral("Pod Type"));
        studio->CommPort = IntegerField(pods, QStringLiteral("Comm Port"));

        bool hasLine = false;
        for (int j = 1; j <= 20; ++j) {
            const qint16 port = IntegerField(studios, LineEnabledField(j));
            if (port < 0 || port > 30)
                throw std::runtime_error(
                    QStringLiteral("Studio line %1 names port %2, which no Pod has")
                        .arg(j)
                        .arg(port)
                        .toStdString());
            studio->PodLineNum[j] = port;
            if (port != 0) {
                studio->LiteralLineNum[j] = IntegerField(pods, PodLineField(port));
                hasLine = true;
            } else {
                studio->LiteralLineNum[j] = 0;
            }
        }
        studio->Kappa[1] = YesNoField(studios, QStringLiteral("Kappa1Enabled"));
        studio->Kappa[2] = YesNoField(studios, QStringLiteral("Kappa2Enabled"));
        studio->Mitel[1] = YesNoField(studios, QStringLiteral("Mitel1Enabled"));
        studio->Mitel[2] = YesNoField(studios, QStringLiteral("Mitel2Enabled"));
        studio->Current_Status = InitialStatus(studio->PodType);
        model.StudioCollection.append(studio);
        return hasLine;
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        WriteTrace(QStringLiteral("Configure_AddStudioGroup Error - ") + description);
        throw ApplyAborted(e.what());
    }
}

void Configure::refusal(Recordset::Bookmark refused)
{
    QPointer<Configure> self(this);
    // The editor comes back on the refused studio (timShow), unless another one is edited by
    // then.
    RunTraced("Configure_ExitButton_Click", [this, refused] {
        if (!Data4)
            return;
        Data4->requery();
        Data4->setBookmark(refused);
    });
    Prompter::instance().message(
        this, QStringLiteral("Each Studio Group must have at least one line assigned to it."));
    if (!self)
        return;
    show();
    timShow->start();
    unsetCursor();
}
