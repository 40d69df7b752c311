// A console whose studio is on the Orbit phone system, against a TCP double of that system's
// server: the phone-set request after the Pod type, the phone-set lists, the notices, the
// announced shut-down and the show-clock data.
#include "common/commandpacket.h"
#include "console/forms/menuitem.h"
#include "console/link/winsock.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/orbitserver.h"
#include "tests/console/startupsupport/shellfixture.h"
#include "tests/console/support/consoleharness.h"

#include <QTest>
#include <QTimer>

namespace {

// A console linked by TCP to the double, logged in and registered, its phone sets asked for.
struct OrbitConsole {
    // Members are destroyed in reverse order of declaration, so the console goes first and the
    // server outlives it. Swapping the two would close the server's end under a running console.
    OrbitServer server;
    ShellConsole console;
    // Null until start() has loaded the console. It holds the address of the object that load()
    // returns by reference, so it must not be deleted here.
    Cuebird *w = nullptr;

    // Returns true only once both ends are ready: the server has received the phone-set request,
    // and the console's state shows Pod type 4. If either wait runs out it returns false, which
    // the tests turn into a failure with QVERIFY.
    bool start()
    {
        // The server must listen first, because the result of listen() goes into the TCP record,
        // and the settings are written before load() creates the console.
        console.writeSettings(ShellConsole::tcpRecord(server.listen()));
        w = &console.load();
        return server.waitForPacket(PacketKind::OrbitPhoneListRequest) &&
               QTest::qWaitFor([&] { return w->state().StudioPodType == 4; }, 15000);
    }
    // Sends the packet and waits until the console has handled it and everything before it.
    bool sendAndSync(PacketKind kind, const QByteArray &buffer, quint8 altInfo = PacketNone)
    {
        server.send(kind, buffer, altInfo);
        // The tests read widgets and state right after this call, so without the sync they could
        // look before the packet had been handled.
        return syncConsole(server, *w);
    }
    // Lists captions in item order and skips hidden items, so the result can be shorter than
    // OrbitPhone: after a list with the single name D there are two items but one caption.
    QStringList visiblePhones() const
    {
        QStringList out;
        for (MenuItem *item : std::as_const(w->OrbitPhone)) {
            if (item->isVisible())
                out << item->caption();
        }
        return out;
    }
    // Gives the index of the first checked item, counted from 0, or -1 if none is checked.
    // Visibility plays no part.
    int checkedPhone() const
    {
        for (int i = 0; i < w->OrbitPhone.size(); ++i) {
            if (w->OrbitPhone[i]->isChecked())
                return i;
        }
        return -1;
    }
};

} // namespace

// Each test builds its own OrbitConsole, so phone lists, timers and show data do not carry over
// from one test to the next.
class LinkOrbitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void podTypeFourAsksForThePhoneSets();
    void phoneSetLists();
    void chosenPhoneSetKeepsItsMarkWhileListed();
    void emptyListHidesTheMenu();
    void notices();
    void shutdownNotice_data();
    void shutdownNotice();
    void showData();
};

void LinkOrbitTest::podTypeFourAsksForThePhoneSets()
{
    OrbitConsole c;
    QVERIFY(c.start());
    Cuebird &w = *c.w;
    QCOMPARE(w.GetPhones->interval(), 100);
    QVERIFY(w.GetPhones->isSingleShot());
    // Read in order: start mark 04 04, kind 11, line FF, group 01, alt info FF, console 00, bank
    // FF, Size 00 00 for an empty Buffer, end mark 05 05.
    QVERIFY(c.server.raw().contains(QByteArray::fromHex("040411FF01FF00FF00000505")));
    // Asked for after the burst, once the Pod type was in.
    const QList<CommandPacket> sent = c.server.packets();
    // -1 stands for not found. The loop keeps the first ModeNotice but the last phone-set request,
    // so phones > mode together with mode >= 0 also proves that a request was found.
    qsizetype mode = -1, phones = -1;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (sent.at(i).kind() == PacketKind::ModeNotice && mode < 0)
            mode = i;
        if (sent.at(i).kind() == PacketKind::OrbitPhoneListRequest)
            phones = i;
    }
    QVERIFY(mode >= 0 && phones > mode);
    QCOMPARE(c.server.all(PacketKind::OrbitPhoneListRequest).size(), 1);
    QVERIFY(w.OrbitPhoneMenu->isVisible());
    QVERIFY(!w.MitelOption->isVisible());
    QVERIFY(w.ServerShowData->isVisible());
    QVERIFY(!w.RemoteNext->isEnabled());
}

void LinkOrbitTest::phoneSetLists()
{
    OrbitConsole c;
    QVERIFY(c.start());
    Cuebird &w = *c.w;

    // The literals are split because a hex escape takes in all hex digits that follow it: "\x03B"
    // would be the one character 3B instead of character 3 and a B.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "A\x03"
                                                      "B\x03"
                                                      "C\x03"));
    QCOMPARE(w.OrbitPhone.size(), 3);
    QCOMPARE(c.visiblePhones(), (QStringList{"A", "B", "C"}));
    // With nothing chosen by the test, the first set carries the mark, and its name ends the
    // window title.
    QCOMPARE(c.checkedPhone(), 0);
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("Orbit Studio      A")));

    // One name after three leaves two items, the second hidden. Code that walks OrbitPhone must
    // therefore check visibility and not take its size for the number of listed sets.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "D\x03"));
    QCOMPARE(w.OrbitPhone.size(), 2);
    QCOMPARE(c.visiblePhones(), QStringList{"D"});
    QVERIFY(!w.OrbitPhone[1]->isVisible());
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("      D")));

    // The second item, hidden by the list before, has to come back with its new caption.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "A\x03"
                                                      "B\x03"));
    QCOMPARE(w.OrbitPhone.size(), 2);
    QCOMPARE(c.visiblePhones(), (QStringList{"A", "B"}));
    QVERIFY(w.OrbitPhoneMenu->isVisible());

    // A last name without its character 3 is taken as it is.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "E\x03"
                                                      "F"));
    QCOMPARE(c.visiblePhones(), (QStringList{"E", "F"}));
}

void LinkOrbitTest::chosenPhoneSetKeepsItsMarkWhileListed()
{
    OrbitConsole c;
    QVERIFY(c.start());
    Cuebird &w = *c.w;
    // ConsoleNumber counts from 0, so 2 means the third name, C. It is set before the list
    // arrives, as the mark is placed while the list is handled.
    w.state().ConsoleNumber = 2;
    // The last of three: listed, so it keeps its mark.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "A\x03"
                                                      "B\x03"
                                                      "C\x03"));
    QCOMPARE(c.checkedPhone(), 2);
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("      C")));
    // No longer listed: the first gets the mark, the chosen number stays.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "A\x03"
                                                      "B\x03"));
    QCOMPARE(c.checkedPhone(), 0);
    QCOMPARE(w.state().ConsoleNumber, qint16(2));
    // Index 1 lies within a list of two, so this time B gets the mark and the title.
    w.state().ConsoleNumber = 1;
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "A\x03"
                                                      "B\x03"));
    QCOMPARE(c.checkedPhone(), 1);
    QVERIFY(w.windowTitle().endsWith(QStringLiteral("      B")));
}

void LinkOrbitTest::emptyListHidesTheMenu()
{
    OrbitConsole c;
    QVERIFY(c.start());
    Cuebird &w = *c.w;
    // Three names are loaded first, so that there are captions and a mark for the empty list to
    // leave alone.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "A\x03"
                                                      "B\x03"
                                                      "C\x03"));
    // An empty Buffer hides only the menu as a whole. The items keep their captions, their own
    // visibility and the mark on the first.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, QByteArray()));
    QVERIFY(!w.OrbitPhoneMenu->isVisible());
    QCOMPARE(c.visiblePhones(), (QStringList{"A", "B", "C"}));
    QCOMPARE(c.checkedPhone(), 0);
    // A list after it fills the items but leaves the menu hidden.
    QVERIFY(c.sendAndSync(PacketKind::OrbitPhoneList, "X\x03"
                                                      "Y\x03"));
    QCOMPARE(c.visiblePhones(), (QStringList{"X", "Y"}));
    QVERIFY(!w.OrbitPhoneMenu->isVisible());
}

void LinkOrbitTest::notices()
{
    OrbitConsole c;
    QVERIFY(c.start());
    QVERIFY(c.sendAndSync(PacketKind::ServerNotice, "Studio B goes live at 9"));
    QCOMPARE(c.console.message(), QStringLiteral("Studio B goes live at 9"));
    // Shown as text, never as markup.
    QVERIFY(c.sendAndSync(PacketKind::ServerNotice, "<b>Caf\xE9</b>"));
    // Byte E9 comes out as U+00E9, so the text is decoded from the Windows character set, while
    // the tags stay in it as plain characters.
    QCOMPARE(c.console.message(), QStringLiteral("<b>Caf\u00E9</b>"));
    QVERIFY(c.server.hasConsole());
}

// The first column is the number the server sends, the second the timer interval expected in
// milliseconds. The interval is not simply the number times 1000: 0 gives 5000 and 6 gives 1000.
void LinkOrbitTest::shutdownNotice_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("delay");
    QTest::newRow("6: one second") << 6 << 1000;
    QTest::newRow("0: five seconds") << 0 << 5000;
    QTest::newRow("61: a minute") << 61 << 60000;
}

// Follows the shut-down in two stages. The notice shows its text and starts the timer with the
// link still up; when the timer fires, the console itself closes the link and replaces the
// message.
void LinkOrbitTest::shutdownNotice()
{
    QFETCH(int, seconds);
    QFETCH(int, delay);
    OrbitConsole c;
    QVERIFY(c.start());
    Cuebird &w = *c.w;
    // The number travels in the one-byte alt info field of the header, the text in the Buffer.
    QVERIFY(c.sendAndSync(PacketKind::ShutdownNotice, "Server going down", quint8(seconds)));
    QCOMPARE(c.console.message(), QStringLiteral("Server going down"));
    QVERIFY(w.ShutDownTimer->isActive());
    // This has to be compared before the interval is shortened below, or it would read 100 for the
    // two longer rows.
    QCOMPARE(w.ShutDownTimer->interval(), delay);
    QCOMPARE(w.Winsock1->state(), int(Winsock::sckConnected));
    // The test does not wait out the long delays.
    if (delay > 1000)
        w.ShutDownTimer->setInterval(100);

    QVERIFY(c.server.waitForDisconnect());
    // The server can see the link close before the console has changed its message, so this polls
    // instead of comparing once. The socket and timer are checked after it for the same reason.
    QTRY_COMPARE(c.console.message(),
                 QStringLiteral("Cuebird has disconnected from the server because the server "
                                "is shutting down."));
    QCOMPARE(w.Winsock1->state(), int(Winsock::sckClosed));
    QVERIFY(!w.ShutDownTimer->isActive());
    // The link's marks stay as they are.
    QVERIFY(w.WinsockMenu->isChecked());
}

void LinkOrbitTest::showData()
{
    OrbitConsole c;
    QVERIFY(c.start());
    ConsoleState &s = c.w->state();
    // Recording has to be on before the faulty packet is sent, since its trace is looked up at the
    // end.
    c.console.harness().recordTraces();
    QVERIFY(c.sendAndSync(PacketKind::ShowDataPush, "10:00:00\x03"
                                                    "10:59:30\x03"
                                                    "Hour one\x03"));
    QCOMPARE(s.ShowDataStart, QByteArray("10:00:00"));
    QCOMPARE(s.ShowDataEnd, QByteArray("10:59:30"));
    QCOMPARE(s.ShowDataText, QByteArray("Hour one"));
    // Three end characters with nothing before them are three valid empty fields, so the stored
    // values are cleared instead of kept.
    QVERIFY(c.sendAndSync(PacketKind::ShowDataPush, "\x03\x03\x03"));
    QCOMPARE(s.ShowDataStart, QByteArray());
    QCOMPARE(s.ShowDataText, QByteArray());
    // Two fields only: the two are stored, the third fails the packet.
    QVERIFY(c.sendAndSync(PacketKind::ShowDataPush, "11:00:00\x03"
                                                    "11:30:00\x03"
                                                    "Hour two"));
    QCOMPARE(s.ShowDataStart, QByteArray("11:00:00"));
    QCOMPARE(s.ShowDataEnd, QByteArray("11:30:00"));
    // The text was already emptied by the packet before, so an empty value here shows that "Hour
    // two", which lacks its character 3, was not stored.
    QCOMPARE(s.ShowDataText, QByteArray());
    // The error ends the handling of this one packet and is traced under the name of the receive
    // timer's handler.
    QVERIFY(c.console.harness().traces().contains(
        QStringLiteral("Cuebird_WinsTimer_Timer Error - Show data without its three fields")));
}

QTEST_MAIN(LinkOrbitTest)
#include "tst_linkorbit.moc"
