#pragma once

// The trend chart inside the report document: a text object drawn as vectors by a QChart, with the
// diary chart's five series, titles and colours and the target range shaded.

#include "report/Statistiche.h"

#include <QTextObjectInterface>

class QChart;
class QTextDocument;

// The font of the printed report: installed by setup.sh, embedded in the PDF, and without ligatures, so
// a text extraction reads every word as printed.
inline const QString CarattereStampa = QStringLiteral("Liberation Sans");

class TGraficoDocumento : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int TipoOggetto = QTextFormat::UserObject + 1;

    TGraficoDocumento(const std::vector<LetturaArchivi::TRigaArchivio>& righe, const TRiepilogo& cifre,
                      QObject* parent = nullptr);

    // Registers the handler on the document's layout; it must outlive the document's drawing.
    void Registra(QTextDocument& documento);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

    // The chart at its own logical size; owned by the caller.
    QChart* CreaGrafico() const;

private:
    const std::vector<LetturaArchivi::TRigaArchivio>& m_righe;
    const TRiepilogo& m_cifre;
};
