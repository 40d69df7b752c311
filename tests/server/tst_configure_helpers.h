// Driving the configuration editor as an administrator does, and reading StudioConfig.mdb
// back with plain SQL on a connection of the test's own.
#pragma once

#include "tests/support/linehubharness.h"
#include "tests/support/seedconfig.h"

#include "server/admin/configure.h"
#include "server/admin/forms.h"

#include "platform/database.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

namespace configure_test {

// No Pod of these tests is wired to a device: every serial port names a path that does not
// exist, so an apply opens nothing.
inline void detachSerialPorts()
{
    for (int n = 0; n <= 99; ++n)
        qputenv(QByteArray("COM") + QByteArray::number(n), "/nonexistent/linehub-test-port");
}

// The value of `field` in every row of `table`, in table order.
inline QVariantList column(const LinehubHarness &harness, const QString &table,
                           const QString &field)
{
    Database db = Database::open(harness.path(QStringLiteral("StudioConfig.mdb")));
    QSqlQuery query =
        db.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(Database::quoteIdentifier(field), Database::quoteIdentifier(table)));
    QVariantList values;
    while (query.next())
        values << query.value(0);
    query.finish();
    return values;
}

inline QList<int> intColumn(const LinehubHarness &harness, const QString &table,
                            const QString &field)
{
    QList<int> values;
    for (const QVariant &value : column(harness, table, field))
        values << value.toInt();
    return values;
}

inline QStringList textColumn(const LinehubHarness &harness, const QString &table,
                              const QString &field)
{
    QStringList values;
    for (const QVariant &value : column(harness, table, field))
        values << value.toString();
    return values;
}

// Fields `stem` 1..count of row `row` (0-based, table order): "PodLine " or "LineEnabled".
inline QList<int> numberedFields(const LinehubHarness &harness, const QString &table, int row,
                                 const QString &stem, int count)
{
    QList<int> values;
    for (int k = 1; k <= count; ++k)
        values << intColumn(harness, table, stem + QString::number(k)).value(row);
    return values;
}

inline QList<int> podPorts(const LinehubHarness &harness, int row)
{
    return numberedFields(harness, QStringLiteral("Pods"), row, QStringLiteral("PodLine "), 30);
}

inline QList<int> studioLines(const LinehubHarness &harness, int row)
{
    return numberedFields(harness, QStringLiteral("StudioDefs"), row, QStringLiteral("LineEnabled"),
                          20);
}

// `values` followed by zeros up to `size` entries.
inline QList<int> padded(QList<int> values, int size)
{
    while (values.size() < size)
        values << 0;
    return values;
}

inline QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

// Picks an entry of a data combo's drop-down list, as a click in the list does.
inline void choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no entry '%1'").arg(text)));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Selects exactly the entries with these texts, the list taking the focus as a click does.
inline void select(QListWidget *list, const QStringList &entries)
{
    list->setFocus(Qt::MouseFocusReason);
    list->clearSelection();
    for (const QString &entry : entries) {
        const auto found = list->findItems(entry, Qt::MatchExactly);
        QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("no entry '%1'").arg(entry)));
        found.first()->setSelected(true);
    }
}

inline void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the editor as "&Configure" does once the password was accepted.
inline Configure *openEditor()
{
    Configure *editor = Forms::configure();
    editor->show();
    return editor;
}

// Starts a server on `config` and opens its editor.
inline Configure *startAndOpen(LinehubHarness &harness, const SeedConfig &config)
{
    writeSeedConfig(harness.path(QStringLiteral("StudioConfig.mdb")), config);
    harness.start();
    return openEditor();
}

inline QStringList questionTexts(LinehubHarness &harness)
{
    QStringList result;
    for (const PromptQuestion &question : harness.prompter().questions())
        result << question.text;
    return result;
}

} // namespace configure_test
