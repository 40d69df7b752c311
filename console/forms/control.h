#pragma once

#include "console/forms/fontspec.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class Form;
class QWidget;
class QMouseEvent;
class QPainter;

enum class ControlKind {
    PictureBox,
    Image,
    Label,
    TextBox,
    CheckBox,
    ComboBox,
    ListBox,
    Frame,
    CommandButton,
    Shape,
    Line,
};

// One control of a window: its name and index in a control array, its container, its place
// and size in twips (kept exactly as set, drawn at 15 twips a pixel), its own Visible and
// Enabled flags, its font and colours, and its mouse events.
//
// Visible is the control's own flag, whatever its container shows. Enabled is its own flag
// too; a control takes mouse input only while it and every container around it are enabled,
// and a control inside a disabled container keeps its look.
class Control : public QObject {
    Q_OBJECT
public:
    ~Control() override;

    ControlKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    // The element's index in its control array; -1 for a control that is not in one.
    int index() const { return m_index; }
    Form *form() const { return m_form; }
    // Created at run time as a copy of element 0 (only such elements can be removed).
    bool isRuntime() const { return m_runtime; }

    // Nullptr: the window's client area.
    Control *container() const { return m_container; }
    // Moves the control into another container; its twips and Visible flag stay as they were.
    void setContainer(Control *container);

    double left() const { return m_left; }
    double top() const { return m_top; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    virtual void setLeft(double v);
    virtual void setTop(double v);
    virtual void setWidth(double v);
    virtual void setHeight(double v);
    void move(double left, double top, double width, double height);

    bool isVisible() const { return m_visible; }
    void setVisible(bool on);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // The control and every container around it are enabled.
    bool takesInput() const;

    // 0 brings the control to the front of its container, 1 sends it to the back.
    void zOrder(int position);

    const FontSpec &font() const { return m_font; }
    void setFont(const FontSpec &font);
    void setFontName(const QString &name);
    void setFontSize(float size);
    void setFontBold(bool on);
    void setFontItalic(bool on);
    // How much larger than set the font is drawn (the resizer's text growth); 1 normally.
    double fontScale() const { return m_fontScale; }
    void setFontScale(double scale);

    QColor foreColor() const { return m_foreColor; }
    void setForeColor(const QColor &c);
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &c);

    QWidget *widget() const { return m_widget; }

    // The resizer's step: every place and size (a line's ends) multiplied by the ratios.
    virtual void scaleBy(double rx, double ry);

Q_SIGNALS:
    // Button: 1 left, 2 right, 4 middle; Shift: 1 shift, 2 control, 4 alt; X and Y in twips.
    void mouseDown(int button, int shift, double x, double y);
    void mouseUp(int button, int shift, double x, double y);
    // Button here is every button held down (a list box's drag).
    void mouseMove(int button, int shift, double x, double y);
    void click();
    void dblClick();
    // A picture box's picture or a text box's text changed.
    void change();

protected:
    Control(Form *form, ControlKind kind, const QString &name, int index);
    // Called by the kind's constructor once its widget exists.
    void attachWidget(QWidget *widget);
    // A new, empty control of the same kind and name: the start of a run-time element.
    virtual Control *createElement(int index) const = 0;
    // Copies what a run-time element takes from element 0: size, font, colours and container
    // (and, in the kinds, their picture, caption style and so on).
    virtual void copyFrom(const Control &element0);
    virtual void applyGeometry();
    virtual void applyFont();
    virtual void applyColors();
    // Ready-made widgets show their own Enabled flag; drawn kinds only repaint.
    virtual void applyEnabled();
    // Drawing of the kinds that draw themselves.
    virtual void paint(QPainter &p);
    QWidget *parentWidget() const;
    // Repaints the control's widget.
    void repaint();

    // Mouse handling shared by every kind's widget.
    void handleMousePress(QMouseEvent *e);
    void handleMouseRelease(QMouseEvent *e);
    void handleMouseDoubleClick(QMouseEvent *e);
    // Reports a ready-made widget's press, move or release as MouseDown, MouseMove or MouseUp
    // (no Click: the widget raises its own), once the widget has acted on it.
    void reportMouse(QMouseEvent *e);

    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;

private:
    template <class T> friend class ControlArray;
    friend class Form;
    friend class ControlSurface;
    friend class InputFilter;

    Form *m_form;
    ControlKind m_kind;
    QString m_name;
    int m_index;
    bool m_runtime = false;
    QPointer<Control> m_container;
    bool m_visible = true;
    bool m_enabled = true;
    FontSpec m_font;
    double m_fontScale = 1.0;
    QColor m_foreColor = Qt::black;
    QColor m_backColor = QColor(0xc0, 0xc0, 0xc0);
    QPointer<QWidget> m_widget;
    bool m_pressed = false;
    bool m_afterDoubleClick = false;
};
