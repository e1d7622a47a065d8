#pragma once

// The four data-exchange commands of the main window's "Strumenti" menu, and what their windows share:
// the look, the accessible names and the standard file dialog (which tests replace).

#include <QString>
#include <QWidget>

#include <functional>

namespace Scambio
{

// A file the user chose, or empty text when they cancelled: `salva` asks where to save `proposta`,
// otherwise which file to open; both start in the documents folder.
using TSceltaFile =
    std::function<QString(bool salva, const QString& titolo, const QString& proposta, const QString& filtro)>;

// Replaces the standard file dialog (tests); returns the previous chooser, an empty one being the dialog.
TSceltaFile ImpostaSceltaFile(TSceltaFile scelta);
QString ScegliFile(QWidget* parent, bool salva, const QString& titolo, const QString& proposta,
                   const QString& filtro);

// "Esporta Dati (CSV)...": the export dialog.
void EsportaDati(QWidget* parent);
// "Importa Dati (CSV)...": choose a file, check it, show what it holds, write it after "Importa".
void ImportaDati(QWidget* parent);
// "Backup Archivi...": choose where, write and check the ZIP.
void BackupArchivi(QWidget* parent);
// "Ripristina Backup...": choose a ZIP, check it, show its years, restore after "Ripristina".
void RipristinaBackup(QWidget* parent);

// Points the alias and the data module at the working year's folder again, as a year change does.
void RilegaAnnoDiLavoro();

// The look of the exchange dialogs: default font, white, only the close box.
void Prepara(QWidget* dialogo);

// Names a control for tests and its accessible name for screen readers: the control's own text.
template <typename T> T* Nominato(T* controllo, const QString& nome)
{
    controllo->setObjectName(nome);
    controllo->setAccessibleName(controllo->text().remove(u'&').remove(QStringLiteral("...")));
    return controllo;
}

} // namespace Scambio
