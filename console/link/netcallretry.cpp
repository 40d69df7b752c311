/*
 * Repeats a failing step with pauses between the tries, all steps run through one object sharing
 * its retry count.
 */
#include "console/link/netcallretry.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

namespace {
constexpr int MaxRetries = 21;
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
            letEventsRunRandomly();
            continue;
        }
        TraceError(m_where, description);
        // Outside the try block, so a failure here leaves run. The count stays at 21: a later step
        // that fails gets only this one repeat.
        step();
        return;
    }
}
