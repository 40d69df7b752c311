// The console artwork drawn at build time: every skin of the Artwork folder and every picture
// built into the main window's design loads at its exact size, and a second run of the
// generator writes the same bytes.

#include "tools/artgen/consoleart.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Skins are read as files below LH_BUILD_DIR, the other pictures from the resources linked into
// the test. The two tables below serve twice: the load tests check that what they list is there at
// its size, and the "exactly" tests that nothing else is. Qt Test runs a slot's `_data` partner
// first, to supply its rows.
class TestArtgen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void skins_data();
    void skins();
    void artworkFolderHoldsExactlyTheSkins();
    void builtins_data();
    void builtins();
    void resourceHoldsExactlyTheBuiltins();
    void shortBandsAreTheTemplates_data();
    void shortBandsAreTheTemplates();
    void faceStatesDiffer_data();
    void faceStatesDiffer();
    void inscriptionsStandOnClearGround_data();
    void inscriptionsStandOnClearGround();
    void secondRunWritesTheSameBytes();

private:
    // Set by initTestCase(), which Qt Test runs ahead of the test functions; they build their
    // paths from it.
    QString buildDir;
};

namespace {

// A picture's name without its suffix: the users add ".jpg" for a skin and ".png" for a built-in
// picture.
struct Named {
    QString name;
    QSize size;
};

QList<Named> skinTable()
{
    QList<Named> table;
    for (const QString &finish : {QStringLiteral("M"), QStringLiteral("G")}) {
        table.append({"10T" + finish, QSize(620, 240)});
        table.append({"19T" + finish, QSize(794, 548)});
        table.append({"20T" + finish, QSize(794, 548)});
        table.append({"10B" + finish, QSize(620, 200)});
        // From 11 to 20 the height falls by 21 pixels with each step, the height of one DataRow
        // picture: 11 gives 522 - 231 = 291, 18 gives 144 and 20 gives 102. The width changes
        // between 18 (678) and 19 (794). So "15BG" is 678 by 207.
        for (int n = 11; n <= 20; ++n)
            table.append(
                {QString::number(n) + "B" + finish, QSize(n <= 18 ? 678 : 794, 522 - 21 * n)});
    }
    return table;
}

// A picture added to or taken out of the resource needs the same change here, or
// resourceHoldsExactlyTheBuiltins() fails. Sizes cannot be inferred from a sibling:
// GreyScreenBottom is one pixel lower than BlackScreenBottom, and the two LowCover pictures differ
// both ways.
const QList<Named> builtinTable = {
    {"Center1Up", {90, 21}},
    {"Center1Down", {90, 21}},
    {"CenterDisabled", {90, 21}},
    {"ButtonRightUp", {90, 21}},
    {"ButtonRightDown", {90, 21}},
    {"ButtonRightDisabled", {90, 21}},
    {"SetupUp", {50, 21}},
    {"SetupDown", {50, 21}},
    {"DropSmallUp", {25, 21}},
    {"DropSmallDown", {25, 21}},
    {"DropSmallDisabled", {25, 21}},
    {"DropLargeUp", {50, 21}},
    {"DropLargeDown", {50, 21}},
    {"DropLargeDisabled", {50, 21}},
    {"KappaNormUp", {25, 21}},
    {"KappaNormDown", {25, 21}},
    {"KappaDisabledNorm", {25, 21}},
    {"DataRowWhite", {516, 21}},
    {"DataRowGreen", {516, 21}},
    {"DataRowRed", {516, 21}},
    {"DataRowWhiteShort", {516, 21}},
    {"DataRowGreenShort", {516, 21}},
    {"DataRowRedShort", {516, 21}},
    {"DataRowWhiteLong", {585, 21}},
    {"DataRowGreenLong", {585, 21}},
    {"DataRowRedLong", {585, 21}},
    {"MarkWhite", {5, 5}},
    {"MarkRed", {5, 5}},
    {"MarkGreen", {5, 5}},
    {"BlueIcon", {16, 6}},
    {"GreenIcon", {16, 6}},
    {"RedIcon", {16, 6}},
    {"YellowIcon", {16, 6}},
    {"BlackScreenTop", {620, 240}},
    {"GreyScreenTop", {620, 240}},
    {"BlackScreenBottom", {620, 200}},
    {"GreyScreenBottom", {620, 199}},
    {"LowCoverMetal", {107, 152}},
    {"LowCoverGrey", {108, 154}},
    {"ShowClockFace", {95, 121}},
    {"TimeClockFace", {95, 121}},
    {"RedClock", {80, 81}},
    {"HoldInscription", {21, 6}},
    {"DropInscription", {21, 6}},
};

QString builtinPath(const QString &name)
{
    return QStringLiteral(":/builtins/") + name + QStringLiteral(".png");
}

// QImage's comparison takes the pixel format into account, so all pictures are brought to one
// format first; otherwise two with the same colours could count as different. A picture that does
// not load gives a null image, and two null images are equal: that the pictures load is for
// builtins() to show.
QImage builtin(const QString &name)
{
    return QImage(builtinPath(name)).convertToFormat(QImage::Format_ARGB32);
}

// An unreadable file gives the same empty result as an empty one, so a caller that compares two
// files must first check that one of them has content.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestArtgen::initTestCase()
{
    buildDir = qEnvironmentVariable("LH_BUILD_DIR");
    // A failure in initTestCase() makes Qt Test skip the test functions, so none of them runs with
    // an empty path.
    QVERIFY2(!buildDir.isEmpty(), "LH_BUILD_DIR is not set");
    initConsoleArt();
    initConsoleArt(); // a second call is harmless
}

void TestArtgen::skins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const QList<Named> table = skinTable();
    // Each of the two finishes has 14 skins: 10T, 19T, 20T, 10B and the ten from 11B to 20B.
    QCOMPARE(table.size(), 28);
    for (const Named &skin : table)
        QTest::newRow(qPrintable(skin.name)) << skin.name << skin.size;
}

void TestArtgen::skins()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QString path = buildDir + QStringLiteral("/Artwork/") + name + QStringLiteral(".jpg");
    const QImage image(path, "JPG");
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    const QPixmap pixmap(path);
    QCOMPARE(pixmap.size(), size);
}

void TestArtgen::artworkFolderHoldsExactlyTheSkins()
{
    QStringList expected;
    for (const Named &skin : skinTable())
        expected << skin.name + QStringLiteral(".jpg");
    // entryList() returns the names sorted, so the expected ones are sorted too; the comparison
    // then fails for a missing or an extra file, not for the table's order.
    expected.sort();
    QDir folder(buildDir + QStringLiteral("/Artwork"));
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), expected);
}

void TestArtgen::builtins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const Named &picture : builtinTable)
        QTest::newRow(qPrintable(picture.name)) << picture.name << picture.size;
}

void TestArtgen::builtins()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage image(builtinPath(name));
    QVERIFY2(!image.isNull(), qPrintable(builtinPath(name)));
    QCOMPARE(image.size(), size);
    const QPixmap pixmap(builtinPath(name));
    QCOMPARE(pixmap.size(), size);
}

void TestArtgen::resourceHoldsExactlyTheBuiltins()
{
    QStringList expected;
    for (const Named &picture : builtinTable)
        expected << picture.name + QStringLiteral(".png");
    expected.sort();
    QCOMPARE(QDir(QStringLiteral(":/builtins")).entryList(QDir::Files, QDir::Name), expected);
}

void TestArtgen::shortBandsAreTheTemplates_data()
{
    QTest::addColumn<QString>("colour");
    QTest::newRow("white") << QStringLiteral("White");
    QTest::newRow("green") << QStringLiteral("Green");
    QTest::newRow("red") << QStringLiteral("Red");
}

void TestArtgen::shortBandsAreTheTemplates()
{
    QFETCH(QString, colour);
    const QImage band = builtin("DataRow" + colour);
    // Compares decoded pixels, not file bytes: the two PNG files may be encoded differently and
    // still pass.
    QCOMPARE(builtin("DataRow" + colour + "Short"), band);
    QVERIFY(builtin("DataRow" + colour + "Long") != band);
    // The three colours are three different bands.
    for (const QString &other :
         {QStringLiteral("White"), QStringLiteral("Green"), QStringLiteral("Red")}) {
        // The row's own colour is left out, as a band always equals itself.
        if (other != colour)
            QVERIFY(builtin("DataRow" + other) != band);
    }
}

// The pictures named in one row have the same size in builtinTable, so a difference between them
// has to lie in their pixels. Keep to that when adding a row: pictures of two sizes would differ
// whatever was drawn.
void TestArtgen::faceStatesDiffer_data()
{
    QTest::addColumn<QStringList>("faces");
    QTest::newRow("centre") << QStringList{"Center1Up", "Center1Down", "CenterDisabled"};
    QTest::newRow("right edge") << QStringList{"ButtonRightUp", "ButtonRightDown",
                                               "ButtonRightDisabled"};
    QTest::newRow("setup") << QStringList{"SetupUp", "SetupDown"};
    QTest::newRow("drop small") << QStringList{"DropSmallUp", "DropSmallDown", "DropSmallDisabled"};
    QTest::newRow("drop large") << QStringList{"DropLargeUp", "DropLargeDown", "DropLargeDisabled"};
    QTest::newRow("kappa") << QStringList{"KappaNormUp", "KappaNormDown", "KappaDisabledNorm"};
    QTest::newRow("icons") << QStringList{"BlueIcon", "GreenIcon", "RedIcon", "YellowIcon"};
    QTest::newRow("marks") << QStringList{"MarkWhite", "MarkRed", "MarkGreen"};
    QTest::newRow("inscriptions") << QStringList{"HoldInscription", "DropInscription"};
    QTest::newRow("clocks") << QStringList{"ShowClockFace", "TimeClockFace"};
    QTest::newRow("skins") << QStringList{"BlackScreenTop", "GreyScreenTop"};
}

void TestArtgen::faceStatesDiffer()
{
    QFETCH(QStringList, faces);
    for (qsizetype i = 0; i < faces.size(); ++i) {
        // Starting at i + 1 compares each pair once and no picture with itself: three faces give
        // the pairs 0-1, 0-2 and 1-2, two faces give one pair.
        for (qsizetype j = i + 1; j < faces.size(); ++j)
            QVERIFY2(builtin(faces.at(i)) != builtin(faces.at(j)),
                     qPrintable(faces.at(i) + " equals " + faces.at(j)));
    }
}

void TestArtgen::inscriptionsStandOnClearGround_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("hold") << QStringLiteral("HoldInscription");
    QTest::newRow("drop") << QStringLiteral("DropInscription");
}

void TestArtgen::inscriptionsStandOnClearGround()
{
    // Drawn pixel by pixel: every pixel is either clear or solid ink.
    QFETCH(QString, name);
    const QImage image = builtin(name);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            QVERIFY(alpha == 0 || alpha == 255);
            // The comparison adds 1 for a solid pixel and 0 for a clear one.
            ink += alpha == 255;
        }
    }
    // Bounds against an empty or a filled picture: at 21 by 6 there are 126 pixels, so between 21
    // and 62 of them must be ink.
    QVERIFY(ink > 20);
    QVERIFY(ink < image.width() * image.height() / 2);
}

// Runs the build tree's generator again into an empty temporary directory. The skins are compared
// with the build's Artwork folder, the pictures with the resource inside this test, so the second
// loop also shows that the resource holds the generator's present output.
void TestArtgen::secondRunWritesTheSameBytes()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString artwork = out.filePath(QStringLiteral("Artwork"));
    const QString builtins = out.filePath(QStringLiteral("builtins"));
    QProcess artgen;
    artgen.start(buildDir + QStringLiteral("/tools/artgen/artgen"), {artwork, builtins});
    // Also false when the program could not be started, so no separate wait for the start is
    // needed; errorString() then tells the cause.
    QVERIFY2(artgen.waitForFinished(120000), qPrintable(artgen.errorString()));
    QCOMPARE(artgen.exitStatus(), QProcess::NormalExit);
    QCOMPARE(artgen.exitCode(), 0);

    for (const Named &skin : skinTable()) {
        const QString file = skin.name + QStringLiteral(".jpg");
        const QByteArray again = fileBytes(artwork + '/' + file);
        // Checked before the comparison, as two unreadable files would both give empty bytes and
        // pass as equal.
        QVERIFY2(!again.isEmpty(), qPrintable(file));
        QVERIFY2(again == fileBytes(buildDir + QStringLiteral("/Artwork/") + file),
                 qPrintable(file));
    }
    for (const Named &picture : builtinTable) {
        const QString file = picture.name + QStringLiteral(".png");
        const QByteArray again = fileBytes(builtins + '/' + file);
        QVERIFY2(!again.isEmpty(), qPrintable(file));
        QVERIFY2(again == fileBytes(builtinPath(picture.name)), qPrintable(file));
    }
}

// The tests load QPixmaps, which need a GUI application object; QTEST_GUILESS_MAIN would not
// provide one.
QTEST_MAIN(TestArtgen)
#include "tst_artgen.moc"
