/*
 * Asks the operator for a port, checks it and has the window listen on it. Input out of range or a
 * failed listen is traced and then shown with the port still in force; success and cancelling are
 * silent.
 */
#include "server/service/listenport.h"

#include "server/engine/linehub.h"

#include "common/trace.h"
#include "platform/numbers.h"
#include "platform/prompter.h"

namespace {
constexpr char Where[] = "Linehub_TSockNum_Click";

// Tells the operator why the port stays as it was.
void tellOperator(Linehub &window, const QString &why, quint16 current)
{
    // A current port of 0 means that nothing is listening.
    const QString still =
        current ? QStringLiteral("Linehub is still listening on socket %1.").arg(current)
                : QStringLiteral("Linehub is not listening for consoles.");
    Prompter::instance().message(&window, why + QStringLiteral("  ") + still);
}
} // namespace

void ChangeListeningPort(Linehub &window)
{
    const quint16 current = window.listenPort();
    const auto answer = Prompter::instance().input(
        &window, QStringLiteral("Input a new Socket Number."), QString(), QString::number(current));
    if (!answer || answer->isEmpty())
        return;

    const auto port = toInt32(leadingNumber(*answer));
    // Checked before the casts to quint16 below, which would turn 65536 into 0. Zero itself
    // passes.
    if (!port || *port < 0 || *port > 65535) {
        TraceError(Where, QStringLiteral("Socket number %1 is out of range").arg(*answer));
        tellOperator(window, QStringLiteral("%1 is not a socket number.").arg(answer->trimmed()),
                     current);
        return;
    }
    // Entering the current port again, or 0 while nothing listens, must not reach listenOn, so the
    // running listener is left alone.
    if (*port == current)
        return;

    QString error;
    if (window.listenOn(quint16(*port), &error))
        return;
    // The listener in force was never closed, and it is the port written at shut-down.
    TraceError(Where, error);
    tellOperator(window, QStringLiteral("Socket %1 could not be used (%2).").arg(*port).arg(error),
                 current);
}
