#pragma once

// The scrambling the desktop engine puts on a password-protected table and its memo file. It is keyed by a
// 32-bit word kept in the table's header, not by the password, so a table is readable without it. Data
// is scrambled in pieces of 256 bytes, each keyed by the word's two low bytes and two more bytes: the
// piece's number inside its block and the block's number for the table, fixed values for the memo file.

#include <QtGlobal>

#include <array>

namespace CifraParadox
{

constexpr int Pezzo = 256;

// The three tables of the scheme; the third is a permutation of 0..255.
extern const std::array<quint8, Pezzo> TabellaA;
extern const std::array<quint8, Pezzo> TabellaB;
extern const std::array<quint8, Pezzo> TabellaC;

// Unscrambles one piece in place.
void DecifraPezzo(quint8* pezzo, quint8 a, quint8 b, quint8 c, quint8 d);

// Unscrambles a data block of the table (1-based number in the file) in place; its size is whole pieces.
void DecifraBlocco(quint8* blocco, int dimensione, quint32 chiave, int numero);

// Unscrambles the whole pieces of a memo file's bytes in place.
void DecifraNote(quint8* dati, qsizetype dimensione, quint32 chiave);

} // namespace CifraParadox
