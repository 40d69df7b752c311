/*
 * Pins down, with Qt Test tables, how raw bytes and numbers from the server become a group number,
 * enabled menu entries, rights and a delay. A function ending in _data fills a table, and the slot
 * of the same name then runs once per row, passing the row's input to a free function and
 * comparing its result. The tests keep no state between rows, so they can run singly or in any
 * order. The tables also fix the borders between neighbouring cases, such as an empty field
 * against one not closed.
 */
#include "console/link/allowedgroups.h"
#include "console/link/profilegroup.h"
#include "console/link/rightsrule.h"
#include "console/link/shutdowndelay.h"

#include <QTest>

// The rules the replies of the server are read by: the profile's preferred group, the allowed
// groups of a 146, the rights put in force, the delay of a shutdown notice.

namespace {
// The 43 flag characters that open every stored profile.
const QByteArray Flags = QByteArray(43, '1');
} // namespace

class TestLinkReplies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extractMessageGroup_data();
    void extractMessageGroup();
    void profileGroupRange_data();
    void profileGroupRange();
    void allowedGroups_data();
    void allowedGroups();
    void loginRights_data();
    void loginRights();
    void accessRights_data();
    void accessRights();
    void noRightsHasEveryBitClear();
    void shutdownDelay_data();
    void shutdownDelay();
};

// The fields after the flags are closed by character 3. With fewer than three closed fields the
// rows expect 0, while a tail with no field at all gives -1. The literals are split after \x03
// because a hex escape takes every hex digit that follows: "\x032" would be the single character
// 0x32, not character 3 and a 2.
void TestLinkReplies::extractMessageGroup_data()
{
    QTest::addColumn<QByteArray>("profileTail");
    QTest::addColumn<int>("group");
    QTest::newRow("empty") << QByteArray() << -1;
    QTest::newRow("flags only") << Flags << -1;
    QTest::newRow("exactly one character 3") << Flags + "600\x03" << 0;
    QTest::newRow("one character 3, more text") << Flags + "600\x03"
                                                           "800"
                                                << 0;
    QTest::newRow("two characters 3, no third") << Flags + "600\x03"
                                                           "800\x03"
                                                << 0;
    QTest::newRow("third field not closed") << Flags + "600\x03"
                                                       "800\x03"
                                                       "2"
                                            << 0;
    // The third field is closed but holds nothing, which gives -1; the row above, with text but no
    // closing character, gives 0.
    QTest::newRow("third field empty") << Flags + "600\x03"
                                                  "800\x03\x03"
                                       << -1;
    QTest::newRow("digit 2") << Flags + "600\x03"
                                        "800\x03"
                                        "2\x03"
                             << 2;
    QTest::newRow("digit 4 and a letter") << Flags + "600\x03"
                                                     "800\x03"
                                                     "4x\x03"
                                          << 4;
    // Blanks before the number are skipped, and a fourth field changes nothing.
    QTest::newRow("leading blanks") << Flags + "600\x03"
                                               "800\x03  7\x03"
                                               "rest\x03"
                                    << 7;
    QTest::newRow("no digits") << Flags + "600\x03"
                                          "800\x03"
                                          "abc\x03"
                               << 0;
    // Rounding half up would give 3 here.
    QTest::newRow("half rounds to even") << Flags + "600\x03"
                                                    "800\x03"
                                                    "2.5\x03"
                                         << 2;
    // A number too large for 16 bits gives 0; it is neither clipped nor wrapped (99999 - 65536
    // would be 34463).
    QTest::newRow("beyond 16 bits") << Flags + "600\x03"
                                               "800\x03"
                                               "99999\x03"
                                    << 0;
}

void TestLinkReplies::extractMessageGroup()
{
    // QFETCH finds a column by its name and type at run time, so both must match addColumn
    // exactly.
    QFETCH(QByteArray, profileTail);
    QFETCH(int, group);
    QCOMPARE(ExtractMessageGroup(profileTail), group);
}

// Both edges of 1 to 255 are tested from either side. The -1 and 0 that ExtractMessageGroup gives
// for unusable profiles fall outside, so neither is acted on.
void TestLinkReplies::profileGroupRange_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("acted");
    QTest::newRow("none") << -1 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("255") << 255 << true;
    QTest::newRow("256") << 256 << false;
    QTest::newRow("negative") << -7 << false;
}

void TestLinkReplies::profileGroupRange()
{
    QFETCH(int, group);
    QFETCH(bool, acted);
    QCOMPARE(IsProfileGroup(group), acted);
}

void TestLinkReplies::allowedGroups_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<bool>>("enabled");
    // The result has one flag per caption, in this order. The empty third caption shows when an
    // empty name comes out of the buffer.
    const QStringList menu{QStringLiteral("Studio A"), QStringLiteral("Studio B"), QString(),
                           QStringLiteral("News")};
    QTest::newRow("empty Buffer") << QByteArray() << menu
                                  << QList<bool>{false, false, false, false};
    // Without any character 3 nothing is enabled, although the text equals the first caption.
    QTest::newRow("one name without its character 3")
        << QByteArray("Studio A") << menu << QList<bool>{false, false, false, false};
    // Splitting at character 3 gives "Studio A" and an empty piece, which matches the empty
    // caption at index 2.
    QTest::newRow("one name: the trailing empty name enables the empty caption")
        << QByteArray("Studio A\x03") << menu << QList<bool>{true, false, true, false};
    QTest::newRow("letter case ignored")
        << QByteArray("studio b\x03NEWS\x03") << menu << QList<bool>{false, true, true, true};
    // The last piece is "Weather", not an empty one, so index 2 stays false.
    QTest::newRow("last name not closed, unknown names ignored")
        << QByteArray("Studio A\x03Weather") << menu << QList<bool>{true, false, false, false};
    // Byte E9 is a small e with acute accent in Latin-1 and must match the capital in the caption,
    // so the bytes are decoded before letter case is ignored.
    QTest::newRow("single-byte text")
        << QByteArray("Caf\xE9\x03")
        << QStringList{QStringLiteral("CAF\u00C9"), QStringLiteral("x")}
        << QList<bool>{true, false};
    QTest::newRow("no menu items") << QByteArray("A\x03"
                                                 "B\x03")
                                   << QStringList() << QList<bool>();
}

void TestLinkReplies::allowedGroups()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, enabled);
    QCOMPARE(AllowedStudioGroups(buffer, captions), enabled);
}

void TestLinkReplies::loginRights_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("inForce");
    QTest::addColumn<bool>("refusal");
    // 24 hex digits make 12 bytes, the length of NoRights().
    const QByteArray rights = QByteArray::fromHex("FF00FF007F00CF00000F0000");
    QTest::newRow("open server") << QByteArray("XX") << QByteArray() << false;
    QTest::newRow("blocked group") << QByteArray("ZZZZZZZZZZZZ") << NoRights() << true;
    QTest::newRow("unknown group") << QByteArray("AAAAAAAAAAAA") << NoRights() << true;
    // These are twelve letters F (0x46 each), not bytes of set bits. They clear the rights as the
    // two markers above do, but do not count as a refusal.
    QTest::newRow("no rights") << QByteArray("FFFFFFFFFFFF") << NoRights() << false;
    QTest::newRow("refused login") << QByteArray() << QByteArray() << false;
    QTest::newRow("rights") << rights << rights << false;
    // A marker counts only at its full length; three letters Z pass through unchanged.
    QTest::newRow("short marker-like value") << QByteArray("ZZZ") << QByteArray("ZZZ") << false;
}

void TestLinkReplies::loginRights()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, inForce);
    QFETCH(bool, refusal);
    QCOMPARE(LoginRightsInForce(received), inForce);
    QCOMPARE(IsGroupRefusal(received), refusal);
}

void TestLinkReplies::accessRights_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<QByteArray>("inForce");
    const QByteArray rights = QByteArray::fromHex("FF00FF007F00CF00000F0000");
    // An empty answer means no rights here, whereas LoginRightsInForce leaves it empty.
    QTest::newRow("user not found") << QByteArray() << NoRights();
    QTest::newRow("blocked group") << QByteArray("ZZZZZZZZZZZZ") << NoRights();
    QTest::newRow("unknown group") << QByteArray("AAAAAAAAAAAA") << NoRights();
    QTest::newRow("no rights") << QByteArray("FFFFFFFFFFFF") << NoRights();
    QTest::newRow("rights") << rights << rights;
}

void TestLinkReplies::accessRights()
{
    QFETCH(QByteArray, received);
    QFETCH(QByteArray, inForce);
    QCOMPARE(AccessRightsInForce(received), inForce);
}

// The rights tables compare against NoRights() itself, so its actual value is checked here.
void TestLinkReplies::noRightsHasEveryBitClear()
{
    const QByteArray none = NoRights();
    // The loop below would pass on an empty array, so the length is checked first.
    QCOMPARE(none.size(), 12);
    for (char byte : none)
        QCOMPARE(int(uchar(byte)), 0);
}

// The rows fit three ranges: up to 5 gives 5000, 6 to 60 gives (seconds - 5) * 1000, so 32 gives
// 27000, and above 60 gives 60000. The result therefore drops between 5 and 6 and jumps from 55000
// to 60000 between 60 and 61.
void TestLinkReplies::shutdownDelay_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("delay");
    QTest::newRow("0") << 0 << 5000;
    QTest::newRow("5") << 5 << 5000;
    QTest::newRow("6") << 6 << 1000;
    QTest::newRow("32") << 32 << 27000;
    QTest::newRow("45") << 45 << 40000;
    QTest::newRow("60") << 60 << 55000;
    QTest::newRow("61") << 61 << 60000;
    QTest::newRow("255") << 255 << 60000;
}

void TestLinkReplies::shutdownDelay()
{
    QFETCH(int, seconds);
    QFETCH(int, delay);
    // The cast keeps only the low byte, so rows must stay within 0 to 255; 256 would test 0
    // instead.
    QCOMPARE(ShutdownDelay(quint8(seconds)), delay);
}

// No application object is created, so a test added here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TestLinkReplies)
#include "tst_linkreplies.moc"
