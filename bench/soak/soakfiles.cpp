/*
 * Reads, edits and locks the station's SQLite files through named Qt connections, apart from those
 * of the programs under test. Each function keeps its database and query objects in an inner
 * block, because removeDatabase may only be called once no object uses the connection any more.
 * The reader and the editor drop their connection before they return, while the lock's connection
 * stays registered from hold to release.
 */
#include "bench/soak/soakfiles.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Shared by hold and release, which find the open connection again by this name; there is one such
// name, so one lock can be held at a time.
const QString LockName = QStringLiteral("soak-caller-log-lock");
} // namespace

QMap<QByteArray, int> loggedPhones(const QString &path)
{
    QMap<QByteArray, int> counts;
    const QString name = QStringLiteral("soak-caller-log");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open()) {
            QSqlQuery query(db);
            // The sixth field is the phone number.
            if (query.exec(QStringLiteral("SELECT * FROM \"Caller Records\""))) {
                // Spaces around a number are trimmed, so they do not split its count; a row
                // without a number counts under the empty key.
                while (query.next())
                    ++counts[query.value(5).toString().trimmed().toLatin1()];
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return counts;
}

bool editStation(const QString &path, const SoakEvent &e)
{
    if (e.kind != SoakEvent::ApplyLine && e.kind != SoakEvent::ApplyRenumber)
        return true;
    const QString name = QStringLiteral("soak-station");
    bool done = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QList<QSqlRecord> rows;
        QList<qint64> rowids;
        if (db.open()) {
            QSqlQuery all(db);
            // The rowid comes first under a name of its own and is taken off each record again, so
            // the records hold just the table's columns. The order makes studio 2 the entry at
            // index 1.
            all.exec(QStringLiteral("SELECT rowid AS soak_rowid, * FROM StudioDefs ORDER BY rowid"));
            while (all.next()) {
                QSqlRecord record = all.record();
                rowids << record.value(0).toLongLong();
                record.remove(0);
                rows << record;
            }
        }
        // Sets the fields of the row at `rowid` to those of `values`, its number and key left
        // alone.
        const auto write = [&](qint64 rowid, const QSqlRecord &values) {
            QStringList sets;
            QVariantList bound;
            for (int k = 0; k < values.count(); ++k) {
                if (values.fieldName(k) == QLatin1String("Studio Number") ||
                    values.fieldName(k) == QLatin1String("CountID"))
                    continue;
                sets << QStringLiteral("\"%1\" = ?").arg(values.fieldName(k));
                bound << values.value(k);
            }
            // The values are bound in the order their columns were listed, with the rowid last for
            // the WHERE. Exactly one changed row counts as success.
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE StudioDefs SET %1 WHERE rowid = ?")
                               .arg(sets.join(QStringLiteral(", "))));
            for (const QVariant &v : bound)
                update.addBindValue(v);
            update.addBindValue(rowid);
            return update.exec() && update.numRowsAffected() == 1;
        };
        // A file that did not open or has too few rows reaches neither branch, and the result
        // stays false.
        if (rows.size() >= SoakStation::Studios && e.kind == SoakEvent::ApplyLine) {
            // With studio 2, count 5 and port 1, LineEnabled5 of the second row becomes 1.
            QSqlRecord row = rows.at(e.studio - 1);
            row.setValue(QStringLiteral("LineEnabled%1").arg(e.count), e.port);
            done = write(rowids.at(e.studio - 1), row);
        } else if (rows.size() >= SoakStation::Studios) {
            // Both records were read before the first write, so the second write still has the old
            // values. If either write fails, the commit is skipped and the transaction ends undone
            // with its connection.
            done = db.transaction() && write(rowids.at(e.studio - 1), rows.at(e.count - 1)) &&
                   write(rowids.at(e.count - 1), rows.at(e.studio - 1)) && db.commit();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

bool CallerLogLock::hold(const QString &path)
{
    release();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), LockName);
        db.setDatabaseName(path);
        // IMMEDIATE takes the write lock now, not at a first write. The lock outlasts this block
        // because the connection stays registered under its name.
        m_held = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    if (!m_held)
        QSqlDatabase::removeDatabase(LockName);
    return m_held;
}

void CallerLogLock::release()
{
    if (!QSqlDatabase::contains(LockName))
        return;
    {
        // The false keeps Qt from opening the connection again if it is closed.
        QSqlDatabase db = QSqlDatabase::database(LockName, false);
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(LockName);
    m_held = false;
}
