/*
 * Supplies the kit's small non-drawing helpers: fonts, capture flag, command codes, colour mixing,
 * cell layout and form styling. Colour mixing runs through one clamped path, so blendColor and
 * lerpColor agree for the same inputs. Font building is passed on to the shared detail helper.
 */
#include "ui/dense/DenseKit.h"

#include "ui/MnemonicTable.h"
#include "ui/UiPalette.h"
#include "ui/dense/DensePaint.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace veltrane::dense {
namespace {

// The places %1 to %4 are filled by position in applyFormStyle, so a reordering here needs the
// same reordering there.
constexpr const char* kFormStyleSheet =
    "QLabel{color:%1;font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;}"
    "QLineEdit,QSpinBox,QDoubleSpinBox{background:%2;color:%3;border:1px solid %4;border-radius:0;"
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;font-size:8pt;padding:1px 3px;}";

// NaN counts as 0 so a bad input never paints a random colour.
double clampUnit(double t)
{
    return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
}

// Expects t already clamped to 0..1, which keeps the result between a and b; the cast drops the
// fraction, so 10 and 13 at 0.5 give 11.
int mixChannel(int a, int b, double t)
{
    return static_cast<int>(a + (b - a) * t);
}

} // namespace

QFont painterFont(const QPainter& painter, double points, int weight)
{
    return detail::denseFont(painter, points, weight);
}

bool captureMode()
{
    static const bool capture = qEnvironmentVariableIsSet("VELTRANE_CAPTURE");
    return capture;
}

QString mnemonicForCommand(const QString& commandId)
{
    const QString id = commandId.trimmed();
    if (id.isEmpty())
        return {};
    for (const MnemonicEntry& row : mnemonicTable()) {
        if (id == QLatin1String(row.commandId))
            return QLatin1String(row.mnemonic);
    }
    return {};
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    const double u = clampUnit(t);
    // Alpha is not mixed: the result is opaque even for translucent inputs.
    return QColor(mixChannel(a.red(), b.red(), u), mixChannel(a.green(), b.green(), u),
                  mixChannel(a.blue(), b.blue(), u), 255);
}

QColor blendColor(const QColor& a, double t, const QColor& b)
{
    return lerpColor(a, b, t);
}

std::vector<QRect> gridCells(const QRect& rect, int rows, int columns, int margin, int gap)
{
    // Also keeps the divisions below from dividing by zero.
    if (rows < 1 || columns < 1)
        return {};
    // A rectangle too small for the margins and gaps gives empty cells, never negative ones.
    const int cellWidth = std::max(0, (rect.width() - 2 * margin - gap * (columns - 1)) / columns);
    // Integer division leaves spare pixels at the right and bottom: width 100, margin 2, gap 1 and
    // 3 columns give 94 / 3 = 31, with 1 px over.
    const int cellHeight = std::max(0, (rect.height() - 2 * margin - gap * (rows - 1)) / rows);
    std::vector<QRect> cells;
    cells.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // Cells go row by row, so a cell's index is row * columns + column.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            cells.emplace_back(rect.left() + margin + column * (cellWidth + gap),
                               rect.top() + margin + row * (cellHeight + gap), cellWidth, cellHeight);
        }
    }
    return cells;
}

void applyFormStyle(QWidget* widget)
{
    if (!widget)
        return;
    // Colours are written into the sheet as text, so a later palette change needs another call.
    const UiPalette& palette = uiPalette();
    widget->setStyleSheet(QString::fromLatin1(kFormStyleSheet)
                              .arg(palette.textMuted.name(), palette.panelBackground.name(),
                                   palette.textPrimary.name(), palette.hairline.name()));
}

} // namespace veltrane::dense
