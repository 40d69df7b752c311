/*
 * Backs a Pod port with an in-memory byte queue: feed() appends to it, readData() takes from its
 * front, and UseMemoryPods() swaps it in through the device factory.
 */
#include "tests/fuzz/memorypod.h"

#include "server/engine/podport.h"

MemoryPodDevice::MemoryPodDevice(QObject *parent) : QIODevice(parent) {}

void MemoryPodDevice::feed(const QByteArray &bytes)
{
    incoming_ += bytes;
}

qint64 MemoryPodDevice::bytesAvailable() const
{
    return incoming_.size() + QIODevice::bytesAvailable();
}

qint64 MemoryPodDevice::readData(char *data, qint64 maxSize)
{
    // An empty queue gives 0 rather than -1, which QIODevice takes as nothing to read yet.
    const qint64 n = qMin<qint64>(maxSize, incoming_.size());
    memcpy(data, incoming_.constData(), size_t(n));
    incoming_.remove(0, n);
    return n;
}

qint64 MemoryPodDevice::writeData(const char *data, qint64 size)
{
    if (QByteArray(data, size).contains('M'))
        feed("Pod: Line monitor ON");
    return size;
}

void UseMemoryPods()
{
    PodPort::setDeviceFactory(
        [](int, QObject *parent, QString *) { return new MemoryPodDevice(parent); });
}
