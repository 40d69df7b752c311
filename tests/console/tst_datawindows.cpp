// The windows of caller data and flash messages on a real console offscreen: the caller-data
// window (its fields, geometry, keys, "&Exit" on a direct link and with the socket closed, the
// refusal), the log options, the caller log's choice through the file dialog with the title
// check, the viewer, the flash-message window (layouts, sending on a direct link, the hot list)
// and the studio message line's handlers, with a real double-click on it and lines pasted into
// its input line and sent to a loopback server.
#include "tests/console/startupsupport/captureserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/callerlogtrouble.h"
#include "tests/console/support/consoleharness.h"

#include "common/cp1252.h"
#include "console/data/callerdatatext.h"
#include "console/data/callerlog.h"
#include "console/data/databaseviewer.h"
#include "console/data/flashmessa.h"
#include "console/data/flashmessage.h"
#include "console/data/form4.h"
#include "console/data/hotlist.h"
#include "console/data/logdataform.h"
#include "console/forms/menuitem.h"
#include "console/forms/twips.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "platform/database.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTemporaryDir>
#include <QTest>

namespace {

QLineEdit *box(Form4 &f, int k)
{
    return qobject_cast<QLineEdit *>(f.TheText(k)->widget());
}

void offer(Cuebird &w, std::initializer_list<int> fields)
{
    w.state().LogFieldFlags.fill(false);
    for (int k : fields)
        w.state().LogFieldFlags[k] = true;
}

void offerAll(Cuebird &w)
{
    for (int k = 1; k <= 10; ++k)
        w.state().LogFieldFlags[k] = true;
}

Form4 &openRow(Cuebird &w, int row)
{
    w.state().DataEntryLine = qint16(row);
    w.ShowForm4(QStringLiteral("Caller Data - Line %1").arg(row + 1));
    return *w.form4();
}

void directLink(Cuebird &w)
{
    w.NetworkConnectionOption->setChecked(false);
    w.WinsockMenu->setChecked(false);
}

// `console` linked by TCP to `server`, which listens from now on: loaded, logged in and
// registered (the burst's last packet, the mode notice, is in), every packet before handled.
bool linkTo(CaptureServer &server, ShellConsole &console)
{
    server.listen();
    console.writeSettings(ShellConsole::tcpRecord(server.port()));
    Cuebird &w = console.load();
    return server.waitForPacket(PacketKind::ModeNotice) && syncConsole(server, w);
}

} // namespace

class DataWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void form4Places_data();
    void form4Places();
    void form4FillsFromTheRowAndStoresOnExit();
    void form4Keys();
    void form4BoxesTakeNoControlCodes();
    void form4RefusedWhenNotAllowed();
    void form4OpenerForAnotherRowReloads();
    void form4ExitWithTheSocketClosed();
    void form4ExitSendsWhatItsUserChanged_data();
    void form4ExitSendsWhatItsUserChanged();
    void sendsThatKeepFailingAreTraced();
    void retriedSendAcrossARingSendsNothing();
    void autoDataEntryToggles();
    void logOptions();
    void databasePathCreatesAndOpens();
    void databasePathTitleCheck_data();
    void databasePathTitleCheck();
    void databasePathRefusals();
    void databasePathChoosesALockedLog();
    void savedPathOnlyOpensACallerLog();
    void viewerEditsInPlace();
    void flashLayouts_data();
    void flashLayouts();
    void flashSendOnDirectLink();
    void flashHotList();
    void flashLongPasteIsCut();
    void flashHotListOfAMillionRows();
    void flashHotListKeptAcrossARestart();
    void messageLineHandlers();
    void messageLineDoubleClick_data();
    void messageLineDoubleClick();
    void messageLinePastedLines();
};

void DataWindowsTest::form4Places_data()
{
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QList<double>>("tops");
    QTest::addColumn<double>("button");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("top");
    QTest::newRow("all ten") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}
                             << QList<double>{110,  590,  1070, 1550, 2030,
                                              2510, 2990, 3470, 3950, 4430}
                             << 5030.0 << 6410.0 << 790.0;
    QTest::newRow("none") << QList<int>{} << QList<double>{} << 720.0 << 2100.0 << 5100.0;
    QTest::newRow("only comments")
        << QList<int>{9} << QList<double>{110} << 710.0 << 2090.0 << 5110.0;
    QTest::newRow("name, city, user")
        << QList<int>{1, 3, 10} << QList<double>{110, 590, 1070} << 1670.0 << 3050.0 << 4150.0;
}

void DataWindowsTest::form4Places()
{
    QFETCH(QList<int>, fields);
    QFETCH(QList<double>, tops);
    QFETCH(double, button);
    QFETCH(double, height);
    QFETCH(double, top);
    ShellConsole console;
    Cuebird &w = console.load();
    // The start-up fills the ten places.
    QCOMPARE(w.state().EntryFieldTops[10], qint16(4430));
    w.state().LogFieldFlags.fill(false);
    for (int k : fields)
        w.state().LogFieldFlags[k] = true;
    Form4 &f = openRow(w, 0);
    QCOMPARE(f.windowTitle(), QStringLiteral("Caller Data - Line 1"));
    int n = 0;
    for (int k = 1; k <= 10; ++k) {
        const bool offered = fields.contains(k);
        QCOMPARE(f.TheText(k)->isVisible(), offered);
        QCOMPARE(f.Label(k)->isVisible(), offered);
        if (offered) {
            QCOMPARE(f.TheText(k)->top(), tops[n]);
            QCOMPARE(f.Label(k)->top(), tops[n]);
            ++n;
        }
    }
    QCOMPARE(f.Command3D1->top(), button);
    QCOMPARE(f.formHeight(), height);
    // Its bottom edge 7200 twips below the top of the screen.
    QCOMPARE(f.pos().y(), twips::toPixels(top));
    QCOMPARE(f.clientWidth(), 5655.0);
    QCOMPARE(f.Label(10)->caption(), QStringLiteral("User"));
    QVERIFY(f.isVisible());
}

void DataWindowsTest::form4FillsFromTheRowAndStoresOnExit()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    offerAll(w);
    w.CaptionLabel(12)->setCaption(QStringLiteral("  Prize  "));
    w.LineName(2)->setCaption(QStringLiteral("  Al  "));
    w.LineCity(2)->setCaption(QStringLiteral("Springfield"));
    Form4 &f = openRow(w, 2);
    QCOMPARE(f.Label(10)->caption(), QStringLiteral("Prize"));
    QCOMPARE(box(f, 1)->text(), QStringLiteral("Al"));
    QCOMPARE(box(f, 3)->text(), QStringLiteral("Springfield"));
    QCOMPARE(box(f, 2)->text(), QString());

    box(f, 1)->setText(QStringLiteral(" Ann "));
    box(f, 3)->setText(QStringLiteral("Leeds"));
    box(f, 7)->setText(QStringLiteral("WXYZ-FM-1000"));
    box(f, 8)->setText(QStringLiteral("Female"));
    box(f, 10)->setText(QStringLiteral("fan"));
    QPointer<Form4> window = &f;
    f.Command3D1_Click();
    // On the row as typed; in the record trimmed, fixed fields cut and padded.
    QCOMPARE(w.LineName(2)->caption(), QStringLiteral(" Ann "));
    QCOMPARE(w.LineCity(2)->caption(), QStringLiteral("Leeds"));
    QCOMPARE(w.LineStation(2)->caption(), QStringLiteral("WXYZ-FM-10"));
    QCOMPARE(w.LineBand(2)->caption(), QStringLiteral("Female"));
    QCOMPARE(w.LineUser(2)->caption(), QStringLiteral("fan"));
    const CallerRecordData &r = w.state().CallerRecord[2];
    QCOMPARE(r.Name, QByteArray("Ann"));
    QCOMPARE(r.City, QByteArray("Leeds"));
    QCOMPARE(r.Street, QByteArray());
    QCOMPARE(r.Station, QByteArray("WXYZ-FM-10"));
    QCOMPARE(r.Gender, QByteArray("Female"));
    QCOMPARE(r.User, QByteArray("fan") + QByteArray(97, ' '));
    QTRY_VERIFY(!window);
    QVERIFY(!w.form4());
    // Nothing to tell on a direct link.
    QCOMPARE(console.message().contains(QStringLiteral("not currently connected")), false);
}

void DataWindowsTest::form4Keys()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    offer(w, {1, 2, 3, 8, 9});
    Form4 &f = openRow(w, 0);
    // Gender: letters become the words, everything else is swallowed.
    box(f, 8)->setFocus();
    QTest::keyClick(box(f, 8), Qt::Key_M);
    QCOMPARE(box(f, 8)->text(), QStringLiteral("Male"));
    QTest::keyClick(box(f, 8), Qt::Key_F, Qt::ShiftModifier);
    QCOMPARE(box(f, 8)->text(), QStringLiteral("Female"));
    QTest::keyClick(box(f, 8), Qt::Key_Backspace);
    QTest::keyClick(box(f, 8), Qt::Key_7);
    QTest::keyClick(box(f, 8), Qt::Key_X);
    QCOMPARE(box(f, 8)->text(), QStringLiteral("Female"));
    // Other boxes type as usual; Enter moves to the next offered box.
    QTest::keyClicks(box(f, 3), QStringLiteral("Leeds"));
    QCOMPARE(box(f, 3)->text(), QStringLiteral("Leeds"));
    QTest::keyClick(box(f, 3), Qt::Key_Return);
    QCOMPARE(box(f, 3)->text(), QStringLiteral("Leeds"));
    QCOMPARE(f.focusWidget(), box(f, 8));
    int key = 13;
    f.TheText_KeyPress(3, key);
    QCOMPARE(key, 0);
    // Enter in the last offered box acts as "&Exit".
    QPointer<Form4> window = &f;
    QTest::keyClick(box(f, 9), Qt::Key_Return);
    QCOMPARE(w.LineCity(0)->caption(), QStringLiteral("Leeds"));
    QCOMPARE(w.LineBand(0)->caption(), QStringLiteral("Female"));
    QTRY_VERIFY(!window);
    // Boxes 4 to 8 hidden: Enter in box 3 moves to box 9; Enter in box 10 is "&Exit".
    offer(w, {1, 3, 9, 10});
    Form4 &g = openRow(w, 1);
    QTest::keyClick(box(g, 3), Qt::Key_Return);
    QCOMPARE(g.focusWidget(), box(g, 9));
    box(g, 10)->setText(QStringLiteral("prize"));
    window = &g;
    QTest::keyClick(box(g, 10), Qt::Key_Return);
    QCOMPARE(w.LineUser(1)->caption(), QStringLiteral("prize"));
    QTRY_VERIFY(!window);
}

void DataWindowsTest::form4BoxesTakeNoControlCodes()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    offerAll(w);
    // Loaded from a row, pasted or typed: no code below 32, at most the log size.
    w.LineName(1)->setCaption(QStringLiteral("Ann\x02Smith"));
    Form4 &f = openRow(w, 1);
    QCOMPARE(box(f, 1)->text(), QStringLiteral("AnnSmith"));
    box(f, 3)->setText(QStringLiteral("Leeds\x05\x05"));
    QCOMPARE(box(f, 3)->text(), QStringLiteral("Leeds"));
    box(f, 9)->setText(QStringLiteral("two\r\nlines"));
    QCOMPARE(box(f, 9)->text(), QStringLiteral("twolines"));
    const int sizes[] = {30, 40, 25, 15, 12, 15, 10, 6, 100, 100};
    for (int k = 1; k <= 10; ++k) {
        if (k == 8)
            continue;
        box(f, k)->setText(QString(200, u'z'));
        QCOMPARE(box(f, k)->text().size(), sizes[k - 1]);
    }
    box(f, 2)->setText(QStringLiteral("Ωmega 1 €"));
    QCOMPARE(box(f, 2)->text(), QStringLiteral("mega 1 €"));
}

void DataWindowsTest::form4RefusedWhenNotAllowed()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    offerAll(w);
    w.state().DataEntryAllowed = false;
    w.LineName(0)->setCaption(QStringLiteral("Al"));
    w.state().CallerRecord[0].Name = "Al";
    Form4 &f = openRow(w, 0);
    QPointer<Form4> window = &f;
    QCOMPARE(console.message(),
             QStringLiteral("Caller Data Entry not allowed in this user profile"));
    box(f, 1)->setText(QStringLiteral("Bo"));
    f.Command3D1_Click();
    QTRY_VERIFY(!window);
    QCOMPARE(w.LineName(0)->caption(), QStringLiteral("Al"));
    QCOMPARE(w.state().CallerRecord[0].Name, QByteArray("Al"));
}

void DataWindowsTest::form4OpenerForAnotherRowReloads()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    offerAll(w);
    w.LineName(4)->setCaption(QStringLiteral("Cy"));
    Form4 &f = openRow(w, 1);
    box(f, 1)->setText(QStringLiteral("typed for line 2"));
    // The same row again keeps what was typed.
    QCOMPARE(&openRow(w, 1), &f);
    QCOMPARE(box(f, 1)->text(), QStringLiteral("typed for line 2"));
    // Another row loads afresh.
    QCOMPARE(&openRow(w, 4), &f);
    QCOMPARE(f.windowTitle(), QStringLiteral("Caller Data - Line 5"));
    QCOMPARE(f.loadedRow(), 4);
    QCOMPARE(box(f, 1)->text(), QStringLiteral("Cy"));
    box(f, 1)->setText(QStringLiteral("Cyd"));
    // "&Exit" stores for the row loaded, whatever DataEntryLine says now.
    w.state().DataEntryLine = 7;
    f.Command3D1_Click();
    QCOMPARE(w.LineName(4)->caption(), QStringLiteral("Cyd"));
    QCOMPARE(w.LineName(1)->caption(), QString());
    QCOMPARE(w.LineName(7)->caption(), QString());
}

void DataWindowsTest::form4ExitWithTheSocketClosed()
{
    ShellConsole console;
    Cuebird &w = console.load();
    w.NetworkConnectionOption->setChecked(false);
    w.WinsockMenu->setChecked(true);
    offerAll(w);
    Form4 &f = openRow(w, 3);
    box(f, 1)->setText(QStringLiteral("Ann"));
    f.Command3D1_Click();
    QCOMPARE(console.message(), QStringLiteral("Cuebird is not currently connected to a server."));
    // The row and the record hold the new values; the window stays with its text, so another
    // press sends again instead of blanking.
    QCOMPARE(w.LineName(3)->caption(), QStringLiteral("Ann"));
    QCOMPARE(w.state().CallerRecord[3].Name, QByteArray("Ann"));
    QVERIFY(w.form4() && w.form4()->isVisible());
    QCOMPARE(box(f, 1)->text(), QStringLiteral("Ann"));
}

void DataWindowsTest::form4ExitSendsWhatItsUserChanged_data()
{
    QTest::addColumn<QList<int>>("offered");
    // The box the user edits by keys (0: none) and the text it is given ("" empties it).
    QTest::addColumn<int>("edited");
    QTest::addColumn<QString>("typed");
    // Name, city and comments on the row after "&Exit"; whether it sent them.
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("sent");

    const QStringList newer{QStringLiteral("New"), QStringLiteral("Newtown"),
                            QStringLiteral("note")};
    QTest::newRow("nothing offered") << QList<int>{} << 0 << QString() << newer << false;
    QTest::newRow("offered boxes left alone")
        << QList<int>{1, 3} << 0 << QString() << newer << false;
    QTest::newRow("one box typed")
        << QList<int>{1, 3} << 3 << QStringLiteral("Leeds")
        << QStringList{QStringLiteral("New"), QStringLiteral("Leeds"), QStringLiteral("note")}
        << true;
    QTest::newRow("a box emptied on purpose")
        << QList<int>{1} << 1 << QString()
        << QStringList{QString(), QStringLiteral("Newtown"), QStringLiteral("note")} << true;
}

void DataWindowsTest::form4ExitSendsWhatItsUserChanged()
{
    QFETCH(QList<int>, offered);
    QFETCH(int, edited);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    QFETCH(bool, sent);

    // A TCP console opens line 3's window on what the row shows; then another console's data
    // for the line comes; the user edits one box by keys, or none, and clicks "&Exit".
    CaptureServer server;
    ShellConsole console;
    QVERIFY(linkTo(server, console));
    Cuebird &w = console.window();
    w.state().LogFieldFlags.fill(false);
    for (int k : offered)
        w.state().LogFieldFlags[k] = true;
    w.LineName(2)->setCaption(QStringLiteral("Old"));
    w.LineCity(2)->setCaption(QStringLiteral("Oldtown"));
    Form4 &f = openRow(w, 2);

    const auto fields = [](const QStringList &row) {
        std::array<QByteArray, 10> all;
        all[0] = row.value(0).toLatin1();
        all[2] = row.value(1).toLatin1();
        all[8] = row.value(2).toLatin1();
        return all;
    };
    CommandPacket push;
    push.setKind(PacketKind::CallerDataPush);
    push.LineNo = 2;
    push.Buffer = BuildCallerDataString(
        "Other",
        fields({QStringLiteral("New"), QStringLiteral("Newtown"), QStringLiteral("note")}));
    server.send(push);
    QTRY_COMPARE_WITH_TIMEOUT(w.LineName(2)->caption(), QStringLiteral("New"), 15000);

    if (edited) {
        QLineEdit *edit = box(f, edited);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, typed);
    }
    QPointer<Form4> window = &f;
    console.harness().click(f.Command3D1);
    QTRY_VERIFY(!window);
    // What went out is all the server got before a marker sent after it.
    w.SendCommandPacket(CallerDataPostPacket(7, 1, 0, "marker"));
    QTRY_VERIFY_WITH_TIMEOUT(!server.all(PacketKind::CallerDataPost).isEmpty() &&
                                 server.all(PacketKind::CallerDataPost).last().LineNo == 7,
                             15000);
    const QList<CommandPacket> posts = server.all(PacketKind::CallerDataPost);
    QCOMPARE(posts.size(), sent ? 2 : 1);

    QCOMPARE(w.LineName(2)->caption(), after[0]);
    QCOMPARE(w.LineCity(2)->caption(), after[1]);
    QCOMPARE(w.LineComments(2)->caption(), after[2]);
    const CallerRecordData &record = w.state().CallerRecord[2];
    if (sent) {
        // The record holds what the row shows, and that is what went out.
        std::array<QByteArray, 10> held = CallerFieldsOf(record);
        for (QByteArray &field : held)
            field = field.trimmed();
        QCOMPARE(held, fields(after));
        QCOMPARE(posts.first().LineNo, quint8(2));
        QCOMPARE(posts.first().Buffer,
                 BuildCallerDataString(ToAnsi(w.state().ClientIdentity), fields(after)));
    } else {
        // Another console's data: this console keeps none of it to log.
        QVERIFY(!record.holdsData());
    }
}

void DataWindowsTest::sendsThatKeepFailingAreTraced()
{
    // "&Network" marked without the server's objects: every call fails, is retried, and the
    // last failure is traced under the sender's name; nothing is lost.
    ShellConsole console;
    Cuebird &w = console.load();
    console.harness().recordTraces();
    w.NetworkConnectionOption->setChecked(true);
    w.WinsockMenu->setChecked(false);
    offerAll(w);
    Form4 &f = openRow(w, 0);
    box(f, 1)->setText(QStringLiteral("Ann"));
    f.Command3D1_Click();
    const QString unset = QStringLiteral(" Error - Object variable or With block variable not set");
    QCOMPARE(console.harness().traces().count(QStringLiteral("Form4_Command3D1_Click") + unset), 1);
    // The user is told that the row shows what was not sent.
    QCOMPARE(console.message(),
             QStringLiteral("The caller data of line 1 was not sent to the server (Object "
                            "variable or With block variable not set). The window keeps it: "
                            "press Exit to send it again."));
    w.messageBox()->close();
    QVERIFY(w.form4() && w.form4()->isVisible());
    QCOMPARE(box(f, 1)->text(), QStringLiteral("Ann"));
    QCOMPARE(w.LineName(0)->caption(), QStringLiteral("Ann"));

    w.state().FlashSenderName = "Pat";
    w.Text1_DblClick();
    w.flashMessA().Text1->setText(QStringLiteral("hi"));
    w.flashMessA().FlashSend_Click();
    QCOMPARE(console.harness().traces().count(QStringLiteral("FlashMessA_FlashSend_Click") + unset),
             1);
    QVERIFY(w.flashMessA().isVisible());

    w.Text2->setVisible(true);
    w.Text2->setText(QStringLiteral("ok"));
    int key = 13;
    w.Text2_KeyPress(key);
    QCOMPARE(console.harness().traces().count(QStringLiteral("Cuebird_Text2_KeyPress") + unset), 1);
    QCOMPARE(w.Text2->text(), QStringLiteral("ok"));
}

void DataWindowsTest::retriedSendAcrossARingSendsNothing()
{
    // "&Network" marked without the server's objects: the send fails and waits for its next
    // try, and meanwhile the row's call ends and a new caller rings there. The next try neither
    // stores the typed fields on the new call nor sends them; the user hears that the call ended.
    ShellConsole console;
    Cuebird &w = console.load();
    w.NetworkConnectionOption->setChecked(true);
    w.WinsockMenu->setChecked(false);
    offerAll(w);
    w.state().LineStatusString = "S00";
    w.Timer4_Timer();
    QCOMPARE(w.state().LineStatusChar.at(0), 'S');
    Form4 &f = openRow(w, 0);
    box(f, 1)->setText(QStringLiteral("Ann"));
    int ticks = 0;
    console.harness().recordTraces();
    QTimer ring;
    QObject::connect(&ring, &QTimer::timeout, [&] {
        // Once, after the first try has failed. (The pass's own clear of the line's caller
        // data fails too, without the server's objects, and ends that pass.)
        if (++ticks == 2) {
            w.state().LineStatusString = "R00";
            w.Timer4_Timer();
        }
    });
    ring.start(0);
    f.Command3D1_Click();
    ring.stop();
    QVERIFY(ticks >= 2);
    QCOMPARE(console.message(), QStringLiteral("The call on line 1 has ended: the caller data "
                                               "typed for it was not stored or sent to the "
                                               "server."));
    // The new call's record holds none of it (the row's captions stay as the pass that failed
    // left them).
    QVERIFY(!w.state().CallerRecord[0].holdsData());
    QCOMPARE(console.harness().traces().count(QStringLiteral("Form4_Command3D1_Click Error")), 0);
    // The window keeps what was typed.
    QVERIFY(w.form4() && w.form4()->isVisible());
    QCOMPARE(box(f, 1)->text(), QStringLiteral("Ann"));
}

void DataWindowsTest::autoDataEntryToggles()
{
    ConsoleHarness h;
    Cuebird &w = h.start();
    const bool before = w.AutoDataEntry->isChecked();
    w.AutoDataEntry_Click();
    QCOMPARE(w.AutoDataEntry->isChecked(), !before);
    w.AutoDataEntry_Click();
    QCOMPARE(w.AutoDataEntry->isChecked(), before);
}

void DataWindowsTest::logOptions()
{
    ShellConsole console;
    Cuebird &w = console.load();
    // No settings: ten cleared boxes; the user column's title on the last.
    w.LogDataOptionsMenu->trigger();
    LogDataForm *form = w.logDataFormIfLoaded();
    QVERIFY(form && form->isVisible());
    for (CheckBox *c : form->checks())
        QCOMPARE(c->value(), 0);
    QCOMPARE(form->UserCheck->caption(), QStringLiteral("User"));
    // Ticks and Cancel: the flags stay.
    form->CityCheck->setValue(1);
    form->CancelLayout_Click();
    QTRY_VERIFY(!w.logDataFormIfLoaded());
    QVERIFY(!w.state().LogFieldFlags[3]);
    // Ticks and Exit: a greyed box is not ticked.
    w.LogDataOptionsMenu->trigger();
    form = w.logDataFormIfLoaded();
    QVERIFY(form);
    form->CallerNameCheck->setValue(1);
    form->CommentsCheck->setValue(1);
    form->UserCheck->setValue(2);
    form->ExitLayout_Click();
    QTRY_VERIFY(!w.logDataFormIfLoaded());
    QVERIFY(w.state().LogFieldFlags[1]);
    QVERIFY(w.state().LogFieldFlags[9]);
    QVERIFY(!w.state().LogFieldFlags[10]);
    QVERIFY(!w.state().LogFieldFlags[3]);
    // Loaded hidden by a new title, then shown: the flags and the title of now.
    w.LogDataForm_UserCheck_Caption(QStringLiteral("Prize"));
    form = w.logDataFormIfLoaded();
    QVERIFY(form && !form->isVisible());
    w.state().LogFieldFlags[5] = true;
    w.CaptionLabel(12)->setCaption(QStringLiteral("Prize"));
    w.LogDataOptionsMenu->trigger();
    QCOMPARE(form->ZipCodeCheck->value(), 1);
    QCOMPARE(form->CallerNameCheck->value(), 1);
    QCOMPARE(form->UserCheck->caption(), QStringLiteral("Prize"));
}

void DataWindowsTest::databasePathCreatesAndOpens()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const QString title = QStringLiteral("Prize \"A\"");
    w.CaptionLabel(12)->setCaption(title);
    const QString path = console.path(QStringLiteral("calls.mdb"));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + path);
    const int asked = int(console.harness().prompter().questions().size());
    w.DatabasePathMenuItem->trigger();
    // The dialog as asked, and no question after it.
    const QList<PromptQuestion> &q = console.harness().prompter().questions();
    QCOMPARE(q.size(), asked + 1);
    QCOMPARE(q.last().kind, PromptKind::OpenFile);
    QCOMPARE(q.last().fileDialog.title, QStringLiteral("Open"));
    QCOMPARE(q.last().fileDialog.filter,
             QStringLiteral("All Files (*.*);;Access Database Files (*.mdb)"));
    QCOMPARE(q.last().fileDialog.filterIndex, 2);
    QVERIFY(!q.last().fileDialog.fileMustExist);
    QVERIFY(q.last().fileDialog.refuseReadOnly);
    QCOMPARE(w.state().Data1DatabaseName, path);
    QCOMPARE(w.state().Data1RecordSource, QStringLiteral("Caller Records"));
    Database db = Database::open(path);
    const QStringList fields = db.fieldNames(QStringLiteral("Caller Records"));
    QCOMPARE(fields.size(), 14);
    QCOMPARE(fields.last(), title);
    // Cancel changes nothing.
    console.harness().prompter().addAnswer(QStringLiteral("cancel"));
    w.DatabasePathMenuItem->trigger();
    QCOMPARE(w.state().Data1DatabaseName, path);
    w.Data1_Refresh();
}

void DataWindowsTest::databasePathTitleCheck_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void DataWindowsTest::databasePathTitleCheck()
{
    QFETCH(bool, yes);
    ShellConsole console;
    Cuebird &w = console.load();
    const QString path = console.path(QStringLiteral("old.mdb"));
    QVERIFY(CallerLog::CreateDatabase(path, QStringLiteral("user")));
    DisplayOptionForm &options = w.displayOptionForm();
    options.List1->clear();
    options.List1->addItem(QStringLiteral("Caller Name"));
    options.List1->addItem(QStringLiteral("User"));
    console.harness().prompter().addAnswers(
        {QStringLiteral("text:") + path, yes ? QStringLiteral("yes") : QStringLiteral("no")});
    w.DatabasePathMenuItem->trigger();
    const PromptQuestion &q = console.harness().prompter().questions().last();
    QCOMPARE(q.kind, PromptKind::YesNo);
    QCOMPARE(q.text, QStringLiteral("The title of the User definable field in the database (user) "
                                    "does not match the title of the user definable field in "
                                    "Cuebird (User).  Do you wish to change Cuebird to match?"));
    QCOMPARE(w.state().Data1DatabaseName, path);
    const QString title = yes ? QStringLiteral("user") : QStringLiteral("User");
    QCOMPARE(w.CaptionLabel(12)->caption(), title);
    QCOMPARE(options.CheckItem(12)->caption(), title);
    QCOMPARE(w.logDataForm().UserCheck->caption(), title);
    QCOMPARE(options.List1->items(), (QStringList{QStringLiteral("Caller Name"), title}));
    // Either way rows go to the field at position 13.
    w.state().CallerRecord[0].Name = "Ann";
    w.state().CallerRecord[0].setUser("winner");
    w.WriteCallerLogEntry(0);
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"user\" FROM \"Caller Records\""));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString().trimmed(), QStringLiteral("winner"));
}

void DataWindowsTest::databasePathRefusals()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const QString good = console.path(QStringLiteral("good.mdb"));
    QVERIFY(CallerLog::CreateDatabase(good, QStringLiteral("User")));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + good);
    w.DatabasePathMenuItem->trigger();
    QCOMPARE(w.state().Data1DatabaseName, good);

    // A file that is no SQLite database: refused with a message, the old log kept.
    const QString notes = console.path(QStringLiteral("notes.mdb"));
    QFile f(notes);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    console.harness().prompter().addAnswer(QStringLiteral("text:") + notes);
    w.DatabasePathMenuItem->trigger();
    QCOMPARE(w.state().Data1DatabaseName, good);
    QCOMPARE(console.message(), notes + QStringLiteral(" is not a caller log, so the caller log "
                                                       "stays as it was."));
    QCOMPARE(QFile(notes).size(), qint64(14));

    // A new log whose title has 31 characters is not made.
    w.CaptionLabel(12)->setCaption(QString(31, u't'));
    const QString longTitle = console.path(QStringLiteral("long.mdb"));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + longTitle);
    w.DatabasePathMenuItem->trigger();
    QVERIFY(!QFile::exists(longTitle));
    QCOMPARE(w.state().Data1DatabaseName, good);
    // Thirty are enough.
    w.CaptionLabel(12)->setCaption(QString(30, u't'));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + longTitle);
    w.DatabasePathMenuItem->trigger();
    QCOMPARE(w.state().Data1DatabaseName, longTitle);
    // A title that names another field is refused too.
    w.CaptionLabel(12)->setCaption(QStringLiteral("city"));
    const QString clash = console.path(QStringLiteral("clash.mdb"));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + clash);
    w.DatabasePathMenuItem->trigger();
    QVERIFY(!QFile::exists(clash));
    QCOMPARE(w.state().Data1DatabaseName, longTitle);
}

// A log that another program holds locked is chosen all the same: the user is told why, its
// title is checked at a later pick, and a call that ends meanwhile is written once it is free.
void DataWindowsTest::databasePathChoosesALockedLog()
{
    ShellConsole console;
    Cuebird &w = console.load();
    const QString log = console.path(QStringLiteral("locked.mdb"));
    QVERIFY(CallerLog::CreateDatabase(log, QStringLiteral("Prize")));
    LogLock lock(log, true);
    QVERIFY(lock.held());
    const QString told = QStringLiteral("The caller log %1 is locked by another program. Calls "
                                        "that end are kept and written to it once it is free.")
                             .arg(log);
    ScriptedPrompter &prompter = console.harness().prompter();
    for (int pick = 0; pick < 2; ++pick) {
        prompter.addAnswer(QStringLiteral("text:") + log);
        const int asked = int(prompter.questions().size());
        w.DatabasePathMenuItem->trigger();
        // The dialog and no title question; told at every pick.
        QCOMPARE(prompter.questions().size(), asked + 1);
        QCOMPARE(w.state().Data1DatabaseName, log);
        QCOMPARE(console.message(), told);
        w.messageBox()->OKButton_Click();
    }
    QCOMPARE(w.CaptionLabel(12)->caption(), QStringLiteral("User"));

    w.state().CallerRecord[0].Name = "Al";
    w.LineName(0)->setCaption(QStringLiteral("Al"));
    w.WriteCallerLogEntry(0);
    QCOMPARE(w.callerLogBacklog().waiting(log), 1);
    lock.release();
    QTRY_VERIFY_WITH_TIMEOUT(w.callerLogBacklog().isEmpty(), 20000);
    Database db = Database::open(log);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"Caller Name\" FROM \"Caller Records\""));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Al"));
}

void DataWindowsTest::savedPathOnlyOpensACallerLog()
{
    ShellConsole console;
    const QString notes = console.path(QStringLiteral("NOTES.MDB"));
    {
        Database db = Database::create(notes);
        db.createTable(QStringLiteral("Songs"),
                       {FieldDef{QStringLiteral("Title"), FieldType::Text, 50}});
    }
    SettingsRecord r;
    r.LogDatabasePath = ToAnsi(notes);
    console.writeSettings(r);
    Cuebird &w = console.load();
    // Not a caller log: not opened, and forgotten as a missing one is.
    QCOMPARE(w.state().Data1DatabaseName, QString());
    QVERIFY(Database::open(notes).fieldNames(QStringLiteral("Songs")).size() == 1);
    QVERIFY(!Database::open(notes).tableExists(QStringLiteral("Caller Records")));
}

void DataWindowsTest::viewerEditsInPlace()
{
    ShellConsole console;
    Cuebird &w = console.load();
    // No log chosen: an empty grid.
    w.ShowDatabaseMenuItem->trigger();
    QVERIFY(w.databaseViewer() && w.databaseViewer()->isVisible());
    QVERIFY(!w.databaseViewer()->Data1());
    w.databaseViewer()->close();
    QTRY_VERIFY(!w.databaseViewer());

    const QString path = console.path(QStringLiteral("calls.mdb"));
    QVERIFY(CallerLog::CreateDatabase(path, QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path);
    CallerLogEntry entry;
    entry.CallerName = "Ann";
    entry.City = "Leeds";
    QVERIFY(log.AddEntry(entry));
    w.state().Data1DatabaseName = path;
    w.ShowDatabaseMenuItem->trigger();
    QSqlTableModel *model = w.databaseViewer()->Data1();
    QVERIFY(model);
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->columnCount(), 14);
    QCOMPARE(model->data(model->index(0, 0)).toString(), QStringLiteral("Ann"));
    // Within the field's size the edit is stored at once; past it, refused.
    QVERIFY(model->setData(model->index(0, 2), QStringLiteral("York")));
    QVERIFY(!model->setData(model->index(0, 2), QString(26, u'y')));
    QVERIFY(!model->insertRows(0, 1));
    QVERIFY(!model->removeRows(0, 1));
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("SELECT \"City\" FROM \"Caller Records\""));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("York"));
    QVERIFY(!query.next());
}

void DataWindowsTest::flashLayouts_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("sendTop");
    QTest::addColumn<double>("browseTop");
    QTest::addColumn<double>("text1Width");
    QTest::newRow("10 rows") << 10 << 4605.0 << 5820.0 << 1755.0 << 4890.0 << 4465.0;
    QTest::newRow("11 rows") << 11 << 8595.0 << 5350.0 + 1960 << 1100.0 + 1960 << 4495.0 + 1960
                             << 8440.0;
    QTest::newRow("17 rows") << 17 << 8595.0 << 5350.0 + 40 << 1100.0 + 40 << 4495.0 + 40 << 8440.0;
    QTest::newRow("18 rows") << 18 << 8595.0 << 5350.0 << 1100.0 << 4495.0 << 8440.0;
    QTest::newRow("19 rows") << 19 << 8595.0 << 5350.0 + 170 << 1100.0 + 170 << 4495.0 + 170
                             << 8440.0;
    QTest::newRow("20 rows") << 20 << 8595.0 << 5350.0 << 1100.0 << 4495.0 << 8440.0;
}

void DataWindowsTest::flashLayouts()
{
    QFETCH(int, rows);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, sendTop);
    QFETCH(double, browseTop);
    QFETCH(double, text1Width);
    ShellConsole console;
    Cuebird &w = console.load();
    w.state().VisibleRows = qint16(rows);
    w.Text1->setHeight(2345);
    FlashMessA &f = w.flashMessA();
    // Twice: the tops are set from the table each time, so the shift does not add up.
    f.RedefineFlashMess();
    f.RedefineFlashMess();
    QCOMPARE(f.formWidth(), width);
    QCOMPARE(f.formHeight(), height);
    QCOMPARE(f.FlashSend->top(), sendTop);
    QCOMPARE(f.BrowseButton->top(), browseTop);
    QCOMPARE(f.Text1->width(), text1Width);
    QCOMPARE(f.Text1->height(), rows > 10 ? 2345.0 : 1335.0);
    QCOMPARE(f.Text1->top(), 270.0);
    // The sender-name box has its frame and a place of its own above the message box.
    auto *name = qobject_cast<QLineEdit *>(f.Text2->widget());
    QVERIFY(name && name->hasFrame());
    QCOMPARE(f.Text2->borderStyle(), 1);
    QVERIFY(f.Text2->top() + f.Text2->height() <= f.Text1->top());
    const QRect nameBox = f.Text2->widget()->geometry();
    const QRect messageBox = f.Text1->widget()->geometry();
    QVERIFY2(!nameBox.intersects(messageBox),
             qPrintable(QStringLiteral("%1,%2 %3x%4 against %5,%6 %7x%8")
                            .arg(nameBox.x())
                            .arg(nameBox.y())
                            .arg(nameBox.width())
                            .arg(nameBox.height())
                            .arg(messageBox.x())
                            .arg(messageBox.y())
                            .arg(messageBox.width())
                            .arg(messageBox.height())));
    QCOMPARE(f.Text2->widget()->parentWidget(), f.Text1->widget()->parentWidget());
}

void DataWindowsTest::flashSendOnDirectLink()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    w.state().FlashSenderName = "Pat";
    w.Text1->setText(QStringLiteral("old"));
    // Not allowed: nothing opens.
    w.state().FlashMessageAllowed = false;
    w.Text1_DblClick();
    QVERIFY(!w.flashMessAIfLoaded());
    w.state().FlashMessageAllowed = true;
    w.Text1_DblClick();
    FlashMessA *f = w.flashMessAIfLoaded();
    QVERIFY(f && f->isVisible());
    QCOMPARE(f->Text1->text(), QStringLiteral("old"));
    QCOMPARE(f->Text2->text(), QStringLiteral("Pat"));
    // Esc hides it; the box keeps its text for the next opening.
    f->Text1->setText(QStringLiteral("Studio 2 now"));
    QTest::keyClick(f->Text1->widget(), Qt::Key_Escape);
    QVERIFY(!f->isVisible());
    w.Text1_DblClick();
    QCOMPARE(w.flashMessAIfLoaded(), f);
    QCOMPARE(f->Text1->text(), QStringLiteral("Studio 2 now"));
    // Send: the echo here, white on the default text colour; the window hides.
    f->FlashSend_Click();
    QCOMPARE(w.Text1->text(), QStringLiteral("Pat> Studio 2 now"));
    QCOMPARE(w.state().MessageLineBackColor, ColourWhite);
    QCOMPARE(w.state().MessageLineForeColor, ColourWindowText);
    QCOMPARE(w.Text1->backColor(), QColor(255, 255, 255));
    QVERIFY(!f->isVisible());
    // Urgent: red, and the box white again afterwards.
    w.Text1_DblClick();
    f->SendUrgent_Click();
    QCOMPARE(w.state().MessageLineBackColor, ColourRed);
    QCOMPARE(w.Text1->backColor(), QColor(255, 0, 0));
    QCOMPARE(f->messageBackColor(), ColourWhite);
    // The sender name is kept when its box loses the focus.
    f->Text2->setText(QStringLiteral("  Robin "));
    f->Text2_LostFocus();
    QCOMPARE(w.state().FlashSenderName, QByteArray("Robin"));
    // A message past one packet is refused with a message, nothing echoed.
    f->Text1->setText(QString(40000, u'x'));
    f->FlashSend_Click();
    QVERIFY(console.message().startsWith(QStringLiteral("This message is too long to send")));
    QCOMPARE(w.Text1->text(), QStringLiteral("Pat> Studio 2 now"));
    // Clear empties the box.
    f->FlashMessClear_Click();
    QCOMPARE(f->Text1->text(), QString());
}

void DataWindowsTest::flashHotList()
{
    ShellConsole console;
    Cuebird &w = console.load();
    FlashMessA &f = w.flashMessA();
    QVERIFY(!f.DBList1->isEnabled() && !f.AddCurrent->isEnabled());
    // Browse to a name that is not there: a new, empty hot list.
    const QString path = console.path(QStringLiteral("stock.qdb"));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + path);
    f.BrowseButton_Click();
    const PromptQuestion &q = console.harness().prompter().questions().last();
    QCOMPARE(q.fileDialog.filter,
             QStringLiteral("All Files (*.*);;Cuebird Database Files (*.qdb)"));
    QCOMPARE(q.fileDialog.filterIndex, 2);
    QVERIFY(QFile::exists(path));
    QCOMPARE(f.hotListName(), path);
    QCOMPARE(f.Label1->caption(), path);
    QCOMPARE(w.state().HotListPath, ToAnsi(path));
    QVERIFY(f.DBList1->isEnabled() && f.AddCurrent->isEnabled() && f.RemoveCurrent->isEnabled() &&
            f.UpdateButton->isEnabled());
    // Add, trimmed; 300 characters keep 254; Remove takes the first of two.
    f.Text1->setText(QStringLiteral("  hi  "));
    f.AddCurrent_Click();
    f.Text1->setText(QString(300, u'w'));
    f.AddCurrent_Click();
    f.Text1->setText(QStringLiteral("hi"));
    f.AddCurrent_Click();
    QCOMPARE(f.DBList1->items(),
             (QStringList{QStringLiteral("hi"), QString(254, u'w'), QStringLiteral("hi")}));
    f.DBList1->setListIndex(2);
    f.RemoveCurrent_Click();
    QCOMPARE(f.DBList1->items(), (QStringList{QString(254, u'w'), QStringLiteral("hi")}));
    QCOMPARE(HotList(path).Messages(), f.DBList1->items());
    // Update copies the selected entry into the message box.
    f.DBList1->setListIndex(1);
    f.Text1->setText(QString());
    f.UpdateButton_Click();
    QCOMPARE(f.Text1->text(), QStringLiteral("hi"));
    // Cancel in the dialog, and a file that is no hot list: the open one stays.
    console.harness().prompter().addAnswer(QStringLiteral("cancel"));
    f.BrowseButton_Click();
    QCOMPARE(f.hotListName(), path);
    const QString notes = console.path(QStringLiteral("notes.qdb"));
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("notes");
    file.close();
    console.harness().prompter().addAnswer(QStringLiteral("text:") + notes);
    f.BrowseButton_Click();
    QCOMPARE(f.hotListName(), path);
    QCOMPARE(w.state().HotListPath, ToAnsi(path));
    QCOMPARE(console.message(), notes + QStringLiteral(" is not a hot list of messages, so the "
                                                       "hot list stays as it was."));
    QCOMPARE(f.DBList1->items().size(), 2);
}

void DataWindowsTest::flashLongPasteIsCut()
{
    // A TCP console of a stand-in server.
    CaptureServer server;
    ShellConsole console;
    QVERIFY(linkTo(server, console));
    Cuebird &w = console.window();
    w.state().FlashMessageAllowed = true;
    w.state().FlashSenderName = "Pat";
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // F2 opens the window; a megabyte of one unbreakable word is pasted into the message box.
    QTest::keyClick(w.windowHandle(), Qt::Key_F2);
    QVERIFY(flashWindowShown(w));
    FlashMessA &f = w.flashMessA();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.Text1->widget()->setFocus();
    QGuiApplication::clipboard()->setText(QString(1000000, u'Z'));
    QTest::keyClick(f.Text1->widget(), Qt::Key_V, Qt::ControlModifier);
    // Cut to what one message carries with the sender name.
    const int room = 32767 - 21 - 2 * 3 - 3;
    QCOMPARE(FlashBoxRoom(ColourWhite, ColourWindowText, "Pat"), room);
    QCOMPARE(f.Text1->text(), QString(room, u'Z'));
    QVERIFY(console.message().startsWith(
        QStringLiteral("A flash message holds at most %1 characters").arg(room)));
    // Told once: the message window, closed now, does not come back.
    w.messageBox()->OKButton_Click();
    QTRY_VERIFY(console.message().isEmpty());
    // Alt+S sends it whole; the console answers a line-status push at once (a second, checked
    // generously as five).
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(f.Text1->widget(), Qt::Key_S, Qt::AltModifier);
    server.send(PacketKind::LineStatusTable, "H00");
    QTRY_COMPARE_WITH_TIMEOUT(w.LineStatus(0)->caption(), QStringLiteral("Held"), 5000);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(server.waitForPacket(PacketKind::FlashMessagePost));
    const QByteArray sent = server.all(PacketKind::FlashMessagePost).last().Buffer;
    // The packet is full to the last byte.
    QCOMPARE(sent.size(), MaxBufferSize);
    QVERIFY(sent.endsWith("Pat\x03Pat> " + QByteArray(room, 'Z')));
    QVERIFY(!flashWindowShown(w));
    QCOMPARE(console.message(), QString());
}

void DataWindowsTest::flashHotListOfAMillionRows()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    // A hot list written elsewhere: a 300,000-character entry and a million stock messages.
    const QString path = console.path(QStringLiteral("big.qdb"));
    HotList::Create(path);
    {
        const Database db = Database::open(path);
        db.exec(QStringLiteral("INSERT INTO Messages (Message) VALUES (?)"),
                {QString(300000, u'Q')});
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < 1000000) "
                               "INSERT INTO Messages (Message) SELECT 'stock ' || i FROM n"));
    }
    w.state().HotListPath = ToAnsi(path);
    w.state().FlashSenderName = "Pat";
    w.state().FlashMessageAllowed = true;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // F2 opens the window with the list's first messages, and tells why the rest are not shown
    // (opening takes well under a second; checked generously as five).
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(w.windowHandle(), Qt::Key_F2);
    QVERIFY(flashWindowShown(w));
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    FlashMessA &f = w.flashMessA();
    QCOMPARE(f.DBList1->listCount(), HotList::ReadLimit);
    QCOMPARE(f.DBList1->list(1), QStringLiteral("stock 1"));
    QCOMPARE(f.DBList1->list(HotList::ReadLimit - 1),
             QStringLiteral("stock %1").arg(HotList::ReadLimit - 1));
    QCOMPARE(console.message(),
             QStringLiteral("The hot list %1 holds more than 1000 messages; only the first 1000 "
                            "are shown.")
                 .arg(path));
    w.messageBox()->OKButton_Click();
    // The long entry picked with the mouse and "&Update Message": cut to what a message
    // carries, and told.
    auto *list = qobject_cast<QListWidget *>(f.DBList1->widget());
    QVERIFY(list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(f.DBList1->listIndex(), 0);
    console.harness().click(f.UpdateButton);
    const int room = FlashBoxRoom(ColourWhite, ColourWindowText, "Pat");
    QCOMPARE(f.Text1->text(), QString(room, u'Q'));
    QVERIFY(console.message().startsWith(
        QStringLiteral("A flash message holds at most %1 characters").arg(room)));
    // A message added to the full list is stored, past what the list shows.
    f.Text1->setText(QStringLiteral("newest"));
    console.harness().click(f.AddCurrent);
    QCOMPARE(f.DBList1->listCount(), HotList::ReadLimit);
    const Database db = Database::open(path);
    QSqlQuery last = db.exec(QStringLiteral("SELECT Message FROM Messages ORDER BY rowid DESC "
                                            "LIMIT 1"));
    QVERIFY(last.next());
    QCOMPARE(last.value(0).toString(), QStringLiteral("newest"));
}

void DataWindowsTest::flashHotListKeptAcrossARestart()
{
    ShellConsole console;
    Cuebird &first = console.load();
    // Without settings the console finds no port to link through; that message goes first.
    const auto closeMessage = [&](Cuebird &w) {
        if (w.messageBox() && w.messageBox()->loaded())
            w.messageBox()->OKButton_Click();
        QTRY_COMPARE(console.message(), QString());
    };
    closeMessage(first);
    // A hot list picked with "&Browse" in a folder below the start directory: its full path is
    // longer than the settings keep, its path from there is not.
    QVERIFY(QDir(console.harness().dir()).mkpath(QStringLiteral("screener1")));
    const QString path = console.path(QStringLiteral("screener1/morning.qdb"));
    QVERIFY(path.size() > 30);
    FlashMessA &f = first.flashMessA();
    console.harness().prompter().addAnswer(QStringLiteral("text:") + path);
    console.harness().click(f.BrowseButton);
    QCOMPARE(f.hotListName(), path);
    QCOMPARE(console.message(), QString());
    f.Text1->setText(QStringLiteral("Lines are open"));
    console.harness().click(f.AddCurrent);
    first.SaveSettingsMenu_Click();
    QCOMPARE(decodeSettingsRecord(console.settingsBytes()).record.HotListPath,
             QByteArray("screener1/morning.qdb"));

    // A new console started from that Writ.inf opens it.
    Cuebird &second = console.load();
    closeMessage(second);
    second.state().FlashMessageAllowed = true;
    second.Text1_DblClick();
    FlashMessA *g = second.flashMessAIfLoaded();
    QVERIFY(g && g->isVisible());
    QCOMPARE(g->hotListName(), path);
    QCOMPARE(g->Label1->caption(), path);
    QCOMPARE(g->DBList1->items(), QStringList{QStringLiteral("Lines are open")});
    QVERIFY(g->AddCurrent->isEnabled());

    // A hot list outside the start directory whose path does not fit: opened, and the user is
    // told it will not be kept.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString far = elsewhere.filePath(QStringLiteral("screeners-of-the-morning-show.qdb"));
    console.harness().prompter().addAnswer(QStringLiteral("text:") + far);
    console.harness().click(g->BrowseButton);
    QCOMPARE(g->hotListName(), far);
    QCOMPARE(console.message(),
             QStringLiteral("The hot list %1 is open now, but it will not be opened at the next "
                            "start: the settings keep at most 30 characters of its path, counted "
                            "from the start directory %2 for a file in or below it.")
                 .arg(far, second.state().StartDirectory));
}

void DataWindowsTest::messageLineHandlers()
{
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    w.Text1->setText(QStringLiteral("hello"));
    // Typing into the message line changes nothing.
    QTest::keyClicks(w.Text1->widget(), QStringLiteral("abc"));
    QCOMPARE(w.Text1->text(), QStringLiteral("hello"));
    int key = 'a';
    w.Text1_KeyPress(key);
    QCOMPARE(key, 0);
    // The input line: Enter on a direct link sends nothing and empties the line.
    w.Text2->setVisible(true);
    w.Text2->setText(QStringLiteral("ok"));
    key = 13;
    w.Text2_KeyPress(key);
    QCOMPARE(key, 0);
    QCOMPARE(w.Text2->text(), QString());
    QVERIFY(w.Text2->isVisible());
    QCOMPARE(w.Text1->text(), QStringLiteral("hello"));
    // Esc and the loss of the focus hide it.
    key = 27;
    w.Text2_KeyPress(key);
    QVERIFY(!w.Text2->isVisible());
    w.Text2->setVisible(true);
    w.Text2_LostFocus();
    QVERIFY(!w.Text2->isVisible());
    // With the socket closed the line stays for another Enter.
    w.WinsockMenu->setChecked(true);
    w.Text2->setVisible(true);
    w.Text2->setText(QStringLiteral("ok"));
    key = 13;
    w.Text2_KeyPress(key);
    QCOMPARE(console.message(), QStringLiteral("Cuebird is not currently connected to a server."));
    QCOMPARE(w.Text2->text(), QStringLiteral("ok"));
    // Line breaks of the message line go out as CR LF.
    QCOMPARE(Cuebird::WireLineBreaks(QStringLiteral("a\nb\r\nc")), QByteArray("a\r\nb\r\nc"));
}

void DataWindowsTest::messageLineDoubleClick_data()
{
    QTest::addColumn<bool>("onViewport");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("on the box") << false << true;
    QTest::newRow("on its viewport") << true << true;
    QTest::newRow("on its viewport, not allowed") << true << false;
}

void DataWindowsTest::messageLineDoubleClick()
{
    QFETCH(bool, onViewport);
    QFETCH(bool, allowed);
    ShellConsole console;
    Cuebird &w = console.load();
    directLink(w);
    w.state().FlashSenderName = "Pat";
    w.state().FlashMessageAllowed = allowed;
    w.Text1->setText(QStringLiteral("old"));
    auto *edit = qobject_cast<QPlainTextEdit *>(w.Text1->widget());
    QVERIFY(edit && edit->isVisible());
    QWidget *target = onViewport ? edit->viewport() : static_cast<QWidget *>(edit);
    QSignalSpy reported(w.Text1, &Control::dblClick);
    QTest::mouseDClick(target, Qt::LeftButton, {}, target->rect().center());
    // One double-click, one DblClick.
    QCOMPARE(reported.count(), 1);
    FlashMessA *f = w.flashMessAIfLoaded();
    QCOMPARE(f != nullptr, allowed);
    if (!allowed)
        return;
    QTRY_VERIFY(f->isVisible());
    QCOMPARE(f->Text1->text(), QStringLiteral("old"));
    QCOMPARE(f->Text2->text(), QStringLiteral("Pat"));
}

void DataWindowsTest::messageLinePastedLines()
{
    // A console linked to a loopback server that keeps what it sends; lines pasted into the
    // input line (F6) and sent with Enter.
    CaptureServer server;
    ShellConsole console;
    QVERIFY(linkTo(server, console));
    Cuebird &w = console.window();
    w.state().ConsoleUserName = "Alice";
    w.state().FlashMessageAllowed = true;
    w.Text1->setText(QStringLiteral("Bob> hi"));
    const auto pasteAndEnter = [&](const QString &text) {
        if (!w.Text2->isVisible())
            QTest::keyClick(w.windowHandle(), Qt::Key_F6);
        QVERIFY(w.Text2->isVisible());
        QGuiApplication::clipboard()->setText(text);
        QWidget *line = w.Text2->widget();
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(line, Qt::Key_Return);
    };
    const auto posts = [&] { return server.all(PacketKind::FlashMessagePost); };
    const QByteArray colours = QByteArray::number(ColourWhite) + '\x02' +
                               QByteArray::number(w.state().MessageLineForeColor) + '\x02';

    // Line breaks pasted inside the line go out as the message line's own CR LF, one each.
    pasteAndEnter(QStringLiteral("one\r\ntwo\nthree\rfour"));
    QTRY_COMPARE_WITH_TIMEOUT(posts().size(), 1, 15000);
    QCOMPARE(posts().last().Buffer,
             colours + "Alice\x03" + "Bob> hi\r\nAlice> one\r\ntwo\r\nthree\r\nfour");
    QCOMPARE(w.Text2->text(), QString());

    // A line too long for one packet is refused whole: nothing goes out, the user is told, and
    // the line stays for editing.
    pasteAndEnter(QString(100000, u'x'));
    QVERIFY(console.message().startsWith(QStringLiteral("This line is too long to send")));
    QVERIFY(!w.Text2->text().isEmpty());
    // What the server got next is the short line that follows, nothing in between.
    QTest::keyClick(w.Text2->widget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Text2->widget(), QStringLiteral("short"));
    QTest::keyClick(w.Text2->widget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(posts().size(), 2, 15000);
    QCOMPARE(posts().last().Buffer, colours + "Alice\x03" + "Bob> hi\r\nAlice> short");
    QVERIFY(syncConsole(server, w));
    QCOMPARE(posts().size(), 2);
}

QTEST_MAIN(DataWindowsTest)
#include "tst_datawindows.moc"
