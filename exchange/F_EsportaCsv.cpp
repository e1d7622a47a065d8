#include "exchange/F_EsportaCsv.h"

#include "data/Archivio.h"
#include "data/Messages.h"
#include "exchange/EsportaCsv.h"
#include "exchange/Scambio.h"
#include "report/CampoData.h"

#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFEsportaCsv::TFEsportaCsv(QWidget* parent) : QDialog(parent)
{
    CreaAspetto();
    connect(BtnEsporta, &QPushButton::clicked, this, [this] { Guard([this] { EsportaClick(); }); });
    connect(BtnAnnulla, &QPushButton::clicked, this, &QDialog::reject);
}

void TFEsportaCsv::CreaAspetto()
{
    setObjectName(QStringLiteral("FEsportaCsv"));
    setWindowTitle(QStringLiteral("Esporta Dati (CSV)"));
    Scambio::Prepara(this);
    Dal = new TCampoData(QStringLiteral("Dal"), this);
    Al = new TCampoData(QStringLiteral("Al"), this);
    auto* periodo = new QFormLayout;
    periodo->addRow(QStringLiteral("&Dal"), Dal);
    periodo->addRow(QStringLiteral("&Al"), Al);

    auto* formato = new QGroupBox(QStringLiteral("Formato"), this);
    formato->setAccessibleName(formato->title());
    FormatoExcel = Scambio::Nominato(
        new QRadioButton(QStringLiteral("Excel italiano (punto e virgola, virgola decimale)"), formato),
        QStringLiteral("FormatoExcel"));
    FormatoStandard =
        Scambio::Nominato(new QRadioButton(QStringLiteral("Standard (virgola, punto decimale)"), formato),
                          QStringLiteral("FormatoStandard"));
    auto* scelte = new QVBoxLayout(formato);
    scelte->addWidget(FormatoExcel);
    scelte->addWidget(FormatoStandard);

    LabelProtezione =
        Scambio::Nominato(new QLabel(QStringLiteral("Il file esportato non è protetto da password."), this),
                          QStringLiteral("LabelProtezione"));
    BtnEsporta =
        Scambio::Nominato(new QPushButton(QStringLiteral("Esporta..."), this), QStringLiteral("BtnEsporta"));
    BtnAnnulla =
        Scambio::Nominato(new QPushButton(QStringLiteral("Annulla"), this), QStringLiteral("BtnAnnulla"));
    BtnEsporta->setDefault(true);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(BtnEsporta);
    pulsanti->addWidget(BtnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(periodo);
    layout->addWidget(formato);
    layout->addWidget(LabelProtezione);
    layout->addLayout(pulsanti);
}

void TFEsportaCsv::FormShow()
{
    bool numero = false;
    const int anno = Archivio::Leggi(QStringLiteral("Anno")).toInt(&numero);
    const int inizio = numero && QDate::isValid(anno, 1, 1) ? anno : QDate::currentDate().year();
    Dal->setDate(QDate(inizio, 1, 1));
    Al->setDate(QDate(inizio, 12, 31));
    (QLocale().decimalPoint() == QStringLiteral(",") ? FormatoExcel : FormatoStandard)->setChecked(true);
    Dal->setFocus();
}

TFormatoCsv TFEsportaCsv::Formato() const
{
    return FormatoExcel->isChecked() ? DiarioCsv::FormatoExcel() : DiarioCsv::FormatoStandard();
}

void TFEsportaCsv::EsportaClick()
{
    const QDate dal = Dal->date();
    const QDate al = Al->date();
    if (dal > al) {
        ShowMessage(QStringLiteral("LA DATA \"DAL\" È SUCCESSIVA ALLA DATA \"AL\""));
        return;
    }
    const QString percorso = Scambio::ScegliFile(this, true, QStringLiteral("Esporta Dati (CSV)"),
                                                 EsportaCsv::NomeProposto(dal, al),
                                                 QStringLiteral("File CSV (*.csv);;Tutti i file (*)"));
    if (percorso.isEmpty())
        return;
    const TEsitoEsportazione esito = EsportaCsv::Esporta(percorso, dal, al, Formato());
    QString testo =
        QStringLiteral("Esportati %1 giorni in %2").arg(esito.giorni).arg(QDir::toNativeSeparators(percorso));
    if (!esito.illeggibili.isEmpty())
        testo += QStringLiteral("\r\rArchivi non letti:\r") + esito.illeggibili.join(u'\r');
    ShowMessage(testo);
    accept();
}
