#pragma once

#include <QColor>
#include <QString>

#include <array>

class QApplication;

namespace veltrane {

// The shared interface colours. Members start with the dark values; the process-wide
// instance behind uiPalette() is rewritten by setThemeMode.
struct UiPalette {
    QColor appBackground{0x02, 0x02, 0x02};
    QColor panelBackground{0x0a, 0x0a, 0x0c};
    QColor raisedBackground{0x14, 0x14, 0x1a};
    QColor insetBackground{0x05, 0x05, 0x08};
    QColor hairline{0x1a, 0x1a, 0x1e};
    QColor border{0x2a, 0x2a, 0x32};
    QColor textPrimary{0xf0, 0xf0, 0xf0};
    QColor textSecondary{0xd0, 0xd0, 0xd0};
    QColor textMuted{0xa0, 0xa5, 0xaa};
    QColor textDim{0x70, 0x77, 0x80};
    QColor textDisabled{0x55, 0x5a, 0x60};
    QColor accent{0xff, 0x6b, 0x35};
    QColor accentBand{0xff, 0x6b, 0x35};
    QColor accentHover{0xff, 0x8a, 0x4d};
    QColor accentPressed{0xc7, 0x53, 0x29};
    QColor accentDeep{0x9a, 0x5a, 0x30};
    QColor magenta{0xe0, 0x47, 0x9e};
    QColor positive{0x3b, 0x82, 0xf6};
    QColor negative{0xef, 0x44, 0x44};
    QColor positiveSoft{0x9e, 0xc1, 0xff};
    QColor positiveDim{0x2a, 0x5c, 0xb0};
    QColor negativeSoft{0xff, 0x9e, 0x9e};
    QColor negativeDim{0xa8, 0x32, 0x32};
    QColor series1{0x3b, 0x82, 0xf6};
    QColor series2{0xef, 0x44, 0x44};
    QColor series3{0xff, 0x6b, 0x35};
    QColor series4{0xe0, 0x47, 0x9e};
    QColor series5{0x84, 0xcc, 0x16};
    QColor messageInfo{0x3b, 0x82, 0xf6};
    QColor messageAccent{0xff, 0x6b, 0x35};
    QColor messageError{0xef, 0x44, 0x44};
    QColor statusOk{0x22, 0xc5, 0x5e};
    QColor statusWarn{0xf5, 0x9e, 0x0b};
    QColor statusError{0xef, 0x44, 0x44};
    QColor alternateRow{0x0e, 0x0e, 0x12};
    // Index 0 means "no link group" and stays transparent in both themes.
    std::array<QColor, 8> linkGroupColors{
        QColor(0, 0, 0, 0),         QColor(0xff, 0x6b, 0x35), QColor(0x22, 0xc5, 0x5e),
        QColor(0xef, 0x44, 0x44), QColor(0x3b, 0x82, 0xf6), QColor(0xe0, 0x47, 0x9e),
        QColor(0x84, 0xcc, 0x16), QColor(0x06, 0xb6, 0xd4)};

    friend bool operator==(const UiPalette&, const UiPalette&) = default;
};

// The live colours; painters read them at paint time (GUI thread only).
UiPalette& uiPalette();

// Up (positive) above 0, down (negative) below 0, muted text at 0 and for NaN.
QColor signColor(double value);

// A copy of the live colours.
UiPalette snapshotUiPalette();

// 0 dark (initial), 1 light.
int uiThemeMode();
bool isLightTheme();

// Any non-zero mode installs the light colours; 0 restores the dark set saved on the first call.
void setThemeMode(int mode);

// Rewrites the dark colours a style sheet was written in to the current theme's.
QString adaptStyleSheetToTheme(const QString& qss);

// The application style sheet, already adapted to the current theme.
QString tableStyleSheet();
// The border that sheet draws round every dock area, inside the area's own width: a dock
// whose content needs a least width asks this much more on each side.
inline constexpr int kDockAreaBorderPx = 1;

// Installs a QPalette built from the live colours; null is ignored.
void applyUiPalette(QApplication* app);

} // namespace veltrane
