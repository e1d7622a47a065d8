#pragma once

// Test-only writer of tables in the desktop engine's own format, for the reader's and the import's
// fixtures: a .DB file with its header, field list and data blocks, and the .MB file of its memos
// (memos up to 2 KiB share blocks, longer ones get blocks of their own), scrambled or not.

#include "exchange/TabellaParadox.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

namespace ScrittoreParadox
{

struct TOpzioni {
    quint32 chiave = 0; // 0: not scrambled
    int codePage = 1252;
    int versione = 12;
    int taglia = 2; // block size in KiB
};

struct TFile {
    QByteArray tabella;
    QByteArray note; // empty when the table has no memo field
};

// A value per field, as the reader gives them back (a null QVariant is an empty field).
using TRiga = std::vector<QVariant>;

TFile Scrivi(const std::vector<Paradox::TCampo>& campi, const std::vector<TRiga>& righe,
             const TOpzioni& opzioni);

// The 23 fields of the diary table (counter, date, ten time and value pairs, the memo).
std::vector<Paradox::TCampo> CampiDiario();

// Writes the table as <cartella>/<nome> and, with memos, its .MB file beside it.
void ScriviFile(const TFile& file, const QString& cartella,
                const QString& nome = QStringLiteral("Nortav.DB"));

} // namespace ScrittoreParadox
