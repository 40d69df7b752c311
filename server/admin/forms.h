#pragma once

class Configure;
class UserData;

// The server's windows that are loaded on demand and unloaded again. Loading a window runs
// its Form_Load; unloading closes it and releases it once the event that asked has ended.
namespace Forms {
Configure *configure();         // loads the configuration editor when it is not loaded
Configure *configureIfLoaded(); // nullptr while it is not loaded
void unloadConfigure();
UserData *userData(); // loads the user-accounts window when it is not loaded
UserData *userDataIfLoaded();
void unloadUserData();
} // namespace Forms
