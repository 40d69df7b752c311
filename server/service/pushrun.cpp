/*
 * Counts failed calls per console during a push run and sets aside those that exhaust their
 * retries. They leave their studio's register only when the run finishes, which also resets the
 * counts.
 */
#include "server/service/pushrun.h"

#include "server/engine/linehub.h"
#include "server/engine/model.h"

#include <QRandomGenerator>

namespace {
constexpr int RetryLimit = 10;
constexpr int MaxPauseMs = 200;
} // namespace

std::shared_ptr<PushRun> PushRun::start(OnGivingUp rule)
{
    return std::shared_ptr<PushRun>(new PushRun(rule));
}

int PushRun::pauseMs()
{
    // bounded() excludes its upper limit, so the pause is 0 to 200 ms inclusive.
    return int(QRandomGenerator::global()->bounded(MaxPauseMs + 1));
}

bool PushRun::failed(qint16 studioNumber, const std::shared_ptr<ClientCallback> &console)
{
    int &failures = failures_[console.get()];
    // The first ten failures return true; the eleventh returns false and, under LoseConsole,
    // queues the console.
    if (failures < RetryLimit) {
        ++failures;
        return true;
    }
    if (rule_ == OnGivingUp::LoseConsole) {
        failures = 0;
        lost_.append({studioNumber, console});
    }
    return false;
}

void PushRun::walked()
{
    finish();
}

void PushRun::finish()
{
    for (const auto &[number, console] : std::as_const(lost_)) {
        if (StudioItem *studio = Model().studio(number)) {
            auto &clients = studio->Client_Collection;
            // The console may already have been unregistered, so a missing entry is passed over.
            const qsizetype at = clients.indexOf(console);
            if (at >= 0)
                clients.removeAt(at);
        }
        if (MainWindow())
            MainWindow()->AppendLog(QStringLiteral("Disconnected Lost User\r\n"));
    }
    lost_.clear();
    failures_.clear();
}
