#include "exchange/NoteParadox.h"

#include "exchange/ByteParadox.h"
#include "exchange/CifraParadox.h"

namespace Paradox
{

namespace
{

constexpr int Blocco = 4096;
constexpr quint8 Intestazione = 0, Unico = 2, Condiviso = 3;
constexpr int VociCondivise = 64;

const QString Danno = QStringLiteral("file delle note danneggiato");

} // namespace

TNote::TNote(QByteArray dati, quint32 chiave) : m_dati(std::move(dati))
{
    // A scrambled file is read in whole pieces; a piece cut short is no data.
    if (chiave != 0) {
        m_dati.truncate(m_dati.size() - m_dati.size() % CifraParadox::Pezzo);
        CifraParadox::DecifraNote(reinterpret_cast<quint8*>(m_dati.data()), m_dati.size(), chiave);
    }
    const TByte byte(m_dati, Danno);
    if (byte.U8(0, QStringLiteral("file vuoto")) != Intestazione)
        byte.Danno(QStringLiteral("intestazione non valida"));
}

QByteArray TNote::Leggi(quint32 posizione, quint32 lunghezza) const
{
    const qint64 blocco = posizione & 0xFFFFFF00u;
    const int voce = int(posizione & 0xFFu);
    const TByte byte(m_dati, Danno);
    if (blocco == 0)
        byte.Danno(QStringLiteral("una nota rimanda all'intestazione"));
    const quint8 tipo = byte.U8(blocco, QStringLiteral("una nota rimanda oltre la fine del file"));
    if (voce == 0xFF && tipo == Unico)
        return LeggiBloccoUnico(blocco, lunghezza);
    if (voce < VociCondivise && tipo == Condiviso)
        return LeggiBloccoCondiviso(blocco, voce, lunghezza);
    byte.Danno(QStringLiteral("una nota rimanda a un blocco di tipo %1").arg(tipo));
}

QByteArray TNote::LeggiBloccoUnico(qint64 blocco, quint32 lunghezza) const
{
    const TByte byte(m_dati, Danno);
    const QString fuori = QStringLiteral("un blocco di nota esce dal file");
    const qint64 pezzi = byte.U16(blocco + 1, fuori);
    if (byte.U32(blocco + 3, fuori) != lunghezza || 9 + qint64(lunghezza) > pezzi * Blocco)
        byte.Danno(QStringLiteral("la lunghezza di una nota non corrisponde al suo blocco"));
    const quint8* testo = byte.Puntatore(blocco + 9, lunghezza, fuori);
    return QByteArray(reinterpret_cast<const char*>(testo), lunghezza);
}

QByteArray TNote::LeggiBloccoCondiviso(qint64 blocco, int voce, quint32 lunghezza) const
{
    const TByte byte(m_dati, Danno);
    const QString fuori = QStringLiteral("un blocco di nota esce dal file");
    const qint64 elemento = blocco + 12 + qint64(voce) * 5;
    const qint64 inizio = qint64(byte.U8(elemento, fuori)) * 16;
    const qint64 sedicesimi = byte.U8(elemento + 1, fuori);
    // The last unit holds 1 to 16 bytes; a full one may be written as 0 or as 16.
    const qint64 resto = byte.U8(elemento + 4, fuori) == 0 ? 16 : byte.U8(elemento + 4, fuori);
    if (sedicesimi == 0 || resto > 16 || (sedicesimi - 1) * 16 + resto != lunghezza ||
        inizio + lunghezza > Blocco)
        byte.Danno(QStringLiteral("la lunghezza di una nota non corrisponde al suo blocco"));
    const quint8* testo = byte.Puntatore(blocco + inizio, lunghezza, fuori);
    return QByteArray(reinterpret_cast<const char*>(testo), lunghezza);
}

} // namespace Paradox
