// Creation of StudioConfig.mdb when the configuration editor finds it missing.
#include "server/engine/configdatabase.h"

#include "server/admin/configure.h"
#include "server/engine/configfields.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/numbers.h"
#include "platform/prompter.h"

#include <QFile>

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
} // namespace

void Configure::CreateDatabase()
{
    const QString path = databasePath();
    try {
        Database db = Database::create(path);
        CreateConfigTables(db);
        const int lineCount =
            askCount(this, QStringLiteral("How many total phone lines will this server control?"),
                     MaxConfiguredLines, 10);
        const int podCount =
            askCount(this, QStringLiteral("How many total Interfaces will this server control?"),
                     MaxConfiguredInterfaces, 1);
        QList<QString> podNames;
        for (int i = 1; i <= podCount; ++i) {
            QString name;
            while (name.isEmpty())
                name =
                    Prompter::instance()
                        .input(this, QStringLiteral("Enter a unique name for Interface %1").arg(i))
                        .value_or(QString());
            podNames.append(name);
        }

        Database::Transaction transaction(db);
        for (int i = 1; i <= lineCount; ++i)
            db.exec(QStringLiteral("INSERT INTO \"Lines\" (\"Line Number\") VALUES (?)"), {i});
        for (int i = 1; i <= podCount; ++i)
            AddPodRow(db, i, podNames.at(i - 1), 99 - i, 1);
        AddStudioRow(db, 1, QStringLiteral("Studio A"), 1);
        AddStandardConfigRows(db);
        transaction.commit();
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        Prompter::instance().message(this,
                                     QStringLiteral("Error Creating Database! - ") + description);
        WriteTrace(QStringLiteral("Configure_CreateDatabase Error - ") + description);
    }
}
