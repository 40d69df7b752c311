#pragma once

#include <QWidget>

// Linehub's About window: shown modeless, closed by its close box.
class AboutBox : public QWidget {
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
};
