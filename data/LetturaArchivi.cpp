#include "data/LetturaArchivi.h"

#include "data/EngineStore.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"
#include "data/Statement.h"
#include "settings/ZepDll.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <variant>

namespace LetturaArchivi
{

namespace
{

// The diary's columns as the program creates them, read from its one column list.
std::vector<TColumnDef> DefinizioniDiario()
{
    const TStatement creazione = ParseStatement(QStringLiteral("CREATE TABLE \"Nortav.DB") + SchemaDiario);
    return std::get<TCreateTable>(creazione).columns;
}

const std::vector<TColumnDef>& Diario()
{
    static const std::vector<TColumnDef> colonne = DefinizioniDiario();
    return colonne;
}

// Every diary column must be in the file with its kind: SQLite would read a missing quoted name as a
// text literal.
void ControllaColonne(const EngineStore::TConnection& connessione)
{
    for (const TColumnDef& attesa : Diario()) {
        const auto& colonne = connessione.Columns();
        const bool presente = std::any_of(colonne.begin(), colonne.end(), [&](const TColumnDef& c) {
            return c.type == attesa.type && c.name.compare(attesa.name, Qt::CaseInsensitive) == 0;
        });
        if (!presente)
            throw EEngineError(
                QStringLiteral("Not a diary table, no column %1: %2").arg(attesa.name, connessione.Path()));
    }
}

void LeggiArchivio(const QString& archivio, const EngineStore::TConnection& connessione, QDate dal, QDate al,
                   std::vector<TRigaArchivio>& righe)
{
    EngineStore::TStmt select(connessione, u"SELECT _rowid_, " + EngineStore::ColumnList(Diario()) +
                                               u" FROM TableRows WHERE \"Data\" >= ? AND \"Data\" <= ?"
                                               u" ORDER BY \"Data\", _rowid_");
    select.Bind(1, dal, TFieldType::Date);
    select.Bind(2, al, TFieldType::Date);
    EngineStore::TRow celle;
    std::vector<TRigaArchivio> lette;
    while (select.Step()) {
        select.ReadRow(Diario(), celle);
        TRigaArchivio riga{archivio, {}};
        riga.Valori.reserve(NumeroColonne);
        for (size_t i = 0; i < Diario().size(); ++i)
            riga.Valori.append(EngineStore::Decode(celle[i + 1], Diario()[i].type));
        // A stored text that is no real date sorts among the dates but belongs to no period.
        const QDate data = riga.Data();
        if (data.isValid() && data >= dal && data <= al)
            lette.push_back(std::move(riga));
    }
    std::move(lette.begin(), lette.end(), std::back_inserter(righe));
}

} // namespace

const QStringList& ColonneDiario()
{
    static const QStringList nomi = [] {
        QStringList n;
        for (const TColumnDef& colonna : Diario())
            n << colonna.name;
        return n;
    }();
    return nomi;
}

QString NomeTabella(const QString& nome)
{
    // The engine's one rule for a table file name; quotes are refused as well, since the statements that
    // name the table could not hold them.
    if (nome.contains(u'"') || nome.contains(u'\''))
        return {};
    try {
        return TableFileName(nome);
    } catch (const EEngineError&) {
        return {};
    }
}

TLettura LeggiArchivi(const QString& cartellaDati, const QString& tabella, const QStringList& passwords,
                      QDate dal, QDate al)
{
    return TArchivi().Leggi(cartellaDati, tabella, passwords, dal, al);
}

TLettura LeggiArchivi(QDate dal, QDate al)
{
    return TArchivi().Leggi(dal, al);
}

TArchivi::TArchivi() = default;
TArchivi::~TArchivi() = default;

TLettura TArchivi::Leggi(const QString& cartellaDati, const QString& tabella, const QStringList& passwords,
                         QDate dal, QDate al)
{
    const QString file = NomeTabella(tabella);
    if (file.isEmpty())
        throw EEngineError(QStringLiteral("Invalid table name '%1'").arg(tabella));
    if (cartellaDati.isEmpty() || !QFileInfo(cartellaDati).isDir())
        throw EEngineError(QStringLiteral("Folder does not exist: %1").arg(cartellaDati));
    TLettura lettura;
    std::map<QString, std::shared_ptr<EngineStore::TConnection>> aperti;
    const QDir radice(cartellaDati);
    for (const QString& archivio : radice.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString percorso = radice.filePath(archivio) + u'/' + file;
        if (!QFileInfo(percorso).isFile())
            continue;
        // Only the archives found this time stay open.
        std::shared_ptr<EngineStore::TConnection>& connessione = aperti[percorso];
        if (const auto vecchia = m_aperti.find(percorso); vecchia != m_aperti.end())
            connessione = std::move(vecchia->second);
        try {
            if (!connessione || !connessione->SameFile()) {
                connessione.reset();
                connessione = EngineStore::TConnection::OpenReadOnly(percorso, passwords);
                ControllaColonne(*connessione);
            }
            LeggiArchivio(archivio, *connessione, dal, al, lettura.Righe);
        } catch (const std::exception& errore) {
            connessione.reset();
            lettura.Illeggibili.append({archivio, QString::fromUtf8(errore.what())});
        }
    }
    m_aperti = std::move(aperti);
    std::stable_sort(lettura.Righe.begin(), lettura.Righe.end(),
                     [](const TRigaArchivio& a, const TRigaArchivio& b) { return a.Data() < b.Data(); });
    return lettura;
}

TLettura TArchivi::Leggi(QDate dal, QDate al)
{
    const TRegStore impostazioni(ChiaveReg);
    return Leggi(impostazioni.Read(QStringLiteral("PathDatiGen")),
                 impostazioni.Read(QStringLiteral("DBNortav")), {TablePassword}, dal, al);
}

} // namespace LetturaArchivi
