#pragma once

// Shared look of the program's windows: sizes given as outer sizes, colours as 0xBBGGRR values, fonts
// in pixels, and the sunken sky-blue caption used above fields.

#include <QColor>
#include <QFont>
#include <QList>
#include <QSize>

#include <initializer_list>

class QAbstractButton;
class QLabel;
class QStatusBar;
class QWidget;

// A colour written blue-green-red (0xBBGGRR).
QColor BgrColor(quint32 bgr);

// Sky blue, the background of captions and of the field that has the focus.
inline constexpr quint32 SkyBlue = 0xF0CAA6;

// A window's own size for a designed outer size: the designed frame (4 px borders, 26 px caption) is
// left to the window manager.
QSize ClientSize(QSize outer);

// A font of the given family and pixel height.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false, bool italic = false);

// Tahoma 11 pixels (8 point), the font of every window unless a control says otherwise.
QFont DefaultFont();

// Gives a window its outer size and default font, fixed in size.
void SetWindowMetrics(QWidget* window, QSize outer);

// A static text with a sunken border on sky blue, its text centred.
void StyleStaticText(QLabel* label);

// A button without words: its command as tooltip and as the name a screen reader reads.
void NameButton(QAbstractButton* button, const QString& command);

// One panel of a status bar: its width, the alignment and text, and a raised or sunken edge.
struct TStatusPanel {
    int width;
    Qt::Alignment alignment = Qt::AlignCenter;
    bool raised = false;
    const char* text = "";
};

// Lays the panels out side by side from the bar's left edge, at their own widths and two pixels apart,
// filling the bar's height less its edge; they are named Panel0, Panel1, ... A panel past the window's
// edge is clipped.
QList<QLabel*> CreateStatusPanels(QStatusBar* bar, int height, std::initializer_list<TStatusPanel> panels);
