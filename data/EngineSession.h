#pragma once

// The engine session, and the engine's start and stop.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Engine
{
class TDatabase;
struct TCrTblDesc;
void DoRestructure(TDatabase& database, const TCrTblDesc& desc);
} // namespace Engine

// The engine session: aliases, passwords, folders, and the open table files.
class TSession : public QObject
{
    Q_OBJECT
public:
    explicit TSession(QObject* parent = nullptr);
    ~TSession() override;

    bool Active() const;
    void SetActive(bool active);
    // Kept while inactive and applied at the next start.
    void SetNetFileDir(const QString& folder);
    QString NetFileDir() const;
    void SetPrivateDir(const QString& folder);
    QString PrivateDir() const;

    // Alias and password calls start an inactive session.
    void DeleteAlias(const QString& name); // a missing alias is no error
    void AddStandardAlias(const QString& name, const QString& path, const QString& defaultDriver);
    QString AliasPath(const QString& name) const; // unknown alias: engine error
    void AddPassword(const QString& password);

private:
    friend class TDataSet;
    friend class TQuery;
    friend class TTable;
    friend void Engine::DoRestructure(Engine::TDatabase& database, const Engine::TCrTblDesc& desc);
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

namespace Engine
{

// Engine life: Start/Stop nest; a failed start raises
// "An error occurred while attempting to initialize the database engine (error $%.4x)".
void Start();
void Stop();

} // namespace Engine
