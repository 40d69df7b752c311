#pragma once

#include <QString>

// Raises the process's soft limit of open descriptors to its hard limit, so that a server with
// many connections runs out of descriptors as late as the system allows. False, with the
// reason in *error, when the limits cannot be read or set.
bool RaiseDescriptorLimit(QString *error = nullptr);
