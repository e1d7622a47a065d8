#include "data/EngineImpl.h"

#include "data/Statement.h"

#include <optional>

using namespace EngineImpl;

namespace
{

struct TBoundValue {
    QVariant value;
    TFieldType type;
};

// The columns a query reads, and the place of each among the table's columns.
struct TReadColumns {
    bool all = true;
    std::vector<TColumnDef> columns;
    std::vector<size_t> places;
};

// A query steps one prepared statement forward; it knows its end only once it has reached it.
class TQueryCursor : public TCursor
{
public:
    TQueryCursor(std::shared_ptr<TConnection> connection, const QString& sql, std::vector<TBoundValue> values,
                 TReadColumns read)
        : m_connection(std::move(connection)), m_stmt(*m_connection, sql), m_values(std::move(values)),
          m_read(std::move(read))
    {
    }

    bool First(TRow& row) override
    {
        if (m_position == 0)
            return true; // still on the first row: stepping again would repeat the whole sort
        m_stmt.Reset();
        for (size_t i = 0; i < m_values.size(); ++i)
            m_stmt.Bind(int(i) + 1, m_values[i].value, m_values[i].type);
        m_position = -1;
        m_done = false;
        return Next(row);
    }
    bool Next(TRow& row) override
    {
        if (m_done)
            return false;
        if (!m_stmt.Step()) {
            m_done = true;
            return false;
        }
        if (m_read.all)
            m_stmt.ReadRow(m_connection->Columns(), row);
        else
            PlaceCells(row);
        ++m_position;
        return true;
    }
    bool Last(TRow& row) override
    {
        if (!First(row))
            return false;
        while (Next(row)) {
        }
        return true;
    }
    bool Prior(TRow& row) override
    {
        if (m_position <= 0)
            return false;
        const qint64 target = m_position - 1;
        First(row);
        while (m_position < target)
            Next(row);
        return true;
    }
    bool HasBefore(const TRow&) override { return m_position > 0; }
    bool HasAfter(const TRow&) override { return !m_done; }

private:
    // Reads the listed cells and puts each in its column's place; the other columns stay empty.
    void PlaceCells(TRow& row)
    {
        m_stmt.ReadRow(m_read.columns, m_cells);
        if (m_position < 0) // the first row of a run: the row may still hold an earlier statement's cells
            row.assign(m_connection->Columns().size() + 1, TCell());
        std::swap(row[0], m_cells[0]);
        for (size_t k = 0; k < m_read.places.size(); ++k)
            std::swap(row[m_read.places[k] + 1], m_cells[k + 1]);
    }

    std::shared_ptr<TConnection> m_connection;
    TStmt m_stmt;
    std::vector<TBoundValue> m_values;
    TReadColumns m_read;
    TRow m_cells; // the listed cells of the current row, as the statement gives them
    qint64 m_position = -1;
    bool m_done = true;
};

} // namespace

TQuery::TQuery(TSession* session, QObject* parent) : TDataSet(session, parent) {}

void TQuery::SetSQL(const QString& text)
{
    Close();
    d->sql = text;
    d->readColumns.clear();
}

void TQuery::SetReadColumns(const QStringList& names)
{
    d->CheckInactive();
    d->readColumns = names;
}

QString TQuery::SQL() const
{
    return d->sql;
}

namespace
{

const TColumnDef& FindColumn(const TConnection& connection, const QString& name)
{
    for (const TColumnDef& column : connection.Columns())
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return column;
    throw EEngineError(QStringLiteral("Unknown column '%1' in table: %2").arg(name, connection.Path()));
}

QString SqlOperator(const QString& op)
{
    static const QStringList known = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                      QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">=")};
    if (!known.contains(op))
        throw EEngineError(QStringLiteral("Invalid operator '%1'").arg(op));
    return known[known.indexOf(op)];
}

QVariant LiteralValue(const TCondition& condition, TFieldType type)
{
    const QString text = condition.literal.trimmed();
    switch (type) {
    case TFieldType::Date:
        return ParseDateLiteral(condition.literal);
    case TFieldType::Time: {
        QTime time = QTime::fromString(text, QStringLiteral("H:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(text, QStringLiteral("H:mm"));
        if (!time.isValid())
            throw EEngineError(QStringLiteral("Invalid time literal \"%1\"").arg(condition.literal));
        return time;
    }
    case TFieldType::Memo:
        return condition.literal;
    default: {
        bool ok = false;
        const double number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            throw EEngineError(QStringLiteral("Invalid numeric literal \"%1\"").arg(condition.literal));
        return number;
    }
    }
}

// The SELECT as SQLite reads it: checked column names, fixed operators, every literal bound.
// Every column, or those of the list (names the table lacks are left out).
TReadColumns ReadColumns(const std::vector<TColumnDef>& columns, const QStringList& read)
{
    TReadColumns result;
    result.all = read.isEmpty();
    for (size_t i = 0; i < columns.size(); ++i)
        if (result.all || read.contains(columns[i].name, Qt::CaseInsensitive)) {
            result.columns.push_back(columns[i]);
            result.places.push_back(i);
        }
    return result;
}

std::unique_ptr<TQueryCursor> SelectCursor(std::shared_ptr<TConnection> connection, const TSelect& select,
                                           const QStringList& read)
{
    TReadColumns columns = ReadColumns(connection->Columns(), read);
    QString sql = QStringLiteral("SELECT _rowid_");
    if (!columns.columns.empty())
        sql += u", " + ColumnList(columns.columns);
    sql += u" FROM TableRows";
    std::vector<TBoundValue> values;
    for (const TCondition& condition : select.where) {
        const TColumnDef& column = FindColumn(*connection, condition.column);
        sql += (values.empty() ? u" WHERE " : u" AND ") + QuotedName(column.name) + u' ' +
               SqlOperator(condition.op) + u" ?";
        values.push_back({LiteralValue(condition, column.type), column.type});
    }
    sql += u" ORDER BY ";
    if (!select.orderBy.isEmpty())
        sql += QuotedName(FindColumn(*connection, select.orderBy).name) +
               (select.descending ? u" DESC, " : u" ASC, ");
    sql += u"_rowid_"; // rows that tie keep their stored order
    return std::make_unique<TQueryCursor>(std::move(connection), sql, std::move(values), std::move(columns));
}

} // namespace

void TQuery::ExecSQL()
{
    const TStatement statement = ParseStatement(d->sql);
    const auto* create = std::get_if<TCreateTable>(&statement);
    if (!create)
        throw EEngineError(QStringLiteral("The statement returns rows: open it instead"));
    if (!d->session)
        throw EEngineError(QStringLiteral("The dataset has no session"));
    const QString path = TablePath(d->session->AliasPath(d->alias), create->fileName);
    CreateTableFile(path, create->columns);
    d->session->d->connections.erase(path); // one left from a file of that name removed meanwhile
}

void TQuery::Open()
{
    if (Active())
        return;
    const TStatement statement = ParseStatement(d->sql);
    const auto* select = std::get_if<TSelect>(&statement);
    if (!select)
        throw EEngineError(QStringLiteral("The statement does not return rows"));
    std::shared_ptr<TConnection> connection = d->Connect(select->fileName);
    d->Start(connection, SelectCursor(connection, *select, d->readColumns), nullptr);
}
