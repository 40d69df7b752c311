#pragma once

#include "platform/errors.h"

// Element i of a per-row array; an index outside the array is the platform's "Subscript out of
// range", which the caller's handler traces like any other failure.
template <class List> auto &rowOf(List &list, int i)
{
    if (i < 0 || i >= list.size())
        throw PlatformError(ErrorCode::Generic, QStringLiteral("Subscript out of range"));
    return list[i];
}
