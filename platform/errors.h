#pragma once

#include <QString>

#include <stdexcept>

// The platform's error numbers that the system's handlers act on. Anything
// else is Generic and only ever traced.
enum class ErrorCode : int {
    Generic = 0,
    FileNotFoundOnDisk = 53,
    // A file that is there cannot be read now (an I/O error, no file can be opened).
    DeviceIO = 57,
    // The disk holding a file has no room left for a write.
    DiskFull = 61,
    DeviceUnavailable = 68,
    // A file that takes no change now: it, or the disk holding it, is read-only.
    PathFileAccess = 75,
    PathNotFound = 76,
    ControlArrayElementMissing = 340,
    ObjectAlreadyLoaded = 360,
    CannotUnloadDesignControl = 362,
    CannotCreateObject = 429,
    InvalidPicture = 481,
    NoCurrentRecord = 3021,
    // Another program holds the database file locked (SQLite's busy and locked results).
    DatabaseLocked = 3218,
    FileNotFound = 3024,
    CancelledByBoundControl = 3426,
    // The serial port control's errors.
    InvalidPortNumber = 8002,
    PortAlreadyOpen = 8005,
    InvalidDeviceId = 8006,
    HardwareNotAvailable = 8010,
    PortNotAvailable = 8012,
    DeviceAlreadyOpen = 8013,
    AddressInUse = 10048,
    SocketNotConnected = 40006,
    // The server refused a call for now: too many calls of this program in the current second.
    ServerBusy = -2147417846,
};

class PlatformError : public std::runtime_error {
public:
    explicit PlatformError(ErrorCode code, const QString &description = {});
    // A failure of the file at `file`: the description says why without naming it (for a
    // caller that names the file once), what() names it in front, for the trace.
    PlatformError(ErrorCode code, const QString &description, const QString &file);

    ErrorCode code() const noexcept { return m_code; }
    QString description() const { return m_description; }
    // The file the failure is about; empty when it names none.
    QString file() const { return m_file; }

    // The text a code carries when the thrower has nothing more precise to say.
    static QString standardDescription(ErrorCode code);

private:
    ErrorCode m_code;
    QString m_description;
    QString m_file;
};
