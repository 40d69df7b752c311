/*
 * Runs the start-up statements in order under one handler, whose answer to a thrown exception
 * picks the next move. Once m_ended is set nothing here clears it, so a later run() starts no
 * statement.
 */
#include "console/shell/startuprun.h"

#include <exception>
#include <stdexcept>

void StartupRun::run()
{
    for (const StartupStatement &statement : m_statements) {
        if (m_ended)
            return;
        m_current = statement.step;
        for (;;) {
            StartupReaction reaction = StartupReaction::Continue;
            try {
                statement.body();
                break;
            } catch (const std::exception &failure) {
                reaction = react(statement, failure);
            } catch (...) {
                reaction = react(statement, std::runtime_error("Unknown error"));
            }
            // This continues the inner loop: the same body runs again from its start, with no
            // limit on the number of tries.
            if (reaction == StartupReaction::Retry)
                continue;
            if (reaction == StartupReaction::End)
                m_ended = true;
            break;
        }
    }
}

StartupReaction StartupRun::react(const StartupStatement &statement, const std::exception &failure)
{
    // A reaction that fails itself ends the start-up.
    try {
        return m_handler(statement, failure);
    } catch (...) {
        return StartupReaction::End;
    }
}
