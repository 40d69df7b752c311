#include "server/admin/userdata.h"

UserData::UserData(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Users"));
}

void UserData::Form_Load() {}

void UserData::CleanDatabase() {}
