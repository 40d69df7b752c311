// The pure rules of the console's modes, rights, hot keys and dial pad: what each rights bit
// reaches, the dial codes, the key codes the hot keys read, and the packets for the phone
// system's server.
#include "common/commandpacket.h"
#include "console/calls/dialcodes.h"
#include "console/calls/hotkeyfilter.h"
#include "console/calls/rightstable.h"
#include "console/link/requestpackets.h"

#include <QTest>

// Qt Test runs these private slots one by one. Where a slot has a partner ending in _data, the
// partner fills a table first and the slot then runs once per row, fetching the columns by name,
// so the two must agree on names and types. The tests share no state: each builds the gate, key
// list or packet it needs. Where a rule can answer with no value, the checks swap in a number such
// as -1 or -99 that no valid row expects.
class CallModeRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rightsTableOrder();
    void rightsGate_data();
    void rightsGate();
    void gateKeepsItsValueForOtherLengths();
    void dialCodes_data();
    void dialCodes();
    void dialLineRow_data();
    void dialLineRow();
    void dialKeys();
    void hotKeyCodes_data();
    void hotKeyCodes();
    void packets_data();
    void packets();
    void burstEndsWithTheModeNotice();
};

void CallModeRulesTest::rightsTableOrder()
{
    // The item's number doubles as its row index, which is what lets the later tests walk all
    // items by casting 0 to RightsItemCount - 1. A new right therefore has to enter the enum and
    // the table at the same place.
    const QList<RightsRow> &table = RightsTable();
    QCOMPARE(table.size(), RightsItemCount);
    // Walked top to bottom: character, then bit.
    for (qsizetype i = 1; i < table.size(); ++i) {
        const RightsRow &a = table.at(i - 1);
        const RightsRow &b = table.at(i);
        // The order is strict, so two items can never share one bit of one character.
        QVERIFY(a.character < b.character || (a.character == b.character && a.bit < b.bit));
        QCOMPARE(int(b.item), int(i));
    }
    // The characters the console does not read.
    for (const RightsRow &row : table) {
        QVERIFY((QList<int>{1, 3, 5, 7, 8, 11}).contains(row.character));
        // These unread bits explain the default string: character 5 is 7F and character 11 is 0F,
        // yet their clear high bits refuse nothing.
        QVERIFY(row.character != 5 || row.bit != 8);
        QVERIFY(row.character != 11 || row.bit <= 4);
    }
}

void CallModeRulesTest::rightsGate_data()
{
    QTest::addColumn<QByteArray>("rights");
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<bool>("leavePassive");

    using I = RightsItem;
    // Characters count from 1 and bit 1 is the lowest. Character 7 is CF, binary 1100 1111, so
    // bits 5 and 6 are clear and the two forcing items are refused.
    const QByteArray defaults = QByteArray::fromHex("FF00FF007F00CFFF00000F00");
    QTest::newRow("server defaults: all but the two forcing bits")
        << defaults << QList<int>{int(I::ForcePassiveOn), int(I::ForcePassiveOff)} << true;
    // Character 8 goes from FF to EE, clearing bits 1 and 5, and character 11 from 0F to 07,
    // clearing bit 4. Those three bits account for the three extra refusals.
    QTest::newRow("DIAL, producer and remote next off")
        << QByteArray::fromHex("FF00FF007F00CFEE00000700")
        << QList<int>{int(I::ForcePassiveOn), int(I::ForcePassiveOff), int(I::ScreenerMode),
                      int(I::RemoteNext), int(I::Dial)}
        << true;
    // DF sets bit 5 of character 7 but leaves bit 6 clear: forced on without forced off, so
    // passive may not be left. With FF, in the next row, both are set and leaving is allowed
    // again.
    QTest::newRow("passive forced on holds it") << QByteArray::fromHex("FF00FF007F00DFFF00000F00")
                                                << QList<int>{int(I::ForcePassiveOff)} << false;
    QTest::newRow("forced on and off again")
        << QByteArray::fromHex("FF00FF007F00FFFF00000F00") << QList<int>{} << true;
    QList<int> all;
    for (int i = 0; i < RightsItemCount; ++i)
        all << i;
    QTest::newRow("no rights: twelve characters of code 0") << QByteArray(12, '\0') << all << false;
    // Character 11 bit 1 clear takes automatic data entry with it.
    QTest::newRow("no caller data entry")
        << QByteArray::fromHex("FF00FF007F00CFFF00000E00")
        << QList<int>{int(I::AutoDataEntry), int(I::ForcePassiveOn), int(I::ForcePassiveOff),
                      int(I::DataEntryAllowed)}
        << true;
}

void CallModeRulesTest::rightsGate()
{
    QFETCH(QByteArray, rights);
    QFETCH(QList<int>, refused);
    QFETCH(bool, leavePassive);
    RightsGate gate;
    // Before the first fill a gate allows every item.
    for (int i = 0; i < RightsItemCount; ++i)
        QVERIFY(gate.allows(RightsItem(i)));
    gate.fill(rights);
    // Every item is compared, not just the refused ones, so a bit that wrongly shuts off a
    // neighbour fails too.
    for (int i = 0; i < RightsItemCount; ++i)
        QCOMPARE(gate.allows(RightsItem(i)), !refused.contains(i));
    QCOMPARE(gate.allowsLeavingPassive(), leavePassive);
}

void CallModeRulesTest::gateKeepsItsValueForOtherLengths()
{
    RightsGate gate;
    // Starts from all refused, so that if one of the wrong-length strings of set bits below were
    // taken over, the item checked afterwards would turn allowed.
    gate.fill(QByteArray(12, '\0'));
    gate.fill(QByteArray(11, '\xff'));
    gate.fill(QByteArray(13, '\xff'));
    gate.fill(QByteArray());
    QVERIFY(!gate.allows(RightsItem::AboutCuebird));
    // Bits run from 1 to 8. A number outside that range reads as not set, even in a byte with all
    // bits on.
    QVERIFY(!RightsBit(0xff, 0));
    QVERIFY(!RightsBit(0xff, 9));
    QVERIFY(RightsBit(0x80, 8));
    QVERIFY(!RightsBit(0x7f, 8));
}

void CallModeRulesTest::dialCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("talent");
    QTest::addColumn<bool>("producer");
    QTest::addColumn<bool>("phone1");
    QTest::addColumn<int>("podType");
    QTest::addColumn<QByteArray>("code");

    QTest::newRow("talent 0") << 0 << true << false << true << 2 << QByteArray("T00");
    // Only key 0 differs on Pod type 3. T10 is free for it because * and # take 11 and 12, one
    // above their key numbers.
    QTest::newRow("talent 0 on a 6-line Pod")
        << 0 << true << false << true << 3 << QByteArray("T10");
    QTest::newRow("talent 5") << 5 << true << false << true << 1 << QByteArray("T05");
    QTest::newRow("talent 9") << 9 << true << false << true << 3 << QByteArray("T09");
    QTest::newRow("talent *") << 10 << true << false << true << 2 << QByteArray("T11");
    QTest::newRow("talent #") << 11 << true << false << true << 2 << QByteArray("T12");
    // The producer's number is the talent's plus 20, and the letter names the phone: P for phone
    // 1, O for phone 2. Key * gives 11 + 20, hence O31 below.
    QTest::newRow("phone 1, 0") << 0 << false << true << true << 2 << QByteArray("P20");
    QTest::newRow("phone 1, 7") << 7 << false << true << true << 2 << QByteArray("P27");
    QTest::newRow("phone 2, *") << 10 << false << true << false << 2 << QByteArray("O31");
    QTest::newRow("phone 2, #") << 11 << false << true << false << 1 << QByteArray("O32");
    // Pod type 4 sends the producer's key number unshifted, so * is Z10 and not Z11, and the phone
    // makes no difference. Talent keeps the T codes there.
    QTest::newRow("Orbit 0") << 0 << false << true << true << 4 << QByteArray("Z00");
    QTest::newRow("Orbit 9") << 9 << false << true << false << 4 << QByteArray("Z09");
    QTest::newRow("Orbit *") << 10 << false << true << true << 4 << QByteArray("Z10");
    QTest::newRow("Orbit #") << 11 << false << true << true << 4 << QByteArray("Z11");
    QTest::newRow("talent on Orbit") << 3 << true << false << true << 4 << QByteArray("T03");
    QTest::newRow("no key") << 12 << true << false << true << 2 << QByteArray();
}

void CallModeRulesTest::dialCodes()
{
    QFETCH(int, key);
    QFETCH(bool, talent);
    QFETCH(bool, producer);
    QFETCH(bool, phone1);
    QFETCH(int, podType);
    QFETCH(QByteArray, code);
    QCOMPARE(DialCode(key, talent, producer, phone1, podType), code);
}

void CallModeRulesTest::dialLineRow_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("row");
    // The row is the number in the entry less one.
    QTest::newRow("Line 3") << "Line 3" << 2;
    QTest::newRow("Line 12") << "Line 12" << 11;
    QTest::newRow("Line 1") << "Line 1" << 0;
    QTest::newRow("empty") << "" << -99;
    QTest::newRow("no number") << "Line" << -99;
}

void CallModeRulesTest::dialLineRow()
{
    QFETCH(QString, entry);
    QFETCH(int, row);
    // The fallback is -99 because -1 could pass for a row worked out from a line number of 0.
    QCOMPARE(DialLineRow(entry).value_or(-99), row);
}

void CallModeRulesTest::dialKeys()
{
    QCOMPARE(DialKeyFor('0').value_or(-1), 0);
    QCOMPARE(DialKeyFor('9').value_or(-1), 9);
    QCOMPARE(DialKeyFor('*').value_or(-1), 10);
    QCOMPARE(DialKeyFor('#').value_or(-1), 11);
    QVERIFY(!DialKeyFor('a'));
    QVERIFY(!DialKeyFor('\r'));
    QCOMPARE(DialKeyCharacter(10), '*');
    QCOMPARE(DialKeyCharacter(11), '#');
    QCOMPARE(DialKeyCharacter(4), '4');
    // The line number is padded to two digits and sent as given, without adding one.
    QCOMPARE(LineCommand('N', 2), QByteArray("N02"));
    QCOMPARE(LineCommand('C', 11), QByteArray("C11"));
    // A telephone's keypad, each key in a place of its own: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
    QList<int> keyAt(12, -1);
    for (int key = 0; key < 12; ++key) {
        const int place = DialKeyPlace(key);
        // The range test comes first so that the lookup cannot run past the list. The -1 test
        // catches two keys claiming one place.
        QVERIFY(place >= 0 && place < 12 && keyAt.at(place) == -1);
        keyAt[place] = key;
    }
    // Read by place: * (key 10) sits at 9, 0 at 10 and # (key 11) at 11.
    QCOMPARE(keyAt, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 11}));
    QCOMPARE(DialKeyPlace(12), -1);
    QCOMPARE(DialKeyPlace(-1), -1);
}

void CallModeRulesTest::hotKeyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shift");
    // Function keys count up from F2 as 113, so F7 is 118. Letters and digits use their character
    // codes, with letters always as capitals.
    QTest::newRow("F2") << int(Qt::Key_F2) << 0 << 113 << 0;
    QTest::newRow("F7 with Ctrl") << int(Qt::Key_F7) << int(Qt::ControlModifier) << 118 << 2;
    QTest::newRow("a") << int(Qt::Key_A) << 0 << 65 << 0;
    QTest::newRow("Shift+Z") << int(Qt::Key_Z) << int(Qt::ShiftModifier) << 90 << 1;
    QTest::newRow("3") << int(Qt::Key_3) << 0 << 51 << 0;
    // The shift value is a sum: Shift 1, Ctrl 2, Alt 4. Here 1 + 2 gives 3.
    QTest::newRow("Ctrl+Shift+0") << int(Qt::Key_0) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << 48 << 3;
    // With Shift held, Qt may report the typed sign instead of the digit, so the sign has to lead
    // back to its digit key.
    QTest::newRow("Shift+1 as typed: !")
        << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 49 << 1;
    QTest::newRow("Shift+0 as typed: )")
        << int(Qt::Key_ParenRight) << int(Qt::ShiftModifier) << 48 << 1;
    QTest::newRow("Alt+5") << int(Qt::Key_5) << int(Qt::AltModifier) << 53 << 4;
    // The keypad modifier rules a digit out as a hot key and adds nothing to the shift value.
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << -1 << 0;
    QTest::newRow("! without Shift") << int(Qt::Key_Exclam) << 0 << -1 << 0;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << -1 << 0;
}

void CallModeRulesTest::hotKeyCodes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, code);
    QFETCH(int, shift);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    QCOMPARE(HotKeyCode(key, mods).value_or(-1), code);
    QCOMPARE(HotKeyShift(mods), shift);
}

void CallModeRulesTest::packets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("mode notice, talent, group 1") << BuildPacket(ModeNoticePacket(1, 0, false))
                                                  << QByteArray::fromHex("040412FF0100"
                                                                         "00FF00000505");
    // Byte 5 is the group, byte 6 is 1 for producer and 0 for talent, and byte 7 is the console.
    QTest::newRow("mode notice, producer, group 3, console 2")
        << BuildPacket(ModeNoticePacket(3, 2, true))
        << QByteArray::fromHex("040412FF0301"
                               "02FF00000505");
    QTest::newRow("phone set 1 of group 3") << BuildPacket(OrbitPhoneSelectPacket(3, 1))
                                            << QByteArray::fromHex("040414FF0301"
                                                                   "01FF00000505");
    QTest::newRow("dial release, line 0 on Main") << BuildPacket(DialReleasePacket(0, 1, 0, 0))
                                                  << QByteArray::fromHex("040410000100"
                                                                         "000000000505");
    // The line goes into byte 4 unchanged, and the last argument, 255, into byte 8 as FF.
    QTest::newRow("dial release, producer line 4, console 2")
        << BuildPacket(DialReleasePacket(4, 2, 2, 255))
        << QByteArray::fromHex("040410040202"
                               "02FF00000505");
}

void CallModeRulesTest::packets()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, bytes);
    // The whole packet is compared, so a change to the opening 0404 or closing 0505 fails as well.
    QCOMPARE(packet, bytes);
}

void CallModeRulesTest::burstEndsWithTheModeNotice()
{
    const QList<CommandPacket> burst = RegistrationBurst(2, 1, true, false);
    // The closing notice must carry the same group, console and producer flag that the burst was
    // asked for. The packets before it are not checked here.
    QCOMPARE(BuildPacket(burst.last()), BuildPacket(ModeNoticePacket(2, 1, true)));
}

// The guiless main creates only a core application, so the test runs without a display. The moc
// include after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(CallModeRulesTest)
#include "tst_callmoderules.moc"
