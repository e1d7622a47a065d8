#include "exchange/Csv.h"

#include <QStringDecoder>

namespace Csv
{

namespace
{

bool FineRiga(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool DaQuotare(const QString& campo, QChar delimitatore)
{
    return std::any_of(campo.begin(), campo.end(),
                       [&](QChar c) { return c == delimitatore || c == u'"' || FineRiga(c); });
}

// Windows-1252's own characters at 0x80 to 0x9F; zero where the code page leaves the byte undefined.
constexpr char16_t Cp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// True for a control character no text file of readings holds.
bool Binario(uchar c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

} // namespace

QString Riga(const QStringList& campi, QChar delimitatore)
{
    QString riga;
    for (qsizetype i = 0; i < campi.size(); ++i) {
        if (i > 0)
            riga += delimitatore;
        if (DaQuotare(campi[i], delimitatore))
            riga += u'"' + QString(campi[i]).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            riga += campi[i];
    }
    return riga + QStringLiteral("\r\n");
}

TLettore::TLettore(const QString& testo, QChar delimitatore) : m_testo(testo), m_delimitatore(delimitatore) {}

bool TLettore::Prossimo(TRecord& record)
{
    if (m_pos >= m_testo.size())
        return false;
    enum class TStato { InizioCampo, Libero, Quotato, DopoVirgolette } stato = TStato::InizioCampo;
    record = TRecord{m_riga, {}, {}};
    QString campo;
    const qsizetype inizio = m_pos;
    const auto fineLinea = [&](QChar c) {
        // CRLF, LF or a lone CR end a line
        if (c == u'\r' && m_pos < m_testo.size() && m_testo[m_pos] == u'\n')
            ++m_pos;
        ++m_riga;
    };
    const auto errore = [&](const QString& testo) {
        record.errore = testo;
        while (m_pos < m_testo.size()) {
            const QChar c = m_testo[m_pos++];
            if (FineRiga(c)) {
                fineLinea(c);
                break;
            }
        }
        return true;
    };
    while (m_pos < m_testo.size()) {
        if (m_pos - inizio > MaxRecord)
            throw ECsvError(QStringLiteral("LA RIGA %1 È TROPPO LUNGA").arg(record.riga));
        const QChar c = m_testo[m_pos++];
        const bool separa = c == m_delimitatore && stato != TStato::Quotato;
        const bool chiude = FineRiga(c) && stato != TStato::Quotato;
        if (separa || chiude) {
            record.campi << campo;
            campo.clear();
            stato = TStato::InizioCampo;
            if (chiude) {
                fineLinea(c);
                return true;
            }
            continue;
        }
        switch (stato) {
        case TStato::InizioCampo:
            stato = c == u'"' ? TStato::Quotato : TStato::Libero;
            if (stato == TStato::Libero)
                campo += c;
            break;
        case TStato::Libero:
            if (c == u'"')
                return errore(QStringLiteral("virgolette dentro un campo che non ne è racchiuso"));
            campo += c;
            break;
        case TStato::Quotato:
            if (c == u'"') {
                stato = TStato::DopoVirgolette;
            } else {
                campo += c;
                if (c == u'\n' || (c == u'\r' && (m_pos >= m_testo.size() || m_testo[m_pos] != u'\n')))
                    ++m_riga;
            }
            break;
        case TStato::DopoVirgolette:
            if (c != u'"')
                return errore(QStringLiteral("testo dopo le virgolette di chiusura di un campo"));
            campo += c;
            stato = TStato::Quotato;
            break;
        }
    }
    if (stato == TStato::Quotato)
        return errore(QStringLiteral("virgolette non chiuse"));
    record.campi << campo;
    return true;
}

QString DecodificaTesto(const QByteArray& bytes)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray corpo = bytes.startsWith(bom) ? bytes.mid(bom.size()) : bytes;
    if (corpo.trimmed().isEmpty())
        throw ECsvError(QStringLiteral("IL FILE È VUOTO"));
    if (std::any_of(corpo.begin(), corpo.end(), [](char c) { return Binario(uchar(c)); }))
        throw ECsvError(QStringLiteral("IL FILE NON È UN FILE DI TESTO"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString testo = utf8(corpo);
    if (!utf8.hasError())
        return testo;
    testo.clear();
    testo.reserve(corpo.size());
    for (const char byte : corpo) {
        const uchar b = uchar(byte);
        const char16_t c = b >= 0x80 && b < 0xA0 ? Cp1252[b - 0x80] : char16_t(b);
        if (c == 0)
            throw ECsvError(QStringLiteral("IL FILE NON È IN UTF-8 NÉ IN WINDOWS-1252"));
        testo += QChar(c);
    }
    return testo;
}

} // namespace Csv
