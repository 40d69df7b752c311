// Feeds arbitrary bytes to the reader of the caller-data text a server pushes, and to the
// identity comparison the pushes make.
#include "console/link/callerdata.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<CallerData> parsed = ParseCallerData(text);
    if (parsed) {
        const QByteArray identity = IdentityInCallerData(parsed->Identity);
        if (identity.size() > parsed->Identity.size())
            std::abort();
        // Station, gender and user field always have their fixed widths.
        if (parsed->Fields[6].size() != 10 || parsed->Fields[7].size() != 6 ||
            parsed->Fields[9].size() != 100)
            std::abort();
    }
    (void)IdentityInCallerData(text);
    return 0;
}
