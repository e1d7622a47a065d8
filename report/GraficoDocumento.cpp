#include "report/GraficoDocumento.h"

#include "diary/GraficoModel.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QValueAxis>

namespace
{

// The chart is laid out at screen size (96 dots an inch) and scaled onto the page.
constexpr qreal PuntiLogici = 96;
constexpr int ValoreMassimoMinimo = 300;

// Each series also gets its own dash, so the chart reads in black and white.
constexpr Qt::PenStyle Tratti[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                   Qt::DashDotDotLine};

qint64 Istante(QDate data)
{
    return QDateTime(data, QTime(12, 0)).toMSecsSinceEpoch();
}

// The short date format without its year: "dd/MM" under Italian settings.
QString FormatoGiorno()
{
    static const QRegularExpression anno(QStringLiteral("[^dM]*y+[^dM]*"));
    return QLocale().dateFormat(QLocale::ShortFormat).remove(anno);
}

QFont Font(int punti, bool grassetto = false)
{
    QFont font(CarattereStampa);
    font.setPointSize(punti);
    font.setBold(grassetto);
    return font;
}

} // namespace

TGraficoDocumento::TGraficoDocumento(const std::vector<LetturaArchivi::TRigaArchivio>& righe,
                                     const TRiepilogo& cifre, QObject* parent)
    : QObject(parent), m_righe(righe), m_cifre(cifre)
{
}

void TGraficoDocumento::Registra(QTextDocument& documento)
{
    documento.documentLayout()->registerHandler(TipoOggetto, this);
}

QSizeF TGraficoDocumento::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    return format.property(QTextFormat::ImageWidth).toReal() > 0
               ? QSizeF(format.property(QTextFormat::ImageWidth).toReal(),
                        format.property(QTextFormat::ImageHeight).toReal())
               : QSizeF();
}

void TGraficoDocumento::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                   const QTextFormat&)
{
    // The layout also hands over objects of the neighbouring page: a PDF would keep their text, clipped
    // out of sight but still read by text extraction.
    // The page boundary may fall a rounding error inside it.
    if (painter->hasClipping() && painter->clipBoundingRect().intersected(rect).height() < 1)
        return;
    const qreal scala = painter->device()->logicalDpiX() / PuntiLogici;
    const QSizeF logica = rect.size() / scala;
    QGraphicsScene scena;
    QChart* grafico = CreaGrafico();
    scena.addItem(grafico);
    grafico->setGeometry(QRectF(QPointF(0, 0), logica));
    scena.setSceneRect(QRectF(QPointF(0, 0), logica));
    scena.render(painter, rect, scena.sceneRect());
}

QChart* TGraficoDocumento::CreaGrafico() const
{
    auto* grafico = new QChart;
    grafico->setAnimationOptions(QChart::NoAnimation);
    grafico->setDropShadowEnabled(false);
    grafico->setBackgroundRoundness(0);
    grafico->legend()->setAlignment(Qt::AlignBottom);
    grafico->legend()->setFont(Font(9, true));
    grafico->legend()->setLabelColor(Qt::black);

    auto* asseX = new QDateTimeAxis;
    asseX->setTitleText(QStringLiteral("Giorno"));
    asseX->setFormat(FormatoGiorno());
    asseX->setRange(QDateTime::fromMSecsSinceEpoch(Istante(m_cifre.Dal) - 12 * 3600 * 1000),
                    QDateTime::fromMSecsSinceEpoch(Istante(m_cifre.Al) + 12 * 3600 * 1000));
    asseX->setTickCount(std::clamp(int(m_cifre.GiorniPeriodo) + 1, 2, 13));
    auto* asseY = new QValueAxis;
    asseY->setTitleText(QStringLiteral("Valore Glicemico"));
    asseY->setLabelFormat(QStringLiteral("%i"));
    const double massimo = m_cifre.Tutte.Massimo.value_or(0);
    asseY->setRange(0, std::max<double>(ValoreMassimoMinimo, std::ceil((massimo + 10) / 50) * 50));
    asseY->setTickCount(7);
    for (QAbstractAxis* asse : {static_cast<QAbstractAxis*>(asseX), static_cast<QAbstractAxis*>(asseY)}) {
        asse->setTitleFont(Font(9));
        asse->setLabelsFont(Font(8));
        asse->setLabelsColor(Qt::black);
        asse->setTitleBrush(Qt::black);
    }
    grafico->addAxis(asseX, Qt::AlignBottom);
    grafico->addAxis(asseY, Qt::AlignLeft);

    // The target range, shaded grey behind the lines.
    auto* basso = new QLineSeries(grafico);
    auto* alto = new QLineSeries(grafico);
    for (QDate giorno : {m_cifre.Dal, m_cifre.Al}) {
        basso->append(double(Istante(giorno)), m_cifre.Obiettivo.Min);
        alto->append(double(Istante(giorno)), m_cifre.Obiettivo.Max);
    }
    auto* fascia = new QAreaSeries(alto, basso);
    fascia->setName(QStringLiteral("Obiettivo %1-%2").arg(m_cifre.Obiettivo.Min).arg(m_cifre.Obiettivo.Max));
    fascia->setBrush(QColor(0xE4, 0xE4, 0xE4));
    fascia->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0.5));
    grafico->addSeries(fascia);
    fascia->attachAxis(asseX);
    fascia->attachAxis(asseY);

    const TGraficoModel modello; // titles and colours of the diary chart
    for (int k = 0; k < TGraficoModel::NumeroSerie; ++k) {
        const TSerieGrafico& serie = modello.Serie(k);
        auto* linea = new QLineSeries;
        linea->setName(serie.Titolo);
        QPen penna(serie.ColorePunti, 1.5, Tratti[k]);
        linea->setPen(penna);
        linea->setPointsVisible(m_cifre.GiorniPeriodo <= 62); // markers while days stay apart
        linea->setMarkerSize(4);
        for (const LetturaArchivi::TRigaArchivio& riga : m_righe) {
            const QVariant valore = riga.Valori.at(ColonnaValore(k));
            if (!valore.isNull() && riga.Data() >= m_cifre.Dal && riga.Data() <= m_cifre.Al)
                linea->append(double(Istante(riga.Data())), valore.toDouble());
        }
        grafico->addSeries(linea);
        linea->attachAxis(asseX);
        linea->attachAxis(asseY);
        for (QLegendMarker* marcatore : grafico->legend()->markers(linea))
            marcatore->setBrush(serie.ColoreSerie);
    }
    return grafico;
}
