// The console font: FontChange's rules and the "&Font" command through the font dialog.
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"

#include <QTest>

namespace {

// Builds the scripted reply of the font dialog: the prefix "font:" and the QFont in its toString()
// form, which carries face, size, bold and italic. The size goes in as a real number so that
// values such as 8.25 survive.
QString fontAnswer(const QString &family, double points, bool bold, bool italic)
{
    QFont f(family);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return QStringLiteral("font:") + f.toString();
}

// Gathers the controls FontChange is expected to set: thirteen captions, the elements of thirteen
// row arrays and seven single texts. The arrays are read at the time of the call, so the result
// follows the rows that exist then.
QList<Control *> fontTakers(Cuebird &w)
{
    QList<Control *> out;
    for (int k = 0; k <= 12; ++k)
        out << w.CaptionLabel(k);
    for (const ControlArray<Label> *labels :
         {&w.LineBand, &w.LineCity, &w.LineComments, &w.LineName, &w.LineNumb, &w.LinePhoneNumber,
          &w.LineState, &w.LineStation, &w.LineStatus, &w.LineStreetAdd, &w.LineTime,
          &w.LineZipCode, &w.LineUser})
        for (Label *l : labels->elements())
            out << l;
    out << w.Label9 << w.Label10 << w.Text1 << w.CountDownTime << w.Label1 << w.RealTime
        << w.StatusText;
    return out;
}

// Takes a copy of the fonts by object name, so that two states of the window can be compared as a
// whole.
QMap<QString, FontSpec> fontsOf(Cuebird &w)
{
    QMap<QString, FontSpec> out;
    for (const Control *c : w.controls())
        out.insert(c->objectName(), c->font());
    return out;
}

} // namespace

class ConsoleFontsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chosenSizeIsRounded_data();
    void chosenSizeIsRounded();
    void boldRules();
    void noLinesSparesTheRows();
    void faceReadsBackAsChosen();
    void dialogStartsFromTheMessageLine();
    void cancelChangesNothing();
    void missingRowCostsOnlyItsOwnAssignments();
    void fontMenuRunsTheCommand();
};

// Halves go to the even number, so 10.5 becomes 10 but 11.5 becomes 12. The two clock texts get
// one point more than the rounded size.
void ConsoleFontsTest::chosenSizeIsRounded_data()
{
    QTest::addColumn<double>("chosen");
    QTest::addColumn<float>("size");
    QTest::addColumn<float>("clockSize");
    QTest::newRow("8.25") << 8.25 << 8.0f << 9.0f;
    QTest::newRow("10.5") << 10.5 << 10.0f << 11.0f;
    QTest::newRow("11.5") << 11.5 << 12.0f << 13.0f;
    QTest::newRow("14") << 14.0 << 14.0f << 15.0f;
}

void ConsoleFontsTest::chosenSizeIsRounded()
{
    QFETCH(double, chosen);
    QFETCH(float, size);
    QFETCH(float, clockSize);
    ConsoleHarness h;
    Cuebird &w = h.start();
    // The answer is queued first because the command asks for it while it runs.
    h.prompter().addAnswer(fontAnswer(QStringLiteral("Arial"), chosen, true, false));
    w.FontMenuItem_Click();
    for (Control *c : fontTakers(w)) {
        const bool clock = c == w.CountDownTime || c == w.RealTime;
        QCOMPARE(c->font().size, clock ? clockSize : size);
    }
    // Neither the digital clock boxes nor the buttons' captions take the console font.
    QCOMPARE(w.RealTime2->font().size, 8.25f);
    QCOMPARE(w.CenterLabel1->font().size, 7.5f);
    QCOMPARE(w.lblTime->font().size, 8.25f);
}

void ConsoleFontsTest::boldRules()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.FontChange(QStringLiteral("Arial"), false, 10, true);
    for (Control *c : fontTakers(w)) {
        // With bold off, the captions, Label9, Label10 and Label1 follow that choice, while the
        // row fields, the message line, the clocks and StatusText are bold regardless.
        const bool usersChoice = c->name() == QLatin1String("CaptionLabel") || c == w.Label9 ||
                                 c == w.Label10 || c == w.Label1;
        QVERIFY2(c->font().bold == !usersChoice, qPrintable(c->objectName()));
        QVERIFY2(c->font().italic, qPrintable(c->objectName()));
    }
    QVERIFY(w.Text1->font().bold);
    QVERIFY(w.Text1->widget()->font().bold());
    // The same window again with both flags turned round: bold now reaches the captions too, and
    // italic has to come off again.
    w.FontChange(QStringLiteral("Arial"), true, 10, false);
    for (Control *c : fontTakers(w)) {
        QVERIFY2(c->font().bold, qPrintable(c->objectName()));
        QVERIFY2(!c->font().italic, qPrintable(c->objectName()));
    }
}

void ConsoleFontsTest::noLinesSparesTheRows()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // With no lines the row fields must be left alone, while the captions and single texts still
    // change. LineComments stands for the row arrays here, and its ten elements are compared with
    // the font row 0 of LineName had before the call.
    w.state().NumLines = 0;
    const FontSpec row = w.LineName(0)->font();
    w.FontChange(QStringLiteral("Courier"), false, 12, false);
    for (int i = 0; i < 10; ++i)
        QCOMPARE(w.LineComments(i)->font(), row);
    QCOMPARE(w.CaptionLabel(3)->font().name, QStringLiteral("Courier"));
    QCOMPARE(w.Text1->font().size, 12.0f);
    QCOMPARE(w.Label1->font().size, 12.0f);
    QCOMPARE(w.RealTime->font().size, 13.0f);
    QCOMPARE(w.StatusText->font().size, 12.0f);
}

void ConsoleFontsTest::faceReadsBackAsChosen()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    h.prompter().addAnswer(fontAnswer(QStringLiteral("Arial"), 9, false, false));
    w.FontMenuItem_Click();
    // The control reports the face that was asked for, not the one the machine draws with, so this
    // does not depend on Arial being installed.
    QCOMPARE(w.Text1->font().name, QStringLiteral("Arial"));
    QCOMPARE(w.LineStation(9)->font().name, QStringLiteral("Arial"));
    QCOMPARE(w.Text1->font().size, 9.0f);
}

void ConsoleFontsTest::dialogStartsFromTheMessageLine()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    w.FontChange(QStringLiteral("Arial"), false, 11, true);
    // Sets the message line apart from the other controls, so the sizes at the end show where the
    // dialog took its start: 10.5 rounds to 10, and the clocks get 11.
    w.Text1->setFontSize(10.5f);
    // The dialog's own font kept: the message line's font, rounded, spread to every control.
    h.prompter().addAnswer(QStringLiteral("ok"));
    w.FontMenuItem_Click();
    QCOMPARE(h.prompter().questions().size(), 1);
    QCOMPARE(h.prompter().questions().first().kind, PromptKind::Font);
    for (Control *c : fontTakers(w)) {
        const bool clock = c == w.CountDownTime || c == w.RealTime;
        QCOMPARE(c->font().size, clock ? 11.0f : 10.0f);
        QVERIFY(c->font().italic);
        // The message line is bold, so the dialog starts bold.
        QVERIFY(c->font().bold);
    }
}

void ConsoleFontsTest::cancelChangesNothing()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // An unrounded size makes an unwanted FontChange visible, since it would turn 10.5 into 10.
    w.Text1->setFontSize(10.5f);
    const QMap<QString, FontSpec> before = fontsOf(w);
    h.recordTraces();
    h.prompter().addAnswer(QStringLiteral("cancel"));
    w.FontMenuItem_Click();
    // Cancelling is a normal outcome and leaves no trace.
    QVERIFY(h.traces().isEmpty());
    QCOMPARE(h.prompter().questions().size(), 1);
    QCOMPARE(fontsOf(w), before);
    QCOMPARE(w.Text1->font().size, 10.5f);
}

void ConsoleFontsTest::missingRowCostsOnlyItsOwnAssignments()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    // Eleven lines but only ten rows: row 10 fails, everything else changes.
    h.recordTraces();
    w.state().NumLines = 11;
    w.FontChange(QStringLiteral("Arial"), true, 12, false);
    const QStringList traced = h.traces();
    // Thirteen row arrays with four font settings each fail at index 10, and each failure leaves
    // its own trace. The call goes on afterwards, so row 9 and the texts outside the rows still
    // get size 12.
    QCOMPARE(traced.size(), 13 * 4);
    QCOMPARE(traced.first(),
             QStringLiteral("Cuebird_FontChange Error - Control array element '10' doesn't exist"));
    QCOMPARE(w.LineUser(9)->font().size, 12.0f);
    QCOMPARE(w.Label9->font().size, 12.0f);
    QCOMPARE(w.StatusText->font().size, 12.0f);
}

void ConsoleFontsTest::fontMenuRunsTheCommand()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    h.prompter().addAnswer(fontAnswer(QStringLiteral("Arial"), 16, true, false));
    w.FontMenuItem->trigger();
    QCOMPARE(w.CaptionLabel(0)->font().size, 16.0f);
    // 16 points at 96 DPI are 16 * 96 / 72 = 21.33 pixels, drawn as 21.
    QCOMPARE(w.CaptionLabel(0)->widget()->font().pixelSize(), 21);
}

QTEST_MAIN(ConsoleFontsTest)
#include "tst_console_fonts.moc"
