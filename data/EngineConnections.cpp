// The open table files: a session keeps one connection per file and hands it to every dataset that
// names the file, so the key is derived once per file.

#include "data/EngineImpl.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace EngineImpl;

namespace EngineImpl
{

// The file a dataset names inside its alias's folder, as the cache and the messages name it; the name
// follows the one rule for table names.
QString TablePath(const QString& folder, const QString& fileName)
{
    const QString name = TableFileName(fileName);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw EEngineError(QStringLiteral("Folder does not exist: %1").arg(folder));
    return QDir::cleanPath(QDir(folder).absoluteFilePath(name));
}

} // namespace EngineImpl

std::shared_ptr<TConnection> TSession::TImpl::Connection(const QString& path)
{
    Start();
    auto it = connections.find(path);
    if (it != connections.end() && it->second->SameFile())
        return it->second;
    std::shared_ptr<TConnection> connection = TConnection::Open(path, passwords);
    connections[path] = connection;
    return connection;
}

bool TSession::TImpl::InUse(const QString& path) const
{
    return std::any_of(dataSets.begin(), dataSets.end(), [&](const TDataSet* dataSet) {
        return dataSet->d->connection && dataSet->d->connection->Path() == path;
    });
}

std::shared_ptr<TConnection> TDataSet::TImpl::Connect(const QString& fileName)
{
    if (!session)
        throw EEngineError(QStringLiteral("The dataset has no session"));
    return session->d->Connection(TablePath(session->AliasPath(alias), fileName));
}
