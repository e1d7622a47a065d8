#include "exchange/F_ImportaArchivi.h"

#include "app/Layout.h"
#include "data/Convert.h"
#include "data/Messages.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFImportaArchivi* FImportaArchivi = nullptr;

std::function<QString(QWidget*)> TFImportaArchivi::ScegliCartella = [](QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Importa Archivi Precedenti"),
                                             QDir::homePath());
};

namespace
{

const QStringList Intestazioni = {QStringLiteral("Archivio"),     QStringLiteral("Righe"),
                                  QStringLiteral("Prima data"),   QStringLiteral("Ultima data"),
                                  QStringLiteral("Già presente"), QStringLiteral("Giorni identici"),
                                  QStringLiteral("Esito")};

QString Esito(const TArchivioPrecedente& archivio)
{
    if (!archivio.motivo.isEmpty())
        return archivio.motivo;
    if (archivio.nuovi.empty())
        return QStringLiteral("nessun giorno nuovo");
    return QStringLiteral("%1 giorni da importare").arg(QLocale().toString(qsizetype(archivio.nuovi.size())));
}

} // namespace

TFImportaArchivi::TFImportaArchivi(QWidget* parent) : QDialog(parent)
{
    CreaControlli();
    connect(BtnImporta, &QPushButton::clicked, this, [this] { Guard([this] { BtnImportaClick(); }); });
    connect(BtnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

void TFImportaArchivi::CreaControlli()
{
    setObjectName(QStringLiteral("FImportaArchivi"));
    setWindowTitle(QStringLiteral("Importa Archivi Precedenti"));
    setFont(DefaultFont());
    resize(760, 380);

    Cartella = new QLabel(this);
    Cartella->setObjectName(QStringLiteral("Cartella"));
    Cartella->setAccessibleName(QStringLiteral("Cartella scelta"));
    Cartella->setTextInteractionFlags(Qt::TextSelectableByMouse);

    Archivi = new QTableWidget(0, int(Intestazioni.size()), this);
    Archivi->setObjectName(QStringLiteral("Archivi"));
    Archivi->setAccessibleName(QStringLiteral("Archivi trovati"));
    Archivi->setHorizontalHeaderLabels(Intestazioni);
    Archivi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Archivi->setSelectionBehavior(QAbstractItemView::SelectRows);
    Archivi->setSelectionMode(QAbstractItemView::SingleSelection);
    Archivi->verticalHeader()->hide();
    Archivi->verticalHeader()->setDefaultSectionSize(Archivi->fontMetrics().height() + 6);
    Archivi->horizontalHeader()->setStretchLastSection(true);

    Riepilogo = new QLabel(this);
    Riepilogo->setObjectName(QStringLiteral("Riepilogo"));
    Riepilogo->setAccessibleName(QStringLiteral("Riepilogo"));

    BtnImporta = new QPushButton(QStringLiteral("Importa"), this);
    BtnImporta->setObjectName(QStringLiteral("BtnImporta"));
    BtnImporta->setAccessibleName(QStringLiteral("Importa"));
    BtnImporta->setDefault(true);
    BtnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    BtnAnnulla->setObjectName(QStringLiteral("BtnAnnulla"));
    BtnAnnulla->setAccessibleName(QStringLiteral("Annulla"));

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(Riepilogo, 1);
    pulsanti->addWidget(BtnImporta);
    pulsanti->addWidget(BtnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Cartella);
    layout->addWidget(Archivi, 1);
    layout->addLayout(pulsanti);
}

void TFImportaArchivi::ShowModal(const QString& cartella)
{
    bool trovati = false;
    if (!Guard([&] { trovati = Prepara(cartella); }))
        return;
    if (!trovati) {
        ShowMessage(QStringLiteral("NESSUN ARCHIVIO DA IMPORTARE IN ") + QDir::toNativeSeparators(cartella));
        return;
    }
    exec();
}

bool TFImportaArchivi::Prepara(const QString& cartella)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_archivi = ImportaParadox::CercaArchivi(cartella);
    Cartella->setText(QStringLiteral("Cartella: ") + QDir::toNativeSeparators(cartella));
    Archivi->setRowCount(int(m_archivi.size()));
    qsizetype giorni = 0;
    int importabili = 0;
    for (int riga = 0; riga < int(m_archivi.size()); ++riga) {
        MostraArchivio(riga, m_archivi[size_t(riga)]);
        if (m_archivi[size_t(riga)].motivo.isEmpty() && !m_archivi[size_t(riga)].nuovi.empty()) {
            giorni += qsizetype(m_archivi[size_t(riga)].nuovi.size());
            ++importabili;
        }
    }
    Archivi->resizeColumnsToContents();
    Archivi->horizontalHeader()->setStretchLastSection(true);
    Riepilogo->setText(QStringLiteral("Da importare: %1 giorni in %2 archivi")
                           .arg(QLocale().toString(giorni))
                           .arg(importabili));
    BtnImporta->setEnabled(importabili > 0);
    (importabili > 0 ? static_cast<QWidget*>(BtnImporta) : BtnAnnulla)->setFocus();
    return !m_archivi.empty();
}

void TFImportaArchivi::MostraArchivio(int riga, const TArchivioPrecedente& archivio)
{
    const QLocale locale;
    const auto data = [&](QDate d) { return d.isNull() ? QString() : DateText(d, locale); };
    const bool letto = archivio.righe > 0 || archivio.motivo.isEmpty();
    const QStringList testi = {archivio.cartella,
                               letto ? locale.toString(archivio.righe) : QString(),
                               data(archivio.prima),
                               data(archivio.ultima),
                               archivio.motivo.isEmpty()
                                   ? (archivio.esiste ? QStringLiteral("Sì") : QStringLiteral("No"))
                                   : QString(),
                               archivio.motivo.isEmpty() ? locale.toString(archivio.identici) : QString(),
                               Esito(archivio)};
    for (int colonna = 0; colonna < int(testi.size()); ++colonna) {
        auto* cella = new QTableWidgetItem(testi[colonna]);
        if (colonna == 1 || colonna == 5)
            cella->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Archivi->setItem(riga, colonna, cella);
    }
}

void TFImportaArchivi::BtnImportaClick()
{
    std::vector<TEsitoImport> esiti;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto ripristina = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        esiti = ImportaParadox::Importa(m_archivi);
    }
    ShowMessage(ImportaParadox::Riepilogo(esiti));
    accept();
}
