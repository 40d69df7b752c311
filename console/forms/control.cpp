/*
 * Keeps a control's place, font, colours and flags in its own fields and pushes them to a Qt
 * widget that the kind hands over through attachWidget. Setters store first and then apply; with
 * no widget yet the apply step does nothing, and attachWidget catches up later. Mouse events of
 * drawn kinds arrive through ControlSurface and leave as signals in twips, with two flags shared
 * by press, release and double-click deciding when a Click follows. Ready-made widgets use
 * reportMouse or their own signals instead, with InputFilter in front to swallow mouse input while
 * the control or a container around it is disabled.
 */
#include "console/forms/control.h"

#include "console/forms/controlsurface.h"
#include "console/forms/form.h"
#include "console/forms/twips.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Names the one button that changed. Another button, such as a side button, gives 0, and the press
// or release is still reported with that code.
int mouseButtonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// Adds up the buttons held during a move: left and right together give 1 + 2 = 3.
int buttonsCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) |
           (b & Qt::MiddleButton ? 4 : 0);
}

int shiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}

} // namespace

Control::Control(Form *form, ControlKind kind, const QString &name, int index)
    : QObject(form), m_form(form), m_kind(kind), m_name(name), m_index(index)
{
    // The elements of an array share one name, so the index tells their object names apart:
    // element 3 of "lamp" becomes "lamp(3)".
    setObjectName(index < 0 ? name : QStringLiteral("%1(%2)").arg(name).arg(index));
}

Control::~Control()
{
    if (m_form)
        m_form->forgetControl(this);
    // The pointer is guarded, so if Qt has already destroyed the widget along with its parent this
    // deletes null, which does nothing.
    delete m_widget;
}

// Runs inside the kind's constructor body, so the virtual apply calls already reach that kind's
// overrides; members those overrides use must be set before the call. Visibility comes last
// because setParent hides the widget.
void Control::attachWidget(QWidget *widget)
{
    m_widget = widget;
    m_widget->setParent(parentWidget());
    m_widget->setObjectName(objectName());
    m_form->registerControl(this);
    applyGeometry();
    applyFont();
    applyColors();
    m_widget->setVisible(m_visible);
}

QWidget *Control::parentWidget() const
{
    if (m_container && m_container->widget())
        return m_container->widget();
    return m_form->clientArea();
}

void Control::setContainer(Control *container)
{
    // A control that contained itself would make the walk in takesInput endless and its widget its
    // own parent.
    if (container == this)
        return;
    m_container = container;
    if (!m_widget)
        return;
    // A widget given a new parent is hidden; the control's own flag says what it should be.
    m_widget->setParent(parentWidget());
    applyGeometry();
    m_widget->setVisible(m_visible);
}

void Control::setLeft(double v)
{
    // Places and sizes set from outside go through single precision, so a value reads back as a
    // float holds it: 0.1 comes back as about 0.1000000015.
    m_left = double(float(v));
    applyGeometry();
}

void Control::setTop(double v)
{
    m_top = double(float(v));
    applyGeometry();
}

void Control::setWidth(double v)
{
    m_width = double(float(v));
    applyGeometry();
}

void Control::setHeight(double v)
{
    m_height = double(float(v));
    applyGeometry();
}

void Control::move(double left, double top, double width, double height)
{
    m_left = double(float(left));
    m_top = double(float(top));
    m_width = double(float(width));
    m_height = double(float(height));
    applyGeometry();
}

// Multiplies the stored values at double precision, without the setters' rounding to float. Place
// and size scale alike, so edges stay in proportion: left 150 and width 300 at 1.5 become 225 and
// 450, and the right edge moves from 450 to 675.
void Control::scaleBy(double rx, double ry)
{
    m_left *= rx;
    m_width *= rx;
    m_top *= ry;
    m_height *= ry;
    applyGeometry();
}

void Control::applyGeometry()
{
    if (!m_widget)
        return;
    // Edges are rounded, not the width, so neighbouring controls meet without gaps.
    const int x = twips::toPixels(m_left);
    const int y = twips::toPixels(m_top);
    const int r = twips::toPixels(m_left + m_width);
    const int b = twips::toPixels(m_top + m_height);
    // A left of 150 and a width of 300 twips give edges at pixels 10 and 30, so the widget is 20
    // wide. A negative size becomes 0.
    m_widget->setGeometry(x, y, std::max(0, r - x), std::max(0, b - y));
}

void Control::setVisible(bool on)
{
    m_visible = on;
    if (m_widget)
        m_widget->setVisible(on);
}

void Control::setEnabled(bool on)
{
    m_enabled = on;
    applyEnabled();
}

void Control::applyEnabled()
{
    // Ready-made widgets (text boxes, check boxes, lists, buttons) show their own flag as the
    // platform does; drawn kinds keep their look.
    if (m_widget && !qobject_cast<ControlSurface *>(m_widget))
        m_widget->setEnabled(m_enabled);
    repaint();
}

// Walks outward from the control and stops at the first disabled one. Container pointers are
// guarded, so a deleted container ends the walk as if the control sat on the form.
bool Control::takesInput() const
{
    for (const Control *c = this; c; c = c->m_container)
        if (!c->m_enabled)
            return false;
    return true;
}

void Control::zOrder(int position)
{
    if (!m_widget)
        return;
    // Every position other than 0 sends the control to the back.
    if (position == 0)
        m_widget->raise();
    else
        m_widget->lower();
}

void Control::setFont(const FontSpec &font)
{
    m_font = font;
    applyFont();
}

void Control::setFontName(const QString &name)
{
    m_font.name = name;
    applyFont();
}

void Control::setFontSize(float size)
{
    m_font.size = size;
    applyFont();
}

void Control::setFontBold(bool on)
{
    m_font.bold = on;
    applyFont();
}

void Control::setFontItalic(bool on)
{
    m_font.italic = on;
    applyFont();
}

void Control::setFontScale(double scale)
{
    m_fontScale = scale;
    applyFont();
}

void Control::applyFont()
{
    if (m_widget) {
        // The scale goes into the drawn font and not into the stored size, so font() still returns
        // the size that was set.
        m_widget->setFont(m_font.drawnFont(m_fontScale));
        m_widget->update();
    }
}

void Control::setForeColor(const QColor &c)
{
    m_foreColor = c;
    applyColors();
}

void Control::setBackColor(const QColor &c)
{
    m_backColor = c;
    applyColors();
}

// Enough for kinds that read their colours while painting; TextBox and CheckBox override it to
// hand the colours to their widgets.
void Control::applyColors()
{
    repaint();
}

void Control::paint(QPainter &) {}

void Control::repaint()
{
    if (m_widget)
        m_widget->update();
}

// Leaves out the Visible and Enabled flags and the run-time mark; ControlArray::load sets the mark
// and hides the element afterwards.
void Control::copyFrom(const Control &e)
{
    m_width = e.m_width;
    m_height = e.m_height;
    m_left = e.m_left;
    m_top = e.m_top;
    m_font = e.m_font;
    m_fontScale = e.m_fontScale;
    m_foreColor = e.m_foreColor;
    m_backColor = e.m_backColor;
    m_container = e.m_container;
    if (m_widget) {
        // The container must be copied before this, since parentWidget reads it. The new parent
        // leaves the widget hidden, and it is not shown again here.
        m_widget->setParent(parentWidget());
        applyGeometry();
        applyFont();
        applyColors();
    }
}

void Control::handleMousePress(QMouseEvent *e)
{
    if (!takesInput())
        return;
    m_pressed = true;
    m_afterDoubleClick = false;
    const QPointF p = e->position();
    Q_EMIT mouseDown(mouseButtonCode(e->button()), shiftCode(e->modifiers()),
                     p.x() * twips::PerPixel, p.y() * twips::PerPixel);
}

void Control::handleMouseRelease(QMouseEvent *e)
{
    // A release counts if it follows a press or a double-click that this control accepted; a press
    // made while it was disabled sets neither flag.
    if (!m_pressed && !m_afterDoubleClick)
        return;
    // The flags are cleared before the checks and signals below, so a control disabled while the
    // button was down does not stay pressed.
    const bool wasDouble = m_afterDoubleClick;
    m_pressed = false;
    m_afterDoubleClick = false;
    if (!takesInput())
        return;
    const QPointF p = e->position();
    const bool inside = m_widget && m_widget->rect().contains(p.toPoint());
    // A mouseUp handler may delete the control; the guarded pointer then turns null and no click
    // is raised from a dead object.
    QPointer<Control> self(this);
    Q_EMIT mouseUp(mouseButtonCode(e->button()), shiftCode(e->modifiers()), p.x() * twips::PerPixel,
                   p.y() * twips::PerPixel);
    if (self && inside && !wasDouble)
        Q_EMIT click();
}

void Control::reportMouse(QMouseEvent *e)
{
    if (!takesInput())
        return;
    const QPointF p = e->position();
    const int shift = shiftCode(e->modifiers());
    const double x = p.x() * twips::PerPixel;
    const double y = p.y() * twips::PerPixel;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        Q_EMIT mouseDown(mouseButtonCode(e->button()), shift, x, y);
        break;
    case QEvent::MouseMove:
        // In a move event no single button changed, so the held buttons are reported instead.
        Q_EMIT mouseMove(buttonsCode(e->buttons()), shift, x, y);
        break;
    case QEvent::MouseButtonRelease:
        Q_EMIT mouseUp(mouseButtonCode(e->button()), shift, x, y);
        break;
    default:
        break;
    }
}

void Control::handleMouseDoubleClick(QMouseEvent *)
{
    if (!takesInput())
        return;
    // A double-click gives DblClick in place of the second MouseDown, then MouseUp without Click.
    m_pressed = false;
    // Lets the coming release past the check in handleMouseRelease while suppressing its Click.
    // The whole run is MouseDown, MouseUp, Click, DblClick, MouseUp.
    m_afterDoubleClick = true;
    Q_EMIT dblClick();
}

ControlSurface::ControlSurface(Control *control, QWidget *parent)
    : QWidget(parent), m_control(control)
{
}

void ControlSurface::paintEvent(QPaintEvent *)
{
    if (!m_control)
        return;
    QPainter p(this);
    m_control->paint(p);
}

void ControlSurface::mousePressEvent(QMouseEvent *e)
{
    // Accepted even when the control ignores it, so the press ends here and does not travel on to
    // the container's widget.
    e->accept();
    if (m_control)
        m_control->handleMousePress(e);
}

void ControlSurface::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    if (m_control)
        m_control->handleMouseRelease(e);
}

// Qt's own handler would pass the event to mousePressEvent and so raise a second MouseDown.
void ControlSurface::mouseDoubleClickEvent(QMouseEvent *e)
{
    e->accept();
    if (m_control)
        m_control->handleMouseDoubleClick(e);
}

InputFilter::InputFilter(Control *control) : QObject(control), m_control(control) {}

// Covers the child widgets that exist now, such as a list's viewport, where the mouse events
// arrive; children made later are not watched.
void InputFilter::watch(QWidget *widget)
{
    widget->installEventFilter(this);
    const auto children = widget->findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
}

bool InputFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Returning true stops the event before the widget sees it. The widget keeps its enabled
        // look when just a container is disabled, so Qt would not block it.
        if (m_control && !m_control->takesInput())
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
