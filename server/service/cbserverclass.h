#pragma once

#include <QtGlobal>

#include <memory>

class ClientCallback;

// The register of console callbacks per studio group, which the push runs walk.
class CBServerClass {
public:
    bool AddObjectReference(const std::shared_ptr<ClientCallback> &Caller, qint16 StudGrp);
    bool DropObjectReference(const std::shared_ptr<ClientCallback> &Caller, qint16 StudGrp);
};
