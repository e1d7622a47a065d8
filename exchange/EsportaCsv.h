#pragma once

// The CSV export of a period: every year archive read as the report reads it, one row per stored day.
// No widgets here.

#include "exchange/DiarioCsv.h"

#include <QDate>
#include <QString>
#include <QStringList>

struct TEsitoEsportazione {
    qsizetype giorni = 0;
    QStringList illeggibili; // "<archive>: <error>" for each archive that could not be read
};

namespace EsportaCsv
{

// The file proposed for a period: Sormelin_<dal>_<al>.csv, dates as yyyy-MM-dd.
QString NomeProposto(QDate dal, QDate al);

// Writes the period's stored days, date then stored order, to the file (temporary file and rename).
TEsitoEsportazione Esporta(const QString& percorso, QDate dal, QDate al, const TFormatoCsv& formato);

} // namespace EsportaCsv
