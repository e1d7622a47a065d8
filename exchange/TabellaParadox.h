#pragma once

// Reader of tables kept in the desktop database engine's own format: a .DB file of fixed-size records in
// linked data blocks, with a .MB file beside it for memo text. Read only; knows nothing of widgets.
//
// A .DB file starts with a header (record and header sizes, block size, row and block counts, the first
// block, the field count, the scrambling key, the format version and, from version 4, the code page),
// then one (type, size) pair per field, the table and field names, then the data blocks. A block holds
// the next block's number and the records in it. Record values are big-endian with the sign bit
// flipped, so an empty field is all zero bytes and a stored zero is not.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace Paradox
{

// Field kinds the reader knows, by their code in the header.
enum class TTipo : quint8 {
    Alfa = 0x01,      // text of fixed width
    Data = 0x02,      // days since 1 January of year 1, that day being 1
    Breve = 0x03,     // 16-bit integer
    Lungo = 0x04,     // 32-bit integer
    Valuta = 0x05,    // double
    Numero = 0x06,    // double
    Logico = 0x09,    // boolean
    Memo = 0x0C,      // text: its start in the record, the whole of it in the .MB file
    Ora = 0x14,       // milliseconds after midnight
    Contatore = 0x16, // 32-bit counter
};

struct TCampo {
    QString nome;
    TTipo tipo;
    int dimensione; // bytes in the record
};

// The table's values row by row in stored order: a null QVariant for an empty field, else QString,
// QDate, QTime, double, qint64 or bool by the field's kind.
struct TTabella {
    int versione =
        0; // the header's format code: 3 and 4 for 3.x, 5 to 9 for 4.x, 10 and 11 for 5.x, 12 for 7
    int codePage = 0; // 0 when the header has none
    bool cifrata = false;
    std::vector<TCampo> campi;
    std::vector<std::vector<QVariant>> righe;
};

// A file that cannot be read as such a table; the text says why, in the user's words.
class EFileParadox : public std::runtime_error
{
public:
    explicit EFileParadox(const QString& messaggio) : std::runtime_error(messaggio.toStdString()) {}
    QString Messaggio() const { return QString::fromUtf8(what()); }
};

// Reads a table from the bytes of its .DB file and of its .MB file (nullptr when there is none; a table
// with memo fields then raises "file delle note mancante").
TTabella LeggiTabella(const QByteArray& tabella, const QByteArray* note);

// Opens the file and the .MB file beside it (same name, extension in any case) read-only, and reads them.
TTabella ApriTabella(const QString& percorso);

// Largest file read: a table of the format stays well below it.
constexpr qint64 DimensioneMassima = 512 * 1024 * 1024;

} // namespace Paradox
