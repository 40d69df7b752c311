/*
 * Exercises the database layer over SQLite: opening and creating files, tables and fields, walking
 * and editing through Recordset, and sharing a file with other connections and programs. Test
 * functions work in a temporary directory made anew by init(), and databases are locals whose
 * scope decides when they close, which matters wherever a test then looks at the file's raw bytes
 * or its write-ahead log. Failures are read through codeOf() and descriptionOf(), which turn a
 * thrown PlatformError into a value to compare. Where the view from outside counts, sqliteTool()
 * runs the separate sqlite3 program, so that program must be installed.
 */
#include "platform/database.h"
#include "platform/errors.h"

#include "common/trace.h"
#include "tests/support/sqlitetoollock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives -1 when the step throws nothing, so that a comparison with an expected code fails instead
// of passing by accident. Exceptions of other types are not caught here.
ErrorCode codeOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const PlatformError &failure) {
        return failure.code();
    }
    return ErrorCode(-1);
}

// An empty text means that nothing was thrown.
QString descriptionOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const PlatformError &failure) {
        return failure.description();
    }
    return {};
}

// What the ordinary SQLite tool prints for `sql` on the file at `path`: another program's look.
QString sqliteTool(const QString &path, const QString &sql)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), {path, sql});
    // A tool that is not installed, does not finish within a minute or exits with an error yields
    // a text starting with "failed: ", which then shows up in the failed comparison.
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Needs at least one row, since moveFirst() throws on an empty table. It leaves the recordset past
// its last row, where a test may check eof() or must move before reading.
QStringList walkForward(Recordset &rs, const QString &field)
{
    QStringList seen;
    rs.moveFirst();
    while (!rs.eof()) {
        seen << rs.value(field).toString();
        rs.moveNext();
    }
    return seen;
}

// Rows added with plain SQL name only the Name field and leave CountID to be numbered by the
// database.
const QList<FieldDef> NameFields = {{QStringLiteral("CountID"), FieldType::AutoNumber},
                                    {QStringLiteral("Name"), FieldType::Text, 40}};

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void openMissingFileThrowsFileNotFoundAndCreatesNothing();
    void openForeignFileThrowsAndLeavesItAlone_data();
    void openForeignFileThrowsAndLeavesItAlone();
    void openCutFileThrowsAndLeavesItAlone_data();
    void openCutFileThrowsAndLeavesItAlone();
    void openFindsTheFileWhateverTheCase();
    void createRefusesAnExistingFile();
    void createTableMapsTheTypes();
    void yesNoIsStoredAsMinusOne();
    void autoNumberCountsFromOneAndNeverReuses();
    void tableAndFieldNamesIgnoreCase();
    void addAndDropField();

    void walkKeepsStoredOrderAfterDeletesAndAdds();
    void bookmarksReturnToTheirRow();
    void emptyTableHasNoCurrentRecord();
    void deletedRowIsNoLongerCurrent();
    void editChangesOnlyTheCurrentRow();
    void nullReadsAsInvalidAndTextsRoundTrip();
    void textLongerThanItsFieldIsRefused();
    void secondConnectionSeesChangesAfterRequery();
    void lockedFileThrowsDatabaseLocked();
    void anotherProgramsLookKeepsOurLocks();
    void aCheckpointAnotherProgramBlocksIsTraced();
    void fileKeepsItsJournalModeWhenAskedTo();
    void aFileReplacedAtItsPathIsToldAndLeftAlone();

    void transactionRollsBackUnlessCommitted();
    void quoteIdentifierDefusesHostileNames();
    void fieldNamedLikeTheRowIdKeepsTheOrder();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestDatabase::init()
{
    // The new directory is made first and the former one is then removed with its files, so that
    // no test or data row finds a database left by another.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDatabase::openMissingFileThrowsFileNotFoundAndCreatesNothing()
{
    QCOMPARE(codeOf([&] { Database::open(path(QStringLiteral("StudioConfig.mdb"))); }),
             ErrorCode::FileNotFound);
    // SQLite by default creates a file that is missing, so the directory is checked as well as the
    // error. Hidden files count too.
    QVERIFY(QDir(m_dir->path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestDatabase::openForeignFileThrowsAndLeavesItAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("told"); // what it is, in plain words, without the file's name
    QTest::newRow("text") << QByteArray("a database of another kind\r\n")
                          << QStringLiteral("it holds text, not a database");
    QTest::newRow("empty") << QByteArray()
                           << QStringLiteral("it is empty (0 bytes), not a database");
    // Bytes that all read as letters are told as text even at the length of a whole 4096-byte
    // page; the next row, also 4096 bytes but with zero bytes among them, is not.
    QTest::newRow("letters") << QByteArray(4096, '\x5a')
                             << QStringLiteral("it holds text, not a database");
    QTest::newRow("binary") << QByteArray::fromHex("00ff0710").repeated(1024)
                            << QStringLiteral("it is not a database");
    QTest::newRow("header then rubbish")
        << QByteArray("SQLite format 3\0", 16) + QByteArray(2000, '\x01')
        << QStringLiteral("it is not a whole database (its header names a page size of 257)");
}

void TestDatabase::openForeignFileThrowsAndLeavesItAlone()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    const QString file = path(QStringLiteral("Security.mdb"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    const QString description = descriptionOf([&] { Database::open(file); });
    QCOMPARE(description, told);
    QCOMPARE(codeOf([&] { Database::open(file); }), ErrorCode::Generic);

    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), content);
    // Hidden files are listed as well, so a journal or log left beside the refused file fails the
    // test.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Security.mdb")});
}

void TestDatabase::openCutFileThrowsAndLeavesItAlone_data()
{
    // The length kept is pages * 4096 + extra: 4103, 4096 and 60 bytes. SQLite's header is 100
    // bytes long, so the last row ends inside it.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("extra");
    QTest::newRow("cut inside its second page") << 1 << 7;
    QTest::newRow("cut after its first page") << 1 << 0;
    QTest::newRow("cut inside its header") << 0 << 60;
}

// A database cut short is never handed to SQLite, which would read the missing pages as empty
// and write over them.
void TestDatabase::openCutFileThrowsAndLeavesItAlone()
{
    QFETCH(int, pages);
    QFETCH(int, extra);
    const QString file = path(QStringLiteral("Calls.mdb"));
    {
        Database db = Database::create(file);
        db.createTable(QStringLiteral("Caller Records"),
                       {{QStringLiteral("Caller Name"), FieldType::Text, 30}});
        for (int i = 0; i < 200; ++i)
            db.exec(QStringLiteral("INSERT INTO \"Caller Records\" VALUES (?)"),
                    {QStringLiteral("Caller %1").arg(i)});
    }
    QByteArray content;
    {
        QFile in(file);
        QVERIFY(in.open(QIODevice::ReadOnly));
        content = in.readAll();
    }
    // The rows must fill at least two pages, or the cuts would take nothing away. The block above
    // has closed the database by now, so its pages are expected in the file itself and not in a
    // log beside it.
    QVERIFY(content.size() >= 2 * 4096);
    content = content.left(pages * 4096 + extra);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content);
    }
    const QString description = descriptionOf([&] { Database::open(file); });
    // Only the start is compared, since the part in brackets depends on where the cut fell.
    QVERIFY2(description.startsWith(QStringLiteral("it is not a whole database (")),
             qPrintable(description));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), content);
}

void TestDatabase::openFindsTheFileWhateverTheCase()
{
    {
        Database db = Database::create(path(QStringLiteral("Security.mdb")));
        db.createTable(QStringLiteral("Passwords"), NameFields);
    }
    Database db = Database::open(path(QStringLiteral("Security.Mdb")));
    // The path told is the name as stored on disk, not the spelling the caller used.
    QCOMPARE(QFileInfo(db.path()).fileName(), QStringLiteral("Security.mdb"));
    QVERIFY(db.tableExists(QStringLiteral("Passwords")));
    // Creating goes by the same rule as opening: a name that differs only in case counts as
    // existing. On a file system that tells case apart there would otherwise be two files, and
    // open() could mean either.
    QVERIFY_THROWS_EXCEPTION(PlatformError, Database::create(path(QStringLiteral("SECURITY.MDB"))));
}

void TestDatabase::createRefusesAnExistingFile()
{
    const QString file = path(QStringLiteral("log.mdb"));
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("keep me");
    }
    // The code is the general one; the check that follows matters more, as creating must not empty
    // a file that is already there.
    QCOMPARE(codeOf([&] { Database::create(file); }), ErrorCode::Generic);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), QByteArray("keep me"));
}

void TestDatabase::createTableMapsTheTypes()
{
    Database db = Database::create(path(QStringLiteral("StudioConfig.mdb")));
    {
        // The file is a database at once, before anything is stored in it.
        QFile file(db.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // SQLite itself leaves a new file at zero bytes until the first write, and open() refuses
        // an empty file. Creating must therefore write the header at once, or a database without
        // tables could not be opened again.
        QCOMPARE(file.read(16), QByteArray("SQLite format 3\0", 16));
    }
    db.createTable(QStringLiteral("StudioDefs"),
                   {{QStringLiteral("Studio Number"), FieldType::Integer},
                    {QStringLiteral("Studio ID"), FieldType::Text, 40},
                    {QStringLiteral("Notes"), FieldType::Memo},
                    {QStringLiteral("PodNum"), FieldType::Long},
                    {QStringLiteral("Kappa1Enabled"), FieldType::YesNo},
                    {QStringLiteral("CountID"), FieldType::AutoNumber}});

    QStringList types;
    QList<int> sizes;
    QList<bool> autoNumbers;
    for (const Column &column : db.columns(QStringLiteral("StudioDefs"))) {
        types << column.declaredType;
        sizes << column.maxChars;
        autoNumbers << column.autoNumber;
    }
    // Three field types besides AutoNumber share the declared type INTEGER, so the declaration
    // alone does not tell a YesNo field from a number. AutoNumber is told by its flag, and a Text
    // field carries its length in the declaration.
    QCOMPARE(types, (QStringList{"INTEGER", "TEXT(40)", "TEXT", "INTEGER", "INTEGER", "INTEGER"}));
    // A size of 0 stands for no limit, as for the Memo field, not for an empty field.
    QCOMPARE(sizes, (QList<int>{0, 40, 0, 0, 0, 0}));
    QCOMPARE(autoNumbers, (QList<bool>{false, false, false, false, false, true}));
    QCOMPARE(db.fieldNames(QStringLiteral("StudioDefs")).first(), QStringLiteral("Studio Number"));
}

void TestDatabase::yesNoIsStoredAsMinusOne()
{
    Database db = Database::create(path(QStringLiteral("flags.mdb")));
    db.createTable(QStringLiteral("Flags"), {{QStringLiteral("Enabled"), FieldType::YesNo}});
    {
        Recordset rs(db, QStringLiteral("Flags"));
        rs.addNew();
        // True must become -1 on both ways in: through a recordset, as here, and as a value bound
        // to a statement, as further down. SQL that compares the field with 1 would find none of
        // these rows.
        rs.setValue(QStringLiteral("Enabled"), true);
        rs.update();
        rs.addNew();
        rs.setValue(QStringLiteral("Enabled"), false);
        rs.update();
    }
    db.exec(QStringLiteral("INSERT INTO Flags VALUES (?)"), {true});
    // The order by rowid gives the rows as they were added: true, false, true.
    QSqlQuery query = db.exec(QStringLiteral("SELECT Enabled FROM Flags ORDER BY rowid"));
    QList<int> stored;
    while (query.next())
        stored << query.value(0).toInt();
    QCOMPARE(stored, (QList<int>{-1, 0, -1}));
}

void TestDatabase::autoNumberCountsFromOneAndNeverReuses()
{
    Database db = Database::create(path(QStringLiteral("Security.mdb")));
    db.createTable(QStringLiteral("Passwords"), NameFields);
    Recordset rs(db, QStringLiteral("Passwords"));
    QList<int> ids;
    for (const char *name : {"admin", "ann", "bob"}) {
        rs.addNew();
        rs.setValue(QStringLiteral("Name"), QString::fromLatin1(name));
        rs.update();
        // After update() the added row is the current one, so its new number can be read without
        // moving.
        ids << rs.value(QStringLiteral("CountID")).toInt();
        QCOMPARE(rs.value(QStringLiteral("Name")).toString(), QString::fromLatin1(name));
    }
    // This deletes bob, who is still current and holds number 3. The next row must get 4, although
    // 3 is the highest number plus one again; otherwise a number kept elsewhere could come to mean
    // another person.
    rs.deleteCurrent();
    rs.addNew();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("cy"));
    rs.update();
    ids << rs.value(QStringLiteral("CountID")).toInt();
    QCOMPARE(ids, (QList<int>{1, 2, 3, 4}));
    QCOMPARE(*rs.lastModified(), rs.bookmark());
    rs.edit();
    // The number belongs to the database, so setting it is refused during an edit too, and under
    // any spelling of the field's name.
    QVERIFY_THROWS_EXCEPTION(PlatformError, rs.setValue(QStringLiteral("countid"), 9));
}

void TestDatabase::tableAndFieldNamesIgnoreCase()
{
    Database db = Database::create(path(QStringLiteral("StudioConfig.mdb")));
    db.createTable(QStringLiteral("Pod Types"),
                   {{QStringLiteral("TypeNumber"), FieldType::Integer},
                    {QStringLiteral("TypeName"), FieldType::Text, 40}});
    db.createTable(QStringLiteral("Lines"), {{QStringLiteral("Line Number"), FieldType::Integer}});
    QVERIFY(db.tableExists(QStringLiteral("pod types")));
    QVERIFY(!db.tableExists(QStringLiteral("Pods")));
    QCOMPARE(db.storedTableName(QStringLiteral("LINES")), QStringLiteral("Lines"));
    // The names come in the order of creation; sorted by name, Lines would be first.
    QCOMPARE(db.tableNames(), (QStringList{"Pod Types", "Lines"}));

    Recordset rs(db, QStringLiteral("POD TYPES"));
    QCOMPARE(rs.tableName(), QStringLiteral("Pod Types"));
    rs.addNew();
    rs.setValue(QStringLiteral("typenumber"), 3);
    rs.setValue(QStringLiteral("TYPENAME"), QStringLiteral("R9 Module"));
    rs.update();
    rs.moveFirst();
    QCOMPARE(rs.value(QStringLiteral("TypeName")).toString(), QStringLiteral("R9 Module"));
    QCOMPARE(rs.value(QStringLiteral("typeNumber")).toInt(), 3);
    // Only case is ignored. The space makes this a different name, and an unknown field throws
    // rather than reading as null.
    QVERIFY_THROWS_EXCEPTION(PlatformError, rs.value(QStringLiteral("Type Name")));
    QVERIFY_THROWS_EXCEPTION(PlatformError, Recordset probe(db, QStringLiteral("Pods")));
}

void TestDatabase::addAndDropField()
{
    Database db = Database::create(path(QStringLiteral("log.mdb")));
    db.createTable(QStringLiteral("Caller Records"), {{QStringLiteral("Name"), FieldType::Text}});
    db.exec(QStringLiteral("INSERT INTO \"Caller Records\" VALUES (?)"), {QStringLiteral("Al")});
    db.addField(QStringLiteral("Caller Records"), {QStringLiteral("City"), FieldType::Text, 50});
    QCOMPARE(db.fieldNames(QStringLiteral("caller records")), (QStringList{"Name", "City"}));

    Recordset rs(db, QStringLiteral("Caller Records"));
    // A new recordset stands on its first row without a move. The row is older than the field, so
    // the field reads as null.
    QVERIFY(!rs.value(QStringLiteral("City")).isValid());
    // The field is dropped while a recordset on the table is still open, and the name is matched
    // without regard to case.
    db.dropField(QStringLiteral("Caller Records"), QStringLiteral("city"));
    QCOMPARE(db.fieldNames(QStringLiteral("Caller Records")), QStringList{"Name"});
    // A numbered field has to be declared when the table is created; adding one to an existing
    // table is refused.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             db.addField(QStringLiteral("Caller Records"),
                                         {QStringLiteral("Id"), FieldType::AutoNumber}));
}

void TestDatabase::walkKeepsStoredOrderAfterDeletesAndAdds()
{
    Database db = Database::create(path(QStringLiteral("StudioConfig.mdb")));
    db.createTable(QStringLiteral("Pods"), {{QStringLiteral("Pod ID"), FieldType::Text, 40}});
    Recordset rs(db, QStringLiteral("Pods"));
    for (const char *name : {"A", "B", "C", "D"}) {
        rs.addNew();
        rs.setValue(QStringLiteral("Pod ID"), QString::fromLatin1(name));
        rs.update();
    }
    rs.moveFirst();
    rs.moveNext();
    rs.deleteCurrent(); // B
    rs.moveLast();
    rs.deleteCurrent(); // D, the last row: a new row must not take its place in the middle
    rs.addNew();
    rs.setValue(QStringLiteral("Pod ID"), QStringLiteral("E"));
    rs.update();

    QCOMPARE(walkForward(rs, QStringLiteral("Pod ID")), (QStringList{"A", "C", "E"}));
    // A walk ends one step past the last row, which sets eof() but not bof(). The two hold
    // together only when the table is empty.
    QVERIFY(rs.eof());
    QVERIFY(!rs.bof());

    QStringList backwards;
    rs.moveLast();
    // The walk back ends before the first row in the same way: bof() becomes true only after
    // movePrevious() has left A.
    while (!rs.bof()) {
        backwards << rs.value(QStringLiteral("Pod ID")).toString();
        rs.movePrevious();
    }
    QCOMPARE(backwards, (QStringList{"E", "C", "A"}));
    QCOMPARE(rs.recordCount(), 3);

    // A fresh recordset sees the same order.
    Recordset again(db, QStringLiteral("pods"));
    QCOMPARE(walkForward(again, QStringLiteral("Pod ID")), (QStringList{"A", "C", "E"}));
}

void TestDatabase::bookmarksReturnToTheirRow()
{
    Database db = Database::create(path(QStringLiteral("StudioConfig.mdb")));
    db.createTable(QStringLiteral("Lines"), {{QStringLiteral("Line Number"), FieldType::Integer}});
    for (int i = 1; i <= 5; ++i)
        db.exec(QStringLiteral("INSERT INTO Lines VALUES (?)"), {i});
    Recordset rs(db, QStringLiteral("Lines"));
    rs.moveNext();
    rs.moveNext();
    // The recordset starts on row 1, so two moves reach row 3. The bookmark names that row and not
    // a position relative to the current one, so it still leads there after moveLast().
    const Recordset::Bookmark third = rs.bookmark();
    rs.moveLast();
    QCOMPARE(rs.value(QStringLiteral("Line Number")).toInt(), 5);
    rs.setBookmark(third);
    QCOMPARE(rs.value(QStringLiteral("Line Number")).toInt(), 3);
    rs.moveNext();
    QCOMPARE(rs.value(QStringLiteral("Line Number")).toInt(), 4);

    rs.setBookmark(third);
    rs.deleteCurrent();
    // A bookmark to a deleted row throws; it does not slip to row 4, which now stands in its
    // place.
    QVERIFY_THROWS_EXCEPTION(PlatformError, rs.setBookmark(third));
}

void TestDatabase::emptyTableHasNoCurrentRecord()
{
    Database db = Database::create(path(QStringLiteral("Security.mdb")));
    // A table name made of digits is valid only when quoted in SQL, so this also covers the
    // quoting.
    db.createTable(QStringLiteral("7"), {{QStringLiteral("StudioGroup"), FieldType::Long}});
    Recordset rs(db, QStringLiteral("7"));
    QVERIFY(rs.bof());
    QVERIFY(rs.eof());
    QCOMPARE(rs.recordCount(), 0);
    // On an empty table even the moves throw, so callers must check eof() before moveFirst().
    QCOMPARE(codeOf([&] { rs.moveFirst(); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.moveLast(); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.moveNext(); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.value(QStringLiteral("StudioGroup")); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.bookmark(); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.edit(); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.deleteCurrent(); }), ErrorCode::NoCurrentRecord);
}

void TestDatabase::deletedRowIsNoLongerCurrent()
{
    Database db = Database::create(path(QStringLiteral("StudioConfig.mdb")));
    db.createTable(QStringLiteral("Lines"), {{QStringLiteral("Line Number"), FieldType::Integer}});
    for (int i = 1; i <= 3; ++i)
        db.exec(QStringLiteral("INSERT INTO Lines VALUES (?)"), {i});
    Recordset rs(db, QStringLiteral("Lines"));
    rs.moveNext();
    rs.deleteCurrent();
    // Deleting leaves the recordset between rows: nothing can be read until it moves, but it
    // remembers the place, so moveNext() goes from the deleted 2 to 3 and does not skip a row.
    QCOMPARE(codeOf([&] { rs.value(QStringLiteral("Line Number")); }), ErrorCode::NoCurrentRecord);
    rs.moveNext();
    QCOMPARE(rs.value(QStringLiteral("Line Number")).toInt(), 3);
    // Stepping off the last row is allowed once and sets eof(). Only a further moveNext() throws,
    // and movePrevious() comes back to the last row.
    rs.moveNext();
    QVERIFY(rs.eof());
    QCOMPARE(codeOf([&] { rs.value(QStringLiteral("Line Number")); }), ErrorCode::NoCurrentRecord);
    QCOMPARE(codeOf([&] { rs.moveNext(); }), ErrorCode::NoCurrentRecord);
    rs.movePrevious();
    QCOMPARE(rs.value(QStringLiteral("Line Number")).toInt(), 3);
}

void TestDatabase::editChangesOnlyTheCurrentRow()
{
    Database db = Database::create(path(QStringLiteral("Security.mdb")));
    db.createTable(QStringLiteral("Passwords"), NameFields);
    for (const char *name : {"one", "two", "three"})
        db.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES (?)"),
                {QString::fromLatin1(name)});
    Recordset rs(db, QStringLiteral("Passwords"));
    rs.moveNext();
    rs.edit();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("TWO"));
    // While an edit is open, reading the field gives the pending value, although nothing is stored
    // until update().
    QCOMPARE(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("TWO"));
    rs.update();
    QCOMPARE(rs.value(QStringLiteral("Name")).toString(), QStringLiteral("TWO"));

    // Moving away from an edit that was not stored drops it.
    rs.edit();
    rs.setValue(QStringLiteral("Name"), QStringLiteral("lost"));
    rs.moveNext();
    // The move has already ended the edit, so there is nothing to store. If update() passed here,
    // it could write "lost" into the row moved to.
    QVERIFY_THROWS_EXCEPTION(PlatformError, rs.update());
    QCOMPARE(walkForward(rs, QStringLiteral("Name")), (QStringList{"one", "TWO", "three"}));
}

void TestDatabase::nullReadsAsInvalidAndTextsRoundTrip()
{
    Database db = Database::create(path(QStringLiteral("Security.mdb")));
    db.createTable(QStringLiteral("1"), {{QStringLiteral("StudioGroup"), FieldType::Long},
                                         {QStringLiteral("AccessRights"), FieldType::Text, 12},
                                         {QStringLiteral("StudioName"), FieldType::Text, 100}});
    const QString rights = QString::fromLatin1(QByteArray::fromHex("ff00ff007f00cfff00000f00"));
    // The text contains zero characters, which would end a C string early. The length shows that
    // all 12 are there before they are stored, so a shorter text read back must have been cut by
    // the database layer.
    QCOMPARE(rights.size(), 12);
    Recordset rs(db, QStringLiteral("1"));
    rs.addNew();
    rs.setValue(QStringLiteral("StudioGroup"), 2147483647);
    rs.setValue(QStringLiteral("AccessRights"), rights);
    rs.update();

    // A second recordset reads from the table, so the checks do not rest on values the first one
    // may still hold.
    Recordset fresh(db, QStringLiteral("1"));
    QCOMPARE(fresh.value(QStringLiteral("StudioGroup")).toLongLong(), 2147483647LL);
    QCOMPARE(fresh.value(QStringLiteral("AccessRights")).toString(), rights);
    QVERIFY(!fresh.value(QStringLiteral("StudioName")).isValid());

    fresh.edit();
    // An invalid QVariant stores a null, which reads back as invalid and not as an empty text.
    fresh.setValue(QStringLiteral("AccessRights"), QVariant());
    fresh.update();
    QVERIFY(!fresh.value(QStringLiteral("AccessRights")).isValid());
}

void TestDatabase::textLongerThanItsFieldIsRefused()
{
    Database db = Database::create(path(QStringLiteral("Security.mdb")));
    db.createTable(QStringLiteral("Passwords"), {{QStringLiteral("UserData"), FieldType::Text, 255},
                                                 {QStringLiteral("Notes"), FieldType::Memo}});
    Recordset rs(db, QStringLiteral("Passwords"));
    rs.addNew();
    // Exactly 255 characters fit and 256 do not. The Memo field beside it has no limit and takes
    // 5000.
    rs.setValue(QStringLiteral("UserData"), QString(255, u'x'));
    rs.setValue(QStringLiteral("Notes"), QString(5000, u'y'));
    rs.update();
    rs.edit();
    rs.setValue(QStringLiteral("UserData"), QString(256, u'z'));
    rs.setValue(QStringLiteral("Notes"), QStringLiteral("changed"));
    // The length is checked at update(), not at setValue(). The refusal covers the whole row: the
    // valid change to Notes must not be stored either, as the 5000 characters at the end show.
    QVERIFY_THROWS_EXCEPTION(PlatformError, rs.update());
    // A refused update leaves the edit open, so it is dropped here before the stored values are
    // read.
    rs.cancelUpdate();
    QCOMPARE(rs.value(QStringLiteral("UserData")).toString(), QString(255, u'x'));
    QCOMPARE(rs.value(QStringLiteral("Notes")).toString().size(), 5000);
}

void TestDatabase::secondConnectionSeesChangesAfterRequery()
{
    Database first = Database::create(path(QStringLiteral("Security.mdb")));
    first.createTable(QStringLiteral("Passwords"), NameFields);
    first.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES ('admin')"));
    Recordset view(first, QStringLiteral("Passwords"));
    // A reader keeps a statement open on the first connection while the second writes.
    QSqlQuery reading = first.exec(QStringLiteral("SELECT Name FROM Passwords"));
    // Stepping to the first row without finishing keeps the read open. With a rollback journal
    // this could block the other connection's commit; with write-ahead logging the write goes
    // through.
    QVERIFY(reading.next());

    Database second = Database::open(path(QStringLiteral("security.mdb")));
    Recordset writer(second, QStringLiteral("passwords"));
    writer.addNew();
    writer.setValue(QStringLiteral("Name"), QStringLiteral("ann"));
    writer.update();
    reading.finish();

    // A recordset keeps the set of rows it was opened with, so ann is missing from the count until
    // requery().
    QCOMPARE(view.recordCount(), 1);
    view.requery();
    QCOMPARE(walkForward(view, QStringLiteral("Name")), (QStringList{"admin", "ann"}));
}

// A write that finds the file locked by another connection, past its short wait, is told
// apart from other failures; once the lock goes the same write succeeds.
void TestDatabase::lockedFileThrowsDatabaseLocked()
{
    Database holder = Database::create(path(QStringLiteral("calls.mdb")));
    holder.createTable(QStringLiteral("Passwords"), NameFields);
    // The writer opens before the lock is taken, so the failure comes from its INSERT and not from
    // open(). Its wait is cut to 50 ms to keep the test short.
    Database writer = Database::open(path(QStringLiteral("calls.mdb")), 50);
    holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        writer.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES ('ann')"));
        QFAIL("The write went through the lock.");
    } catch (const PlatformError &failure) {
        QCOMPARE(failure.code(), ErrorCode::DatabaseLocked);
        QVERIFY2(failure.description().contains(QStringLiteral("locked")),
                 qPrintable(failure.description()));
    }
    holder.exec(QStringLiteral("COMMIT"));
    writer.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES ('ann')"));
}

// While a connection holds the file, a second connection of the same program and then another
// program's read leave the first connection's locks alone: the other program, closing, does
// not take itself for the file's last user, its write-ahead log stays, and what the first
// connection writes next is what every program reads.
void TestDatabase::anotherProgramsLookKeepsOurLocks()
{
    const QString file = path(QStringLiteral("Security.mdb"));
    Database holder = Database::create(file);
    holder.createTable(QStringLiteral("Passwords"), NameFields);
    holder.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES ('admin')"));
    // On POSIX systems, closing any descriptor of a file drops all the locks the process holds on
    // it. Each round opens and closes a second connection, which must not cost the holder its
    // locks in this way.
    for (int round = 0; round < 2; ++round) {
        Database second = Database::open(file);
        QCOMPARE(second.exec(QStringLiteral("SELECT count(*) FROM Passwords")).next(), true);
    }
    QCOMPARE(sqliteTool(file, QStringLiteral(".tables")), QStringLiteral("Passwords"));
    // SQLite's last connection to a file empties the log and deletes it on closing. If the log is
    // gone, the tool saw no locks and took itself for the last user.
    QVERIFY2(QFileInfo::exists(file + QStringLiteral("-wal")),
             "another program removed the write-ahead log under a connection that holds it");

    holder.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES ('ann')"));
    // The row was written after the tool's first visit. Had the log been replaced meanwhile, the
    // holder would have gone on writing where no other program reads.
    QCOMPARE(sqliteTool(file, QStringLiteral("SELECT Name FROM Passwords ORDER BY CountID")),
             QStringLiteral("admin\nann"));
    QVERIFY(QFileInfo::exists(file + QStringLiteral("-wal")));
    Database later = Database::open(file);
    QCOMPARE(later.exec(QStringLiteral("SELECT count(*) FROM Passwords")).next(), true);
    QCOMPARE(sqliteTool(file, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// A close while another program has the file in a transaction cannot empty the write-ahead log
// into the file: the trace says so, naming the file, and the newest rows are in its -wal.
void TestDatabase::aCheckpointAnotherProgramBlocksIsTraced()
{
    const QString file = path(QStringLiteral("CallerLog.mdb"));
    const QString log = path(QStringLiteral("debug.txt"));
    SetDebugMode(true);
    QVERIFY(OpenDebugLog(log));
    {
        // Creating and closing first leaves the table in the file, so that the row added below is
        // what remains in the log.
        Database writer = Database::create(file);
        writer.createTable(QStringLiteral("Passwords"), NameFields);
    }
    Database writer = Database::open(file, 50);
    writer.exec(QStringLiteral("INSERT INTO Passwords (Name) VALUES ('ann')"));
    // The lock is taken after the INSERT, which it would otherwise block, and before the close,
    // whose checkpoint it has to stop.
    SqliteToolLock other(file, SqliteToolLock::Mode::Write);
    QVERIFY(other.held());
    writer.closeWhole();
    // The trace is closed before it is read, so that its last lines are in the file.
    CloseDebugLog();
    SetDebugMode(false);
    QFile written(log);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QString traced = QString::fromLocal8Bit(written.readAll());
    QVERIFY2(traced.contains(QStringLiteral("Database_Close Error - Another program holds %1 "
                                            "open, so its write-ahead log could not be emptied")
                                 .arg(file)),
             qPrintable(traced));
    // A log that is not empty shows that the row was kept when it could not be moved into the
    // file.
    QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);
    other.release();
    // With the lock gone, the other program reads the row through the log, so the failed
    // checkpoint lost nothing.
    QCOMPARE(sqliteTool(file, QStringLiteral("SELECT Name FROM Passwords")), QStringLiteral("ann"));
}

// A file another machine may share keeps its rollback journal when it is opened as found; the
// default open switches to write-ahead logging.
void TestDatabase::fileKeepsItsJournalModeWhenAskedTo()
{
    const QString file = path(QStringLiteral("calls.mdb"));
    // The file is made by the other program so that it starts with SQLite's default mode, in which
    // the rollback journal is deleted after each transaction.
    QCOMPARE(sqliteTool(file, QStringLiteral("CREATE TABLE t (a TEXT); PRAGMA journal_mode;")),
             QStringLiteral("delete"));
    const auto modeOf = [](const Database &db) {
        QSqlQuery query = db.exec(QStringLiteral("PRAGMA journal_mode"));
        return query.next() ? query.value(0).toString() : QString();
    };
    {
        Database asFound = Database::open(file, 1000, Database::Journal::AsFound);
        asFound.exec(QStringLiteral("INSERT INTO t VALUES ('x')"));
        // Neither opening the file nor writing to it may change the mode. Write-ahead logging
        // needs memory shared between its users, which does not work across machines.
        QCOMPARE(modeOf(asFound), QStringLiteral("delete"));
    }
    // SQLite records write-ahead mode in the file itself, so a default open changes it for every
    // later user, not just for this connection.
    Database switched = Database::open(file);
    QCOMPARE(modeOf(switched), QStringLiteral("wal"));
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    Database db = Database::create(path(QStringLiteral("StudioConfig.mdb")));
    db.createTable(QStringLiteral("Ports"),
                   {{QStringLiteral("CommPortNumber"), FieldType::Integer}});
    {
        // The transaction covers the whole connection, so the rows a recordset adds belong to it.
        // Leaving the block without commit() undoes all three, even though each update()
        // succeeded.
        Database::Transaction transaction(db);
        Recordset rs(db, QStringLiteral("Ports"));
        for (int i = 0; i < 3; ++i) {
            rs.addNew();
            rs.setValue(QStringLiteral("CommPortNumber"), i);
            rs.update();
        }
    }
    QCOMPARE(Recordset(db, QStringLiteral("Ports")).recordCount(), 0);
    {
        Database::Transaction transaction(db);
        db.exec(QStringLiteral("INSERT INTO Ports VALUES (?)"), {99});
        transaction.commit();
        // A transaction can be committed once; a second commit() throws instead of passing
        // unnoticed.
        QVERIFY_THROWS_EXCEPTION(PlatformError, transaction.commit());
    }
    Recordset rs(db, QStringLiteral("Ports"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(QStringLiteral("CommPortNumber")).toInt(), 99);
}

void TestDatabase::quoteIdentifierDefusesHostileNames()
{
    QCOMPARE(Database::quoteIdentifier(QStringLiteral("Pod Types")),
             QStringLiteral("\"Pod Types\""));
    // A quote inside a name is doubled, so a"b becomes "a""b" and cannot end the identifier early.
    QCOMPARE(Database::quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    QVERIFY_THROWS_EXCEPTION(PlatformError, Database::quoteIdentifier(QString()));
    // A zero character could cut the SQL text short in the middle of the name, so such a name is
    // refused, as is an empty one.
    QVERIFY_THROWS_EXCEPTION(PlatformError,
                             Database::quoteIdentifier(QStringLiteral("x") + QChar(0) + u'y'));

    Database db = Database::create(path(QStringLiteral("Security.mdb")));
    db.createTable(QStringLiteral("x"), {{QStringLiteral("v"), FieldType::Integer}});
    const QString hostile = QStringLiteral("1; DROP TABLE x");
    const QString hostileField = QStringLiteral("f\"); DROP TABLE x; --");
    db.createTable(hostile, {{hostileField, FieldType::Text, 40}});
    QVERIFY(db.tableExists(QStringLiteral("x")));
    // The odd name comes back unchanged as a table's name, and table x is still there, so no part
    // of it ran as SQL.
    QCOMPARE(db.tableNames(), (QStringList{"x", hostile}));

    Recordset rs(db, hostile);
    rs.addNew();
    rs.setValue(hostileField, QStringLiteral("'); DROP TABLE x; --"));
    rs.update();
    Recordset fresh(db, hostile);
    QCOMPARE(fresh.value(hostileField).toString(), QStringLiteral("'); DROP TABLE x; --"));
    // Deleting a row and dropping the table build statements of their own from the name, so they
    // are tried as well.
    fresh.deleteCurrent();

    db.dropTable(hostile);
    QCOMPARE(db.tableNames(), QStringList{"x"});
}

void TestDatabase::fieldNamedLikeTheRowIdKeepsTheOrder()
{
    Database db = Database::create(path(QStringLiteral("log.mdb")));
    // SQLite lets a field named rowid or oid hide its own row number of that name. Code that
    // orders or finds rows by the plain word would then use the field's values instead.
    db.createTable(QStringLiteral("Caller Records"), {{QStringLiteral("RowID"), FieldType::Integer},
                                                      {QStringLiteral("oid"), FieldType::Integer}});
    for (int i : {30, 10, 20})
        db.exec(QStringLiteral("INSERT INTO \"Caller Records\" VALUES (?, ?)"), {i, -i});
    Recordset rs(db, QStringLiteral("Caller Records"));
    // The rows must come as they were stored. Sorted by the field called RowID they would come as
    // 10, 20, 30.
    QCOMPARE(walkForward(rs, QStringLiteral("rowid")), (QStringList{"30", "10", "20"}));
    rs.moveFirst();
    rs.edit();
    // The edit changes the field and not the row's identity, so the update still has to find the
    // first row, and the row keeps its place when its value goes from 30 to 5.
    rs.setValue(QStringLiteral("RowID"), 5);
    rs.update();
    QCOMPARE(walkForward(rs, QStringLiteral("RowID")), (QStringList{"5", "10", "20"}));
}

// Another program renames a file over a database a connection holds: the connection tells it,
// and closing it leaves the file now at the path as it was put there (nothing of the old file's
// log beside it) while the old file, wherever it is now, keeps everything written to it.
void TestDatabase::aFileReplacedAtItsPathIsToldAndLeftAlone()
{
    const QString file = path(QStringLiteral("Held.mdb"));
    const QString moved = path(QStringLiteral("Moved.mdb"));
    const QString other = path(QStringLiteral("Other.mdb"));
    {
        Database db = Database::create(other);
        db.createTable(QStringLiteral("Names"), NameFields);
        db.exec(QStringLiteral("INSERT INTO Names (Name) VALUES ('other')"));
        // Leaving write-ahead mode puts everything into the one file, so that it can be renamed
        // alone and its bytes compared later.
        db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const QByteArray putThere = [&] {
        QFile f(other);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    {
        Database created = Database::create(file);
        created.createTable(QStringLiteral("Names"), NameFields);
    }
    // Held by pointer so that the close happens at db.reset(), after the files have been
    // exchanged, and not at the end of the test.
    auto db = std::make_unique<Database>(Database::open(file));
    QVERIFY(db->holdsFileAtPath());
    db->requireFileAtPath();
    // Its newest pages wait in the log beside the path.
    db->exec(QStringLiteral("INSERT INTO Names (Name) VALUES ('held')"));
    QVERIFY(QFileInfo(file + QStringLiteral("-wal")).size() > 0);

    // QFile::rename() does not overwrite, so the held file is moved away first. Its log stays
    // behind under the old path, now beside a database it does not belong to.
    QVERIFY(QFile::rename(file, moved));
    QVERIFY(QFile::rename(other, file));
    QVERIFY(!db->holdsFileAtPath());
    QCOMPARE(descriptionOf([&] { db->requireFileAtPath(); }), Database::ReplacedReason);
    // Closing has to bring the logged row into the moved file and take the log away from the old
    // path. A log left there would lie beside the new file, and emptying it into that file would
    // damage it.
    db.reset();

    QFile now(file);
    QVERIFY(now.open(QIODevice::ReadOnly));
    // Byte for byte equality shows that closing wrote nothing to the newcomer, not even to its
    // header.
    QCOMPARE(now.readAll(), putThere);
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    QVERIFY(!QFile::exists(file + QStringLiteral("-shm")));
    QCOMPARE(sqliteTool(file, QStringLiteral("SELECT Name FROM Names")), QStringLiteral("other"));
    // The row was only in the log when the file was moved, so finding it here shows that it
    // reached the old file under its new name.
    QCOMPARE(sqliteTool(moved, QStringLiteral("SELECT Name FROM Names")), QStringLiteral("held"));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
