// Preloaded into the built Linehub by `bus_storm --small-read-limit`: the first bus connection
// Linehub registers may hold only 64 KiB of received but unhandled messages, the limit
// tst_busstall sets on it in its own process, so that a Linehub stopped for a moment during a
// flood reaches the bus library's limit at once and that connection stalls, as one can under a
// long flood. The fresh connections that take its place keep the library's own limit.
#include <atomic>

#include <dlfcn.h>

namespace {
constexpr long SmallLimit = 64 * 1024;
std::atomic<bool> limited{false};
} // namespace

extern "C" {
struct DBusConnection;
struct DBusError;
using dbus_bool_t = unsigned int;

dbus_bool_t dbus_bus_register(DBusConnection *connection, DBusError *error)
{
    // Both from the bus library Linehub already has loaded.
    using Register = dbus_bool_t (*)(DBusConnection *, DBusError *);
    using SetLimit = void (*)(DBusConnection *, long);
    static const auto real = reinterpret_cast<Register>(::dlsym(RTLD_NEXT, "dbus_bus_register"));
    static const auto setLimit =
        reinterpret_cast<SetLimit>(::dlsym(RTLD_NEXT, "dbus_connection_set_max_received_size"));
    if (!real)
        return 0;
    const dbus_bool_t registered = real(connection, error);
    if (registered && setLimit && !limited.exchange(true))
        setLimit(connection, SmallLimit);
    return registered;
}
}
