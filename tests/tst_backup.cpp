// One-file backup and its restore: byte-identical tables, refused files that change nothing, and a
// restore killed half-way that leaves every archive whole.

#include "ExchangeSupport.h"

#include "exchange/Backup.h"

#include <archive.h>
#include <archive_entry.h>

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <iostream>

using namespace ScritturaArchivi;

namespace
{

// An entry of a ZIP made by hand: a file, or a link to `contenuto`.
struct TVoceZip {
    QString nome;
    QByteArray contenuto;
    bool link = false;
};

void ScriviZip(const QString& percorso, const std::vector<TVoceZip>& voci)
{
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_open_filename(zip, QFile::encodeName(percorso).constData());
    for (const TVoceZip& voce : voci) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, voce.nome.toUtf8().constData());
        archive_entry_set_perm(entry, 0644);
        if (voce.link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, voce.contenuto.constData());
            archive_write_header(zip, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, voce.contenuto.size());
            archive_write_header(zip, entry);
            archive_write_data(zip, voce.contenuto.constData(), size_t(voce.contenuto.size()));
        }
        archive_entry_free(entry);
    }
    archive_write_close(zip);
    archive_write_free(zip);
}

// A manifest listing the entries; `dimensioni` overrides the declared size of the named ones.
QByteArray Manifesto(const std::vector<TVoceZip>& voci, const QHash<QString, qint64>& dimensioni = {})
{
    QJsonArray file;
    for (const TVoceZip& voce : voci)
        file.append(
            QJsonObject{{QStringLiteral("percorso"), voce.nome},
                        {QStringLiteral("dimensione"), dimensioni.value(voce.nome, voce.contenuto.size())},
                        {QStringLiteral("sha256"),
                         QString::fromLatin1(
                             QCryptographicHash::hash(voce.contenuto, QCryptographicHash::Sha256).toHex())}});
    return QJsonDocument(QJsonObject{{QStringLiteral("formato"), QStringLiteral("Sormelin-backup-1")},
                                     {QStringLiteral("tabella"), QStringLiteral("Nortav.DB")},
                                     {QStringLiteral("file"), file}})
        .toJson();
}

// Every file under the folder with its hash, hidden ones included.
QMap<QString, QByteArray> Istantanea(const QString& cartella)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(cartella).relativeFilePath(path), Hash(path));
    }
    return files;
}

// Child: restores the backup; with "uccidi", kills itself once the first year is in place.
int Figlio(const QStringList& args)
{
    TAmbiente ambiente(false);
    Backup::TRipristino ripristino(args.value(0));
    std::cout << "start" << std::endl;
    ripristino.Esegui([&](const QString&) {
        if (args.value(1) == u"uccidi")
            std::raise(SIGKILL);
    });
    std::cout << "done" << std::endl;
    return 0;
}

} // namespace

class TstBackup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupThenRestore();
    void refusedBackups_data();
    void refusedBackups();
    void killedRestoreLeavesArchivesWhole();

private:
    QString Zip() const { return m_env->Home->Path() + QStringLiteral("/backup.zip"); }
    void TreAnni();
    std::unique_ptr<TAmbiente> m_env;
};

void TstBackup::init()
{
    m_env = std::make_unique<TAmbiente>();
}

void TstBackup::cleanup()
{
    m_env.reset();
}

// 2009 and 2011 besides the working year, each with days; a hidden folder and one without a table.
void TstBackup::TreAnni()
{
    AggiungiGiorni(GiorniDiProva(QDate(2009, 12, 1), 400));
    QDir(m_env->Root).mkdir(QStringLiteral(".nascosta"));
    QDir(m_env->Root).mkdir(QStringLiteral("vuota"));
}

// The ZIP holds manifest, tables stored as they are, settings; restoring it after changes brings back
// every table byte for byte, moves the replaced year folders aside and keeps the settings.
void TstBackup::backupThenRestore()
{
    TreAnni();
    const QMap<QString, QByteArray> salvati = Istantanea(m_env->Root);
    const Backup::TEsitoBackup esito = Backup::CreaBackup(Zip());
    QCOMPARE(esito.archivi, 3);
    QCOMPARE(esito.dimensione, QFileInfo(Zip()).size());
    const std::vector<Backup::TFile> files = Backup::LeggiBackup(Zip());
    QStringList nomi;
    for (const Backup::TFile& file : files)
        nomi << file.percorso;
    QCOMPARE(
        nomi,
        (QStringList{QStringLiteral("archivi/2009/Nortav.DB"), QStringLiteral("archivi/2010/Nortav.DB"),
                     QStringLiteral("archivi/2011/Nortav.DB"), QStringLiteral("impostazioni/Sormelin.ini")}));
    QFile zip(Zip());
    QVERIFY(zip.open(QIODevice::ReadOnly));
    const QByteArray byte = zip.readAll();
    QVERIFY2(byte.contains(files[1].contenuto), "tables are stored, not compressed");

    // Changes after the backup: a day more in 2010, 2011 gone, the working year moved on.
    AggiungiGiorni(GiorniDiProva(QDate(2010, 6, 1), 1));
    const QByteArray cambiato2010 = Hash(TabellaAnno(2010));
    QVERIFY(QDir(CartellaAnno(2011)).removeRecursively());
    Archivio::Scrivi(QStringLiteral("Anno"), QStringLiteral("2011"));

    auto ripristino = std::make_unique<Backup::TRipristino>(Zip());
    QCOMPARE(ripristino->Anni().size(), size_t(3));
    const Backup::TAnnoBackup& anno2009 = ripristino->Anni()[0];
    QCOMPARE(anno2009.anno, QStringLiteral("2009"));
    QCOMPARE(anno2009.giorni, qsizetype(31));
    QCOMPARE(anno2009.dal, QDate(2009, 12, 1));
    QCOMPARE(anno2009.al, QDate(2009, 12, 31));
    QCOMPARE(ripristino->Anni()[1].giorni, qsizetype(365));
    QCOMPARE(ripristino->Anni()[2].giorni, qsizetype(4));
    QCOMPARE(ripristino->Anni()[2].al, QDate(2011, 1, 4));

    const QString spostati = ripristino->Esegui();
    ripristino.reset(); // its waiting folder goes with it
    QCOMPARE(QDir(m_env->Root).entryList({QStringLiteral(".ripristino-*")}, QDir::Dirs | QDir::Hidden),
             QStringList{QFileInfo(QDir::cleanPath(spostati)).fileName()});
    QVERIFY(spostati.startsWith(m_env->Root + QStringLiteral(".ripristino-")));
    QCOMPARE(Hash(spostati + QStringLiteral("2010/Nortav.DB")), cambiato2010);
    QVERIFY(!QFileInfo::exists(spostati + QStringLiteral("2011")));
    QMap<QString, QByteArray> ora = Istantanea(m_env->Root);
    for (auto it = ora.begin(); it != ora.end();)
        it = it.key().startsWith(u'.') ? ora.erase(it) : std::next(it);
    QCOMPARE(ora, salvati);
    QCOMPARE(Archivio::Leggi(QStringLiteral("Anno")), QStringLiteral("2011"));
}

void TstBackup::refusedBackups_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("errore"); // the start of the message
    QTest::newRow("no ZIP") << QStringLiteral("testo") << QStringLiteral("IL FILE NON È UN BACKUP");
    QTest::newRow("cut short") << QStringLiteral("troncato") << QStringLiteral("IL BACKUP È DANNEGGIATO");
    QTest::newRow("a byte changed") << QStringLiteral("byte") << QStringLiteral("IL BACKUP È DANNEGGIATO");
    QTest::newRow("foreign ZIP") << QStringLiteral("straniero")
                                 << QStringLiteral("IL FILE NON È UN BACKUP DI SORMELIN: manca il manifesto");
    QTest::newRow("manifest of another program")
        << QStringLiteral("manifesto straniero") << QStringLiteral("IL FILE NON È UN BACKUP DI SORMELIN");
    QTest::newRow("a hash that differs")
        << QStringLiteral("hash")
        << QStringLiteral("IL BACKUP È DANNEGGIATO: archivi/2010/Nortav.DB non "
                          "corrisponde al manifesto");
    QTest::newRow("absolute path") << QStringLiteral("/tmp/x")
                                   << QStringLiteral("IL BACKUP CONTIENE UNA VOCE NON AMMESSA");
    QTest::newRow("dot-dot") << QStringLiteral("archivi/../../x")
                             << QStringLiteral("IL BACKUP CONTIENE UNA VOCE NON AMMESSA");
    QTest::newRow("link") << QStringLiteral("link")
                          << QStringLiteral("IL BACKUP CONTIENE UNA VOCE NON AMMESSA");
    QTest::newRow("entry not in the manifest")
        << QStringLiteral("in più") << QStringLiteral("IL BACKUP CONTIENE UNA VOCE NON AMMESSA");
    QTest::newRow("beyond its manifest size")
        << QStringLiteral("grande")
        << QStringLiteral("IL BACKUP È DANNEGGIATO: archivi/2010/Nortav.DB "
                          "supera la dimensione dichiarata");
    QTest::newRow("a listed file missing")
        << QStringLiteral("mancante") << QStringLiteral("IL BACKUP È DANNEGGIATO: mancano file");
    QTest::newRow("a table not ours")
        << QStringLiteral("non nostra") << QStringLiteral("IL BACKUP CONTIENE UN ARCHIVIO NON VALIDO: 2010");
}

// Each bad file is refused with its reason before anything in the data root changes.
void TstBackup::refusedBackups()
{
    QFETCH(QString, caso);
    QFETCH(QString, errore);
    AggiungiGiorni(GiorniDiProva(QDate(2010, 1, 1), 5));
    Backup::CreaBackup(Zip());
    const QByteArray tabella = Backup::LeggiBackup(Zip())[0].contenuto;
    const TVoceZip tab{QStringLiteral("archivi/2010/Nortav.DB"), tabella};
    QFile file(Zip());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray byte = file.readAll();
    if (caso == u"testo" || caso == u"troncato" || caso == u"byte") {
        byte = caso == u"testo"      ? QByteArray("Data;Ora\r\n")
               : caso == u"troncato" ? byte.left(byte.size() / 2)
                                     : byte;
        if (caso == u"byte")
            byte[byte.indexOf(tabella) + tabella.size() / 2] ^= 1;
        file.resize(0);
        file.seek(0);
        file.write(byte);
        file.close();
    } else if (caso == u"straniero") {
        ScriviZip(Zip(), {{QStringLiteral("leggimi.txt"), "ciao"}, tab});
    } else if (caso == u"manifesto straniero") {
        ScriviZip(Zip(), {{Backup::Manifesto, "{\"formato\": \"altro\"}"}, tab});
    } else if (caso == u"hash") {
        TVoceZip cambiata = tab;
        cambiata.contenuto[100] = char(cambiata.contenuto[100] ^ 1);
        ScriviZip(Zip(), {{Backup::Manifesto, Manifesto({tab})}, cambiata});
    } else if (caso.contains(u'/')) {
        const TVoceZip cattiva{caso, "x"};
        ScriviZip(Zip(), {{Backup::Manifesto, Manifesto({tab})}, cattiva, tab});
    } else if (caso == u"link") {
        ScriviZip(Zip(), {{Backup::Manifesto, Manifesto({tab})}, {tab.nome, "/etc/passwd", true}});
    } else if (caso == u"in più") {
        ScriviZip(
            Zip(),
            {{Backup::Manifesto, Manifesto({tab})}, tab, {QStringLiteral("archivi/2011/Nortav.DB"), "x"}});
    } else if (caso == u"grande") {
        ScriviZip(Zip(), {{Backup::Manifesto, Manifesto({tab}, {{tab.nome, tabella.size() - 1}})}, tab});
    } else if (caso == u"mancante") {
        const TVoceZip altra{QStringLiteral("archivi/2011/Nortav.DB"), tabella};
        ScriviZip(Zip(), {{Backup::Manifesto, Manifesto({tab, altra})}, tab});
    } else if (caso == u"non nostra") {
        const TVoceZip altra{tab.nome, QByteArray(8192, 'z')};
        ScriviZip(Zip(), {{Backup::Manifesto, Manifesto({altra})}, altra});
    }
    const QMap<QString, QByteArray> prima = Istantanea(m_env->Home->Path());
    try {
        Backup::TRipristino ripristino(Zip());
        QFAIL("the backup was taken");
    } catch (const EBackupError& error) {
        QVERIFY2(error.Message().startsWith(errore), qPrintable(error.Message()));
    }
    QCOMPARE(Istantanea(m_env->Home->Path()), prima);
    QCOMPARE(QDir(m_env->Root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("2010")});
}

// Killed after the first year, then at random moments: each year folder holds a whole table, the old one
// or the backup's, and every old table is still somewhere in the data root.
void TstBackup::killedRestoreLeavesArchivesWhole()
{
    TreAnni();
    Backup::CreaBackup(Zip());
    QHash<int, QByteArray> salvati;
    for (int anno : {2009, 2010, 2011})
        salvati.insert(anno, Hash(TabellaAnno(anno)));
    const auto child = [&](const QString& modo) { return AvviaFiglio({Zip(), modo}); };
    QElapsedTimer timer;
    timer.start();
    QVERIFY(child(QString())->waitForFinished(60000));
    const qint64 span = qMax<qint64>(timer.elapsed(), 1);
    for (int kill = 0; kill < 5; ++kill) {
        // A day more in each year, so the tables in place differ from the backup's.
        for (int anno : {2009, 2010, 2011})
            AggiungiGiorni({GiornoDiProva(QDate(anno, 7, 1), kill)});
        QHash<int, QByteArray> prima;
        for (int anno : {2009, 2010, 2011})
            prima.insert(anno, Hash(TabellaAnno(anno)));
        const auto process = child(kill == 0 ? QStringLiteral("uccidi") : QString());
        if (kill > 0) {
            QVERIFY(process->waitForReadyRead(20000));
            QTest::qWait(int(QRandomGenerator::global()->bounded(span)));
            process->kill();
        }
        process->waitForFinished(20000);
        QCOMPARE(process->state(), QProcess::NotRunning);
        QSet<QByteArray> tutte; // every table file under the data root
        QDirIterator it(m_env->Root, {QStringLiteral("Nortav.DB")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            tutte.insert(Hash(it.next()));
        for (int anno : {2009, 2010, 2011}) {
            const QByteArray ora = Hash(TabellaAnno(anno));
            const QString dove = QStringLiteral("kill %1, year %2").arg(kill).arg(anno);
            QVERIFY2(ora == prima[anno] || ora == salvati[anno], qPrintable(dove));
            QVERIFY2(tutte.contains(prima[anno]), qPrintable(dove));
            LeggiGiorni(TabellaAnno(anno));
        }
    }
}

int main(int argc, char** argv)
{
    return MainConFiglio<TstBackup>(argc, argv, Figlio);
}

#include "tst_backup.moc"
