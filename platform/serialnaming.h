#pragma once

#include <QString>

// The device behind serial port number n ("COMn"): the environment variable
// COMn when it is set and not empty (COM3=/dev/ttyUSB0), else /dev/ttyS<n-1>.
// A number below 1 without such a variable names no device (empty text), so
// opening it fails cleanly.
QString serialDeviceName(int n);
