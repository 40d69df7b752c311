#pragma once

#include <QWidget>

// The user-accounts window. Loading it opens Security.mdb (creating it when it cannot be
// opened) and brings it into step with the accounts and the configured studios.
class UserData : public QWidget {
    Q_OBJECT
public:
    explicit UserData(QWidget *parent = nullptr);

    void Form_Load();
    void CleanDatabase();
};
