#include "app/Layout.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPalette>
#include <QStatusBar>
#include <QWidget>

QColor BgrColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QSize ClientSize(QSize outer)
{
    return outer - QSize(8, 30);
}

QFont PixelFont(const QString& family, int pixelSize, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont DefaultFont()
{
    return PixelFont(QStringLiteral("Tahoma"), 11);
}

void SetWindowMetrics(QWidget* window, QSize outer)
{
    window->setFont(DefaultFont());
    window->setFixedSize(ClientSize(outer));
}

void StyleStaticText(QLabel* label)
{
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, BgrColor(SkyBlue));
    label->setPalette(palette);
}

void NameButton(QAbstractButton* button, const QString& command)
{
    button->setToolTip(command);
    button->setAccessibleName(command);
}

QList<QLabel*> CreateStatusPanels(QStatusBar* bar, int height, std::initializer_list<TStatusPanel> panels)
{
    bar->setFixedHeight(height);
    bar->setSizeGripEnabled(false);
    auto* row = new QWidget(bar);
    QList<QLabel*> labels;
    int left = 0;
    for (const TStatusPanel& p : panels) {
        auto* panel = new QLabel(QString::fromLatin1(p.text), row);
        panel->setObjectName(QStringLiteral("Panel%1").arg(labels.size()));
        panel->setFrameStyle(QFrame::Panel | (p.raised ? QFrame::Raised : QFrame::Sunken));
        panel->setAlignment(p.alignment);
        panel->setGeometry(left, 0, p.width, height - 6);
        left += p.width + 2;
        labels.append(panel);
    }
    bar->addWidget(row, 1);
    return labels;
}
