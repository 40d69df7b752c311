#pragma once

#include "console/forms/form.h"

class Cuebird;
class CommandButton;
class Label;
class TextBox;

// The server-address window ("Winsock Setup"): the server's address and port, and
// "&Connect", which connects there and logs in with the stored name and password. Unloading
// only hides it; the next use loads it again from the socket's address.
class WinsockOptions : public Form {
    Q_OBJECT
public:
    explicit WinsockOptions(Cuebird &main);

    Label *Label1 = nullptr;
    TextBox *Text1 = nullptr;
    Label *Label2 = nullptr;
    TextBox *Text2 = nullptr;
    CommandButton *SockConnect = nullptr;

    bool isLoaded() const { return m_loaded; }
    void ensureLoaded();
    void Form_Load();
    void Form_Unload();
    void SockConnect_Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    Cuebird &m_main;
    bool m_loaded = false;
};
