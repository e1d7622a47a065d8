#pragma once

// The CSV import's two steps: the plan, made from the checked file and the days already stored, and the
// writing of its new days. No widgets here.

#include "exchange/DiarioCsv.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <memory>

struct TPianoImport {
    std::vector<TGiornoDiario> nuovi; // to add, in the file's order
    qsizetype identici = 0;           // skipped: an identical day is already stored
    std::vector<DiarioCsv::TRifiuto> rifiuti;
    QList<int> anniDaCreare; // years of new days whose archive does not exist yet
    // The archives the days were compared with, kept open for the writing.
    std::shared_ptr<ScritturaArchivi::TArchiviAnni> archivi;
};

namespace ImportaCsv
{

// Reads and checks the file and compares its days with each year's archive; writes nothing. Raises
// ECsvError when the file is refused as a whole.
TPianoImport PreparaImport(const QString& percorso, const QLocale& locale = QLocale());

// The plan's summary for the user: days to add, days skipped, then the refused lines (the first 20).
QString Riepilogo(const TPianoImport& piano);

// Stores the new days, each in its year's archive, all or nothing.
void EseguiImport(const TPianoImport& piano);

} // namespace ImportaCsv
