// Another program renames a configuration over StudioConfig.mdb while the editor is open (a
// backup put back, another station's file): the editor writes nothing, neither into the file it
// had open nor into the one now there, tells the operator and shows the file now there.
#include "tests/support/filebytes.h"
#include "tst_configure_helpers.h"

#include "server/engine/model.h"

#include <QFile>
#include <QSqlQuery>
#include <QStandardItemModel>

using namespace configure_test;

class ConfigureReplacedTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { detachSerialPorts(); }
    void aFileRenamedOverItIsNeverWritten_data();
    void aFileRenamedOverItIsNeverWritten();
};

namespace {
// Another station's configuration: three lines on its one Pod, and "Studio Z".
SeedConfig otherStation()
{
    SeedConfig config;
    config.lineCount = 3;
    config.pods = {{QStringLiteral("Pod Z"), 92, 1, {1, 2, 3}}};
    config.studios = {{QStringLiteral("Studio Z"), 1, {1, 2, 3}}};
    return config;
}

// The rows of `table` in the file at `path`, read as found (the file keeps its journal mode).
int rowsIn(const QString &path, const QString &table)
{
    Database db = Database::open(path, 1000, Database::Journal::AsFound);
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT count(*) FROM %1").arg(Database::quoteIdentifier(table)));
    return query.next() ? query.value(0).toInt() : -1;
}

QStringList studioNames()
{
    QStringList names;
    for (const auto &studio : Model().StudioCollection)
        names << QString::fromLatin1(studio->StudioName);
    return names;
}
} // namespace

void ConfigureReplacedTest::aFileRenamedOverItIsNeverWritten_data()
{
    QTest::addColumn<QString>("journal");
    QTest::addColumn<bool>("add");
    for (const char *journal : {"WAL", "DELETE"}) {
        QTest::addRow("%s, then \"&Add\"", journal) << QString::fromLatin1(journal) << true;
        QTest::addRow("%s, then \"E&xit\"", journal) << QString::fromLatin1(journal) << false;
    }
}

void ConfigureReplacedTest::aFileRenamedOverItIsNeverWritten()
{
    QFETCH(QString, journal);
    QFETCH(bool, add);
    LinehubHarness harness;
    const QString config = harness.path(QStringLiteral("StudioConfig.mdb"));
    const QString aside = harness.path(QStringLiteral("moved.mdb"));
    const QString other = harness.path(QStringLiteral("other.mdb"));
    Configure *editor = startAndOpen(harness, simpleConfig());
    QVERIFY(editor && editor->Data1);
    QCOMPARE(studioNames(), QStringList{QStringLiteral("Studio A")});

    // An edit before: its pages wait in the log beside the path.
    harness.prompter().addAnswer(QStringLiteral("text:1"));
    click(editor->AddLines);
    QCOMPARE(editor->LineGridModel->rowCount(), 11);

    writeSeedConfig(other, otherStation());
    {
        Database db = Database::open(other, 1000, Database::Journal::AsFound);
        db.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(journal));
    }
    const QByteArray putThere = readAll(other);
    QVERIFY(!putThere.isEmpty());
    // The file the editor holds goes elsewhere; the other one takes its name, as `mv` does.
    QVERIFY(QFile::rename(config, aside));
    QVERIFY(QFile::rename(other, config));

    ScriptedPrompter &prompter = harness.prompter();
    const qsizetype before = prompter.questions().size();
    if (add) {
        // "&Add": two lines.
        prompter.addAnswers({QStringLiteral("text:2"), QStringLiteral("ok")});
        click(editor->AddLines);
    } else {
        prompter.addAnswer(QStringLiteral("ok"));
        click(editor->ExitButton);
    }
    const QStringList told = questionTexts(harness).mid(before);
    const QString notDone = add ? QStringLiteral("The change was not stored")
                                : QStringLiteral("The configuration was not applied");
    const QString replaced = QStringLiteral("%1: another program has put another file in the "
                                            "place of %2 since the editor opened it. Nothing was "
                                            "written")
                                 .arg(notDone, config);
    QVERIFY2(told.size() == 1 && told.first().startsWith(replaced), qPrintable(told.join(u'\n')));
    // The editor shows the file now there; the configuration in force is the one before.
    QCOMPARE(editor->LineGridModel->rowCount(), 3);
    QCOMPARE(editor->DBCombo4->currentText(), QStringLiteral("Studio Z"));
    QCOMPARE(studioNames(), QStringList{QStringLiteral("Studio A")});

    // Nothing of the edit is anywhere: the file put there is byte for byte as it was put there,
    // with nothing beside it that a reader would take for its pages, and the file moved away
    // keeps its eleven lines, the one added before too.
    QCOMPARE(readAll(config), putThere);
    QVERIFY(!QFile::exists(config + QStringLiteral("-journal")));
    QCOMPARE(QFileInfo(config + QStringLiteral("-wal")).size(), 0);
    QCOMPARE(rowsIn(aside, QStringLiteral("Lines")), 11);

    // "E&xit" now puts the file shown in force, as it is.
    click(editor->ExitButton);
    QTRY_VERIFY_WITH_TIMEOUT(!Forms::configureIfLoaded(), 30000);
    QCOMPARE(questionTexts(harness).size(), before + 1);
    QCOMPARE(studioNames(), QStringList{QStringLiteral("Studio Z")});
    QCOMPARE(readAll(config), putThere);
    QCOMPARE(rowsIn(config, QStringLiteral("Lines")), 3);
}

QTEST_MAIN(ConfigureReplacedTest)
#include "tst_configure_replaced.moc"
