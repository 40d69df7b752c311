/*
 * Repeats a step until it succeeds or may not be retried, letting events run between tries.
 */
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
        bool busy = false;
        try {
            step();
            return true;
        } catch (const PlatformError &failure) {
            if (failure.code() == ErrorCode::SocketNotConnected)
                throw;
            busy = failure.code() == ErrorCode::ServerBusy;
            m_lastFailure = failure.description();
        } catch (const std::exception &failure) {
            m_lastFailure = QString::fromLocal8Bit(failure.what());
        }
        // Tested before the raise: from a fresh count, failures 1 to 21 are retried and the 22nd
        // ends it.
        if (m_count > MaxCount) {
            TraceError(m_where, m_lastFailure);
            return false;
        }
        ++m_count;
        // The condition never holds, so the wait lasts the full pause.
        if (busy)
            waitUntil([] { return false; }, BusyPauseMs);
        else
            letEventsRunRandomly();
    }
}
