#pragma once

#include <QString>

#include <functional>
#include <vector>

// How the start-up reacts to a failing statement. The start-up is a list of statements, each
// run under one handler: a statement that fails is handed to the reaction, which says whether
// to run the statement again, go on with the next one or end the start-up.
enum class StartupReaction { Retry, Continue, End };

// One statement of the start-up: its step number (for reading a trace) and its body. A body
// ends the start-up early by calling StartupRun::end().
struct StartupStatement {
    QString step;
    std::function<void()> body;
};

class StartupRun {
public:
    using Handler =
        std::function<StartupReaction(const StartupStatement &, const std::exception &)>;

    explicit StartupRun(Handler handler) : m_handler(std::move(handler)) {}

    void add(const QString &step, std::function<void()> body)
    {
        m_statements.push_back({step, std::move(body)});
    }

    // Runs the statements in order until the last one or an end.
    void run();
    // Ends the start-up after the statement that is running now.
    void end() { m_ended = true; }
    bool ended() const { return m_ended; }
    // The step of the statement that is running (or ran last).
    const QString &currentStep() const { return m_current; }

private:
    StartupReaction react(const StartupStatement &statement, const std::exception &failure);

    Handler m_handler;
    std::vector<StartupStatement> m_statements;
    bool m_ended = false;
    QString m_current;
};
