#include "tools/artgen/consoleart.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the resource's initialiser where it is used, so this stays in the
// global namespace.
static bool registerBuiltins()
{
    Q_INIT_RESOURCE(builtins);
    return true;
}

void initConsoleArt()
{
    // Registration is process-wide and read-only afterwards, so once is enough.
    static const bool registered = registerBuiltins();
    Q_UNUSED(registered);
}
