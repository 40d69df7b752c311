// The settings record as "&Save Settings" writes it and the start-up reads it back, byte for
// byte; a damaged file; an old scrambled password moving to the keyring; SETUP and the message
// window.
#include "common/debugform.h"
#include "common/passcode.h"
#include "common/trace.h"
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/aboutbox.h"
#include "console/shell/cuebird.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/settingsrecord.h"
#include "platform/dialogprompter.h"
#include "platform/memorykeyring.h"
#include "platform/recordfile.h"
#include "tests/console/startupsupport/shellfixture.h"

#include <QApplication>
#include <QFile>
#include <QFontDialog>
#include <QTest>
#include <QTimer>

// Each slot builds its own ShellConsole, puts any settings file in place before load(), then
// drives the Cuebird window by its handlers, its controls or real key events. Results are read
// back through the window's state, the last message and the raw bytes of the settings file. QTest
// runs the private slots in the order they are declared, and a failed check leaves its slot at
// once.
class ShellSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedRecordByteForByte();
    void widthBoxTooLargeFailsTheSave();
    void shortFileGivesDefaultsAndIsKept();
    void oldPasswordMovesToTheKeyring();
    void setupShowsAndHidesTheMenus();
    void setupLeavesAMaximizedWindowAlone();
    void secondMessageReplacesTheFirst();
    void oneWindowAfterAClosedOneIsDeleted();
    void closedWindowOutlivesTheMainWindow();
    void aboutBoxOpensOnce();
    void aboutWhileTheSplashShowsOpensNoSecond();
    void fontDialogAcceptedUnchangedKeepsTheFont();
    void fontDialogChoiceIsAppliedAndSaved();
    void activationRereadsTheScheduleTimes();
    void commandLineIsComparedWhole_data();
    void commandLineIsComparedWhole();
    void debugModeWritesTheLog();
};

namespace {

// Gives a fixed-width field: longer text is cut on the right, shorter text is filled with blanks.
// "secret" at width 15 becomes the word and nine blanks.
QByteArray padded(const QByteArray &text, int width)
{
    return text.left(width).leftJustified(width, ' ');
}

} // namespace

// Sets the console to values that mostly differ from the defaults, saves, and compares the file
// with a record written out by hand. Several inputs are odd on purpose, so that cutting, trimming,
// rounding and limiting show in the bytes.
void ShellSettingsTest::savedRecordByteForByte()
{
    ShellConsole console;
    Cuebird &w = console.load();
    QCOMPARE(console.message(), QStringLiteral("No Com Port is available on this Computer!!"));

    // The port choices are cleared first, so that the items marked next are what decides the saved
    // link value.
    for (MenuItem *m : {w.Com1, w.Com3, w.Com4, w.NetworkConnectionOption})
        m->setChecked(false);
    w.Com2->setChecked(true);
    w.WinsockMenu->setChecked(true); // with Com2: the last marked counts, 100
    w.PortOn->setChecked(true);
    w.Off->setChecked(false);
    w.RemoteCom3->setChecked(true);
    w.RemoteOn->setChecked(true);
    w.RemoteOff->setChecked(false);
    // This is a reference to the window's live state, so the assignments below are what the save
    // reads.
    ConsoleState &s = w.state();
    s.LogFieldFlags[1] = true;
    s.LogFieldFlags[3] = true;
    s.CurrentStudioGroup = 2;
    s.WarningTime1 = 45;
    s.WarningTime2 = 15;
    s.HotListPath = "/srv/lists/a-very-long-hot-list-name.qdb";
    DisplayOptionForm &options = w.displayOptionForm();
    options.WidthText(2)->setText(QStringLiteral("1200 abc"));
    // The default columns stand in the list; this order names only two of them.
    options.List1->clear();
    options.List1->addItem(QStringLiteral("Caller Name"));
    options.List1->addItem(QStringLiteral(" Time "));
    w.PassiveMode->setChecked(false);
    w.StudioMode->setChecked(true);
    s.FlashSenderName = "  Pat  ";
    w.Text1->setFontName(QStringLiteral("Arial"));
    w.Text1->setFontSize(8.25f);
    w.Text1->setFontItalic(true);
    s.ConsolePassword = "secret";
    s.ConsoleUserName = "pat";
    w.RemoteNext->setChecked(true);
    w.MitelPhone2->setChecked(true);
    s.ClockOffset = 3;
    w.SyncTimeMenu->setChecked(true);
    w.DigiClock->setChecked(false);
    w.Line20Mode->setChecked(true);
    w.NextBarDisable->setChecked(true);
    w.Text2->setVisible(true);
    QTest::keyClick(w.windowHandle(), Qt::Key_S); // typing a message: no SETUP
    QVERIFY(!w.Options->isVisible());
    w.Text2->setVisible(false);
    QTest::keyClick(w.windowHandle(), Qt::Key_S); // SETUP: the menus show, 285 twips taller
    QVERIFY(w.Options->isVisible());
    // The width is beyond a signed 16-bit number, and the height includes the 285 twips that SETUP
    // has just added. Both come out changed in the record: 32767 and 6970.
    w.setFormSize(38400, 7255);

    w.SaveSettingsMenu_Click();
    QCOMPARE(console.message(),
             QStringLiteral("The current Cuebird settings have been saved.  They will be updated "
                            "every time Cuebird is exited."));

    // The expected bytes are written field by field instead of with encodeSettingsRecord, so a
    // field that changes its place or width in the encoder fails here. The order of these calls is
    // the layout of the file.
    RecordWriter e;
    e.appendInt16(100); // Com2 and "&TCP/IP Winsock": the last marked
    e.appendInt16(1);
    e.appendInt16(3);
    e.appendInt16(1);
    e.appendText("NoName.TXT", 100);
    e.appendText("", 100);
    // The identity is read from the running console, as this test sets no value of its own for it.
    e.appendText(s.ClientIdentity.toLatin1(), 30);
    // Flags are stored as 16-bit numbers, -1 for true and 0 for false. The flags at indexes 1 and
    // 3 were set above; index 0 is not among the ten written.
    for (int k = 1; k <= 10; ++k)
        e.appendInt16(k == 1 || k == 3 ? -1 : 0);
    e.appendInt16(2);
    e.appendInt16(45);
    e.appendInt16(15);
    // The path has 40 characters and the field 30, so the file holds
    // "/srv/lists/a-very-long-hot-lis".
    e.appendText("/srv/lists/a-very-long-hot-list-name.qdb", 30);
    // Columns: the default four, Time's box reading "1200 abc".
    const qint16 shown[11] = {-1, -1, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    // The box's leading number counts and the rest of its text is dropped: "1200 abc" is saved as
    // 1200. Hidden columns have width 0.
    const qint16 widths[11] = {1200, 1700, 0, 1200, 0, 0, 0, 0, 0, 2500, 0};
    // Each place in the list holds the number of its column: "Caller Name" is column 1, and " Time
    // " is matched as column 0 in spite of its blanks. Places that the list does not fill hold 99.
    const qint16 order[11] = {1, 0, 99, 99, 99, 99, 99, 99, 99, 99, 99};
    for (qint16 v : shown)
        e.appendInt16(v);
    for (qint16 v : widths)
        e.appendInt16(v);
    for (qint16 v : order)
        e.appendInt16(v);
    e.appendInt16(1);
    // The sender name was set with blanks on both sides and is saved trimmed.
    e.appendText("Pat", 30);
    e.appendText("Arial", 30);
    e.appendInt16(-1); // the message line is always bold
    e.appendInt16(8);  // 8.25 points
    e.appendInt16(-1);
    e.appendText("127.0.0.1", 20);
    e.appendInt32(2001);
    e.appendInt16(0);
    e.appendText("", 15); // the password is never stored
    e.appendInt16(-1);    // remote next
    e.appendInt16(-1);    // event clock
    e.appendInt16(-1);    // time clock
    e.appendInt16(-1);    // automatic entry
    e.appendInt16(2);     // phone 2
    e.appendInt16(-1);    // line names
    e.appendText("User", 30);
    e.appendText("pat", 20);
    e.appendInt16(3);
    e.appendInt16(-1); // sync
    e.appendInt16(0);  // digital clock
    e.appendInt16(-1); // 20-line mode
    // The height is saved without the menus: 7255 - 285 = 6970. Saving the taller figure would
    // make the window grow by a menu's height each time it was saved with the menus showing.
    e.appendInt16(6970);
    e.appendInt16(32767); // 38400 twips do not fit
    e.appendInt16(0);
    e.appendInt16(0);
    e.appendInt16(0);
    e.appendInt16(-1);
    e.appendInt16(0);
    // The fields add up to 405 bytes of text, 72 numbers of 16 bits and one of 32 bits: 405 + 144
    // + 4 = 553.
    QCOMPARE(e.bytes().size(), 553);
    QCOMPARE(console.settingsBytes(), e.bytes());
    // The password went to the keyring instead.
    QTRY_COMPARE(
        console.keyring().storedPassword(QStringLiteral("pat"), QStringLiteral("127.0.0.1:2001")),
        QStringLiteral("secret"));
}

// A column width of 40000 does not fit a signed 16-bit number, whose highest value is 32767.
// Unlike the form's width, which is limited to 32767, this makes the whole save fail, and the file
// must keep the bytes of the last good save.
void ShellSettingsTest::widthBoxTooLargeFailsTheSave()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.SaveSettingsMenu_Click();
    const QByteArray before = console.settingsBytes();
    QCOMPARE(before.size(), 553);
    w.displayOptionForm().WidthText(3)->setText(QStringLiteral("40000"));
    w.SaveSettingsMenu_Click();
    QVERIFY(
        console.message().startsWith(QStringLiteral("The Cuebird settings could not be saved")));
    QCOMPARE(console.settingsBytes(), before);
}

// The file is cut at byte 412 of 553. The first warning time ends at byte 262 and applies. The
// font name takes bytes 392 to 421, so it is cut and counts as missing, although the 11 letters of
// "Courier New" lie before the cut. The user name, from byte 511 on, is gone altogether.
void ShellSettingsTest::shortFileGivesDefaultsAndIsKept()
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(2001);
    r.LinkChoice = 0;
    r.Warning1 = 44;
    r.FontName = "Courier New";
    r.FontSize = 14;
    r.UserName = "kim";
    const QByteArray cut = encodeSettingsRecord(r).left(412);
    console.writeSettings(cut);
    Cuebird &w = console.load();
    // The fields before the cut apply; the rest are the defaults.
    QCOMPARE(w.state().WarningTime1, qint16(44));
    QCOMPARE(w.state().ConsoleUserName, QByteArray());
    QVERIFY(w.Text1->font().name != QStringLiteral("Courier New"));
    // The message has to name both the file and the length found.
    const QString text = console.message();
    QVERIFY2(text.contains(QStringLiteral("Writ.inf")) && text.contains(QStringLiteral("412")),
             qPrintable(text));
    // Untouched until a save; the save keeps the damaged bytes beside it first.
    QCOMPARE(console.settingsBytes(), cut);
    // Loading alone makes no copy; the copy appears only when a save is about to replace the
    // damaged file.
    QVERIFY(!QFile::exists(console.path(QStringLiteral("Writ.inf.damaged"))));
    w.SaveSettingsMenu_Click();
    QFile kept(console.path(QStringLiteral("Writ.inf.damaged")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), cut);
    QCOMPARE(console.settingsBytes().size(), 553);
}

// A file from before the keyring holds the password scrambled in its 15-byte field. Loading must
// unscramble it, put it in the keyring under the user name and "host:port", and blank the field in
// the file, without waiting for a save.
void ShellSettingsTest::oldPasswordMovesToTheKeyring()
{
    ShellConsole console;
    SettingsRecord r = ShellConsole::tcpRecord(2001);
    r.LinkChoice = 0;
    r.UserName = "alice";
    QByteArray bytes = encodeSettingsRecord(r);
    // The password is padded to the field's width before it is scrambled. The replacement below is
    // exactly 15 bytes long, so no later field moves.
    const QByteArray scrambled = PassEncode(padded("secret", 15), 5).left(15);
    bytes.replace(SettingsRecord::PasswordOffset, 15, scrambled);
    console.writeSettings(bytes);
    Cuebird &w = console.load();
    QCOMPARE(w.state().ConsolePassword, QByteArray("secret"));
    // Compared without waiting: the password must be in the keyring by the time load() returns.
    QCOMPARE(
        console.keyring().storedPassword(QStringLiteral("alice"), QStringLiteral("127.0.0.1:2001")),
        QStringLiteral("secret"));
    // Only the 15 password bytes may differ from the file that was loaded; everything else must
    // stay as it was.
    QByteArray blanked = bytes;
    blanked.replace(SettingsRecord::PasswordOffset, 15, QByteArray(15, ' '));
    QCOMPARE(console.settingsBytes(), blanked);

    // The next start finds it in the keyring.
    ShellConsole again;
    // Stored before load(), since the start-up is what looks it up. The blanked file holds no
    // password, so the match below can come only from the keyring.
    again.keyring().storePasswordAndWait(QStringLiteral("alice"), QStringLiteral("127.0.0.1:2001"),
                                         QStringLiteral("secret"));
    again.writeSettings(blanked);
    QCOMPARE(again.load().state().ConsolePassword, QByteArray("secret"));
}

// SETUP is a toggle. The window grows by 285 twips to make room for the menus while its client
// area keeps its height, and the second press takes back exactly that much. The resizer must come
// out of both presses in the state it went in.
void ShellSettingsTest::setupShowsAndHidesTheMenus()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const double height = w.formHeight();
    const double client = w.clientHeight();
    const bool resizing = w.resizer().isOn();
    w.OptionsButton_Click();
    for (MenuItem *m : {w.Options, w.Port, w.RemotePort, w.TimeClockMenu2, w.ConfigurationMenuItem})
        QVERIFY(m->isVisible());
    QCOMPARE(w.formHeight(), height + 285);
    QCOMPARE(w.clientHeight(), client);
    QCOMPARE(w.resizer().isOn(), resizing);
    w.OptionsButton_Click();
    QVERIFY(!w.Options->isVisible());
    QCOMPARE(w.formHeight(), height);
    QCOMPARE(w.resizer().isOn(), resizing);
}

// A maximized window shows the menus too, but its height must not be changed to make room for
// them.
void ShellSettingsTest::setupLeavesAMaximizedWindowAlone()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.setFormState(Form::Maximized);
    const double height = w.formHeight();
    w.OptionsButton_Click();
    QVERIFY(w.Options->isVisible());
    QCOMPARE(w.formHeight(), height);
}

// While a message window is open, a later message reuses it: the text is replaced and the window
// is put back in its place beside the main window. Once it has been closed, the next message gets
// a fresh window.
void ShellSettingsTest::secondMessageReplacesTheFirst()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.ShowMessage(QStringLiteral("first"));
    MyMsgbox *box = w.messageBox();
    QVERIFY(box);
    box->setFormPosition(0, 0); // the user moves it
    w.ShowMessage(QStringLiteral("second"));
    // The same object is expected, not just an equal text, so no second window was made.
    QCOMPARE(w.messageBox(), box);
    QCOMPARE(box->Label1->caption(), QStringLiteral("second"));
    // Placed to the pixel: 15 twips.
    QVERIFY(qAbs(box->formLeft() - (w.formLeft() + 1000)) <= 15);
    QVERIFY(qAbs(box->formTop() - (w.formTop() + 2000)) <= 15);
    QVERIFY(w.state().MessageBoxUp);
    // The reconnect prompt keeps its buttons under a later message.
    w.ShowReconnectPrompt();
    w.ShowMessage(QStringLiteral("third"));
    // A later message changes only the text; the button captions, positions and the reconnect
    // button stay as the prompt set them.
    QCOMPARE(box->OKButton->caption(), QStringLiteral("&Cancel"));
    QCOMPARE(box->OKButton->left(), 2760.0);
    QVERIFY(box->ReconnectButton->isVisible());
    box->OKButton_Click();
    // The flag must drop as the button is handled, not later when the window object is deleted.
    QVERIFY(!w.state().MessageBoxUp);
    // At once, before the closed window is gone: a new window from the design.
    w.ShowMessage(QStringLiteral("fourth"));
    // The closed window has not been deleted yet, so its address cannot have been used again and
    // the comparison is meaningful.
    QVERIFY(w.messageBox() != box);
    QVERIFY(w.state().MessageBoxUp);
    QCOMPARE(w.messageBox()->OKButton->caption(), QStringLiteral("&Ok"));
    QVERIFY(!w.messageBox()->ReconnectButton->isVisible());
}

namespace {

// Counts the message windows that are visible. A closed window still waiting for its deletion is a
// top-level widget too, but hidden, so it is not counted.
int openMessageWindows()
{
    int open = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        open += top->objectName() == QLatin1String("MyMsgbox") && top->isVisible();
    return open;
}

} // namespace

// Checks the order in which a new message window comes up before the closed one is deleted. The
// late deletion must clear neither the pointer to the new window nor the flag that says a message
// is up, or the next message would open a second window.
void ShellSettingsTest::oneWindowAfterAClosedOneIsDeleted()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.ShowMessage(QStringLiteral("first"));
    w.messageBox()->OKButton_Click();
    w.ShowMessage(QStringLiteral("second"));
    // The closed window is deleted now, after the second one is up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(w.state().MessageBoxUp);
    QVERIFY(w.messageBox());
    QCOMPARE(w.messageBox()->Label1->caption(), QStringLiteral("second"));
    MyMsgbox *second = w.messageBox();
    w.ShowMessage(QStringLiteral("third"));
    QCOMPARE(w.messageBox(), second);
    QCOMPARE(second->Label1->caption(), QStringLiteral("third"));
    QVERIFY(w.state().MessageBoxUp);
    QCOMPARE(openMessageWindows(), 1);
    // The keep-in-front timer still shows it.
    second->hide();
    // The handler is called directly, so the test need not wait for the timer.
    w.MessageTimer_Timer();
    QVERIFY(second->isVisible());
}

void ShellSettingsTest::closedWindowOutlivesTheMainWindow()
{
    // Declared outside the block so that it outlives the console. A QPointer turns null when its
    // object is destroyed, which is how the deletion is seen afterwards.
    QPointer<MyMsgbox> first;
    {
        ShellConsole console;
        Cuebird &w = console.load();
        w.ShowMessage(QStringLiteral("first"));
        first = w.messageBox();
        first->OKButton_Click();
        w.ShowMessage(QStringLiteral("second"));
        // Both windows exist at this point, the closed one waiting for its deletion and the second
        // one open.
        QVERIFY(w.messageBox() != first.data());
    }
    // The fixture deletes the main window first and runs the deferred deletes after it: the
    // closed window, deleted only then, writes nothing into the main window's state (a memory
    // checker sees any such write).
    QVERIFY(first.isNull());
    QCOMPARE(openMessageWindows(), 0);
}

// About is asked for twice, once through the menu item and once through its handler, and both must
// lead to the same single window.
void ShellSettingsTest::aboutBoxOpensOnce()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.AboutCuebird->trigger();
    w.AboutCuebird_Click();
    int boxes = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        boxes += top->objectName() == QLatin1String("AboutBox") && top->isVisible();
    QCOMPARE(boxes, 1);
}

// A splash handed over with AdoptAboutBox counts as the window's own About box: asking for About
// while it shows opens nothing more.
void ShellSettingsTest::aboutWhileTheSplashShowsOpensNoSecond()
{
    ShellConsole console;
    Cuebird &w = console.load();
    // The splash as the program's entry shows it, handed to the window.
    QPointer<cuebird::AboutBox> splash = new cuebird::AboutBox();
    splash->showModeless();
    w.AdoptAboutBox(splash);
    w.AboutCuebird_Click();
    int boxes = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        boxes += top->objectName() == QLatin1String("AboutBox") && top->isVisible();
    QCOMPARE(boxes, 1);
    // The one box counted must be the splash itself, not a replacement for it.
    QVERIFY(splash && splash->isVisible());
    // Once the splash has closed, About opens the window anew.
    splash->close();
    // The closed splash is deleted later from the event loop, so the test waits for the pointer to
    // turn null before asking again.
    QTRY_VERIFY(splash.isNull());
    w.AboutCuebird_Click();
    boxes = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        boxes += top->objectName() == QLatin1String("AboutBox") && top->isVisible();
    QCOMPARE(boxes, 1);
}

namespace {

// Accepts the real font dialog as soon as it shows, after `choose` has acted on it.
void acceptFontDialog(const std::function<void(QFontDialog &)> &choose = {})
{
    // Must be called before the dialog is opened, because the menu handler does not return until
    // the dialog is closed. The timer goes on firing in the dialog's own event loop and finds it
    // there.
    auto *poll = new QTimer();
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, choose] {
        // Looked for among the windows, not as the active modal one: a box another part of
        // the console opened meanwhile must not hide it.
        QFontDialog *dialog = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *font = qobject_cast<QFontDialog *>(top); font && font->isVisible())
                dialog = font;
        }
        if (!dialog)
            return;
        // Stopped first, so that it cannot fire again while the dialog is being changed and
        // accepted. The timer is deleted later because its own slot is still running.
        poll->stop();
        poll->deleteLater();
        if (choose)
            choose(*dialog);
        dialog->accept();
    });
    poll->start();
}

} // namespace

// Accepting the dialog without a change must leave the saved file the same, byte for byte. The
// message line and the captions share one dialog, so the test also checks that neither loses its
// bold style on the way.
void ShellSettingsTest::fontDialogAcceptedUnchangedKeepsTheFont()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.SaveSettingsMenu_Click();
    // The first save gives the bytes to compare with.
    const QByteArray saved = console.settingsBytes();
    const FontSpec line = w.Text1->font();
    const FontSpec caption = w.CaptionLabel(3)->font();
    QCOMPARE(line.name, QStringLiteral("Arial"));
    QVERIFY(caption.bold);

    DialogPrompter real;
    // The real dialogs take the prompter's place until the end of the test, so the handler opens a
    // true QFontDialog.
    ScopedPrompter scope(&real);
    acceptFontDialog();
    w.FontMenuItem_Click();
    QCOMPARE(w.Text1->font().name, line.name);
    QVERIFY(w.Text1->font().bold);
    QCOMPARE(w.Text1->font().size, 8.0f);
    QCOMPARE(w.CaptionLabel(3)->font().name, caption.name);
    QVERIFY(w.CaptionLabel(3)->font().bold);
    QVERIFY(!w.CaptionLabel(3)->font().italic);
    w.SaveSettingsMenu_Click();
    QCOMPARE(console.settingsBytes(), saved);
}

void ShellSettingsTest::fontDialogChoiceIsAppliedAndSaved()
{
    ShellConsole console;
    Cuebird &w = console.load();
    DialogPrompter real;
    ScopedPrompter scope(&real);
    // Runs on the open dialog just before it is accepted, in place of a user picking a font.
    acceptFontDialog([](QFontDialog &dialog) {
        QFont chosen(QStringLiteral("Liberation Sans"));
        chosen.setPointSize(10);
        dialog.setCurrentFont(chosen);
    });
    w.FontMenuItem_Click();
    QCOMPARE(w.Text1->font().name, QStringLiteral("Liberation Sans"));
    QCOMPARE(w.Text1->font().size, 10.0f);
    QCOMPARE(w.LineName(0)->font().name, QStringLiteral("Liberation Sans"));
    // Chosen without bold: the captions follow, the rows and the message line stay bold.
    QVERIFY(!w.CaptionLabel(3)->font().bold);
    QVERIFY(w.LineName(0)->font().bold);
    w.SaveSettingsMenu_Click();
    // Decoded instead of compared byte for byte, as only the font fields matter here.
    const SettingsRecord stored = decodeSettingsRecord(console.settingsBytes()).record;
    QCOMPARE(stored.FontName, QByteArray("Liberation Sans"));
    QCOMPARE(stored.FontSize, qint16(10));
    // The chosen font is not bold, yet -1 is saved: the field follows the message line, which
    // stays bold.
    QCOMPARE(stored.FontBold, qint16(-1));
}

// The schedule is loaded in full once, then the file is changed and the window gets the focus.
// Only times 1 to 34 may follow the file; time 35 and the labels keep what was loaded first.
void ShellSettingsTest::activationRereadsTheScheduleTimes()
{
    ShellConsole console;
    Cuebird &w = console.load();
    // Records 1 to 42 of NoName.txt: times "T01" ... and labels "L01" ...
    QByteArray file;
    // A record is 31 bytes, a time of 11 and a label of 20. Record 1 is "T1" and "L1", each padded
    // with blanks, and the 42 records make 1302 bytes.
    for (int r = 1; r <= 42; ++r)
        file += padded("T" + QByteArray::number(r), 11) + padded("L" + QByteArray::number(r), 20);
    {
        // The file object lives in its own block, so it is closed and its data written out before
        // the schedule reads the file.
        QFile f(console.path(QStringLiteral("NoName.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    w.schedule().LoadScheduleRecords();
    // New times and labels in the file: the re-read takes times 1 to 34 only.
    QByteArray changed;
    for (int r = 1; r <= 42; ++r)
        changed +=
            padded("N" + QByteArray::number(r), 11) + padded("M" + QByteArray::number(r), 20);
    {
        QFile f(console.path(QStringLiteral("NoName.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(changed);
    }
    w.Form_GotFocus();
    QCOMPARE(w.schedule().ScheduleTimes(1), padded("N1", 11));
    QCOMPARE(w.schedule().ScheduleTimes(34), padded("N34", 11));
    // Times 34 and 35 stand on either side of the limit, so a limit that is off by one fails here.
    QCOMPARE(w.schedule().ScheduleTimes(35), padded("T35", 11));
    QCOMPARE(w.schedule().ScheduleLabels(1), padded("L1", 20));
}

// QTest pairs this slot with the test by its "_data" ending and runs the test once for each row.
// Only the exact text "E" turns the flag on: a small letter, a further letter or no text leaves it
// off.
void ShellSettingsTest::commandLineIsComparedWhole_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("E") << QStringLiteral("E") << true;
    QTest::newRow("e") << QStringLiteral("e") << false;
    QTest::newRow("D with a blank") << QStringLiteral("D ") << false;
    QTest::newRow("DE") << QStringLiteral("DE") << false;
    QTest::newRow("none") << QString() << false;
}

void ShellSettingsTest::commandLineIsComparedWhole()
{
    QFETCH(QString, commandLine);
    QFETCH(bool, elsewhere);
    ShellConsole console;
    Cuebird &w = console.load(commandLine);
    QCOMPARE(w.state().AllowElsewhereLines, elsewhere);
    // No row may start the debug mode either: "D " and "DE" begin with the right letter but are
    // not "D" alone.
    QVERIFY(!DebugMode());
    QVERIFY(!QFile::exists(console.path(QStringLiteral("CUDebug.txt"))));
}

// A command line of just "D" opens the log at the start. The test then makes the console trace a
// failed send and looks for that line in the file.
void ShellSettingsTest::debugModeWritesTheLog()
{
    ShellConsole console;
    Cuebird &w = console.load(QStringLiteral("D"));
    QVERIFY(QFile::exists(console.path(QStringLiteral("CUDebug.txt"))));
    // One minute in milliseconds; the interval is set although the timer is not running.
    QCOMPARE(w.SyncTimeTimer->interval(), 60000);
    QVERIFY(!w.SyncTimeTimer->isActive());
    // F3 shows the debug window.
    QTest::keyClick(w.windowHandle(), Qt::Key_F3);
    QVERIFY(DebugWindow() && DebugWindow()->isVisible());
    // A sent packet's dump goes to the log.
    w.Winsock1->RemotePort = 1;
    w.state().StudioPodType = 0;
    w.SendUserProfile(QByteArray()); // not connected: traced, nothing sent
    // Closed before it is read, so that what was written is in the file.
    CloseDebugLog();
    // The mode is read through a free function and belongs to no console object, so it is turned
    // off here for whatever runs next in this process; commandLineIsComparedWhole expects it to be
    // off.
    SetDebugMode(false);
    QFile log(console.path(QStringLiteral("CUDebug.txt")));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("Cuebird_SendUserProfile Error - "));
}

// The test class is declared in a .cpp file, so the code that moc makes for its Q_OBJECT has to be
// included below.
QTEST_MAIN(ShellSettingsTest)
#include "tst_shellsettings.moc"
