// Import of the diaries kept in the desktop engine's own format: one year folder or a root of year
// folders, every column compared; every row to the archive of its folder's name; identical days skipped;
// damaged files listed and nothing written; a killed import leaves the archive whole.

#include "ExchangeSupport.h"
#include "ScrittoreParadox.h"

#include "app/F_Main.h"
#include "data/Convert.h"
#include "data/EngineStore.h"
#include "exchange/F_ImportaArchivi.h"
#include "exchange/ImportaParadox.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <csignal>
#include <iostream>

using ScrittoreParadox::TRiga;
using namespace ScritturaArchivi;

namespace
{

QString S(const char* testo)
{
    return QString::fromUtf8(testo);
}

// A day as the engine's table keeps it: counter first, each empty column an empty field.
TRiga Riga(const TGiornoDiario& giorno, qint64 numero)
{
    TRiga riga = {numero, giorno.data.isNull() ? QVariant() : QVariant(giorno.data)};
    for (int i = 0; i < TGiornoDiario::Controlli; ++i) {
        riga.push_back(giorno.ore[i].isNull() ? QVariant() : QVariant(giorno.ore[i]));
        riga.push_back(giorno.valori[i] ? QVariant(*giorno.valori[i]) : QVariant());
    }
    riga.push_back(giorno.note.isEmpty() ? QVariant() : QVariant(giorno.note));
    return riga;
}

// Writes the days as the year folder's table, scrambled or not.
void ScriviAnno(const QString& cartella, const std::vector<TGiornoDiario>& giorni,
                quint32 chiave = 0x0A25E09A, int codePage = 1252, const QString& nome = S("Nortav.DB"))
{
    std::vector<TRiga> righe;
    for (const TGiornoDiario& giorno : giorni)
        righe.push_back(Riga(giorno, qint64(righe.size()) + 1));
    ScrittoreParadox::ScriviFile(
        ScrittoreParadox::Scrivi(ScrittoreParadox::CampiDiario(), righe, {chiave, codePage, 12, 2}), cartella,
        nome);
}

// The days as the archive keeps them: the program writes line breaks as one character.
std::vector<TGiornoDiario> ComeArchiviati(std::vector<TGiornoDiario> giorni)
{
    for (TGiornoDiario& giorno : giorni)
        giorno.note.replace(S("\r\n"), S("\n"));
    return giorni;
}

// The year's days with what an old table may hold: a long note, 29 February, the day's first and last
// second, two rows of one date.
std::vector<TGiornoDiario> Anno(int anno, int quanti)
{
    std::vector<TGiornoDiario> giorni = GiorniDiProva(QDate(anno, 2, 20), quanti);
    if (QDate::isLeapYear(anno))
        giorni[1].data = QDate(anno, 2, 29), giorni[2].data = QDate(anno, 2, 29);
    giorni[0].ore[0] = QTime(0, 0, 0);
    giorni[0].ore[9] = QTime(23, 59, 59);
    giorni[0].valori[9] = 0;
    giorni[3].note = S("Visita dal diabetologo: più attività fisica, è necessario.\r\n").repeated(60);
    return giorni;
}

struct TFirma {
    QByteArray hash;
    QDateTime modifica;
    bool operator==(const TFirma&) const = default;
};

TFirma Firma(const QString& percorso)
{
    return {Hash(percorso), QFileInfo(percorso).lastModified()};
}

// Child: imports the folder; with a number, kills itself after writing that many rows.
int Figlio(const QStringList& args)
{
    TAmbiente ambiente(false);
    const qsizetype uccidiDopo = args.value(1).toLongLong();
    std::cout << "start" << std::endl;
    ImportaParadox::Importa(ImportaParadox::CercaArchivi(args.value(0)), [&](qsizetype scritti) {
        if (scritti == uccidiDopo)
            std::raise(SIGKILL);
    });
    std::cout << "done" << std::endl;
    return 0;
}

} // namespace

// Damages the old year folder it is given.
using TDanno = std::function<void(const QString&)>;
Q_DECLARE_METATYPE(TDanno)

class TstImportaParadox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void yearFolder();
    void rootWithThreeYears();
    void archiveHoldingSomeDays();
    void damagedFiles_data();
    void damagedFiles();
    void everyRowToTheFolderArchive();
    void folderNameThatIsNoArchive();
    void dataFolderItself();
    void killedImportLeavesArchiveWhole();
    void commandAndDialog_data();
    void commandAndDialog();
    void folderWithoutTables();

private:
    std::unique_ptr<TAmbiente> m_env;
    std::unique_ptr<QTemporaryDir> m_vecchi; // the old diaries, outside the data root
    std::function<QString(QWidget*)> m_sceltaCartella = TFImportaArchivi::ScegliCartella;
};

void TstImportaParadox::init()
{
    m_env = std::make_unique<TAmbiente>();
    m_vecchi = std::make_unique<QTemporaryDir>();
}

void TstImportaParadox::cleanup()
{
    TFImportaArchivi::ScegliCartella = m_sceltaCartella;
    m_vecchi.reset();
    m_env.reset();
}

// The chosen folder is itself a year folder: its days go to that year's new, protected archive; the
// working year and the source files stay as they were.
void TstImportaParadox::yearFolder()
{
    const QString cartella = m_vecchi->filePath(S("2008"));
    const std::vector<TGiornoDiario> giorni = Anno(2008, 30);
    ScriviAnno(cartella, giorni);
    const TFirma tabella = Firma(cartella + S("/Nortav.DB"));
    const TFirma note = Firma(cartella + S("/Nortav.MB"));

    const std::vector<TArchivioPrecedente> archivi = ImportaParadox::CercaArchivi(cartella);
    QCOMPARE(archivi.size(), size_t(1));
    const TArchivioPrecedente& archivio = archivi[0];
    QCOMPARE(archivio.cartella, S("2008"));
    QCOMPARE(archivio.motivo, QString());
    QCOMPARE(archivio.righe, qsizetype(30));
    QCOMPARE(archivio.prima, QDate(2008, 2, 20));
    QCOMPARE(archivio.ultima, QDate(2008, 3, 20));
    QVERIFY(!archivio.esiste);
    QCOMPARE(archivio.identici, qsizetype(0));

    const std::vector<TEsitoImport> esiti = ImportaParadox::Importa(archivi);
    QCOMPARE(esiti.size(), size_t(1));
    QCOMPARE(esiti[0].importati, qsizetype(30));
    QCOMPARE(ImportaParadox::Riepilogo(esiti), S("Giorni importati:\r2008: 30"));
    QVERIFY(LeggiGiorni(TabellaAnno(2008)) == ComeArchiviati(giorni));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, EngineStore::TConnection::Open(TabellaAnno(2008), {}));
    QCOMPARE(Archivio::Leggi(S("Anno")), S("2010"));
    QVERIFY(Firma(cartella + S("/Nortav.DB")) == tabella);
    QVERIFY(Firma(cartella + S("/Nortav.MB")) == note);
}

// A root of year folders, one level down, in any case and code page; folders without a table are not
// listed, a damaged one is listed with its reason and the others are imported.
void TstImportaParadox::rootWithThreeYears()
{
    const std::vector<TGiornoDiario> anni[] = {Anno(2007, 12), Anno(2008, 25), Anno(2009, 40)};
    ScriviAnno(m_vecchi->filePath(S("2007")), anni[0], 0, 850, S("NORTAV.DB"));
    ScriviAnno(m_vecchi->filePath(S("2008")), anni[1]);
    ScriviAnno(m_vecchi->filePath(S("2009")), anni[2], 0x12345678, 1252, S("nortav.db"));
    QDir(m_vecchi->path()).mkdir(S("foto"));
    ScriviAnno(m_vecchi->filePath(S("2006")), Anno(2006, 5));
    QFile::remove(m_vecchi->filePath(S("2006/Nortav.MB")));

    const std::vector<TArchivioPrecedente> archivi = ImportaParadox::CercaArchivi(m_vecchi->path());
    QCOMPARE(archivi.size(), size_t(4));
    QCOMPARE(archivi[0].cartella, S("2006"));
    QCOMPARE(archivi[0].motivo, S("file delle note mancante"));
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(archivi[i].cartella, QString::number(2006 + i));
        QCOMPARE(archivi[i].motivo, QString());
        QCOMPARE(archivi[i].righe, qsizetype(anni[i - 1].size()));
    }

    const std::vector<TEsitoImport> esiti = ImportaParadox::Importa(archivi);
    QCOMPARE(ImportaParadox::Riepilogo(esiti), S("Giorni importati:\r2007: 12\r2008: 25\r2009: 40"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(LeggiGiorni(TabellaAnno(2007 + i)) == ComeArchiviati(anni[i]));
    QVERIFY(!QFileInfo::exists(CartellaAnno(2006)));
}

// Days stored identically are skipped, a day kept twice in the table is kept twice; importing again
// adds nothing.
void TstImportaParadox::archiveHoldingSomeDays()
{
    std::vector<TGiornoDiario> giorni = GiorniDiProva(QDate(2010, 3, 1), 20);
    giorni.push_back(giorni[4]);
    std::vector<TGiornoDiario> presenti = {giorni[4], giorni[7], giorni[0]};
    presenti[2].valori[0] = 999; // same date, another value: not the same day
    AggiungiGiorni(ComeArchiviati(presenti));
    ScriviAnno(m_vecchi->filePath(S("2010")), giorni);

    std::vector<TArchivioPrecedente> archivi = ImportaParadox::CercaArchivi(m_vecchi->path());
    QCOMPARE(archivi.size(), size_t(1));
    QVERIFY(archivi[0].esiste);
    QCOMPARE(archivi[0].identici, qsizetype(2));
    QCOMPARE(archivi[0].nuovi.size(), size_t(19));
    QCOMPARE(ImportaParadox::Riepilogo(ImportaParadox::Importa(archivi)), S("Giorni importati:\r2010: 19"));

    // The stored days, then the table's in its order but for the two matched ones (its second copy of
    // day 4 is new).
    std::vector<TGiornoDiario> attesi = ComeArchiviati(presenti);
    for (size_t i = 0; i < giorni.size(); ++i)
        if (i != 4 && i != 7)
            attesi.push_back(ComeArchiviati({giorni[i]})[0]);
    QVERIFY(LeggiGiorni(TabellaAnno(2010)) == attesi);

    archivi = ImportaParadox::CercaArchivi(m_vecchi->path());
    QCOMPARE(archivi[0].identici, qsizetype(21));
    QVERIFY(archivi[0].nuovi.empty());
}

void TstImportaParadox::damagedFiles_data()
{
    QTest::addColumn<TDanno>("danno");
    QTest::addColumn<QString>("motivo");

    const auto tronca = [](const char* file, qint64 dimensione) {
        return TDanno([=](const QString& cartella) {
            QFile f(cartella + u'/' + S(file));
            QVERIFY(f.resize(dimensione));
        });
    };
    QTest::newRow("truncated table") << tronca("Nortav.DB", 0x800 + 0x800 + 100)
                                     << S("file danneggiato: il blocco 2 è oltre la fine del file");
    QTest::newRow("truncated memo file") << tronca("Nortav.MB", 4096 + 100)
                                         << S("file delle note danneggiato: un blocco di nota esce dal file");
    QTest::newRow("memo file missing")
        << TDanno([](const QString& cartella) { QVERIFY(QFile::remove(cartella + S("/Nortav.MB"))); })
        << S("file delle note mancante");
    QTest::newRow("header that lies about its rows") << TDanno([](const QString& cartella) {
        QFile f(cartella + S("/Nortav.DB"));
        QVERIFY(f.open(QIODevice::ReadWrite) && f.seek(6) && f.write(QByteArray("\x40\x00", 2)) == 2);
    }) << S("file danneggiato: l'intestazione dichiara 64 righe, i blocchi ne contengono 30");
    QTest::newRow("another field list") << TDanno([](const QString& cartella) {
        std::vector<Paradox::TCampo> campi = ScrittoreParadox::CampiDiario();
        campi[3].tipo = Paradox::TTipo::Valuta; // Val01 as money
        std::vector<TRiga> righe = {Riga(GiornoDiProva(QDate(2010, 5, 1), 1), 1)};
        ScrittoreParadox::ScriviFile(ScrittoreParadox::Scrivi(campi, righe, {}), cartella);
    }) << S("non è un archivio del diario");
}

// Each damaged table is listed with its reason, and importing the list leaves every archive as it was.
void TstImportaParadox::damagedFiles()
{
    QFETCH(TDanno, danno);
    QFETCH(QString, motivo);
    AggiungiGiorni(GiorniDiProva(QDate(2010, 1, 1), 3));
    for (const char* anno : {"2010", "2011"}) {
        const QString cartella = m_vecchi->filePath(S(anno));
        ScriviAnno(cartella, Anno(QString::fromLatin1(anno).toInt(), 30), 0);
        danno(cartella);
    }
    const QByteArray prima = Hash(TabellaAnno(2010));

    const std::vector<TArchivioPrecedente> archivi = ImportaParadox::CercaArchivi(m_vecchi->path());
    QCOMPARE(archivi.size(), size_t(2));
    for (const TArchivioPrecedente& archivio : archivi)
        QCOMPARE(archivio.motivo, motivo);
    QVERIFY(ImportaParadox::Importa(archivi).empty());
    QCOMPARE(Hash(TabellaAnno(2010)), prima);
    QVERIFY(!QFileInfo::exists(CartellaAnno(2011)));
}

// The whole table goes to the archive of its folder's name, as the table holds it: a day dated in the
// next year and an undated one stay in 2009, a folder named otherwise becomes an archive of that name.
// Importing again finds every day identical, the undated one too.
void TstImportaParadox::everyRowToTheFolderArchive()
{
    std::vector<TGiornoDiario> giorni = GiorniDiProva(QDate(2009, 12, 30), 4);
    giorni[1].data = QDate();
    ScriviAnno(m_vecchi->filePath(S("2009")), giorni);
    const std::vector<TGiornoDiario> vecchio = GiorniDiProva(QDate(2005, 1, 1), 2);
    ScriviAnno(m_vecchi->filePath(S("vecchio")), vecchio);
    const QByteArray anno2010 = Hash(TabellaAnno(2010));

    std::vector<TArchivioPrecedente> archivi = ImportaParadox::CercaArchivi(m_vecchi->path());
    QCOMPARE(archivi.size(), size_t(2));
    QCOMPARE(archivi[0].cartella, S("2009"));
    QCOMPARE(archivi[1].cartella, S("vecchio"));
    for (const TArchivioPrecedente& archivio : archivi) {
        QCOMPARE(archivio.motivo, QString());
        QVERIFY(!archivio.esiste);
    }
    QCOMPARE(archivi[0].righe, qsizetype(4));
    QCOMPARE(archivi[0].prima, QDate(2009, 12, 30));
    QCOMPARE(archivi[0].ultima, QDate(2010, 1, 2));

    QCOMPARE(ImportaParadox::Riepilogo(ImportaParadox::Importa(archivi)),
             S("Giorni importati:\r2009: 4\rvecchio: 2"));
    QVERIFY(LeggiGiorni(TabellaAnno(2009)) == ComeArchiviati(giorni));
    QVERIFY(LeggiGiorni(TabellaArchivio(S("vecchio"))) == ComeArchiviati(vecchio));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             EngineStore::TConnection::Open(TabellaArchivio(S("vecchio")), {}));
    QCOMPARE(Hash(TabellaAnno(2010)), anno2010);
    QVERIFY(!QFileInfo::exists(CartellaAnno(2005)));
    QCOMPARE(Archivio::Leggi(S("Anno")), S("2010"));

    archivi = ImportaParadox::CercaArchivi(m_vecchi->path());
    QCOMPARE(archivi[0].identici, qsizetype(4));
    QCOMPARE(archivi[1].identici, qsizetype(2));
    QVERIFY(archivi[0].nuovi.empty() && archivi[1].nuovi.empty());
}

// A name that names no folder of its own inside the data root (here the root's parent) is refused by the
// writing itself, before anything is made, whatever the list says; the import tells it for that archive.
void TstImportaParadox::folderNameThatIsNoArchive()
{
    TArchivioPrecedente archivio;
    archivio.cartella = S("..");
    archivio.nuovi = GiorniDiProva(QDate(2009, 1, 1), 3);
    const QStringList radice = QDir(m_env->Root).entryList(QDir::AllEntries | QDir::Hidden);
    const QStringList sopra = QDir(m_env->Root + S("..")).entryList(QDir::AllEntries | QDir::Hidden);
    const QByteArray anno2010 = Hash(TabellaAnno(2010));

    const std::vector<TEsitoImport> esiti = ImportaParadox::Importa({archivio});
    QCOMPARE(esiti.size(), size_t(1));
    QCOMPARE(esiti[0].importati, qsizetype(0));
    QCOMPARE(ImportaParadox::Riepilogo(esiti),
             S("Giorni importati:\r..: NON IMPORTATO (NOME DI ARCHIVIO NON VALIDO: ..)"));
    QCOMPARE(QDir(m_env->Root).entryList(QDir::AllEntries | QDir::Hidden), radice);
    QCOMPARE(QDir(m_env->Root + S("..")).entryList(QDir::AllEntries | QDir::Hidden), sopra);
    QCOMPARE(Hash(TabellaAnno(2010)), anno2010);
}

// The program's own data folder chosen by mistake: its archives are listed as such and left alone.
void TstImportaParadox::dataFolderItself()
{
    const QByteArray prima = Hash(TabellaAnno(2010));
    const std::vector<TArchivioPrecedente> archivi = ImportaParadox::CercaArchivi(m_env->Root);
    QCOMPARE(archivi.size(), size_t(1));
    QCOMPARE(archivi[0].cartella, S("2010"));
    QCOMPARE(archivi[0].motivo, S("è già un archivio di questo programma"));
    QVERIFY(ImportaParadox::Importa(archivi).empty());
    QCOMPARE(Hash(TabellaAnno(2010)), prima);
}

// Killed after some rows, before the commit and at its end: the archive holds its old days, or all.
void TstImportaParadox::killedImportLeavesArchiveWhole()
{
    const std::vector<TGiornoDiario> prima = GiorniDiProva(QDate(2010, 1, 1), 3);
    AggiungiGiorni(prima);
    const std::vector<TGiornoDiario> nuovi = GiorniDiProva(QDate(2010, 2, 1), 300);
    ScriviAnno(m_vecchi->filePath(S("2010")), nuovi);
    std::vector<TGiornoDiario> tutti = prima;
    for (const TGiornoDiario& giorno : ComeArchiviati(nuovi))
        tutti.push_back(giorno);

    for (int dopo : {1, 150, 300}) {
        const auto figlio = AvviaFiglio({m_vecchi->filePath(S("2010")), QString::number(dopo)});
        QVERIFY(figlio->waitForFinished(60000));
        QCOMPARE(figlio->exitStatus(), QProcess::CrashExit);
        QVERIFY2(LeggiGiorni(TabellaAnno(2010)) == prima, qPrintable(QString::number(dopo)));
    }
    QVERIFY(ImportaParadox::Importa(ImportaParadox::CercaArchivi(m_vecchi->filePath(S("2010"))))[0]
                .errore.isEmpty());
    QVERIFY(LeggiGiorni(TabellaAnno(2010)) == tutti);
}

void TstImportaParadox::commandAndDialog_data()
{
    QTest::addColumn<bool>("importa");
    QTest::newRow("Importa") << true;
    QTest::newRow("Annulla") << false;
}

// The command of the Strumenti menu: the folder dialog, then the list with its columns and accessible
// names; "Importa" imports and tells the days per year, "Annulla" changes nothing.
void TstImportaParadox::commandAndDialog()
{
    QFETCH(bool, importa);
    ScriviAnno(m_vecchi->filePath(S("2008")), Anno(2008, 30));
    ScriviAnno(m_vecchi->filePath(S("2009")), Anno(2009, 5), 0);
    QFile::remove(m_vecchi->filePath(S("2009/Nortav.MB")));
    const QString scelta = m_vecchi->path();
    TFImportaArchivi::ScegliCartella = [&](QWidget*) { return scelta; };

    QStringList righe, nomi;
    bool abilitato = false;
    QTimer::singleShot(0, [&] {
        auto* dialogo = qobject_cast<TFImportaArchivi*>(QApplication::activeModalWidget());
        QVERIFY(dialogo);
        for (int r = 0; r < dialogo->Archivi->rowCount(); ++r) {
            QStringList celle;
            for (int c = 0; c < dialogo->Archivi->columnCount(); ++c)
                celle << dialogo->Archivi->item(r, c)->text();
            righe << celle.join(u'|');
        }
        for (QWidget* w :
             {static_cast<QWidget*>(dialogo->Archivi), static_cast<QWidget*>(dialogo->Cartella),
              static_cast<QWidget*>(dialogo->Riepilogo), static_cast<QWidget*>(dialogo->BtnImporta),
              static_cast<QWidget*>(dialogo->BtnAnnulla)})
            nomi << w->accessibleName();
        abilitato = dialogo->BtnImporta->isEnabled();
        (importa ? dialogo->BtnImporta : dialogo->BtnAnnulla)->click();
    });
    FMain->findChild<QAction*>(S("ImportaArchiviPrecedenti1"))->trigger();

    QCOMPARE(FMain->findChild<QAction*>(S("ImportaArchiviPrecedenti1"))->text(),
             S("Importa Archivi Precedenti..."));
    QCOMPARE(righe, QStringList({S("2008|30|%1|%2|No|0|30 giorni da importare")
                                     .arg(DateText(QDate(2008, 2, 20)), DateText(QDate(2008, 3, 20))),
                                 S("2009||||||file delle note mancante")}));
    QCOMPARE(nomi, QStringList({S("Archivi trovati"), S("Cartella scelta"), S("Riepilogo"), S("Importa"),
                                S("Annulla")}));
    QVERIFY(abilitato);
    QCOMPARE(QFileInfo::exists(TabellaAnno(2008)), importa);
    QCOMPARE(m_env->Messages.Texts(),
             importa ? QStringList{S("Giorni importati:\r2008: 30")} : QStringList());
    QCOMPARE(Archivio::Leggi(S("Anno")), S("2010"));
}

// A folder without a diary table says so; a cancelled folder dialog does nothing.
void TstImportaParadox::folderWithoutTables()
{
    QString scelta = m_vecchi->path();
    TFImportaArchivi::ScegliCartella = [&](QWidget*) { return scelta; };
    FMain->findChild<QAction*>(S("ImportaArchiviPrecedenti1"))->trigger();
    QCOMPARE(m_env->Messages.Texts(),
             QStringList{S("NESSUN ARCHIVIO DA IMPORTARE IN ") + QDir::toNativeSeparators(m_vecchi->path())});
    scelta.clear();
    m_env->Messages.Clear();
    FMain->findChild<QAction*>(S("ImportaArchiviPrecedenti1"))->trigger();
    QVERIFY(m_env->Messages.Texts().isEmpty());
}

int main(int argc, char** argv)
{
    return MainConFiglio<TstImportaParadox>(argc, argv, Figlio);
}

#include "tst_importaparadox.moc"
