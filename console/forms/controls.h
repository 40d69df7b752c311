#pragma once

#include "console/forms/captionfit.h"
#include "console/forms/control.h"
#include "console/forms/picture.h"

#include <QStringList>

class QPainter;
class QLineEdit;
class QPlainTextEdit;
class QComboBox;
class QListWidget;
class QPushButton;
class QCheckBox;

// A picture box: a container that shows a picture at its natural size. With AutoSize on it
// takes the size of every picture it is given. A new picture raises Change at once.
class PictureBox : public Control {
    Q_OBJECT
public:
    PictureBox(Form *form, const QString &name, int index = -1);

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &picture);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on);
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void paint(QPainter &p) override;

private:
    Picture m_picture;
    bool m_autoSize = false;
    int m_borderStyle = 0;
};

// An image: shows its picture stretched to its size while Stretch is on; with Stretch off it
// takes the picture's size.
class ImageControl : public Control {
    Q_OBJECT
public:
    ImageControl(Form *form, const QString &name, int index = -1);

    const Picture &picture() const { return m_picture; }
    void setPicture(const Picture &picture);
    bool stretch() const { return m_stretch; }
    void setStretch(bool on);

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void paint(QPainter &p) override;

private:
    Picture m_picture;
    bool m_stretch = false;
};

enum class TextAlign { Left = 0, Right = 1, Center = 2 };

// A label. Design captions take "&" mnemonics; a label that shows outside text (caller data,
// names, messages) is made with mnemonics off, so every character shows as it is.
class Label : public Control {
    Q_OBJECT
public:
    Label(Form *form, const QString &name, int index = -1);

    const QString &caption() const { return m_caption; }
    void setCaption(const QString &caption);
    bool useMnemonic() const { return m_useMnemonic; }
    void setUseMnemonic(bool on);
    TextAlign alignment() const { return m_alignment; }
    void setAlignment(TextAlign a);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    // Transparent labels draw only their text.
    bool transparent() const { return m_transparent; }
    void setTransparent(bool on);
    // The font the caption is drawn in: the control's font, or a smaller size of it where the
    // caption would not fit the label (its font settings stay as they are).
    QFont captionFont() const;
    // Whether a caption too wide for the label is drawn smaller (design captions) or cut at the
    // label's edge (data shown as it is, such as a row's caller fields).
    bool fitsCaption() const { return m_fitsCaption; }
    void setFitsCaption(bool on);

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void paint(QPainter &p) override;

private:
    int textFlags() const;

    QString m_caption;
    bool m_useMnemonic = true;
    TextAlign m_alignment = TextAlign::Left;
    bool m_wordWrap = false;
    bool m_transparent = false;
    bool m_fitsCaption = true;
    mutable CaptionFit m_fit;
};

// A text box, single-line or multi-line. Its text is plain text.
class TextBox : public Control {
    Q_OBJECT
public:
    TextBox(Form *form, const QString &name, int index = -1, bool multiLine = false);

    QString text() const;
    void setText(const QString &text);
    bool isMultiLine() const { return m_multiLine; }
    void setLocked(bool on);
    TextAlign alignment() const { return m_alignment; }
    void setAlignment(TextAlign a);
    // MaxLength: the most characters the box takes from the user, 0 for no limit. Typing stops
    // there, and a paste or drop is cut there before it goes in (raising InputCut in a box of
    // several lines). Text set by code is not cut.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    // BorderStyle: 0 none (the design's), 1 a fixed single frame.
    int borderStyle() const { return m_borderStyle; }
    void setBorderStyle(int style);

Q_SIGNALS:
    void lostFocus();
    void keyPressed(int key);
    // A paste, drop or key press gave more than MaxLength leaves room for and was cut.
    void inputCut();

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void applyColors() override;

private:
    bool m_multiLine;
    TextAlign m_alignment = TextAlign::Left;
    int m_maxLength = 0;
    int m_borderStyle = 0;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
};

// A check box. Value 0 (clear), 1 (set) or 2 (grey). Click is raised inside any statement that
// changes the value, by the user or by code, and never for a value that stays the same.
class CheckBox : public Control {
    Q_OBJECT
public:
    CheckBox(Form *form, const QString &name, int index = -1);

    int value() const { return m_value; }
    void setValue(int value);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void applyFont() override;
    void applyColors() override;

private:
    int m_value = 0;
    QString m_caption;
    QCheckBox *m_box = nullptr;
};

class ComboBox : public Control {
    Q_OBJECT
public:
    ComboBox(Form *form, const QString &name, int index = -1);

    void addItem(const QString &text);
    void removeItem(int index);
    void clear();
    int listCount() const;
    QString list(int index) const;
    int listIndex() const;
    void setListIndex(int index);
    QString text() const;

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;

private:
    QComboBox *m_combo = nullptr;
};

class ListBox : public Control {
    Q_OBJECT
public:
    ListBox(Form *form, const QString &name, int index = -1);

    void addItem(const QString &text, int at = -1);
    void removeItem(int index);
    void clear();
    int listCount() const;
    QString list(int index) const;
    int listIndex() const;
    void setListIndex(int index);
    QStringList items() const;

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;

private:
    QListWidget *m_list = nullptr;
};

// A frame: a container with a caption along its top edge.
class Frame : public Control {
    Q_OBJECT
public:
    Frame(Form *form, const QString &name, int index = -1);

    const QString &caption() const { return m_caption; }
    void setCaption(const QString &caption);

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void paint(QPainter &p) override;

private:
    QString m_caption;
};

class CommandButton : public Control {
    Q_OBJECT
public:
    CommandButton(Form *form, const QString &name, int index = -1);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The font the caption is drawn in: the control's font, or a smaller size of it where the
    // caption (beside the button's picture, if it shows one) would not fit the button.
    QFont captionFont() const;

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void applyFont() override;

private:
    QString m_caption;
    QPushButton *m_button = nullptr;
};

// A shape: a rectangle or circle filled with a colour (the link lamp).
class Shape : public Control {
    Q_OBJECT
public:
    enum ShapeKind { Rectangle = 0, Square = 1, Oval = 2, Circle = 3 };
    Shape(Form *form, const QString &name, int index = -1);

    int shape() const { return m_shape; }
    void setShape(int shape);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &c);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &c);

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void paint(QPainter &p) override;

private:
    int m_shape = 0;
    QColor m_fillColor = Qt::white;
    QColor m_borderColor = Qt::black;
};

// A line, given by its two ends; its Left, Top, Width and Height are those of the box around it.
class LineControl : public Control {
    Q_OBJECT
public:
    LineControl(Form *form, const QString &name, int index = -1);

    double x1() const { return m_x1; }
    double y1() const { return m_y1; }
    double x2() const { return m_x2; }
    double y2() const { return m_y2; }
    void setEnds(double x1, double y1, double x2, double y2);
    void setX1(double v);
    void setY1(double v);
    void setX2(double v);
    void setY2(double v);
    // The line's width in pixels (1 at design).
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    void scaleBy(double rx, double ry) override;

protected:
    Control *createElement(int index) const override;
    void copyFrom(const Control &element0) override;
    void applyGeometry() override;
    void paint(QPainter &p) override;

private:
    void updateBox();
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    int m_borderWidth = 1;
};
