#pragma once

// One-file backup of every year archive and the settings: a ZIP whose first entry is a manifest (each
// file's path, size and SHA-256, the program version, the date), the tables stored as they are (an
// encrypted table does not compress). Restoring checks the whole file before anything is written and
// moves, never deletes, the year folders it replaces. No widgets here.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A backup that cannot be written or read; the text is the user's.
class EBackupError : public std::runtime_error
{
public:
    explicit EBackupError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

namespace Backup
{

inline const QString Manifesto = QStringLiteral("manifest.json");

// One file of a backup.
struct TFile {
    QString percorso; // "archivi/<anno>/<tabella>" or "impostazioni/<file>"
    QByteArray contenuto;
};

struct TEsitoBackup {
    int archivi = 0;
    qint64 dimensione = 0; // of the ZIP file
};

// Writes the backup at `percorso`: through a temporary file beside it, read back and checked, then renamed
// into place. Each table is copied while no writer can change it. On failure nothing is left behind.
TEsitoBackup CreaBackup(const QString& percorso);

// The files of a backup, every one checked against its manifest; raises EBackupError when the file is
// damaged, foreign or unsafe. The manifest itself is not among them.
std::vector<TFile> LeggiBackup(const QString& percorso);

// A year a backup holds, as the restore shows it.
struct TAnnoBackup {
    QString anno;
    qsizetype giorni = 0;
    QDate dal, al; // null when the table holds no dated day
};

// A checked backup whose tables wait, each in a folder of its own, inside a private folder of the data
// root until Esegui puts them in place; dropped without it, it leaves nothing behind.
class TRipristino
{
public:
    explicit TRipristino(const QString& zip);

    const std::vector<TAnnoBackup>& Anni() const { return m_anni; }

    // Moves each year folder the backup holds into PathDatiGen + ".ripristino-<yyyyMMdd-HHmmss>/", then
    // puts the backup's folder in its place: one atomic swap per year, the old table locked meanwhile.
    // Returns the folder the old years went to, empty when none existed. `dopoAnno` hears each year done.
    QString Esegui(const std::function<void(const QString&)>& dopoAnno = {});

private:
    std::unique_ptr<QTemporaryDir> m_attesa;
    std::vector<TAnnoBackup> m_anni;
};

} // namespace Backup
