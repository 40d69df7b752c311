#include "console/data/databaseviewer.h"

#include "console/shell/cuebird.h"

#include "common/trace.h"
#include "platform/database.h"
#include "platform/errors.h"
#include "platform/pathcase.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>

namespace {

const QString TableName = QStringLiteral("Caller Records");

// The caller log's rows, edited in place: an edit longer than its field's declared size is
// refused, as the database engine refuses it.
class CallerRowsModel : public QSqlTableModel {
public:
    CallerRowsModel(QObject *parent, const QSqlDatabase &db, QList<int> sizes)
        : QSqlTableModel(parent, db), m_sizes(std::move(sizes))
    {
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role == Qt::EditRole && index.column() < m_sizes.size() &&
            m_sizes.at(index.column()) > 0 && value.toString().size() > m_sizes.at(index.column()))
            return false;
        return QSqlTableModel::setData(index, value, role);
    }

    bool insertRows(int, int, const QModelIndex &) override { return false; }
    bool removeRows(int, int, const QModelIndex &) override { return false; }

private:
    QList<int> m_sizes;
};

} // namespace

DatabaseViewer::DatabaseViewer(Cuebird &main) : Form(&main), m_main(main)
{
    setObjectName(QStringLiteral("DatabaseViewer"));
    setWindowTitle(QStringLiteral("Database Viewer"));
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFormSize(9690, 5925);
    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(clientArea()->rect());
}

DatabaseViewer::~DatabaseViewer()
{
    // The model's queries go before the connection does.
    DBGrid1->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_db.reset();
}

void DatabaseViewer::closeLog()
{
    DBGrid1->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    if (m_db)
        m_db->closeWhole();
    m_db.reset();
}

void DatabaseViewer::resizeEvent(QResizeEvent *e)
{
    Form::resizeEvent(e);
    if (DBGrid1)
        DBGrid1->setGeometry(clientArea()->rect());
}

void DatabaseViewer::Form_Load()
{
    RunTraced("DatabaseViewer_Form_Load", [&] {
        const QString name = m_main.state().Data1DatabaseName.trimmed();
        if (name.isEmpty())
            throw PlatformError(ErrorCode::Generic, QStringLiteral("No caller log is chosen."));
        const QString path = findPathIgnoringCase(QDir(QDir::currentPath()).filePath(name));
        // The log keeps its journal mode, as the writer leaves it.
        auto db =
            std::make_unique<Database>(Database::open(path, 1000, Database::Journal::AsFound));
        const QString table = db->storedTableName(TableName);
        if (table.isEmpty())
            throw PlatformError(ErrorCode::Generic,
                                QStringLiteral("%1 has no table \"%2\".").arg(path, TableName));
        QList<int> sizes;
        for (const Column &column : db->columns(table))
            sizes << column.maxChars;
        auto *model = new CallerRowsModel(this, db->connection(), sizes);
        model->setTable(table);
        model->setEditStrategy(QSqlTableModel::OnFieldChange);
        if (!model->select()) {
            const QString why = model->lastError().text();
            delete model;
            throw PlatformError(ErrorCode::Generic, why);
        }
        // Every row is read now, so no statement stays open: in a log with a rollback journal
        // an open read would keep the console's own writes out.
        while (model->canFetchMore())
            model->fetchMore();
        m_db = std::move(db);
        m_model = model;
        DBGrid1->setModel(m_model);
    });
}
