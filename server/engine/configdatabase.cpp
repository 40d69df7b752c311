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
    db.createTable(QStringLiteral("Ports"), {{QStringLiteral("CommPortNumber"), FieldType::Integer}});
    db.createTable(QStringLiteral("Pod Types"), {{QStringLiteral("TypeNumber"), FieldType::Integer},
                                                 {QStringLiteral("TypeName"), FieldType::Text, 40}});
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
                name = Prompter::instance()
                           .input(this, QStringLiteral("Enter a unique name for Interface %1").arg(i))
                           .value_or(QString());
            podNames.append(name);
        }

        Database::Transaction transaction(db);
        for (int i = 1; i <= lineCount; ++i)
            db.exec(QStringLiteral("INSERT INTO \"Lines\" (\"Line Number\") VALUES (?)"), {i});
        QString podSql = QStringLiteral(
            "INSERT INTO \"Pods\" (\"Pod Number\", \"Pod ID\", \"Comm Port\", \"Pod Type\"");
        QString marks = QStringLiteral("?, ?, ?, ?");
        for (int k = 1; k <= 30; ++k) {
            podSql += QStringLiteral(", ") + Database::quoteIdentifier(PodLineField(k));
            marks += QStringLiteral(", 0");
        }
        podSql += QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
        for (int i = 1; i <= podCount; ++i)
            db.exec(podSql, {i, podNames.at(i - 1), 99 - i, 1});
        QString studioSql = QStringLiteral(
            "INSERT INTO \"StudioDefs\" (\"Studio Number\", \"Studio ID\", \"PodNum\", "
            "\"Kappa1Enabled\", \"Kappa2Enabled\", \"Mitel1Enabled\", \"Mitel2Enabled\"");
        QString studioMarks = QStringLiteral("1, ?, 1, -1, -1, -1, -1");
        for (int j = 1; j <= 20; ++j) {
            studioSql += QStringLiteral(", ") + Database::quoteIdentifier(LineEnabledField(j));
            studioMarks += QStringLiteral(", 0");
        }
        db.exec(studioSql + QStringLiteral(") VALUES (") + studioMarks + QLatin1Char(')'),
                {QStringLiteral("Studio A")});
        for (int port = 0; port <= 99; ++port)
            db.exec(QStringLiteral("INSERT INTO \"Ports\" (\"CommPortNumber\") VALUES (?)"), {port});
        const char *types[] = {"POD - Port Operating Device", "K7 Module", "R9 Module"};
        for (int t = 1; t <= 3; ++t)
            db.exec(QStringLiteral("INSERT INTO \"Pod Types\" (\"TypeNumber\", \"TypeName\") "
                                   "VALUES (?, ?)"),
                    {t, QString::fromLatin1(types[t - 1])});
        transaction.commit();
    } catch (const std::exception &e) {
        const QString description = QString::fromUtf8(e.what());
        Prompter::instance().message(this,
                                     QStringLiteral("Error Creating Database! - ") + description);
        WriteTrace(QStringLiteral("Configure_CreateDatabase Error - ") + description);
    }
}
