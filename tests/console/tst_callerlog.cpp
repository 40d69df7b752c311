#include "console/data/callerlog.h"
#include "platform/database.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

CallerLogEntry sampleEntry()
{
    CallerLogEntry entry;
    entry.CallerName = "Ann Example";
    entry.StreetAddress = "12 High Street";
    entry.City = "Springfield";
    entry.State = "IL";
    entry.ZipCode = "62701";
    entry.PhoneNumber = "555-0100";
    entry.Comments = "Wants to talk about the weather";
    entry.Station = "WXYZ";
    entry.Gender = "Female";
    entry.Date = "1/5/2026";
    entry.Time_On_Hold = "00:02:15";
    entry.Time_Placed_On_Air = "10:17:45 AM";
    entry.Time_On_Air = "00:04:00";
    entry.User = "Listener since 1990";
    return entry;
}

// Every row of the log, each as its fourteen values in field order.
QList<QStringList> rowsOf(const QString &path)
{
    QList<QStringList> rows;
    Database db = Database::open(path);
    QSqlQuery query = db.exec(QStringLiteral("SELECT * FROM \"Caller Records\" ORDER BY rowid"));
    while (query.next()) {
        QStringList row;
        for (int i = 0; i < CallerLog::FieldCount; ++i)
            row << query.value(i).toString();
        rows << row;
    }
    return rows;
}

} // namespace

class TestCallerLog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void createdLogHasFourteenSizedTextFields();
    void entryLandsInFieldOrder();
    void valuesAreCutToTheirFields_data();
    void valuesAreCutToTheirFields();
    void userFieldIsWrittenByPositionAfterARename();
    void valuesAreBoundNeverRunAsSql();
    void deletedFileIsAnErrorAndNoFileAppears();
    void noLogChosenWritesNothing();
    void fileThatIsNoCallerLogIsAnError();
    void createRefusesAnExistingFileOrABadTitle();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCallerLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCallerLog::createdLogHasFourteenSizedTextFields()
{
    QString error;
    QVERIFY2(
        CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("  Favourite Show "), &error),
        qPrintable(error));
    Database db = Database::open(path("log.mdb"));
    QCOMPARE(db.tableNames(), QStringList{QStringLiteral("Caller Records")});
    const QList<Column> columns = db.columns(QStringLiteral("Caller Records"));
    const QStringList names = {
        "Caller Name",  "Street Address",     "City",        "State",         "ZipCode",
        "PhoneNumber",  "Comments",           "Station",     "Gender",        "Date",
        "Time_On_Hold", "Time_Placed_On_Air", "Time_On_Air", "Favourite Show"};
    const QList<int> sizes = {30, 40, 25, 15, 12, 15, 100, 10, 6, 10, 10, 12, 10, 100};
    QCOMPARE(columns.size(), 14);
    for (int i = 0; i < 14; ++i) {
        QCOMPARE(columns[i].name, names[i]);
        QCOMPARE(columns[i].maxChars, sizes[i]);
        QVERIFY(!columns[i].autoNumber);
    }
}

void TestCallerLog::entryLandsInFieldOrder()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QVERIFY(log.isChosen());
    QString error;
    QVERIFY2(log.AddEntry(sampleEntry(), &error), qPrintable(error));
    QVERIFY(error.isEmpty());

    const QList<QStringList> rows = rowsOf(path("log.mdb"));
    QCOMPARE(rows.size(), 1);
    const QStringList expected = {"Ann Example",
                                  "12 High Street",
                                  "Springfield",
                                  "IL",
                                  "62701",
                                  "555-0100",
                                  "Wants to talk about the weather",
                                  "WXYZ      ",
                                  "Female",
                                  "1/5/2026",
                                  "00:02:15",
                                  "10:17:45 AM",
                                  "00:04:00",
                                  QStringLiteral("Listener since 1990").leftJustified(100, u' ')};
    QCOMPARE(rows[0], expected);
}

void TestCallerLog::valuesAreCutToTheirFields_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("stored");

    QTest::newRow("a 40-character name keeps 30") << 0 << QByteArray(40, 'N') << QString(30, u'N');
    QTest::newRow("a long street keeps 40") << 1 << QByteArray(55, 'S') << QString(40, u'S');
    QTest::newRow("a long comment keeps 100") << 6 << QByteArray(150, 'C') << QString(100, u'C');
    QTest::newRow("a short gender is padded")
        << 8 << QByteArray("Male") << QStringLiteral("Male  ");
    QTest::newRow("an empty station is ten blanks") << 7 << QByteArray() << QString(10, u' ');
    QTest::newRow("Windows-1252 text") << 2
                                       << QByteArray("Montr\xe9"
                                                     "al \x80")
                                       << QStringLiteral("Montréal €");
}

void TestCallerLog::valuesAreCutToTheirFields()
{
    QFETCH(int, position);
    QFETCH(QByteArray, value);
    QFETCH(QString, stored);

    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLogEntry entry;
    QByteArray *fields[] = {&entry.CallerName, &entry.StreetAddress, &entry.City,
                            &entry.State,      &entry.ZipCode,       &entry.PhoneNumber,
                            &entry.Comments,   &entry.Station,       &entry.Gender};
    *fields[position] = value;
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QString error;
    QVERIFY2(log.AddEntry(entry, &error), qPrintable(error));
    QCOMPARE(rowsOf(path("log.mdb")).value(0).value(position), stored);
}

void TestCallerLog::userFieldIsWrittenByPositionAfterARename()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    {
        Database db = Database::open(path("log.mdb"));
        db.exec(QStringLiteral(
            "ALTER TABLE \"Caller Records\" RENAME COLUMN \"User\" TO \"Fan \"\"Club\"\" No.\""));
    }
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QCOMPARE(log.userFieldName(), QStringLiteral("Fan \"Club\" No."));
    CallerLogEntry entry = sampleEntry();
    entry.User = "Member 42";
    QString error;
    QVERIFY2(log.AddEntry(entry, &error), qPrintable(error));

    Database db = Database::open(path("log.mdb"));
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT \"Fan \"\"Club\"\" No.\" FROM \"Caller Records\""));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Member 42").leftJustified(100, u' '));
}

void TestCallerLog::valuesAreBoundNeverRunAsSql()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    CallerLogEntry entry = sampleEntry();
    entry.Comments = "x'); DROP TABLE \"Caller Records\";--";
    QVERIFY(log.AddEntry(entry));
    QVERIFY(log.AddEntry(sampleEntry()));
    const QList<QStringList> rows = rowsOf(path("log.mdb"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][6], QStringLiteral("x'); DROP TABLE \"Caller Records\";--"));
}

void TestCallerLog::deletedFileIsAnErrorAndNoFileAppears()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    CallerLog log;
    log.setDatabaseName(path("log.mdb"));
    QVERIFY(log.AddEntry(sampleEntry()));
    QVERIFY(QFile::remove(path("log.mdb")));

    QString error;
    QVERIFY(!log.AddEntry(sampleEntry(), &error));
    QVERIFY(error.contains(QLatin1String("log.mdb")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCallerLog::noLogChosenWritesNothing()
{
    CallerLog log;
    QVERIFY(!log.isChosen());
    log.setDatabaseName(QStringLiteral("   "));
    QVERIFY(!log.isChosen());
    QString error;
    QVERIFY(!log.AddEntry(sampleEntry(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestCallerLog::fileThatIsNoCallerLogIsAnError()
{
    {
        Database db = Database::create(path("other.mdb"));
        db.createTable(QStringLiteral("Caller Records"),
                       {{QStringLiteral("Caller Name"), FieldType::Text, 30}});
    }
    CallerLog log;
    log.setDatabaseName(path("other.mdb"));
    QString error;
    QVERIFY(!log.AddEntry(sampleEntry(), &error));
    QVERIFY(error.contains(QLatin1String("fewer than 14 fields")));

    QFile text(path("notes.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a database");
    text.close();
    log.setDatabaseName(path("notes.txt"));
    QVERIFY(!log.AddEntry(sampleEntry(), &error));
    QCOMPARE(QFile(path("notes.txt")).size(), qint64(14));
}

void TestCallerLog::createRefusesAnExistingFileOrABadTitle()
{
    QVERIFY(CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User")));
    QString error;
    QVERIFY(!CallerLog::CreateDatabase(path("log.mdb"), QStringLiteral("User"), &error));
    QVERIFY(!error.isEmpty());

    QVERIFY(!CallerLog::CreateDatabase(path("blank.mdb"), QStringLiteral("   "), &error));
    QVERIFY(!QFile::exists(path("blank.mdb")));
    QVERIFY(!CallerLog::CreateDatabase(path("twice.mdb"), QStringLiteral("city"), &error));
    QVERIFY(!QFile::exists(path("twice.mdb")));
}

QTEST_GUILESS_MAIN(TestCallerLog)
#include "tst_callerlog.moc"
