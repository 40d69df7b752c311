#pragma once

class QDBusContext;
class QString;

// Whether the caller of the bus method now running may use Linehub: only processes of the
// user Linehub runs as, or of root. A bus that other users can reach (a TCP address, a
// shared bus) must not let them drive the Pods or read caller data. A refused caller gets an
// AccessDenied error as its reply and the refusal is traced.
bool BusCallerAllowed(const QDBusContext &context, const char *member);

// Whether `name` is the bus name of the caller of the bus method now running: its unique name,
// or a well-known name it owns now. A console registers and unregisters only its own object, so
// that no program on the bus can take another console's pushes away or send them to another
// studio, nor have Linehub call a name that is not on the bus. A refused caller gets an
// AccessDenied error as its reply and the refusal is traced.
bool BusCallerOwns(const QDBusContext &context, const QString &name, const char *member);
