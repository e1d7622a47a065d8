#include "report/Statistiche.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{

// Value columns Val01 ... Val10 and time columns ORACont01 ... sit at 3 + 2k and 2 + 2k of a row.
constexpr int PrimaOra = 2;
constexpr int PrimoValore = 3;

bool Intero(const QString& testo, int& numero)
{
    bool ok = false;
    numero = testo.trimmed().toInt(&ok);
    return ok;
}

double Arrotonda1(double valore)
{
    return std::round(valore * 10) / 10;
}

// Accumulates readings for one TSintesi.
class TAccumulo
{
public:
    void Aggiungi(double valore, bool nellObiettivo)
    {
        m_valori.push_back(valore);
        m_obiettivo += nellObiettivo ? 1 : 0;
    }
    const std::vector<double>& Valori() const { return m_valori; }

    TSintesi Sintesi() const
    {
        TSintesi s;
        s.N = int(m_valori.size());
        if (s.N == 0)
            return s;
        const double somma = std::accumulate(m_valori.begin(), m_valori.end(), 0.0);
        const double media = somma / s.N;
        s.Media = media;
        if (s.N > 1) {
            double quadrati = 0;
            for (double v : m_valori)
                quadrati += (v - media) * (v - media);
            s.DS = std::sqrt(quadrati / (s.N - 1));
        }
        const auto [minimo, massimo] = std::minmax_element(m_valori.begin(), m_valori.end());
        s.Minimo = *minimo;
        s.Massimo = *massimo;
        s.PercObiettivo = 100.0 * m_obiettivo / s.N;
        return s;
    }

private:
    std::vector<double> m_valori;
    int m_obiettivo = 0;
};

std::optional<double> Mediana(std::vector<double> valori)
{
    if (valori.empty())
        return std::nullopt;
    std::sort(valori.begin(), valori.end());
    const size_t meta = valori.size() / 2;
    return valori.size() % 2 ? valori[meta] : (valori[meta - 1] + valori[meta]) / 2;
}

void StimaHbA1c(TRiepilogo& r)
{
    if (r.GiorniConMisurazioni < GiorniMinimiHbA1c || !r.Tutte.Media)
        return;
    r.HbA1c = (*r.Tutte.Media + 46.7) / 28.7;
    r.HbA1cMmolMol = int(std::lround((Arrotonda1(*r.HbA1c) - 2.15) * 10.929));
}

} // namespace

bool ObiettivoValido(const TObiettivo& obiettivo)
{
    return SogliaMoltoBassa < obiettivo.Min && obiettivo.Min < obiettivo.Max &&
           obiettivo.Max < SogliaMoltoAlta;
}

std::optional<TObiettivo> LeggiObiettivo(const QString& minimo, const QString& massimo)
{
    TObiettivo obiettivo;
    if (!Intero(minimo, obiettivo.Min) || !Intero(massimo, obiettivo.Max) || !ObiettivoValido(obiettivo))
        return std::nullopt;
    return obiettivo;
}

TFascia FasciaDi(double valore, const TObiettivo& obiettivo)
{
    if (valore < SogliaMoltoBassa)
        return TFascia::MoltoBassa;
    if (valore < obiettivo.Min)
        return TFascia::Bassa;
    if (valore <= obiettivo.Max)
        return TFascia::Obiettivo;
    if (valore <= SogliaMoltoAlta)
        return TFascia::Alta;
    return TFascia::MoltoAlta;
}

QString EtichettaFascia(TFascia fascia, const TObiettivo& obiettivo)
{
    switch (fascia) {
    case TFascia::MoltoBassa:
        return QStringLiteral("Molto bassa (< %1)").arg(SogliaMoltoBassa);
    case TFascia::Bassa:
        return QStringLiteral("Bassa (%1-%2)").arg(SogliaMoltoBassa).arg(obiettivo.Min - 1);
    case TFascia::Obiettivo:
        return QStringLiteral("Nell'obiettivo (%1-%2)").arg(obiettivo.Min).arg(obiettivo.Max);
    case TFascia::Alta:
        return QStringLiteral("Alta (%1-%2)").arg(obiettivo.Max + 1).arg(SogliaMoltoAlta);
    case TFascia::MoltoAlta:
        break;
    }
    return QStringLiteral("Molto alta (> %1)").arg(SogliaMoltoAlta);
}

QString NomeMomento(int momento)
{
    static const char* const nomi[NumeroMomenti] = {"Mattina", "Pranzo", "Merenda",
                                                    "Cena",    "Notte",  "Altri controlli"};
    return QLatin1String(nomi[momento]);
}

std::vector<TMisurazione> Misurazioni(const LetturaArchivi::TRigaArchivio& riga)
{
    std::vector<TMisurazione> misurazioni;
    for (int k = 0; k < ControlliPerRiga; ++k) {
        const QVariant& valore = riga.Valori.at(PrimoValore + 2 * k);
        if (!valore.isNull())
            misurazioni.push_back({k, riga.Valori.at(PrimaOra + 2 * k).toTime(), valore.toDouble()});
    }
    return misurazioni;
}

std::optional<double> TRiepilogo::PercFascia(TFascia fascia) const
{
    if (Tutte.N == 0)
        return std::nullopt;
    return 100.0 * Fasce[size_t(fascia)] / Tutte.N;
}

TRiepilogo CalcolaRiepilogo(const std::vector<LetturaArchivi::TRigaArchivio>& righe, QDate dal, QDate al,
                            const TObiettivo& obiettivo)
{
    TRiepilogo r;
    r.Dal = dal;
    r.Al = al;
    r.Obiettivo = obiettivo;
    r.GiorniPeriodo = dal <= al ? int(dal.daysTo(al)) + 1 : 0;
    TAccumulo tutte;
    std::array<TAccumulo, NumeroMomenti> momenti;
    QSet<QDate> giorni;
    QSet<QDate> giorniIpo;
    for (const LetturaArchivi::TRigaArchivio& riga : righe) {
        const QDate data = riga.Data();
        if (!data.isValid() || data < dal || data > al)
            continue;
        for (const TMisurazione& m : Misurazioni(riga)) {
            const TFascia fascia = FasciaDi(m.Valore, obiettivo);
            const bool nellObiettivo = fascia == TFascia::Obiettivo;
            tutte.Aggiungi(m.Valore, nellObiettivo);
            momenti[size_t(MomentoDi(m.Controllo))].Aggiungi(m.Valore, nellObiettivo);
            ++r.Fasce[size_t(fascia)];
            giorni.insert(data);
            if (m.Valore < obiettivo.Min) {
                ++r.Ipoglicemie;
                giorniIpo.insert(data);
            }
        }
    }
    r.Tutte = tutte.Sintesi();
    r.GiorniConMisurazioni = int(giorni.size());
    r.GiorniIpoglicemia = int(giorniIpo.size());
    if (r.GiorniConMisurazioni > 0)
        r.MediaAlGiorno = double(r.Tutte.N) / r.GiorniConMisurazioni;
    if (r.Tutte.Media && r.Tutte.DS)
        r.CV = *r.Tutte.Media != 0 ? std::optional(100.0 * *r.Tutte.DS / *r.Tutte.Media) : std::nullopt;
    r.Mediana = Mediana(tutte.Valori());
    for (int k = 0; k < NumeroMomenti; ++k)
        r.Momenti[size_t(k)] = momenti[size_t(k)].Sintesi();
    StimaHbA1c(r);
    return r;
}

QString TestoCifra(const std::optional<double>& valore, int decimali, const QLocale& locale)
{
    if (!valore)
        return QStringLiteral("-");
    QLocale numeri = locale;
    numeri.setNumberOptions(QLocale::OmitGroupSeparator);
    return numeri.toString(*valore, 'f', decimali);
}
