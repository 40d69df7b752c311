/*
 * Keeps accepted descriptors in a first-in, first-out queue; one that is taken leaves the queue,
 * so the destructor no longer closes it.
 */
#include "server/service/consolelistener.h"

#include <unistd.h>

ConsoleListener::~ConsoleListener()
{
    while (!accepted_.isEmpty())
        ::close(accepted_.dequeue());
}

int ConsoleListener::takeConnection()
{
    return accepted_.isEmpty() ? -1 : accepted_.dequeue();
}

void ConsoleListener::incomingConnection(qintptr descriptor)
{
    // newConnection() follows.
    accepted_.enqueue(int(descriptor));
}
