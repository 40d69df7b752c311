// Applying the configuration: the run-time model is rebuilt from the editor's data controls.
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
#include "platform/prompter.h"

#include <QPointer>
#include <QTimer>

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

// The live state of the last complete model, kept until an apply builds a new one: a refused
// apply leaves no Pods to take it from, and the apply that follows still carries it over.
LiveState &keptState()
{
    static LiveState state;
    return state;
}

void reportFailure(QWidget *parent, const QString &description)
{
    // The operator must learn that the server still runs the previous configuration.
    Prompter::instance().message(
        parent, QStringLiteral("The configuration could not be applied: %1").arg(description));
}
} // namespace

void Configure::ExitButton_Click()
{
    QPointer<Configure> self(this);
    RunTimeModel &model = Model();
    // The apply discards every registration. Once it is over, whatever its outcome, the
    // consoles are told.
    const ConsolesTold discarded(model.registeredConsoles());
    if (!model.PodCollection.isEmpty())
        keptState() = {model.StudioCollection, model.PodCollection, model.LineCollection};
    model.StudioCollection.clear();
    model.PodCollection.clear();
    model.LineCollection.clear();
    model.FReportQueue.clear();
    setCursor(Qt::WaitCursor);
    try {
        if (!Data1 || !Data4 || !Data5)
            throw std::runtime_error(
                QStringLiteral("StudioConfig.mdb could not be opened: %1")
                    .arg(loadError_.isEmpty() ? QStringLiteral("unknown reason") : loadError_)
                    .toStdString());
        Data1->requery();
        Data4->requery();
        Data5->requery();

        Data4->moveFirst();
        while (!Data4->eof()) {
            if (!AddStudioGroup()) {
                refusal();
                return;
            }
            Data4->moveNext();
        }

        Data5->moveFirst();
        while (!Data5->eof()) {
            auto pod = std::make_shared<PodItem>();
            pod->Pod_Numb = IntegerField(*Data5, QStringLiteral("Pod Number"));
            pod->Pod_ID = TextField(*Data5, QStringLiteral("Pod ID"));
            pod->Comm_Port = IntegerField(*Data5, QStringLiteral("Comm Port"));
            for (int k = 1; k <= 30; ++k) {
                pod->LineNum[k] = IntegerField(*Data5, PodLineField(k));
                pod->NotifyPending[k] = " ";
            }
            pod->Current_Status = InitialStatus(IntegerField(*Data5, QStringLiteral("Pod Type")));
            model.PodCollection.append(pod);
            Data5->moveNext();
        }

        Data1->moveFirst();
        while (!Data1->eof()) {
            auto line = std::make_shared<LineItem>();
            line->Line_Number = IntegerField(*Data1, QStringLiteral("Line Number"));
            line->Line_ID = OptionalTextField(*Data1, QStringLiteral("Line ID"));
            Data5->moveFirst();
            while (!Data5->eof()) {
                for (int k = 1; k <= 30; ++k) {
                    if (IntegerField(*Data5, PodLineField(k)) == line->Line_Number) {
                        line->Pods.append(IntegerField(*Data5, QStringLiteral("Pod Number")));
                        break;
                    }
                }
                Data5->moveNext();
            }
            model.LineCollection.append(line);
            Data1->moveNext();
        }

        // What the new configuration leaves as it was keeps its live state: no console sees
        // a line that rings or is on the air go free, nor a caller lose its data.
        CarryLiveState(std::exchange(keptState(), {}), model);

        // The names before the Pods' ports: their start-up waits let consoles' calls in, and a
        // console that the bus started Linehub for asks for the names in one of them.
        model.StudioNames.clear();
        for (const auto &studio : model.StudioCollection)
            model.StudioNames += studio->StudioName + '\x03';

        MainWindow()->FillGrid();
        MainWindow()->pods()->InitializeSerial();
        if (!self)
            return;
        unsetCursor();
        // The new configuration is in force from here on; a security store that cannot be
        // brought into step is the operator's to know, but does not undo the apply.
        try {
            Forms::userData()->CleanDatabase();
        } catch (const std::exception &e) {
            const QString description = QString::fromUtf8(e.what());
            WriteTrace(QStringLiteral("Configure_ExitButton_Click Error - ") + description);
            Prompter::instance().message(
                self, QStringLiteral("The configuration is applied, but Security.mdb could not be "
                                     "brought up to date: %1")
                          .arg(description));
        }
        if (self)
            Forms::unloadConfigure();
    } catch (const ApplyAborted &e) {
        if (self)
            unsetCursor();
        reportFailure(self, QString::fromUtf8(e.what()));
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        WriteTrace(QStringLiteral("Configure_ExitButton_Click Error - ") + description);
        if (self)
            unsetCursor();
        reportFailure(self, description);
    }
}

bool Configure::AddStudioGroup()
{
    try {
        auto studio = std::make_shared<StudioItem>();
        studio->StudioName = TextField(*Data4, QStringLiteral("Studio ID"));
        studio->PodNumber = IntegerField(*Data4, QStringLiteral("PodNum"));

        // The studio's Pod: its row in the Pods table. Running past the last row fails.
        Data5->moveFirst();
        while (IntegerField(*Data5, QStringLiteral("Pod Number")) != studio->PodNumber)
            Data5->moveNext();
        studio->PodType = IntegerField(*Data5, QStringLiteral("Pod Type"));
        studio->CommPort = IntegerField(*Data5, QStringLiteral("Comm Port"));

        bool hasLine = false;
        for (int j = 1; j <= 20; ++j) {
            const qint16 port = IntegerField(*Data4, LineEnabledField(j));
            if (port < 0 || port > 30)
                throw std::runtime_error(
                    QStringLiteral("Studio line %1 names port %2, which no Pod has")
                        .arg(j)
                        .arg(port)
                        .toStdString());
            studio->PodLineNum[j] = port;
            if (port != 0) {
                studio->LiteralLineNum[j] = IntegerField(*Data5, PodLineField(port));
                hasLine = true;
            } else {
                studio->LiteralLineNum[j] = 0;
            }
        }
        studio->Kappa[1] = YesNoField(*Data4, QStringLiteral("Kappa1Enabled"));
        studio->Kappa[2] = YesNoField(*Data4, QStringLiteral("Kappa2Enabled"));
        studio->Mitel[1] = YesNoField(*Data4, QStringLiteral("Mitel1Enabled"));
        studio->Mitel[2] = YesNoField(*Data4, QStringLiteral("Mitel2Enabled"));
        studio->Current_Status = InitialStatus(studio->PodType);
        Model().StudioCollection.append(studio);
        return hasLine;
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        WriteTrace(QStringLiteral("Configure_AddStudioGroup Error - ") + description);
        throw ApplyAborted(e.what());
    }
}

void Configure::refusal()
{
    Prompter::instance().message(
        this, QStringLiteral("Each Studio Group must have at least one line assigned to it."));
    show();
    timShow->start();
    unsetCursor();
}
