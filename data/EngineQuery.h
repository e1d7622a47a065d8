#pragma once

#include "data/EngineDataSet.h"

#include <QStringList>

// General query: one statement of the engine's dialect at a time.
class TQuery : public TDataSet
{
    Q_OBJECT
public:
    explicit TQuery(TSession* session, QObject* parent = nullptr);

    // Replaces the statement text with this one line.
    void SetSQL(const QString& text);
    QString SQL() const;
    // The columns the next Open reads from each row; the others read as empty. Names the table lacks are
    // left out. Empty (as after SetSQL): every column.
    void SetReadColumns(const QStringList& names);
    // Runs a statement without rows (CREATE TABLE).
    void ExecSQL();
    // Runs a statement with rows (SELECT) and goes to its first row.
    void Open() override;
};
