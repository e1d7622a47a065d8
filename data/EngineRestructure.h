#pragma once

#include <QString>
#include <QStringList>

// Restructure: the engine-level calls that put a password on an existing table file.
namespace Engine
{
// A private connection to a folder, named by the caller, with driver "STANDARD" and "path=<folder>".
class TDatabase
{
public:
    explicit TDatabase(QString databaseName);
    ~TDatabase();
    void SetDriverName(const QString& driver);
    void SetParams(const QStringList& params);
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    QString DatabaseName() const { return m_databaseName; }
    QString Folder() const;

private:
    QString m_databaseName;
    QString m_driverName;
    QStringList m_params;
    bool m_open = false;
};

// One table descriptor of a restructure.
struct TCrTblDesc {
    QString tableName;         // file name inside the connection's folder
    quint16 protectedFlag = 0; // 0xFFFF: put the password on the table
    QString password;
};

// Rewrites the table through a temporary file and an atomic rename; columns, rows and order unchanged.
void DoRestructure(TDatabase& database, const TCrTblDesc& desc);

} // namespace Engine
