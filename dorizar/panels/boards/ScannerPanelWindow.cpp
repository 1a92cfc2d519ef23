/*
 * Shows one list of the penny-scanner document as a compact six-column table. Each answer replaces
 * the rows with those under the panel's list key, and each paint draws as many as fit and records
 * a rectangle with the symbol for every row drawn. A press is looked up in those rectangles, so
 * what can be picked is what the last paint put on screen.
 */
#include "panels/boards/ScannerPanelWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QMouseEvent>
#include <QPainter>

namespace veltrane {
namespace {

// The columns run from x 8 to 274 + 44 = 318, which makes 310.
constexpr int kScannerTableWidth = 310;
const QColor kScannerHeadColour(0xcf, 0x92, 0x2a);

struct ScannerColumn {
    const char* head;
    int slotX;
    int slotWidth;
};

// The order must match the cells from pennyCells, which are paired with these slots by index. Each
// slot starts where the one before ends, as in 66 + 48 = 114.
constexpr ScannerColumn kScannerColumns[] = {
    {"Sym", 8, 58}, {"Last", 66, 48}, {"Chg%", 114, 52}, {"Gap%", 166, 52}, {"Float", 218, 56}, {"RVOL", 274, 44},
};


} // namespace

ScannerPanelWindow::ScannerPanelWindow(EngineHandle* engine, const QString& presetId, const QString& title,
                                       QWidget* parent)
    : PolledPanel(engine, {kPennyScannerPath, kRefreshMs, PanelGeneration::First,
                           FailureWording::EmDash, Hidden::AsksOnceThenWaits}, parent)
    , presetId_(presetId)
    , title_(title)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

ScannerPanelWindow::~ScannerPanelWindow() = default;

// A list key that the document lacks gives no rows, so it ends in false just like an empty list.
bool ScannerPanelWindow::readAnswer(const QJsonObject& answer)
{
    rows_ = pennyRows(answer, presetId_);
    return !rows_.empty();
}

void ScannerPanelWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int width = rect.width();
    painter.fillRect(rect, palette.panelBackground);
    // Cleared ahead of the early return for an empty list, so that rows from an earlier paint
    // cannot be picked any more.
    hits_.clear();

    painter.fillRect(QRect(0, 0, width, 24), palette.raisedBackground);
    QFont titleFont = dense::painterFont(painter, 9.5, QFont::Bold);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 106);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(8, 0, width - 16, 24), Qt::AlignLeft | Qt::AlignVCenter, title_.toUpper());

    painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
    painter.setPen(frame_.status == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, width - 8, 24), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(frame_.status));

    // An offline status is repeated in the middle of the panel; any other status shows the waiting
    // text, even after an answer whose list was empty.
    if (rows_.empty()) {
        painter.setFont(dense::painterFont(painter, 9, QFont::Normal));
        painter.setPen(palette.textMuted);
        drawText(painter, rect, Qt::AlignCenter,
                         frame_.status.startsWith(QLatin1String(kFrameOffline)) ? translateDashPair(frame_.status)
                                                                       : translate(QStringLiteral("Awaiting…")));
        return;
    }

    painter.setFont(dense::painterFont(painter, 8, QFont::Bold));
    painter.setPen(kScannerHeadColour);
    for (const ScannerColumn& column : kScannerColumns) {
        const QString head = QLatin1String(column.head);
        const QString shown = translate(head);
        // The first column is recognised by its x of 8, so moving it means changing this test as
        // well.
        const Qt::Alignment align = column.slotX == 8 ? Qt::AlignLeft : Qt::AlignRight;
        drawText(painter, QRect(column.slotX, 28, column.slotWidth - 4, 14), align | Qt::AlignVCenter,
                         shown);
    }
    painter.setPen(palette.hairline);
    painter.drawLine(8, 43, 8 + kScannerTableWidth, 43);

    const QFont rowFont = dense::painterFont(painter, 8.5, QFont::Normal);
    QFont symbolFont = rowFont;
    symbolFont.setBold(true);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int top = 46 + 17 * int(i);
        // The last row may start no lower than 17 pixels above the bottom and so is never cut off.
        // At a height of 200 the ninth row starts at 46 + 17 * 8 = 182 and is drawn; the tenth
        // would start at 199 and ends the loop.
        if (rect.height() - 17 < top)
            break;
        const PennyRow& row = rows_[i];
        const QRect band(8, top, kScannerTableWidth, 17);
        if (i % 2 == 0)
            painter.fillRect(band, palette.alternateRow);
        // Recorded after the height check, so rows that did not fit have no rectangle and cannot
        // be picked.
        hits_.push_back({band, row.symbol});
        const std::array<PennyCell, 6> cells = pennyCells(row);
        for (size_t column = 0; column < cells.size(); ++column) {
            const ScannerColumn& slot = kScannerColumns[column];
            painter.setFont(column == 0 ? symbolFont : rowFont);
            painter.setPen(cells[column].colour);
            drawText(painter, QRect(slot.slotX, top, slot.slotWidth - 4, 17),
                             (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, cells[column].text);
        }
    }
}

// The button is not tested, so any mouse button picks a row. A press on the title, the column
// heads or beside the table hits no rectangle, gives an empty symbol and emits nothing.
void ScannerPanelWindow::mousePressEvent(QMouseEvent* event)
{
    const QString symbol = pennyHitSymbol(hits_, event->position().toPoint());
    if (!symbol.isEmpty())
        emit symbolActivated(symbol);
}

} // namespace veltrane
