// The shell's parts that stand on their own: the About and message windows, the console
// identity, paths matched without regard to case, and the serial port control on a real
// pseudo-terminal.
#include "console/forms/controls.h"
#include "console/serial/commcontrol.h"
#include "console/shell/aboutbox.h"
#include "console/shell/identity.h"
#include "console/shell/mymsgbox.h"
#include "console/shell/startuprun.h"
#include "platform/errors.h"
#include "platform/pathcase.h"
#include "tests/support/podsimprocess.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Drives the shell's small parts directly, without a whole console, and checks what a caller can
// observe: window lifetime, layout, returned text, error codes and the order of steps. Each slot
// builds its own objects, so no fixture state passes between them. The two serial tests do set
// environment variables, which last for the rest of the process, and use different ones. Widget
// deletion and serial replies arrive through the event loop, so those checks wait instead of
// testing once.
class ShellPartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aboutBoxClosesOnAClick_data();
    void aboutBoxClosesOnAClick();
    void messageBoxFlagFollowsTheWindow();
    void messageWindowFitsItsText();
    void identityAddsTwentyNumbers();
    void identityOfANegativeSum();
    void pathsMatchIgnoringCaseInEveryComponent();
    void missingSerialDeviceIsAnInvalidPort();
    void serialControlTalksToAPod();
    void startupStatementsReactToFailures();
};

void ShellPartsTest::aboutBoxClosesOnAClick_data()
{
    // An empty target stands for the window's own client area; other values are control names
    // looked up at run time.
    QTest::addColumn<QString>("target");
    QTest::newRow("background") << QString();
    QTest::newRow("name") << QStringLiteral("Label1");
    QTest::newRow("line") << QStringLiteral("Label2");
    QTest::newRow("version") << QStringLiteral("Label3");
}

void ShellPartsTest::aboutBoxClosesOnAClick()
{
    QFETCH(QString, target);
    // QPointer turns null when the window is destroyed, so the last check proves that the click
    // deleted it. A raw pointer would dangle there.
    QPointer<cuebird::AboutBox> box = new cuebird::AboutBox();
    box->showModeless();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QCOMPARE(box->Label3->caption(), QStringLiteral("Version 1.18h"));
    QWidget *w = target.isEmpty() ? box->clientArea() : box->control(target)->widget();
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, 2));
    QTRY_VERIFY(box.isNull());
}

void ShellPartsTest::messageBoxFlagFollowsTheWindow()
{
    int unloads = 0;
    QPointer<MyMsgbox> box = new MyMsgbox();
    // A failing QCOMPARE in here leaves only the lambda, not the test, so the counter is checked
    // separately afterwards.
    QObject::connect(box, &MyMsgbox::unloaded, [&](MyMsgbox *b) {
        QCOMPARE(b, box.data());
        ++unloads;
    });
    QVERIFY(box->loaded());
    QCOMPARE(box->OKButton->caption(), QStringLiteral("&Ok"));
    QCOMPARE(box->OKButton->left(), 1800.0);
    QVERIFY(!box->ReconnectButton->isVisible());
    box->show();
    QTest::mouseClick(box->OKButton->widget(), Qt::LeftButton);
    // The click unloads the window synchronously, while the object still exists; its deletion
    // needs a pass of the event loop.
    QVERIFY(!box->loaded());
    QCOMPARE(unloads, 1);
    // Its deletion later tells nothing more.
    QTRY_VERIFY(box.isNull());
    QCOMPARE(unloads, 1);

    unloads = 0;
    box = new MyMsgbox();
    // The earlier connection went with the first window, so each new one needs its own.
    QObject::connect(box, &MyMsgbox::unloaded, [&] { ++unloads; });
    box->show();
    box->close(); // the close box: unloaded at once, gone at the next pass
    QCOMPARE(unloads, 1);
    QTRY_VERIFY(box.isNull());
    QCOMPARE(unloads, 1);

    // A window deleted while open unloads as it goes.
    unloads = 0;
    box = new MyMsgbox();
    QObject::connect(box, &MyMsgbox::unloaded, [&] { ++unloads; });
    delete box.data();
    QCOMPARE(unloads, 1);
}

void ShellPartsTest::messageWindowFitsItsText()
{
    MyMsgbox box;
    box.Label1->setCaption(QStringLiteral("short"));
    box.FitText();
    // A short text keeps the design.
    QCOMPARE(box.Label1->height(), 1380.0);
    QCOMPARE(box.OKButton->top(), 1635.0);
    // Taken after fitting a short text, as the baseline for both the growth and the return to the
    // design.
    const double designHeight = box.formHeight();
    QString longText;
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("word%1 ").arg(i);
    longText += QStringLiteral("the end");
    box.Label1->setCaption(longText);
    box.FitText();
    const QWidget *label = box.Label1->widget();
    // Measures in pixels with the label's own font and width; the 100000 merely leaves the height
    // unbounded. The result is therefore compared with the widget's height, not the control's.
    const QRect needed = QFontMetrics(label->font())
                             .boundingRect(QRect(0, 0, label->width(), 100000),
                                           Qt::AlignHCenter | Qt::TextWordWrap, longText);
    QVERIFY(label->height() >= needed.height());
    QVERIFY(box.OKButton->top() >= box.Label1->top() + box.Label1->height());
    // The form grows by exactly what the label gains: a label of 2000 would need a form 620
    // taller.
    QCOMPARE(box.formHeight() - designHeight, box.Label1->height() - 1380.0);
    // A short text again: back to the design.
    box.Label1->setCaption(QStringLiteral("short"));
    box.FitText();
    QCOMPARE(box.formHeight(), designHeight);
}

void ShellPartsTest::identityAddsTwentyNumbers()
{
    QRandomGenerator a(7);
    QRandomGenerator b(7);
    // Two generators with the same seed give the same sequence, so the expected sum can be rebuilt
    // here. Each draw is 0 to 999 plus one, hence 1 to 1000.
    qint64 sum = 5000;
    for (int i = 0; i < 20; ++i)
        sum += qint64(b.bounded(1000)) + 1;
    QCOMPARE(MakeClientIdentity(5000, a), QStringLiteral(" %1").arg(sum));
    const QString fresh = MakeClientIdentity(12345);
    QVERIFY(fresh.startsWith(QLatin1Char(' ')));
    const qint64 value = fresh.mid(1).toLongLong();
    // Twenty draws add between 20 and 20000, so 12345 must end between 12365 and 32345. Text that
    // is no number converts to 0 and fails too.
    QVERIFY(value >= 12345 + 20 && value <= 12345 + 20000);
}

void ShellPartsTest::identityOfANegativeSum()
{
    QRandomGenerator random(1);
    // Even the largest addition leaves -980000, so the sum is negative whatever the seed; the
    // minus then takes the place of the leading blank.
    const QString text = MakeClientIdentity(-1000000, random);
    QVERIFY(text.startsWith(QLatin1Char('-')));
    QVERIFY(text.mid(1).toLongLong() > 0);
}

void ShellPartsTest::pathsMatchIgnoringCaseInEveryComponent()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Shows/Morning")));
    QFile file(dir.filePath(QStringLiteral("Shows/Morning/Drive.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Only the part below the temporary folder changes case; the folder's own path stays as it is.
    const QString upper = dir.path() + QStringLiteral("/SHOWS/MORNING/DRIVE.TXT");
    QCOMPARE(findPathIgnoringCase(upper), file.fileName());
    // A missing file in a folder that exists keeps its name, in the real folder.
    QCOMPARE(findPathIgnoringCase(dir.path() + QStringLiteral("/SHOWS/MORNING/NEW.TXT")),
             dir.filePath(QStringLiteral("Shows/Morning/NEW.TXT")));
    // A folder that matches nothing keeps the rest as given.
    QCOMPARE(findPathIgnoringCase(dir.path() + QStringLiteral("/SHOWS/EVENING/A.TXT")),
             dir.filePath(QStringLiteral("Shows/EVENING/A.TXT")));
}

void ShellPartsTest::missingSerialDeviceIsAnInvalidPort()
{
    QTemporaryDir dir;
    // The port number selects the variable of that name. A path inside a fresh temporary folder
    // cannot exist yet, so opening must fail.
    qputenv("COM2", dir.filePath(QStringLiteral("nothing-here")).toLocal8Bit());
    CommControl port;
    port.setCommPort(2);
    try {
        port.setPortOpen(true);
        QFAIL("a missing device opened");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::InvalidPortNumber);
    }
    QVERIFY(!port.portOpen());
    try {
        // The failed open must leave the port closed, and writing then reports a different code
        // from opening.
        port.output("Q00");
        QFAIL("a closed port was written");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::PortNotAvailable);
    }
}

void ShellPartsTest::serialControlTalksToAPod()
{
    // Declared before the port so that it is destroyed after it, even when a check returns early.
    PodsimProcess pod;
    const QString device = pod.start();
    QVERIFY(!device.isEmpty());
    qputenv("COM3", device.toLocal8Bit());
    CommControl port;
    port.setCommPort(3);
    port.setRThreshold(1);
    // Attached before the port opens, so that no early event is missed.
    QSignalSpy events(&port, &CommControl::onComm);
    port.setPortOpen(true);
    QVERIFY(port.portOpen());
    try {
        // The refused change must also leave the open connection working, as the exchange below
        // relies on it.
        port.setCommPort(1);
        QFAIL("the port number changed while open");
    } catch (const PlatformError &e) {
        QCOMPARE(e.code(), ErrorCode::PortAlreadyOpen);
    }
    port.output("M");
    QVERIFY(events.wait(10000));
    QByteArray reply;
    // The reply may come in pieces, so every poll appends what has arrived and searches the whole
    // text so far.
    QTRY_VERIFY_WITH_TIMEOUT((reply += port.input()).contains("Line monitor ON"), 10000);
    port.output("Q00");
    QVERIFY(pod.waitForReceived("Q00"));
    port.setPortOpen(false);
    QVERIFY(!port.portOpen());
}

void ShellPartsTest::startupStatementsReactToFailures()
{
    QStringList ran;
    int tries = 0;
    // Called only when a statement throws; the answer decides whether it runs again, is passed
    // over or ends the run.
    StartupRun run([&](const StartupStatement &s, const std::exception &) {
        if (s.step == QLatin1String("retry"))
            return StartupReaction::Retry;
        if (s.step == QLatin1String("go on"))
            return StartupReaction::Continue;
        if (s.step == QLatin1String("bad reaction"))
            throw std::runtime_error("the reaction fails too");
        return StartupReaction::End;
    });
    run.add(QStringLiteral("retry"), [&] {
        ran << QStringLiteral("retry");
        // Attempts one and two throw and the third succeeds, which gives three "retry" entries in
        // the list.
        if (++tries < 3)
            throw PlatformError(ErrorCode::Generic);
    });
    run.add(QStringLiteral("go on"), [&] {
        ran << QStringLiteral("go on");
        throw PlatformError(ErrorCode::FileNotFound);
    });
    run.add(QStringLiteral("ends"), [&] {
        ran << QStringLiteral("ends");
        // Ends the run from inside a statement that does not fail, so the one after it must not
        // run.
        run.end();
    });
    run.add(QStringLiteral("never"), [&] { ran << QStringLiteral("never"); });
    run.run();
    QCOMPARE(ran, QStringList({"retry", "retry", "retry", "go on", "ends"}));
    QVERIFY(run.ended());

    // The return type is spelled out because a body that only throws would be deduced as void.
    StartupRun failing([](const StartupStatement &, const std::exception &) -> StartupReaction {
        throw std::runtime_error("no reaction");
    });
    bool after = false;
    failing.add(QStringLiteral("bad reaction"), [] { throw std::runtime_error("fails"); });
    failing.add(QStringLiteral("after"), [&] { after = true; });
    failing.run();
    // An exception from the reaction itself does not escape run(); it ends the run, and later
    // statements are skipped.
    QVERIFY(failing.ended());
    QVERIFY(!after);
}

QTEST_MAIN(ShellPartsTest)
#include "tst_shellparts.moc"
