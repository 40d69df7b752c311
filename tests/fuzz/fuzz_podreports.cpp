// Feeds arbitrary bytes to the report reader of two Pod ports that share lines: every check,
// resynchronisation, re-initialisation, storage and mirroring path. The first input byte
// chooses how the rest is shared between the two ports.
#include "tests/fuzz/fuzz_model.h"

#include "server/engine/linehub.h"
#include "server/engine/podport.h"
#include "server/engine/podports.h"

namespace {
Linehub *window = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    window = StartFuzzServer(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split =
        input.isEmpty() ? 0 : qMin<qsizetype>(uchar(input.at(0)), input.size() - 1);
    PodPorts *pods = window->pods();
    const QByteArray parts[2] = {input.mid(1, split), input.mid(1 + split)};
    for (int index = 0; index < 2; ++index) {
        if (index >= pods->PODCOM.size())
            break;
        pods->PODCOM.at(index)->deliver(parts[index]);
        pods->PODCOM_OnComm(index);
        pods->PODCOM.at(index)->discardInput();
    }
    Model().FReportQueue.clear();
    return 0;
}
