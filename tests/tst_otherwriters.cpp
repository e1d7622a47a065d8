// A second copy of the program, another program writing the same table, and crafted table files: no
// value the program acknowledged is lost, and it never reports a failure as success. The test program is
// also its own child process (see TestDiary.h).

#include "app/MessageBox.h"
#include "app/Program.h"
#include "data/Engine.h"
#include "data/Errors.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"
#include "data/Messages.h"
#include "diary/F_Agenda.h"
#include "diary/GraficoModel.h"
#include "settings/ZepDll.h"
#include "tests/TestDiary.h"
#include "tests/TestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace
{

// ---------------------------------------------------------------------------------------------------
// Raw access to a table file, as another program has it.

// A raw connection to the file, keyed when the file is protected.
sqlite3* OpenRaw(const QString& path)
{
    QFile file(path);
    const bool plain = file.open(QIODevice::ReadOnly) && file.read(16).startsWith("SQLite format 3");
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = TablePassword.toUtf8();
    if (!plain)
        sqlite3_key(db, key.constData(), int(key.size()));
    return db;
}

// Runs a script on the file; the error's text, empty when it ran.
QString ExecRaw(const QString& path, const QString& sql)
{
    sqlite3* db = OpenRaw(path);
    char* error = nullptr;
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    const QString text = error ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close_v2(db);
    return text;
}

// Every stored cell of every row as its storage class and bytes, so nothing a conversion hides is missed.
QStringList RawCells(const QString& path)
{
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM TableRows ORDER BY _rowid_", -1, &stmt, nullptr);
    QStringList cells;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const int type = sqlite3_column_type(stmt, c);
            const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c));
            cells << QStringLiteral("%1 %2:%3")
                         .arg(QString::fromUtf8(sqlite3_column_name(stmt, c)))
                         .arg(type)
                         .arg(QString::fromLatin1(bytes.toHex()));
        }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
    return cells;
}

// ---------------------------------------------------------------------------------------------------
// A failed read: while armed, the authorizer of every connection opened from now on refuses reading
// the rows, as a read that another program's lock kept out for longer than the wait.

bool g_denyReads = false;

int DenyReads(void*, int action, const char* table, const char*, const char*, const char*)
{
    return g_denyReads && action == SQLITE_READ && table && qstrcmp(table, "TableRows") == 0 ? SQLITE_DENY
                                                                                             : SQLITE_OK;
}

int InstallAuthorizer(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_set_authorizer(db, DenyReads, nullptr);
    return SQLITE_OK;
}

// ---------------------------------------------------------------------------------------------------
// Child modes.

// Set in a child that pauses the protection just before its copy replaces the table.
bool g_pauseAtRename = false;

} // namespace

// Every rename of this program passes here; a protection child says "renaming" and waits for a line on
// its input before the copy replaces the table, so the test can write in that moment.
extern "C" int rename(const char* from, const char* to)
{
    using TRename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<TRename>(dlsym(RTLD_NEXT, "rename"));
    if (g_pauseAtRename && QString::fromLocal8Bit(to).endsWith(u'/' + TableFile)) {
        Say(QStringLiteral("renaming"));
        std::string line;
        std::getline(std::cin, line);
    }
    return real(from, to);
}

namespace
{

// The program as its entry runs it, its messages printed; "running" once its window is up.
int ChildProgram()
{
    SetMessageSink([](TMsgKind, const QString& text) { Say(u"message: " + text); });
    QTimer::singleShot(0, [] { Say(QStringLiteral("running")); });
    return RunProgram([] { return std::make_unique<TProgram>(); });
}

// Another copy: changes one column of the first row and saves.
int ChildEdit(const QString& folder, const QString& column, double value)
{
    const std::unique_ptr<TSession> session = NewSession(folder);
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    table->Edit();
    table->FieldByName(column).SetValue(value);
    table->Post();
    Say(QStringLiteral("saved"));
    return 0;
}

int ChildProtect(const QString& folder)
{
    const std::unique_ptr<TSession> session = NewSession(folder);
    g_pauseAtRename = true;
    Protect(folder);
    Say(QStringLiteral("done"));
    return 0;
}

// Holds the file's exclusive lock, which keeps readers out too, for holdMs or until the input closes.
int ChildHold(const QString& path, int holdMs)
{
    sqlite3* db = OpenRaw(path);
    const bool locked = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    Say(locked ? QStringLiteral("locked") : QString::fromUtf8(sqlite3_errmsg(db)));
    if (holdMs >= 0)
        QThread::msleep(holdMs);
    else
        for (std::string line; std::getline(std::cin, line);) {
        }
    sqlite3_close_v2(db);
    return 0;
}

// Another program's write that does not wait for locks, as the stock shell does.
int ChildCommit(const QString& path)
{
    sqlite3* db = OpenRaw(path);
    const bool stored =
        sqlite3_exec(db, "INSERT INTO TableRows (Val01) VALUES (1)", nullptr, nullptr, nullptr) == SQLITE_OK;
    Say(stored ? QStringLiteral("stored") : QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_close_v2(db);
    return 0;
}

int ChildOpen(const QString& folder)
{
    const std::unique_ptr<TSession> session = NewSession(folder);
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    Say(QStringLiteral("opened"));
    return 0;
}

int RunChild(const QStringList& args)
{
    const QString mode = args.value(0);
    const QString folder = args.value(1);
    try {
        if (mode == u"program")
            return ChildProgram();
        if (mode == u"edit")
            return ChildEdit(folder, args.value(2), args.value(3).toDouble());
        if (mode == u"protect")
            return ChildProtect(folder);
        if (mode == u"hold")
            return ChildHold(folder + TableFile, args.value(2).toInt());
        if (mode == u"commit")
            return ChildCommit(folder + TableFile);
        if (mode == u"open")
            return ChildOpen(folder);
    } catch (const std::exception& error) {
        Say(QStringLiteral("error: ") + QString::fromUtf8(error.what()));
        return 1;
    }
    return 2;
}

} // namespace

class TestOtherWriters : public TDiaryTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneCopyPerUser();
    void editOfAnotherCopyIsKept();
    void deleteChecksTheStoredRow();
    void protectionHoldsTheWriteLock();
    void committedInsertIsStoredOnce();
    void unreadCellsKeptByASave();
    void craftedFilesRefused_data();
    void craftedFilesRefused();
    void openingWaitsForAnotherWriter_data();
    void openingWaitsForAnotherWriter();
    void pipeNamedLikeACopy();
    void chartErrorFreesTheReadLock();

private:
    void AddDay(const QString& folder, double val01, double val02);
    void OpenDiaryWindow();
};

void TestOtherWriters::init()
{
    QVERIFY(StartFolder());
}

void TestOtherWriters::cleanup()
{
    EndFolder();
}

void TestOtherWriters::AddDay(const QString& folder, double val01, double val02)
{
    const std::unique_ptr<TSession> session = NewSession(folder);
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    table->Append();
    table->FieldByName(QStringLiteral("Data")).SetValue(QDate(2024, 3, 1));
    table->FieldByName(QStringLiteral("Val01")).SetValue(val01);
    table->FieldByName(QStringLiteral("Val02")).SetValue(val02);
    table->Post();
}

// The diary window of a program in this process on the test's table, as "&Agenda" opens it.
void TestOtherWriters::OpenDiaryWindow()
{
    FDB->Session1->AddStandardAlias(Alias, Folder(), QStringLiteral("PARADOX"));
    FDB->Session1->AddPassword(TablePassword);
    FDB->T_Nortav->SetDatabaseName(Alias);
    FDB->T_Nortav->SetTableName(TableFile);
    FDB->T_Nortav->Open();
    FAgenda->show();
}

// A second start for the same user says so and ends at once, touching no setting; copies of users with
// other home folders run side by side, and a copy killed outright does not block the next start.
void TestOtherWriters::oneCopyPerUser()
{
    TTempHome home;
    TChild first({QStringLiteral("program")});
    QStringList said;
    while (!said.contains(u"running") && first.ExitCode() < 0) {
        const QString line = first.Line();
        QVERIFY2(!line.isEmpty(), qPrintable(said.join(u'|')));
        said << line;
    }
    const QString settings = TRegStore(ChiaveReg).FileName();
    const QByteArray stored = FileBytes(settings);
    QVERIFY(!stored.isEmpty());

    TChild second({QStringLiteral("program")});
    QCOMPARE(second.Finish(), QStringList{QStringLiteral("message: Sormelin è già in esecuzione.")});
    QCOMPARE(second.ExitCode(), 0);
    QCOMPARE(FileBytes(settings), stored);
    {
        TTempHome other;
        TChild beside({QStringLiteral("program")});
        QStringList lines;
        while (!lines.contains(u"running") && beside.ExitCode() < 0 && lines.size() < 10)
            lines << beside.Line();
        QVERIFY2(lines.contains(u"running"), qPrintable(lines.join(u'|')));
    }
    first.Kill();
    first.Finish();
    TChild next({QStringLiteral("program")});
    QCOMPARE(next.Line(), QStringLiteral("running"));
}

// Another copy saves one column of the day that the diary is editing: the diary's save fails and keeps
// its typed row, "&Annulla" shows the stored day, and the other copy's value is kept.
void TestOtherWriters::editOfAnotherCopyIsKept()
{
    TTempHome home;
    TMessageRecorder messages;
    TProgram program;
    NewDiary(true);
    AddDay(Folder(), 100, 200);
    OpenDiaryWindow();
    FAgenda->Modifica1Click();
    QCOMPARE(
        TChild({QStringLiteral("edit"), Folder(), QStringLiteral("Val02"), QStringLiteral("250")}).Finish(),
        QStringList{QStringLiteral("saved")});

    auto* val01 = FAgenda->findChild<QLineEdit*>(QStringLiteral("Val01"));
    auto* val02 = FAgenda->findChild<QLineEdit*>(QStringLiteral("Val02"));
    QVERIFY(val01 && val02);
    val01->setFocus();
    val01->selectAll();
    QTest::keyClicks(val01, QStringLiteral("98,5"));
    FAgenda->Salva1Click();
    QCOMPARE(messages.Errors(),
             QStringList{QStringLiteral("Record was changed by another program: %1.").arg(TablePathName())});
    QCOMPARE(FDB->T_Nortav->State(), TDataSetState::Edit);
    QCOMPARE(val01->text(), QStringLiteral("98,5"));

    FAgenda->Annulla1Click();
    QCOMPARE(FDB->T_Nortav->State(), TDataSetState::Browse);
    QCOMPARE(val01->text(), QStringLiteral("100"));
    QCOMPARE(val02->text(), QStringLiteral("250"));
    FDB->T_Nortav->Close();
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    QCOMPARE(table->FieldByName(QStringLiteral("Val01")).Value(), QVariant(100.0));
    QCOMPARE(table->FieldByName(QStringLiteral("Val02")).Value(), QVariant(250.0));
}

// A delete removes the row only as it was read: a row another program changed or removed meanwhile is
// reported, and the table keeps what the other program stored.
void TestOtherWriters::deleteChecksTheStoredRow()
{
    NewDiary(false);
    AddDay(Folder(), 100, 200);
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    QCOMPARE(ExecRaw(TablePathName(), QStringLiteral("UPDATE TableRows SET Note = 'altro'")), QString());
    QCOMPARE(ErrorOf([&] { table->Delete(); }),
             QStringLiteral("Record was changed by another program: %1").arg(TablePathName()));
    QCOMPARE(ReadAll(Folder()).count(QStringLiteral("altro")), size_t(1));

    QCOMPARE(ExecRaw(TablePathName(), QStringLiteral("DELETE FROM TableRows")), QString());
    QCOMPARE(ErrorOf([&] { table->Delete(); }),
             QStringLiteral("Record was deleted by another program: %1").arg(TablePathName()));
}

// A row another program posts while the table is being protected is either refused or stored in the
// protected table: the protection holds the table's write lock from before its copy until the copy has
// replaced the table, and a post on the replaced file is refused.
void TestOtherWriters::protectionHoldsTheWriteLock()
{
    NewDiary(false);
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    QStringList acknowledged;
    // Posts the pending row, or a new one numbered n.
    const auto post = [&](int n) {
        if (table->State() == TDataSetState::Browse) {
            table->Append();
            Fill(*table, RowFor(n));
        }
        const QString note = table->FieldByName(QStringLiteral("Note")).Value().toString();
        const QString error = ErrorOf([&] { table->Post(); });
        if (error.isEmpty())
            acknowledged << note;
        return error;
    };
    {
        TChild protection({QStringLiteral("protect"), Folder()});
        QCOMPARE(protection.Line(), QStringLiteral("renaming"));
        const QString during = post(1);
        QVERIFY2(during.isEmpty() || during.startsWith(u"Table is busy"), qPrintable(during));
        protection.Send({});
        QCOMPARE(protection.Finish(), QStringList{QStringLiteral("done")});
    }
    const QString after = post(2);
    table->Close();
    table->Open(); // on the protected table
    QCOMPARE(post(3), QString());
    table->Close();
    const std::map<QString, TDiaryRow> stored = ReadAll(Folder());
    for (const QString& note : std::as_const(acknowledged))
        QVERIFY2(stored.count(note) == 1, qPrintable(note + u" acknowledged and lost"));
    QVERIFY2(after.isEmpty() || after.startsWith(u"Table was replaced by another program: "),
             qPrintable(after));
    QVERIFY(!FileBytes(TablePathName()).startsWith("SQLite format 3"));
}

// After an insert is committed the row is stored: a reload that fails then leaves no pending row that a
// second save would store again.
void TestOtherWriters::committedInsertIsStoredOnce()
{
    NewDiary(false);
    QCOMPARE(sqlite3_auto_extension(reinterpret_cast<void (*)()>(InstallAuthorizer)), SQLITE_OK);
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    table->Append();
    Fill(*table, RowFor(1));
    g_denyReads = true;
    const QString error = ErrorOf([&] { table->Post(); });
    g_denyReads = false;
    sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(InstallAuthorizer));
    QVERIFY2(error.startsWith(u"Cannot read table "), qPrintable(error));
    QCOMPARE(table->State(), TDataSetState::Browse);
    QCOMPARE(Read(*table), RowFor(1));
    QCOMPARE(ErrorOf([&] { table->Post(); }), QStringLiteral("T_Nortav: Dataset not in edit or insert mode"));
    table->Close();
    QCOMPARE(ReadAll(Folder()).size(), size_t(1));
}

// Cells the program cannot read as their column's kind survive "&Modifica" and "&Salva" with nothing
// typed, and a save of one changed column.
void TestOtherWriters::unreadCellsKeptByASave()
{
    NewDiary(false);
    QCOMPARE(
        ExecRaw(TablePathName(),
                QStringLiteral("INSERT INTO TableRows (Data, ORACont01, Val01, Val02, Val03, Note) VALUES "
                               "('2026-13-45', '7', 'abc', '12,5', '2026-01-05', CAST(X'6E6FC3287465' AS "
                               "TEXT))")),
        QString());
    const QStringList before = RawCells(TablePathName());
    {
        TTempHome home;
        TMessageRecorder messages;
        TProgram program;
        OpenDiaryWindow();
        FAgenda->Modifica1Click();
        FAgenda->Salva1Click();
        QCOMPARE(messages.Errors(), QStringList());
        QCOMPARE(RawCells(TablePathName()), before);
    }
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    table->Edit();
    table->FieldByName(QStringLiteral("Val05")).SetValue(5.0);
    table->Post();
    QStringList expected = before;
    const qsizetype val05 = expected.indexOf(QRegularExpression(QStringLiteral("Val05 .*")));
    QVERIFY(val05 > 0);
    expected[val05] = QStringLiteral("Val05 %1:").arg(SQLITE_FLOAT); // a real's bytes read as its text
    QStringList after = RawCells(TablePathName());
    after[val05] = after[val05].section(u':', 0, 0) + u':';
    QCOMPARE(after, expected);
}

void TestOtherWriters::craftedFilesRefused_data()
{
    QTest::addColumn<QString>("script");
    // The rows table made again: its columns as the program writes them, then extra clauses.
    const auto rows = [](const QString& skipped, const QString& dataClause) -> QString {
        QString columns = u"\"OrdNum\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Data\" TEXT" + dataClause;
        for (int i = 1; i <= 10; ++i) {
            const QString number = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            columns += u", \"ORACont" + number + u"\" TEXT";
            if (u"Val" + number != skipped)
                columns += u", \"Val" + number + u"\" REAL";
        }
        return u"DROP TABLE TableRows; CREATE TABLE TableRows (" + columns + u", \"Note\" TEXT)";
    };
    // clang-format off
    QTest::newRow("rows are a view that stores nothing")
        << "ALTER TABLE TableRows RENAME TO Righe; CREATE VIEW TableRows AS SELECT * FROM Righe; "
           "CREATE TRIGGER Nulla INSTEAD OF INSERT ON TableRows BEGIN SELECT 1; END;";
    QTest::newRow("an insert deletes the other rows")
        << "CREATE TRIGGER Via AFTER INSERT ON TableRows BEGIN DELETE FROM TableRows WHERE _rowid_ <> new._rowid_; END;";
    QTest::newRow("an update deletes the other rows")
        << "CREATE TRIGGER Via AFTER UPDATE ON TableRows BEGIN DELETE FROM TableRows WHERE _rowid_ <> new._rowid_; END;";
    QTest::newRow("a view beside the table") << "CREATE VIEW Altro AS SELECT 1;";
    QTest::newRow("a column missing")        << rows(u"Val01"_s, {});
    QTest::newRow("a column more")           << "ALTER TABLE TableRows ADD COLUMN Altro TEXT;";
    QTest::newRow("a column replaces rows")  << rows({}, u" UNIQUE ON CONFLICT REPLACE"_s);
    // clang-format on
}

// A table file holding a trigger, a view, or rows that are not a plain table of exactly its columns is
// refused at opening, and left as it is.
void TestOtherWriters::craftedFilesRefused()
{
    QFETCH(QString, script);
    NewDiary(false);
    AddDay(Folder(), 100, 200);
    QCOMPARE(ExecRaw(TablePathName(), script), QString());
    const QByteArray before = FileBytes(TablePathName());
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    QCOMPARE(ErrorOf([&] { table->Open(); }), u"Not a Sormelin table: " + TablePathName());
    QCOMPARE(FileBytes(TablePathName()), before);
}

void TestOtherWriters::openingWaitsForAnotherWriter_data()
{
    QTest::addColumn<int>("holdMs"); // -1: until the test lets go
    QTest::addColumn<QString>("error");
    QTest::newRow("a short write") << 600 << QString();
    QTest::newRow("a write longer than the wait") << -1 << "Table is busy (locked by another program): ";
}

// A valid table opened while another program writes it: the opening waits for the writer as every write
// does, and a writer that keeps it longer is reported as a lock, never as a foreign file.
void TestOtherWriters::openingWaitsForAnotherWriter()
{
    QFETCH(int, holdMs);
    QFETCH(QString, error);
    NewDiary(true);
    TChild writer({QStringLiteral("hold"), Folder(), QString::number(holdMs)});
    QCOMPARE(writer.Line(), QStringLiteral("locked"));
    const std::unique_ptr<TSession> session = NewSession(Folder());
    const std::unique_ptr<TTable> table = NewTable(*session);
    QCOMPARE(ErrorOf([&] { table->Open(); }), error.isEmpty() ? error : error + TablePathName());
}

// Files named like a temporary copy that are no regular file are left alone, and the opening that tidies
// the copies does not wait on them.
void TestOtherWriters::pipeNamedLikeACopy()
{
    NewDiary(true);
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/fuori");
    QFile(outside).open(QIODevice::WriteOnly);
    const QString prefix = Folder() + u'.' + TableFile + u'.';
    QCOMPARE(::mkfifo(QFile::encodeName(prefix + u"aB3xY1").constData(), 0600), 0);
    QVERIFY(QFile::link(prefix + u"aB3xY1", prefix + u"aB3xY2"));
    QVERIFY(QFile::link(outside, prefix + u"aB3xY3"));
    QCOMPARE(TChild({QStringLiteral("open"), Folder()}).Finish(10000), QStringList{QStringLiteral("opened")});
    for (const char* suffix : {"aB3xY1", "aB3xY2", "aB3xY3"})
        QVERIFY(QFileInfo(prefix + QLatin1String(suffix)).isSymLink() ||
                QFileInfo::exists(prefix + QLatin1String(suffix)));
    QVERIFY(QFileInfo::exists(outside));
}

// A chart walk that stops on an error leaves no read lock: another program's write goes through.
void TestOtherWriters::chartErrorFreesTheReadLock()
{
    NewDiary(false);
    AddDay(Folder(), 1e12, 100); // too large for a point of the chart
    const std::unique_ptr<TSession> session = NewSession(Folder());
    TQuery query(session.get());
    query.setObjectName(QStringLiteral("QGEN"));
    query.SetDatabaseName(Alias);
    TGraficoModel model;
    QVERIFY(ErrorOf([&] {
                CaricaGrafico(query, TableFile, QStringLiteral("01/01/2024"), QStringLiteral("12/31/2024"),
                              model);
            }).startsWith(u"Overflow"));
    QCOMPARE(TChild({QStringLiteral("commit"), Folder()}).Finish(), QStringList{QStringLiteral("stored")});
}

int main(int argc, char** argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0) {
        if (qstrcmp(argv[2], "program") == 0) {
            QApplication app(argc, argv);
            PreparaApplicazione(app);
            return RunChild(app.arguments().mid(2));
        }
        QCoreApplication app(argc, argv);
        return RunChild(app.arguments().mid(2));
    }
    QApplication app(argc, argv);
    TestOtherWriters test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_otherwriters.moc"
