#include "data/EngineImpl.h"

#include <QFileInfo>

using namespace EngineImpl;

namespace Engine
{

TDatabase::TDatabase(QString databaseName) : m_databaseName(std::move(databaseName)) {}

TDatabase::~TDatabase() = default;

void TDatabase::SetDriverName(const QString& driver)
{
    m_driverName = driver;
}

void TDatabase::SetParams(const QStringList& params)
{
    m_params = params;
}

void TDatabase::Open()
{
    if (m_driverName.compare(u"STANDARD", Qt::CaseInsensitive) != 0)
        throw EEngineError(
            QStringLiteral("Unknown driver '%1' for database %2").arg(m_driverName, m_databaseName));
    const QString folder = Folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EEngineError(QStringLiteral("Folder does not exist: %1").arg(folder));
    m_open = true;
}

void TDatabase::Close()
{
    m_open = false;
}

QString TDatabase::Folder() const
{
    for (const QString& param : m_params)
        if (param.startsWith(u"path=", Qt::CaseInsensitive))
            return param.mid(5);
    return {};
}

void DoRestructure(TDatabase& database, const TCrTblDesc& desc)
{
    if (!database.IsOpen())
        throw EEngineError(QStringLiteral("Database is not open: %1").arg(database.DatabaseName()));
    const QString path = TablePath(database.Folder(), desc.tableName);
    if (desc.protectedFlag == 0)
        return; // nothing but the protection is ever restructured
    QStringList passwords;
    for (const TSession* session : Sessions()) {
        if (session->d->InUse(path))
            throw EEngineError(QStringLiteral("Table is in use: %1").arg(path));
        passwords << session->d->passwords;
    }
    // Cached connections would keep reading the replaced file.
    for (TSession* session : Sessions())
        session->d->connections.erase(path);
    ProtectTableFile(path, desc.password, passwords);
}

} // namespace Engine
