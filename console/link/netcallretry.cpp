#include "console/link/netcallretry.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

#include <QRandomGenerator>

namespace {
constexpr int MaxRetries = 21;

void randomPause()
{
    const int passes = int(QRandomGenerator::global()->bounded(1000)) + 1;
    for (int i = 0; i < passes; ++i)
        letEventsRun();
}
} // namespace

void NetCallRetry::run(const std::function<void()> &step)
{
    for (;;) {
        QString description;
        try {
            step();
            return;
        } catch (const PlatformError &failure) {
            if (failure.code() == ErrorCode::SocketNotConnected)
                throw;
            description = failure.description();
        } catch (const std::exception &failure) {
            description = QString::fromLocal8Bit(failure.what());
        }
        if (m_retries < MaxRetries) {
            ++m_retries;
            randomPause();
            continue;
        }
        TraceError(m_where, description);
        step();
        return;
    }
}
