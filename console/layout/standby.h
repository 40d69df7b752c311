#pragma once

#include <QWidget>

class QLabel;

// The wait window that stands in for the main window while the screen is laid out anew or its
// size reset: captioned "Cuebird", with one line of text. It has no code of its own.
class Standby : public QWidget {
    Q_OBJECT
public:
    explicit Standby(QWidget *parent = nullptr);

    QString text() const;

private:
    QLabel *m_text = nullptr;
};
