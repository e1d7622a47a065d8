#include "data/EngineImpl.h"

#include <algorithm>

using namespace EngineImpl;

void TDataSet::TImpl::BuildFields(const std::vector<TColumnDef>& columns)
{
    const bool same =
        std::equal(fields.begin(), fields.end(), columns.begin(), columns.end(),
                   [](const auto& field, const TColumnDef& column) {
                       return field->FieldName() == column.name && field->DataType() == column.type;
                   });
    if (same)
        return;
    fields.clear();
    for (const TColumnDef& column : columns) {
        fields.push_back(std::make_unique<TField>(owner, column.name, column.type));
        fields.back()->m_index = fields.size() - 1;
    }
}

void TDataSet::TImpl::Start(std::shared_ptr<TConnection> opened, std::unique_ptr<TCursor> moved,
                            TTableCursor* tableCursor)
{
    BuildFields(opened->Columns());
    hasRow = moved->First(row);
    connection = std::move(opened);
    cursor = std::move(moved);
    table = tableCursor;
    bof = true;
    eof = !hasRow;
    SetState(TDataSetState::Browse);
    Changed();
}

void TDataSet::TImpl::Release()
{
    table = nullptr;
    cursor.reset();
    connection.reset();
    hasRow = false;
    pending.clear();
    modified = false;
    bof = eof = true;
}

// ---------------------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(TSession* session, QObject* parent)
    : QObject(parent), d(std::make_unique<TImpl>(this, session)), m_session(session)
{
    if (session)
        session->d->dataSets.push_back(this);
}

TDataSet::~TDataSet()
{
    for (TDataSource* source : m_sources)
        source->m_dataSet = nullptr;
    d->Release();
    if (d->session)
        std::erase(d->session->d->dataSets, this);
}

void TDataSet::SetDatabaseName(const QString& alias)
{
    d->CheckInactive();
    d->alias = alias;
}

QString TDataSet::DatabaseName() const
{
    return d->alias;
}

bool TDataSet::Active() const
{
    return d->state != TDataSetState::Inactive;
}

void TDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    d->Release();
    d->SetState(TDataSetState::Inactive);
    d->Changed();
}

TDataSetState TDataSet::State() const
{
    return d->state;
}

bool TDataSet::Modified() const
{
    return d->modified;
}

bool TDataSet::IsEmpty() const
{
    return !d->hasRow && d->state != TDataSetState::Insert;
}

void TDataSet::First()
{
    d->CheckActive();
    d->LeaveEdit();
    d->hasRow = d->cursor->First(d->row);
    d->bof = true;
    d->eof = !d->hasRow;
    d->Changed();
}

void TDataSet::Prior()
{
    d->CheckActive();
    d->LeaveEdit();
    const bool moved = d->hasRow && d->cursor->Prior(d->row);
    d->eof = !d->hasRow;
    d->bof = !moved;
    d->Changed();
}

void TDataSet::Next()
{
    d->CheckActive();
    d->LeaveEdit();
    const bool moved = d->hasRow && d->cursor->Next(d->row);
    d->bof = !d->hasRow;
    d->eof = !moved;
    d->Changed();
}

void TDataSet::Last()
{
    d->CheckActive();
    d->LeaveEdit();
    d->hasRow = d->cursor->Last(d->row);
    d->bof = !d->hasRow;
    d->eof = true;
    d->Changed();
}

bool TDataSet::Bof() const
{
    return d->bof;
}

bool TDataSet::Eof() const
{
    return d->eof;
}

bool TDataSet::AtFirst() const
{
    return !d->hasRow || !d->cursor->HasBefore(d->row);
}

bool TDataSet::AtLast() const
{
    return !d->hasRow || !d->cursor->HasAfter(d->row);
}

TField& TDataSet::FieldByName(const QString& name)
{
    for (const std::unique_ptr<TField>& field : d->fields)
        if (field->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return *field;
    d->Fail(QStringLiteral("Field '%1' not found").arg(name));
}

const std::vector<std::unique_ptr<TField>>& TDataSet::Fields() const
{
    return d->fields;
}

const TField* TDataSet::ChangedField() const
{
    return d->changedField;
}

void TDataSet::UpdateRecord()
{
    if (!d->Editing())
        return;
    std::vector<std::function<void()>> updaters;
    for (const TDataSource* source : m_sources)
        for (const auto& [control, update] : source->m_updaters)
            updaters.push_back(update);
    for (const std::function<void()>& update : updaters)
        update();
}

// ---------------------------------------------------------------------------------------------------------
// TDataSource

TDataSource::TDataSource(TDataSet* dataSet, QObject* parent) : QObject(parent), m_dataSet(dataSet)
{
    if (!dataSet)
        return;
    dataSet->m_sources.push_back(this);
    connect(dataSet, &TDataSet::StateChanged, this, &TDataSource::StateChanged);
    connect(dataSet, &TDataSet::DataChanged, this, &TDataSource::DataChanged);
}

TDataSource::~TDataSource()
{
    if (m_dataSet)
        std::erase(m_dataSet->m_sources, this);
}

void TDataSource::AddUpdater(QObject* control, std::function<void()> updateData)
{
    m_updaters.emplace_back(control, std::move(updateData));
    connect(control, &QObject::destroyed, this, [this, control] {
        std::erase_if(m_updaters, [&](const auto& entry) { return entry.first == control; });
    });
}
