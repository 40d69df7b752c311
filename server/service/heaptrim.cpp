/*
 * A repeating timer checks glibc's count of free heap bytes and trims only once enough has piled
 * up.
 */
#include "server/service/heaptrim.h"

#include <malloc.h>

namespace {
constexpr int LookMs = 10000;
constexpr size_t TrimFromBytes = size_t(16) << 20;
} // namespace

HeapTrim::HeapTrim(QObject *parent) : QObject(parent)
{
    timer_.setInterval(LookMs);
    connect(&timer_, &QTimer::timeout, this, &HeapTrim::look);
    timer_.start();
}

void HeapTrim::look()
{
    // mallinfo2 counts in size_t, so heaps beyond 2 GiB don't wrap the figure.
    if (::mallinfo2().fordblks >= TrimFromBytes)
        ::malloc_trim(0);
}
