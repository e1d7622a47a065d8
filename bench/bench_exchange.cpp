// The CSV export and import of ten full years (3,650 days, five readings a day, a note now and then)
// against bare SQLCipher work on the same rows, in one run:
// - Export: every archive read through the archive reader and the file written, against each archive
//   opened, keyed and read with one SELECT;
// - Import: the file checked, compared with the stored days and written into ten empty protected
//   archives in one transaction, against each archive opened, keyed and filled in one transaction.

#include "bench/BenchSupport.h"
#include "exchange/EsportaCsv.h"
#include "exchange/ImportaCsv.h"
#include "tests/ExchangeSupport.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QApplication>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace
{

constexpr int Anni = 10;
constexpr int PrimoAnno = 2000;
constexpr int Rounds = 7;

sqlite3* ApriProtetta(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = TablePassword.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_busy_timeout(db, 2000);
    sqlite3_exec(db, "PRAGMA synchronous=EXTRA", nullptr, nullptr, nullptr);
    return db;
}

void Controlla(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Every archive opened and keyed, all its rows read, every column touched; returns the rows read.
qsizetype LetturaNuda()
{
    qsizetype righe = 0;
    for (int anno = PrimoAnno; anno < PrimoAnno + Anni; ++anno) {
        sqlite3* db = ApriProtetta(ScritturaArchivi::TabellaAnno(anno));
        sqlite3_stmt* stmt = nullptr;
        Controlla(
            db, sqlite3_prepare_v2(db, "SELECT * FROM TableRows ORDER BY Data, _rowid_", -1, &stmt, nullptr));
        double somma = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                somma += sqlite3_column_bytes(stmt, c);
            ++righe;
        }
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
        if (somma < 0)
            return -1;
    }
    return righe;
}

// Every archive opened and keyed, its days inserted in one transaction.
void ScritturaNuda(const std::vector<TGiornoDiario>& giorni)
{
    QByteArray sql = "INSERT INTO TableRows (Data";
    for (int i = 1; i <= 10; ++i)
        sql += QStringLiteral(", ORACont%1, Val%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    sql += ", Note) VALUES (?" + QByteArray(", ?").repeated(21) + ")";
    for (int anno = PrimoAnno; anno < PrimoAnno + Anni; ++anno) {
        sqlite3* db = ApriProtetta(ScritturaArchivi::TabellaAnno(anno));
        sqlite3_stmt* stmt = nullptr;
        Controlla(db, sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr));
        Controlla(db, sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
        for (const TGiornoDiario& g : giorni) {
            if (g.data.year() != anno)
                continue;
            const QByteArray data = g.data.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 1, data.constData(), -1, SQLITE_TRANSIENT);
            for (int i = 0; i < 10; ++i) {
                const QByteArray ora = g.ore[i].toString(QStringLiteral("HH:mm:ss")).toUtf8();
                g.ore[i].isNull() ? sqlite3_bind_null(stmt, 2 + 2 * i)
                                  : sqlite3_bind_text(stmt, 2 + 2 * i, ora.constData(), -1, SQLITE_TRANSIENT);
                g.valori[i] ? sqlite3_bind_double(stmt, 3 + 2 * i, *g.valori[i])
                            : sqlite3_bind_null(stmt, 3 + 2 * i);
            }
            const QByteArray note = g.note.toUtf8();
            g.note.isEmpty() ? sqlite3_bind_null(stmt, 22)
                             : sqlite3_bind_text(stmt, 22, note.constData(), -1, SQLITE_TRANSIENT);
            Controlla(db, sqlite3_step(stmt));
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        Controlla(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
        sqlite3_close_v2(db);
    }
}

// Ten years of days: five readings each (ten now and then), a note on some.
std::vector<TGiornoDiario> DieciAnni()
{
    std::vector<TGiornoDiario> giorni;
    for (QDate d(PrimoAnno, 1, 1); d.year() < PrimoAnno + Anni; d = d.addDays(1)) {
        TGiornoDiario g = GiornoDiProva(d, 5 + int(d.toJulianDay() % 7 == 0) * 5);
        giorni.push_back(g);
    }
    return giorni;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    TAmbiente ambiente;

    const std::vector<TGiornoDiario> giorni = DieciAnni();
    QByteArray vuota; // an empty protected table, copied into each year before an import round
    ScritturaArchivi::CreaArchivioAnno(PrimoAnno);
    {
        QFile file(ScritturaArchivi::TabellaAnno(PrimoAnno));
        file.open(QIODevice::ReadOnly);
        vuota = file.readAll();
    }
    const auto svuota = [&] {
        for (int anno = PrimoAnno; anno < PrimoAnno + Anni; ++anno) {
            QDir().mkpath(ScritturaArchivi::CartellaAnno(anno));
            QFile file(ScritturaArchivi::TabellaAnno(anno));
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(vuota);
        }
    };
    svuota();
    ScritturaArchivi::AggiungiGiorni(giorni);

    const QString csv = ambiente.Home->Path() + QStringLiteral("/dieci.csv");
    const QDate dal(PrimoAnno, 1, 1);
    const QDate al(PrimoAnno + Anni - 1, 12, 31);
    TEsitoEsportazione esito;
    const auto esporta = [&] { esito = EsportaCsv::Esporta(csv, dal, al, DiarioCsv::FormatoExcel()); };
    qsizetype lette = 0;
    esporta();
    lette = LetturaNuda();
    if (esito.giorni != qsizetype(giorni.size()) || lette != esito.giorni) {
        std::fprintf(stderr, "set-up failed: %lld exported, %lld read\n", qlonglong(esito.giorni),
                     qlonglong(lette));
        return 1;
    }
    std::vector<double> exportTimes, readTimes;
    for (int i = 0; i < Rounds; ++i) {
        exportTimes.push_back(TimeMs(esporta));
        readTimes.push_back(TimeMs([&] { lette = LetturaNuda(); }));
    }

    std::vector<double> importTimes, insertTimes;
    qsizetype importati = 0;
    for (int i = 0; i < Rounds; ++i) {
        svuota();
        importTimes.push_back(TimeMs([&] {
            const TPianoImport piano = ImportaCsv::PreparaImport(csv);
            ImportaCsv::EseguiImport(piano);
            importati = qsizetype(piano.nuovi.size());
        }));
        svuota();
        insertTimes.push_back(TimeMs([&] { ScritturaNuda(giorni); }));
    }
    if (importati != qsizetype(giorni.size()) || !ambiente.Messages.Errors().isEmpty()) {
        std::fprintf(stderr, "import failed: %lld days %s\n", qlonglong(importati),
                     qPrintable(ambiente.Messages.Errors().join(u'\n')));
        return 1;
    }

    std::printf("Export and import of %d years (%lld days) against bare SQLCipher reads and inserts\n", Anni,
                qlonglong(giorni.size()));
    PrintStats("CSV export", exportTimes, "ms");
    PrintStats("bare reads", readTimes, "ms");
    PrintRatio("Export", exportTimes, readTimes, 2);
    PrintStats("CSV import", importTimes, "ms");
    PrintStats("bare inserts", insertTimes, "ms");
    PrintRatio("Import", importTimes, insertTimes, 2);
    return 0;
}
