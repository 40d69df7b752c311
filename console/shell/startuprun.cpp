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
                reaction = m_handler(statement, failure);
            } catch (...) {
                reaction = m_handler(statement, std::runtime_error("Unknown error"));
            }
            if (reaction == StartupReaction::Retry)
                continue;
            if (reaction == StartupReaction::End)
                m_ended = true;
            break;
        }
    }
}
