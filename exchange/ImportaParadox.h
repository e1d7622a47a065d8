#pragma once

// Import of the diaries kept by the desktop database engine: in each year folder a diary table in the
// engine's own format (DBNortav, any case) and its memo file. The plan reads and checks every table and
// compares it with the archive of the same name here; the import then adds each table's new days to that
// archive, dated in any year or not dated, all or nothing per archive. The source files are only read. No
// widgets here.

#include "data/ScritturaArchivi.h"

#include <QDate>
#include <QList>
#include <QString>

#include <vector>

// One table found, and what importing it would do.
struct TArchivioPrecedente {
    QString cartella; // the folder's name: the archive every day of the table goes to
    QString tabella;  // the table file
    QString motivo;   // why it cannot be imported; empty when it can
    qsizetype righe = 0;
    QDate prima, ultima;
    bool esiste = false;              // an archive of that name is already here
    qsizetype identici = 0;           // days already stored identically: skipped
    std::vector<TGiornoDiario> nuovi; // the days to add, in the table's stored order
};

// What the import did to one archive.
struct TEsitoImport {
    QString cartella;
    qsizetype importati = 0;
    QString errore; // empty when the archive took all its days
};

namespace ImportaParadox
{

// The tables of the folder: its own diary table, or else those of the folders inside it (one level
// down), by folder name. Writes nothing.
std::vector<TArchivioPrecedente> CercaArchivi(const QString& cartella);

// Adds each importable table's new days to its archive, created protected when missing; one archive
// failing leaves it as it was and does not stop the others. `avanzamento` hears the days written so far.
std::vector<TEsitoImport> Importa(const std::vector<TArchivioPrecedente>& archivi,
                                  const std::function<void(qsizetype)>& avanzamento = {});

// The message for the user: the days imported per year, and the archives that failed.
QString Riepilogo(const std::vector<TEsitoImport>& esiti);

} // namespace ImportaParadox
