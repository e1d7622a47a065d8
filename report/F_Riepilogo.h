#pragma once

// The report window: a period and a target, the figures of every year archive recomputed as they
// change, and the printed or PDF document of them.

#include "report/DocumentoRiepilogo.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTableWidget;
class TCampoData;

class TFRiepilogo : public QDialog
{
    Q_OBJECT
public:
    explicit TFRiepilogo(QWidget* parent = nullptr);
    ~TFRiepilogo() override;

    // Handlers, each run through the guard.
    void DalAlChange();
    void UltimiGiorniClick(int giorni);
    void AnnoLavoroClick();
    void ObiettivoChange();
    void AnteprimaClick();
    void StampaClick();
    void SalvaPdfClick();

    // Asks for the PDF's file name, proposing one; an empty answer cancels. A file dialog unless replaced.
    std::function<QString(const QString& proposto)> ScegliFile;
    // The default PDF name in the user's documents folder: Riepilogo_<dal>_<al>.pdf with ISO dates.
    QString NomePdf() const;
    const TDatiRiepilogo& Dati() const { return m_dati; }

private:
    void CreaPeriodo();
    void CreaObiettivo();
    void CreaCifre();
    void CreaMomenti();
    void CreaPulsanti();

    void LeggiObiettivoSalvato();
    void ImpostaPeriodo(QDate dal, QDate al);
    void Ricalcola();
    void MostraCifre();
    void ImpostaTestoObiettivo();
    void Stampa(QPrinter& printer);

    LetturaArchivi::TArchivi m_archivi;
    TDatiRiepilogo m_dati;
    QDate m_lettoDal, m_lettoAl; // the period whose rows m_dati holds

    TCampoData* Dal = nullptr;
    TCampoData* Al = nullptr;
    QLineEdit* ObiettivoDa = nullptr;
    QLineEdit* ObiettivoA = nullptr;
    QLabel* Avvisi = nullptr; // unreadable archives, no readings
    QList<QLabel*> m_cifre;   // values of VociCifre, then of VociFasce
    QList<QLabel*> m_fasce;   // band labels, which follow the target
    QTableWidget* Momenti = nullptr;
    QCheckBox* GiorniVuoti = nullptr;
};

// The open report window, or nullptr.
extern TFRiepilogo* FRiepilogo;
