#pragma once

// A diary table for tests that are also their own child processes: run with "--child <mode> ..." the test
// program plays the second copy or the other program a test needs. Children print one line per step,
// flushed at once, so a kill loses no report.

#include "data/Engine.h"
#include "data/F_Conf.h"
#include "data/F_DB.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

#include <iostream>
#include <map>
#include <memory>
#include <optional>

inline const QString Alias = QStringLiteral("Prova");
inline const QString TableFile = QStringLiteral("Nortav.DB");
inline const QDate FirstDay(2024, 1, 1);

// ---------------------------------------------------------------------------------------------------
// Rows the children write: every value follows from the row number, so a read-back row is checked whole.

struct TDiaryRow {
    QDate data;
    QTime ora;
    double valore = 0;
    QString note;
    bool operator==(const TDiaryRow&) const = default;
};

inline TDiaryRow RowFor(int n)
{
    return {FirstDay.addDays(n % 3650), QTime(0, 0).addSecs((n % 1440) * 60), n + 0.25,
            QStringLiteral("riga %1").arg(n)};
}

inline void Fill(TTable& table, const TDiaryRow& row)
{
    table.FieldByName(QStringLiteral("Data")).SetValue(row.data);
    table.FieldByName(QStringLiteral("ORACont01")).SetValue(row.ora);
    table.FieldByName(QStringLiteral("Val01")).SetValue(row.valore);
    table.FieldByName(QStringLiteral("Note")).SetValue(row.note);
}

inline TDiaryRow Read(TTable& table)
{
    return {table.FieldByName(QStringLiteral("Data")).Value().toDate(),
            table.FieldByName(QStringLiteral("ORACont01")).Value().toTime(),
            table.FieldByName(QStringLiteral("Val01")).Value().toDouble(),
            table.FieldByName(QStringLiteral("Note")).Value().toString()};
}

// A session on the folder, with or without the table password, as the start-up leaves it.
inline std::unique_ptr<TSession> NewSession(const QString& folder, bool password = true)
{
    auto session = std::make_unique<TSession>();
    session->AddStandardAlias(Alias, folder, QStringLiteral("PARADOX"));
    if (password)
        session->AddPassword(TablePassword);
    return session;
}

inline std::unique_ptr<TTable> NewTable(TSession& session)
{
    auto table = std::make_unique<TTable>(&session);
    table->setObjectName(QStringLiteral("T_Nortav"));
    table->SetDatabaseName(Alias);
    table->SetTableName(TableFile);
    return table;
}

inline void CreateDiary(TSession& session)
{
    TQuery query(&session);
    query.SetDatabaseName(Alias);
    query.SetSQL(QStringLiteral("CREATE TABLE \"") + TableFile + SchemaDiario);
    query.ExecSQL();
}

inline void Protect(const QString& folder)
{
    TFConf().ProteggiTabella(TableFile, TablePassword, folder);
}

// Every row of the table by its note, read through the engine.
inline std::map<QString, TDiaryRow> ReadAll(const QString& folder)
{
    const std::unique_ptr<TSession> session = NewSession(folder);
    const std::unique_ptr<TTable> table = NewTable(*session);
    table->Open();
    std::map<QString, TDiaryRow> rows;
    for (; !table->IsEmpty() && !table->Eof(); table->Next()) {
        const TDiaryRow row = Read(*table);
        rows.emplace(row.note, row);
    }
    return rows;
}

// The base of a test class whose functions each work in a fresh folder, under the Italian locale the
// diary reads "98,5" with.
class TDiaryTest : public QObject
{
protected:
    // For init(): false when the folder could not be made.
    bool StartFolder()
    {
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
        m_dir.emplace();
        return m_dir->isValid();
    }
    // For cleanup().
    void EndFolder()
    {
        m_dir.reset();
        QLocale::setDefault(m_savedLocale);
    }
    QString Folder() const { return m_dir->path() + QLatin1Char('/'); }
    QString TablePathName() const { return Folder() + TableFile; }
    // The diary table made by the program's statement in the folder, protected or plain.
    void NewDiary(bool protect) const
    {
        const std::unique_ptr<TSession> session = NewSession(Folder());
        CreateDiary(*session);
        if (protect)
            Protect(Folder());
    }

    std::optional<QTemporaryDir> m_dir;

private:
    QLocale m_savedLocale;
};

inline void Say(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

// A child process of this program in one of its modes; it inherits the test's environment.
class TChild
{
public:
    explicit TChild(const QStringList& args)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments(QStringList{QStringLiteral("--child")} + args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~TChild()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    // Waits for the next whole line, at most timeoutMs.
    QString Line(int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_process.canReadLine() && timer.elapsed() < timeoutMs &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(timeoutMs - timer.elapsed()));
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Whole lines printed until the end, which comes within timeoutMs.
    QStringList Finish(int timeoutMs = 20000)
    {
        m_process.waitForFinished(timeoutMs);
        QStringList lines;
        while (m_process.canReadLine())
            lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return lines;
    }
    // The exit code once Finish saw the end; -1 while running or after a crash.
    int ExitCode() const
    {
        return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
                   ? m_process.exitCode()
                   : -1;
    }
    void Send(const QByteArray& line) { m_process.write(line + '\n'); }
    void Kill() { m_process.kill(); } // SIGKILL
    void CloseInput() { m_process.closeWriteChannel(); }

private:
    QProcess m_process;
};
