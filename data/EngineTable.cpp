#include "data/EngineImpl.h"

#include <sqlite3.h>

#include <optional>

namespace EngineImpl
{

// A table pages by row id with one-row statements, so each step costs the same at any table size.
class TTableCursor : public TCursor
{
public:
    explicit TTableCursor(std::shared_ptr<TConnection> connection) : m_connection(std::move(connection)) {}

    bool First(TRow& row) override { return Fetch(m_first, u" ORDER BY _rowid_ LIMIT 1", std::nullopt, row); }
    bool Last(TRow& row) override
    {
        return Fetch(m_last, u" ORDER BY _rowid_ DESC LIMIT 1", std::nullopt, row);
    }
    bool Next(TRow& row) override
    {
        return Fetch(m_next, u" WHERE _rowid_ > ? ORDER BY _rowid_ LIMIT 1", row[0].integer, row);
    }
    bool Prior(TRow& row) override
    {
        return Fetch(m_prior, u" WHERE _rowid_ < ? ORDER BY _rowid_ DESC LIMIT 1", row[0].integer, row);
    }
    bool Reload(qint64 id, TRow& row) { return Fetch(m_reload, u" WHERE _rowid_ = ?", id, row); }
    bool HasBefore(const TRow& row) override { return Exists(m_before, u"<", row[0].integer); }
    bool HasAfter(const TRow& row) override { return Exists(m_after, u">", row[0].integer); }

    qint64 Insert(const std::vector<QVariant>& values)
    {
        const std::vector<size_t> columns = Stored();
        if (!m_insert) {
            QStringList names;
            QStringList marks;
            for (size_t i : columns) {
                names << QuotedName(Columns()[i].name);
                marks << QStringLiteral("?");
            }
            m_insert = Prepare(columns.empty() ? QStringLiteral("INSERT INTO TableRows DEFAULT VALUES")
                                               : u"INSERT INTO TableRows (" + names.join(u", ") +
                                                     u") VALUES (" + marks.join(u", ") + u')');
        }
        for (size_t k = 0; k < columns.size(); ++k)
            m_insert->Bind(int(k) + 1, values[columns[k]], Columns()[columns[k]].type);
        Write(*m_insert, std::nullopt);
        return sqlite3_last_insert_rowid(m_connection->Handle());
    }

    // Sets the changed columns of a row whose stored cells are still those it was read with.
    void Update(const TRow& read, const std::vector<QVariant>& values, const std::vector<size_t>& changed)
    {
        QStringList sets;
        for (size_t i : changed)
            sets << QuotedName(Columns()[i].name) + u" = ?";
        TStmt update(*m_connection, u"UPDATE TableRows SET " + sets.join(u", ") + u" WHERE " + AsRead());
        int index = 1;
        for (size_t i : changed)
            update.Bind(index++, values[i], Columns()[i].type);
        BindRead(update, index, read);
        Write(update, read[0].integer);
    }

    // Deletes a row whose stored cells are still those it was read with.
    void Remove(const TRow& read)
    {
        if (!m_delete)
            m_delete = Prepare(u"DELETE FROM TableRows WHERE " + AsRead());
        BindRead(*m_delete, 1, read);
        Write(*m_delete, read[0].integer);
    }

    // The error for a row that is no longer stored as it was read.
    EEngineError NotAsRead(bool deleted) const
    {
        return EEngineError((deleted ? QStringLiteral("Record was deleted by another program: %1")
                                     : QStringLiteral("Record was changed by another program: %1"))
                                .arg(m_connection->Path()));
    }

private:
    const std::vector<TColumnDef>& Columns() const { return m_connection->Columns(); }

    std::unique_ptr<TStmt> Prepare(const QString& sql) const
    {
        return std::make_unique<TStmt>(*m_connection, sql);
    }

    // Every column but the counter, which the engine assigns.
    std::vector<size_t> Stored() const
    {
        std::vector<size_t> columns;
        for (size_t i = 0; i < Columns().size(); ++i)
            if (Columns()[i].type != TFieldType::AutoInc)
                columns.push_back(i);
        return columns;
    }

    // The row by its id with every cell as it was read; IS also matches an empty cell.
    QString AsRead() const
    {
        QString where = QStringLiteral("_rowid_ = ?");
        for (const TColumnDef& column : Columns())
            where += u" AND " + QuotedName(column.name) + u" IS ?";
        return where;
    }

    void BindRead(TStmt& stmt, int first, const TRow& read) const
    {
        for (size_t i = 0; i < read.size(); ++i)
            stmt.Bind(first + int(i), read[i]);
    }

    // One committed transaction per change, so a post or delete is on disk when it returns. The change
    // must touch exactly one row: an update or delete of row `id` touches none when another program
    // changed or removed the row meanwhile.
    void Write(TStmt& stmt, std::optional<qint64> id)
    {
        TTransaction transaction(*m_connection);
        try {
            stmt.Step();
        } catch (...) {
            stmt.Reset();
            throw;
        }
        stmt.Reset();
        const int changes = sqlite3_changes(m_connection->Handle());
        if (changes == 0 && id) {
            TRow stored;
            throw NotAsRead(!Reload(*id, stored));
        }
        if (changes != 1)
            throw EEngineError(QStringLiteral("Cannot write table %1: %2 rows changed instead of one")
                                   .arg(m_connection->Path())
                                   .arg(changes));
        transaction.Commit();
    }

    bool Fetch(std::unique_ptr<TStmt>& stmt, const char16_t* tail, std::optional<qint64> id, TRow& row)
    {
        if (!stmt)
            stmt =
                Prepare(u"SELECT _rowid_, " + ColumnList(Columns()) + u" FROM TableRows" + QStringView(tail));
        if (id)
            stmt->Bind(1, *id, TFieldType::AutoInc);
        const bool found = stmt->Step();
        if (found) {
            stmt->ReadRow(Columns(), row);
            stmt->Reset();
        }
        return found;
    }

    bool Exists(std::unique_ptr<TStmt>& stmt, const char16_t* op, qint64 id)
    {
        if (!stmt)
            stmt = Prepare(u"SELECT 1 FROM TableRows WHERE _rowid_ " + QStringView(op) + u" ? LIMIT 1");
        stmt->Bind(1, id, TFieldType::AutoInc);
        const bool found = stmt->Step();
        if (found)
            stmt->Reset();
        return found;
    }

    std::shared_ptr<TConnection> m_connection; // declared first: the statements go before it
    std::unique_ptr<TStmt> m_first, m_last, m_next, m_prior, m_reload, m_before, m_after;
    std::unique_ptr<TStmt> m_insert, m_delete;
};

} // namespace EngineImpl

using namespace EngineImpl;

// ---------------------------------------------------------------------------------------------------------
// Posting

void TDataSet::TImpl::Store()
{
    const bool inserting = state == TDataSetState::Insert;
    TRow written = inserting ? TRow(fields.size() + 1) : row;
    std::vector<size_t> changed;
    for (size_t i = 0; i < fields.size(); ++i)
        if (inserting || pending[i] != Decode(row[i + 1], fields[i]->DataType())) {
            changed.push_back(i);
            written[i + 1] = Encode(pending[i], fields[i]->DataType());
        }
    if (inserting) {
        const TCell id = Encode(table->Insert(pending), TFieldType::AutoInc);
        written[0] = id;
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i]->DataType() == TFieldType::AutoInc)
                written[i + 1] = id;
    } else if (!changed.empty()) {
        table->Update(row, pending, changed);
    }
    row = std::move(written);
    hasRow = true;
    bof = eof = false;
    DropEdit();
    if (table->Reload(row[0].integer, row))
        Changed();
}

bool TDataSet::TImpl::Refresh()
{
    const bool found = table->Reload(row[0].integer, row);
    if (!found) {
        hasRow = table->Next(row) || table->Prior(row);
        bof = eof = !hasRow;
    }
    Changed();
    return found;
}

// ---------------------------------------------------------------------------------------------------------
// TTable

TTable::TTable(TSession* session, QObject* parent) : TDataSet(session, parent) {}

void TTable::SetTableName(const QString& fileName)
{
    d->CheckInactive();
    d->tableName = fileName;
}

QString TTable::TableName() const
{
    return d->tableName;
}

void TTable::Open()
{
    if (Active())
        return;
    std::shared_ptr<TConnection> connection = d->Connect(d->tableName);
    auto cursor = std::make_unique<TTableCursor>(connection);
    TTableCursor* table = cursor.get();
    d->Start(connection, std::move(cursor), table);
}

void TTable::Append()
{
    d->CheckActive();
    d->LeaveEdit();
    d->StartInsert();
}

void TTable::Insert()
{
    Append(); // rows are kept in stored order: a new row always goes at the end
}

void TTable::Edit()
{
    d->CheckActive();
    if (d->Editing())
        return;
    if (!d->hasRow) {
        d->StartInsert();
        return;
    }
    // The edit starts from the row as stored now: a save changes it only while it is still so.
    if (!d->Refresh())
        throw d->table->NotAsRead(true);
    d->pending.clear();
    for (size_t i = 0; i < d->fields.size(); ++i)
        d->pending.push_back(d->Value(i));
    d->modified = false;
    d->SetState(TDataSetState::Edit);
}

void TTable::Post()
{
    d->CheckEditing();
    UpdateRecord();
    d->Store();
}

// Cancelling an edit shows the row as stored, which another program may have changed meanwhile.
void TTable::Cancel()
{
    if (!d->Editing())
        return;
    const bool edited = d->state == TDataSetState::Edit;
    d->DropEdit();
    if (edited)
        d->Refresh();
}

void TTable::Delete()
{
    d->CheckActive();
    if (d->state == TDataSetState::Insert) {
        d->DropEdit();
        return;
    }
    if (!d->hasRow)
        d->Fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d->table->Remove(d->row);
    d->hasRow = d->table->Next(d->row) || d->table->Prior(d->row);
    d->bof = d->eof = !d->hasRow;
    d->DropEdit();
}
