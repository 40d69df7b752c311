#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class Control;

// The widget of the kinds that draw themselves (picture boxes, images, labels, frames, shapes,
// lines): paints through its control and hands the mouse to it.
class ControlSurface : public QWidget {
    Q_OBJECT
public:
    ControlSurface(Control *control, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QPointer<Control> m_control;
};

// Keeps mouse input away from a ready-made widget (text box, check box, list) while its
// control or a container around it is disabled, without greying it.
class InputFilter : public QObject {
public:
    InputFilter(Control *control);
    // Installs the filter on the widget and every widget inside it.
    void watch(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<Control> m_control;
};
