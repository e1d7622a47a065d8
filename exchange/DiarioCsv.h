#pragma once

// The diary as a CSV file: one row per day (Data, ORACont01, Val01, ... ORACont10, Val10, Note), and the
// reading of that file or of a plain list of readings (data, ora, valore) into days, every line checked
// before anything is written. No widgets here.

#include "data/ScritturaArchivi.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

// Delimiter and decimal separator of a file, and whether it starts with a byte-order mark.
struct TFormatoCsv {
    QChar delimitatore;
    QChar decimale;
    bool bom = false;
};

namespace DiarioCsv
{

// Semicolon, decimal comma, byte-order mark: what a spreadsheet under an Italian locale opens as it is.
TFormatoCsv FormatoExcel();
// Comma, decimal point, no byte-order mark.
TFormatoCsv FormatoStandard();

// Data, ORACont01, Val01, ... ORACont10, Val10, Note.
QStringList Intestazione();

// The whole file: header and one row per day, CRLF line ends, in UTF-8.
QByteArray TestoCsv(const std::vector<TGiornoDiario>& giorni, const TFormatoCsv& formato);

// Writes the file through a temporary file renamed into place; raises ECsvError when it cannot.
void ScriviCsv(const QString& percorso, const std::vector<TGiornoDiario>& giorni, const TFormatoCsv& formato);

// A line that was not taken, with its number (from 1) and why.
struct TRifiuto {
    qsizetype riga;
    QString motivo;
};

struct TEsameCsv {
    std::vector<TGiornoDiario> giorni; // in the file's order; a list of readings gives one day per date
    std::vector<TRifiuto> rifiuti;
};

// Largest file and most lines a file may have.
inline constexpr qsizetype MaxByte = 32 << 20;
inline constexpr qsizetype MaxRighe = 50000;

// Reads and checks a file's bytes. Dates are yyyy-MM-dd or the locale's short date. Raises ECsvError when
// the whole file is refused (empty, binary, not text, too large, unknown header).
TEsameCsv EsaminaCsv(const QByteArray& bytes, const QLocale& locale = QLocale());

// Same values at the 15 significant digits a file keeps; every other column equal.
bool StessoGiorno(const TGiornoDiario& a, const TGiornoDiario& b);

} // namespace DiarioCsv
