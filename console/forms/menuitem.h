#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Form;
class QAction;
class QMenu;

// A menu or menu item of a window. Its check mark, Enabled and Visible are the program's to
// set; setting them runs nothing. Click is raised when the user chooses the item, and its
// handler sees the mark as it stood (the platform does not turn it over by itself).
class MenuItem : public QObject {
    Q_OBJECT
public:
    const QString &name() const { return m_name; }
    int index() const { return m_index; }
    MenuItem *parentMenu() const { return m_parent; }
    bool isMenu() const { return m_menu != nullptr; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool isChecked() const { return m_checked; }
    void setChecked(bool on);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool isVisible() const { return m_visible; }
    void setVisible(bool on);

    // The user's choice of the item: Click, when the item and its menus are enabled.
    void trigger();

    QAction *action() const { return m_action; }
    QMenu *menu() const { return m_menu; }

Q_SIGNALS:
    void click();

private:
    friend class Form;
    MenuItem(Form *form, const QString &name, int index, const QString &caption, MenuItem *parent,
             bool isMenu);
    void applyCheck();

    Form *m_form;
    QString m_name;
    int m_index;
    QPointer<MenuItem> m_parent;
    QString m_caption;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    QAction *m_action = nullptr;
    QMenu *m_menu = nullptr;
};
