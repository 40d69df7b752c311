#include "server/service/pushrun.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include "platform/eventwait.h"

#include <QRandomGenerator>

namespace {
constexpr int RetryLimit = 10;
constexpr int MaxPausePasses = 2000;
} // namespace

int PushRun::pausePasses()
{
    return qRound(MaxPausePasses * QRandomGenerator::global()->generateDouble());
}

bool PushRun::failed(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console)
{
    if (failures_ < RetryLimit) {
        ++failures_;
        for (int pass = pausePasses(); pass > 0; --pass)
            letEventsRun();
        return true;
    }
    if (rule_ == OnGivingUp::LoseConsole) {
        failures_ = 0;
        lost_.append({studioNumber, console});
    }
    return false;
}

void PushRun::finish()
{
    for (const auto &[number, console] : std::as_const(lost_)) {
        if (StudioItem *studio = Model().studio(number)) {
            auto &clients = studio->Client_Collection;
            const qsizetype at = clients.indexOf(console);
            if (at >= 0)
                clients.removeAt(at);
        }
        if (MainWindow())
            MainWindow()->AppendLog(QStringLiteral("Disconnected Lost User\r\n"));
    }
    lost_.clear();
}
