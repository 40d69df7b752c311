/*
 * Keeps one current configuration editor and one current accounts window, built at the first
 * request and handed out again until unloaded. The guarded pointers turn null when a window is
 * destroyed elsewhere, so the next request builds a new one.
 */
#include "server/admin/forms.h"

#include "server/admin/configure.h"
#include "server/admin/userdata.h"
#include "server/engine/linehub.h"

#include <QPointer>

namespace {
QPointer<Configure> theConfigure;
QPointer<UserData> theUserData;

template <typename Form> void unload(QPointer<Form> &form)
{
    if (!form)
        return;
    Form *old = form;
    // Cleared before the deferred delete, so a request arriving in between builds a fresh window
    // instead of getting the one about to go.
    form = nullptr;
    old->hide();
    old->deleteLater();
}
} // namespace

namespace Forms {

Configure *configure()
{
    if (!theConfigure) {
        // The pointer is set before Form_Load runs, so code that asks for the window during
        // loading gets this same one.
        theConfigure = new Configure(MainWindow());
        theConfigure->Form_Load();
    }
    return theConfigure;
}

Configure *configureIfLoaded()
{
    return theConfigure;
}

void unloadConfigure()
{
    unload(theConfigure);
}

UserData *userData()
{
    if (!theUserData) {
        theUserData = new UserData(MainWindow());
        theUserData->Form_Load();
    }
    return theUserData;
}

UserData *userDataIfLoaded()
{
    return theUserData;
}

void unloadUserData()
{
    unload(theUserData);
}

} // namespace Forms
