#include "exchange/ImportaCsv.h"

#include "exchange/Csv.h"

#include <QFile>
#include <QFileInfo>

#include <map>

namespace ImportaCsv
{

namespace
{

constexpr qsizetype RifiutiMostrati = 20;

QByteArray LeggiFile(const QString& percorso)
{
    QFile file(percorso);
    if (!QFileInfo(percorso).isFile() || !file.open(QIODevice::ReadOnly))
        throw ECsvError(QStringLiteral("IMPOSSIBILE LEGGERE IL FILE %1").arg(percorso));
    if (file.size() > DiarioCsv::MaxByte)
        throw ECsvError(QStringLiteral("IL FILE È TROPPO GRANDE"));
    return file.read(DiarioCsv::MaxByte + 1);
}

} // namespace

TPianoImport PreparaImport(const QString& percorso, const QLocale& locale)
{
    DiarioCsv::TEsameCsv esame = DiarioCsv::EsaminaCsv(LeggiFile(percorso), locale);
    TPianoImport piano;
    piano.rifiuti = std::move(esame.rifiuti);
    QList<int> anni;
    for (const TGiornoDiario& giorno : esame.giorni)
        if (!anni.contains(giorno.data.year()))
            anni << giorno.data.year();
    piano.archivi = std::make_shared<ScritturaArchivi::TArchiviAnni>(anni);
    std::map<int, std::vector<TGiornoDiario>> archiviati; // each year's stored days, read once
    for (int anno : anni) {
        archiviati[anno] = piano.archivi->Giorni(anno);
        if (!piano.archivi->Esiste(anno))
            piano.anniDaCreare << anno;
    }
    for (const TGiornoDiario& giorno : esame.giorni) {
        const std::vector<TGiornoDiario>& stored = archiviati[giorno.data.year()];
        const bool presente = std::any_of(stored.begin(), stored.end(), [&](const TGiornoDiario& g) {
            return DiarioCsv::StessoGiorno(g, giorno);
        });
        if (presente)
            ++piano.identici;
        else
            piano.nuovi.push_back(giorno);
    }
    std::sort(piano.anniDaCreare.begin(), piano.anniDaCreare.end());
    return piano;
}

QString Riepilogo(const TPianoImport& piano)
{
    const QLocale locale;
    QStringList righe{
        QStringLiteral("Giorni da aggiungere: %1").arg(locale.toString(qsizetype(piano.nuovi.size()))),
        QStringLiteral("Giorni già presenti, saltati: %1").arg(locale.toString(piano.identici))};
    QStringList anni;
    for (int anno : piano.anniDaCreare)
        anni << QString::number(anno);
    if (!anni.isEmpty() && !piano.nuovi.empty())
        righe << QStringLiteral("Archivi da creare: %1").arg(anni.join(QStringLiteral(", ")));
    righe << QStringLiteral("Righe rifiutate: %1").arg(locale.toString(qsizetype(piano.rifiuti.size())));
    for (qsizetype i = 0; i < qsizetype(piano.rifiuti.size()) && i < RifiutiMostrati; ++i)
        righe << QStringLiteral("  riga %1: %2").arg(piano.rifiuti[i].riga).arg(piano.rifiuti[i].motivo);
    if (qsizetype(piano.rifiuti.size()) > RifiutiMostrati)
        righe << QStringLiteral("  ... e altre %1")
                     .arg(locale.toString(qsizetype(piano.rifiuti.size()) - RifiutiMostrati));
    return righe.join(u'\n');
}

void EseguiImport(const TPianoImport& piano)
{
    piano.archivi->Aggiungi(piano.nuovi);
}

} // namespace ImportaCsv
