#include "data/EngineImpl.h"

#include <sqlite3.h>

using namespace EngineImpl;

namespace
{

int g_engineStarts = 0;

} // namespace

std::vector<TSession*>& EngineImpl::Sessions()
{
    static std::vector<TSession*> sessions;
    return sessions;
}

TSession::TSession(QObject* parent) : QObject(parent), d(std::make_unique<TImpl>())
{
    // Every engine call runs on the one GUI thread, so SQLite's per-call connection locks are dropped;
    // they cost more than reading a column. Only possible before SQLite's first use in the process.
    static const bool singleThreaded = sqlite3_config(SQLITE_CONFIG_MULTITHREAD) == SQLITE_OK;
    Q_UNUSED(singleThreaded)
    Sessions().push_back(this);
}

TSession::~TSession()
{
    std::erase(Sessions(), this);
    for (TDataSet* dataSet : d->dataSets) {
        dataSet->d->Release();
        dataSet->d->state = TDataSetState::Inactive;
        dataSet->d->session = nullptr;
        dataSet->m_session = nullptr;
    }
}

bool TSession::Active() const
{
    return d->active;
}

void TSession::SetActive(bool active)
{
    if (active) {
        d->Start();
        return;
    }
    const std::vector<TDataSet*> dataSets = d->dataSets;
    for (TDataSet* dataSet : dataSets)
        dataSet->Close();
    d->connections.clear();
    d->active = false;
}

void TSession::SetNetFileDir(const QString& folder)
{
    d->netFileDir = folder;
}

QString TSession::NetFileDir() const
{
    return d->netFileDir;
}

void TSession::SetPrivateDir(const QString& folder)
{
    d->privateDir = folder;
}

QString TSession::PrivateDir() const
{
    return d->privateDir;
}

void TSession::DeleteAlias(const QString& name)
{
    d->Start();
    d->aliases.erase(name.toCaseFolded());
}

void TSession::AddStandardAlias(const QString& name, const QString& path, const QString& defaultDriver)
{
    Q_UNUSED(defaultDriver) // every table is a file of the one kind this engine knows
    d->Start();
    if (!d->aliases.try_emplace(name.toCaseFolded(), name, path).second)
        throw EEngineError(QStringLiteral("Alias already exists: %1").arg(name));
}

QString TSession::AliasPath(const QString& name) const
{
    const auto it = d->aliases.find(name.toCaseFolded());
    if (it == d->aliases.end())
        throw EEngineError(QStringLiteral("Unknown alias: %1").arg(name));
    return it->second.second;
}

void TSession::AddPassword(const QString& password)
{
    d->Start();
    if (!d->passwords.contains(password))
        d->passwords << password;
}

namespace Engine
{

void Start()
{
    if (g_engineStarts == 0) {
        const int rc = sqlite3_initialize();
        if (rc != SQLITE_OK)
            throw EEngineError(
                QString::asprintf(
                    "An error occurred while attempting to initialize the database engine (error $%.4x)", rc),
                rc);
    }
    ++g_engineStarts;
}

void Stop()
{
    if (g_engineStarts > 0)
        --g_engineStarts;
}

} // namespace Engine
