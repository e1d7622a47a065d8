// The report window over real year archives: period and target handling, the figures it shows, the
// PDF it writes read back with poppler's tools, and its opening from the diary.

#include "DiarioFixture.h"
#include "TestSupport.h"

#include "app/Program.h"
#include "diary/F_Agenda.h"
#include "report/CampoData.h"
#include "report/F_Riepilogo.h"
#include "settings/ZepDll.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace
{

const QDate Oggi = QDate::currentDate();

void Imposta(const char* nome, const QString& valore)
{
    ScriviReg(ChiaveReg.toUtf8().constData(), nome, valore.toUtf8().constData());
}

QString Impostazione(const QString& nome)
{
    return TRegStore(ChiaveReg).Read(nome);
}

// A poppler tool's output, or a null text when the tool is missing.
QString Poppler(const QString& programma, const QStringList& argomenti)
{
    QProcess processo;
    processo.start(programma, argomenti);
    if (!processo.waitForStarted(5000))
        return {};
    processo.waitForFinished(60000);
    return QString::fromUtf8(processo.readAllStandardOutput());
}

} // namespace

class TstRiepilogo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensOnTheLastNinetyDays();
    void figuresOfEveryArchive();
    void periodRefused();
    void quickChoices_data();
    void quickChoices();
    void target_data();
    void target();
    void spoiledStoredTarget();
    void pdfReadBack();
    void pdfWithoutReadings();
    void pdfFailureLeavesNothing();
    void printPreviewPaints();
    void openedFromTheDiary();

private:
    QString Dati() const { return m_home->Path() + u"/dati"_s; }
    QLabel* Cifra(const QString& nome) const;
    void Ricalcola(QDate dal, QDate al);
    void ScriviObiettivo(const QString& da, const QString& a);

    std::unique_ptr<TTempHome> m_home;
    std::optional<TMessageRecorder> m_messaggi;
    std::unique_ptr<TArchiviDiario> m_archivi;
    std::unique_ptr<TFRiepilogo> m_finestra;
};

void TstRiepilogo::init()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    m_home = std::make_unique<TTempHome>();
    m_messaggi.emplace();
    Imposta("PathDatiGen", Dati() + u'/');
    Imposta("DBNortav", u"Nortav.DB"_s);
    Imposta("Anno", u"2026"_s);
    m_archivi = std::make_unique<TArchiviDiario>(Dati());
    QVERIFY(QDir().mkpath(Dati()));
}

void TstRiepilogo::cleanup()
{
    m_finestra.reset();
    m_archivi.reset();
    m_messaggi.reset();
    m_home.reset();
    QLocale::setDefault(QLocale::c());
}

QLabel* TstRiepilogo::Cifra(const QString& nome) const
{
    for (QLabel* etichetta : m_finestra->findChildren<QLabel*>())
        if (etichetta->accessibleName() == nome)
            return etichetta;
    return nullptr;
}

void TstRiepilogo::Ricalcola(QDate dal, QDate al)
{
    m_finestra->findChild<TCampoData*>(u"Dal"_s)->setDate(dal);
    m_finestra->findChild<TCampoData*>(u"Al"_s)->setDate(al);
    m_finestra->DalAlChange();
}

void TstRiepilogo::ScriviObiettivo(const QString& da, const QString& a)
{
    m_finestra->findChild<QLineEdit*>(u"Obiettivo da"_s)->setText(da);
    m_finestra->findChild<QLineEdit*>(u"a"_s)->setText(a);
    m_finestra->ObiettivoChange();
}

void TstRiepilogo::opensOnTheLastNinetyDays()
{
    m_archivi->Aggiungi(QString::number(Oggi.year()), {Giorno(Oggi, {100, 200})});
    m_finestra = std::make_unique<TFRiepilogo>();
    QCOMPARE(m_finestra->windowTitle(), u"Riepilogo Glicemico"_s);
    QCOMPARE(m_finestra->Dati().Cifre.Dal, Oggi.addDays(-89));
    QCOMPARE(m_finestra->Dati().Cifre.Al, Oggi);
    QCOMPARE(m_finestra->findChild<TCampoData*>(u"Dal"_s)->displayFormat(), u"dd/MM/yyyy"_s);
    QCOMPARE(m_finestra->Dati().Cifre.Obiettivo, TObiettivo());
    QCOMPARE(Cifra(u"Misurazioni"_s)->text(), u"2"_s);
    QCOMPARE(Cifra(u"Media"_s)->text(), u"150,0"_s);
    QVERIFY(m_messaggi->Texts().isEmpty());
    // Opening writes no setting: the first run's seven stay the only ones.
    QVERIFY(Impostazione(u"ObiettivoMin"_s).isEmpty());
    QVERIFY(!QFile(TRegStore(ChiaveReg).FileName()).readAll().contains("Obiettivo"));
    // Every field and button has an accessible name.
    for (QWidget* controllo : m_finestra->findChildren<QWidget*>())
        if (controllo->focusPolicy() != Qt::NoFocus && controllo->isVisibleTo(m_finestra.get()) &&
            !controllo->parent()->inherits("QAbstractSpinBox") &&
            !controllo->inherits("QAbstractScrollArea") &&
            !controllo->parentWidget()->inherits("QCalendarWidget"))
            QVERIFY2(!controllo->accessibleName().isEmpty() || controllo->inherits("QScrollBar"),
                     controllo->metaObject()->className());
}

void TstRiepilogo::figuresOfEveryArchive()
{
    // The night before New Year in 2025's archive, the day after in 2026's; a foreign file in a third folder.
    m_archivi->Aggiungi(u"2025"_s, {Giorno({2025, 12, 31}, {50, QVariant(), 300}, u"nota segreta"_s)});
    m_archivi->Aggiungi(u"2026"_s, {Giorno({2026, 1, 1}, {120}), Giorno({2026, 1, 1}, {180.5})});
    m_archivi->AggiungiEstraneo(u"rotta"_s);

    m_finestra = std::make_unique<TFRiepilogo>();
    Ricalcola({2025, 12, 31}, {2026, 1, 1});
    QCOMPARE(Cifra(u"Giorni con misurazioni"_s)->text(), u"2 / 2"_s);
    QCOMPARE(Cifra(u"Misurazioni"_s)->text(), u"4"_s);
    QCOMPARE(Cifra(u"Media"_s)->text(), u"162,6"_s);
    QCOMPARE(Cifra(u"Ipoglicemie"_s)->text(), u"1 in 1 giorno"_s);
    QCOMPARE(Cifra(u"Nell'obiettivo (70-180)"_s)->text(), u"25,0% (1)"_s);
    QCOMPARE(Cifra(u"HbA1c stimata (ADAG)"_s)->text(), u"dati insufficienti (servono almeno 14 giorni)"_s);
    const QString avvisi = m_finestra->findChild<QLabel*>(u"Avvisi"_s)->text();
    QVERIFY2(avvisi.startsWith(u"Archivio rotta non leggibile: "_s), qPrintable(avvisi));
    auto* momenti = m_finestra->findChild<QTableWidget*>(u"Momenti"_s);
    QCOMPARE(momenti->item(0, 1)->text(), u"3"_s); // Mattina: 50, 120, 180.5
    QCOMPARE(momenti->item(1, 1)->text(), u"0"_s); // Pranzo: a time without value
    QCOMPARE(momenti->item(1, 2)->text(), u"-"_s);
    QCOMPARE(momenti->item(2, 5)->text(), u"300,0"_s);

    Ricalcola({2024, 1, 1}, {2024, 1, 31});
    QVERIFY(
        m_finestra->findChild<QLabel*>(u"Avvisi"_s)->text().contains(u"Nessuna misurazione nel periodo"_s));
    QCOMPARE(Cifra(u"Misurazioni"_s)->text(), u"-"_s);
    QCOMPARE(Cifra(u"Nell'obiettivo (70-180)"_s)->text(), u"-"_s);
}

void TstRiepilogo::periodRefused()
{
    m_archivi->Aggiungi(u"2026"_s, {Giorno({2026, 3, 1}, {100})});
    m_finestra = std::make_unique<TFRiepilogo>();
    Ricalcola({2026, 3, 1}, {2026, 3, 1});
    m_messaggi->Clear();
    Ricalcola({2026, 3, 2}, {2026, 3, 1});
    QCOMPARE(m_messaggi->Texts(), QStringList{u"PERIODO NON VALIDO"_s});
    QCOMPARE(m_finestra->Dati().Cifre.Dal, QDate(2026, 3, 1));
    QCOMPARE(Cifra(u"Misurazioni"_s)->text(), u"1"_s);
}

void TstRiepilogo::quickChoices_data()
{
    QTest::addColumn<QString>("pulsante");
    QTest::addColumn<QString>("anno");
    QTest::addColumn<QDate>("dal");
    QTest::addColumn<QDate>("al");
    QTest::newRow("14 days") << u"Ultimi 14 giorni"_s << u"2026"_s << Oggi.addDays(-13) << Oggi;
    QTest::newRow("30 days") << u"Ultimi 30 giorni"_s << u"2026"_s << Oggi.addDays(-29) << Oggi;
    QTest::newRow("90 days") << u"Ultimi 90 giorni"_s << u"2026"_s << Oggi.addDays(-89) << Oggi;
    QTest::newRow("working year") << u"Anno di lavoro"_s << u"2026"_s << QDate(2026, 1, 1)
                                  << QDate(2026, 12, 31);
    QTest::newRow("working year not a number")
        << u"Anno di lavoro"_s << u"vecchio"_s << QDate(2019, 2, 3) << QDate(2021, 5, 6);
    QTest::newRow("working year 0000, no year number")
        << u"Anno di lavoro"_s << u"0000"_s << QDate(2017, 4, 4) << QDate(2017, 4, 4);
}

void TstRiepilogo::quickChoices()
{
    QFETCH(QString, pulsante);
    QFETCH(QString, anno);
    QFETCH(QDate, dal);
    QFETCH(QDate, al);
    m_archivi->Aggiungi(u"vecchio"_s, {Giorno({2021, 5, 6}, {1}), Giorno({2019, 2, 3}, {2})});
    m_archivi->Aggiungi(u"2026"_s, {Giorno({2018, 1, 1}, {3})});
    m_archivi->Aggiungi(u"0000"_s, {Giorno({2017, 4, 4}, {4})});
    Imposta("Anno", anno);
    m_finestra = std::make_unique<TFRiepilogo>();
    for (QPushButton* p : m_finestra->findChildren<QPushButton*>())
        if (p->text() == pulsante)
            p->click();
    QCOMPARE(m_finestra->Dati().Cifre.Dal, dal);
    QCOMPARE(m_finestra->Dati().Cifre.Al, al);
    QCOMPARE(m_finestra->findChild<TCampoData*>(u"Dal"_s)->date(), dal);
    QVERIFY(m_messaggi->Texts().isEmpty());
}

void TstRiepilogo::target_data()
{
    QTest::addColumn<QString>("da");
    QTest::addColumn<QString>("a");
    QTest::addColumn<bool>("valido");
    QTest::newRow("narrower") << u"80"_s << u"140"_s << true;
    QTest::newRow("low at 54") << u"54"_s << u"140"_s << false;
    QTest::newRow("high at 250") << u"80"_s << u"250"_s << false;
    QTest::newRow("low above high") << u"150"_s << u"140"_s << false;
    QTest::newRow("decimal") << u"80,5"_s << u"140"_s << false;
    QTest::newRow("empty") << QString() << u"140"_s << false;
}

void TstRiepilogo::target()
{
    QFETCH(QString, da);
    QFETCH(QString, a);
    QFETCH(bool, valido);
    m_archivi->Aggiungi(u"2026"_s, {Giorno({2026, 3, 1}, {75, 145})});
    m_finestra = std::make_unique<TFRiepilogo>();
    Ricalcola({2026, 3, 1}, {2026, 3, 1});
    ScriviObiettivo(da, a);
    if (valido) {
        QVERIFY(m_messaggi->Texts().isEmpty());
        QCOMPARE(Impostazione(u"ObiettivoMin"_s), da);
        QCOMPARE(Impostazione(u"ObiettivoMax"_s), a);
        QCOMPARE(Cifra(u"Nell'obiettivo (80-140)"_s)->text(), u"0,0% (0)"_s);
        QCOMPARE(Cifra(u"Bassa (54-79)"_s)->text(), u"50,0% (1)"_s);
    } else {
        QCOMPARE(m_messaggi->Texts(), QStringList{u"OBIETTIVO NON VALIDO"_s});
        QVERIFY(Impostazione(u"ObiettivoMin"_s).isEmpty());
        QCOMPARE(m_finestra->findChild<QLineEdit*>(u"Obiettivo da"_s)->text(), u"70"_s);
        QCOMPARE(m_finestra->findChild<QLineEdit*>(u"a"_s)->text(), u"180"_s);
        QCOMPARE(Cifra(u"Nell'obiettivo (70-180)"_s)->text(), u"100,0% (2)"_s);
    }
}

void TstRiepilogo::spoiledStoredTarget()
{
    Imposta("ObiettivoMin", u"80"_s);
    Imposta("ObiettivoMax", u"abc"_s);
    m_finestra = std::make_unique<TFRiepilogo>();
    QCOMPARE(m_messaggi->Texts(), QStringList{u"OBIETTIVO NON VALIDO"_s});
    QCOMPARE(m_finestra->Dati().Cifre.Obiettivo, TObiettivo());
    Imposta("ObiettivoMax", u"150"_s);
    m_finestra = std::make_unique<TFRiepilogo>();
    QCOMPARE(m_finestra->Dati().Cifre.Obiettivo, (TObiettivo{80, 150}));
}

void TstRiepilogo::pdfReadBack()
{
    if (Poppler(u"pdftotext"_s, {u"-v"_s}).isNull() && Poppler(u"pdfinfo"_s, {u"-v"_s}).isNull() &&
        QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    // Two rows on 1 September (one low, one very high), a check without value, notes never printed.
    TRigaDiario doppio{{2026, 9, 1}, {{QTime(7, 30), 65.5}, {QTime(13, 0), {}}}, u"nota riservata"_s};
    doppio.controlli.append(TControllo{});
    doppio.controlli.append({QTime(20, 15), 260});
    TRigaDiario altri = Giorno({2026, 9, 1}, {110});
    for (int k = 1; k < 6; ++k)
        altri.controlli.append(TControllo{});
    altri.controlli.append({QTime(10, 5), 98.5}); // check 07
    QList<TRigaDiario> righe{doppio, altri};
    for (int d = 2; d <= 60; ++d)
        righe << Giorno(QDate(2026, 9, 1).addDays(d), {100 + d, 150, 90, 200, 120});
    m_archivi->Aggiungi(u"2026"_s, righe);

    m_finestra = std::make_unique<TFRiepilogo>();
    Ricalcola({2026, 9, 1}, {2026, 10, 31});
    // The documents folder when there is one, else the home folder.
    QCOMPARE(m_finestra->NomePdf(), m_home->Path() + u"/Riepilogo_2026-09-01_2026-10-31.pdf"_s);
    const QString documenti = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QVERIFY(QDir().mkpath(documenti));
    QCOMPARE(m_finestra->NomePdf(), documenti + u"/Riepilogo_2026-09-01_2026-10-31.pdf"_s);
    const QString pdf = m_home->Path() + u"/riepilogo.pdf"_s;
    m_finestra->ScegliFile = [&](const QString&) { return pdf; };
    m_finestra->SalvaPdfClick();
    QVERIFY2(m_messaggi->Texts().isEmpty(), qPrintable(m_messaggi->Texts().join(u'|')));

    const QString info = Poppler(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+[3-9]"_s)), qPrintable(info));
    QVERIFY(info.contains(u"842 x 595 pts (A4)"_s)); // landscape
    const int pagine = QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info).captured(1).toInt();
    for (int p = 1; p <= pagine; ++p) {
        const QString testo = Poppler(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(p), u"-l"_s,
                                                       QString::number(p), pdf, u"-"_s});
        QVERIFY2(
            testo.contains(u"Riepilogo Glicemico - dal 01/09/2026 al 31/10/2026 - Obiettivo 70-180 mg/dL"_s),
            qPrintable(testo));
        QVERIFY(testo.contains(u"Pagina %1 di %2"_s.arg(p).arg(pagine)));
        QVERIFY(testo.contains(u"Creato il "_s));
        if (p > 1)
            QVERIFY2(testo.contains(QRegularExpression(u"Data\\s+Mattina\\s+Pranzo"_s)), qPrintable(testo));
    }
    const QString tutto = Poppler(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    for (const QString& atteso :
         {u"Giorni con misurazioni"_s, u"60 / 61"_s, u"Coefficiente di variazione"_s,
          u"Percentuali sul numero di misurazioni, non sul tempo"_s, u"Altri controlli"_s,
          u"mar 01/09/2026"_s, u"65,5 \u2193"_s, u"260 \u2191\u2191"_s, u"10:05 98,5"_s, u"07:30"_s,
          u"Diario delle misurazioni"_s, u"HbA1c stimata (ADAG)"_s})
        QVERIFY2(tutto.contains(atteso), qPrintable(atteso + u"\n"_s + tutto.left(3000)));
    QVERIFY(!tutto.contains(u"nota riservata"_s));
    // Two rows for the date stored twice, none for the day without rows unless asked.
    QCOMPARE(tutto.count(u"mar 01/09/2026"_s), 2);
    QCOMPARE(tutto.count(u"mer 02/09/2026"_s), 0);
    const QString immagini = Poppler(u"pdfimages"_s, {u"-list"_s, pdf});
    QCOMPARE(immagini.count(u'\n'), 2); // the two title lines: no raster image
    const QString font = Poppler(u"pdffonts"_s, {pdf});
    QVERIFY2(!font.contains(QRegularExpression(u"\\bno\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"_s,
                                               QRegularExpression::MultilineOption)),
             qPrintable(font));

    m_finestra->findChild<QCheckBox*>()->setChecked(true);
    m_finestra->SalvaPdfClick();
    QCOMPARE(Poppler(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).count(u"mer 02/09/2026"_s), 1);
}

void TstRiepilogo::pdfWithoutReadings()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("poppler-utils is not installed");
    m_archivi->AggiungiEstraneo(u"rotta"_s);
    m_finestra = std::make_unique<TFRiepilogo>();
    Ricalcola({2020, 1, 1}, {2020, 1, 10});
    const QString pdf = m_home->Path() + u"/vuoto.pdf"_s;
    m_finestra->ScegliFile = [&](const QString&) { return pdf; };
    m_finestra->SalvaPdfClick();
    const QString prima =
        Poppler(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    QVERIFY2(prima.contains(u"Archivio rotta non leggibile: "_s), qPrintable(prima));
    QVERIFY(prima.contains(u"Nessuna misurazione nel periodo"_s));
    QVERIFY(prima.contains(QRegularExpression(u"Media\\s+-\\s+Alta"_s)));
    // Nothing of a neighbouring page (the chart pushed to the next one) is left in a page's text.
    QVERIFY2(prima.trimmed().endsWith(u"Pagina 1 di 3"_s), qPrintable(prima));
}

void TstRiepilogo::pdfFailureLeavesNothing()
{
    m_finestra = std::make_unique<TFRiepilogo>();
    const QString cartella = m_home->Path() + u"/assente"_s;
    m_finestra->ScegliFile = [&](const QString&) -> QString { return cartella + u"/r.pdf"_s; };
    m_finestra->SalvaPdfClick();
    QCOMPARE(m_messaggi->Errors().size(), 1);
    QVERIFY2(m_messaggi->Errors().at(0).startsWith(u"Impossibile salvare il PDF "_s),
             qPrintable(m_messaggi->Errors().at(0)));
    QVERIFY(!QFileInfo::exists(cartella));
    const QStringList resti = QDir(m_home->Path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(resti.isEmpty(), qPrintable(resti.join(u' ')));
}

void TstRiepilogo::printPreviewPaints()
{
    m_archivi->Aggiungi(QString::number(Oggi.year()), {Giorno(Oggi, {100, 200})});
    m_finestra = std::make_unique<TFRiepilogo>();
    QString titolo;
    int pagine = 0;
    QTimer::singleShot(0, this, [&] {
        if (QWidget* anteprima = QApplication::activeModalWidget()) {
            titolo = anteprima->windowTitle();
            if (auto* vista = anteprima->findChild<QPrintPreviewWidget*>())
                pagine = vista->pageCount();
            anteprima->close();
        }
    });
    for (QPushButton* p : m_finestra->findChildren<QPushButton*>())
        if (p->text() == u"Anteprima di stampa"_s)
            p->click();
    QCOMPARE(titolo, u"Anteprima di stampa"_s);
    QCOMPARE(pagine, 2);
    QVERIFY(m_messaggi->Texts().isEmpty());
}

void TstRiepilogo::openedFromTheDiary()
{
    const QString anno = QString::number(Oggi.year());
    m_archivi->Aggiungi(anno, {Giorno(Oggi, {100})});
    TProgram programma;
    // The diary holds a new row not yet saved: the report reads only what is stored.
    FDB->Session1->AddPassword(TablePassword);
    FDB->Session1->AddStandardAlias(u"Anno"_s, Dati() + u'/' + anno + u'/', u"PARADOX"_s);
    FDB->T_Nortav->SetDatabaseName(u"Anno"_s);
    FDB->T_Nortav->SetTableName(u"Nortav.DB"_s);
    FDB->T_Nortav->Open();
    FDB->T_Nortav->Append();
    FDB->T_Nortav->FieldByName(u"Data"_s).SetValue(Oggi);
    FDB->T_Nortav->FieldByName(u"Val01"_s).SetValue(300.0);
    QString titolo;
    int misurazioni = -1;
    QTimer::singleShot(0, this, [&] {
        if (FRiepilogo) {
            titolo = FRiepilogo->windowTitle();
            misurazioni = FRiepilogo->Dati().Cifre.Misurazioni();
            FRiepilogo->reject();
        }
    });
    FAgenda->findChild<QAction*>(u"Riepilogo1"_s)->trigger();
    QCOMPARE(titolo, u"Riepilogo Glicemico"_s);
    QCOMPARE(misurazioni, 1);
    QCOMPARE(FDB->T_Nortav->State(), TDataSetState::Insert);
    QVERIFY(!FRiepilogo);
    FAgenda->findChild<QAction*>(u"NONATTIVA1"_s)->trigger();
    QVERIFY(!FRiepilogo);
    QVERIFY2(m_messaggi->Texts().isEmpty(), qPrintable(m_messaggi->Texts().join(u'|')));
}

QTEST_MAIN(TstRiepilogo)
#include "tst_riepilogo.moc"
