#include "exchange/Scambio.h"

#include "app/Layout.h"
#include "data/Archivio.h"
#include "data/Convert.h"
#include "data/Messages.h"
#include "exchange/Backup.h"
#include "exchange/F_Conferma.h"
#include "exchange/F_EsportaCsv.h"
#include "exchange/ImportaCsv.h"

#include <QDir>
#include <QFileDialog>
#include <QLocale>
#include <QStandardPaths>

namespace Scambio
{

namespace
{

TSceltaFile& SceltaFile()
{
    static TSceltaFile scelta;
    return scelta;
}

QString Documenti(const QString& nome = {})
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(nome);
}

// "1 giorno", "<n> giorni".
QString Giorni(qsizetype n)
{
    return QLocale().toString(n) + (n == 1 ? QStringLiteral(" giorno") : QStringLiteral(" giorni"));
}

const QString FiltroZip = QStringLiteral("Archivi ZIP (*.zip);;Tutti i file (*)");

QString DescriviAnno(const Backup::TAnnoBackup& anno)
{
    QString testo = QStringLiteral("%1: %2").arg(anno.anno, Giorni(anno.giorni));
    if (anno.dal.isValid())
        testo += QStringLiteral(", dal %1 al %2").arg(DateText(anno.dal), DateText(anno.al));
    return testo;
}

} // namespace

TSceltaFile ImpostaSceltaFile(TSceltaFile scelta)
{
    return std::exchange(SceltaFile(), std::move(scelta));
}

QString ScegliFile(QWidget* parent, bool salva, const QString& titolo, const QString& proposta,
                   const QString& filtro)
{
    if (SceltaFile())
        return SceltaFile()(salva, titolo, proposta, filtro);
    return salva ? QFileDialog::getSaveFileName(parent, titolo, Documenti(proposta), filtro)
                 : QFileDialog::getOpenFileName(parent, titolo, Documenti(), filtro);
}

void EsportaDati(QWidget* parent)
{
    TFEsportaCsv dialogo(parent);
    dialogo.FormShow();
    dialogo.exec();
}

void ImportaDati(QWidget* parent)
{
    const QString percorso = ScegliFile(parent, false, QStringLiteral("Importa Dati (CSV)"), QString(),
                                        QStringLiteral("File CSV (*.csv *.txt);;Tutti i file (*)"));
    if (percorso.isEmpty())
        return;
    const TPianoImport piano = ImportaCsv::PreparaImport(percorso);
    TFConferma dialogo(parent, QStringLiteral("Importa Dati (CSV)"),
                       QStringLiteral("Controllo di %1").arg(QDir::toNativeSeparators(percorso)),
                       ImportaCsv::Riepilogo(piano), QStringLiteral("Importa"), !piano.nuovi.empty());
    if (dialogo.exec() != QDialog::Accepted)
        return;
    ImportaCsv::EseguiImport(piano);
    ShowMessage(QStringLiteral("Importati %1").arg(Giorni(qsizetype(piano.nuovi.size()))));
}

void BackupArchivi(QWidget* parent)
{
    const QString proposta =
        QStringLiteral("Sormelin_backup_%1.zip").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString percorso = ScegliFile(parent, true, QStringLiteral("Backup Archivi"), proposta, FiltroZip);
    if (percorso.isEmpty())
        return;
    const Backup::TEsitoBackup esito = Backup::CreaBackup(percorso);
    ShowMessage(QStringLiteral("Backup completato: %1 archivi, %2")
                    .arg(esito.archivi)
                    .arg(QLocale().formattedDataSize(esito.dimensione)));
}

void RipristinaBackup(QWidget* parent)
{
    const QString percorso =
        ScegliFile(parent, false, QStringLiteral("Ripristina Backup"), QString(), FiltroZip);
    if (percorso.isEmpty())
        return;
    Backup::TRipristino ripristino(percorso);
    QStringList anni;
    for (const Backup::TAnnoBackup& anno : ripristino.Anni())
        anni << DescriviAnno(anno);
    const QString cartella = QDir::toNativeSeparators(Archivio::Leggi(QStringLiteral("PathDatiGen")));
    TFConferma dialogo(
        parent, QStringLiteral("Ripristina Backup"),
        QStringLiteral("Il backup contiene questi anni. Le loro cartelle esistenti saranno spostate, "
                       "non cancellate, in %1.ripristino-<data-ora>; le impostazioni restano quelle "
                       "attuali.")
            .arg(cartella),
        anni.join(u'\n'), QStringLiteral("Ripristina"), true);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    const QString spostati = ripristino.Esegui();
    RilegaAnnoDiLavoro();
    QString testo = QStringLiteral("Ripristino completato: %1 archivi").arg(ripristino.Anni().size());
    if (!spostati.isEmpty())
        testo +=
            QStringLiteral("\rLe cartelle sostituite sono in %1").arg(QDir::toNativeSeparators(spostati));
    ShowMessage(testo);
}

void RilegaAnnoDiLavoro()
{
    Archivio::PuntaAlias(Archivio::CartellaAnno(Archivio::Leggi(QStringLiteral("Anno"))));
    Archivio::Rilega();
}

void Prepara(QWidget* dialogo)
{
    dialogo->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint);
    dialogo->setFont(DefaultFont());
    QPalette bianco = dialogo->palette();
    bianco.setColor(QPalette::Window, Qt::white);
    dialogo->setPalette(bianco);
    dialogo->setAutoFillBackground(true);
}

} // namespace Scambio
