#include "ScrittoreParadox.h"

#include "exchange/TabellaParadox.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

using Paradox::TCampo;
using Paradox::TTipo;
using ScrittoreParadox::TRiga;

Q_DECLARE_METATYPE(std::vector<TRiga>)
Q_DECLARE_METATYPE(ScrittoreParadox::TOpzioni)

namespace
{

QString S(const char* testo)
{
    return QString::fromUtf8(testo);
}

// A row name with the variant it tests.
QByteArray Riga(const char* nome, bool cifrata)
{
    return QByteArray(nome) + (cifrata ? " (scrambled)" : "");
}

using TModifica = std::function<void(QByteArray& tabella, QByteArray& note)>;

// Sample tables written by the engine itself, kept outside the project.
QString Campione(const QString& nome)
{
    return QStringLiteral(SORMELIN_CAMPIONI_PARADOX "/") + nome;
}

QByteArray Contenuto(const QString& percorso)
{
    QFile file(percorso);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant D(int y, int m, int d)
{
    return QDate(y, m, d);
}

QVariant T(int h, int m, int s, int ms = 0)
{
    return QTime(h, m, s, ms);
}

// A day of the diary: counter, date, the ten time and value pairs (missing ones empty), the note.
TRiga Giorno(qint64 numero, const QVariant& data, const std::vector<std::pair<QVariant, QVariant>>& controlli,
             const QVariant& nota)
{
    TRiga riga = {numero, data};
    for (size_t i = 0; i < 10; ++i) {
        riga.push_back(i < controlli.size() ? controlli[i].first : QVariant());
        riga.push_back(i < controlli.size() ? controlli[i].second : QVariant());
    }
    riga.push_back(nota);
    return riga;
}

QString NotaLunga()
{
    QString nota;
    for (int i = 0; i < 150; ++i)
        nota += QStringLiteral("Giorno %1: glicemia più alta del solito, perché ho mangiato già tardi.\r\n")
                    .arg(i);
    return nota;
}

// Days with empty cells, notes of every length (in the record, in a shared block, in a block of their
// own), two rows of one date, 29 February, the first and last time of a day, zero and negative values.
std::vector<TRiga> GiorniDiario()
{
    return {
        Giorno(1, D(2008, 2, 28), {{T(7, 0, 0), 98.5}, {T(13, 0, 0), 0.0}}, S("à")),
        Giorno(2, D(2008, 2, 29), {{T(0, 0, 0), 110.0}, {{}, 120.25}, {T(23, 59, 59), {}}},
               QStringLiteral("Notte agitata.\r\nValori così così: è ora di parlarne al medico.")),
        Giorno(3, D(2008, 2, 29), {{T(8, 30, 0), -1.5}}, NotaLunga()),
        Giorno(4, {}, {}, {}),
        Giorno(5, D(2008, 12, 31),
               {{T(7, 0, 0), 1e-3},
                {T(9, 0, 0), 2},
                {T(10, 0, 0), 3},
                {T(11, 0, 0), 4},
                {T(12, 0, 0), 5},
                {T(13, 0, 0), 6},
                {T(14, 0, 0), 7},
                {T(15, 0, 0), 8},
                {T(16, 0, 0), 9},
                {T(23, 59, 59, 999), 450.75}},
               QString(300, QChar(u'ù'))),
    };
}

void ConfrontaRighe(const std::vector<std::vector<QVariant>>& lette, const std::vector<TRiga>& attese)
{
    QCOMPARE(lette.size(), attese.size());
    for (size_t r = 0; r < attese.size(); ++r) {
        QCOMPARE(lette[r].size(), attese[r].size());
        for (size_t c = 0; c < attese[r].size(); ++c) {
            const QVariant& letto = lette[r][c];
            const QVariant& atteso = attese[r][c];
            const QByteArray dove =
                QByteArray("row " + QByteArray::number(r) + " column " + QByteArray::number(c));
            QVERIFY2(letto.isNull() == atteso.isNull(), dove);
            if (atteso.typeId() == QMetaType::Double || atteso.typeId() == QMetaType::Int)
                QVERIFY2(letto.typeId() == QMetaType::Double && letto.toDouble() == atteso.toDouble(), dove);
            else if (!atteso.isNull())
                QVERIFY2(letto == atteso,
                         QByteArray(dove + ": " + letto.toString().left(40).toUtf8()).constData());
        }
    }
}

} // namespace

class TstParadox : public QObject
{
    Q_OBJECT

private slots:
    void campioni_data();
    void campioni();
    void notaCifrata();
    void diario_data();
    void diario();
    void altriTipi();
    void danneggiati_data();
    void danneggiati();
    void fileNoteInMinuscolo();
};

void TstParadox::campioni_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("cifrata");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QStringList>("nomi");
    QTest::addColumn<std::vector<TRiga>>("righe");

    const QString memo555 = QString(QStringLiteral("01234567890").repeated(10) + u'\n').repeated(5);
    QTest::newRow("encrypted") << S("encrypted.db") << true << 850 << QStringList{S("Id"), S("Text")}
                               << std::vector<TRiga>{{qint64(1), S("Value 1")},
                                                     {qint64(2), S("Value 2")},
                                                     {qint64(3), S("Value 3")},
                                                     {qint64(4), S("Last one")}};
    QTest::newRow("encrypted, version 3.5") << S("encrypted35.db") << true << 0 << QStringList{S("A"), S("B")}
                                            << std::vector<TRiga>{{1.0, S("Test 1")}, {2.0, S("Test2")}};
    QTest::newRow("memo") << S("memo.db") << false << 850 << QStringList{S("Id"), S("MEMO")}
                          << std::vector<TRiga>{{qint64(1), memo555}, {qint64(2), S("01234567890\n")}};
    QTest::newRow("empty time") << S("time.db") << false << 1252 << QStringList{S("Time")}
                                << std::vector<TRiga>{{T(1, 0, 1)}, {QVariant()}, {T(3, 0, 3)}};
    QTest::newRow("empty date and time") << S("date7.db") << false << 850 << QStringList{S("DATE"), S("TIME")}
                                         << std::vector<TRiga>{{D(2018, 1, 1), T(10, 0, 0)},
                                                               {D(2018, 2, 1), T(10, 30, 0)},
                                                               {D(2018, 1, 2), T(9, 25, 25)},
                                                               {QVariant(), T(10, 0, 0)},
                                                               {D(2018, 1, 1), QVariant()}};
    QTest::newRow("numbers") << S("decimal.db") << false << 1252 << QStringList{S("DECIMAL")}
                             << std::vector<TRiga>{{-200.0}, {-20.0},  {-1.0}, {1.0},   {20.0},
                                                   {200.0},  {200.36}, {1.37}, {-1.387}};
}

void TstParadox::campioni()
{
    QFETCH(QString, file);
    QFETCH(bool, cifrata);
    QFETCH(int, codePage);
    QFETCH(QStringList, nomi);
    QFETCH(std::vector<TRiga>, righe);
    QVERIFY2(QFile::exists(Campione(file)), qPrintable(Campione(file) + QStringLiteral(" is missing")));

    const Paradox::TTabella tabella = Paradox::ApriTabella(Campione(file));
    QCOMPARE(tabella.cifrata, cifrata);
    QCOMPARE(tabella.codePage, codePage);
    QStringList letti;
    for (const TCampo& campo : tabella.campi)
        letti << campo.nome;
    QCOMPARE(letti, nomi);
    ConfrontaRighe(tabella.righe, righe);
}

// Both memos of the scrambled sample are long texts in blocks of their own; the record keeps the start.
void TstParadox::notaCifrata()
{
    const QByteArray tabella = Contenuto(Campione(QStringLiteral("encryptedmemo.db")));
    const QByteArray note = Contenuto(Campione(QStringLiteral("encryptedmemo.mb")));
    QVERIFY(!tabella.isEmpty() && !note.isEmpty());
    const Paradox::TTabella letta = Paradox::LeggiTabella(tabella, &note);
    QVERIFY(letta.cifrata);
    QCOMPARE(letta.codePage, 1252);
    QCOMPARE(letta.campi.size(), size_t(1));
    QCOMPARE(letta.campi[0].tipo, TTipo::Memo);
    QCOMPARE(letta.righe.size(), size_t(2));
    const QString prima = letta.righe[0][0].toString();
    const QString seconda = letta.righe[1][0].toString();
    QCOMPARE(prima.size(), 55855);
    QCOMPARE(seconda.size(), 494832);
    QVERIFY(prima.startsWith(QStringLiteral(" The PARADOX File Structure")));
    QVERIFY(seconda.startsWith(QStringLiteral("(This is stale and you may wish")));
    QVERIFY(prima.endsWith(QStringLiteral("End.\r\n")) || prima.endsWith(QStringLiteral("End.\n")) ||
            prima.trimmed().endsWith(QStringLiteral("End.")));
}

void TstParadox::diario_data()
{
    QTest::addColumn<ScrittoreParadox::TOpzioni>("opzioni");
    QTest::newRow("plain, version 7, code page 1252") << ScrittoreParadox::TOpzioni{0, 1252, 12, 2};
    QTest::newRow("scrambled, version 7, code page 1252")
        << ScrittoreParadox::TOpzioni{0x0A25E09A, 1252, 12, 2};
    QTest::newRow("scrambled, version 4, code page 850, 4 KiB blocks")
        << ScrittoreParadox::TOpzioni{0x12345678, 850, 9, 4};
    QTest::newRow("plain, version 3.5, 1 KiB blocks") << ScrittoreParadox::TOpzioni{0, 1252, 4, 1};
}

// The diary's own tables, written by the test writer, read back column by column; more rows than one
// block holds, so the chain of blocks is followed too.
void TstParadox::diario()
{
    QFETCH(ScrittoreParadox::TOpzioni, opzioni);
    std::vector<TRiga> righe = GiorniDiario();
    for (int i = 0; i < 40; ++i)
        righe.push_back(Giorno(6 + i, D(2009, 1, 1 + i % 28), {{T(7, i % 60, 0), 100.0 + i}}, {}));
    const ScrittoreParadox::TFile file =
        ScrittoreParadox::Scrivi(ScrittoreParadox::CampiDiario(), righe, opzioni);

    const Paradox::TTabella tabella = Paradox::LeggiTabella(file.tabella, &file.note);
    QCOMPARE(tabella.cifrata, opzioni.chiave != 0);
    QCOMPARE(tabella.campi.size(), size_t(23));
    QCOMPARE(tabella.campi[22].nome, QStringLiteral("Note"));
    QCOMPARE(tabella.campi[22].tipo, TTipo::Memo);
    ConfrontaRighe(tabella.righe, righe);
}

// The kinds the diary does not use, in a version 3.5 table (no code page: read as Windows Western).
void TstParadox::altriTipi()
{
    const std::vector<TCampo> campi = {{S("Testo"), TTipo::Alfa, 12},
                                       {S("Breve"), TTipo::Breve, 2},
                                       {S("Lungo"), TTipo::Lungo, 4},
                                       {S("Valuta"), TTipo::Valuta, 8},
                                       {S("Sì/No"), TTipo::Logico, 1}};
    const std::vector<TRiga> righe = {{S("perché"), qint64(-3), qint64(100000), 2.5, true},
                                      {QVariant(), qint64(0), qint64(-1), QVariant(), false}};
    const ScrittoreParadox::TFile file = ScrittoreParadox::Scrivi(campi, righe, {0x12345678, 1252, 4, 1});
    const Paradox::TTabella tabella = Paradox::LeggiTabella(file.tabella, nullptr);
    QCOMPARE(tabella.codePage, 0);
    QCOMPARE(tabella.campi[4].nome, S("Sì/No"));
    QCOMPARE(tabella.righe.size(), size_t(2));
    QCOMPARE(tabella.righe[0][0], QVariant(S("perché")));
    QCOMPARE(tabella.righe[0][1], QVariant(qint64(-3)));
    QCOMPARE(tabella.righe[0][2], QVariant(qint64(100000)));
    QCOMPARE(tabella.righe[0][3], QVariant(2.5));
    QCOMPARE(tabella.righe[0][4], QVariant(true));
    QVERIFY(tabella.righe[1][0].isNull() && tabella.righe[1][3].isNull());
    QCOMPARE(tabella.righe[1][1], QVariant(qint64(0)));
    QCOMPARE(tabella.righe[1][2], QVariant(qint64(-1)));
    QCOMPARE(tabella.righe[1][4], QVariant(false));
}

void TstParadox::danneggiati_data()
{
    QTest::addColumn<bool>("cifrata");
    QTest::addColumn<TModifica>("modifica");
    QTest::addColumn<QString>("messaggio");

    const auto u16 = [](qsizetype pos, quint16 v) {
        return TModifica([=](QByteArray& t, QByteArray&) {
            t[pos] = char(v);
            t[pos + 1] = char(v >> 8);
        });
    };
    // The first record's memo length: after the block's 6 bytes, 128 bytes of fields, the memo's one-byte
    // start and its place.
    const qsizetype lunghezzaNota = 0x800 + 6 + 128 + 1 + 4;

    for (bool cifrata : {false, true}) {
        QTest::newRow(Riga("empty file", cifrata))
            << cifrata << TModifica([](QByteArray& t, QByteArray&) { t.clear(); })
            << S("file danneggiato: intestazione incompleta");
        QTest::newRow(Riga("truncated header", cifrata))
            << cifrata << TModifica([](QByteArray& t, QByteArray&) { t.truncate(0x60); })
            << S("file danneggiato: intestazione incompleta");
        QTest::newRow(Riga("truncated field names", cifrata))
            << cifrata << TModifica([](QByteArray& t, QByteArray&) { t.truncate(0x200); })
            << S("file danneggiato: dimensione dell'intestazione non valida (2048)");
        QTest::newRow(Riga("truncated data block", cifrata))
            << cifrata << TModifica([](QByteArray& t, QByteArray&) { t.chop(100); })
            << S("file danneggiato: il blocco 4 è oltre la fine del file");
        QTest::newRow(Riga("header counts a row more", cifrata))
            << cifrata << u16(0x06, 46)
            << S("file danneggiato: l'intestazione dichiara 46 righe, i blocchi ne contengono 45");
        QTest::newRow(Riga("header counts no block", cifrata))
            << cifrata << u16(0x0C, 0)
            << S("file danneggiato: l'intestazione dichiara 45 righe, i blocchi ne contengono 0");
        QTest::newRow(Riga("first block past the end", cifrata))
            << cifrata
            << TModifica([](QByteArray& t, QByteArray&) { t[0x0C] = char(200), t[0x0E] = char(200); })
            << S("file danneggiato: il blocco 200 è oltre la fine del file");
        QTest::newRow(Riga("header size past the end", cifrata))
            << cifrata << u16(0x02, 0xF000)
            << S("file danneggiato: dimensione dell'intestazione non valida (61440)");
        QTest::newRow(Riga("record size unlike the fields", cifrata))
            << cifrata << u16(0x00, 140)
            << S("file danneggiato: i campi non corrispondono alla dimensione dei record");
        QTest::newRow(Riga("record larger than a block", cifrata))
            << cifrata << u16(0x00, 4000) << S("file danneggiato: dimensione dei record non valida (4000)");
        QTest::newRow(Riga("no fields", cifrata))
            << cifrata << u16(0x21, 0) << S("file danneggiato: numero di campi non valido (0)");
        QTest::newRow(Riga("unknown field kind", cifrata))
            << cifrata << u16(0x78 + 2 * 22, 0x0B30)
            << S("file danneggiato: il campo 23 è di un tipo sconosciuto (48)");
        QTest::newRow(Riga("blocks of 32 KiB", cifrata))
            << cifrata << TModifica([](QByteArray& t, QByteArray&) { t[0x05] = 32; })
            << S("file danneggiato: il blocco 1 è oltre la fine del file");
        QTest::newRow(Riga("index file", cifrata))
            << cifrata << TModifica([](QByteArray& t, QByteArray&) { t[0x04] = 1; })
            << S("file danneggiato: non è un file di dati (tipo 1)");
        QTest::newRow(Riga("memo file missing", cifrata))
            << cifrata << TModifica([](QByteArray&, QByteArray& n) { n = QByteArray("\xFF"); })
            << S("file delle note mancante");
        QTest::newRow(Riga("memo file empty", cifrata))
            << cifrata << TModifica([](QByteArray&, QByteArray& n) { n.clear(); })
            << S("file delle note danneggiato: file vuoto");
        QTest::newRow(Riga("memo file truncated", cifrata))
            << cifrata << TModifica([](QByteArray&, QByteArray& n) { n.truncate(4096 + 300); })
            << S("file delle note danneggiato: un blocco di nota esce dal file");
    }
    QTest::newRow("chain of blocks in a loop")
        << false << TModifica([](QByteArray& t, QByteArray&) { t[0x800 + 2 * 0x800] = 1; })
        << S("file danneggiato: la catena dei blocchi non è valida");
    QTest::newRow("block holding more than it can") << false << TModifica([](QByteArray& t, QByteArray&) {
        t[0x800 + 4] = char(0x7F), t[0x800 + 5] = 0x7F;
    }) << S("file danneggiato: il blocco 1 dichiara troppi record");
    QTest::newRow("memo longer than its block")
        << false << TModifica([=](QByteArray& t, QByteArray&) { t[lunghezzaNota + 1] = 0x7F; })
        << S("file delle note danneggiato: la lunghezza di una nota non corrisponde al suo blocco");
    QTest::newRow("memo pointing at the header") << false << TModifica([=](QByteArray& t, QByteArray&) {
        t.replace(lunghezzaNota - 4, 4, QByteArray(4, '\0'));
    }) << S("file delle note danneggiato: una nota rimanda all'intestazione");
}

// A damaged file is a clear message, never a crash or a read outside the bytes (the sanitized build
// checks the latter).
void TstParadox::danneggiati()
{
    QFETCH(bool, cifrata);
    QFETCH(TModifica, modifica);
    QFETCH(QString, messaggio);
    std::vector<TRiga> righe = GiorniDiario();
    for (int i = 0; i < 40; ++i)
        righe.push_back(Giorno(6 + i, D(2009, 1, 1 + i % 28), {{T(7, 0, 0), 100.0 + i}}, {}));
    // The third row's note is a long one, so its place is in the record.
    std::swap(righe[0], righe[2]);
    ScrittoreParadox::TFile file = ScrittoreParadox::Scrivi(ScrittoreParadox::CampiDiario(), righe,
                                                            {cifrata ? 0x0A25E09Au : 0u, 1252, 12, 2});
    modifica(file.tabella, file.note);
    const bool senzaNote = file.note == QByteArray("\xFF");
    try {
        Paradox::LeggiTabella(file.tabella, senzaNote ? nullptr : &file.note);
        QFAIL("read a damaged table");
    } catch (const Paradox::EFileParadox& e) {
        QCOMPARE(e.Messaggio(), messaggio);
    }
}

// The memo file is found whatever the case of its extension, and reading changes neither file.
void TstParadox::fileNoteInMinuscolo()
{
    QTemporaryDir cartella;
    const ScrittoreParadox::TFile file =
        ScrittoreParadox::Scrivi(ScrittoreParadox::CampiDiario(), GiorniDiario(), {0x0A25E09A, 1252, 12, 2});
    ScrittoreParadox::ScriviFile(file, cartella.path(), QStringLiteral("nortav.db"));
    QVERIFY(QFile::rename(cartella.filePath(QStringLiteral("nortav.MB")),
                          cartella.filePath(QStringLiteral("nortav.mb"))));
    const Paradox::TTabella tabella = Paradox::ApriTabella(cartella.filePath(QStringLiteral("nortav.db")));
    ConfrontaRighe(tabella.righe, GiorniDiario());
    QCOMPARE(Contenuto(cartella.filePath(QStringLiteral("nortav.db"))), file.tabella);
    QCOMPARE(Contenuto(cartella.filePath(QStringLiteral("nortav.mb"))), file.note);
}

QTEST_GUILESS_MAIN(TstParadox)
#include "tst_paradox.moc"
