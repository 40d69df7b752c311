#pragma once

#include <functional>

// The retry rule of the link's requests to the server, for one run of a procedure: a failing
// step is tried again after a pause of 1 to 1000 passes of the event loop, as long as fewer than
// 21 retries were made in the run (the count covers every step of the run); the next failure is
// traced as "<where> Error - <description>" and the step is run once more, its failure then
// going to the caller. A send on a socket that is not connected is never retried: it goes to the
// caller at once, for its message.
class NetCallRetry {
public:
    explicit NetCallRetry(const char *where) : m_where(where) {}

    void run(const std::function<void()> &step);

private:
    const char *m_where;
    int m_retries = 0;
};
