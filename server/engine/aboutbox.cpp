/*
 * Builds a window of its own from four centred lines of fixed text, one label each.
 */
#include "server/engine/aboutbox.h"

#include <QLabel>
#include <QVBoxLayout>

AboutBox::AboutBox(QWidget *parent) : QWidget(parent, Qt::Window)
{
    // Closing also deletes the box, so a plain pointer kept to it dangles afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Linehub"));
    auto *layout = new QVBoxLayout(this);
    for (const char *text : {"Linehub", "Korval Phone System Control Server", "Version 1.18h",
                             "Telephone line control for call-in shows"}) {
        auto *label = new QLabel(QString::fromLatin1(text), this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
}
