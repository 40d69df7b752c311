#pragma once

#include <QString>

#include <functional>

// The retry rule of the caller-data and flash-message senders, for one press or key: a failing
// step is tried again after a pause of 1 to 1000 passes of the event loop; the press keeps one
// count for all its steps, raised by each retry, and a failure that finds the count above 20 is
// not retried but traced as "<where> Error - <description>". A step the server refused because
// this console made too many calls in the second (`ErrorCode::ServerBusy`) is tried again only
// once that second is over, so the retries do not all fall inside it. A send on a socket that is
// not connected is never retried: its PlatformError goes to the caller for its message.
class SendRetry {
public:
    // How long a step the server refused as too many waits: past the server's second.
    static constexpr int BusyPauseMs = 1000;

    explicit SendRetry(const char *where) : m_where(where) {}

    // True once the step succeeded; false after the traced last failure.
    bool run(const std::function<void()> &step);
    // The description of the last failure.
    QString lastFailure() const { return m_lastFailure; }

private:
    const char *m_where;
    int m_count = 0;
    QString m_lastFailure;
};
