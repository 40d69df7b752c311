#pragma once

class QDBusContext;

// Whether the caller of the bus method now running may use Linehub: only processes of the
// user Linehub runs as, or of root. A bus that other users can reach (a TCP address, a
// shared bus) must not let them drive the Pods or read caller data. A refused caller gets an
// AccessDenied error as its reply and the refusal is traced.
bool BusCallerAllowed(const QDBusContext &context, const char *member);
