#pragma once

// The .MB file of a table with memo fields. It is made of 4096-byte blocks: a header block first, then
// blocks of one memo each (type 2: 9 bytes of header, then the text) and blocks shared by small memos
// (type 3: a table of 64 five-byte entries giving each memo's place and length in 16-byte units).
// A record's memo field ends with the memo's place here (block offset, low byte the entry number or
// 0xFF for a block of its own) and its length.

#include <QByteArray>

namespace Paradox
{

class TNote
{
public:
    // Unscrambles the bytes with the table's key (0: not scrambled) and checks the header block.
    TNote(QByteArray dati, quint32 chiave);

    // The memo kept at that place with that length, checked against the block that holds it.
    QByteArray Leggi(quint32 posizione, quint32 lunghezza) const;

private:
    QByteArray LeggiBloccoUnico(qint64 blocco, quint32 lunghezza) const;
    QByteArray LeggiBloccoCondiviso(qint64 blocco, int voce, quint32 lunghezza) const;

    QByteArray m_dati;
};

} // namespace Paradox
