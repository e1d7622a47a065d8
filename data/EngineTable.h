#pragma once

#include "data/EngineDataSet.h"

// Navigational table over one table file of the alias's folder, paged in stored order.
class TTable : public TDataSet
{
    Q_OBJECT
public:
    explicit TTable(TSession* session, QObject* parent = nullptr);

    void SetTableName(const QString& fileName);
    QString TableName() const;

    void Open() override; // opens at the first row

    void Append(); // posts or drops a pending row, then starts a new row at the end
    void Insert();
    void Edit(); // no-op while editing; on an empty table starts an insert
    void Post(); // stores the row durably; on failure the row stays pending
    void Cancel();
    void Delete(); // deletes the current row at once; while inserting discards the new row
};
