#include "exchange/EsportaCsv.h"

#include "data/LetturaArchivi.h"

namespace EsportaCsv
{

namespace
{

// A row as the reader gives it (OrdNum, Data, ORACont01, Val01, ... Note) as a day.
TGiornoDiario Giorno(const LetturaArchivi::TRigaArchivio& riga)
{
    TGiornoDiario giorno;
    giorno.data = riga.Data();
    for (int i = 0; i < TGiornoDiario::Controlli; ++i) {
        giorno.ore[i] = riga.Valori.at(2 + 2 * i).toTime();
        const QVariant valore = riga.Valori.at(3 + 2 * i);
        if (!valore.isNull())
            giorno.valori[i] = valore.toDouble();
    }
    giorno.note = riga.Valori.at(LetturaArchivi::NumeroColonne - 1).toString();
    return giorno;
}

} // namespace

QString NomeProposto(QDate dal, QDate al)
{
    return QStringLiteral("Sormelin_%1_%2.csv").arg(dal.toString(Qt::ISODate), al.toString(Qt::ISODate));
}

TEsitoEsportazione Esporta(const QString& percorso, QDate dal, QDate al, const TFormatoCsv& formato)
{
    const LetturaArchivi::TLettura lettura = LetturaArchivi::LeggiArchivi(dal, al);
    std::vector<TGiornoDiario> giorni;
    giorni.reserve(lettura.Righe.size());
    for (const LetturaArchivi::TRigaArchivio& riga : lettura.Righe)
        giorni.push_back(Giorno(riga));
    DiarioCsv::ScriviCsv(percorso, giorni, formato);
    TEsitoEsportazione esito{qsizetype(giorni.size()), {}};
    for (const LetturaArchivi::TArchivioIlleggibile& archivio : lettura.Illeggibili)
        esito.illeggibili << archivio.Archivio + QStringLiteral(": ") + archivio.Errore;
    return esito;
}

} // namespace EsportaCsv
