#pragma once

// Days written into the archives from outside the diary window (imports). Each day goes to the archive of
// its date's year, or all of a batch to one archive named by the caller; a missing archive is created. All
// of them are stored in one transaction that spans every archive, so a failure half-way leaves every
// archive as it was. No widgets here.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One day of the diary: every column but the counter. A null date, time or note and a missing value are
// empty columns.
struct TGiornoDiario {
    static constexpr int Controlli = 10;
    QDate data;
    std::array<QTime, Controlli> ore;
    std::array<std::optional<double>, Controlli> valori;
    QString note;
    // Every column equal; an empty note equals a missing one.
    bool operator==(const TGiornoDiario& other) const = default;
};

namespace ScritturaArchivi
{

// An archive's folder, PathDatiGen + its name + "/", and its diary table file (DBNortav). A name that is no
// folder level of its own inside the data root (Archivio::AnnoValido) is refused with an error.
QString CartellaArchivio(const QString& archivio);
QString TabellaArchivio(const QString& archivio);

// The year's archive is named yyyy.
QString CartellaAnno(int anno);
QString TabellaAnno(int anno);

// The stored days of a diary table file, in stored order. A file that is not a diary table is an error.
std::vector<TGiornoDiario> LeggiGiorni(const QString& tabella);

// Creates the archive's folder (one level) and its protected, empty diary table when missing. The working
// year, the alias and the data module stay as they are. True when it created the table.
bool CreaArchivio(const QString& archivio);
bool CreaArchivioAnno(int anno);

// Some archives on one connection (the first file opened, the others attached, each checked to be a diary
// table), to read their stored days and then append days to them all or nothing. A name without an archive
// is left out until Aggiungi creates it. Holds no lock while idle.
class TArchiviAnni
{
public:
    explicit TArchiviAnni(const QStringList& archivi);
    explicit TArchiviAnni(const QList<int>& anni);
    ~TArchiviAnni();
    TArchiviAnni(const TArchiviAnni&) = delete;
    TArchiviAnni& operator=(const TArchiviAnni&) = delete;

    bool Esiste(const QString& archivio) const;
    bool Esiste(int anno) const;
    // The stored days of an open archive, in stored order; none for a name without an archive.
    std::vector<TGiornoDiario> Giorni(const QString& archivio) const;
    std::vector<TGiornoDiario> Giorni(int anno) const;
    // AggiungiGiorni on these archives, each day to its date's year or all to `archivio`; call one once.
    void Aggiungi(const std::vector<TGiornoDiario>& giorni,
                  const std::function<void(qsizetype)>& avanzamento = {});
    void Aggiungi(const QString& archivio, const std::vector<TGiornoDiario>& giorni,
                  const std::function<void(qsizetype)>& avanzamento = {});

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

// Appends the days, each to the archive of its date's year (a day without a date is an error), in one
// transaction over every archive: either all are stored or none. An archive created for this call is
// removed again when the call fails (a process killed half-way leaves it behind, empty). `avanzamento`,
// when given, hears the number of days written so far after each one.
void AggiungiGiorni(const std::vector<TGiornoDiario>& giorni,
                    const std::function<void(qsizetype)>& avanzamento = {});

// The same with every day, dated in any year or not dated, going to the one archive named `archivio`.
void AggiungiGiorni(const QString& archivio, const std::vector<TGiornoDiario>& giorni,
                    const std::function<void(qsizetype)>& avanzamento = {});

// Keeps every writer out of a table file while it lives: a write transaction that writes nothing. Whatever
// a writer that died left half done is rolled back first, so the file is whole.
class TBloccoTabella
{
public:
    explicit TBloccoTabella(const QString& tabella);
    ~TBloccoTabella();
    TBloccoTabella(const TBloccoTabella&) = delete;
    TBloccoTabella& operator=(const TBloccoTabella&) = delete;

    // The file's bytes as stored, encrypted or not.
    QByteArray Contenuto() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> d;
};

} // namespace ScritturaArchivi
