/*
 * Turns an error code and an optional text into an exception that handlers can act on by number
 * and show or trace by text. Both constructors send the text through one helper, which falls back
 * on the standard text of the code. The message for what() is fixed at construction, while the
 * code, the description and the file stay readable separately. The table of standard texts depends
 * on the code alone, so it can be asked without an exception at hand.
 */
#include "platform/errors.h"

namespace {

// An empty description counts as none given, so an exception built here cannot carry a
// deliberately blank text for a known code.
QString describe(ErrorCode code, const QString &description)
{
    return description.isEmpty() ? PlatformError::standardDescription(code) : description;
}

} // namespace

// The text is worked out twice because the base class is initialised before the members, so what()
// cannot be built from m_description. m_file stays empty.
PlatformError::PlatformError(ErrorCode code, const QString &description)
    : std::runtime_error(describe(code, description).toStdString()), m_code(code),
      m_description(describe(code, description))
{
}

// With DiskFull, an empty description and the file "/a/show.txt", what() gives "/a/show.txt: Disk
// full" and description() gives "Disk full".
PlatformError::PlatformError(ErrorCode code, const QString &description, const QString &file)
    : std::runtime_error((file + QStringLiteral(": ") + describe(code, description)).toStdString()),
      m_code(code), m_description(describe(code, description)), m_file(file)
{
}

QString PlatformError::standardDescription(ErrorCode code)
{
    switch (code) {
    case ErrorCode::Generic:
        return QStringLiteral("Operation failed.");
    case ErrorCode::FileNotFoundOnDisk:
        return QStringLiteral("File not found");
    case ErrorCode::DeviceIO:
        return QStringLiteral("Device I/O error");
    case ErrorCode::DiskFull:
        return QStringLiteral("Disk full");
    case ErrorCode::ControlArrayElementMissing:
        return QStringLiteral("Control array element doesn't exist");
    case ErrorCode::ObjectAlreadyLoaded:
        return QStringLiteral("Object already loaded");
    case ErrorCode::CannotUnloadDesignControl:
        return QStringLiteral("Can't unload controls created at design time");
    case ErrorCode::CannotCreateObject:
        return QStringLiteral("Cannot find server");
    case ErrorCode::InvalidPicture:
        return QStringLiteral("Invalid picture");
    case ErrorCode::PathNotFound:
        return QStringLiteral("Path not found.");
    case ErrorCode::NoCurrentRecord:
        return QStringLiteral("No current record.");
    case ErrorCode::DatabaseLocked:
        return QStringLiteral("Could not update; currently locked.");
    case ErrorCode::FileNotFound:
        return QStringLiteral("File not found.");
    case ErrorCode::CancelledByBoundControl:
        return QStringLiteral("The operation was cancelled by a bound control.");
    case ErrorCode::PathFileAccess:
        return QStringLiteral("Path/File access error");
    case ErrorCode::DeviceUnavailable:
        return QStringLiteral("Device unavailable");
    case ErrorCode::InvalidPortNumber:
        return QStringLiteral("Invalid port number");
    case ErrorCode::PortAlreadyOpen:
        return QStringLiteral("Port already open");
    case ErrorCode::InvalidDeviceId:
        return QStringLiteral("The device identifier is invalid or unsupported");
    case ErrorCode::HardwareNotAvailable:
        return QStringLiteral("The hardware is not available (locked by another device)");
    case ErrorCode::PortNotAvailable:
        return QStringLiteral("The port is not available.");
    case ErrorCode::DeviceAlreadyOpen:
        return QStringLiteral("The device is already open");
    case ErrorCode::AddressInUse:
        return QStringLiteral("Address in use.");
    case ErrorCode::SocketNotConnected:
        return QStringLiteral("The socket is not connected.");
    case ErrorCode::ServerBusy:
        return QStringLiteral("The server is busy; try again later.");
    }
    // Reached only by a number cast to ErrorCode that has no enumerator. The switch has no
    // default, so a compiler can warn when a new enumerator lacks its text.
    return QStringLiteral("Operation failed.");
}
