#pragma once

// The CSV export dialog: period, format, a word on protection, "Esporta..." and "Annulla".

#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;
class TCampoData;
struct TFormatoCsv;

class TFEsportaCsv : public QDialog
{
    Q_OBJECT
public:
    explicit TFEsportaCsv(QWidget* parent = nullptr);

    // The period defaults to the working year; the format to Excel's under a decimal comma.
    void FormShow();
    // Asks where to save, writes the file and says how many days went into it.
    void EsportaClick();

    TCampoData* Dal;
    TCampoData* Al;
    QRadioButton* FormatoExcel;
    QRadioButton* FormatoStandard;
    QLabel* LabelProtezione;
    QPushButton* BtnEsporta;
    QPushButton* BtnAnnulla;

private:
    void CreaAspetto();
    TFormatoCsv Formato() const;
};
