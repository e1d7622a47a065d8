#pragma once

// The question before an import or a restore: what the checked file holds, then the command's own button
// and "Annulla". Nothing is written unless the user confirms.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFConferma : public QDialog
{
    Q_OBJECT
public:
    // `comando` names the confirming button ("Importa", "Ripristina"); without `possibile` only
    // "Annulla" can be pressed.
    TFConferma(QWidget* parent, const QString& titolo, const QString& intestazione, const QString& dettaglio,
               const QString& comando, bool possibile);

    QLabel* Intestazione;
    QPlainTextEdit* Dettaglio;
    QPushButton* BtnConferma;
    QPushButton* BtnAnnulla;

protected:
    // The focus starts on the confirming button, so Enter confirms and Escape cancels.
    void showEvent(QShowEvent* event) override;
};
