// The report's figures over hand-computed cases, under Italian settings.

#include "report/Statistiche.h"

#include <QTest>

using LetturaArchivi::TRigaArchivio;
using namespace Qt::StringLiterals;

namespace
{

const QDate Inizio(2025, 12, 31);

// A stored row of that day: checks 01, 02, ... with these values (a null one is a time without value).
TRigaArchivio Riga(QDate data, const QList<QVariant>& valori, const QString& archivio = u"2026"_s)
{
    TRigaArchivio riga{archivio, QVariantList(LetturaArchivi::NumeroColonne)};
    riga.Valori[1] = data;
    for (int k = 0; k < valori.size(); ++k) {
        riga.Valori[2 + 2 * k] = QTime(7 + k, 0);
        riga.Valori[3 + 2 * k] = valori.at(k);
    }
    return riga;
}

// A day with one reading at check n (0 to 9).
TRigaArchivio Controllo(QDate data, int n, double valore)
{
    QList<QVariant> valori(n + 1);
    valori[n] = valore;
    return Riga(data, valori);
}

// One line of every figure, as the window shows them.
QString Cifre(const TRiepilogo& r)
{
    QStringList fasce;
    for (int f = 0; f < NumeroFasce; ++f)
        fasce << QString::number(r.Fasce[size_t(f)]);
    return u"giorni %1/%2, n %3, al giorno %4, media %5, ds %6, cv %7, mediana %8, min %9, max %10, "_s
               .arg(r.GiorniConMisurazioni)
               .arg(r.GiorniPeriodo)
               .arg(r.Misurazioni())
               .arg(TestoCifra(r.MediaAlGiorno), TestoCifra(r.Tutte.Media), TestoCifra(r.Tutte.DS),
                    TestoCifra(r.CV), TestoCifra(r.Mediana), TestoCifra(r.Tutte.Minimo),
                    TestoCifra(r.Tutte.Massimo)) +
           u"fasce %1, ipo %2/%3, hba1c %4 %5"_s.arg(fasce.join(u' '))
               .arg(r.Ipoglicemie)
               .arg(r.GiorniIpoglicemia)
               .arg(TestoCifra(r.HbA1c), r.HbA1cMmolMol ? QString::number(*r.HbA1cMmolMol) : u"-"_s);
}

QString Momento(const TSintesi& s)
{
    return u"%1 %2 %3 %4 %5 %6"_s.arg(s.N).arg(TestoCifra(s.Media), TestoCifra(s.DS), TestoCifra(s.Minimo),
                                               TestoCifra(s.Massimo), TestoCifra(s.PercObiettivo));
}

} // namespace

using TRighe = QList<TRigaArchivio>;

class TstStatistiche : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void figures_data();
    void figures();
    void moments();
    void bandEdgesFollowTheTarget_data();
    void bandEdgesFollowTheTarget();
    void target_data();
    void target();
};

void TstStatistiche::figures_data()
{
    QTest::addColumn<TRighe>("righe");
    QTest::addColumn<int>("giorni");
    QTest::addColumn<QString>("cifre");

    QTest::newRow("no reading")
        << TRighe{Riga(Inizio, {QVariant()})} << 10
        << u"giorni 0/10, n 0, al giorno -, media -, ds -, cv -, mediana -, min -, max -, "
           u"fasce 0 0 0 0 0, ipo 0/0, hba1c - -"_s;
    QTest::newRow("one reading") << TRighe{Riga(Inizio, {98.5})} << 1
                                 << u"giorni 1/1, n 1, al giorno 1,0, media 98,5, ds -, cv -, mediana 98,5, "
                                    u"min 98,5, max 98,5, fasce 0 0 1 0 0, ipo 0/0, hba1c - -"_s;
    QTest::newRow("all equal")
        << TRighe{Riga(Inizio, {120, 120}), Riga(Inizio.addDays(2), {120})} << 3
        << u"giorni 2/3, n 3, al giorno 1,5, media 120,0, ds 0,0, cv 0,0, mediana 120,0, "
           u"min 120,0, max 120,0, fasce 0 0 3 0 0, ipo 0/0, hba1c - -"_s;
    // 100 and 60 on the first day (60 at check 07), 200 on the second: mean 120, squares 10400 / 2.
    QTest::newRow("mixed")
        << TRighe{Controllo(Inizio, 0, 100), Controllo(Inizio, 6, 60), Controllo(Inizio.addDays(1), 3, 200)}
        << 10
        << u"giorni 2/10, n 3, al giorno 1,5, media 120,0, ds 72,1, cv 60,1, mediana 100,0, "
           u"min 60,0, max 200,0, fasce 0 1 1 1 0, ipo 1/1, hba1c - -"_s;
    // Sum 1108 / 8; squares about the mean 52035.24 / 7.
    QTest::newRow("band edges") << TRighe{Riga(Inizio, {53.9, 54, 69.9, 70}),
                                          Riga(Inizio.addDays(1), {180, 180.1, 250, 250.1})}
                                << 2
                                << u"giorni 2/2, n 8, al giorno 4,0, media 138,5, ds 86,2, cv 62,3, mediana "
                                   u"125,0, min 53,9, max 250,1, "
                                   u"fasce 1 2 2 2 1, ipo 3/1, hba1c - -"_s;
    QTest::newRow("time without value, rows outside")
        << TRighe{Riga(Inizio.addDays(-1), {300}), Riga(Inizio, {QVariant(), 100, QVariant()}),
                  Riga(Inizio.addDays(1), {}), Riga(Inizio.addDays(5), {40})}
        << 5
        << u"giorni 1/5, n 1, al giorno 1,0, media 100,0, ds -, cv -, mediana 100,0, min 100,0, max 100,0, "
           u"fasce 0 0 1 0 0, ipo 0/0, hba1c - -"_s;
    QTest::newRow("date stored twice, across New Year")
        << TRighe{Riga(Inizio, {60}, u"2025"_s), Riga(Inizio.addDays(1), {100}),
                  Riga(Inizio.addDays(1), {50})}
        << 2
        << u"giorni 2/2, n 3, al giorno 1,5, media 70,0, ds 26,5, cv 37,8, mediana 60,0, min 50,0, max "
           u"100,0, "
           u"fasce 1 1 1 0 0, ipo 2/2, hba1c - -"_s;

    // 154 a day: (154 + 46.7) / 28.7 = 6.99 %, shown 7.0; (7.0 - 2.15) x 10.929 = 53.
    TRighe tredici;
    for (int d = 0; d < 13; ++d)
        tredici << Riga(Inizio.addDays(d), {154});
    QTest::newRow("13 days: no HbA1c")
        << tredici << 14
        << u"giorni 13/14, n 13, al giorno 1,0, media 154,0, ds 0,0, cv 0,0, mediana 154,0, min 154,0, "
           u"max 154,0, fasce 0 0 13 0 0, ipo 0/0, hba1c - -"_s;
    QTest::newRow("14 days: HbA1c")
        << (tredici << Riga(Inizio.addDays(13), {154})) << 14
        << u"giorni 14/14, n 14, al giorno 1,0, media 154,0, ds 0,0, cv 0,0, mediana 154,0, min 154,0, "
           u"max 154,0, fasce 0 0 14 0 0, ipo 0/0, hba1c 7,0 53"_s;
}

void TstStatistiche::figures()
{
    QFETCH(TRighe, righe);
    QFETCH(int, giorni);
    QFETCH(QString, cifre);
    const std::vector<TRigaArchivio> v(righe.begin(), righe.end());
    QCOMPARE(Cifre(CalcolaRiepilogo(v, Inizio, Inizio.addDays(giorni - 1), TObiettivo())), cifre);
}

void TstStatistiche::moments()
{
    // Mattina 100 and 140; Cena 200; checks 06 and 10 as other checks; no Pranzo, Merenda or Notte.
    QList<QVariant> giorno(10);
    giorno[0] = 100;
    giorno[3] = 200;
    giorno[5] = 60;
    giorno[9] = 80;
    const std::vector<TRigaArchivio> righe{Riga(Inizio, giorno), Riga(Inizio.addDays(1), {140})};
    const TRiepilogo r = CalcolaRiepilogo(righe, Inizio, Inizio.addDays(1), TObiettivo());
    QStringList momenti;
    for (const TSintesi& s : r.Momenti)
        momenti << Momento(s);
    QCOMPARE(momenti, (QStringList{u"2 120,0 28,3 100,0 140,0 100,0"_s, u"0 - - - - -"_s, u"0 - - - - -"_s,
                                   u"1 200,0 - 200,0 200,0 0,0"_s, u"0 - - - - -"_s,
                                   u"2 70,0 14,1 60,0 80,0 50,0"_s}));
    QCOMPARE(NomeMomento(5), u"Altri controlli"_s);
    QCOMPARE(TestoCifra(r.PercFascia(TFascia::Obiettivo)), u"60,0"_s);
}

void TstStatistiche::bandEdgesFollowTheTarget_data()
{
    QTest::addColumn<double>("valore");
    QTest::addColumn<TFascia>("fascia");
    const TObiettivo o{80, 140};
    QTest::newRow("53.9") << 53.9 << TFascia::MoltoBassa;
    QTest::newRow("54") << 54.0 << TFascia::Bassa;
    QTest::newRow("low - 0.1") << o.Min - 0.1 << TFascia::Bassa;
    QTest::newRow("low") << double(o.Min) << TFascia::Obiettivo;
    QTest::newRow("high") << double(o.Max) << TFascia::Obiettivo;
    QTest::newRow("high + 0.1") << o.Max + 0.1 << TFascia::Alta;
    QTest::newRow("250") << 250.0 << TFascia::Alta;
    QTest::newRow("250.1") << 250.1 << TFascia::MoltoAlta;
}

void TstStatistiche::bandEdgesFollowTheTarget()
{
    QFETCH(double, valore);
    QFETCH(TFascia, fascia);
    const TObiettivo o{80, 140};
    QCOMPARE(FasciaDi(valore, o), fascia);
    QStringList etichette;
    for (int f = 0; f < NumeroFasce; ++f)
        etichette << EtichettaFascia(TFascia(f), o);
    QCOMPARE(etichette,
             (QStringList{u"Molto bassa (< 54)"_s, u"Bassa (54-79)"_s, u"Nell'obiettivo (80-140)"_s,
                          u"Alta (141-250)"_s, u"Molto alta (> 250)"_s}));
}

void TstStatistiche::target_data()
{
    QTest::addColumn<QString>("minimo");
    QTest::addColumn<QString>("massimo");
    QTest::addColumn<bool>("valido");
    QTest::newRow("defaults") << u"70"_s << u"180"_s << true;
    QTest::newRow("narrowest") << u"55"_s << u"249"_s << true;
    QTest::newRow("low 54") << u"54"_s << u"180"_s << false;
    QTest::newRow("high 250") << u"70"_s << u"250"_s << false;
    QTest::newRow("low = high") << u"100"_s << u"100"_s << false;
    QTest::newRow("low > high") << u"150"_s << u"100"_s << false;
    QTest::newRow("decimal") << u"70,5"_s << u"180"_s << false;
    QTest::newRow("text") << u"abc"_s << u"180"_s << false;
    QTest::newRow("empty") << QString() << u"180"_s << false;
}

void TstStatistiche::target()
{
    QFETCH(QString, minimo);
    QFETCH(QString, massimo);
    QFETCH(bool, valido);
    QCOMPARE(LeggiObiettivo(minimo, massimo).has_value(), valido);
}

QTEST_GUILESS_MAIN(TstStatistiche)
#include "tst_statistiche.moc"
