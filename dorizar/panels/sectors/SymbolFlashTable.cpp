/*
 * Runs the shared part of the flashing symbol tables: it takes in an answer, drives the flash
 * animation, paints the frame and the start of a row, and turns a press into a symbol signal. An
 * answer passes through the subclass's takeAnswer, whose symbol and figure pairs feed flashes_.
 * Painting then rebuilds hits_, starting with paintTableOpening and adding one entry per
 * paintRowOpening, and mousePressEvent looks the press up there.
 */
#include "panels/sectors/SymbolFlashTable.h"

#include "panels/sectors/RowsFeedStatus.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace veltrane {
namespace {

constexpr int kFlashFrameMs = 33;

} // namespace

// The base is built from the parameter because spec_ is not initialised yet at that point. spec_
// copies the struct but not the texts it points to, so those must outlive the table, as string
// literals do.
SymbolFlashTable::SymbolFlashTable(const SymbolFlashTableSpec& spec, EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(spec.path), spec.refreshMs, PanelGeneration::First, FailureWording::EmDash,
                   Hidden::Polls, spec.timeoutMs},
                  parent),
      spec_(spec)
{
    setMinimumSize(380, 240);
    // Qt no longer clears the background with this set, so paintTableOpening has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kFlashFrameMs);
    connect(flashTimer_, &QTimer::timeout, this, &SymbolFlashTable::onFlashTick);
}

bool SymbolFlashTable::readAnswer(const QJsonObject& answer)
{
    answerDate_ = answer.value(QLatin1String(spec_.dateKey)).toString();
    const std::vector<std::pair<QString, double>> figures = takeAnswer(answer);
    // One timestamp serves the whole answer, so rows that flash together share the same start.
    const std::int64_t now = dense::nowMs();
    for (const auto& [symbol, figure] : figures)
        flashes_.note(symbol, figure, spec_.flashMove, now, -1);
    // The activity check matters because start() on a running QTimer would restart its interval.
    if (flashes_.everFlashed() && !flashTimer_->isActive())
        flashTimer_->start();
    return !figures.empty();
}

void SymbolFlashTable::onFlashTick()
{
    flashes_.frame(this, flashTimer_, dense::nowMs());
}

int SymbolFlashTable::paintTableOpening(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    const QRect area = rect();
    const int width = area.width();
    painter.fillRect(area, palette.appBackground);
    // Cleared before the empty state can return, so a press there cannot hit a row from an earlier
    // paint.
    hits_.clear();
    const auto header = rowsFeedHeader(frame_, false, dense::nowMs());
    const int top = dense::drawPanelHeader(painter, width, QString::fromLatin1(spec_.title), header.text, header.color);
    if (!frame_.hasData) {
        dense::drawEmptyState(painter, area.adjusted(16, top, -16, 0),
                              frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status
                                                                                : QString::fromLatin1(spec_.awaiting));
        return -1;
    }
    const int band = dense::drawSectionHeader(painter, 10, top + 4, width - 20, QString::fromLatin1(spec_.section), 15);
    const int headings = band + spec_.headingsDrop;
    painter.setFont(dense::painterFont(painter, 8, 700));
    painter.setPen(palette.*spec_.headingColor);
    for (const SymbolFlashColumn& column : spec_.columns) {
        const QString heading = QString::fromLatin1(column.heading);
        const int columnWidth = column.width > 0 ? column.width : width - column.x - 14;
        // The symbol column is recognised by address, which works because the loop variable is a
        // reference into the array.
        const int align = &column == &spec_.columns.front() ? Qt::AlignLeft : Qt::AlignRight;  // the symbol column
        drawText(painter, QRect(column.x, headings, columnWidth, 14), align | Qt::AlignVCenter,
                         column.translated ? translate(heading) : heading);
    }
    painter.setPen(palette.hairline);
    painter.drawLine(10, headings + 15, width - 10, headings + 15);
    // With a section band ending at 60 and a drop of 2, headings start at 62, the hairline is at
    // 77 and rows begin at 80.
    return headings + 18;
}

// The flash is painted first so that text lies over it. The painter is left with the bold font and
// primary pen, so the cells that follow must set their own.
void SymbolFlashTable::paintRowOpening(QPainter& painter, int index, int y, const QString& symbol,
                                       const SymbolFlashPaint& paint)
{
    const QRect box(10, y, paint.width - 20, kRowHeight);
    dense::paintFlashRow(painter, box, index, flashes_.endMs(symbol), flashes_.direction(symbol), paint.now);
    hits_.push_back({box, symbol});
    painter.setFont(paint.bold);
    painter.setPen(uiPalette().textPrimary);
    drawText(painter, QRect(10, y, 60, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, symbol);
}

void SymbolFlashTable::mousePressEvent(QMouseEvent* event)
{
    const QString symbol = symbolRowAt(hits_, event->position().toPoint());
    if (!symbol.isEmpty())
        emit symbolActivated(symbol);
}

} // namespace veltrane
