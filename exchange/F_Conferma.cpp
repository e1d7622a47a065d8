#include "exchange/F_Conferma.h"

#include "exchange/Scambio.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFConferma::TFConferma(QWidget* parent, const QString& titolo, const QString& intestazione,
                       const QString& dettaglio, const QString& comando, bool possibile)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FConferma"));
    setWindowTitle(titolo);
    Scambio::Prepara(this);
    Intestazione = Scambio::Nominato(new QLabel(intestazione, this), QStringLiteral("Intestazione"));
    Intestazione->setWordWrap(true);
    Dettaglio = new QPlainTextEdit(dettaglio, this);
    Dettaglio->setObjectName(QStringLiteral("Dettaglio"));
    Dettaglio->setReadOnly(true);
    Dettaglio->setAccessibleName(intestazione);
    Dettaglio->setMinimumSize(460, 220);
    BtnConferma = Scambio::Nominato(new QPushButton(comando, this), QStringLiteral("BtnConferma"));
    BtnAnnulla =
        Scambio::Nominato(new QPushButton(QStringLiteral("Annulla"), this), QStringLiteral("BtnAnnulla"));
    BtnConferma->setEnabled(possibile);
    (possibile ? BtnConferma : BtnAnnulla)->setDefault(true);
    connect(BtnConferma, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnAnnulla, &QPushButton::clicked, this, &QDialog::reject);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(BtnConferma);
    pulsanti->addWidget(BtnAnnulla);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Intestazione);
    layout->addWidget(Dettaglio);
    layout->addLayout(pulsanti);
}

void TFConferma::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    (BtnConferma->isEnabled() ? BtnConferma : BtnAnnulla)->setFocus();
}
