#include "exchange/DiarioCsv.h"

#include "data/Convert.h"
#include "exchange/Csv.h"

#include <QSaveFile>

#include <algorithm>
#include <map>

namespace DiarioCsv
{

namespace
{

constexpr int Controlli = TGiornoDiario::Controlli;
const QString FormatoOra = QStringLiteral("HH:mm:ss");

// The locale whose decimal separator the file uses; its numbers never carry a group separator.
QLocale LocaleNumeri(QChar decimale)
{
    QLocale locale = decimale == u',' ? QLocale(QLocale::Italian, QLocale::Italy) : QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

QStringList CampiGiorno(const TGiornoDiario& giorno, const QLocale& numeri)
{
    QStringList campi{giorno.data.toString(Qt::ISODate)};
    for (int i = 0; i < Controlli; ++i) {
        campi << giorno.ore[i].toString(FormatoOra);
        campi << (giorno.valori[i] ? FloatText(*giorno.valori[i], numeri) : QString());
    }
    return campi << giorno.note;
}

// What a field holds, or why it does not. Each reader takes the trimmed text of a non-empty field.
struct TLettura {
    QLocale locale;
    QLocale numeri;
    bool decimaleLibero = false; // a semicolon list of readings: a decimal point is taken as well

    std::optional<QDate> Data(const QString& testo) const
    {
        const QDate iso = QDate::fromString(testo, QStringLiteral("yyyy-MM-dd"));
        if (iso.isValid())
            return iso;
        // The short date with its year: a day and month alone would fall into the current year.
        const qsizetype separatori =
            std::count_if(testo.begin(), testo.end(), [](QChar c) { return !c.isDigit(); });
        return separatori >= 2 ? TextToDate(testo, locale) : std::nullopt;
    }
    static std::optional<QTime> Ora(const QString& testo)
    {
        for (const char* formato : {"HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"}) {
            const QTime ora = QTime::fromString(testo, QLatin1String(formato));
            if (ora.isValid())
                return ora;
        }
        return std::nullopt;
    }
    std::optional<double> Valore(const QString& testo) const
    {
        std::optional<double> valore = TextToFloat(testo, numeri);
        if (!valore && decimaleLibero)
            valore = TextToFloat(testo, LocaleNumeri(u'.'));
        return valore && std::isfinite(*valore) ? valore : std::nullopt;
    }
};

QString Motivo(const char* cosa, const QString& testo)
{
    return QStringLiteral("%1: '%2'").arg(QLatin1String(cosa), testo.left(40));
}

// One row of the export layout into a day, or the reason it is refused.
std::variant<TGiornoDiario, QString> LeggiGiorno(const QStringList& campi, const TLettura& lettura)
{
    const qsizetype attesi = 2 + 2 * Controlli;
    if (campi.size() != attesi)
        return QStringLiteral("%1 campi invece di %2").arg(campi.size()).arg(attesi);
    TGiornoDiario giorno;
    const std::optional<QDate> data = lettura.Data(campi[0].trimmed());
    if (!data)
        return Motivo("data non valida", campi[0]);
    giorno.data = *data;
    for (int i = 0; i < Controlli; ++i) {
        const QString ora = campi[1 + 2 * i].trimmed();
        const QString valore = campi[2 + 2 * i].trimmed();
        if (!ora.isEmpty()) {
            const std::optional<QTime> letta = TLettura::Ora(ora);
            if (!letta)
                return Motivo("ora non valida", ora);
            giorno.ore[i] = *letta;
        }
        if (!valore.isEmpty()) {
            giorno.valori[i] = lettura.Valore(valore);
            if (!giorno.valori[i])
                return Motivo("valore non numerico", valore);
        }
    }
    giorno.note = campi.back();
    return giorno;
}

struct TLetturaGlicemia {
    QTime ora;
    double valore;
};

// One line of a list of readings, or the reason it is refused.
std::variant<std::pair<QDate, TLetturaGlicemia>, QString> LeggiLettura(const QStringList& campi,
                                                                       const TLettura& lettura)
{
    if (campi.size() != 3)
        return QStringLiteral("%1 campi invece di 3 (data, ora, valore)").arg(campi.size());
    const std::optional<QDate> data = lettura.Data(campi[0].trimmed());
    if (!data)
        return Motivo("data non valida", campi[0]);
    const std::optional<QTime> ora = TLettura::Ora(campi[1].trimmed());
    if (!ora)
        return Motivo("ora non valida", campi[1]);
    const std::optional<double> valore = lettura.Valore(campi[2].trimmed());
    if (!valore)
        return Motivo("valore non numerico", campi[2]);
    return std::pair{*data, TLetturaGlicemia{*ora, *valore}};
}

bool Uguali(const QStringList& campi, const QStringList& nomi)
{
    return campi.size() == nomi.size() &&
           std::equal(campi.begin(), campi.end(), nomi.begin(), [](const QString& a, const QString& b) {
               return a.trimmed().compare(b, Qt::CaseInsensitive) == 0;
           });
}

enum class TTipo { Giorni, Letture };

// Every record of the text; a whole-file refusal for a record too long or too many lines.
std::vector<Csv::TRecord> Records(const QString& testo, QChar delimitatore)
{
    std::vector<Csv::TRecord> records;
    Csv::TLettore lettore(testo, delimitatore);
    Csv::TRecord record;
    while (lettore.Prossimo(record)) {
        if (record.riga > MaxRighe)
            throw ECsvError(
                QStringLiteral("IL FILE HA TROPPE RIGHE (PIÙ DI %1)").arg(QLocale().toString(MaxRighe)));
        const bool vuoto =
            record.errore.isEmpty() && record.campi.size() == 1 && record.campi[0].trimmed().isEmpty();
        if (!vuoto)
            records.push_back(std::move(record));
    }
    return records;
}

// The days of a list of readings: a date's readings fill its checks in time order; an eleventh is refused.
void RaccogliLetture(const std::vector<Csv::TRecord>& records, size_t primo, const TLettura& lettura,
                     TEsameCsv& esame)
{
    std::map<QDate, std::vector<TLetturaGlicemia>> perData;
    for (size_t r = primo; r < records.size(); ++r) {
        const auto letta = records[r].errore.isEmpty()
                               ? LeggiLettura(records[r].campi, lettura)
                               : std::variant<std::pair<QDate, TLetturaGlicemia>, QString>(records[r].errore);
        if (const QString* motivo = std::get_if<QString>(&letta)) {
            esame.rifiuti.push_back({records[r].riga, *motivo});
            continue;
        }
        const auto& [data, glicemia] = std::get<0>(letta);
        std::vector<TLetturaGlicemia>& letture = perData[data];
        if (letture.size() == size_t(Controlli))
            esame.rifiuti.push_back(
                {records[r].riga,
                 QStringLiteral("più di %1 letture il %2").arg(Controlli).arg(data.toString(Qt::ISODate))});
        else
            letture.push_back(glicemia);
    }
    for (auto& [data, letture] : perData) {
        std::stable_sort(letture.begin(), letture.end(),
                         [](const TLetturaGlicemia& a, const TLetturaGlicemia& b) { return a.ora < b.ora; });
        TGiornoDiario giorno;
        giorno.data = data;
        for (size_t i = 0; i < letture.size(); ++i) {
            giorno.ore[i] = letture[i].ora;
            giorno.valori[i] = letture[i].valore;
        }
        esame.giorni.push_back(giorno);
    }
}

} // namespace

TFormatoCsv FormatoExcel()
{
    return {u';', u',', true};
}

TFormatoCsv FormatoStandard()
{
    return {u',', u'.', false};
}

QStringList Intestazione()
{
    QStringList nomi{QStringLiteral("Data")};
    for (int i = 1; i <= Controlli; ++i)
        nomi << QStringLiteral("ORACont%1").arg(i, 2, 10, QLatin1Char('0'))
             << QStringLiteral("Val%1").arg(i, 2, 10, QLatin1Char('0'));
    return nomi << QStringLiteral("Note");
}

QByteArray TestoCsv(const std::vector<TGiornoDiario>& giorni, const TFormatoCsv& formato)
{
    const QLocale numeri = LocaleNumeri(formato.decimale);
    QString testo = Csv::Riga(Intestazione(), formato.delimitatore);
    for (const TGiornoDiario& giorno : giorni)
        testo += Csv::Riga(CampiGiorno(giorno, numeri), formato.delimitatore);
    return (formato.bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + testo.toUtf8();
}

void ScriviCsv(const QString& percorso, const std::vector<TGiornoDiario>& giorni, const TFormatoCsv& formato)
{
    QSaveFile file(percorso);
    if (!file.open(QIODevice::WriteOnly) || file.write(TestoCsv(giorni, formato)) < 0 || !file.commit())
        throw ECsvError(
            QStringLiteral("IMPOSSIBILE SCRIVERE IL FILE %1: %2").arg(percorso, file.errorString()));
}

TEsameCsv EsaminaCsv(const QByteArray& bytes, const QLocale& locale)
{
    if (bytes.size() > MaxByte)
        throw ECsvError(QStringLiteral("IL FILE È TROPPO GRANDE"));
    const QString testo = Csv::DecodificaTesto(bytes);
    const QStringView primaRiga = QStringView(testo).left(testo.indexOf(u'\n'));
    const QChar delimitatore = primaRiga.contains(u';') ? u';' : u',';
    const std::vector<Csv::TRecord> records = Records(testo, delimitatore);
    if (records.empty())
        throw ECsvError(QStringLiteral("IL FILE È VUOTO"));

    const QStringList& prima = records.front().campi;
    TLettura lettura{locale, LocaleNumeri(delimitatore == u';' ? u',' : u'.'), false};
    TTipo tipo = TTipo::Letture;
    size_t primo = 1;
    if (Uguali(prima, Intestazione()))
        tipo = TTipo::Giorni;
    else if (!Uguali(prima, {QStringLiteral("data"), QStringLiteral("ora"), QStringLiteral("valore")})) {
        if (prima.size() != 3 || !lettura.Data(prima[0].trimmed()))
            throw ECsvError(QStringLiteral("INTESTAZIONE NON RICONOSCIUTA: il file non è un'esportazione del "
                                           "diario né un elenco di letture (data, ora, valore)"));
        primo = 0;
    }
    TEsameCsv esame;
    if (tipo == TTipo::Letture) {
        lettura.decimaleLibero = delimitatore == u';';
        RaccogliLetture(records, primo, lettura, esame);
        return esame;
    }
    for (size_t r = primo; r < records.size(); ++r) {
        const auto letto = records[r].errore.isEmpty()
                               ? LeggiGiorno(records[r].campi, lettura)
                               : std::variant<TGiornoDiario, QString>(records[r].errore);
        if (const QString* motivo = std::get_if<QString>(&letto))
            esame.rifiuti.push_back({records[r].riga, *motivo});
        else
            esame.giorni.push_back(std::get<TGiornoDiario>(letto));
    }
    return esame;
}

bool StessoGiorno(const TGiornoDiario& a, const TGiornoDiario& b)
{
    const auto testo = [](const std::optional<double>& v) {
        return v ? QString::number(*v, 'g', 15) : QString();
    };
    for (int i = 0; i < Controlli; ++i)
        if (testo(a.valori[i]) != testo(b.valori[i]))
            return false;
    return a.data == b.data && a.ore == b.ore && a.note == b.note;
}

} // namespace DiarioCsv
