// Days written into several year archives at once: each to its year, or a whole batch to one named
// archive; all or nothing, also when the writing process is killed.

#include "ExchangeSupport.h"

#include "data/EngineStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <iostream>

using namespace ScritturaArchivi;

namespace
{

// The days of the three years the tests write: 2009 and 2011 have no archive yet.
std::vector<TGiornoDiario> TreAnni(int perAnno)
{
    std::vector<TGiornoDiario> giorni;
    for (int anno : {2009, 2010, 2011})
        for (const TGiornoDiario& giorno : GiorniDiProva(QDate(anno, 1, 1), perAnno))
            giorni.push_back(giorno);
    return giorni;
}

std::vector<TGiornoDiario> DellAnno(const std::vector<TGiornoDiario>& giorni, int anno)
{
    std::vector<TGiornoDiario> scelti;
    std::copy_if(giorni.begin(), giorni.end(), std::back_inserter(scelti),
                 [&](const TGiornoDiario& g) { return g.data.year() == anno; });
    return scelti;
}

// Child: writes the three years' days; with a number, kills itself after writing that many rows.
int Figlio(const QStringList& args)
{
    TAmbiente ambiente(false);
    const qsizetype uccidiDopo = args.value(0, QStringLiteral("-1")).toLongLong();
    std::cout << "start" << std::endl;
    AggiungiGiorni(TreAnni(args.value(1).toInt()), [&](qsizetype scritti) {
        if (scritti == uccidiDopo)
            std::raise(SIGKILL);
    });
    std::cout << "done" << std::endl;
    return 0;
}

} // namespace

class TstScrittura : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachDayToItsYear();
    void batchToNamedArchive();
    void nameThatIsNoArchive_data();
    void nameThatIsNoArchive();
    void failureLeavesEveryArchive_data();
    void failureLeavesEveryArchive();
    void killedWriterLeavesAllOrNothing();

private:
    void VerificaTuttoONiente(const std::vector<TGiornoDiario>& prima,
                              const std::vector<TGiornoDiario>& nuovi, const QString& dove);
    std::unique_ptr<TAmbiente> m_env;
};

void TstScrittura::init()
{
    m_env = std::make_unique<TAmbiente>();
}

void TstScrittura::cleanup()
{
    m_env.reset();
}

// Missing years are created protected; the working year, the alias and the data module stay as they are.
void TstScrittura::eachDayToItsYear()
{
    const std::vector<TGiornoDiario> prima = GiorniDiProva(QDate(2010, 6, 1), 3);
    AggiungiGiorni(prima);
    const std::vector<TGiornoDiario> giorni = TreAnni(40);
    qsizetype ultimo = 0;
    AggiungiGiorni(giorni, [&](qsizetype scritti) { ultimo = scritti; });
    QCOMPARE(ultimo, qsizetype(giorni.size()));

    std::vector<TGiornoDiario> attesi2010 = prima;
    for (const TGiornoDiario& g : DellAnno(giorni, 2010))
        attesi2010.push_back(g);
    QVERIFY(LeggiGiorni(TabellaAnno(2010)) == attesi2010);
    QVERIFY(LeggiGiorni(TabellaAnno(2009)) == DellAnno(giorni, 2009));
    QVERIFY(LeggiGiorni(TabellaAnno(2011)) == DellAnno(giorni, 2011));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, EngineStore::TConnection::Open(TabellaAnno(2011), {}));

    QCOMPARE(Archivio::Leggi(QStringLiteral("Anno")), QStringLiteral("2010"));
    QCOMPARE(QDir(FDB->Session1->AliasPath(QStringLiteral("DNortav09"))).canonicalPath(),
             QDir(CartellaAnno(2010)).canonicalPath());
    QVERIFY(m_env->Messages.Texts().isEmpty());
}

// A named batch goes whole to its archive, created protected when missing, whatever the days' dates: a day
// of 2010 and an undated one into 2009, days of 2005 into "vecchio"; 2010 and the working year stay.
void TstScrittura::batchToNamedArchive()
{
    std::vector<TGiornoDiario> giorni = GiorniDiProva(QDate(2009, 12, 30), 4);
    giorni[1].data = QDate();
    const std::vector<TGiornoDiario> vecchio = GiorniDiProva(QDate(2005, 1, 1), 3);
    const QByteArray hash2010 = Hash(TabellaAnno(2010));
    qsizetype ultimo = 0;
    AggiungiGiorni(QStringLiteral("2009"), giorni, [&](qsizetype scritti) { ultimo = scritti; });
    QCOMPARE(ultimo, qsizetype(giorni.size()));
    AggiungiGiorni(QStringLiteral("vecchio"), vecchio);
    AggiungiGiorni(QStringLiteral("vecchio"), {giorni[1]});

    QVERIFY(LeggiGiorni(TabellaAnno(2009)) == giorni);
    std::vector<TGiornoDiario> attesi = vecchio;
    attesi.push_back(giorni[1]);
    QVERIFY(LeggiGiorni(TabellaArchivio(QStringLiteral("vecchio"))) == attesi);
    QCOMPARE(TabellaArchivio(QStringLiteral("vecchio")), m_env->Root + QStringLiteral("vecchio/Nortav.DB"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             EngineStore::TConnection::Open(TabellaArchivio(QStringLiteral("vecchio")), {}));
    QCOMPARE(Hash(TabellaAnno(2010)), hash2010);
    QVERIFY(!QFileInfo::exists(CartellaAnno(2005)));
    QCOMPARE(Archivio::Leggi(QStringLiteral("Anno")), QStringLiteral("2010"));
}

void TstScrittura::nameThatIsNoArchive_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("empty: the data root") << QString();
    QTest::newRow("the data root") << QStringLiteral(".");
    QTest::newRow("its parent") << QStringLiteral("..");
    QTest::newRow("a deeper path") << QStringLiteral("2010/dentro");
    QTest::newRow("outside the root") << QStringLiteral("../fuori");
}

// A name that is no folder level of its own inside the data root is refused before anything is made.
void TstScrittura::nameThatIsNoArchive()
{
    QFETCH(QString, nome);
    const auto elenco = [](const QString& cartella) {
        return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    };
    const QStringList radice = elenco(m_env->Root), sopra = elenco(m_env->Root + QStringLiteral(".."));
    const QStringList anno2010 = elenco(CartellaAnno(2010));
    const QByteArray hash2010 = Hash(TabellaAnno(2010));
    const QString errore = QStringLiteral("NOME DI ARCHIVIO NON VALIDO: ") + nome;

    QVERIFY_THROWS_EXCEPTION(EEngineError, AggiungiGiorni(nome, GiorniDiProva(QDate(2010, 1, 1), 3)));
    try {
        CreaArchivio(nome);
        QFAIL("created");
    } catch (const EEngineError& e) {
        QCOMPARE(e.Message(), errore);
    }
    QCOMPARE(elenco(m_env->Root), radice);
    QCOMPARE(elenco(m_env->Root + QStringLiteral("..")), sopra);
    QCOMPARE(elenco(CartellaAnno(2010)), anno2010);
    QCOMPARE(Hash(TabellaAnno(2010)), hash2010);
}

void TstScrittura::failureLeavesEveryArchive_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("a year's table is no table of ours") << QStringLiteral("straniero");
    QTest::newRow("a year's table is locked by another program") << QStringLiteral("bloccato");
    QTest::newRow("a day without a date, last") << QStringLiteral("senza data");
}

// Nothing is stored anywhere, the existing archives keep every byte, the created ones are gone.
void TstScrittura::failureLeavesEveryArchive()
{
    QFETCH(QString, caso);
    AggiungiGiorni(GiorniDiProva(QDate(2010, 6, 1), 3));
    std::vector<TGiornoDiario> giorni = TreAnni(20);
    QDir().mkdir(CartellaAnno(2012));
    giorni.push_back(GiornoDiProva(QDate(2012, 1, 1), 1));
    if (caso == u"straniero") {
        QFile file(TabellaAnno(2012));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("SQLite format 3 no, a note of another program");
    } else {
        ScritturaArchivi::CreaArchivioAnno(2012);
    }
    if (caso == u"senza data")
        giorni.push_back(TGiornoDiario{});
    const QByteArray hash2010 = Hash(TabellaAnno(2010));
    const QByteArray hash2012 = Hash(TabellaAnno(2012));

    std::optional<EngineStore::TTransaction> lock;
    std::shared_ptr<EngineStore::TConnection> other;
    if (caso == u"bloccato") {
        other = EngineStore::TConnection::Open(TabellaAnno(2012), {TablePassword});
        lock.emplace(*other);
    }
    QVERIFY_THROWS_EXCEPTION(std::exception, AggiungiGiorni(giorni));
    lock.reset();

    QCOMPARE(Hash(TabellaAnno(2010)), hash2010);
    QCOMPARE(Hash(TabellaAnno(2012)), hash2012);
    QVERIFY(!QFileInfo::exists(CartellaAnno(2009)));
    QVERIFY(!QFileInfo::exists(CartellaAnno(2011)));
}

// Every archive holds all the new days or none of them, and each one opens whole.
void TstScrittura::VerificaTuttoONiente(const std::vector<TGiornoDiario>& prima,
                                        const std::vector<TGiornoDiario>& nuovi, const QString& dove)
{
    const std::vector<TGiornoDiario> ora2010 = LeggiGiorni(TabellaAnno(2010));
    const bool scritti = ora2010.size() > prima.size();
    for (int anno : {2009, 2010, 2011}) {
        std::vector<TGiornoDiario> attesi = anno == 2010 ? prima : std::vector<TGiornoDiario>();
        if (scritti)
            for (const TGiornoDiario& g : DellAnno(nuovi, anno))
                attesi.push_back(g);
        const bool esiste = QFileInfo::exists(TabellaAnno(anno));
        QVERIFY2(esiste || (!scritti && anno != 2010), qPrintable(dove));
        if (esiste)
            QVERIFY2(LeggiGiorni(TabellaAnno(anno)) == attesi,
                     qPrintable(dove + QStringLiteral(" %1").arg(anno)));
    }
}

// Kills after a given number of rows (one before the commit among them), then at random moments.
void TstScrittura::killedWriterLeavesAllOrNothing()
{
    const std::vector<TGiornoDiario> prima = GiorniDiProva(QDate(2010, 6, 1), 3);
    AggiungiGiorni(prima);
    constexpr int PerAnno = 300;
    const std::vector<TGiornoDiario> nuovi = TreAnni(PerAnno);
    const auto child = AvviaFiglio;
    for (int dopo : {1, PerAnno + 5, 3 * PerAnno}) {
        const auto process = child({QString::number(dopo), QString::number(PerAnno)});
        QVERIFY(process->waitForFinished(60000));
        QCOMPARE(process->exitStatus(), QProcess::CrashExit);
        VerificaTuttoONiente(prima, nuovi, QStringLiteral("killed after %1 rows").arg(dopo));
        QVERIFY(LeggiGiorni(TabellaAnno(2010)) == prima);
    }
    // Timed kills over a whole write's span; each run starts from the same state.
    QElapsedTimer timer;
    timer.start();
    auto whole = child({QStringLiteral("-1"), QString::number(PerAnno)});
    QVERIFY(whole->waitForFinished(60000));
    const qint64 span = timer.elapsed();
    QVERIFY(LeggiGiorni(TabellaAnno(2010)).size() > prima.size());
    for (int kill = 0; kill < 5; ++kill) {
        for (int anno : {2009, 2011})
            QDir(CartellaAnno(anno)).removeRecursively();
        QFile::remove(TabellaAnno(2010));
        ScritturaArchivi::CreaArchivioAnno(2010);
        AggiungiGiorni(prima);
        const auto process = child({QStringLiteral("-1"), QString::number(PerAnno)});
        QVERIFY(process->waitForReadyRead(20000));
        QTest::qWait(int(QRandomGenerator::global()->bounded(qMax<qint64>(span, 1))));
        process->kill();
        process->waitForFinished(20000);
        VerificaTuttoONiente(prima, nuovi, QStringLiteral("timed kill %1").arg(kill));
    }
}

int main(int argc, char** argv)
{
    return MainConFiglio<TstScrittura>(argc, argv, Figlio);
}

#include "tst_scrittura.moc"
