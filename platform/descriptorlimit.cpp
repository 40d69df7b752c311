/*
 * Reads both descriptor limits and writes them back with only the soft one changed, which needs no
 * privilege.
 */
#include "platform/descriptorlimit.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

bool RaiseDescriptorLimit(QString *error)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Already at the ceiling, so a repeated call changes nothing.
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
