#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class InitializeHybrid;
class Linehub;

// The main window's commands that open the server's editors, behind the administrator
// password, and the hybrid re-initialisation window.
class AdminGate : public QObject {
    Q_OBJECT
public:
    explicit AdminGate(Linehub *window);

    // Asks for the administrator password (typed with password echo; Cancel counts as an
    // empty answer). True when it is the administrator account's; otherwise says
    // "Password incorrect!". Asks every time.
    bool PasswordGate();

    // "&Configure": a warning when consoles are registered, the gate, the configuration editor.
    void Command1_Click();
    // "&Edit Users": the same as "&Modify User Rights".
    void Command2_Click();
    // "&Modify User Rights": the gate, the user editor.
    void ChangePassword_Click();
    // "&TCP/IP Socket #": the gate, then socketNumberCommand.
    void TSOCKNUM_Click();
    // "&Reinitialize Hybrids": shows the re-initialisation window, loading it when needed.
    void ReinitializeHybrid_Click();

    // The listening-port question that "&TCP/IP Socket #" opens once the gate has passed.
    // Empty until the port change is set up, and then the command does nothing further.
    std::function<void()> socketNumberCommand;

    // The re-initialisation window while it is loaded.
    InitializeHybrid *initializeHybrid() const;

    // The gate installed in a main window, or nullptr.
    static AdminGate *of(const Linehub *window);

private:
    Linehub *window_;
    QPointer<InitializeHybrid> initializeHybrid_;
};

// Creates the gate for the main window and connects its command hooks to it.
AdminGate *InstallAdminGate(Linehub *window);
