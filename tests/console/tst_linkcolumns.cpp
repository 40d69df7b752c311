// The line-number column and the hybrids in use end to end: a whole console over TCP against
// the built Linehub with the demo station and a Pod simulator, through a relay that keeps what
// the console sent.
#include "console/forms/controls.h"
#include "console/forms/menuitem.h"
#include "console/layout/displayoptionform.h"
#include "console/shell/cuebird.h"
#include "tests/console/linksupport/linkrelay.h"
#include "tests/console/linksupport/linkserver.h"
#include "tests/console/startupsupport/shellfixture.h"

#include <QTest>

namespace {

// The left of each shown column on row 0, in display order.
QList<double> lefts(Cuebird &w)
{
    QList<double> out;
    for (ControlArray<Label> *column : w.DisplayedColumns)
        out << (*column)(0)->left();
    return out;
}

} // namespace

class LinkColumnsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lineNamesAndNumbers();
    void studioWithoutHybrid2();
};

void LinkColumnsTest::lineNamesAndNumbers()
{
    LinkServer server;
    QVERIFY(server.start(false));
    LinkRelay relay;
    QVERIFY(relay.listen(server.port()));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(relay.port()));
    Cuebird &w = console.load();

    // The burst's names: the demo station's longest has 10 characters.
    QTRY_COMPARE_WITH_TIMEOUT(w.state().LastReplyCode, 8, LinkWait);
    QCOMPARE(w.LineNumb(9)->caption(), QStringLiteral("Listener 9"));
    QCOMPARE(w.state().LineNumberColumnWidth, qint16(1310));
    QCOMPARE(w.LineNumb(0)->width(), 1230.0);
    QCOMPARE(w.CaptionLabel(0)->caption(), QStringLiteral("Line"));
    const QList<double> named = lefts(w);
    QCOMPARE(named.size(), 6);

    // "&Line Numbers": numbers, centred, the narrow column, and every column 960 to the left.
    w.StudioLinNumMenu->trigger();
    QCOMPARE(w.LineNumb(9)->caption(), QStringLiteral("10"));
    QCOMPARE(w.LineNumb(9)->alignment(), TextAlign::Center);
    QCOMPARE(w.LineNumb(0)->width(), 270.0);
    QCOMPARE(w.CaptionLabel(0)->caption(), QStringLiteral("#"));
    const QList<double> numbered = lefts(w);
    QCOMPARE(numbered.first(), named.first());
    for (int q = 1; q < named.size(); ++q)
        QCOMPARE(named.at(q) - numbered.at(q), 960.0);

    // "&Line Names" asks the server for them (group 1, console 0), and the reply puts the
    // names and the wide column back.
    relay.clear();
    w.PodLineNumMenu->trigger();
    QVERIFY(relay.waitForConsole(PacketKind::LineNumbersRequest, 1, LinkWait));
    QCOMPARE(relay.fromConsole(), QByteArray::fromHex("04040DFF01FF00FF00000505"));
    QTRY_COMPARE_WITH_TIMEOUT(w.LineNumb(9)->caption(), QStringLiteral("Listener 9"), LinkWait);
    QCOMPARE(w.LineNumb(9)->alignment(), TextAlign::Left);
    QCOMPARE(lefts(w), named);
    QCOMPARE(w.CaptionLabel(1)->left(), named.at(1) + w.DataRow(0)->left() - 30);
}

void LinkColumnsTest::studioWithoutHybrid2()
{
    LinkServer server;
    server.setHybrid2Off(1);
    QVERIFY(server.start(false));
    ShellConsole console;
    console.writeSettings(ShellConsole::tcpRecord(server.port()));
    Cuebird &w = console.load();
    QVERIFY(w.StudioMode->isChecked());

    // The studio status clears "Hybrid 2": the flag and, in talent mode, the whole group.
    DisplayOptionForm &options = w.displayOptionForm();
    QTRY_COMPARE_WITH_TIMEOUT(options.KappaCheck(1)->value(), 0, LinkWait);
    QCOMPARE(options.KappaCheck(0)->value(), 1);
    QVERIFY(!w.state().Kappa2InUse);
    QVERIFY(w.state().Kappa1InUse);
    for (int i = 0; i < w.state().NumLines; ++i) {
        QVERIFY(!w.OnKappa2(i)->isEnabled());
        QCOMPARE(w.OnKappa2(i)->picture(), w.KappaDisabledNorm->picture());
        QVERIFY(w.OnKappa1(i)->isEnabled());
    }
    QVERIFY(!w.NextToConfButton->isEnabled());
    QVERIFY(!w.Drop2->isEnabled() && !w.Hold2->isEnabled());
    QCOMPARE(w.Hold2->picture(), w.DropSmallDisabled->picture());
    QVERIFY(w.NextButton->isEnabled());
}

QTEST_MAIN(LinkColumnsTest)
#include "tst_linkcolumns.moc"
