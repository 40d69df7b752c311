#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QVariant>
#include <QWidget>

#include <map>

class Control;
class MenuItem;
class QMenuBar;

// The elastic resizer of a window: while switched on, every change of the window's client size
// scales every control in it (places, sizes, a line's ends) by the ratios of the new client
// size to the old, at once; in text mode 2 the drawn fonts grow and shrink with it (the fonts
// the program reads back stay as set). The program reaches its two properties by number.
//
// The text follows the smaller of the window's growth across and down since the text was last
// at its own size, each kept on its own, so a window made wider and then narrower again (or a
// width and a height set one after the other) gives the text its size back.
class Resizer {
public:
    static constexpr int SwitchProperty = 2;
    static constexpr int TextModeProperty = 3;

    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    int textMode() const { return m_textMode; }
    void setTextMode(int mode) { m_textMode = mode; }

    QVariant property(int id) const;
    void setProperty(int id, const QVariant &value);

private:
    bool m_on = false;
    int m_textMode = 0;
};

// A window of the console. Its Width, Height and WindowState are outer values that the window
// keeps itself (not read from the window manager): the client area is the outer size less the
// frame allowance, and less the menu bar while a top-level menu shows. Setting any of them
// raises `formResize` before the setter returns.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // 0 normal, 1 minimised, 2 maximised.
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };

    double formWidth() const { return m_width; }
    double formHeight() const { return m_height; }
    int formState() const { return m_state; }
    void setFormWidth(double width);
    void setFormHeight(double height);
    void setFormSize(double width, double height);
    void setFormState(int state);
    double clientWidth() const;
    double clientHeight() const;
    // Left and Top of the window on the screen, in twips.
    double formLeft() const;
    double formTop() const;
    void setFormPosition(double left, double top);

    Resizer &resizer() { return m_resizer; }
    // The text growth across and down (1 while the text has its own size), and its reset:
    // every control's text back to its own size.
    double textGrowthX() const { return m_textGrowX; }
    double textGrowthY() const { return m_textGrowY; }
    void resetTextGrowth();

    QWidget *clientArea() const { return m_client; }

    // Controls by name and index (-1: not in an array); nullptr when there is none.
    Control *control(const QString &name, int index = -1) const;
    QList<Control *> controls() const { return m_controls; }

    // Menus. A top-level menu (parent nullptr) goes on the menu bar, which shows while any
    // top-level menu is visible.
    MenuItem *addMenu(const QString &name, const QString &caption, MenuItem *parent = nullptr,
                      int index = -1);
    MenuItem *addMenuItem(const QString &name, const QString &caption, MenuItem *parent,
                          int index = -1);
    MenuItem *addSeparator(MenuItem *parent);
    MenuItem *menuItem(const QString &name, int index = -1) const;
    void removeMenuItem(MenuItem *item);
    bool menuBarShown() const;
    QMenuBar *menuBar() const { return m_menuBar; }

    // Brings the window's real size in line with the model (after a show, for example).
    void syncWindow();

Q_SIGNALS:
    void formResize();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    friend class Control;
    friend class MenuItem;
    void registerControl(Control *c);
    void forgetControl(Control *c);
    void menuVisibilityChanged();
    // The client size changed from old to new: the resizer's step, the real window, Form_Resize.
    void clientChanged(double oldW, double oldH);
    void placeChildren();

    double m_width = 4800;
    double m_height = 3600;
    int m_state = Normal;
    double m_normalWidth = 4800;
    double m_normalHeight = 3600;
    Resizer m_resizer;
    double m_textGrowX = 1.0;
    double m_textGrowY = 1.0;
    QWidget *m_client = nullptr;
    QMenuBar *m_menuBar = nullptr;
    QList<Control *> m_controls;
    QList<MenuItem *> m_menus;
    QSize m_requested;
    bool m_syncing = false;
};
