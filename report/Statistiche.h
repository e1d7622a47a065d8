#pragma once

// The figures of the report over the diary rows of a period, without any widget: readings, spread,
// target bands, hypoglycaemias, the estimated HbA1c and one line per moment of the day.

#include "data/LetturaArchivi.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <array>
#include <optional>
#include <vector>

// The target range in mg/dL: whole numbers with SogliaMoltoBassa < Min < Max < SogliaMoltoAlta.
struct TObiettivo {
    int Min = 70;
    int Max = 180;
    bool operator==(const TObiettivo&) const = default;
};

inline constexpr int SogliaMoltoBassa = 54;
inline constexpr int SogliaMoltoAlta = 250;
// Days with readings the HbA1c estimate needs.
inline constexpr int GiorniMinimiHbA1c = 14;

bool ObiettivoValido(const TObiettivo& obiettivo);
// The target from the two texts of the settings: nullopt when one is not a whole number in range.
std::optional<TObiettivo> LeggiObiettivo(const QString& minimo, const QString& massimo);

// Five bands of a reading v: v < 54, 54 <= v < Min, Min <= v <= Max, Max < v <= 250, v > 250.
enum class TFascia { MoltoBassa, Bassa, Obiettivo, Alta, MoltoAlta };
inline constexpr int NumeroFasce = 5;
TFascia FasciaDi(double valore, const TObiettivo& obiettivo);
// "Molto bassa (< 54)", "Bassa (54-69)", ... with the target's numbers.
QString EtichettaFascia(TFascia fascia, const TObiettivo& obiettivo);

// Checks 01 to 05 are the moments Mattina ... Notte; 06 to 10 are "Altri controlli".
inline constexpr int NumeroMomenti = 6;
inline constexpr int ControlliPerRiga = 10;
QString NomeMomento(int momento);
inline int MomentoDi(int controllo)
{
    return controllo < 5 ? controllo : 5;
} // controllo from 0

// A check with a value; a check with a time and no value is no reading.
struct TMisurazione {
    int Controllo; // 0 to 9
    QTime Ora;     // may be null
    double Valore;
};
// The readings of one stored row, in check order.
std::vector<TMisurazione> Misurazioni(const LetturaArchivi::TRigaArchivio& riga);

// Count, mean, sample standard deviation (n - 1), extremes and % in target of a set of readings.
struct TSintesi {
    int N = 0;
    std::optional<double> Media, DS, Minimo, Massimo, PercObiettivo;
};

struct TRiepilogo {
    QDate Dal, Al;
    TObiettivo Obiettivo;
    int GiorniPeriodo = 0;
    int GiorniConMisurazioni = 0;
    std::optional<double> MediaAlGiorno; // readings per day with readings
    TSintesi Tutte;
    std::optional<double> CV; // % of the mean
    std::optional<double> Mediana;
    std::array<int, NumeroFasce> Fasce{};
    int Ipoglicemie = 0; // readings below the target's low
    int GiorniIpoglicemia = 0;
    std::optional<double> HbA1c;     // %, one decimal; with at least GiorniMinimiHbA1c days
    std::optional<int> HbA1cMmolMol; // from the one-decimal %
    std::array<TSintesi, NumeroMomenti> Momenti;

    int Misurazioni() const { return Tutte.N; }
    std::optional<double> PercFascia(TFascia fascia) const;
};

// The figures of the rows dated in [dal, al]; rows outside it are ignored.
TRiepilogo CalcolaRiepilogo(const std::vector<LetturaArchivi::TRigaArchivio>& righe, QDate dal, QDate al,
                            const TObiettivo& obiettivo);

// A figure in the locale with the given decimals, "-" when there is none.
QString TestoCifra(const std::optional<double>& valore, int decimali = 1, const QLocale& locale = QLocale());
