// The report: its figures for 90 days with ten year archives present (every archive opened and read,
// then the statistics) against bare SQLCipher reads of the same rows; and the PDF of one full year
// against the PDF of 30 days, both with ten readings a day.

#include "bench/BenchSupport.h"
#include "data/EngineStore.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"
#include "report/DocumentoRiepilogo.h"
#include "report/F_Riepilogo.h"
#include "settings/ZepDll.h"
#include "tests/TestSupport.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace
{

constexpr int Repetitions = 11;
constexpr int FirstYear = 2017;
constexpr int Years = 10;
const QString TableFile = QStringLiteral("Nortav.DB");

double Value(int day, int check)
{
    return 60.0 + (day * 7 + check * 13) % 200 + 0.5;
}

void Exec(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// A protected archive of one row a day of the year, ten checks each.
void BuildArchive(const QString& folder, int year)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + TableFile;
    const auto create = std::get<TCreateTable>(ParseStatement(u"CREATE TABLE \"" + TableFile + SchemaDiario));
    EngineStore::CreateTableFile(path, create.columns);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    Exec(db, "BEGIN");
    sqlite3_stmt* stmt = nullptr;
    QByteArray sql = "INSERT INTO TableRows (Data";
    for (int k = 1; k <= 10; ++k)
        sql += QStringLiteral(", ORACont%1, Val%1").arg(k, 2, 10, QLatin1Char('0')).toLatin1();
    sql += ") VALUES (?" + QByteArray(", ?").repeated(20) + ")";
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1)) {
        const QByteArray date = day.toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(stmt, 1, date.constData(), -1, SQLITE_TRANSIENT);
        for (int k = 0; k < 10; ++k) {
            const QByteArray time = QTime(6 + k, 30).toString(QStringLiteral("HH:mm:ss")).toLatin1();
            sqlite3_bind_text(stmt, 2 + 2 * k, time.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(stmt, 3 + 2 * k, Value(day.dayOfYear(), k));
        }
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    Exec(db, "COMMIT");
    sqlite3_close_v2(db);
    EngineStore::ProtectTableFile(path, TablePassword, {});
}

// Every archive opened with the key, the period's rows stepped with all their columns, closed again.
int BareRead(const QString& root, QDate dal, QDate al)
{
    const QByteArray from = dal.toString(Qt::ISODate).toLatin1();
    const QByteArray to = al.toString(Qt::ISODate).toLatin1();
    const QByteArray key = TablePassword.toUtf8();
    int rows = 0;
    double sink = 0;
    for (int y = FirstYear; y < FirstYear + Years; ++y) {
        sqlite3* db = nullptr;
        const QString path = root + QStringLiteral("/%1/").arg(y) + TableFile;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_key(db, key.constData(), int(key.size()));
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT * FROM TableRows WHERE Data >= ?1 AND Data <= ?2 ORDER BY Data, _rowid_",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, from.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, to.constData(), -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                sink += sqlite3_column_type(stmt, c) == SQLITE_FLOAT ? sqlite3_column_double(stmt, c)
                                                                     : sqlite3_column_bytes(stmt, c);
            ++rows;
        }
        sqlite3_finalize(stmt);
        sqlite3_close_v2(db);
    }
    return sink > 0 ? rows : -rows;
}

// The document's data for `days` days of ten readings, without any file.
TDatiRiepilogo Document(int days)
{
    TDatiRiepilogo dati;
    const QDate first(2026, 1, 1);
    for (int d = 0; d < days; ++d) {
        LetturaArchivi::TRigaArchivio row{QStringLiteral("2026"),
                                          QVariantList(LetturaArchivi::NumeroColonne)};
        row.Valori[1] = first.addDays(d);
        for (int k = 0; k < 10; ++k) {
            row.Valori[ColonnaOra(k)] = QTime(6 + k, 30);
            row.Valori[ColonnaValore(k)] = Value(d, k);
        }
        dati.Righe.push_back(row);
    }
    dati.Cifre = CalcolaRiepilogo(dati.Righe, first, first.addDays(days - 1), TObiettivo());
    dati.Creato = QDateTime::currentDateTime();
    return dati;
}

void BenchFigures(const QString& root)
{
    for (int y = FirstYear; y < FirstYear + Years; ++y)
        BuildArchive(root + QStringLiteral("/%1").arg(y), y);
    ScriviReg(ChiaveReg.toUtf8().constData(), "PathDatiGen", (root + u'/').toUtf8().constData());
    ScriviReg(ChiaveReg.toUtf8().constData(), "DBNortav", TableFile.toUtf8().constData());
    const QDate today = QDate::currentDate();
    // Two 90-day periods of the same length in turn, so every change reads the archives again.
    const QDate ends[] = {QDate(2026, 6, 30), QDate(2026, 7, 1)};
    std::vector<double> opening, change, bareOpening, bareChange;
    int readings = 0;
    int bareRows = 0;
    for (int i = 0; i < Repetitions; ++i) {
        std::unique_ptr<TFRiepilogo> window;
        opening.push_back(TimeMs([&] { window = std::make_unique<TFRiepilogo>(); }));
        readings += window->Dati().Cifre.Misurazioni();
        bareOpening.push_back(
            TimeMs([&] { bareRows += std::abs(BareRead(root, today.addDays(-89), today)); }));
        const QDate end = ends[i % 2];
        change.push_back(TimeMs([&] {
            window->findChild<QDateEdit*>(QStringLiteral("Al"))->setDate(end);
            window->findChild<QDateEdit*>(QStringLiteral("Dal"))->setDate(end.addDays(-89));
            window->DalAlChange();
        }));
        readings += window->Dati().Cifre.Misurazioni();
        bareChange.push_back(TimeMs([&] { bareRows += std::abs(BareRead(root, end.addDays(-89), end)); }));
    }
    if (readings != 2 * Repetitions * 900 || bareRows != 2 * Repetitions * 90) {
        std::fprintf(stderr, "set-up failed: %d readings, %d bare rows\n", readings, bareRows);
        std::exit(1);
    }
    std::printf(
        "Report: figures of 90 days with %d year archives against bare SQLCipher reads of the same rows\n"
        "(every archive opened, keyed and read); first the window's opening, then a new period\n",
        Years);
    PrintStats("window opening", opening, "ms");
    PrintStats("bare reads", bareOpening, "ms");
    PrintRatio("Report", opening, bareOpening, 1.5);
    PrintStats("new period", change, "ms");
    PrintStats("bare reads", bareChange, "ms");
    PrintRatio("Period", change, bareChange, 1.5);
}

void BenchPdf(const QString& folder)
{
    const TDatiRiepilogo year = Document(365);
    const TDatiRiepilogo month = Document(30);
    std::vector<double> yearTimes;
    std::vector<double> monthTimes;
    for (int i = 0; i < Repetitions; ++i) {
        yearTimes.push_back(TimeMs([&] { SalvaPdf(year, folder + QStringLiteral("/anno.pdf")); }));
        monthTimes.push_back(TimeMs([&] { SalvaPdf(month, folder + QStringLiteral("/mese.pdf")); }));
    }
    std::printf("PDF: one year of ten readings a day against 30 days (rows x %.1f)\n", 365.0 / 30);
    PrintStats("year PDF", yearTimes, "ms");
    PrintStats("30-day PDF", monthTimes, "ms");
    PrintRatio("PDF", yearTimes, monthTimes, 365.0 / 30);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    TTempHome home;
    TMessageRecorder messages;
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (what.isEmpty() || what == u"figures")
        BenchFigures(home.Path() + QStringLiteral("/dati"));
    if (what.isEmpty() || what == u"pdf")
        BenchPdf(home.Path());
    if (!messages.Texts().isEmpty()) {
        std::fprintf(stderr, "messages: %s\n", qPrintable(messages.Texts().join(u'\n')));
        return 1;
    }
    return 0;
}
