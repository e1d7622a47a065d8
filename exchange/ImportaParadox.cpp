#include "exchange/ImportaParadox.h"

#include "data/Archivio.h"
#include "data/Errors.h"
#include "data/F_Conf.h"
#include "data/Statement.h"
#include "exchange/TabellaParadox.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace ImportaParadox
{

namespace
{

using Paradox::TTipo;

const QString NonDiario = QStringLiteral("non è un archivio del diario");

TTipo TipoParadox(TFieldType tipo)
{
    switch (tipo) {
    case TFieldType::AutoInc:
        return TTipo::Contatore;
    case TFieldType::Date:
        return TTipo::Data;
    case TFieldType::Time:
        return TTipo::Ora;
    case TFieldType::Float:
        return TTipo::Numero;
    case TFieldType::Memo:
        break;
    }
    return TTipo::Memo;
}

// The table's fields are the diary's columns, in their order and of their kinds.
bool CampiDelDiario(const Paradox::TTabella& tabella)
{
    const std::vector<TColumnDef> colonne =
        std::get<TCreateTable>(ParseStatement(QStringLiteral("CREATE TABLE \"x") + SchemaDiario)).columns;
    return std::equal(colonne.begin(), colonne.end(), tabella.campi.begin(), tabella.campi.end(),
                      [](const TColumnDef& colonna, const Paradox::TCampo& campo) {
                          return TipoParadox(colonna.type) == campo.tipo &&
                                 colonna.name.compare(campo.nome, Qt::CaseInsensitive) == 0;
                      });
}

// A row as the archive stores it: times to the second, line breaks as the program writes them.
TGiornoDiario Giorno(const std::vector<QVariant>& riga)
{
    TGiornoDiario giorno;
    giorno.data = riga[1].toDate();
    for (int i = 0; i < TGiornoDiario::Controlli; ++i) {
        const QTime ora = riga[2 + 2 * i].toTime();
        giorno.ore[i] = ora.isValid() ? QTime(ora.hour(), ora.minute(), ora.second()) : QTime();
        if (!riga[3 + 2 * i].isNull())
            giorno.valori[i] = riga[3 + 2 * i].toDouble();
    }
    giorno.note = riga[22].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return giorno;
}

// Each stored day matches at most one day of the table, so a day kept twice there is kept twice here.
void SeparaIdentici(const std::vector<TGiornoDiario>& giorni, const std::vector<TGiornoDiario>& archiviati,
                    TArchivioPrecedente& archivio)
{
    std::vector<bool> usati(archiviati.size(), false);
    for (const TGiornoDiario& giorno : giorni) {
        size_t i = 0;
        while (i < archiviati.size() && (usati[i] || !(archiviati[i] == giorno)))
            ++i;
        if (i < archiviati.size()) {
            usati[i] = true;
            ++archivio.identici;
        } else {
            archivio.nuovi.push_back(giorno);
        }
    }
}

// Every row of the table goes to the archive of the folder's name, whatever its date, so the name alone
// decides: it must name one folder inside the data root.
void Confronta(const std::vector<TGiornoDiario>& giorni, TArchivioPrecedente& archivio)
{
    if (!Archivio::AnnoValido(archivio.cartella)) {
        archivio.motivo = QStringLiteral("il nome della cartella non è valido per un archivio");
        return;
    }
    const QString destinazione = ScritturaArchivi::TabellaArchivio(archivio.cartella);
    archivio.esiste = QFileInfo::exists(destinazione);
    try {
        SeparaIdentici(giorni,
                       archivio.esiste ? ScritturaArchivi::LeggiGiorni(destinazione)
                                       : std::vector<TGiornoDiario>(),
                       archivio);
    } catch (const EDatabaseError& e) {
        archivio.motivo = QStringLiteral("archivio di destinazione illeggibile: ") + e.Message();
    }
}

TArchivioPrecedente Esamina(const QString& cartella, const QString& tabella)
{
    TArchivioPrecedente archivio;
    archivio.cartella = QFileInfo(cartella).fileName();
    archivio.tabella = tabella;
    // The program's own data folder chosen: its archives are no tables of the old engine.
    if (Archivio::AnnoValido(archivio.cartella) &&
        QFileInfo(tabella).canonicalFilePath() ==
            QFileInfo(ScritturaArchivi::TabellaArchivio(archivio.cartella)).canonicalFilePath()) {
        archivio.motivo = QStringLiteral("è già un archivio di questo programma");
        return archivio;
    }
    std::vector<TGiornoDiario> giorni;
    try {
        const Paradox::TTabella letta = Paradox::ApriTabella(tabella);
        if (!CampiDelDiario(letta)) {
            archivio.motivo = NonDiario;
            return archivio;
        }
        for (const auto& riga : letta.righe)
            giorni.push_back(Giorno(riga));
    } catch (const Paradox::EFileParadox& e) {
        archivio.motivo = e.Messaggio();
        return archivio;
    }
    archivio.righe = qsizetype(giorni.size());
    for (const TGiornoDiario& giorno : giorni) {
        if (giorno.data.isNull())
            continue;
        if (archivio.prima.isNull() || giorno.data < archivio.prima)
            archivio.prima = giorno.data;
        if (archivio.ultima.isNull() || giorno.data > archivio.ultima)
            archivio.ultima = giorno.data;
    }
    Confronta(giorni, archivio);
    return archivio;
}

// The folder's diary table, its name in any case; empty when there is none.
QString TabellaNellaCartella(const QString& cartella)
{
    const QString nome = Archivio::Leggi(QStringLiteral("DBNortav"));
    const QDir dir(cartella);
    const QStringList trovati = dir.entryList({nome}, QDir::Files | QDir::Hidden);
    if (trovati.isEmpty())
        return {};
    return dir.filePath(trovati.contains(nome) ? nome : trovati.first());
}

} // namespace

std::vector<TArchivioPrecedente> CercaArchivi(const QString& cartella)
{
    const QString propria = TabellaNellaCartella(cartella);
    if (!propria.isEmpty())
        return {Esamina(QDir(cartella).absolutePath(), propria)};
    std::vector<TArchivioPrecedente> archivi;
    const QDir dir(cartella);
    for (const QString& nome : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString anno = dir.filePath(nome);
        const QString tabella = TabellaNellaCartella(anno);
        if (!tabella.isEmpty())
            archivi.push_back(Esamina(anno, tabella));
    }
    return archivi;
}

std::vector<TEsitoImport> Importa(const std::vector<TArchivioPrecedente>& archivi,
                                  const std::function<void(qsizetype)>& avanzamento)
{
    std::vector<TEsitoImport> esiti;
    qsizetype prima = 0;
    for (const TArchivioPrecedente& archivio : archivi) {
        if (!archivio.motivo.isEmpty())
            continue;
        TEsitoImport esito{archivio.cartella, 0, {}};
        try {
            ScritturaArchivi::AggiungiGiorni(archivio.cartella, archivio.nuovi, [&](qsizetype scritti) {
                if (avanzamento)
                    avanzamento(prima + scritti);
            });
            esito.importati = qsizetype(archivio.nuovi.size());
            prima += esito.importati;
        } catch (const std::exception& e) {
            esito.errore = QString::fromUtf8(e.what());
        }
        esiti.push_back(esito);
    }
    return esiti;
}

QString Riepilogo(const std::vector<TEsitoImport>& esiti)
{
    const QLocale locale;
    QStringList righe{QStringLiteral("Giorni importati:")};
    for (const TEsitoImport& esito : esiti)
        righe << (esito.errore.isEmpty()
                      ? QStringLiteral("%1: %2").arg(esito.cartella, locale.toString(esito.importati))
                      : QStringLiteral("%1: NON IMPORTATO (%2)").arg(esito.cartella, esito.errore));
    return righe.join(u'\r');
}

} // namespace ImportaParadox
