#include "ScrittoreParadox.h"

#include "exchange/CifraParadox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTime>

#include <bit>
#include <stdexcept>

namespace ScrittoreParadox
{

using Paradox::TCampo;
using Paradox::TTipo;

namespace
{

constexpr int Intestazione = 0x800;
constexpr int BloccoNote = 4096;
constexpr int SogliaCondivisa = 2048;

void PoniU16(QByteArray& dati, qsizetype pos, quint16 v)
{
    dati[pos] = char(v);
    dati[pos + 1] = char(v >> 8);
}

void PoniU32(QByteArray& dati, qsizetype pos, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        dati[pos + i] = char(v >> (8 * i));
}

void PoniGrandeEndian(QByteArray& dati, qsizetype pos, quint64 v, int dimensione)
{
    for (int i = 0; i < dimensione; ++i)
        dati[pos + i] = char(v >> (8 * (dimensione - 1 - i)));
}

QStringEncoder Codificatore(int codePage)
{
    const QByteArray prefisso = codePage >= 1250 && codePage <= 1258 ? "windows-" : "IBM";
    return QStringEncoder(QByteArray(prefisso + QByteArray::number(codePage)).constData());
}

// The inverse of the reader's unscrambling of one piece.
void CifraPezzo(quint8* pezzo, quint8 a, quint8 b, quint8 c, quint8 d)
{
    using namespace CifraParadox;
    std::array<quint8, Pezzo> cifrato;
    for (int x = 0; x < Pezzo; ++x) {
        const quint8 y = quint8(TabellaC[x] - d);
        cifrato[y] = pezzo[x] ^ TabellaA[quint8(x + a)] ^ TabellaB[quint8(y + b)] ^ TabellaC[quint8(y + c)];
    }
    std::copy(cifrato.begin(), cifrato.end(), pezzo);
}

// The memo file being built: a header block, then shared and own blocks.
class TNote
{
public:
    TNote() : m_dati(BloccoNote, '\0')
    {
        // Header block: type 0, one block, sizes of blocks and of the shared units.
        PoniU16(m_dati, 1, 1);
        PoniU16(m_dati, 11, BloccoNote);
        PoniU16(m_dati, 13, BloccoNote);
        m_dati[16] = 0x10;
        PoniU16(m_dati, 17, 64);
        PoniU16(m_dati, 19, SogliaCondivisa);
    }

    // Stores the text and returns its place.
    quint32 Aggiungi(const QByteArray& testo)
    {
        return testo.size() > SogliaCondivisa ? BloccoProprio(testo) : BloccoCondiviso(testo);
    }

    QByteArray Dati(quint32 chiave) const
    {
        QByteArray dati = m_dati;
        const auto a = quint8(chiave);
        const auto b = quint8(chiave >> 8);
        if (chiave != 0)
            for (qsizetype i = 0; i < dati.size(); i += CifraParadox::Pezzo)
                CifraPezzo(reinterpret_cast<quint8*>(dati.data()) + i, a, b, quint8(a + 1), quint8(b + 1));
        return dati;
    }

private:
    quint32 BloccoProprio(const QByteArray& testo)
    {
        const qsizetype inizio = m_dati.size();
        const qsizetype blocchi = (9 + testo.size() + BloccoNote - 1) / BloccoNote;
        m_dati.append(blocchi * BloccoNote, '\0');
        m_dati[inizio] = 2;
        PoniU16(m_dati, inizio + 1, quint16(blocchi));
        PoniU32(m_dati, inizio + 3, quint32(testo.size()));
        PoniU16(m_dati, inizio + 7, 1);
        m_dati.replace(inizio + 9, testo.size(), testo);
        return quint32(inizio) | 0xFF;
    }

    quint32 BloccoCondiviso(const QByteArray& testo)
    {
        const int unita = int((testo.size() + 15) / 16);
        if (m_condiviso < 0 || m_voci == 64 || m_libera + unita > BloccoNote / 16) {
            m_condiviso = m_dati.size();
            m_dati.append(BloccoNote, '\0');
            m_dati[m_condiviso] = 3;
            PoniU16(m_dati, m_condiviso + 1, 1);
            m_voci = 0;
            m_libera = (12 + 64 * 5 + 15) / 16;
        }
        const qsizetype voce = m_condiviso + 12 + m_voci * 5;
        m_dati[voce] = char(m_libera);
        m_dati[voce + 1] = char(unita);
        PoniU16(m_dati, voce + 2, 1);
        m_dati[voce + 4] = char(testo.size() - (unita - 1) * 16);
        m_dati.replace(m_condiviso + m_libera * 16, testo.size(), testo);
        m_libera += unita;
        return quint32(m_condiviso) | quint32(m_voci++);
    }

    QByteArray m_dati;
    qsizetype m_condiviso = -1;
    int m_voci = 0;
    int m_libera = 0;
};

void ScriviValore(QByteArray& record, qsizetype pos, const TCampo& campo, const QVariant& valore,
                  QStringEncoder& codificatore, TNote& note)
{
    if (valore.isNull())
        return;
    switch (campo.tipo) {
    case TTipo::Alfa: {
        const QByteArray testo = QByteArray(codificatore.encode(valore.toString())).left(campo.dimensione);
        record.replace(pos, testo.size(), testo);
        return;
    }
    case TTipo::Breve:
    case TTipo::Lungo:
    case TTipo::Contatore: {
        const quint64 segno = quint64(1) << (8 * campo.dimensione - 1);
        PoniGrandeEndian(record, pos, quint64(valore.toLongLong()) ^ segno, campo.dimensione);
        return;
    }
    case TTipo::Valuta:
    case TTipo::Numero: {
        const auto bit = std::bit_cast<quint64>(valore.toDouble());
        PoniGrandeEndian(record, pos, (bit >> 63) ? ~bit : bit | quint64(1) << 63, 8);
        return;
    }
    case TTipo::Logico:
        record[pos] = char(valore.toBool() ? 0x81 : 0x80);
        return;
    case TTipo::Data:
        PoniGrandeEndian(
            record, pos,
            quint64(valore.toDate().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1) ^ 0x80000000u, 4);
        return;
    case TTipo::Ora:
        PoniGrandeEndian(record, pos, quint64(valore.toTime().msecsSinceStartOfDay()) ^ 0x80000000u, 4);
        return;
    case TTipo::Memo: {
        const QByteArray testo = codificatore.encode(valore.toString());
        const int inizio = campo.dimensione - 10;
        record.replace(pos, qMin<qsizetype>(inizio, testo.size()), testo.left(inizio));
        PoniU32(record, pos + inizio, testo.size() <= inizio ? 0 : note.Aggiungi(testo));
        PoniU32(record, pos + inizio + 4, quint32(testo.size()));
        PoniU16(record, pos + inizio + 8, 1);
        return;
    }
    }
}

QByteArray ScriviIntestazione(const std::vector<TCampo>& campi, int dimensioneRecord, qsizetype righe,
                              int blocchi, const TOpzioni& o, QStringEncoder& codificatore)
{
    QByteArray h(Intestazione, '\0');
    const bool estesa = o.versione >= 5;
    const int n = int(campi.size());
    PoniU16(h, 0x00, quint16(dimensioneRecord));
    PoniU16(h, 0x02, Intestazione);
    h[0x04] = 2;
    h[0x05] = char(o.taglia);
    PoniU32(h, 0x06, quint32(righe));
    PoniU16(h, 0x0A, quint16(blocchi));
    PoniU16(h, 0x0C, quint16(blocchi));
    PoniU16(h, 0x0E, blocchi > 0 ? 1 : 0);
    PoniU16(h, 0x10, quint16(blocchi));
    PoniU16(h, 0x21, quint16(n));
    PoniU32(h, 0x25, estesa ? 0xFF00FF00u : o.chiave);
    h[0x39] = char(o.versione);
    PoniU32(h, 0x49, quint32(righe + 1));
    qsizetype pos = 0x58;
    if (estesa) {
        PoniU16(h, 0x58, quint16(0x100 | o.versione));
        PoniU16(h, 0x5A, quint16(0x100 | o.versione));
        PoniU32(h, 0x5C, o.chiave);
        PoniU16(h, 0x64, quint16(n + 1));
        PoniU16(h, 0x6A, quint16(o.codePage));
        pos = 0x78;
    }
    for (const TCampo& campo : campi) {
        h[pos++] = char(campo.tipo);
        h[pos++] = char(campo.dimensione);
    }
    pos += 4 + 4 * n;
    h.replace(pos, 9, "NORTAV.DB");
    pos += o.versione >= 12 ? 261 : 79;
    for (const TCampo& campo : campi) {
        const QByteArray nome = codificatore.encode(campo.nome);
        h.replace(pos, nome.size(), nome);
        pos += nome.size() + 1;
    }
    for (int i = 0; i < n; ++i, pos += 2)
        PoniU16(h, pos, quint16(i + 1));
    h.replace(pos, 5, "ascii");
    return h;
}

} // namespace

TFile Scrivi(const std::vector<TCampo>& campi, const std::vector<TRiga>& righe, const TOpzioni& o)
{
    QStringEncoder codificatore = Codificatore(o.codePage);
    int dimensioneRecord = 0;
    for (const TCampo& campo : campi)
        dimensioneRecord += campo.dimensione;
    const int dimensioneBlocco = o.taglia * 1024;
    const int perBlocco = (dimensioneBlocco - 6) / dimensioneRecord;
    const int blocchi = int((qsizetype(righe.size()) + perBlocco - 1) / perBlocco);

    TNote note;
    QByteArray dati;
    for (int b = 0; b < blocchi; ++b) {
        QByteArray blocco(dimensioneBlocco, '\0');
        const int quanti =
            int(qMin<qsizetype>(perBlocco, qsizetype(righe.size()) - qsizetype(b) * perBlocco));
        PoniU16(blocco, 0, quint16(b + 1 < blocchi ? b + 2 : 0));
        PoniU16(blocco, 2, quint16(b));
        PoniU16(blocco, 4, quint16((quanti - 1) * dimensioneRecord));
        for (int r = 0; r < quanti; ++r) {
            qsizetype pos = 6 + qsizetype(r) * dimensioneRecord;
            const TRiga& riga = righe[size_t(b) * perBlocco + r];
            for (size_t c = 0; c < campi.size(); ++c) {
                ScriviValore(blocco, pos, campi[c], riga.at(c), codificatore, note);
                pos += campi[c].dimensione;
            }
        }
        if (o.chiave != 0)
            for (int pezzo = 0; pezzo < dimensioneBlocco / CifraParadox::Pezzo; ++pezzo)
                CifraPezzo(reinterpret_cast<quint8*>(blocco.data()) + pezzo * CifraParadox::Pezzo,
                           quint8(o.chiave), quint8(o.chiave >> 8), quint8(pezzo), quint8(b + 1));
        dati += blocco;
    }

    TFile file;
    file.tabella =
        ScriviIntestazione(campi, dimensioneRecord, qsizetype(righe.size()), blocchi, o, codificatore) + dati;
    if (std::any_of(campi.begin(), campi.end(), [](const TCampo& c) { return c.tipo == TTipo::Memo; }))
        file.note = note.Dati(o.chiave);
    return file;
}

std::vector<TCampo> CampiDiario()
{
    std::vector<TCampo> campi = {{QStringLiteral("OrdNum"), TTipo::Contatore, 4},
                                 {QStringLiteral("Data"), TTipo::Data, 4}};
    for (int i = 1; i <= 10; ++i) {
        const QString numero = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        campi.push_back({QStringLiteral("ORACont") + numero, TTipo::Ora, 4});
        campi.push_back({QStringLiteral("Val") + numero, TTipo::Numero, 8});
    }
    campi.push_back({QStringLiteral("Note"), TTipo::Memo, 11});
    return campi;
}

void ScriviFile(const TFile& file, const QString& cartella, const QString& nome)
{
    QDir().mkpath(cartella);
    const auto scrivi = [](const QString& percorso, const QByteArray& dati) {
        QFile f(percorso);
        if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size())
            throw std::runtime_error("cannot write " + percorso.toStdString());
    };
    scrivi(cartella + u'/' + nome, file.tabella);
    if (!file.note.isEmpty())
        scrivi(cartella + u'/' + QFileInfo(nome).completeBaseName() + QStringLiteral(".MB"), file.note);
}

} // namespace ScrittoreParadox
