/*
 * Shows six lists of low-priced stocks in a 3 by 2 grid and flashes a row when its price changes
 * between two answers. readAnswer parses the lists into lists_, compares each price with the one
 * remembered per symbol and records until when and in which direction to flash. paintContent lays
 * out the grid and paintSection draws the rows, taking their texts and colours from pennyCells.
 * Each paint also rebuilds hits_, from which mousePressEvent finds the symbol to emit. The flash
 * timer stops itself once no flash is left.
 */
#include "panels/boards/PennyScannerWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace veltrane {
namespace {

// Smaller differences count as the same price, so rounding in the feed's doubles can't cause a
// flash.
constexpr double kPennyPriceEpsilon = 1e-9;
// This limit and the next are also written out in the footer text of paintContent and have to
// change with it. A float of exactly 20M stays muted, while an RVOL of exactly 3 is highlighted.
constexpr double kSqueezeFloat = 20'000'000;
constexpr double kInPlayRvol = 3;
const QColor kColumnHeadColour(0xcf, 0x92, 0x2a);

// Writes out only for a finite JSON number, so a failed read leaves the field at its initial
// value. Strings and null count as missing; the result feeds the has flags that make a cell show a
// dash.
bool pennyNumber(const QJsonValue& value, double& out)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return false;
    out = value.toDouble();
    return true;
}

struct PennyColumn {
    const char* head;
    int offset;
    int width;
    Qt::Alignment align;
};

// Offsets are pixels from the section's left edge, and the entries stand in the order pennyCells
// returns its cells, because paintSection pairs the two by index.
constexpr PennyColumn kPennyColumns[] = {
    {"Sym", 5, 47, Qt::AlignLeft},     {"Last", 55, 37, Qt::AlignRight},  {"Chg%", 95, 41, Qt::AlignRight},
    {"Gap%", 139, 41, Qt::AlignRight}, {"Float", 183, 41, Qt::AlignRight}, {"RVOL", 227, 33, Qt::AlignRight},
};
constexpr int kPennyTableWidth = 258;


} // namespace

std::vector<PennyRow> pennyRows(const QJsonObject& document, const QString& listKey)
{
    std::vector<PennyRow> rows;
    // A missing key or a value that isn't an array reads as an empty array, so the list just comes
    // out empty.
    const QJsonArray array = document.value(listKey).toArray();
    rows.reserve(size_t(array.size()));
    for (const QJsonValue& value : array) {
        const QJsonObject item = value.toObject();
        PennyRow row;
        row.symbol = item.value(QStringLiteral("symbol")).toString();
        if (row.symbol.isEmpty())
            continue;
        pennyNumber(item.value(QStringLiteral("price")), row.price);
        pennyNumber(item.value(QStringLiteral("chg_pct")), row.chgPct);
        row.hasGap = pennyNumber(item.value(QStringLiteral("gap_pct")), row.gapPct);
        row.hasFloat = pennyNumber(item.value(QStringLiteral("float")), row.floatShares);
        row.hasRvol = pennyNumber(item.value(QStringLiteral("rvol")), row.rvol);
        rows.push_back(std::move(row));
    }
    return rows;
}

QString pennyPriceText(const PennyRow& row)
{
    return QString::asprintf("%.2f", row.price);
}

// No decimals, and a sign on gains too: 12.4 gives +12% and -3.6 gives -4%.
QString pennyPercentText(double percent)
{
    return QString::asprintf("%+.0f%%", percent);
}

QString pennyGapText(const PennyRow& row)
{
    return row.hasGap ? pennyPercentText(row.gapPct) : QString::fromUtf8("—");
}

QColor pennyGapColour(const PennyRow& row)
{
    return row.hasGap ? pennySignColour(row.gapPct) : uiPalette().textMuted;
}

QString pennyFloatText(const PennyRow& row)
{
    return row.hasFloat ? dense::formatCount(row.floatShares) : QString::fromUtf8("—");
}

// The text is rounded but pennyRvolColour tests the raw value, so 2.6 reads 3x and stays muted.
QString pennyRvolText(const PennyRow& row)
{
    return row.hasRvol ? QString::asprintf("%.0fx", row.rvol) : QString::fromUtf8("—");
}

QColor pennySignColour(double value)
{
    const UiPalette& palette = uiPalette();
    return value > 0 ? palette.positive : value < 0 ? palette.negative : palette.textMuted;
}

QColor pennyFloatColour(const PennyRow& row)
{
    return row.hasFloat && row.floatShares < kSqueezeFloat ? uiPalette().accent : uiPalette().textMuted;
}

QColor pennyRvolColour(const PennyRow& row)
{
    return row.hasRvol && row.rvol >= kInPlayRvol ? uiPalette().accent : uiPalette().textMuted;
}

std::array<PennyCell, 6> pennyCells(const PennyRow& row)
{
    const QColor primary = uiPalette().textPrimary;
    return {{{row.symbol, primary},
             {pennyPriceText(row), primary},
             {pennyPercentText(row.chgPct), pennySignColour(row.chgPct)},
             {pennyGapText(row), pennyGapColour(row)},
             {pennyFloatText(row), pennyFloatColour(row)},
             {pennyRvolText(row), pennyRvolColour(row)}}};
}

// An empty result means the point is on no row, and mousePressEvent then emits nothing.
QString pennyHitSymbol(const std::vector<PennyHit>& hits, const QPoint& point)
{
    for (const PennyHit& hit : hits) {
        if (hit.rect.contains(point))
            return hit.symbol;
    }
    return {};
}

PennyScannerWindow::PennyScannerWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kPennyScannerPath, kRefetchTicks * 1000, PanelGeneration::First,
                           FailureWording::EmDash, Hidden::AsksOnceThenWaits},
                  parent)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
    // The age label moves on every second.
    setTick(1000, [this] { markContentDirty(); });

    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(33);
    // Left stopped until readAnswer records a flash; at 33 ms it repaints about 30 times a second.
    connect(flashTimer_, &QTimer::timeout, this, &PennyScannerWindow::onFlashTick);
}

PennyScannerWindow::~PennyScannerWindow() = default;

std::int64_t PennyScannerWindow::now() const
{
    // Wall-clock time, since paintContent subtracts the feed's as_of_ms stamp from it; a clock set
    // in its place needs the same base.
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

bool PennyScannerWindow::allEmpty() const
{
    for (const std::vector<PennyRow>& rows : lists_) {
        if (!rows.empty())
            return false;
    }
    return true;
}

bool PennyScannerWindow::readAnswer(const QJsonObject& root)
{
    for (size_t i = 0; i < kPennyListKeys.size(); ++i)
        lists_[i] = pennyRows(root, QLatin1String(kPennyListKeys[i]));

    // One remembered price per symbol, whichever list holds it; a first sighting never flashes.
    const std::int64_t nowMs = now();
    for (const std::vector<PennyRow>& rows : lists_) {
        for (const PennyRow& row : rows) {
            // A price that isn't above 0 neither flashes nor replaces the remembered one, so the
            // next real price is compared with the last real one.
            if (!(row.price > 0))
                continue;
            const auto seen = lastPrice_.constFind(row.symbol);
            // The old price is read through the iterator before the insert below overwrites it.
            // Going from 2.10 to 2.15 flashes with direction 1. If a second list holds the symbol
            // at the same price, it finds 2.15 already stored and changes nothing.
            if (seen != lastPrice_.constEnd() && std::abs(row.price - *seen) > kPennyPriceEpsilon) {
                flashUntil_.insert(row.symbol, nowMs + kFlashMs);
                flashDir_.insert(row.symbol, row.price > *seen ? 1 : -1);
            }
            lastPrice_.insert(row.symbol, row.price);
        }
    }
    const QJsonValue stamp = root.value(QStringLiteral("as_of_ms"));
    // 0 stands for no usable stamp, and the header then shows the plain status without an age.
    asOfMs_ = stamp.isDouble() && std::isfinite(stamp.toDouble()) ? std::int64_t(stamp.toDouble()) : 0;
    if (!flashUntil_.isEmpty() && !flashTimer_->isActive())
        flashTimer_->start();
    return !allEmpty();
}

void PennyScannerWindow::afterAnswer()
{
    if (!frame_.hasData)
        frame_.status = QStringLiteral("NO MOVERS");
}

void PennyScannerWindow::onFlashTick()
{
    const std::int64_t nowMs = now();
    // Marked before the check, so the tick that finds all flashes over still repaints and removes
    // the last tint.
    markContentDirty();
    for (const std::int64_t until : std::as_const(flashUntil_)) {
        if (until > nowMs)
            return;
    }
    flashTimer_->stop();
}

void PennyScannerWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const std::int64_t nowMs = now();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont base = painter.font();
    const int width = rect.width();
    const int height = rect.height();
    painter.fillRect(rect, palette.panelBackground);
    // Refilled by the sections below, so clicks match the rows on screen; when all lists are empty
    // it stays empty.
    hits_.clear();

    painter.fillRect(QRect(0, 0, width, 30), palette.raisedBackground);
    QFont titleFont = dense::painterFont(painter, 10, QFont::Bold);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, width - 20, 30), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("PENNY SCANNER · <$10 MOMENTUM")));

    const bool live = frame_.status == QLatin1String(kFrameLive);
    QString statusText = translateDashPair(frame_.status);
    if (live && asOfMs_ > 0) {
        const std::int64_t ageS = (nowMs - asOfMs_) / 1000;
        // A stamp a second or more in the future, or a day or more old, leaves the plain status.
        // An age of 90,500 ms becomes 90 seconds.
        if (ageS >= 0 && ageS < 86400)
            statusText = translate(QStringLiteral("LIVE · %1")).arg(shortAge(ageS, 's'));
    }
    painter.setFont(dense::painterFont(painter, 9, QFont::Normal));
    painter.setPen(live ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, width - 12, 30), Qt::AlignRight | Qt::AlignVCenter, statusText);

    if (allEmpty()) {
        painter.setFont(dense::painterFont(painter, 10, QFont::Normal));
        painter.setPen(palette.textMuted);
        drawText(painter, rect, Qt::AlignCenter,
                         frame_.status.startsWith(QLatin1String(kFrameOffline)) ? frame_.status : translate(QStringLiteral("Awaiting scanner data…")));
        return;
    }

    const int sw = (width - 20) / 3;
    // The 56 is 35 above the first row of sections, 5 between the rows and 16 for the footer. At
    // 920 by 656 each section is 300 by 300, at x 5, 310 and 615 and y 35 and 340.
    const int sh = (height - 56) / 2;
    // Titles pair with lists_ by index, so they have to follow the order of kPennyListKeys.
    static const char* const kTitles[] = {"TOP GAINERS", "PRE-MARKET", "LOW FLOAT",
                                          "MOST ACTIVE", "TOP LOSERS", "VOL SPIKE (RVOL)"};
    for (int i = 0; i < 6; ++i) {
        const int column = i % 3;
        const int y = i < 3 ? 35 : sh + 40;
        const int x = 5 + column * (sw + 5);
        painter.setFont(base);
        paintSection(painter, QRect(x, y, sw, sh), translateUtf8(kTitles[i]), lists_[size_t(i)], nowMs);
    }

    painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, height - 16, width - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("Near real-time · penny/sub-$10 · Float amber <20M (squeeze-prone) · "
                                              "RVOL amber >=3x (in play) · click a row to chart it")));
}

void PennyScannerWindow::paintSection(QPainter& painter, const QRect& section, const QString& title,
                                      const std::vector<PennyRow>& rows, std::int64_t nowMs)
{
    const UiPalette& palette = uiPalette();
    const int x = section.x();
    const int y = section.y();
    painter.fillRect(section, palette.panelBackground);
    QFont titleFont = dense::painterFont(painter, 9, QFont::Bold);
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(titleFont);
    painter.setPen(palette.accent);
    drawText(painter, QRect(x + 6, y + 2, section.width() - 12, 16), Qt::AlignLeft | Qt::AlignVCenter, title);

    painter.setFont(dense::painterFont(painter, 7.5, QFont::Bold));
    painter.setPen(kColumnHeadColour);
    for (const PennyColumn& column : kPennyColumns)
        drawText(painter, QRect(x + column.offset, y + 19, column.width, 13), column.align | Qt::AlignVCenter,
                         translate(QLatin1String(column.head)));
    painter.setPen(palette.hairline);
    painter.drawLine(x + 5, y + 33, x + 5 + kPennyTableWidth, y + 33);

    const QFont rowFont = dense::painterFont(painter, 8, QFont::Normal);
    QFont symbolFont = rowFont;
    symbolFont.setBold(true);
    const int bottom = section.y() + section.height();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int top = y + 36 + 15 * int(i);
        // Stops at the first row that would start less than 13 pixels above the section's bottom.
        // A section 300 tall draws 17 rows, and the rest of a longer list is left out.
        if (top > bottom - 13)
            break;
        const PennyRow& row = rows[i];
        const QRect band(x + 5, top, kPennyTableWidth, 15);
        // A symbol that has not flashed gives 0 and fails the test. The tint takes the place of
        // the alternate-row shading.
        if (flashUntil_.value(row.symbol, 0) > nowMs) {
            QColor tint = flashDir_.value(row.symbol, 1) < 0 ? palette.negative : palette.positive;
            tint.setAlpha(95);
            painter.fillRect(band, tint);
        } else if (i % 2 == 0) {
            painter.fillRect(band, palette.alternateRow);
        }
        // Recorded after the cut-off above, so only drawn rows can be clicked.
        hits_.push_back({band, row.symbol});

        const std::array<PennyCell, 6> cells = pennyCells(row);
        for (size_t column = 0; column < cells.size(); ++column) {
            const PennyColumn& slot = kPennyColumns[column];
            painter.setFont(column == 0 ? symbolFont : rowFont);
            painter.setPen(cells[column].colour);
            const QRect cell(x + slot.offset, top, slot.width, 15);
            // The ticker as the feed names it.
            if (column == 0)
                drawDataText(painter, cell, slot.align | Qt::AlignVCenter, cells[column].text);
            else
                drawText(painter, cell, slot.align | Qt::AlignVCenter, cells[column].text);
        }
    }
}

void PennyScannerWindow::mousePressEvent(QMouseEvent* event)
{
    const QString symbol = pennyHitSymbol(hits_, event->position().toPoint());
    if (!symbol.isEmpty())
        emit symbolActivated(symbol);
}

} // namespace veltrane
