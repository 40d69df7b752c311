#include "console/forms/menuitem.h"

#include "console/forms/form.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

MenuItem::MenuItem(Form *form, const QString &name, int index, const QString &caption,
                   MenuItem *parent, bool isMenu)
    : QObject(form), m_form(form), m_name(name), m_index(index), m_parent(parent),
      m_caption(caption)
{
    setObjectName(index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index));
    if (isMenu) {
        m_menu =
            new QMenu(caption, parent && parent->m_menu ? static_cast<QWidget *>(parent->m_menu)
                                                        : static_cast<QWidget *>(form->menuBar()));
        m_action = m_menu->menuAction();
        if (parent && parent->m_menu)
            parent->m_menu->addMenu(m_menu);
        else if (!parent)
            form->menuBar()->addMenu(m_menu);
    } else {
        // The caption "-" makes the item a separator line. The line carries no text: a style
        // draws a separator's text as a heading of its own, a stray "-" entry in the menu.
        const bool separator = caption == QLatin1String("-");
        m_action = new QAction(separator ? QString() : caption, this);
        m_action->setSeparator(separator);
        if (parent && parent->m_menu)
            parent->m_menu->addAction(m_action);
        connect(m_action, &QAction::triggered, this, [this] {
            // The platform would have turned a checkable item over: put the program's mark back
            // before the handler looks at it.
            applyCheck();
            Q_EMIT click();
        });
    }
}

void MenuItem::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_menu)
        m_menu->setTitle(caption);
    else if (!m_action->isSeparator())
        m_action->setText(caption);
}

void MenuItem::setChecked(bool on)
{
    m_checked = on;
    applyCheck();
}

void MenuItem::applyCheck()
{
    if (m_menu)
        return;
    m_action->setCheckable(m_checked);
    m_action->setChecked(m_checked);
}

void MenuItem::setEnabled(bool on)
{
    m_enabled = on;
    m_action->setEnabled(on);
}

void MenuItem::setVisible(bool on)
{
    m_visible = on;
    m_action->setVisible(on);
    if (!m_parent)
        m_form->menuVisibilityChanged();
}

void MenuItem::trigger()
{
    for (const MenuItem *m = this; m; m = m->m_parent)
        if (!m->m_enabled)
            return;
    if (m_menu)
        Q_EMIT click();
    else
        m_action->trigger();
}
