#pragma once

#include "tests/console/startupsupport/captureserver.h"

// A TCP double of the Orbit phone system's server for one console: it accepts the login
// without credentials ("XX") and answers the registration burst for a ten-line studio on
// the phone system (Pod type 4, studio "Orbit Studio"); it takes the phone-set list request
// (17) and every other packet without answering, and sends what a test gives it (the phone
// sets, notices, the shut-down, show data).
class OrbitServer : public CaptureServer {
    Q_OBJECT
public:
    using CaptureServer::CaptureServer;

protected:
    void answer(const CommandPacket &request) override;
};
