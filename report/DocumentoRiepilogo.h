#pragma once

// The printed report: a QTextDocument of the figures, the per-moment table, the trend chart and the
// logbook, painted page by page with a header and a "Pagina x di y" footer. One routine serves the PDF
// writer, the printer and the print preview.

#include "report/Statistiche.h"

#include <QDateTime>
#include <QPageLayout>

class QPagedPaintDevice;

struct TDatiRiepilogo {
    TRiepilogo Cifre;
    std::vector<LetturaArchivi::TRigaArchivio> Righe; // the rows of the period, in date order
    QList<LetturaArchivi::TArchivioIlleggibile> Illeggibili;
    bool GiorniSenzaMisurazioni = false; // the logbook lists the days without readings too
    QDateTime Creato;
};

// A4 landscape with the report's margins.
QPageLayout PaginaRiepilogo();

// "Archivio <folder> non leggibile: <error>"
QString TestoIlleggibile(const LetturaArchivi::TArchivioIlleggibile& archivio);

// Lays the document out afresh on the device's current page layout and paints every page; returns
// the number of pages.
int StampaRiepilogo(const TDatiRiepilogo& dati, QPagedPaintDevice& device);

// Writes the PDF through a temporary file renamed into place. A failure raises an error naming the
// file and leaves nothing behind.
void SalvaPdf(const TDatiRiepilogo& dati, const QString& percorso);
