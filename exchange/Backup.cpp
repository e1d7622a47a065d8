#include "exchange/Backup.h"

#include "data/Archivio.h"
#include "data/Errors.h"
#include "data/F_Conf.h"
#include "data/ScritturaArchivi.h"
#include "settings/ZepDll.h"

#include <archive.h>
#include <archive_entry.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Backup
{

namespace
{

const QString Formato = QStringLiteral("Sormelin-backup-1");
const QString Archivi = QStringLiteral("archivi/");
const QString Impostazioni = QStringLiteral("impostazioni/");
constexpr qint64 MaxManifesto = 1 << 20;
constexpr qint64 MaxFile = qint64(1) << 30;
constexpr qsizetype MaxVoci = 10000;

[[noreturn]] void Rifiuta(const QString& motivo)
{
    throw EBackupError(motivo);
}

[[noreturn]] void Danneggiato(const QString& dettaglio)
{
    Rifiuta(QStringLiteral("IL BACKUP È DANNEGGIATO: %1").arg(dettaglio));
}

QString Sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// One path component a backup may name: no folder part, no hidden or relative name, nothing unprintable.
bool NomeValido(const QString& nome)
{
    return !nome.isEmpty() && !nome.startsWith(u'.') && std::none_of(nome.begin(), nome.end(), [](QChar c) {
        return c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control;
    });
}

// The year of "archivi/<anno>/<tabella>", or empty for any other path.
QString AnnoDi(const QString& percorso, const QString& tabella)
{
    const QStringList parti = percorso.split(u'/');
    return parti.size() == 3 && parti[0] + u'/' == Archivi && NomeValido(parti[1]) &&
                   Archivio::AnnoValido(parti[1]) && parti[2] == tabella
               ? parti[1]
               : QString();
}

bool PercorsoAmmesso(const QString& percorso, const QString& tabella)
{
    const QStringList parti = percorso.split(u'/');
    const bool impostazioni = parti.size() == 2 && parti[0] + u'/' == Impostazioni && NomeValido(parti[1]);
    return impostazioni || !AnnoDi(percorso, tabella).isEmpty();
}

// The year folders of the data root that hold a diary table, in name order.
QStringList AnniPresenti()
{
    const QDir root(Archivio::Leggi(QStringLiteral("PathDatiGen")));
    QStringList anni;
    for (const QString& nome : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (NomeValido(nome) && Archivio::AnnoValido(nome) &&
            QFileInfo(Archivio::CartellaAnno(nome) + Archivio::Leggi(QStringLiteral("DBNortav"))).isFile())
            anni << nome;
    return anni;
}

QByteArray ManifestoDi(const std::vector<TFile>& files)
{
    QJsonArray voci;
    for (const TFile& file : files)
        voci.append(QJsonObject{{QStringLiteral("percorso"), file.percorso},
                                {QStringLiteral("dimensione"), qint64(file.contenuto.size())},
                                {QStringLiteral("sha256"), Sha256(file.contenuto)}});
    const QJsonObject manifesto{
        {QStringLiteral("formato"), Formato},
        {QStringLiteral("programma"), QString::fromUtf8("Sormelin " SORMELIN_VERSION)},
        {QStringLiteral("data"), QDateTime::currentDateTime().toString(Qt::ISODate)},
        {QStringLiteral("tabella"), Archivio::Leggi(QStringLiteral("DBNortav"))},
        {QStringLiteral("file"), voci}};
    return QJsonDocument(manifesto).toJson();
}

// ZIP writing through libarchive; tables stored, text deflated.
class TScrittoreZip
{
public:
    explicit TScrittoreZip(const QString& percorso) : m_zip(archive_write_new(), archive_write_free)
    {
        if (archive_write_set_format_zip(m_zip.get()) != ARCHIVE_OK ||
            archive_write_open_filename(m_zip.get(), QFile::encodeName(percorso).constData()) != ARCHIVE_OK)
            Errore();
    }
    TScrittoreZip(const TScrittoreZip&) = delete;
    TScrittoreZip& operator=(const TScrittoreZip&) = delete;

    void Aggiungi(const QString& percorso, const QByteArray& contenuto, bool comprimi)
    {
        (comprimi ? archive_write_zip_set_compression_deflate
                  : archive_write_zip_set_compression_store)(m_zip.get());
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, percorso.toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0600);
        archive_entry_set_size(entry, contenuto.size());
        archive_entry_set_mtime(entry, QDateTime::currentSecsSinceEpoch(), 0);
        const bool ok =
            archive_write_header(m_zip.get(), entry) == ARCHIVE_OK &&
            (contenuto.isEmpty() || archive_write_data(m_zip.get(), contenuto.constData(),
                                                       size_t(contenuto.size())) == contenuto.size());
        archive_entry_free(entry);
        if (!ok)
            Errore();
    }
    void Chiudi()
    {
        if (archive_write_close(m_zip.get()) != ARCHIVE_OK)
            Errore();
    }

private:
    [[noreturn]] void Errore()
    {
        Rifiuta(QStringLiteral("IMPOSSIBILE SCRIVERE IL BACKUP: %1")
                    .arg(QString::fromLocal8Bit(archive_error_string(m_zip.get()))));
    }
    std::unique_ptr<archive, int (*)(archive*)> m_zip; // freed also when the constructor throws
};

// ZIP reading, entry by entry, each entry's bytes counted against a limit as they come.
class TLettoreZip
{
public:
    explicit TLettoreZip(const QString& percorso) : m_zip(archive_read_new(), archive_read_free)
    {
        archive_read_support_format_zip(m_zip.get());
        if (archive_read_open_filename(m_zip.get(), QFile::encodeName(percorso).constData(), 1 << 16) !=
            ARCHIVE_OK)
            Rifiuta(QStringLiteral("IL FILE NON È UN BACKUP: %1")
                        .arg(QString::fromLocal8Bit(archive_error_string(m_zip.get()))));
    }
    TLettoreZip(const TLettoreZip&) = delete;
    TLettoreZip& operator=(const TLettoreZip&) = delete;

    // The next entry's path, refused when it could leave the folder it is read into; false at the end.
    bool Prossima(QString& percorso)
    {
        const int rc = archive_read_next_header(m_zip.get(), &m_entry);
        if (rc == ARCHIVE_EOF)
            return false;
        if (rc != ARCHIVE_OK)
            Danneggiato(QString::fromLocal8Bit(archive_error_string(m_zip.get())));
        const char* utf8 = archive_entry_pathname_utf8(m_entry);
        percorso = QString::fromUtf8(utf8 ? utf8 : archive_entry_pathname(m_entry));
        const QStringList parti = percorso.split(u'/');
        const bool salta = percorso.startsWith(u'/') || percorso.contains(u'\\') ||
                           parti.contains(QStringLiteral("..")) || parti.contains(QStringLiteral("."));
        const bool link = archive_entry_symlink(m_entry) || archive_entry_hardlink(m_entry) ||
                          archive_entry_filetype(m_entry) != AE_IFREG;
        if (salta || link)
            Rifiuta(QStringLiteral("IL BACKUP CONTIENE UNA VOCE NON AMMESSA: %1").arg(percorso));
        return true;
    }
    // The entry's bytes; more than `massimo` refuses the backup before they are all read.
    QByteArray Dati(qint64 massimo)
    {
        QByteArray dati;
        char blocco[1 << 16];
        for (;;) {
            const la_ssize_t letti = archive_read_data(m_zip.get(), blocco, sizeof blocco);
            if (letti < 0)
                Danneggiato(QString::fromLocal8Bit(archive_error_string(m_zip.get())));
            if (letti == 0)
                return dati;
            if (dati.size() + letti > massimo)
                Danneggiato(QStringLiteral("%1 supera la dimensione dichiarata")
                                .arg(QString::fromUtf8(archive_entry_pathname(m_entry))));
            dati.append(blocco, letti);
        }
    }

private:
    std::unique_ptr<archive, int (*)(archive*)> m_zip; // freed also when the constructor throws
    archive_entry* m_entry = nullptr;
};

struct TVoce {
    qint64 dimensione;
    QString sha256;
};

struct TManifesto {
    QString tabella;
    QHash<QString, TVoce> voci;
};

TManifesto LeggiManifesto(const QByteArray& testo)
{
    const QJsonObject radice = QJsonDocument::fromJson(testo).object();
    TManifesto manifesto;
    manifesto.tabella = radice.value(QStringLiteral("tabella")).toString();
    const QJsonArray voci = radice.value(QStringLiteral("file")).toArray();
    if (radice.value(QStringLiteral("formato")).toString() != Formato || !NomeValido(manifesto.tabella) ||
        voci.size() > MaxVoci)
        Rifiuta(QStringLiteral("IL FILE NON È UN BACKUP DI SORMELIN: manifesto non valido"));
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    for (const QJsonValue& valore : voci) {
        const QJsonObject voce = valore.toObject();
        const QString percorso = voce.value(QStringLiteral("percorso")).toString();
        const qint64 dimensione = voce.value(QStringLiteral("dimensione")).toInteger(-1);
        const QString sha256 = voce.value(QStringLiteral("sha256")).toString();
        if (!PercorsoAmmesso(percorso, manifesto.tabella) || dimensione < 0 || dimensione > MaxFile ||
            !hex.match(sha256).hasMatch() || manifesto.voci.contains(percorso))
            Rifiuta(QStringLiteral("IL FILE NON È UN BACKUP DI SORMELIN: voce del manifesto non valida: %1")
                        .arg(percorso.left(80)));
        manifesto.voci.insert(percorso, {dimensione, sha256});
    }
    return manifesto;
}

void Sincronizza(const QString& percorso)
{
    const int fd = ::open(QFile::encodeName(percorso).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void Rinomina(const QString& da, const QString& a, unsigned int modo, const QString& cosa)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(da).constData(), AT_FDCWD, QFile::encodeName(a).constData(),
                    modo) != 0)
        Rifiuta(
            QStringLiteral("IMPOSSIBILE %1 %2: %3").arg(cosa, a, QString::fromLocal8Bit(strerror(errno))));
}

QString SenzaBarra(const QString& cartella)
{
    return QDir::cleanPath(cartella);
}

} // namespace

std::vector<TFile> LeggiBackup(const QString& percorso)
{
    TLettoreZip zip(percorso);
    QString nome;
    if (!zip.Prossima(nome) || nome != Manifesto)
        Rifiuta(QStringLiteral("IL FILE NON È UN BACKUP DI SORMELIN: manca il manifesto"));
    const TManifesto manifesto = LeggiManifesto(zip.Dati(MaxManifesto));
    std::vector<TFile> files;
    QSet<QString> letti;
    while (zip.Prossima(nome)) {
        const auto voce = manifesto.voci.constFind(nome);
        if (voce == manifesto.voci.constEnd() || letti.contains(nome))
            Rifiuta(QStringLiteral("IL BACKUP CONTIENE UNA VOCE NON AMMESSA: %1").arg(nome));
        letti.insert(nome);
        TFile file{nome, zip.Dati(voce->dimensione)};
        if (file.contenuto.size() != voce->dimensione || Sha256(file.contenuto) != voce->sha256)
            Danneggiato(QStringLiteral("%1 non corrisponde al manifesto").arg(nome));
        files.push_back(std::move(file));
    }
    if (letti.size() != manifesto.voci.size())
        Danneggiato(QStringLiteral("mancano file elencati nel manifesto"));
    return files;
}

TEsitoBackup CreaBackup(const QString& percorso)
{
    const QStringList anni = AnniPresenti();
    if (anni.isEmpty())
        Rifiuta(QStringLiteral("NESSUN ARCHIVIO DA SALVARE"));
    std::vector<TFile> files;
    for (const QString& anno : anni) {
        const QString tabella = Archivio::CartellaAnno(anno) + Archivio::Leggi(QStringLiteral("DBNortav"));
        files.push_back({Archivi + anno + u'/' + Archivio::Leggi(QStringLiteral("DBNortav")),
                         ScritturaArchivi::TBloccoTabella(tabella).Contenuto()});
    }
    QFile impostazioni(TRegStore(ChiaveReg).FileName());
    if (impostazioni.open(QIODevice::ReadOnly))
        files.push_back({Impostazioni + QFileInfo(impostazioni).fileName(), impostazioni.readAll()});

    QTemporaryFile temp(QFileInfo(percorso).absolutePath() + QStringLiteral("/.Sormelin_backup-XXXXXX"));
    if (!temp.open())
        Rifiuta(QStringLiteral("IMPOSSIBILE SCRIVERE IL BACKUP %1: %2").arg(percorso, temp.errorString()));
    {
        TScrittoreZip zip(temp.fileName());
        zip.Aggiungi(Manifesto, ManifestoDi(files), true);
        for (const TFile& file : files)
            zip.Aggiungi(file.percorso, file.contenuto, file.percorso.startsWith(Impostazioni));
        zip.Chiudi();
    }
    try {
        LeggiBackup(temp.fileName());
    } catch (const EBackupError& error) {
        Rifiuta(
            QStringLiteral("IL BACKUP SCRITTO NON SI RILEGGE ED È STATO RIMOSSO: %1").arg(error.Message()));
    }
    Sincronizza(temp.fileName());
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(percorso).constData()) != 0)
        Rifiuta(QStringLiteral("IMPOSSIBILE SCRIVERE IL BACKUP %1: %2")
                    .arg(percorso, QString::fromLocal8Bit(strerror(errno))));
    temp.setAutoRemove(false);
    Sincronizza(QFileInfo(percorso).absolutePath());
    return {int(anni.size()), QFileInfo(percorso).size()};
}

TRipristino::TRipristino(const QString& zip)
{
    const std::vector<TFile> files = LeggiBackup(zip);
    const QString root = Archivio::Leggi(QStringLiteral("PathDatiGen"));
    if (!Archivio::EsisteCartella(root))
        Rifiuta(QStringLiteral("ERRORE NEI PERCORSO DEI DATI"));
    m_attesa = std::make_unique<QTemporaryDir>(root + QStringLiteral(".ripristino-attesa-XXXXXX"));
    if (!m_attesa->isValid())
        Rifiuta(QStringLiteral("IMPOSSIBILE PREPARARE IL RIPRISTINO: %1").arg(m_attesa->errorString()));
    const QString tabella = Archivio::Leggi(QStringLiteral("DBNortav"));
    for (const TFile& file : files) {
        const QString anno = AnnoDi(file.percorso, file.percorso.section(u'/', 2));
        if (anno.isEmpty())
            continue; // the settings stay as they are: paths differ between machines
        const QString percorso = m_attesa->filePath(anno + u'/' + tabella);
        QFile copia(percorso);
        if (!QDir(m_attesa->path()).mkdir(anno) || !copia.open(QIODevice::WriteOnly) ||
            copia.write(file.contenuto) != file.contenuto.size() || !copia.flush() ||
            ::fsync(copia.handle()) != 0)
            Rifiuta(QStringLiteral("IMPOSSIBILE PREPARARE IL RIPRISTINO: %1").arg(copia.errorString()));
        copia.close();
        TAnnoBackup letto{anno, 0, {}, {}};
        try {
            for (const TGiornoDiario& giorno : ScritturaArchivi::LeggiGiorni(percorso)) {
                ++letto.giorni;
                if (giorno.data.isValid() && (letto.dal.isNull() || giorno.data < letto.dal))
                    letto.dal = giorno.data;
                if (giorno.data.isValid() && (letto.al.isNull() || giorno.data > letto.al))
                    letto.al = giorno.data;
            }
        } catch (const EDatabaseError&) {
            Rifiuta(QStringLiteral("IL BACKUP CONTIENE UN ARCHIVIO NON VALIDO: %1").arg(anno));
        }
        m_anni.push_back(letto);
    }
    if (m_anni.empty())
        Rifiuta(QStringLiteral("IL BACKUP NON CONTIENE ARCHIVI"));
}

QString TRipristino::Esegui(const std::function<void(const QString&)>& dopoAnno)
{
    const QString root = Archivio::Leggi(QStringLiteral("PathDatiGen"));
    const QString tabella = Archivio::Leggi(QStringLiteral("DBNortav"));
    const QString base = root + QStringLiteral(".ripristino-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString salvataggio = base;
    for (int n = 2; QFileInfo::exists(salvataggio); ++n) // a second restore within the same second
        salvataggio = base + QStringLiteral("_%1").arg(n);
    // Every writer is kept out of the tables about to move; a table that does not open (the reason to
    // restore, often) moves as it is, its journal with it.
    std::vector<std::unique_ptr<ScritturaArchivi::TBloccoTabella>> blocchi;
    bool sposta = false;
    for (const TAnnoBackup& anno : m_anni) {
        const QString cartella = Archivio::CartellaAnno(anno.anno);
        sposta = sposta || QFileInfo::exists(SenzaBarra(cartella));
        try {
            if (QFileInfo(cartella + tabella).isFile())
                blocchi.push_back(std::make_unique<ScritturaArchivi::TBloccoTabella>(cartella + tabella));
        } catch (const EDatabaseError&) {
        }
    }
    if (sposta && !QDir().mkdir(salvataggio))
        Rifiuta(QStringLiteral("IMPOSSIBILE CREARE LA CARTELLA %1").arg(salvataggio));
    for (const TAnnoBackup& anno : m_anni) {
        const QString nuova = m_attesa->filePath(anno.anno);
        const QString cartella = SenzaBarra(Archivio::CartellaAnno(anno.anno));
        Sincronizza(nuova);
        if (QFileInfo::exists(cartella)) {
            Rinomina(nuova, cartella, RENAME_EXCHANGE, QStringLiteral("SOSTITUIRE"));
            Rinomina(nuova, salvataggio + u'/' + anno.anno, RENAME_NOREPLACE, QStringLiteral("SPOSTARE"));
        } else {
            Rinomina(nuova, cartella, RENAME_NOREPLACE, QStringLiteral("CREARE"));
        }
        Sincronizza(root);
        if (sposta)
            Sincronizza(salvataggio);
        if (dopoAnno)
            dopoAnno(anno.anno);
    }
    return sposta ? salvataggio + u'/' : QString();
}

} // namespace Backup
