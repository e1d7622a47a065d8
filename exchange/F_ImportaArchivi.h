#pragma once

// The dialog of "Importa Archivi Precedenti...": the tables found under the chosen folder, what each
// would bring, and the import on "Importa".

#include "exchange/ImportaParadox.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

class TFImportaArchivi : public QDialog
{
    Q_OBJECT
public:
    explicit TFImportaArchivi(QWidget* parent = nullptr);

    // The standard folder dialog; tests put their own choice in its place. Empty when cancelled.
    static std::function<QString(QWidget* parent)> ScegliCartella;

    // Lists the folder's tables and shows the dialog modally; a folder without any says so instead.
    void ShowModal(const QString& cartella);
    // Fills the list; false when the folder holds no table.
    bool Prepara(const QString& cartella);
    // "Importa": imports what can be, tells the days imported per year, closes.
    void BtnImportaClick();

    QTableWidget* Archivi;
    QLabel* Cartella;
    QLabel* Riepilogo;
    QPushButton* BtnImporta;
    QPushButton* BtnAnnulla;

private:
    void CreaControlli();
    void MostraArchivio(int riga, const TArchivioPrecedente& archivio);

    std::vector<TArchivioPrecedente> m_archivi;
};

extern TFImportaArchivi* FImportaArchivi;
