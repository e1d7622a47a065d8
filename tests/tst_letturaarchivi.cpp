// The reader of every year archive: rows of a period in date then stored order, values as stored, the
// archives it cannot read listed beside the rest, and nothing written anywhere.

#include "DiarioFixture.h"
#include "TestSupport.h"

#include "data/LetturaArchivi.h"
#include "settings/ZepDll.h"

#include <QCryptographicHash>
#include <QDirIterator>

using namespace LetturaArchivi;
using namespace Qt::StringLiterals;

namespace
{

// Every file under the folder with the hash of its content.
QMap<QString, QByteArray> Impronta(const QString& cartella)
{
    QMap<QString, QByteArray> impronta;
    QDirIterator it(cartella, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            impronta[it.filePath()] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return impronta;
}

// Folder, date and Val01 of each row.
QStringList Sommario(const TLettura& lettura)
{
    QStringList righe;
    for (const TRigaArchivio& riga : lettura.Righe)
        righe << riga.Archivio + u' ' + riga.Data().toString(Qt::ISODate) + u' ' +
                     riga.Valori.at(3).toString();
    return righe;
}

} // namespace

class TstLetturaArchivi : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_dir.emplace(); }
    void cleanup() { m_dir.reset(); }

    void periodAcrossNewYearInDateThenStoredOrder();
    void valuesAsStored();
    void unreadableArchivesListedBesideTheRest();
    void refusedTableNames_data();
    void refusedTableNames();
    void fromTheSettings();

private:
    QString Radice() const { return m_dir->path() + QStringLiteral("/dati"); }
    std::optional<QTemporaryDir> m_dir;
};

void TstLetturaArchivi::periodAcrossNewYearInDateThenStoredOrder()
{
    TArchiviDiario archivi(Radice());
    archivi.Aggiungi(QStringLiteral("2025"), {Giorno({2025, 12, 31}, {2}), Giorno({2025, 12, 30}, {1}),
                                              Giorno({2025, 12, 1}, {0}), Giorno({2026, 1, 1}, {4})});
    archivi.Aggiungi(QStringLiteral("2026"), {Giorno({2026, 1, 2}, {6}), Giorno({2026, 1, 1}, {5}),
                                              Giorno({2026, 1, 2}, {7}), Giorno({2026, 1, 3}, {9})});
    QVERIFY(QDir().mkpath(Radice() + QStringLiteral("/vuota"))); // no table: not an archive
    const auto prima = Impronta(m_dir->path());

    const TLettura lettura = LeggiArchivi(Radice(), QStringLiteral("Nortav.DB"), {TablePassword},
                                          QDate(2025, 12, 30), QDate(2026, 1, 2));
    QCOMPARE(Sommario(lettura),
             (QStringList{u"2025 2025-12-30 1"_s, u"2025 2025-12-31 2"_s, u"2025 2026-01-01 4"_s,
                          u"2026 2026-01-01 5"_s, u"2026 2026-01-02 6"_s, u"2026 2026-01-02 7"_s}));
    QVERIFY(lettura.Illeggibili.isEmpty());
    QCOMPARE(Impronta(m_dir->path()), prima);
    QVERIFY(!QFileInfo::exists(Radice() + QStringLiteral("/vuota/Nortav.DB")));
}

void TstLetturaArchivi::valuesAsStored()
{
    TArchiviDiario archivi(Radice());
    TRigaDiario riga{
        {2026, 3, 1}, {{QTime(7, 30), 98.5}, {QTime(13, 0), {}}, {{}, 120.0}}, QStringLiteral("nota")};
    riga.controlli.append({QTime(21, 15, 30), 250.1}); // check 04
    archivi.Aggiungi(QStringLiteral("2026"), {riga, TRigaDiario{{2026, 3, 2}, {}, {}}});

    const TLettura lettura = LeggiArchivi(Radice(), QStringLiteral("Nortav.DB"), {TablePassword},
                                          QDate(2026, 3, 1), QDate(2026, 3, 2));
    QCOMPARE(lettura.Righe.size(), size_t(2));
    const QVariantList& v = lettura.Righe.at(0).Valori;
    QCOMPARE(v.size(), NumeroColonne);
    QCOMPARE(ColonneDiario().at(22), QStringLiteral("Note"));
    QCOMPARE(v.at(0).typeId(), QMetaType::LongLong);
    QCOMPARE(v.at(1), QVariant(QDate(2026, 3, 1)));
    QCOMPARE(v.at(2), QVariant(QTime(7, 30)));
    QCOMPARE(v.at(3), QVariant(98.5));
    QCOMPARE(v.at(4), QVariant(QTime(13, 0)));
    QVERIFY(v.at(5).isNull()); // a time without a value
    QVERIFY(v.at(6).isNull());
    QCOMPARE(v.at(7), QVariant(120.0));
    QCOMPARE(v.at(8), QVariant(QTime(21, 15, 30)));
    QCOMPARE(v.at(9), QVariant(250.1));
    for (int c = 10; c < 22; ++c)
        QVERIFY(v.at(c).isNull());
    QCOMPARE(v.at(22), QVariant(QStringLiteral("nota")));
    QVERIFY(lettura.Righe.at(1).Valori.at(22).isNull());
}

void TstLetturaArchivi::unreadableArchivesListedBesideTheRest()
{
    TArchiviDiario archivi(Radice());
    archivi.Aggiungi(QStringLiteral("2024"), {Giorno({2024, 6, 1}, {100})});
    archivi.Aggiungi(QStringLiteral("2025"), {Giorno({2025, 6, 1}, {110})});
    archivi.Aggiungi(QStringLiteral("2026"), {Giorno({2026, 6, 1}, {120})});
    // 2025 protected with another password, "estranea" a text file under the table's name.
    EngineStore::ProtectTableFile(archivi.Percorso(QStringLiteral("2025")), QStringLiteral("AB12CD34EF56"),
                                  {TablePassword});
    QVERIFY(QDir().mkpath(Radice() + QStringLiteral("/estranea")));
    QFile estranea(Radice() + QStringLiteral("/estranea/Nortav.DB"));
    QVERIFY(estranea.open(QIODevice::WriteOnly));
    estranea.write("not a table\n");
    estranea.close();
    const auto prima = Impronta(m_dir->path());

    const TLettura lettura = LeggiArchivi(Radice(), QStringLiteral("Nortav.DB"), {TablePassword},
                                          QDate(2024, 1, 1), QDate(2026, 12, 31));
    QCOMPARE(Sommario(lettura), (QStringList{u"2024 2024-06-01 100"_s, u"2026 2026-06-01 120"_s}));
    QCOMPARE(lettura.Illeggibili.size(), 2);
    QCOMPARE(lettura.Illeggibili.at(0).Archivio, QStringLiteral("2025"));
    QVERIFY2(lettura.Illeggibili.at(0).Errore.contains(QStringLiteral("password")),
             qPrintable(lettura.Illeggibili.at(0).Errore));
    QCOMPARE(lettura.Illeggibili.at(1).Archivio, QStringLiteral("estranea"));
    QVERIFY(!lettura.Illeggibili.at(1).Errore.isEmpty());
    QCOMPARE(Impronta(m_dir->path()), prima);
}

void TstLetturaArchivi::refusedTableNames_data()
{
    QTest::addColumn<QString>("nome");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("parent folder") << QStringLiteral("../Nortav.DB");
    QTest::newRow("back slash") << QStringLiteral("a\\Nortav.DB");
    QTest::newRow("double quote") << QStringLiteral("Nortav\".DB");
    QTest::newRow("single quote") << QStringLiteral("Nortav'.DB");
    QTest::newRow("line break") << QStringLiteral("Nortav\n.DB");
}

void TstLetturaArchivi::refusedTableNames()
{
    QFETCH(QString, nome);
    TArchiviDiario archivi(Radice());
    archivi.Aggiungi(QStringLiteral("2026"), {Giorno({2026, 6, 1}, {120})});
    const auto prima = Impronta(m_dir->path());
    QVERIFY_THROWS_EXCEPTION(
        EEngineError, LeggiArchivi(Radice(), nome, {TablePassword}, QDate(2026, 1, 1), QDate(2026, 12, 31)));
    QCOMPARE(Impronta(m_dir->path()), prima);
    QCOMPARE(NomeTabella(QStringLiteral("Nortav.DB  ")), QStringLiteral("Nortav.DB"));
}

void TstLetturaArchivi::fromTheSettings()
{
    TTempHome home;
    TArchiviDiario archivi(home.Path() + QStringLiteral("/dati"), QStringLiteral("Diario.DB"));
    archivi.Aggiungi(QStringLiteral("2026"), {Giorno({2026, 6, 1}, {120})});
    const QByteArray chiave = ChiaveReg.toUtf8();
    ScriviReg(chiave.constData(), "PathDatiGen",
              (home.Path() + QStringLiteral("/dati/")).toUtf8().constData());
    ScriviReg(chiave.constData(), "DBNortav", "Diario.DB");
    QCOMPARE(LeggiArchivi(QDate(2026, 1, 1), QDate(2026, 12, 31)).Righe.size(), size_t(1));

    ScriviReg(chiave.constData(), "PathDatiGen",
              (home.Path() + QStringLiteral("/assente/")).toUtf8().constData());
    QVERIFY_THROWS_EXCEPTION(EEngineError, LeggiArchivi(QDate(2026, 1, 1), QDate(2026, 12, 31)));
}

QTEST_GUILESS_MAIN(TstLetturaArchivi)
#include "tst_letturaarchivi.moc"
