#pragma once

// Inside of the engine, shared by its units only: the cursor a dataset moves with, the dataset's and the
// session's state, and the table file a dataset names.

#include "data/Engine.h"
#include "data/EngineStore.h"

#include <QScopeGuard>

#include <map>
#include <memory>
#include <vector>

namespace EngineImpl
{

using namespace EngineStore;

// How a dataset moves over its rows. Each step reads into `row` only when it finds a row.
class TCursor
{
public:
    virtual ~TCursor() = default;
    virtual bool First(TRow& row) = 0;
    virtual bool Last(TRow& row) = 0;
    virtual bool Next(TRow& row) = 0;
    virtual bool Prior(TRow& row) = 0;
    virtual bool HasBefore(const TRow& row) = 0;
    virtual bool HasAfter(const TRow& row) = 0;
};

class TTableCursor; // EngineTable.cpp

inline QString ClosedText()
{
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}

// The file a dataset names inside its alias's folder, as the cache and the messages name it; the name
// follows the one rule for table names.
QString TablePath(const QString& folder, const QString& fileName);

// Every live session, for the restructure that must find the table's users.
std::vector<TSession*>& Sessions();

} // namespace EngineImpl

struct TDataSet::TImpl {
    TImpl(TDataSet* owner, TSession* session) : owner(owner), session(session) {}

    TDataSet* owner;
    TSession* session;
    QString alias;
    QString tableName;       // TTable
    QString sql;             // TQuery
    QStringList readColumns; // TQuery: empty reads every column
    TDataSetState state = TDataSetState::Inactive;
    bool modified = false;
    bool bof = true;
    bool eof = true;
    bool hasRow = false;
    std::shared_ptr<EngineStore::TConnection> connection;
    std::unique_ptr<EngineImpl::TCursor> cursor;
    EngineImpl::TTableCursor* table = nullptr; // the cursor, when it pages a table
    std::vector<std::unique_ptr<TField>> fields;
    EngineStore::TRow row;
    std::vector<QVariant> pending;        // the row being edited or inserted
    const TField* changedField = nullptr; // while DataChanged tells of this one field's new value

    [[noreturn]] void Fail(const QString& message) const
    {
        throw EDatasetError(owner->objectName(), message);
    }
    void CheckActive() const
    {
        if (state == TDataSetState::Inactive)
            Fail(EngineImpl::ClosedText());
    }
    void CheckInactive() const
    {
        if (state != TDataSetState::Inactive)
            Fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    }
    bool Editing() const { return state == TDataSetState::Edit || state == TDataSetState::Insert; }
    void CheckEditing() const
    {
        CheckActive();
        if (!Editing())
            Fail(QStringLiteral("Dataset not in edit or insert mode"));
    }
    void SetState(TDataSetState next)
    {
        if (state != next) {
            state = next;
            emit owner->StateChanged();
        }
    }
    void Changed() { emit owner->DataChanged(); }

    std::shared_ptr<EngineStore::TConnection> Connect(const QString& fileName);
    void Start(std::shared_ptr<EngineStore::TConnection> connection,
               std::unique_ptr<EngineImpl::TCursor> cursor, EngineImpl::TTableCursor* table);
    void Release();
    void BuildFields(const std::vector<TColumnDef>& columns);

    QVariant Value(size_t index) const
    {
        if (Editing())
            return pending[index];
        if (state == TDataSetState::Inactive || !hasRow || index + 1 >= row.size())
            return {};
        return EngineStore::Decode(row[index + 1], fields[index]->DataType());
    }
    // Answered from the stored cell, without decoding the value.
    bool IsNull(size_t index) const
    {
        if (Editing())
            return pending[index].isNull();
        return state == TDataSetState::Inactive || !hasRow || index + 1 >= row.size() || row[index + 1].null;
    }
    void CheckWritable(const TField& field) const
    {
        CheckEditing();
        if (field.DataType() == TFieldType::AutoInc)
            Fail(QStringLiteral("Field '%1' cannot be modified").arg(field.FieldName()));
    }
    void SetPending(size_t index, QVariant value)
    {
        pending[index] = std::move(value);
        modified = true;
        changedField = fields[index].get();
        const auto told = qScopeGuard([this] { changedField = nullptr; });
        Changed();
    }

    void StartInsert()
    {
        pending.assign(fields.size(), QVariant());
        modified = false;
        SetState(TDataSetState::Insert);
        Changed();
    }
    void DropEdit()
    {
        pending.clear();
        modified = false;
        SetState(TDataSetState::Browse);
        Changed();
    }
    // Posts the pending row; an edit writes only the columns whose value changed. Once the change is
    // committed the row is stored: the dataset leaves editing and shows the row as written before it
    // reads the row back, so a failure of that read leaves nothing pending to be stored twice.
    void Store();
    // Reads the current row again; a row removed meanwhile gives way to its neighbour, and false.
    bool Refresh();
    // Paging or starting a new row while editing keeps the changes, or drops an untouched row.
    void LeaveEdit()
    {
        if (!Editing())
            return;
        if (modified)
            Store();
        else
            DropEdit();
    }
};

struct TSession::TImpl {
    bool active = false;
    QString netFileDir;
    QString privateDir;
    QString activeNetFileDir; // the folders in force since the last start
    QString activePrivateDir;
    std::map<QString, std::pair<QString, QString>> aliases; // folded name -> (name, folder)
    QStringList passwords;
    std::map<QString, std::shared_ptr<EngineStore::TConnection>> connections; // one per table file
    std::vector<TDataSet*> dataSets;

    void Start()
    {
        if (active)
            return;
        activeNetFileDir = netFileDir;
        activePrivateDir = privateDir;
        active = true;
    }

    // The open file of that path, opened again when it was removed or replaced since (EngineConnections).
    std::shared_ptr<EngineStore::TConnection> Connection(const QString& path);
    // Whether a dataset of this session has the file open.
    bool InUse(const QString& path) const;
};
