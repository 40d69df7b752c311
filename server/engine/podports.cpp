#include "server/engine/podports.h"

#include "server/engine/linehub.h"

#include <QTimer>

PodPorts::PodPorts(Linehub *window) : QObject(window), window_(window) {}

PodPorts::~PodPorts() = default;

void PodPorts::InitializeSerial() {}

void PodPorts::OpenPort(int)
{
    PortInitDone = true;
}

int PodPorts::portCount() const
{
    return 0;
}

bool PodPorts::isOpen(int) const
{
    return false;
}

void PodPorts::closePort(int) {}

bool PodPorts::writeToPod(int, const QByteArray &)
{
    return false;
}
