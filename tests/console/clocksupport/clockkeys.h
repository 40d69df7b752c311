#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Keys typed as a person types them, one real key event after another: "Back" is Backspace,
// "Enter", "Tab" and "Down" are those keys, anything else is typed character by character.
inline void typeKeys(QWidget *widget, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (key == QLatin1String("Back"))
            QTest::keyClick(widget, Qt::Key_Backspace);
        else if (key == QLatin1String("Enter"))
            QTest::keyClick(widget, Qt::Key_Return);
        else if (key == QLatin1String("Tab"))
            QTest::keyClick(widget, Qt::Key_Tab);
        else if (key == QLatin1String("Down"))
            QTest::keyClick(widget, Qt::Key_Down);
        else
            for (const QChar c : key)
                QTest::keyClick(widget, c.toLatin1());
    }
}

// Brings a window to the front as the user's click would, so that its controls get real focus
// events.
inline bool activateWindow(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, 10000);
}
