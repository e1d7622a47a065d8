#pragma once

// Bounds-checked reads from the bytes of a table or memo file. Every offset and size that comes from the
// file goes through here, so a lying header ends in EFileParadox and never in a read outside the bytes.

#include "exchange/TabellaParadox.h"

#include <QByteArray>

namespace Paradox
{

class TByte
{
public:
    TByte(const QByteArray& dati, QString danno)
        : m_inizio(reinterpret_cast<const quint8*>(dati.isEmpty() ? nullptr : dati.constData())),
          m_dimensione(dati.size()), m_danno(std::move(danno))
    {
    }

    qsizetype Dimensione() const { return m_dimensione; }
    // True when [inizio, inizio + lunghezza) lies inside the bytes; safe against overflow.
    bool Dentro(qint64 inizio, qint64 lunghezza) const
    {
        return inizio >= 0 && lunghezza >= 0 && inizio <= m_dimensione && lunghezza <= m_dimensione - inizio;
    }
    // Raises "<danno>: <dettaglio>" unless the range lies inside.
    void Richiedi(qint64 inizio, qint64 lunghezza, const QString& dettaglio) const
    {
        if (!Dentro(inizio, lunghezza))
            Danno(dettaglio);
    }
    [[noreturn]] void Danno(const QString& dettaglio) const
    {
        throw EFileParadox(m_danno + u": " + dettaglio);
    }

    const quint8* Puntatore(qint64 inizio, qint64 lunghezza, const QString& dettaglio) const
    {
        Richiedi(inizio, lunghezza, dettaglio);
        return m_inizio + inizio;
    }
    // Little-endian words of the file's own bookkeeping.
    quint8 U8(qint64 pos, const QString& dettaglio) const { return *Puntatore(pos, 1, dettaglio); }
    quint16 U16(qint64 pos, const QString& dettaglio) const
    {
        const quint8* p = Puntatore(pos, 2, dettaglio);
        return quint16(p[0] | p[1] << 8);
    }
    quint32 U32(qint64 pos, const QString& dettaglio) const
    {
        const quint8* p = Puntatore(pos, 4, dettaglio);
        return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
    }

private:
    // The bytes without the shared empty array a null QByteArray points at: an empty file has none to read.
    const quint8* m_inizio;
    qsizetype m_dimensione;
    QString m_danno;
};

} // namespace Paradox
