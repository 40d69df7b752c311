// Every picture the build drew loads at its size: the 28 skins from the Artwork folder, the
// built-in pictures of the main window's design from the console's resources.
#include "tests/console/support/consoleharness.h"

#include "console/forms/picture.h"
#include "console/layout/builtinart.h"

#include <QFileInfo>
#include <QTest>

// Checks stored pictures against a table of pixel sizes, one data row a picture, so a missing or
// resized one fails under its own name. The skins are read as .jpg files from the Artwork folder
// under the path the harness gives. The built-in pictures are read twice, as a resource and
// through BuiltinPicture, and both results must have the listed size. Each _data method fills the
// columns that the test of the same name fetches.
class ConsoleArtworkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void skinLoadsAtItsSize_data();
    void skinLoadsAtItsSize();
    void builtinLoadsAtItsSize_data();
    void builtinLoadsAtItsSize();
};

// Two finishes with four fixed skins and ten lower skins each make the 28 rows.
void ConsoleArtworkTest::skinLoadsAtItsSize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    for (const char *finish : {"M", "G"}) {
        const QString f = QString::fromLatin1(finish);
        QTest::newRow(qPrintable("10T" + f)) << "10T" + f << QSize(620, 240);
        QTest::newRow(qPrintable("10B" + f)) << "10B" + f << QSize(620, 200);
        QTest::newRow(qPrintable("19T" + f)) << "19T" + f << QSize(794, 548);
        QTest::newRow(qPrintable("20T" + f)) << "20T" + f << QSize(794, 548);
        // The lower skin of n rows sits under the last row: it is 21 pixels shorter a row.
        for (int n = 11; n <= 20; ++n) {
            const QString name = QString::number(n) + QStringLiteral("B") + f;
            // Traced: 11 rows give 522 - 231 = 291 pixels and 18 give 144, both 678 wide; 19 give
            // 123 and 20 give 102, both 794 wide.
            QTest::newRow(qPrintable(name)) << name << QSize(n <= 18 ? 678 : 794, 522 - 21 * n);
        }
    }
}

void ConsoleArtworkTest::skinLoadsAtItsSize()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    ConsoleHarness h;
    const Picture skin = Picture::load(h.path(QStringLiteral("Artwork/") + file + ".jpg"));
    QCOMPARE(skin.pixelSize(), size);
    // A pixel counts as 15 twips whatever the screen, so a skin 620 pixels wide must report 9300.
    QCOMPARE(skin.widthTwips(), size.width() * 15.0);
}

void ConsoleArtworkTest::builtinLoadsAtItsSize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    const QSize call(90, 21), wide(50, 21), narrow(25, 21), band(516, 21), longBand(585, 21);
    // The loops group pictures that share a size; a picture with a size of its own gets its own
    // row further down.
    for (const char *n : {"Center1Up", "Center1Down", "CenterDisabled", "ButtonRightUp",
                          "ButtonRightDown", "ButtonRightDisabled"})
        QTest::newRow(n) << n << call;
    for (const char *n :
         {"SetupUp", "SetupDown", "DropLargeUp", "DropLargeDown", "DropLargeDisabled"})
        QTest::newRow(n) << n << wide;
    for (const char *n : {"DropSmallUp", "DropSmallDown", "DropSmallDisabled", "KappaNormUp",
                          "KappaNormDown", "KappaDisabledNorm"})
        QTest::newRow(n) << n << narrow;
    for (const char *n : {"DataRowWhite", "DataRowGreen", "DataRowRed", "DataRowWhiteShort",
                          "DataRowGreenShort", "DataRowRedShort"})
        QTest::newRow(n) << n << band;
    for (const char *n : {"DataRowWhiteLong", "DataRowGreenLong", "DataRowRedLong"})
        QTest::newRow(n) << n << longBand;
    for (const char *n : {"MarkWhite", "MarkRed", "MarkGreen"})
        QTest::newRow(n) << n << QSize(5, 5);
    for (const char *n : {"BlueIcon", "GreenIcon", "RedIcon", "YellowIcon"})
        QTest::newRow(n) << n << QSize(16, 6);
    QTest::newRow("BlackScreenTop") << "BlackScreenTop" << QSize(620, 240);
    QTest::newRow("GreyScreenTop") << "GreyScreenTop" << QSize(620, 240);
    QTest::newRow("BlackScreenBottom") << "BlackScreenBottom" << QSize(620, 200);
    // One pixel lower than its black counterpart, so the two cannot share a size.
    QTest::newRow("GreyScreenBottom") << "GreyScreenBottom" << QSize(620, 199);
    QTest::newRow("LowCoverMetal") << "LowCoverMetal" << QSize(107, 152);
    QTest::newRow("LowCoverGrey") << "LowCoverGrey" << QSize(108, 154);
    QTest::newRow("ShowClockFace") << "ShowClockFace" << QSize(95, 121);
    QTest::newRow("TimeClockFace") << "TimeClockFace" << QSize(95, 121);
    QTest::newRow("RedClock") << "RedClock" << QSize(80, 81);
    QTest::newRow("HoldInscription") << "HoldInscription" << QSize(21, 6);
    QTest::newRow("DropInscription") << "DropInscription" << QSize(21, 6);
}

void ConsoleArtworkTest::builtinLoadsAtItsSize()
{
    QFETCH(QString, name);
    // The resource path is looked up only after a first BuiltinPicture call, whose result is
    // dropped because only the registration matters here.
    QFETCH(QSize, size);
    // The console's one reader of built-ins registers them; then each is a real resource.
    BuiltinPicture(name, QSize(1, 1));
    const QString path = QStringLiteral(":/builtins/%1.png").arg(name);
    // Checked before loading, so that an unregistered name fails here and not as a wrong size.
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(Picture::load(path).pixelSize(), size);
    // The 1 x 1 size passed in differs from all the listed sizes, so this holds only if the real
    // picture came back.
    QCOMPARE(BuiltinPicture(name, QSize(1, 1)).pixelSize(), size);
}

QTEST_MAIN(ConsoleArtworkTest)
#include "tst_console_artwork.moc"
