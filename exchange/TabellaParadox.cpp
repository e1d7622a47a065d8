#include "exchange/TabellaParadox.h"

#include "exchange/ByteParadox.h"
#include "exchange/CifraParadox.h"
#include "exchange/NoteParadox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTime>

#include <bit>
#include <cmath>
#include <optional>

namespace Paradox
{

namespace
{

const QString Danno = QStringLiteral("file danneggiato");

// What the reader needs of the header; every figure already checked against the file.
struct TIntestazione {
    int dimensioneRecord = 0;
    int dimensioneIntestazione = 0;
    int dimensioneBlocco = 0;
    quint32 righe = 0;
    int blocchi = 0;
    int primoBlocco = 0;
    int campi = 0;
    quint32 chiave = 0;
    int versione = 0;
    int codePage = 0;
    qint64 inizioCampi = 0; // offset of the (type, size) pairs
};

TIntestazione LeggiIntestazione(const TByte& byte)
{
    const QString corta = QStringLiteral("intestazione incompleta");
    byte.Richiedi(0, 0x58, corta);
    TIntestazione h;
    h.dimensioneRecord = byte.U16(0x00, corta);
    h.dimensioneIntestazione = byte.U16(0x02, corta);
    const int tipoFile = byte.U8(0x04, corta);
    const int taglia = byte.U8(0x05, corta);
    h.righe = byte.U32(0x06, corta);
    h.blocchi = byte.U16(0x0C, corta);
    h.primoBlocco = byte.U16(0x0E, corta);
    h.campi = byte.U16(0x21, corta);
    h.versione = byte.U8(0x39, corta);

    // Data files are types 0 (keyed) and 2; the others are index files.
    if (tipoFile != 0 && tipoFile != 2)
        byte.Danno(QStringLiteral("non è un file di dati (tipo %1)").arg(tipoFile));
    if (h.versione < 3 || h.versione > 12)
        byte.Danno(QStringLiteral("versione del formato sconosciuta (%1)").arg(h.versione));
    if (taglia < 1 || taglia > 32)
        byte.Danno(QStringLiteral("dimensione dei blocchi non valida (%1)").arg(taglia));
    h.dimensioneBlocco = taglia * 1024;

    // From version 4 a second part of the header holds the key and the code page.
    const bool estesa = h.versione >= 5;
    h.inizioCampi = estesa ? 0x78 : 0x58;
    byte.Richiedi(0, h.inizioCampi, corta);
    h.chiave = estesa ? byte.U32(0x5C, corta) : byte.U32(0x25, corta);
    h.codePage = estesa ? byte.U16(0x6A, corta) : 0;

    if (h.campi < 1 || h.campi > 255)
        byte.Danno(QStringLiteral("numero di campi non valido (%1)").arg(h.campi));
    if (h.dimensioneIntestazione < h.inizioCampi || !byte.Dentro(0, h.dimensioneIntestazione))
        byte.Danno(
            QStringLiteral("dimensione dell'intestazione non valida (%1)").arg(h.dimensioneIntestazione));
    if (h.dimensioneRecord < 1 || h.dimensioneRecord > h.dimensioneBlocco - 6)
        byte.Danno(QStringLiteral("dimensione dei record non valida (%1)").arg(h.dimensioneRecord));
    return h;
}

// The decoder of the header's code page; 0 (no code page) is read as the Windows Western one.
QStringDecoder Decodificatore(int codePage)
{
    QList<QByteArray> nomi;
    if (codePage == 0)
        nomi << "windows-1252";
    else if (codePage >= 1250 && codePage <= 1258)
        nomi << "windows-" + QByteArray::number(codePage);
    else
        nomi << "IBM" + QByteArray::number(codePage) << "cp" + QByteArray::number(codePage);
    for (const QByteArray& nome : nomi) {
        QStringDecoder decodificatore(nome.constData(), QStringConverter::Flag::Stateless);
        if (decodificatore.isValid())
            return decodificatore;
    }
    throw EFileParadox(QStringLiteral("pagina di codice %1 non gestita").arg(codePage));
}

bool DimensioneValida(TTipo tipo, int dimensione)
{
    switch (tipo) {
    case TTipo::Alfa:
        return dimensione >= 1;
    case TTipo::Breve:
        return dimensione == 2;
    case TTipo::Data:
    case TTipo::Lungo:
    case TTipo::Ora:
    case TTipo::Contatore:
        return dimensione == 4;
    case TTipo::Valuta:
    case TTipo::Numero:
        return dimensione == 8;
    case TTipo::Logico:
        return dimensione == 1;
    case TTipo::Memo:
        return dimensione > 10; // the text's start, then 10 bytes of place and length
    }
    return false;
}

bool TipoNoto(quint8 codice)
{
    for (TTipo tipo : {TTipo::Alfa, TTipo::Data, TTipo::Breve, TTipo::Lungo, TTipo::Valuta, TTipo::Numero,
                       TTipo::Logico, TTipo::Memo, TTipo::Ora, TTipo::Contatore})
        if (codice == quint8(tipo))
            return true;
    return false;
}

std::vector<TCampo> LeggiCampi(const TByte& byte, const TIntestazione& h, QStringDecoder& decodificatore)
{
    const QString corta = QStringLiteral("elenco dei campi incompleto");
    std::vector<TCampo> campi;
    int somma = 0;
    for (int i = 0; i < h.campi; ++i) {
        const quint8 codice = byte.U8(h.inizioCampi + 2 * i, corta);
        const int dimensione = byte.U8(h.inizioCampi + 2 * i + 1, corta);
        if (!TipoNoto(codice))
            byte.Danno(QStringLiteral("il campo %1 è di un tipo sconosciuto (%2)").arg(i + 1).arg(codice));
        if (!DimensioneValida(TTipo(codice), dimensione))
            byte.Danno(
                QStringLiteral("il campo %1 ha una dimensione non valida (%2)").arg(i + 1).arg(dimensione));
        campi.push_back({QString(), TTipo(codice), dimensione});
        somma += dimensione;
    }
    if (somma != h.dimensioneRecord)
        byte.Danno(QStringLiteral("i campi non corrispondono alla dimensione dei record"));

    // After the pairs: a pointer, one per field, then the table's name (79 bytes, 261 from version 7).
    qint64 posizione = h.inizioCampi + 6 * qint64(h.campi) + 4 + (h.versione >= 12 ? 261 : 79);
    for (TCampo& campo : campi) {
        qint64 fine = posizione;
        while (byte.U8(fine, QStringLiteral("nomi dei campi incompleti")) != 0)
            ++fine;
        const quint8* nome = byte.Puntatore(posizione, fine - posizione, corta);
        campo.nome = decodificatore(QByteArrayView(nome, fine - posizione));
        posizione = fine + 1;
    }
    return campi;
}

bool Vuoto(const quint8* dati, int dimensione)
{
    return std::all_of(dati, dati + dimensione, [](quint8 b) { return b == 0; });
}

quint64 GrandeEndian(const quint8* dati, int dimensione)
{
    quint64 valore = 0;
    for (int i = 0; i < dimensione; ++i)
        valore = valore << 8 | dati[i];
    return valore;
}

// Integers carry their sign bit flipped.
qint64 Intero(const quint8* dati, int dimensione)
{
    const quint64 segno = quint64(1) << (8 * dimensione - 1);
    const quint64 valore = GrandeEndian(dati, dimensione) ^ segno;
    return dimensione == 2 ? qint16(valore) : qint32(valore);
}

// A positive double has its sign bit flipped, a negative one all its bits.
double Doppio(const quint8* dati)
{
    quint64 bit = GrandeEndian(dati, 8);
    bit = (bit & (quint64(1) << 63)) ? bit & ~(quint64(1) << 63) : ~bit;
    return std::bit_cast<double>(bit);
}

class TLettoreRecord
{
public:
    TLettoreRecord(const TByte& byte, QStringDecoder& decodificatore, const std::optional<TNote>& note)
        : m_byte(byte), m_decodificatore(decodificatore), m_note(note)
    {
    }

    QVariant Valore(const TCampo& campo, const quint8* dati) const
    {
        if (Vuoto(dati, campo.dimensione))
            return {};
        switch (campo.tipo) {
        case TTipo::Alfa:
            return Testo(dati, campo.dimensione);
        case TTipo::Breve:
        case TTipo::Lungo:
        case TTipo::Contatore:
            return Intero(dati, campo.dimensione);
        case TTipo::Valuta:
        case TTipo::Numero:
            return Numero(dati);
        case TTipo::Logico:
            return (dati[0] & 0x7F) != 0;
        case TTipo::Data:
            return Data(dati);
        case TTipo::Ora:
            return Ora(dati);
        case TTipo::Memo:
            return Memo(dati, campo.dimensione);
        }
        return {};
    }

private:
    QString Testo(const quint8* dati, qsizetype dimensione) const
    {
        const auto fine = std::find(dati, dati + dimensione, quint8(0));
        return m_decodificatore(QByteArrayView(dati, fine - dati));
    }

    QVariant Numero(const quint8* dati) const
    {
        const double valore = Doppio(dati);
        if (!std::isfinite(valore))
            m_byte.Danno(QStringLiteral("un numero non è valido"));
        return valore;
    }

    QVariant Data(const quint8* dati) const
    {
        // Day 1 is 1 January of year 1.
        const qint64 giorni = Intero(dati, 4);
        const QDate data = QDate::fromJulianDay(QDate(1, 1, 1).toJulianDay() + giorni - 1);
        if (giorni < 1 || !data.isValid() || data.year() > 9999)
            m_byte.Danno(QStringLiteral("una data è fuori dall'intervallo"));
        return data;
    }

    QVariant Ora(const quint8* dati) const
    {
        const qint64 millisecondi = Intero(dati, 4);
        if (millisecondi < 0 || millisecondi >= 24 * 3600 * 1000)
            m_byte.Danno(QStringLiteral("un'ora è fuori dall'intervallo"));
        return QTime::fromMSecsSinceStartOfDay(int(millisecondi));
    }

    // The record keeps the text's start; longer texts are in the memo file.
    QVariant Memo(const quint8* dati, int dimensione) const
    {
        const int inizio = dimensione - 10;
        const quint8* coda = dati + inizio;
        const quint32 posizione = quint32(coda[0] | coda[1] << 8 | coda[2] << 16 | quint32(coda[3]) << 24);
        const quint32 lunghezza = quint32(coda[4] | coda[5] << 8 | coda[6] << 16 | quint32(coda[7]) << 24);
        if (lunghezza == 0)
            return {};
        if (lunghezza <= quint32(inizio))
            return QString(m_decodificatore.decode(QByteArrayView(dati, lunghezza)));
        return QString(m_decodificatore.decode(m_note->Leggi(posizione, lunghezza)));
    }

    const TByte& m_byte;
    QStringDecoder& m_decodificatore;
    const std::optional<TNote>& m_note;
};

// Follows the chain of data blocks from the first one, each visited once.
void LeggiBlocchi(const TByte& byte, const TIntestazione& h, const TTabella& tabella,
                  const TLettoreRecord& lettore, std::vector<std::vector<QVariant>>& righe)
{
    std::vector<bool> visti(h.blocchi + 1, false);
    QByteArray blocco(h.dimensioneBlocco, '\0');
    auto* dati = reinterpret_cast<quint8*>(blocco.data());
    for (int numero = h.blocchi == 0 ? 0 : h.primoBlocco; numero != 0;) {
        if (numero > h.blocchi || visti[numero])
            byte.Danno(QStringLiteral("la catena dei blocchi non è valida"));
        visti[numero] = true;
        const qint64 inizio = h.dimensioneIntestazione + qint64(numero - 1) * h.dimensioneBlocco;
        const quint8* origine = byte.Puntatore(
            inizio, h.dimensioneBlocco, QStringLiteral("il blocco %1 è oltre la fine del file").arg(numero));
        std::copy(origine, origine + h.dimensioneBlocco, dati);
        if (h.chiave != 0)
            CifraParadox::DecifraBlocco(dati, h.dimensioneBlocco, h.chiave, numero);

        // The block's words: next block, previous block, bytes of records beyond the first.
        const int successivo = dati[0] | dati[1] << 8;
        const int oltre = qint16(dati[4] | dati[5] << 8);
        const int quanti = oltre < 0 ? 0 : oltre / h.dimensioneRecord + 1;
        if (oltre >= 0 &&
            (oltre % h.dimensioneRecord != 0 || 6 + quanti * h.dimensioneRecord > h.dimensioneBlocco))
            byte.Danno(QStringLiteral("il blocco %1 dichiara troppi record").arg(numero));
        for (int r = 0; r < quanti; ++r) {
            const quint8* record = dati + 6 + r * h.dimensioneRecord;
            std::vector<QVariant> riga;
            for (const TCampo& campo : tabella.campi) {
                riga.push_back(lettore.Valore(campo, record));
                record += campo.dimensione;
            }
            righe.push_back(std::move(riga));
        }
        numero = successivo;
    }
}

} // namespace

TTabella LeggiTabella(const QByteArray& dati, const QByteArray* note)
{
    const TByte byte(dati, Danno);
    const TIntestazione h = LeggiIntestazione(byte);
    // The field list and names must lie in the header itself.
    const QByteArray intestazione = dati.left(h.dimensioneIntestazione);
    QStringDecoder decodificatore = Decodificatore(h.codePage);

    TTabella tabella;
    tabella.versione = h.versione;
    tabella.codePage = h.codePage;
    tabella.cifrata = h.chiave != 0;
    tabella.campi = LeggiCampi(TByte(intestazione, Danno), h, decodificatore);

    const bool conMemo = std::any_of(tabella.campi.begin(), tabella.campi.end(),
                                     [](const TCampo& c) { return c.tipo == TTipo::Memo; });
    if (conMemo && !note)
        throw EFileParadox(QStringLiteral("file delle note mancante"));
    std::optional<TNote> memo;
    if (conMemo)
        memo.emplace(*note, h.chiave);

    LeggiBlocchi(byte, h, tabella, TLettoreRecord(byte, decodificatore, memo), tabella.righe);
    if (tabella.righe.size() != h.righe)
        byte.Danno(QStringLiteral("l'intestazione dichiara %1 righe, i blocchi ne contengono %2")
                       .arg(h.righe)
                       .arg(tabella.righe.size()));
    return tabella;
}

namespace
{

QByteArray LeggiFile(const QString& percorso)
{
    QFile file(percorso);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileParadox(QStringLiteral("impossibile leggere %1: %2").arg(percorso, file.errorString()));
    if (file.size() > DimensioneMassima)
        throw EFileParadox(QStringLiteral("file troppo grande"));
    const QByteArray dati = file.readAll();
    if (dati.size() != file.size())
        throw EFileParadox(QStringLiteral("impossibile leggere %1: %2").arg(percorso, file.errorString()));
    return dati;
}

// The .MB file beside the table: the same name with that extension, preferably in upper case.
QString FileNote(const QString& percorso)
{
    const QFileInfo info(percorso);
    const QString esatto = info.completeBaseName() + QStringLiteral(".MB");
    QStringList trovati = info.dir().entryList({esatto}, QDir::Files | QDir::Hidden);
    if (trovati.isEmpty())
        return {};
    return info.dir().filePath(trovati.contains(esatto) ? esatto : trovati.first());
}

} // namespace

TTabella ApriTabella(const QString& percorso)
{
    const QByteArray tabella = LeggiFile(percorso);
    const QString percorsoNote = FileNote(percorso);
    if (percorsoNote.isEmpty())
        return LeggiTabella(tabella, nullptr);
    const QByteArray note = LeggiFile(percorsoNote);
    return LeggiTabella(tabella, &note);
}

} // namespace Paradox
