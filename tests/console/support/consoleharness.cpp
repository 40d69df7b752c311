/*
 * Hosts a Cuebird window in a temporary current directory and lets a test look up its controls,
 * read their geometry and pictures, and send them mouse events. The constructor changes state of
 * the whole process (application name, current directory, prompter) before any window exists;
 * start() or create() then makes the window that lookups use by default. Lookups answer null,
 * empty or 0 when nothing is found, while the mouse methods need a control that has a widget.
 */
#include "tests/console/support/consoleharness.h"

#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/shell/cuebird.h"
#include "console/data/flashmessa.h"
#include "console/data/form4.h"

#include "common/debugform.h"
#include "common/trace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTest>

ConsoleHarness::ConsoleHarness()
    : m_previousDir(QDir::currentPath()), m_prompter(std::make_unique<ScriptedPrompter>()),
      m_scope(std::make_unique<ScopedPrompter>(m_prompter.get()))
{
    QApplication::setApplicationName(QStringLiteral("Cuebird"));
    QDir::setCurrent(m_dir.path());
    // The skins the build drew, as an installation would supply them.
    const QString artwork = qEnvironmentVariable("LH_BUILD_DIR") + QStringLiteral("/Artwork");
    // The current directory has already changed, so a relative LH_BUILD_DIR would be looked up
    // inside the temporary directory and no link made.
    if (QDir(artwork).exists())
        QFile::link(artwork, m_dir.filePath(QStringLiteral("Artwork")));
}

ConsoleHarness::~ConsoleHarness()
{
    // The window goes first, while its directory and the prompter still exist. Objects left to
    // deleteLater() are then deleted by hand, since no event loop may run again to do it, and the
    // old current directory returns before m_dir removes the temporary one.
    m_window.reset();
    SetDebugMode(false);
    DestroyDebugWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir::setCurrent(m_previousDir);
}

void ConsoleHarness::recordTraces()
{
    SetDebugWindowPolicy(DebugWindowPolicy::DeleteOnClose);
    SetDebugMode(true);
    // Drops a debug window left from before, so its older entries do not turn up in traces().
    DestroyDebugWindow();
}

QString debugWindowText()
{
    const DebugForm *form = DebugWindow();
    return form ? form->Text1->toPlainText() : QString();
}

QStringList ConsoleHarness::traces() const
{
    QStringList out;
    // Each entry is the date and time, two blanks and the text, then an empty line.
    const QStringList lines = debugWindowText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // For "D T  Load failed" the two blanks are found at 3 and mid(5) gives "Load failed".
        // Lines without two blanks, such as the empty separators, give -1 and are skipped, as is a
        // line that starts with them.
        const qsizetype text = line.indexOf(QStringLiteral("  "));
        if (text > 0)
            out << line.mid(text + 2);
    }
    return out;
}

Cuebird &ConsoleHarness::start()
{
    // On a second call the new window is built before the old one is destroyed, and references to
    // the old one then dangle.
    m_window = std::make_unique<Cuebird>();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the console window was never exposed");
    return *m_window;
}

Cuebird &ConsoleHarness::create()
{
    m_window = std::make_unique<Cuebird>();
    return *m_window;
}

Control *ConsoleHarness::control(const QString &name, int index, const Form *form) const
{
    const Form *f = form ? form : m_window.get();
    return f ? f->control(name, index) : nullptr;
}

MenuItem *ConsoleHarness::menu(const QString &name, int index) const
{
    return m_window ? m_window->menuItem(name, index) : nullptr;
}

QRectF ConsoleHarness::twips(const QString &name, int index, const Form *form) const
{
    const Control *c = control(name, index, form);
    // A missing control thus reads like one of no size at the origin.
    if (!c)
        return {};
    return {c->left(), c->top(), c->width(), c->height()};
}

QRect ConsoleHarness::pixels(const QString &name, int index, const Form *form) const
{
    const Control *c = control(name, index, form);
    return c && c->widget() ? c->widget()->geometry() : QRect();
}

namespace {

// A null control falls through both casts to 0, so picture() can pass on a failed lookup.
quintptr pictureHandle(const Control *c)
{
    if (const auto *box = qobject_cast<const PictureBox *>(c))
        return box->picture().handle();
    if (const auto *image = qobject_cast<const ImageControl *>(c))
        return image->picture().handle();
    return 0;
}

} // namespace

quintptr ConsoleHarness::picture(const QString &name, int index) const
{
    return pictureHandle(control(name, index));
}

bool ConsoleHarness::shows(const QString &name, int index, const QString &holder) const
{
    const quintptr held = picture(holder);
    // Without the test for 0, a control without a picture would match an empty or missing holder.
    return held != 0 && picture(name, index) == held;
}

void ConsoleHarness::press(Control *c, Qt::MouseButton button, QPoint at)
{
    QTest::mousePress(c->widget(), button, Qt::NoModifier, at);
}

void ConsoleHarness::release(Control *c, Qt::MouseButton button, QPoint at)
{
    QTest::mouseRelease(c->widget(), button, Qt::NoModifier, at);
}

void ConsoleHarness::click(Control *c, Qt::MouseButton button, QPoint at)
{
    // The control must outlive its handling of the press, because the release goes to the same
    // widget.
    press(c, button, at);
    release(c, button, at);
}

void ConsoleHarness::doubleClick(Control *c, QPoint at)
{
    QTest::mouseDClick(c->widget(), Qt::LeftButton, Qt::NoModifier, at);
}

QString shownForm4Caption(const Cuebird &w)
{
    const Form4 *f = w.form4();
    return f && f->isVisible() ? f->windowTitle() : QString();
}

bool flashWindowShown(const Cuebird &w)
{
    const FlashMessA *f = w.flashMessAIfLoaded();
    return f && f->isVisible();
}

void defaultColumns(Cuebird &w)
{
    // Starts at 2, so column 1 keeps its visibility. The hiding comes before the set-up calls;
    // after them it would hide the default columns as well.
    for (int k = 2; k <= 12; ++k) {
        for (Label *label : w.ColumnLabelSets()[k]->elements())
            label->setVisible(false);
        w.CaptionLabel(k)->setVisible(false);
    }
    w.CreateCollection();
    w.NewColumnSetup();
    w.SetFieldWidths();
    w.RefreshColumnOrder();
}
