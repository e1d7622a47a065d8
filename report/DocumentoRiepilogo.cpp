#include "report/DocumentoRiepilogo.h"

#include "data/Convert.h"
#include "data/Errors.h"
#include "report/GraficoDocumento.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace
{

constexpr qreal AltezzaTestata = 9; // mm above the body
constexpr qreal AltezzaPiede = 8;   // mm below it
constexpr int PuntiTesto = 9;
constexpr int PuntiOra = 7;
const QColor Ombreggiatura(0xEE, 0xEE, 0xEE);

QTextCharFormat FormatoTesto(int punti, bool grassetto = false)
{
    QTextCharFormat formato;
    formato.setFontFamilies({CarattereStampa});
    formato.setFontPointSize(punti);
    formato.setFontWeight(grassetto ? QFont::Bold : QFont::Normal);
    return formato;
}

// Borders and padding are in screen pixels: the layout scales them to the device.
QTextTableFormat FormatoTabella(const QList<qreal>& percentuali, bool bordi)
{
    QTextTableFormat formato;
    formato.setCellPadding(2);
    formato.setCellSpacing(0);
    formato.setBorder(bordi ? 1 : 0);
    formato.setBorderBrush(Qt::black);
    formato.setBorderCollapse(true);
    QList<QTextLength> larghezze;
    for (qreal p : percentuali)
        larghezze << QTextLength(QTextLength::PercentageLength, p);
    formato.setColumnWidthConstraints(larghezze);
    formato.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return formato;
}

void Scrivi(QTextTable* tabella, int riga, int colonna, const QString& testo, bool grassetto = false)
{
    QTextCursor cella = tabella->cellAt(riga, colonna).firstCursorPosition();
    cella.insertText(testo, FormatoTesto(PuntiTesto, grassetto));
}

// The arrows that mark a value outside the target, so it reads without colour.
QString Frecce(double valore, const TObiettivo& obiettivo)
{
    if (valore < SogliaMoltoBassa)
        return QStringLiteral(" \u2193\u2193");
    if (valore < obiettivo.Min)
        return QStringLiteral(" \u2193");
    if (valore > SogliaMoltoAlta)
        return QStringLiteral(" \u2191\u2191");
    if (valore > obiettivo.Max)
        return QStringLiteral(" \u2191");
    return {};
}

class TCostruttore
{
public:
    TCostruttore(const TDatiRiepilogo& dati, QTextDocument& documento, QSizeF corpo)
        : m_dati(dati), m_cursore(&documento), m_corpo(corpo)
    {
    }

    void Costruisci()
    {
        // One edit block: the layout runs once at its end, not after every insertion.
        m_cursore.beginEditBlock();
        for (const LetturaArchivi::TArchivioIlleggibile& archivio : m_dati.Illeggibili)
            Paragrafo(TestoIlleggibile(archivio), true);
        if (m_dati.Cifre.Misurazioni() == 0)
            Paragrafo(QString::fromUtf16(NessunaMisurazione), true);
        Cifre();
        Momenti();
        Grafico();
        Diario();
        m_cursore.endEditBlock();
    }

private:
    void Paragrafo(const QString& testo, bool grassetto = false)
    {
        m_cursore.insertText(testo, FormatoTesto(PuntiTesto, grassetto));
        m_cursore.insertBlock();
    }

    void Cifre()
    {
        const QList<TVoce> cifre = VociCifre(m_dati.Cifre);
        const QList<TVoce> fasce = VociFasce(m_dati.Cifre);
        QTextTable* tabella =
            m_cursore.insertTable(int(cifre.size()), 4, FormatoTabella({27, 23, 27, 23}, false));
        for (int r = 0; r < cifre.size(); ++r) {
            Scrivi(tabella, r, 0, cifre.at(r).Etichetta);
            Scrivi(tabella, r, 1, cifre.at(r).Valore, true);
        }
        for (int r = 0; r < fasce.size(); ++r) {
            Scrivi(tabella, r, 2, fasce.at(r).Etichetta);
            Scrivi(tabella, r, 3, fasce.at(r).Valore, true);
        }
        Scrivi(tabella, int(fasce.size()), 2, QString::fromUtf16(NotaFasce));
        tabella->mergeCells(int(fasce.size()), 2, 1, 2);
        m_cursore.movePosition(QTextCursor::End);
        m_cursore.insertBlock();
    }

    void Momenti()
    {
        m_cursore.insertBlock();
        const QStringList titoli = IntestazioneMomenti();
        QTextTable* tabella = m_cursore.insertTable(NumeroMomenti + 1, int(titoli.size()),
                                                    FormatoTabella({22, 10, 13, 13, 13, 13, 16}, true));
        for (int c = 0; c < titoli.size(); ++c)
            Scrivi(tabella, 0, c, titoli.at(c), true);
        for (int m = 0; m < NumeroMomenti; ++m) {
            const QStringList voci = VociMomento(m_dati.Cifre, m);
            for (int c = 0; c < voci.size(); ++c)
                Scrivi(tabella, m + 1, c, voci.at(c), c == 0);
        }
        m_cursore.movePosition(QTextCursor::End);
    }

    void Grafico()
    {
        m_cursore.insertBlock();
        QTextCharFormat oggetto;
        oggetto.setObjectType(TGraficoDocumento::TipoOggetto);
        oggetto.setProperty(QTextFormat::ImageWidth, m_corpo.width());
        oggetto.setProperty(QTextFormat::ImageHeight, m_corpo.height() * 0.45);
        m_cursore.insertText(QString(QChar::ObjectReplacementCharacter), oggetto);
    }

    void Diario()
    {
        QTextBlockFormat nuovaPagina;
        nuovaPagina.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_cursore.insertBlock(nuovaPagina);
        m_cursore.insertText(QStringLiteral("Diario delle misurazioni"), FormatoTesto(PuntiTesto + 2, true));
        QStringList titoli = {QStringLiteral("Data")};
        for (int m = 0; m < NumeroMomenti; ++m)
            titoli << NomeMomento(m);
        titoli << QStringLiteral("Media");
        QTextTableFormat formato = FormatoTabella({13, 10, 10, 10, 10, 10, 29, 8}, true);
        formato.setHeaderRowCount(1);
        const std::vector<TRigaLibro> libro = Libro();
        QTextTable* tabella = m_cursore.insertTable(int(libro.size()) + 1, int(titoli.size()), formato);
        for (int c = 0; c < titoli.size(); ++c)
            Scrivi(tabella, 0, c, titoli.at(c), true);
        for (size_t r = 0; r < libro.size(); ++r)
            RigaDiario(tabella, int(r) + 1, libro[r].Giorno, libro[r].Misurazioni);
    }

    struct TRigaLibro {
        QDate Giorno;
        std::vector<TMisurazione> Misurazioni;
    };

    // One line per stored row with readings, in date order; with the option, one empty line per day
    // without any.
    std::vector<TRigaLibro> Libro() const
    {
        std::vector<TRigaLibro> libro;
        size_t i = 0;
        const std::vector<LetturaArchivi::TRigaArchivio>& righe = m_dati.Righe;
        for (QDate giorno = m_dati.Cifre.Dal; giorno <= m_dati.Cifre.Al; giorno = giorno.addDays(1)) {
            bool letture = false;
            for (; i < righe.size() && righe[i].Data() <= giorno; ++i) {
                std::vector<TMisurazione> misurazioni = Misurazioni(righe[i]);
                if (righe[i].Data() < giorno || misurazioni.empty())
                    continue;
                libro.push_back({giorno, std::move(misurazioni)});
                letture = true;
            }
            if (!letture && m_dati.GiorniSenzaMisurazioni)
                libro.push_back({giorno, {}});
        }
        return libro;
    }

    void RigaDiario(QTextTable* tabella, int r, QDate giorno, const std::vector<TMisurazione>& misurazioni)
    {
        if (r % 2 == 0)
            for (int c = 0; c < tabella->columns(); ++c) {
                QTextTableCell cella = tabella->cellAt(r, c);
                QTextTableCellFormat formato = cella.format().toTableCellFormat();
                formato.setBackground(Ombreggiatura);
                cella.setFormat(formato);
            }
        const QLocale locale;
        Scrivi(tabella, r, 0, locale.toString(giorno, QStringLiteral("ddd ")) + DateText(giorno));
        double somma = 0;
        for (const TMisurazione& m : misurazioni) {
            somma += m.Valore;
            QTextCursor cella = tabella->cellAt(r, 1 + MomentoDi(m.Controllo)).lastCursorPosition();
            if (m.Controllo < 5) {
                Valore(cella, m.Valore);
                if (m.Ora.isValid()) {
                    cella.insertBlock();
                    cella.insertText(Ora(m.Ora), FormatoTesto(PuntiOra));
                }
            } else {
                if (cella.positionInBlock() > 0)
                    cella.insertText(QStringLiteral(", "), FormatoTesto(PuntiTesto));
                if (m.Ora.isValid())
                    cella.insertText(Ora(m.Ora) + u' ', FormatoTesto(PuntiOra));
                Valore(cella, m.Valore);
            }
        }
        if (!misurazioni.empty())
            Scrivi(tabella, r, 7, TestoCifra(somma / double(misurazioni.size())));
    }

    void Valore(QTextCursor& cella, double valore)
    {
        const QString frecce = Frecce(valore, m_dati.Cifre.Obiettivo);
        cella.insertText(FloatText(valore) + frecce, FormatoTesto(PuntiTesto, !frecce.isEmpty()));
    }

    static QString Ora(QTime ora) { return QLocale().toString(ora, QLocale::ShortFormat); }

    const TDatiRiepilogo& m_dati;
    QTextCursor m_cursore;
    QSizeF m_corpo;
};

qreal Pixel(qreal mm, const QPagedPaintDevice& device)
{
    return mm / 25.4 * device.logicalDpiY();
}

void DisegnaFascia(QPainter& painter, const QRectF& fascia, const QString& sinistra, const QString& destra,
                   bool sopra)
{
    painter.drawText(fascia, Qt::AlignLeft | Qt::AlignVCenter, sinistra);
    painter.drawText(fascia, Qt::AlignRight | Qt::AlignVCenter, destra);
    const qreal y = sopra ? fascia.bottom() : fascia.top();
    painter.drawLine(QPointF(fascia.left(), y), QPointF(fascia.right(), y));
}

} // namespace

QPageLayout PaginaRiepilogo()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(12, 10, 12, 10),
                       QPageLayout::Millimeter);
}

QString TestoIlleggibile(const LetturaArchivi::TArchivioIlleggibile& archivio)
{
    return QStringLiteral("Archivio %1 non leggibile: %2").arg(archivio.Archivio, archivio.Errore);
}

int StampaRiepilogo(const TDatiRiepilogo& dati, QPagedPaintDevice& device)
{
    const QRectF pagina = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const qreal testata = Pixel(AltezzaTestata, device);
    const qreal piede = Pixel(AltezzaPiede, device);
    const QSizeF corpo(pagina.width(), pagina.height() - testata - piede);

    QTextDocument documento;
    documento.documentLayout()->setPaintDevice(&device);
    documento.setDocumentMargin(0);
    documento.setDefaultFont(QFont(CarattereStampa, PuntiTesto));
    documento.setPageSize(corpo);
    TGraficoDocumento grafico(dati.Righe, dati.Cifre);
    grafico.Registra(documento);
    TCostruttore(dati, documento, corpo).Costruisci();

    const int pagine = documento.pageCount();
    const QString titolo = TitoloRiepilogo(dati.Cifre.Dal, dati.Cifre.Al, dati.Cifre.Obiettivo);
    const QString creato =
        QStringLiteral("Creato il %1 alle %2")
            .arg(DateText(dati.Creato.date()), QLocale().toString(dati.Creato.time(), QLocale::ShortFormat));
    QPainter painter(&device);
    painter.setFont(QFont(CarattereStampa, PuntiTesto));
    painter.setPen(QPen(Qt::black, Pixel(0.2, device)));
    for (int p = 0; p < pagine; ++p) {
        if (p > 0)
            device.newPage();
        painter.save();
        painter.translate(0, testata - p * corpo.height());
        const QRectF vista(0, p * corpo.height(), corpo.width(), corpo.height());
        painter.setClipRect(vista);
        QAbstractTextDocumentLayout::PaintContext contesto;
        contesto.clip = vista;
        contesto.palette.setColor(QPalette::Text, Qt::black);
        documento.documentLayout()->draw(&painter, contesto);
        painter.restore();
        DisegnaFascia(painter, QRectF(0, 0, corpo.width(), testata * 0.8), titolo, QString(), true);
        DisegnaFascia(painter, QRectF(0, pagina.height() - piede * 0.8, corpo.width(), piede * 0.8), creato,
                      QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(pagine), false);
    }
    return pagine;
}

void SalvaPdf(const TDatiRiepilogo& dati, const QString& percorso)
{
    QSaveFile file(percorso);
    const auto errore = [&] {
        return std::runtime_error(ErrorBytes(
            QStringLiteral("Impossibile salvare il PDF %1: %2").arg(percorso, file.errorString())));
    };
    if (!file.open(QIODevice::WriteOnly))
        throw errore();
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Sormelin"));
        pdf.setTitle(TitoloRiepilogo(dati.Cifre.Dal, dati.Cifre.Al, dati.Cifre.Obiettivo));
        pdf.setPageLayout(PaginaRiepilogo());
        StampaRiepilogo(dati, pdf);
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        throw errore();
}
