#include "data/ScritturaArchivi.h"

#include "data/Archivio.h"
#include "data/EngineStore.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <optional>

using namespace EngineStore;

namespace ScritturaArchivi
{

namespace
{

// The diary table's creation statement, read as the engine reads it: file name (DBNortav, read afresh)
// and columns.
TCreateTable Creazione()
{
    return std::get<TCreateTable>(ParseStatement(QStringLiteral("CREATE TABLE \"") +
                                                 Archivio::Leggi(QStringLiteral("DBNortav")) + SchemaDiario));
}

std::vector<TColumnDef> ColonneDiario()
{
    std::vector<TColumnDef> columns;
    for (const TColumnDef& column : Creazione().columns)
        if (column.type != TFieldType::AutoInc)
            columns.push_back(column);
    return columns;
}

// The diary's columns as a file names them; a file without one of them is no diary table.
std::vector<TColumnDef> ColonneDelFile(const std::vector<TColumnDef>& columns, const QString& path)
{
    std::vector<TColumnDef> found;
    for (const TColumnDef& wanted : ColonneDiario()) {
        const auto it = std::find_if(columns.begin(), columns.end(), [&](const TColumnDef& column) {
            return column.type == wanted.type && column.name.compare(wanted.name, Qt::CaseInsensitive) == 0;
        });
        if (it == columns.end())
            throw EEngineError(QStringLiteral("ARCHIVIO NON VALIDO: %1").arg(path));
        found.push_back(*it);
    }
    return found;
}

// The kind names a table file's column list uses for the diary's kinds.
std::optional<TFieldType> Tipo(const QString& kind)
{
    static const std::pair<const char*, TFieldType> kinds[] = {{"DATE", TFieldType::Date},
                                                               {"TIME", TFieldType::Time},
                                                               {"NUMERIC", TFieldType::Float},
                                                               {"MEMO", TFieldType::Memo}};
    for (const auto& [name, type] : kinds)
        if (kind == QLatin1String(name))
            return type;
    return std::nullopt;
}

// Column values of a day in the order of ColonneDiario: Data, ORACont01, Val01, ... Note.
std::vector<QVariant> Valori(const TGiornoDiario& giorno)
{
    const auto value = [](const auto& v, bool empty) { return empty ? QVariant() : QVariant(v); };
    std::vector<QVariant> values{value(giorno.data, giorno.data.isNull())};
    for (int i = 0; i < TGiornoDiario::Controlli; ++i) {
        values.push_back(value(giorno.ore[i], giorno.ore[i].isNull()));
        values.push_back(value(giorno.valori[i].value_or(0), !giorno.valori[i]));
    }
    values.push_back(value(giorno.note, giorno.note.isEmpty()));
    return values;
}

TGiornoDiario Giorno(const TRow& row, const std::vector<TColumnDef>& columns)
{
    TGiornoDiario giorno;
    giorno.data = Decode(row[1], columns[0].type).toDate();
    for (int i = 0; i < TGiornoDiario::Controlli; ++i) {
        giorno.ore[i] = Decode(row[2 + 2 * i], columns[1 + 2 * i].type).toTime();
        const QVariant value = Decode(row[3 + 2 * i], columns[2 + 2 * i].type);
        if (!value.isNull())
            giorno.valori[i] = value.toDouble();
    }
    giorno.note = Decode(row.back(), columns.back().type).toString();
    return giorno;
}

// The stored days of one database of the connection, in stored order.
std::vector<TGiornoDiario> LeggiSchema(const TConnection& connection, const QString& schema,
                                       const std::vector<TColumnDef>& columns)
{
    TStmt select(connection, u"SELECT _rowid_, " + ColumnList(columns) + u" FROM " + schema +
                                 u".TableRows ORDER BY _rowid_");
    std::vector<TGiornoDiario> giorni;
    TRow row;
    while (select.Step()) {
        select.ReadRow(columns, row);
        giorni.push_back(Giorno(row, columns));
    }
    return giorni;
}

// What one call created, removed again when it fails: the tables still empty, then their folders.
class TCreati
{
public:
    TCreati() = default;
    TCreati(const TCreati&) = delete;
    TCreati& operator=(const TCreati&) = delete;
    ~TCreati()
    {
        if (m_kept)
            return;
        for (const QString& tabella : m_tabelle) {
            try {
                if (!LeggiGiorni(tabella).empty())
                    continue;
            } catch (const EDatabaseError&) {
                continue; // busy or changed: leave it
            }
            QFile::remove(tabella);
            QDir().rmdir(QFileInfo(tabella).absolutePath()); // only when nothing else is in it
        }
    }
    void Crea(const QString& archivio)
    {
        const bool cartellaNuova = !Archivio::EsisteCartella(CartellaArchivio(archivio));
        if (CreaArchivio(archivio) || cartellaNuova)
            m_tabelle << TabellaArchivio(archivio);
    }
    void Tieni() { m_kept = true; }

private:
    QStringList m_tabelle;
    bool m_kept = false;
};

// Inserts the days of one archive, each checked to have added exactly one row.
void Inserisci(const TConnection& connection, const QString& schema, const std::vector<TColumnDef>& columns,
               const std::vector<const TGiornoDiario*>& giorni, qsizetype& scritti,
               const std::function<void(qsizetype)>& avanzamento)
{
    QStringList marks;
    for (size_t i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    TStmt insert(connection, u"INSERT INTO " + schema + u".TableRows (" + ColumnList(columns) +
                                 u") VALUES (" + marks.join(u", ") + u')');
    for (const TGiornoDiario* giorno : giorni) {
        const std::vector<QVariant> values = Valori(*giorno);
        for (size_t i = 0; i < columns.size(); ++i)
            insert.Bind(int(i) + 1, values[i], columns[i].type);
        insert.Step();
        insert.Reset();
        if (sqlite3_changes(connection.Handle()) != 1)
            throw EEngineError(QStringLiteral("Cannot write table %1: row not added").arg(connection.Path()));
        ++scritti;
        if (avanzamento)
            avanzamento(scritti);
    }
}

QString NomeAnno(int anno)
{
    return QString::asprintf("%04d", anno);
}

QStringList NomiAnni(const QList<int>& anni)
{
    QStringList archivi;
    for (int anno : anni)
        archivi << NomeAnno(anno);
    return archivi;
}

} // namespace

QString CartellaArchivio(const QString& archivio)
{
    if (!Archivio::AnnoValido(archivio))
        throw EEngineError(QStringLiteral("NOME DI ARCHIVIO NON VALIDO: %1").arg(archivio));
    return Archivio::CartellaAnno(archivio);
}

QString TabellaArchivio(const QString& archivio)
{
    return QDir::cleanPath(CartellaArchivio(archivio) + Creazione().fileName);
}

QString CartellaAnno(int anno)
{
    return CartellaArchivio(NomeAnno(anno));
}

QString TabellaAnno(int anno)
{
    return TabellaArchivio(NomeAnno(anno));
}

std::vector<TGiornoDiario> LeggiGiorni(const QString& tabella)
{
    const std::shared_ptr<TConnection> connection = TConnection::Open(tabella, {TablePassword});
    return LeggiSchema(*connection, QStringLiteral("main"), ColonneDelFile(connection->Columns(), tabella));
}

bool CreaArchivio(const QString& archivio)
{
    const QString cartella = CartellaArchivio(archivio);
    if (!Archivio::EsisteCartella(cartella) && !QDir().mkdir(cartella))
        throw EEngineError(QStringLiteral("IMPOSSIBILE CREARE LA CARTELLA %1").arg(cartella));
    const QString tabella = TabellaArchivio(archivio);
    RemoveStaleTempFiles(tabella);
    if (QFileInfo::exists(tabella))
        return false;
    CreateTableFile(tabella, Creazione().columns);
    ProtectTableFile(tabella, TablePassword, {TablePassword});
    return true;
}

bool CreaArchivioAnno(int anno)
{
    return CreaArchivio(NomeAnno(anno));
}

// One attached or main archive of the connection.
struct TSchema {
    QString nome;
    std::vector<TColumnDef> colonne;
};

struct TArchiviAnni::TImpl {
    std::shared_ptr<TConnection> connection;
    std::map<QString, TSchema> schemi;
    int attaccati = 0; // numbers the attached schemas: an archive's name never reaches SQL text

    // The first archive is the connection's main file (the super-journal needs a real file there); the
    // others are attached, keyed with the table password or plain, and checked to be diary tables.
    void Apri(const QString& archivio)
    {
        const QString tabella = TabellaArchivio(archivio);
        if (!connection) {
            connection = TConnection::Open(tabella, {TablePassword});
            schemi[archivio] = {QStringLiteral("main"), ColonneDelFile(connection->Columns(), tabella)};
            return;
        }
        RemoveStaleTempFiles(tabella);
        const QString schema = QStringLiteral("archivio%1").arg(++attaccati);
        for (const QString& key : {TablePassword, QString()}) {
            TStmt attach(*connection, u"ATTACH DATABASE ? AS " + schema + u" KEY ?");
            attach.Bind(1, tabella, TFieldType::Memo);
            attach.Bind(2, key, TFieldType::Memo);
            attach.Step();
            try {
                schemi[archivio] = {schema, ColonneDelFile(ColonneAttaccate(schema), tabella)};
                connection->Exec(u"PRAGMA " + schema + u".synchronous=EXTRA");
                return;
            } catch (const EEngineError& error) {
                connection->Exec(u"DETACH DATABASE " + schema);
                if ((error.Code() & 0xFF) == SQLITE_ERROR) // no column list: a database of another program
                    break;
                if ((error.Code() & 0xFF) != SQLITE_NOTADB)
                    throw;
            }
        }
        throw EEngineError(QStringLiteral("ARCHIVIO NON VALIDO: %1").arg(tabella));
    }

    // The column list an attached file keeps; its first read also plays back a dead writer's journal.
    std::vector<TColumnDef> ColonneAttaccate(const QString& schema) const
    {
        TStmt select(*connection,
                     u"SELECT 0, Name, Kind FROM " + schema + u".TableColumns ORDER BY Position");
        std::vector<TColumnDef> columns;
        TRow row;
        const std::vector<TColumnDef> text{{QStringLiteral("Name"), TFieldType::Memo},
                                           {QStringLiteral("Kind"), TFieldType::Memo}};
        while (select.Step()) {
            select.ReadRow(text, row);
            const std::optional<TFieldType> type = Tipo(Decode(row[2], TFieldType::Memo).toString());
            if (type)
                columns.push_back({Decode(row[1], TFieldType::Memo).toString(), *type});
        }
        return columns;
    }

    void Detach(const QString& archivio)
    {
        const auto it = schemi.find(archivio);
        if (it == schemi.end())
            return;
        if (it->second.nome == u"main")
            connection.reset();
        else
            sqlite3_exec(connection->Handle(), (u"DETACH DATABASE " + it->second.nome).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
        schemi.erase(it);
    }

    // Creates and opens the missing archives, then stores each one's days in one transaction over all.
    void Scrivi(const std::map<QString, std::vector<const TGiornoDiario*>>& perArchivio,
                const std::function<void(qsizetype)>& avanzamento)
    {
        TCreati creati;
        QStringList nuovi;
        try {
            for (const auto& [archivio, days] : perArchivio) {
                if (schemi.count(archivio))
                    continue;
                creati.Crea(archivio);
                nuovi << archivio;
                Apri(archivio);
            }
            qsizetype scritti = 0;
            if (!connection)
                return;
            // With the rollback journal, SQLite's super-journal makes the one commit atomic across files.
            TTransaction transaction(*connection);
            for (const auto& [archivio, days] : perArchivio) {
                const TSchema& schema = schemi.at(archivio);
                Inserisci(*connection, schema.nome, schema.colonne, days, scritti, avanzamento);
            }
            transaction.Commit();
            creati.Tieni();
        } catch (...) {
            for (const QString& archivio : nuovi) // the archives created now go, and their files with them
                Detach(archivio);
            throw;
        }
    }
};

TArchiviAnni::TArchiviAnni(const QStringList& archivi) : d(std::make_unique<TImpl>())
{
    for (const QString& archivio : archivi)
        if (!d->schemi.count(archivio) && QFileInfo::exists(TabellaArchivio(archivio)))
            d->Apri(archivio);
}

TArchiviAnni::TArchiviAnni(const QList<int>& anni) : TArchiviAnni(NomiAnni(anni)) {}

TArchiviAnni::~TArchiviAnni() = default;

bool TArchiviAnni::Esiste(const QString& archivio) const
{
    return d->schemi.count(archivio) > 0;
}

bool TArchiviAnni::Esiste(int anno) const
{
    return Esiste(NomeAnno(anno));
}

std::vector<TGiornoDiario> TArchiviAnni::Giorni(const QString& archivio) const
{
    const auto it = d->schemi.find(archivio);
    if (it == d->schemi.end())
        return {};
    return LeggiSchema(*d->connection, it->second.nome, it->second.colonne);
}

std::vector<TGiornoDiario> TArchiviAnni::Giorni(int anno) const
{
    return Giorni(NomeAnno(anno));
}

void TArchiviAnni::Aggiungi(const std::vector<TGiornoDiario>& giorni,
                            const std::function<void(qsizetype)>& avanzamento)
{
    std::map<QString, std::vector<const TGiornoDiario*>> perAnno;
    for (const TGiornoDiario& giorno : giorni) {
        if (!giorno.data.isValid())
            throw EEngineError(QStringLiteral("GIORNO SENZA DATA"));
        perAnno[NomeAnno(giorno.data.year())].push_back(&giorno);
    }
    d->Scrivi(perAnno, avanzamento);
}

void TArchiviAnni::Aggiungi(const QString& archivio, const std::vector<TGiornoDiario>& giorni,
                            const std::function<void(qsizetype)>& avanzamento)
{
    std::map<QString, std::vector<const TGiornoDiario*>> perArchivio;
    for (const TGiornoDiario& giorno : giorni)
        perArchivio[archivio].push_back(&giorno);
    d->Scrivi(perArchivio, avanzamento);
}

void AggiungiGiorni(const std::vector<TGiornoDiario>& giorni,
                    const std::function<void(qsizetype)>& avanzamento)
{
    QList<int> anni;
    for (const TGiornoDiario& giorno : giorni)
        anni << giorno.data.year();
    TArchiviAnni(anni).Aggiungi(giorni, avanzamento);
}

void AggiungiGiorni(const QString& archivio, const std::vector<TGiornoDiario>& giorni,
                    const std::function<void(qsizetype)>& avanzamento)
{
    TArchiviAnni(QStringList{archivio}).Aggiungi(archivio, giorni, avanzamento);
}

struct TBloccoTabella::TImpl {
    std::shared_ptr<TConnection> connection;
    std::optional<TTransaction> transaction;
};

TBloccoTabella::TBloccoTabella(const QString& tabella) : d(std::make_unique<TImpl>())
{
    d->connection = TConnection::Open(tabella, {TablePassword});
    d->transaction.emplace(*d->connection);
}

TBloccoTabella::~TBloccoTabella() = default;

// Read through SQLite's own handle of the file: opening the file a second time and closing it would drop
// the process's locks on it.
QByteArray TBloccoTabella::Contenuto() const
{
    sqlite3_file* file = nullptr;
    sqlite3_file_control(d->connection->Handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
    sqlite3_int64 size = 0;
    if (!file || !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        throw EEngineError(QStringLiteral("Cannot read table %1").arg(d->connection->Path()));
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    constexpr sqlite3_int64 Blocco = 1 << 20;
    for (sqlite3_int64 at = 0; at < size; at += Blocco) {
        const int amount = int(std::min(Blocco, size - at));
        if (file->pMethods->xRead(file, bytes.data() + at, amount, at) != SQLITE_OK)
            throw EEngineError(QStringLiteral("Cannot read table %1").arg(d->connection->Path()));
    }
    return bytes;
}

} // namespace ScritturaArchivi
