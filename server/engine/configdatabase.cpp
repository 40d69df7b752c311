// Creation of StudioConfig.mdb when the configuration editor finds it missing.
#include "server/engine/configdatabase.h"

#include "server/admin/configure.h"
#include "server/engine/configfields.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/numbers.h"
#include "platform/pathcase.h"
#include "platform/prompter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>

void CreateConfigTables(Database &db)
{
    db.createTable(QStringLiteral("Lines"), {{QStringLiteral("Line Number"), FieldType::Integer},
                                             {QStringLiteral("Line ID"), FieldType::Text, 40}});
    QList<FieldDef> pods{{QStringLiteral("Pod Number"), FieldType::Integer},
                         {QStringLiteral("Pod ID"), FieldType::Text, 40},
                         {QStringLiteral("Comm Port"), FieldType::Integer},
                         {QStringLiteral("Pod Type"), FieldType::Integer}};
    for (int k = 1; k <= 30; ++k)
        pods.append({PodLineField(k), FieldType::Integer});
    db.createTable(QStringLiteral("Pods"), pods);
    QList<FieldDef> studios{{QStringLiteral("Studio Number"), FieldType::Integer},
                            {QStringLiteral("Studio ID"), FieldType::Text, 40},
                            {QStringLiteral("PodNum"), FieldType::Integer},
                            {QStringLiteral("Kappa1Enabled"), FieldType::YesNo},
                            {QStringLiteral("Kappa2Enabled"), FieldType::YesNo},
                            {QStringLiteral("Mitel1Enabled"), FieldType::YesNo},
                            {QStringLiteral("Mitel2Enabled"), FieldType::YesNo}};
    for (int j = 1; j <= 20; ++j)
        studios.append({LineEnabledField(j), FieldType::Integer});
    studios.append({QStringLiteral("CountID"), FieldType::AutoNumber});
    db.createTable(QStringLiteral("StudioDefs"), studios);
    db.createTable(QStringLiteral("Ports"),
                   {{QStringLiteral("CommPortNumber"), FieldType::Integer}});
    db.createTable(QStringLiteral("Pod Types"),
                   {{QStringLiteral("TypeNumber"), FieldType::Integer},
                    {QStringLiteral("TypeName"), FieldType::Text, 40}});
}

namespace {
QString insertRow(const QString &table, const QStringList &fields)
{
    QStringList quoted;
    for (const QString &field : fields)
        quoted << Database::quoteIdentifier(field);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Database::quoteIdentifier(table), quoted.join(QStringLiteral(", ")),
             QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}
} // namespace

void AddPodRow(Database &db, int number, const QString &name, int commPort, int type,
               const QList<int> &portLines)
{
    QStringList fields{QStringLiteral("Pod Number"), QStringLiteral("Pod ID"),
                       QStringLiteral("Comm Port"), QStringLiteral("Pod Type")};
    QVariantList values{number, name, commPort, type};
    for (int k = 1; k <= 30; ++k) {
        fields << PodLineField(k);
        values << (k <= portLines.size() ? portLines.at(k - 1) : 0);
    }
    db.exec(insertRow(QStringLiteral("Pods"), fields), values);
}

void AddStudioRow(Database &db, int number, const QString &name, int podNumber,
                  const QList<int> &ports, bool kappa1, bool kappa2, bool mitel1, bool mitel2)
{
    QStringList fields{QStringLiteral("Studio Number"), QStringLiteral("Studio ID"),
                       QStringLiteral("PodNum"),        QStringLiteral("Kappa1Enabled"),
                       QStringLiteral("Kappa2Enabled"), QStringLiteral("Mitel1Enabled"),
                       QStringLiteral("Mitel2Enabled")};
    QVariantList values{number, name, podNumber, kappa1, kappa2, mitel1, mitel2};
    for (int j = 1; j <= 20; ++j) {
        fields << LineEnabledField(j);
        values << (j <= ports.size() ? ports.at(j - 1) : 0);
    }
    db.exec(insertRow(QStringLiteral("StudioDefs"), fields), values);
}

void AddStandardConfigRows(Database &db)
{
    for (int port = 0; port <= 99; ++port)
        db.exec(QStringLiteral("INSERT INTO \"Ports\" (\"CommPortNumber\") VALUES (?)"), {port});
    const char *types[] = {"POD - Port Operating Device", "K7 Module", "R9 Module"};
    for (int t = 1; t <= 3; ++t)
        db.exec(QStringLiteral("INSERT INTO \"Pod Types\" (\"TypeNumber\", \"TypeName\") "
                               "VALUES (?, ?)"),
                {t, QString::fromLatin1(types[t - 1])});
}

namespace {
// The set-up ends without a configuration: the operator cancelled a question that has no
// default.
struct SetUpCancelled : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Asks for a count until the answer is within 0..max; 0 (also an empty or cancelled
// answer, or one without a number) gives the default.
int askCount(QWidget *parent, const QString &prompt, int max, int zeroMeans)
{
    for (;;) {
        const auto answer = Prompter::instance().input(parent, prompt);
        const auto count = toInt16(leadingNumber(answer.value_or(QString())));
        if (count && *count >= 0 && *count <= max)
            return *count == 0 ? zeroMeans : *count;
        Prompter::instance().message(
            parent, QStringLiteral("Please enter a number from 0 to %1.").arg(max));
    }
}

// Asks for a Pod's name until it is not empty. Cancel ends the set-up: a name has no
// default, so asking again would never end for an operator who wants out.
QString askPodName(QWidget *parent, int number)
{
    for (;;) {
        const auto answer = Prompter::instance().input(
            parent, QStringLiteral("Enter a unique name for Interface %1").arg(number));
        if (!answer)
            throw SetUpCancelled("The set-up of a new configuration was cancelled; it starts "
                                 "again with the next start of Linehub or with Configure");
        if (!answer->isEmpty())
            return *answer;
    }
}

// SQLite keeps a database's unsaved pages in files beside it, named after it.
const QStringList &companionSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")};
    return suffixes;
}

void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    for (const QString &suffix : companionSuffixes())
        QFile::remove(path + suffix);
}

// Puts the database at `from` in the place of `to`, in one step for the main file: a reader
// finds the old file or the new one, never a part.
void moveDatabase(const QString &from, const QString &to)
{
    for (const QString &suffix : companionSuffixes())
        QFile::remove(to + suffix);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw std::runtime_error(QStringLiteral("Cannot rename %1 to %2: %3")
                                     .arg(from, to, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
}

bool renameNoReplace(const QString &from, const QString &to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

// Moves the database at `path` to the first free name of UnusableConfigPath(path), -2, -3 ...
// with what SQLite keeps beside it (its log or journal, which may hold some of its pages).
// Nothing is ever moved over another file: one kept aside at an earlier start stays. The name
// it now has.
QString moveAside(const QString &path)
{
    const QString first = UnusableConfigPath(path);
    for (int n = 1; n <= 1000; ++n) {
        const QString aside = n == 1 ? first : QStringLiteral("%1-%2").arg(first).arg(n);
        const bool besideTaken =
            std::any_of(companionSuffixes().cbegin(), companionSuffixes().cend(),
                        [&](const QString &suffix) { return QFileInfo::exists(aside + suffix); });
        if (besideTaken)
            continue;
        if (!renameNoReplace(path, aside)) {
            if (errno == EEXIST)
                continue;
            throw std::runtime_error(
                QStringLiteral("Cannot move %1 aside to %2: %3")
                    .arg(path, aside, QString::fromLocal8Bit(std::strerror(errno)))
                    .toStdString());
        }
        for (const QString &suffix : companionSuffixes()) {
            // The shared-memory index is made afresh from the log by the next reader.
            if (suffix == QLatin1String("-shm"))
                QFile::remove(path + suffix);
            else if (QFileInfo::exists(path + suffix))
                renameNoReplace(path + suffix, aside + suffix);
        }
        return aside;
    }
    throw std::runtime_error(
        QStringLiteral("Cannot move %1 aside: every name for it is taken").arg(path).toStdString());
}
} // namespace

QString ConfigBuildPath(const QString &path)
{
    return path + QStringLiteral(".new");
}

QString UnusableConfigPath(const QString &path)
{
    return path + QStringLiteral(".unusable");
}

bool HasStudio(const Database &db)
{
    const QString table = db.storedTableName(QStringLiteral("StudioDefs"));
    if (table.isEmpty())
        return false;
    auto rows = db.exec(QStringLiteral("SELECT COUNT(*) FROM ") + Database::quoteIdentifier(table));
    return rows.next() && rows.value(0).toInt() > 0;
}

void Configure::CreateDatabase()
{
    const QString path = databasePath();
    // The configuration is built beside its place and put there only when it is whole, so an
    // interrupted set-up leaves nothing that a later start would take for a configuration;
    // a leftover of one is never used.
    const QString building = ConfigBuildPath(path);
    try {
        removeDatabaseFiles(building);
        {
            Database db = Database::create(building);
            CreateConfigTables(db);
            const int lineCount = askCount(
                this, QStringLiteral("How many total phone lines will this server control?"),
                MaxConfiguredLines, 10);
            const int podCount = askCount(
                this, QStringLiteral("How many total Interfaces will this server control?"),
                MaxConfiguredInterfaces, 1);
            QList<QString> podNames;
            for (int i = 1; i <= podCount; ++i)
                podNames.append(askPodName(this, i));

            Database::Transaction transaction(db);
            for (int i = 1; i <= lineCount; ++i)
                db.exec(QStringLiteral("INSERT INTO \"Lines\" (\"Line Number\") VALUES (?)"), {i});
            for (int i = 1; i <= podCount; ++i)
                AddPodRow(db, i, podNames.at(i - 1), 99 - i, 1);
            AddStudioRow(db, 1, QStringLiteral("Studio A"), 1);
            AddStandardConfigRows(db);
            transaction.commit();
            // One self-contained file, with nothing left in a log beside it.
            db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // A file there has no studio (the set-up runs only then): it is kept aside under a name
        // of its own, not used.
        const QString existing = findFileIgnoringCase(path);
        QString keptAs;
        if (QFileInfo::exists(existing))
            keptAs = moveAside(existing);
        moveDatabase(building, path);
        if (!keptAs.isEmpty())
            Prompter::instance().message(
                this, QStringLiteral("The file that was %1 holds no configuration, so the new "
                                     "station's configuration is in its place now. That file "
                                     "is kept, as it was, as %2.")
                          .arg(existing, keptAs));
    } catch (const SetUpCancelled &) {
        // No configuration this time: the loading ends, and the next one asks again.
        removeDatabaseFiles(building);
        throw;
    } catch (const std::exception &e) {
        removeDatabaseFiles(building);
        const QString description = QString::fromUtf8(e.what());
        Prompter::instance().message(this,
                                     QStringLiteral("Error Creating Database! - ") + description);
        WriteTrace(QStringLiteral("Configure_CreateDatabase Error - ") + description);
    }
}
