// The CSV files of the diary: the RFC 4180 reader and writer, the export layout, the checks of an import
// and its round trip through the year archives.

#include "ExchangeSupport.h"

#include "exchange/Csv.h"
#include "exchange/DiarioCsv.h"
#include "exchange/ImportaCsv.h"

#include <QApplication>

using namespace DiarioCsv;

namespace
{

// Records as "field|field" lines, an error as "!<line>: <reason>".
QStringList Leggi(const QString& testo, QChar delimitatore)
{
    QStringList righe;
    Csv::TLettore lettore(testo, delimitatore);
    Csv::TRecord record;
    while (lettore.Prossimo(record))
        righe << (record.errore.isEmpty() ? record.campi.join(u'|')
                                          : QStringLiteral("!%1: %2").arg(record.riga).arg(record.errore));
    return righe;
}

QString Rifiuti(const TEsameCsv& esame)
{
    QStringList testi;
    for (const TRifiuto& r : esame.rifiuti)
        testi << QStringLiteral("%1: %2").arg(r.riga).arg(r.motivo);
    return testi.join(u'\n');
}

QByteArray Export(const QStringList& righe)
{
    return (Intestazione().join(u';') + QStringLiteral("\r\n") + righe.join(QStringLiteral("\r\n"))).toUtf8();
}

// A row of the export layout with the given date, first time and value, and note.
QString RigaGiorno(const char* data, const char* ora, const char* valore, const char* note = "")
{
    QStringList campi{QString::fromUtf8(data), QString::fromUtf8(ora), QString::fromUtf8(valore)};
    while (campi.size() < 21)
        campi << QString();
    return (campi << QString::fromUtf8(note)).join(u';');
}

} // namespace

class TstCsv : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void reader_data();
    void reader();
    void writerRoundTrip();
    void decoding_data();
    void decoding();
    void exportText_data();
    void exportText();

    void refusedFiles_data();
    void refusedFiles();
    void refusedLines_data();
    void refusedLines();
    void readingsList_data();
    void readingsList();
    void refusedListBeyondTwenty();

    void importRoundTrip_data();
    void importRoundTrip();
};

void TstCsv::init()
{
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

void TstCsv::reader_data()
{
    QTest::addColumn<QString>("testo");
    QTest::addColumn<QString>("delimitatore");
    QTest::addColumn<QStringList>("attesi");
    QTest::newRow("plain, CRLF") << QStringLiteral("a;b\r\nc;d\r\n") << QStringLiteral(";")
                                 << QStringList{QStringLiteral("a|b"), QStringLiteral("c|d")};
    QTest::newRow("LF, no final line end, empty fields")
        << QStringLiteral("a,,\n,b") << QStringLiteral(",")
        << QStringList{QStringLiteral("a||"), QStringLiteral("|b")};
    QTest::newRow("quoted delimiter, doubled quote, line breaks")
        << QStringLiteral("\"x;y\";\"he said \"\"hi\"\"\";\"1\r\n2\n3\"\r\nnext") << QStringLiteral(";")
        << QStringList{QStringLiteral("x;y|he said \"hi\"|1\r\n2\n3"), QStringLiteral("next")};
    QTest::newRow("a break inside quotes counts its line")
        << QStringLiteral("\"a\nb\"\nc\"d\nok") << QStringLiteral(",")
        << QStringList{QStringLiteral("a\nb"),
                       QStringLiteral("!3: virgolette dentro un campo che non ne è racchiuso"),
                       QStringLiteral("ok")};
    QTest::newRow("text after a closing quote, then the next line reads")
        << QStringLiteral("\"a\"b;c\nd") << QStringLiteral(";")
        << QStringList{QStringLiteral("!1: testo dopo le virgolette di chiusura di un campo"),
                       QStringLiteral("d")};
    QTest::newRow("quote never closed")
        << QStringLiteral("a\n\"b;c\nd") << QStringLiteral(";")
        << QStringList{QStringLiteral("a"), QStringLiteral("!2: virgolette non chiuse")};
}

void TstCsv::reader()
{
    QFETCH(QString, testo);
    QFETCH(QString, delimitatore);
    QFETCH(QStringList, attesi);
    QCOMPARE(Leggi(testo, delimitatore[0]), attesi);
}

void TstCsv::writerRoundTrip()
{
    const QStringList campi{QString(),
                            QStringLiteral("a;b"),
                            QStringLiteral("a,b"),
                            QStringLiteral("\"q\""),
                            QStringLiteral("r1\r\nr2\nr3\r"),
                            QStringLiteral(" spazi "),
                            QStringLiteral("è")};
    for (QChar delimitatore : {u';', u','}) {
        const QString riga = Csv::Riga(campi, delimitatore);
        QVERIFY(riga.endsWith(QStringLiteral("\r\n")));
        QCOMPARE(Leggi(riga, delimitatore), QStringList{campi.join(u'|')});
    }
    QCOMPARE(Csv::Riga({QStringLiteral("a,b"), QStringLiteral("c")}, u';'), QStringLiteral("a,b;c\r\n"));
}

void TstCsv::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("atteso"); // "!" + error when refused
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xEF\xBB\xBF"
                                                                "caff\xC3\xA8")
                                                  << QStringLiteral("caffè");
    QTest::newRow("Windows-1252") << QByteArray("caff\xE8 \x80") << QStringLiteral("caffè €");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("!IL FILE È VUOTO");
    QTest::newRow("only a byte-order mark and blanks")
        << QByteArray("\xEF\xBB\xBF \r\n") << QStringLiteral("!IL FILE È VUOTO");
    QTest::newRow("a zero byte") << QByteArray("data\0ora", 8)
                                 << QStringLiteral("!IL FILE NON È UN FILE DI TESTO");
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n")
                               << QStringLiteral("!IL FILE NON È UN FILE DI TESTO");
    QTest::newRow("neither UTF-8 nor Windows-1252")
        << QByteArray("a\x81\xC3") << QStringLiteral("!IL FILE NON È IN UTF-8 NÉ IN WINDOWS-1252");
}

void TstCsv::decoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, atteso);
    try {
        QCOMPARE(Csv::DecodificaTesto(bytes), atteso);
    } catch (const ECsvError& error) {
        QCOMPARE(u'!' + error.Message(), atteso);
    }
}

void TstCsv::exportText_data()
{
    QTest::addColumn<bool>("excel");
    QTest::addColumn<QByteArray>("inizio");
    QTest::addColumn<QByteArray>("riga");
    QTest::newRow("Excel") << true
                           << QByteArray("\xEF\xBB\xBF"
                                         "Data;ORACont01;Val01;ORACont02;Val02;")
                           << QByteArray("2024-02-29;07:05:00;123,456789012345;;;13:00:30;1500;;;;;;;;;;;;;;;"
                                         "\"a; \"\"b\"\"\r\nc\"\r\n");
    QTest::newRow("standard") << false << QByteArray("Data,ORACont01,Val01,ORACont02,Val02,")
                              << QByteArray(
                                     "2024-02-29,07:05:00,123.456789012345,,,13:00:30,1500,,,,,,,,,,,,,,,"
                                     "\"a; \"\"b\"\"\r\nc\"\r\n");
}

// Header, byte-order mark, decimal separator, no group separator, empty cells, quoted note, CRLF.
void TstCsv::exportText()
{
    QFETCH(bool, excel);
    QFETCH(QByteArray, inizio);
    QFETCH(QByteArray, riga);
    TGiornoDiario giorno;
    giorno.data = QDate(2024, 2, 29);
    giorno.ore[0] = QTime(7, 5);
    giorno.valori[0] = 123.456789012345;
    giorno.ore[2] = QTime(13, 0, 30);
    giorno.valori[2] = 1500;
    giorno.note = QStringLiteral("a; \"b\"\r\nc");
    const QByteArray testo = TestoCsv({giorno}, excel ? FormatoExcel() : FormatoStandard());
    QVERIFY(testo.startsWith(inizio));
    const QList<QByteArray> righe = testo.split('\n');
    QVERIFY(righe[0].endsWith(QByteArray(excel ? "Val10;Note\r" : "Val10,Note\r")));
    QCOMPARE(testo.mid(testo.indexOf("\r\n") + 2), riga);
}

void TstCsv::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errore");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("IL FILE È VUOTO");
    QTest::newRow("binary") << QByteArray("PK\x03\x04\x14\0\0\0", 8)
                            << QStringLiteral("IL FILE NON È UN FILE DI TESTO");
    QTest::newRow("another program's header")
        << QByteArray("Date,Time,Glucose,Carbs\r\n2024-01-01,07:00,100,20\r\n")
        << QStringLiteral(
               "INTESTAZIONE NON RICONOSCIUTA: il file non è un'esportazione del diario né un elenco di "
               "letture (data, ora, valore)");
    QByteArray righe;
    for (int i = 0; i <= MaxRighe; ++i)
        righe += "2024-01-01;07:00;100\n";
    QTest::newRow("too many lines") << righe << QStringLiteral("IL FILE HA TROPPE RIGHE (PIÙ DI 50.000)");
    QTest::newRow("a 10 MB line") << "data;ora;valore\n2024-01-01;07:00;" + QByteArray(10 << 20, '1')
                                  << QStringLiteral("LA RIGA 2 È TROPPO LUNGA");
    QTest::newRow("beyond 32 MB") << QByteArray(MaxByte + 1, 'a')
                                  << QStringLiteral("IL FILE È TROPPO GRANDE");
}

void TstCsv::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errore);
    try {
        EsaminaCsv(bytes);
        QFAIL("the file was taken");
    } catch (const ECsvError& error) {
        QCOMPARE(error.Message(), errore);
    }
}

void TstCsv::refusedLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("giorni");
    QTest::addColumn<QString>("rifiuti");
    QTest::newRow("value no number") << Export({RigaGiorno("2024-01-01", "07:00", "1O0")}) << 0
                                     << QStringLiteral("2: valore non numerico: '1O0'");
    QTest::newRow("a group separator") << Export({RigaGiorno("2024-01-01", "07:00", "1.500,5")}) << 0
                                       << QStringLiteral("2: valore non numerico: '1.500,5'");
    QTest::newRow("date that does not exist") << Export({RigaGiorno("2023-02-29", "07:00", "100")}) << 0
                                              << QStringLiteral("2: data non valida: '2023-02-29'");
    QTest::newRow("day and month without a year") << Export({RigaGiorno("01/02", "07:00", "100")}) << 0
                                                  << QStringLiteral("2: data non valida: '01/02'");
    QTest::newRow("time out of range") << Export({RigaGiorno("2024-01-01", "24:00", "100")}) << 0
                                       << QStringLiteral("2: ora non valida: '24:00'");
    QTest::newRow("missing field, good line after")
        << Export({QStringLiteral("2024-01-01;07:00;100"), RigaGiorno("2024-01-02", "07:00", "100")}) << 1
        << QStringLiteral("2: 3 campi invece di 22");
    QTest::newRow("blank lines are no lines")
        << Export({QString(), RigaGiorno("2024-01-02", "", "", "x"), QString()}) << 1 << QString();
    QTest::newRow("list: minutes 61, infinite value")
        << QByteArray("2024-01-01;07:61;100\r\n2024-01-01;08:00;inf\r\n2024-01-01;09:00;95\r\n") << 1
        << QStringLiteral("1: ora non valida: '07:61'\n2: valore non numerico: 'inf'");
}

// Lines are refused one by one with their number and reason; the others stay.
void TstCsv::refusedLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, giorni);
    QFETCH(QString, rifiuti);
    const TEsameCsv esame = EsaminaCsv(bytes);
    QCOMPARE(int(esame.giorni.size()), giorni);
    QCOMPARE(Rifiuti(esame), rifiuti);
}

void TstCsv::readingsList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("semicolon, header, decimal comma, short dates") << QByteArray(
        "Data;Ora;Valore\r\n02/01/2024;13:00;110,5\r\n2024-01-02;07:00:30;95\r\n01/01/24;20:00;130\r\n");
    QTest::newRow("comma, no header, decimal point")
        << QByteArray("2024-01-02,13:00,110.5\n2024-01-02,7:00:30,95\n2024-01-01,20:00,130\n");
}

// A date's readings fill its checks in time order, whatever the file's order or layout.
void TstCsv::readingsList()
{
    QFETCH(QByteArray, bytes);
    const TEsameCsv esame = EsaminaCsv(bytes);
    QCOMPARE(Rifiuti(esame), QString());
    QCOMPARE(int(esame.giorni.size()), 2);
    const TGiornoDiario& primo = esame.giorni[0];
    QCOMPARE(primo.data, QDate(2024, 1, 1));
    QCOMPARE(primo.valori[0], 130.0);
    QVERIFY(!primo.valori[1]);
    const TGiornoDiario& secondo = esame.giorni[1];
    QCOMPARE(secondo.data, QDate(2024, 1, 2));
    QCOMPARE(secondo.ore[0], QTime(7, 0, 30));
    QCOMPARE(secondo.valori[0], 95.0);
    QCOMPARE(secondo.ore[1], QTime(13, 0));
    QCOMPARE(secondo.valori[1], 110.5);
}

// An eleventh reading of a date refuses its line; the summary lists twenty refusals and counts the rest.
void TstCsv::refusedListBeyondTwenty()
{
    QByteArray bytes("data,ora,valore\n");
    for (int i = 0; i < 11; ++i)
        bytes += QStringLiteral("2024-03-01,%1:00,%2\n").arg(20 - i).arg(100 + i).toUtf8();
    for (int i = 0; i < 24; ++i)
        bytes += "2024-03-02,07:00,x\n";
    const TEsameCsv esame = EsaminaCsv(bytes);
    QCOMPARE(int(esame.giorni.size()), 1);
    QCOMPARE(esame.giorni[0].ore[0], QTime(11, 0));
    QCOMPARE(esame.giorni[0].ore[9], QTime(20, 0));
    QCOMPARE(esame.rifiuti[0].riga, qsizetype(12));
    QCOMPARE(esame.rifiuti[0].motivo, QStringLiteral("più di 10 letture il 2024-03-01"));

    TPianoImport piano;
    piano.rifiuti = esame.rifiuti;
    const QStringList righe = ImportaCsv::Riepilogo(piano).split(u'\n');
    QCOMPARE(righe[2], QStringLiteral("Righe rifiutate: 25"));
    QCOMPARE(righe.size(), 3 + 20 + 1);
    QCOMPARE(righe.last(), QStringLiteral("  ... e altre 5"));
}

void TstCsv::importRoundTrip_data()
{
    QTest::addColumn<bool>("excel");
    QTest::newRow("Excel") << true;
    QTest::newRow("standard") << false;
}

// Days of two years out to a file and into an empty data root: the same rows, every column; once more,
// every day is skipped as already stored.
void TstCsv::importRoundTrip()
{
    QFETCH(bool, excel);
    TAmbiente ambiente;
    std::vector<TGiornoDiario> giorni = GiorniDiProva(QDate(2010, 12, 20), 30);
    giorni.push_back(giorni[3]); // two identical days stay two days
    const QString file = ambiente.Home->Path() + QStringLiteral("/giorni.csv");
    ScriviCsv(file, giorni, excel ? FormatoExcel() : FormatoStandard());

    TPianoImport piano = ImportaCsv::PreparaImport(file);
    QCOMPARE(piano.rifiuti.size(), size_t(0));
    QCOMPARE(piano.anniDaCreare, QList<int>{2011});
    QVERIFY(piano.nuovi == giorni);
    ImportaCsv::EseguiImport(piano);
    std::vector<TGiornoDiario> letti = ScritturaArchivi::LeggiGiorni(ScritturaArchivi::TabellaAnno(2010));
    const std::vector<TGiornoDiario> del2011 =
        ScritturaArchivi::LeggiGiorni(ScritturaArchivi::TabellaAnno(2011));
    letti.insert(letti.end(), del2011.begin(), del2011.end());
    std::vector<TGiornoDiario> attesi = giorni;
    std::stable_partition(attesi.begin(), attesi.end(),
                          [](const TGiornoDiario& g) { return g.data.year() == 2010; });
    QVERIFY(letti == attesi);

    piano = ImportaCsv::PreparaImport(file);
    QCOMPARE(piano.nuovi.size(), size_t(0));
    QCOMPARE(piano.identici, qsizetype(giorni.size()));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TstCsv test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_csv.moc"
