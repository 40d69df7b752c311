#include "console/data/sendretry.h"

#include "common/trace.h"
#include "platform/errors.h"
#include "platform/eventwait.h"

namespace {
constexpr int MaxCount = 20;
} // namespace

bool SendRetry::run(const std::function<void()> &step)
{
    for (;;) {
        QString description;
        try {
            step();
            return true;
        } catch (const PlatformError &failure) {
            if (failure.code() == ErrorCode::SocketNotConnected)
                throw;
            description = failure.description();
        } catch (const std::exception &failure) {
            description = QString::fromLocal8Bit(failure.what());
        }
        if (m_count > MaxCount) {
            TraceError(m_where, description);
            return false;
        }
        ++m_count;
        letEventsRunRandomly();
    }
}
