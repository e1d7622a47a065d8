#pragma once

// Reads the stored diary rows of a period from every year archive under the data root, without widgets
// and without touching the data module: nothing is created, protected, re-bound or written, and
// T_Nortav and QGEN stay as they are. An archive that cannot be read is listed with its error and the
// others are read all the same.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace LetturaArchivi
{

// The 23 columns of a diary row, in table order: OrdNum, Data, ORACont01, Val01, ... Val10, Note.
const QStringList& ColonneDiario();
inline constexpr int NumeroColonne = 23;

struct TRigaArchivio {
    QString Archivio;    // the year folder's name
    QVariantList Valori; // NumeroColonne values in ColonneDiario() order; a null QVariant when empty:
                         // OrdNum qint64, Data QDate, ORACont QTime, Val double, Note QString
    QDate Data() const { return Valori.at(1).toDate(); }
};

struct TArchivioIlleggibile {
    QString Archivio;
    QString Errore;
};

struct TLettura {
    std::vector<TRigaArchivio> Righe;        // date order, then each archive's stored order
    QList<TArchivioIlleggibile> Illeggibili; // in folder order
};

// The table file name as the engine keeps it (trailing blanks dropped), or an empty text when it could
// name something other than one file of a folder: empty, ".", "..", separators, quotes, control characters.
QString NomeTabella(const QString& nome);

// Every folder of `cartellaDati` holding a file named `tabella`, opened with the passwords. Raises
// EEngineError "Invalid table name '<name>'" before any file operation when the name is refused, and
// "Folder does not exist: <folder>" when the data root is missing.
TLettura LeggiArchivi(const QString& cartellaDati, const QString& tabella, const QStringList& passwords,
                      QDate dal, QDate al);

// The same from the settings PathDatiGen and DBNortav, read afresh, with the program's table password.
TLettura LeggiArchivi(QDate dal, QDate al);

} // namespace LetturaArchivi
