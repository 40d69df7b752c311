/*
 * Keeps a window's size, state and menus in a model measured in twips and carries changes both
 * ways between it and the Qt window. The size and state setters and a menu bar that appears or
 * goes all end in clientChanged, which scales the controls by the change in client area when the
 * resizer is on, pushes the model to the window through syncWindow and then emits formResize.
 * Resizes and state changes made by the user come back through resizeEvent and changeEvent into
 * the same setters. m_syncing and m_requested stop the form's own window changes from being read
 * as the user's.
 */
#include "console/forms/form.h"

#include "console/forms/control.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

QVariant Resizer::property(int id) const
{
    if (id == SwitchProperty)
        return m_on;
    if (id == TextModeProperty)
        return m_textMode;
    return {};
}

// Scales nothing by itself: clientChanged reads both settings at the next change of size. An
// unknown id is ignored.
void Resizer::setProperty(int id, const QVariant &value)
{
    if (id == SwitchProperty)
        m_on = value.toBool();
    else if (id == TextModeProperty)
        m_textMode = value.toInt();
}

Form::Form(QWidget *parent) : QWidget(parent)
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    // menuVisibilityChanged compares against this hidden flag, so the bar has to start out
    // explicitly hidden.
    m_menuBar->hide();
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    m_client->setAutoFillBackground(true);
}

Form::~Form()
{
    // Controls are children of the form and go with it; they must not call back into a form
    // that is half destroyed.
    for (Control *c : std::as_const(m_controls))
        c->m_form = nullptr;
    m_controls.clear();
}

double Form::clientWidth() const
{
    return m_width - twips::FrameWidth;
}

double Form::clientHeight() const
{
    return m_height - twips::FrameHeight - (menuBarShown() ? twips::MenuBar : 0.0);
}

void Form::setFormWidth(double width)
{
    setFormSize(width, m_height);
}

void Form::setFormHeight(double height)
{
    setFormSize(m_width, height);
}

// The old client size is taken before the model changes, because clientChanged needs both to work
// out the ratios. The size is held in single precision, so 16777217 reads back as 16777216.
void Form::setFormSize(double width, double height)
{
    const double oldW = clientWidth();
    const double oldH = clientHeight();
    m_width = double(float(width));
    m_height = double(float(height));
    if (m_state == Normal) {
        m_normalWidth = m_width;
        m_normalHeight = m_height;
    }
    clientChanged(oldW, oldH);
}

void Form::setFormState(int state)
{
    if (state < Normal || state > Maximized)
        return;
    const double oldW = clientWidth();
    const double oldH = clientHeight();
    const int old = m_state;
    m_state = state;
    if (state == Maximized && old != Maximized) {
        // The size to restore is saved only when coming from Normal. Going Maximized, Minimized,
        // Maximized would otherwise save the maximized size over it.
        if (old == Normal) {
            m_normalWidth = m_width;
            m_normalHeight = m_height;
        }
        const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        m_width = twips::fromPixels(avail.width());
        m_height = twips::fromPixels(avail.height());
    } else if (state == Normal && old != Normal) {
        m_width = m_normalWidth;
        m_height = m_normalHeight;
    }
    clientChanged(oldW, oldH);
}

// A window's Left and Top are those of its outer frame, where setFormPosition puts it.
double Form::formLeft() const
{
    return twips::fromPixels(pos().x());
}

double Form::formTop() const
{
    return twips::fromPixels(pos().y());
}

void Form::setFormPosition(double left, double top)
{
    move(twips::toPixels(left), twips::toPixels(top));
}

void Form::clientChanged(double oldW, double oldH)
{
    const double newW = clientWidth();
    const double newH = clientHeight();
    // Minimizing scales nothing, and a client size of zero or less on either side is passed over,
    // which also keeps the divisions below valid.
    if (m_resizer.isOn() && m_state != Minimized && oldW > 0 && oldH > 0 && newW > 0 && newH > 0 &&
        (newW != oldW || newH != oldH)) {
        const double rx = newW / oldW;
        const double ry = newH / oldH;
        const bool text = m_resizer.textMode() == 2;
        // scaleBy gets the ratio of this step, but setFontScale gets the total growth, so the
        // steps are multiplied up here. The smaller direction wins: a client area going from 4000
        // x 3000 to 6000 x 3600 gives 1.5 and 1.2, and text that had not grown before is drawn at
        // 1.2.
        if (text) {
            m_textGrowX *= rx;
            m_textGrowY *= ry;
        }
        const double textScale = std::min(m_textGrowX, m_textGrowY);
        // A copy: a handler reached from a control's scaling may not add or remove controls, but
        // the list must not change under the walk in any case.
        const QList<Control *> all = m_controls;
        for (Control *c : all) {
            c->scaleBy(rx, ry);
            if (text)
                c->setFontScale(textScale);
        }
    }
    syncWindow();
    Q_EMIT formResize();
}

// Only the fonts go back to their own size; control positions and sizes stay as scaled, and later
// growth counts from 1 again.
void Form::resetTextGrowth()
{
    m_textGrowX = 1.0;
    m_textGrowY = 1.0;
    const QList<Control *> all = m_controls;
    for (Control *c : all)
        c->setFontScale(1.0);
}

void Form::syncWindow()
{
    const int w = std::max(1, twips::toPixels(clientWidth()));
    const int h = std::max(1, twips::toPixels(clientHeight()));
    m_client->resize(w, h);
    const int bar = menuBarShown() ? m_menuBar->sizeHint().height() : 0;
    // Recorded before resize() so that resizeEvent can tell a size asked for here from one the
    // user dragged, even if the event arrives after m_syncing is cleared.
    m_requested = QSize(w, h + bar);
    m_syncing = true;
    if (m_state == Normal) {
        if (isWindow() && (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        resize(m_requested);
    } else if (m_state == Minimized && isVisible()) {
        // A minimized or maximized state set on a hidden form stays in m_state alone until
        // showEvent calls this again.
        setWindowState(windowState() | Qt::WindowMinimized);
    } else if (m_state == Maximized && isVisible()) {
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
    m_syncing = false;
    placeChildren();
}

void Form::placeChildren()
{
    const bool bar = menuBarShown();
    m_menuBar->setVisible(bar);
    const int barH = bar ? m_menuBar->sizeHint().height() : 0;
    if (bar)
        m_menuBar->setGeometry(0, 0, width(), barH);
    m_client->move(0, barH);
}

void Form::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    syncWindow();
}

void Form::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeChildren();
    // Only a resize from the window system, in the Normal state and to a size not requested here,
    // changes the model. The children are placed before this test because they must follow every
    // resize.
    if (m_syncing || !e->spontaneous() || e->size() == m_requested || m_state != Normal)
        return;
    // The user dragged the window's edge: the model follows the window.
    const int barH = menuBarShown() ? m_menuBar->sizeHint().height() : 0;
    const double clientW = twips::fromPixels(e->size().width());
    const double clientH = twips::fromPixels(e->size().height() - barH);
    // Adds back what clientWidth and clientHeight take off, so the model's client area comes out
    // as the window's.
    setFormSize(clientW + twips::FrameWidth,
                clientH + twips::FrameHeight + (menuBarShown() ? twips::MenuBar : 0.0));
}

void Form::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || m_syncing || !e->spontaneous())
        return;
    const Qt::WindowStates s = windowState();
    // A window can carry both flags at once; Minimized then wins.
    const int state = (s & Qt::WindowMinimized)   ? Minimized
                      : (s & Qt::WindowMaximized) ? Maximized
                                                  : Normal;
    if (state != m_state)
        setFormState(state);
}

void Form::registerControl(Control *c)
{
    // A control listed twice would be scaled twice by clientChanged.
    if (!m_controls.contains(c))
        m_controls.append(c);
}

void Form::forgetControl(Control *c)
{
    m_controls.removeOne(c);
}

Control *Form::control(const QString &name, int index) const
{
    for (Control *c : m_controls)
        if (c->index() == index && c->name() == name)
            return c;
    return nullptr;
}

MenuItem *Form::addMenu(const QString &name, const QString &caption, MenuItem *parent, int index)
{
    auto *item = new MenuItem(this, name, index, caption, parent, true);
    m_menus.append(item);
    // Only entries without a parent decide whether the bar shows.
    if (!parent)
        menuVisibilityChanged();
    return item;
}

MenuItem *Form::addMenuItem(const QString &name, const QString &caption, MenuItem *parent,
                            int index)
{
    auto *item = new MenuItem(this, name, index, caption, parent, false);
    m_menus.append(item);
    return item;
}

MenuItem *Form::addSeparator(MenuItem *parent)
{
    return addMenuItem(QString(), QStringLiteral("-"), parent);
}

MenuItem *Form::menuItem(const QString &name, int index) const
{
    for (MenuItem *m : m_menus)
        if (m->index() == index && m->name() == name)
            return m;
    return nullptr;
}

void Form::removeMenuItem(MenuItem *item)
{
    if (!item)
        return;
    m_menus.removeOne(item);
    // Read before the delete. The item has already left m_menus, so menuBarShown no longer counts
    // it.
    const bool top = !item->parentMenu();
    delete item;
    if (top)
        menuVisibilityChanged();
}

bool Form::menuBarShown() const
{
    for (MenuItem *m : m_menus)
        if (!m->parentMenu() && m->isVisible())
            return true;
    return false;
}

void Form::menuVisibilityChanged()
{
    // isHidden() tells whether the bar itself was hidden, whereas isVisible() would also be false
    // while the form is not yet shown. placeChildren updates that flag, so a further call with
    // nothing changed returns here.
    const bool shown = menuBarShown();
    if (shown == !m_menuBar->isHidden())
        return;
    // Showing or hiding the bar keeps the outer size: the client area gives or takes its height.
    const double oldH = clientHeight() + (shown ? twips::MenuBar : -twips::MenuBar);
    // clientHeight() already reflects the new state of the bar. When the bar appears its height
    // has been taken off, so adding it back gives the old height; when it goes, the reverse.
    clientChanged(clientWidth(), oldH);
}
