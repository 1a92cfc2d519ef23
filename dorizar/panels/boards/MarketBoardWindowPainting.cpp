// How the market board paints its tiles and table, and how it answers mouse and keys.
#include "panels/boards/MarketBoardWindow.h"

#include "panels/boards/BoardTextCache.h"
#include "ui/InterfaceTexts.h"
#include "ui/ParentedModal.h"

#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>
#include <limits>
#include <mutex>

namespace veltrane {
namespace {

// The step less the height leaves a gap of 6 pixels between tile rows, the same gap paintTiles
// leaves between columns; change the three together.
constexpr int kBoardTileStep = 60;
constexpr int kBoardTileHeight = 54;
constexpr int kBoardRowHeight = 18;

// a + (b - a) * t per colour component, opaque.
QColor boardMix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// One matching UTF-16 unit is enough. The ranges are the two main ideograph blocks and the
// half-width and full-width forms. paintTable uses the answer to choose a font per name.
bool boardHasCjk(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// One line of text vertically centred in the rect, drawn at its baseline: the rect form of
// drawText lays the text out again on every call.
void drawBoardLine(QPainter& painter, const QFontMetrics& metrics, const QRect& rect, Qt::Alignment align,
                   const QString& text)
{
    // Example: a rect with top 100 and height 14, in a font of height 12 and ascent 9, gives a
    // baseline at 100 + 1 + 9 = 110.
    const int baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    int x = rect.left();
    if (align & (Qt::AlignRight | Qt::AlignHCenter)) {
        const int advance = metrics.horizontalAdvance(text);
        // Right alignment wins if both flags are set. Text wider than the rect is not clipped
        // here: it runs out past the left edge when right-aligned and past both edges when
        // centred, so callers with long text elide it first.
        x = (align & Qt::AlignRight) ? rect.left() + rect.width() - advance : rect.left() + (rect.width() - advance) / 2;
    }
    drawText(painter, QPoint(x, baseline), text);
}

QString boardElided(const QFontMetrics& metrics, const QString& text, int width)
{
    // Text that fits is returned as it is, and eliding is done for the overlong ones alone.
    return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, Qt::ElideRight, width);
}

// Raster devices draw the cells from texts shaped in earlier paints. A static text reaches
// other engines (pictures, printers) as a fresh layout of its own, so they keep the plain form.
const QString& boardPriceText(const BoardRow& row)
{
    // A null text means "not built yet". Once built it is reused on every paint, so a new `last`
    // or `hasLast` shows up only after priceText has been made null again. The row arrives as
    // const, so these text fields have to be mutable. The returned reference points into the row
    // and lives no longer than it.
    if (row.priceText.isNull())
        row.priceText = row.hasLast ? formatBoardPrice(row.last) : QStringLiteral("—");
    return row.priceText;
}

const QString& boardChangeText(const BoardRow& row)
{
    // Kept in the same way as priceText: whoever changes chgPct or hasChgPct has to null this text
    // as well.
    if (row.changeText.isNull())
        row.changeText = row.hasChgPct ? formatBoardPercent(row.chgPct) : QStringLiteral("—");
    return row.changeText;
}

const QString& boardTurnoverText(const BoardRow& row)
{
    // No check of hasTurnover here; paintTiles asks for this text only when there is a turnover
    // above zero.
    if (row.turnoverText.isNull())
        row.turnoverText = dense::formatMoney(row.turnover);
    return row.turnoverText;
}

// A painter without an engine, such as one that is not active, counts as not raster and gets the
// plain drawing path.
bool boardCachesTexts(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster;
}

// A null result tells drawBoardCell to take the plain path. The painters hold several of these
// pointers at once and ask for another font while doing so, so forFont has to leave the entries it
// handed out earlier in place. A negative elideWidth means no eliding.
BoardTextFont* boardTextsFor(QPainter& painter, BoardTextCache& cache, bool cached, const QFont& font,
                             int elideWidth = -1)
{
    return cached ? &cache.forFont(painter, font, elideWidth) : nullptr;
}

// `texts` is null or holds the painter's font, eliding as `elideWidth` says.
void drawBoardCell(QPainter& painter, BoardTextFont* texts, const QFontMetrics& metrics, const QRect& rect,
                   Qt::Alignment align, const QString& text, int elideWidth = -1)
{
    // The two paths take their font from different places: the cache entry carries its own, while
    // the plain path uses what is set on the painter plus `metrics`. Callers therefore set the
    // painter's font before a pass. The cached path ignores elideWidth, so the same width must
    // have gone to boardTextsFor.
    if (texts)
        texts->draw(painter, rect, align, text);
    else
        drawBoardLine(painter, metrics, rect, align, elideWidth < 0 ? text : boardElided(metrics, text, elideWidth));
}

// Neighbouring cells mostly share a colour, and setting the pen again costs about as
// much as drawing a short text.
class BoardPenRun {
public:
    explicit BoardPenRun(QPainter& painter) : painter_(painter) {}
    // Remembers the last colour it set itself, not the painter's real pen. Nothing else may change
    // the pen between two calls on the same object, which is why each pass that needs one creates
    // a new one.
    void use(const QColor& colour)
    {
        // `set_` makes the first call reach the painter even when the colour equals the
        // default-constructed `colour_`.
        if (set_ && colour == colour_)
            return;
        painter_.setPen(colour);
        colour_ = colour;
        set_ = true;
    }

private:
    QPainter& painter_;
    QColor colour_;
    bool set_ = false;
};

double boardFlashAge(const BoardRow& row, std::int64_t now)
{
    // Milliseconds since the change, as a double so that dividing by kFlashMs gives a fraction
    // rather than 0 or 1.
    return double(now - row.changedAtMs);
}

bool boardFlashing(const BoardRow& row, std::int64_t now)
{
    // A changedAtMs of 0 stands for "no change seen" and never flashes. At exactly kFlashMs the
    // flash is over, so the strength computed by the callers has faded to nothing by then.
    return row.changedAtMs > 0 && boardFlashAge(row, now) < MarketBoardWindow::kFlashMs;
}

} // namespace

// Fewer decimals for larger prices: 1234.56 gives "1234.6", 45.678 gives "45.68" and 1.2346 gives
// "1.235". The sign plays no part in the choice. The limits look at the value before rounding, so
// 9.9996 still takes three decimals and reads "10.000".
QString formatBoardPrice(double value)
{
    // Infinity and NaN get the same dash as a row without a price.
    if (!std::isfinite(value))
        return QStringLiteral("—");
    const double magnitude = std::abs(value);
    return QString::number(value, 'f', magnitude >= 1000 ? 1 : magnitude >= 10 ? 2 : 3);
}

// The value is already in percent: 1.5 gives "+1.50%". Only the plus has to be added, as
// QString::number writes the minus itself. Zero gets no sign, but 0.004 is above zero and reads
// "+0.00%".
QString formatBoardPercent(double value)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 2) + QStringLiteral("%");
}

// Runs once per process, however many windows or threads ask. Files that do not exist are skipped,
// so on a system without these Windows fonts it registers nothing and cjkFallbackFont relies on
// the other families it lists.
void registerCjkFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QString root = qEnvironmentVariable("SystemRoot");
        if (root.isEmpty())
            root = QStringLiteral("C:/Windows");
        const QDir fonts(root + QStringLiteral("/Fonts/"));
        for (const char* file : {"msyh.ttc", "simsun.ttc"}) {
            const QString path = fonts.filePath(QLatin1String(file));
            if (QFile::exists(path))
                QFontDatabase::addApplicationFont(path);
        }
    });
}

// Noto Sans CJK SC comes before the font's own family so fontconfig finds the glyphs
// where none of the Windows families exists.
QFont cjkFallbackFont(const QFont& font)
{
    // Registration comes first so that the families named below can be found when the font is
    // resolved.
    registerCjkFonts();
    // Starting from a copy keeps the caller's size and weight, so a name in this font matches the
    // rest of its row. Only the pitch flag, the style strategy and the family list are replaced.
    QFont fallback = font;
    fallback.setFixedPitch(false);
    fallback.setStyleStrategy(QFont::PreferDefault);
    fallback.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"), QStringLiteral("SimHei"),
                          QStringLiteral("MS Gothic"), QStringLiteral("Noto Sans CJK SC"), font.family()});
    return fallback;
}

// keyPressEvent stores the filter in upper case, so the name is raised to upper case here, while
// the ticker is compared as it stands and has to be upper case already. The ticker must start with
// the filter, but the name may hold it anywhere: "AP" finds ticker "APX" and also the name "Snap
// Works".
bool MarketBoardWindow::matchesFilter(const BoardRow& row) const
{
    return filter_.isEmpty() || row.ticker.startsWith(filter_) || row.name.toUpper().contains(filter_);
}

// Draws from top to bottom: header, region tabs, preset chips, then the tiles, the table or a
// message. It also records where each clickable thing was drawn, and the mouse handlers work from
// those records, so hits always refer to the last paint.
void MarketBoardWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    {
        const dense::AlignedFills fills(painter);
        painter.fillRect(rect, palette.panelBackground);
    }
    // Cleared before anything is drawn, so the early return for a board without data leaves no old
    // rows to click or hover.
    hitAreas_.clear();
    // Trimming happens here, before any font is asked for, because paintTiles and paintTable keep
    // pointers into the cache until they return.
    textCache_.trim();
    tabRects_.fill(QRect());
    chipRects_.fill(QRect());

    std::vector<dense::StatItem> stats;
    // Without data the counts are left out and the header gets an empty list.
    if (frame_.hasData) {
        stats.push_back({QStringLiteral("NAMES"), QString::number(rows_.size()), QColor()});
        stats.push_back({QStringLiteral("ADV"), QString::number(advancing_), palette.positive});
        stats.push_back({QStringLiteral("DEC"), QString::number(declining_), palette.negative});
        if (noPrice_ > 0)
            stats.push_back({noPriceLabel_, QString::number(noPrice_), palette.textMuted});
    }
    // `top` is where the header ends; every vertical position below is measured from it.
    const int top = dense::drawPanelHeaderWithStats(
        painter, width, QStringLiteral("MARKET BOARD"), translateOrKeep(presetLabel_), stats, frame_.status,
        frame_.status == QLatin1String("LIVE") ? palette.statusOk : palette.textMuted, QStringLiteral("view.panel.marketBoard"));

    QFont small = painter.font();
    small.setBold(true);
    small.setPointSizeF(7.5);
    painter.setFont(small);
    const QFontMetrics metrics(small);
    int x = 8;
    // The cap keeps the index inside tabRects_. mousePressEvent loops to the same count, so a
    // region beyond it is neither drawn nor clickable.
    tabCount_ = std::min(int(regions_.size()), kMaxTabs);
    // Regions and presets are named by the board's reply: in the language shown where it has a row.
    for (int i = 0; i < tabCount_; ++i) {
        const QString region = translateOrKeep(regions_.at(i));
        const QRect tab(x, top + 3, metrics.horizontalAdvance(region) + 16, 15);
        const bool current = i == regionIndex_;
        painter.fillRect(tab, current ? palette.accent : palette.raisedBackground);
        painter.setPen(current ? palette.appBackground : palette.textMuted);
        dense::drawShapedText(painter, tab, Qt::AlignCenter, region);
        tabRects_[size_t(i)] = tab;
        // QRect::right() is the last pixel inside the rect, so 1 is added to reach the true edge,
        // then 5 for the gap. A tab at 8 with width 40 has right() 47, and the next one starts at
        // 53.
        x = tab.right() + 1 + 5;
    }
    if (!exchangeStamp_.isEmpty()) {
        QString line = translate(QStringLiteral("exchange stamp %1")).arg(exchangeStamp_);
        if (!sortedBy_.isEmpty())
            line += QStringLiteral("  ·  ") + translate(QStringLiteral("by %1")).arg(sortedBy_);
        // Shown only when the board holds more names than the rows received.
        if (int(rows_.size()) < total_)
            line += QStringLiteral("  ·  ") + translate(QStringLiteral("top %1 of %2")).arg(QString::number(rows_.size()),
                                                                                 QString::number(total_));
        painter.setPen(palette.textDim);
        // Starts 8 pixels after the last tab's gap and stops 8 pixels short of the window's edge:
        // with width 600 and x at 200 it runs from 208 for 384 pixels, to 592.
        dense::drawShapedText(painter, QRect(x + 8, top + 3, width - 8 - (x + 8), 15), Qt::AlignLeft | Qt::AlignVCenter, line);
    }

    const std::vector<BoardPreset> chips = presetsInRegion();
    // Capped for chipRects_ as the tabs are for tabRects_.
    chipCount_ = std::min(int(chips.size()), kMaxChips);
    x = 8;
    for (int j = 0; j < chipCount_; ++j) {
        const BoardPreset& preset = chips[size_t(j)];
        const QString label = translateOrKeep(preset.label);
        const QRect chip(x, top + 20, metrics.horizontalAdvance(label) + 14, 14);
        const bool current = preset.id == presetId_;
        painter.fillRect(chip, current ? palette.accent : palette.raisedBackground);
        painter.setPen(current ? palette.appBackground : palette.textMuted);
        dense::drawShapedText(painter, chip, Qt::AlignCenter, label);
        chipRects_[size_t(j)] = chip;
        x = chip.right() + 1 + 4;
    }

    // The tabs and chips are already drawn at this point, so another preset can still be chosen
    // when the current one has nothing to show. A specific hint wins over the offline status, and
    // the general message comes last.
    if (!frame_.hasData) {
        QString message;
        if (!emptyHint_.isEmpty())
            message = translate(emptyHint_);
        else if (frame_.status.startsWith(QLatin1String("OFFLINE")))
            message = translate(frame_.status);
        else
            message = translate(QStringLiteral("No prices for %1 yet")).arg(translateOrKeep(presetLabel_));
        QRect area = rect.adjusted(16, 0, -16, 0);
        area.setTop(top + 40);
        dense::drawTranslatedEmptyState(painter, area, message);
        return;
    }
    if (tileView_)
        paintTiles(painter, rect, top);
    else
        paintTable(painter, rect, top);
}

// Draws as many matching tiles as fit, backgrounds first and texts after. The pointers it collects
// lead into rows_, so rows_ must not change until it returns.
void MarketBoardWindow::paintTiles(QPainter& painter, const QRect& rect, int top)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    const int height = rect.height();
    // At width 600 this gives 590 / 138 = 4 columns, and each tile is (600 - 16 - 24 + 6) / 4 =
    // 141 wide: four tiles and three gaps take 582 of the 584 pixels between the margins. A very
    // narrow window still gets one column.
    const int columns = std::max(1, (width - 10) / 138);
    const int tileWidth = (width - 16 - 6 * columns + 6) / columns;
    const int y0 = top + 42;
    // The 58 is the 42 above the first tile plus 16 for the footer. With height 500 and top 30,
    // 412 / 60 gives 6 rows. At least one row is kept however low the window is.
    const int capacity = columns * std::max(1, (height - top - 58) / kBoardTileStep);
    const std::int64_t at = now();

    const QFont tickerFont = [] {
        QFont font = panelFont(10, 600);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return font;
    }();
    const QFont changeFont = panelFont(9, 600);
    const QFont nameFont = panelFont(7, 400);
    const QFont priceFont = panelFont(12, 600);
    const QFontMetrics nameMetrics(nameFont);

    // Geometry first, then one pass per font: switching fonts per tile costs more than
    // the drawing itself when the flash timer repaints every frame.
    std::vector<std::pair<QRect, const BoardRow*>> drawnTiles;
    drawnTiles.reserve(size_t(std::min<qsizetype>(capacity, qsizetype(rows_.size()))));
    int matched = 0;
    for (const BoardRow& row : rows_) {
        if (!matchesFilter(row))
            continue;
        // Counting goes on after the tiles are full, because the footer reports how many rows
        // match and not just how many are drawn.
        ++matched;
        const int d = int(drawnTiles.size());
        if (d >= capacity)
            continue;
        // The position comes from the count of tiles kept so far, so filtered rows leave no holes.
        // With 4 columns of width 141, tile 5 lands in column 1 of row 1: x = 8 + 147 = 155, y =
        // y0 + 60.
        const QRect tile(8 + (d % columns) * (tileWidth + 6), y0 + (d / columns) * kBoardTileStep, tileWidth,
                         kBoardTileHeight);
        drawnTiles.emplace_back(tile, &row);
        hitAreas_.push_back({tile, row.ticker});
    }
    const int drawn = int(drawnTiles.size());
    // Moves under 0.05 percent are treated as flat: raised background, dim bar and dim text.
    // toneOf would call a zero change negative, but its colour is used only where this test holds.
    const auto tinted = [](const BoardRow& row) { return row.hasChgPct && std::abs(row.chgPct) >= 0.05; };
    const auto toneOf = [&](const BoardRow& row) { return row.chgPct > 0 ? palette.positive : palette.negative; };

    {
        dense::AlignedFills fills(painter);
        for (const auto& [tile, row] : drawnTiles) {
            const bool tint = tinted(*row);
            // The power below 1 lifts small moves so they stay visible. A 0.5 percent change gives
            // 0.25 to the power 0.6, about 0.44; from 2 percent up the strength stays at 1. The
            // background takes at most 28 percent of the tone.
            const double intensity = tint ? std::pow(std::min(std::abs(row->chgPct) * 0.5, 1.0), 0.6) : 0.0;
            const QColor tone = toneOf(*row);
            QColor background = tint ? boardMix(palette.raisedBackground, tone, intensity * 0.28) : palette.raisedBackground;
            if (boardFlashing(*row, at)) {
                // Falls in a straight line from 1 to 0 over kFlashMs and is mixed on top of the
                // tint, so the tile fades back to its normal colour without a jump. Halfway
                // through, the flash colour makes up 22.5 percent.
                const double k = 1.0 - boardFlashAge(*row, at) / kFlashMs;
                background = boardMix(background, row->direction < 0 ? palette.negative : palette.positive, k * 0.45);
            }
            painter.fillRect(tile, background);
            if (row->hasChgPct) {
                QColor bar = tint ? tone : palette.textDim;
                bar.setAlphaF(tint ? float(0.4 + 0.6 * intensity) : 0.3f);
                // Has to come after the flash, since the bar is flattened against the background
                // actually painted. If no flat colour comes back, the translucent bar is drawn
                // instead.
                const QColor flatBar = dense::flattenedFill(painter, background, bar);
                painter.fillRect(QRect(tile.left(), tile.top(), 3, tile.height()), flatBar.isValid() ? flatBar : bar);
            }
            if (row->ticker == hoverTicker_) {
                // The outline is a line, not a fill, so it asks for the painter's hints inside the
                // fill block. One pixel is taken off each dimension because drawRect with a
                // one-pixel pen reaches one pixel further than the rect.
                fills.withHints([&] {
                    painter.setPen(palette.accent);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(tile.adjusted(0, 0, -1, -1));
                });
            }
        }
    }

    const bool cached = boardCachesTexts(painter);
    // 10 pixels of margin on the left and 7 on the right: a 141-pixel tile has 124 for text.
    const int textW = tileWidth - 17;
    const auto textRect = [&](const QRect& tile, int dy, int h) { return QRect(tile.left() + 10, tile.top() + dy, textW, h); };
    painter.setFont(tickerFont);
    painter.setPen(palette.textPrimary);
    const QFontMetrics tickerMetrics(tickerFont);
    BoardTextFont* tickerTexts = boardTextsFor(painter, textCache_, cached, tickerFont);
    for (const auto& [tile, row] : drawnTiles)
        drawBoardCell(painter, tickerTexts, tickerMetrics, textRect(tile, 4, 14), Qt::AlignLeft, row->ticker);
    painter.setFont(changeFont);
    const QFontMetrics changeMetrics(changeFont);
    BoardTextFont* changeTexts = boardTextsFor(painter, textCache_, cached, changeFont);
    BoardPenRun changePen(painter);
    for (const auto& [tile, row] : drawnTiles) {
        changePen.use(tinted(*row) ? toneOf(*row) : palette.textDim);
        // Shares the ticker's line: same rect, aligned to the other side.
        drawBoardCell(painter, changeTexts, changeMetrics, textRect(tile, 4, 14), Qt::AlignRight,
                      boardChangeText(*row));
    }
    painter.setFont(nameFont);
    painter.setPen(palette.textDim);
    // The same font is asked for twice because names are elided to the tile and turnovers are not.
    BoardTextFont* nameTexts = boardTextsFor(painter, textCache_, cached, nameFont, textW);
    BoardTextFont* turnoverTexts = boardTextsFor(painter, textCache_, cached, nameFont);
    for (const auto& [tile, row] : drawnTiles) {
        {
            // The braces limit this to the name; the turnover is drawn after it has ended.
            const PaintingData data;
            drawBoardCell(painter, nameTexts, nameMetrics, textRect(tile, 18, 10), Qt::AlignLeft, row->name, textW);
        }
        // A missing, zero or negative turnover leaves its place blank rather than showing a dash.
        if (row->hasTurnover && row->turnover > 0)
            drawBoardCell(painter, turnoverTexts, nameMetrics, textRect(tile, 29, 22), Qt::AlignRight,
                          boardTurnoverText(*row));
    }
    painter.setFont(priceFont);
    const QFontMetrics priceMetrics(priceFont);
    BoardTextFont* priceTexts = boardTextsFor(painter, textCache_, cached, priceFont);
    BoardPenRun pricePen(painter);
    for (const auto& [tile, row] : drawnTiles) {
        pricePen.use(row->hasLast ? palette.textPrimary : palette.textDim);
        drawBoardCell(painter, priceTexts, priceMetrics, textRect(tile, 29, 22), Qt::AlignLeft,
                      boardPriceText(*row));
    }

    // Based on the font the price pass left on the painter, so the weight and size have to be set
    // back here.
    QFont footer = painter.font();
    footer.setWeight(QFont::Normal);
    footer.setPointSizeF(8.5);
    painter.setFont(footer);
    painter.setPen(palette.textMuted);
    dense::drawShapedText(painter, QRect(8, height - 16, width - 16, 14), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QStringLiteral("%1 · %2 of %3 shown · click a name to follow it · right-click to edit "
                                              "MY LIST · V for rows · type to filter, +/- to add or drop"))
                         .arg(translateOrKeep(presetLabel_), QString::number(drawn), QString::number(matched)));
}

// Lays the rows out in one or more blocks side by side, then draws the cells column by column. It
// needs at least one row, as it reads the first row's group straight away.
void MarketBoardWindow::paintTable(QPainter& painter, const QRect& rect, int top)
{
    const UiPalette& palette = uiPalette();
    const int width = rect.width();
    const int height = rect.height();
    const QString firstGroup = rows_.front().group;
    bool groups = false;
    // The group column appears only if two rows differ in group. All rows are looked at, not just
    // the filtered ones, so typing a filter does not move the columns.
    for (const BoardRow& row : rows_)
        groups = groups || row.group != firstGroup;

    QStringList labels{QStringLiteral("Ticker"), QStringLiteral("Name")};
    // `labels`, `widths` and `alignments` run in parallel, so a column has to be added to all
    // three at the same place. The cell passes below repeat these widths as plain numbers and must
    // be changed with them.
    std::vector<int> widths{74, groups ? 200 : 196};
    std::vector<Qt::Alignment> alignments{Qt::AlignLeft, Qt::AlignLeft};
    if (groups) {
        labels << QStringLiteral("Grp");
        widths.push_back(52);
        alignments.push_back(Qt::AlignHCenter);
    }
    labels << QStringLiteral("Ccy") << QStringLiteral("Last") << QStringLiteral("Chg %");
    widths.insert(widths.end(), {42, 84, 76});
    alignments.insert(alignments.end(), {Qt::AlignHCenter, Qt::AlignRight, Qt::AlignRight});
    // The last column, the change in percent, is marked as the sorted one; its index depends on
    // whether the group column is there.
    const int sorted = int(labels.size()) - 1;
    int blockWidth = 0;
    for (const int w : widths)
        blockWidth += w;
    // Without groups a block is 472 wide and repeats every 494 pixels. A width of 1000 gives 1008
    // / 494 = 2 blocks, at x 8 and 502, the second ending at 974.
    const int blocks = std::max(1, (width + 8) / (blockWidth + 22));
    const auto blockX = [&](int k) { return 8 + k * (blockWidth + 22); };

    int headerBottom = top + 38;
    for (int k = 0; k < blocks; ++k)
        headerBottom = dense::drawColumnHeaders(painter, blockX(k), top + 38, blockWidth, labels, widths, sorted,
                                                alignments, 6, 4);
    const int rowTop = headerBottom + 3;
    // The 20 keeps rows clear of the footer line. The minimum of 1 also protects the division by
    // perBlock below.
    const int perBlock = std::max(1, (height - rowTop - 20) / kBoardRowHeight);
    const int nameWidth = widths[1];
    // The left edge of the price column, the sum of the widths before it: 74 + 196 + 42 = 312
    // without groups.
    const int lastX = 74 + nameWidth + (groups ? 52 : 0) + 42;

    QFont rowFont = painter.font();
    rowFont.setWeight(QFont::Normal);
    rowFont.setPointSizeF(9);
    QFont tickerFont = rowFont;
    tickerFont.setWeight(QFont::Bold);
    const std::int64_t at = now();

    // Geometry and backgrounds first, then the cells one font at a time.
    std::vector<std::pair<QRect, const BoardRow*>> lines;
    int matched = 0;
    {
        dense::AlignedFills rowFills(painter);
        for (const BoardRow& row : rows_) {
            if (!matchesFilter(row))
                continue;
            ++matched;
            const int d = int(lines.size());
            const int block = d / perBlock;
            if (block >= blocks)
                continue;
            const int i = d % perBlock;
            // The background starts one pixel above the row; `cell` adds that pixel back for the
            // text.
            const QRect line(blockX(block), rowTop + i * kBoardRowHeight - 1, blockWidth, kBoardRowHeight);
            lines.emplace_back(line, &row);
            hitAreas_.push_back({line, row.ticker});
            // 1 right after a change, falling to 0 at kFlashMs, and 0 for a row that is not
            // flashing.
            const double flash = boardFlashing(row, at) ? 1.0 - boardFlashAge(row, at) / kFlashMs : 0.0;
            dense::paintRowBackground(painter, line, i, flash, row.direction);
            if (row.ticker == hoverTicker_) {
                rowFills.withHints([&] {
                    painter.setPen(palette.accent);
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(line.adjusted(0, 0, -1, -1));
                });
            }
        }
    }
    const int drawn = int(lines.size());
    const bool cached = boardCachesTexts(painter);
    const auto cell = [](const QRect& line, int dx, int w) { return QRect(line.left() + dx, line.top() + 1, w, kBoardRowHeight); };

    painter.setFont(tickerFont);
    painter.setPen(palette.textPrimary);
    const QFontMetrics tickerMetrics(tickerFont);
    BoardTextFont* tickerTexts = boardTextsFor(painter, textCache_, cached, tickerFont);
    for (const auto& [line, row] : lines)
        drawBoardCell(painter, tickerTexts, tickerMetrics, cell(line, 6, 74 - 6), Qt::AlignLeft, row->ticker);

    painter.setFont(rowFont);
    const QFontMetrics rowMetrics(rowFont);
    painter.setPen(palette.textSecondary);
    const int nameElide = nameWidth - 10;
    BoardTextFont* nameTexts = boardTextsFor(painter, textCache_, cached, rowFont, nameElide);
    for (const auto& [line, row] : lines) {
        const QRect nameCell = cell(line, 74 + 6, nameWidth - 8);
        // A name reads as the instrument master gives it, in every language.
        const PaintingData data;
        if (boardHasCjk(row->name)) {
            // The painter's font, the metrics and the cache entry all have to change together for
            // this cell, as the drawing path decides which of them is used.
            const QFont cjk = cjkFallbackFont(rowFont);
            const QFontMetrics cjkMetrics(cjk);
            painter.setFont(cjk);
            drawBoardCell(painter, boardTextsFor(painter, textCache_, cached, cjk, nameElide), cjkMetrics, nameCell,
                          Qt::AlignLeft, row->name, nameElide);
            // Puts the row font back, because the next name may be drawn with `nameTexts` or the
            // plain path, and both expect it.
            painter.setFont(rowFont);
        } else {
            drawBoardCell(painter, nameTexts, rowMetrics, nameCell, Qt::AlignLeft, row->name, nameElide);
        }
    }

    painter.setPen(palette.textMuted);
    // One entry without eliding serves the group, currency, price and change columns, which share
    // the row font.
    BoardTextFont* cellTexts = boardTextsFor(painter, textCache_, cached, rowFont);
    for (const auto& [line, row] : lines) {
        int cx = 74 + nameWidth;
        if (groups) {
            drawBoardCell(painter, cellTexts, rowMetrics, cell(line, cx, 52), Qt::AlignHCenter, row->group);
            cx += 52;
        }
        drawBoardCell(painter, cellTexts, rowMetrics, cell(line, cx, 42), Qt::AlignHCenter,
                      row->ccy.isEmpty() ? QStringLiteral("—") : row->ccy);
    }
    painter.setPen(palette.textPrimary);
    for (const auto& [line, row] : lines)
        drawBoardCell(painter, cellTexts, rowMetrics, cell(line, lastX, 84 - 4), Qt::AlignRight,
                      boardPriceText(*row));
    BoardPenRun changePen(painter);
    for (const auto& [line, row] : lines) {
        // Here a change of exactly zero takes the positive colour, and the tiles' 0.05 limit is
        // not applied.
        changePen.use(!row->hasChgPct ? palette.textMuted : row->chgPct >= 0 ? palette.positive : palette.negative);
        drawBoardCell(painter, cellTexts, rowMetrics, cell(line, lastX + 84, 76 - 4), Qt::AlignRight,
                      boardChangeText(*row));
    }

    // The raster engine hands a translucent fill taller than about a hundred lines to its
    // thread pool and waits for it, which costs more than the fill; on raster the band goes
    // in strips of a few rows, the same pixels.
    const int bandStrip = cached ? 4 * kBoardRowHeight : std::numeric_limits<int>::max();
    {
        const dense::AlignedFills bandFills(painter);
        // `n` counts the rows still to cover, so the last band is as tall as its block is full: 65
        // rows at 30 per block give heights 540, 540 and 90. On raster the 90 goes as strips of 72
        // and 18. Elsewhere the huge strip ends the inner loop after one pass. The band is laid
        // over the finished cells.
        for (int n = drawn, k = 0; n > 0 && k < blocks; ++k, n -= perBlock) {
            const int bandHeight = std::min(n, perBlock) * kBoardRowHeight;
            for (int dy = 0; dy < bandHeight; dy += bandStrip)
                dense::fillAccentBand(painter, blockX(k), rowTop - 1 + dy, blockWidth, widths, sorted,
                                      std::min(bandStrip, bandHeight - dy));
        }
    }

    // Unfiltered, the footer compares rows drawn with rows held; with a filter it gives the rows
    // that match, even those that did not fit. The values go into one arg call, so a percent sign
    // inside a label is not taken for a placeholder.
    QString text = filter_.isEmpty()
                       ? translate(QStringLiteral("%1 · sorted by %2 · %3 shown of %4 · click a name to follow it · "
                                                  "right-click to edit MY LIST · type to filter"))
                             .arg(translateOrKeep(presetLabel_),
                                  sortedBy_.isEmpty() ? translate(QStringLiteral("move")) : translateOrKeep(sortedBy_),
                                  QString::number(drawn), QString::number(rows_.size()))
                       : translate(QStringLiteral("filter \"%1\" — showing %2 of %3 · Esc clears"))
                             .arg(filter_, QString::number(matched), QString::number(rows_.size()));
    if (!missing_.isEmpty())
        text += QStringLiteral("  ·  ") + translate(QStringLiteral("not found: %1")).arg(missing_.join(QStringLiteral(", ")));
    QFont footer = painter.font();
    footer.setWeight(QFont::Normal);
    footer.setPointSizeF(8.5);
    painter.setFont(footer);
    painter.setPen(palette.textMuted);
    dense::drawShapedText(painter, QRect(8, height - 16, width - 16, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// The pointer leads into hitAreas_, which the next paint clears. Callers copy the ticker before
// doing anything that could cause a repaint.
const BoardHitArea* MarketBoardWindow::hitAt(const QPoint& point) const
{
    for (const BoardHitArea& area : hitAreas_) {
        if (area.rect.contains(point))
            return &area;
    }
    return nullptr;
}

// The message takes the place of the board's status in the header and stays until something else
// sets it. Any text other than "LIVE" is drawn muted.
void MarketBoardWindow::setFeedback(const QString& text)
{
    frame_.status = text;
    markContentDirty();
}

// Tabs are tried first, then chips, then rows. Tabs and chips answer any button, rows only the
// left one; a press that none of them takes goes on to QWidget.
void MarketBoardWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    for (int i = 0; i < tabCount_; ++i) {
        if (!tabRects_[size_t(i)].contains(point))
            continue;
        // A click on the current tab is swallowed without loading again.
        if (i != regionIndex_) {
            regionIndex_ = i;
            const std::vector<BoardPreset> inRegion = presetsInRegion();
            if (!inRegion.empty())
                loadPreset(inRegion.front());
            // Repaints even if the region has no presets, so that the newly chosen tab is
            // highlighted.
            markContentDirty();
        }
        return;
    }
    const std::vector<BoardPreset> chips = presetsInRegion();
    // The rects date from the last paint but the presets are fetched anew, so both counts limit
    // the index in case the list has become shorter since.
    for (int j = 0; j < chipCount_ && j < int(chips.size()); ++j) {
        if (!chipRects_[size_t(j)].contains(point))
            continue;
        if (chips[size_t(j)].id != presetId_)
            loadPreset(chips[size_t(j)]);
        return;
    }
    if (const BoardHitArea* area = hitAt(point); area && event->button() == Qt::LeftButton) {
        // A copy, since a slot connected to the signal may lead to a repaint that empties
        // hitAreas_.
        const QString ticker = area->ticker;
        emit symbolActivated(ticker);
        setFeedback(translate(QStringLiteral("Following %1")).arg(ticker));
        return;
    }
    QWidget::mousePressEvent(event);
}

void MarketBoardWindow::mouseMoveEvent(QMouseEvent* event)
{
    const BoardHitArea* area = hitAt(event->position().toPoint());
    const QString ticker = area ? area->ticker : QString();
    // Repaints only when the pointer moves to another ticker, not on each mouse move. Keeping the
    // ticker instead of a position lets the outline follow its row when the order changes.
    if (ticker != hoverTicker_) {
        hoverTicker_ = ticker;
        setCursor(ticker.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        markContentDirty();
    }
    QWidget::mouseMoveEvent(event);
}

void MarketBoardWindow::leaveEvent(QEvent* event)
{
    if (!hoverTicker_.isEmpty()) {
        hoverTicker_.clear();
        markContentDirty();
    }
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void MarketBoardWindow::contextMenuEvent(QContextMenuEvent* event)
{
    const BoardHitArea* area = hitAt(event->pos());
    if (!area) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Copied before the menu opens, because the board may be repainted while the menu is up and
    // `area` would then point at a cleared entry.
    const QString ticker = area->ticker;
    // Read once, before the menu, so the entry's wording, the action taken and the status message
    // agree with one another.
    const bool listed = boardWatchlist().contains(ticker);
    auto* menu = new QMenu(this);
    QAction* follow = menu->addAction(translate(QStringLiteral("Follow %1")).arg(ticker));
    menu->addSeparator();
    QAction* edit = menu->addAction(
        translate(listed ? QStringLiteral("Remove %1 from MY LIST") : QStringLiteral("Add %1 to MY LIST")).arg(ticker));
    QAction* copy = menu->addAction(translate(QStringLiteral("Copy ticker")));
    QAction* chosen = execParentedMenu(menu, event->globalPos());
    if (!chosen)
        return;
    if (chosen == follow) {
        emit symbolActivated(ticker);
    } else if (chosen == edit) {
        if (listed) {
            removeFromWatchlist(ticker);
        } else if (!addToWatchlist(ticker)) {
            // Leaves before the status below is set, so a refused add is not reported as done.
            markContentDirty();
            return;
        }
        frame_.status = translate(listed ? QStringLiteral("Removed from MY LIST") : QStringLiteral("Added to MY LIST"));
        // The board is fetched again only while it shows MY LIST, whose rows have just changed.
        if (isMyList())
            fetchBoard();
        markContentDirty();
    } else if (chosen == copy) {
        QApplication::clipboard()->setText(ticker);
        setFeedback(translate(QStringLiteral("Copied %1")).arg(ticker));
    }
}

// The filter doubles as the ticker to add or drop. Keys are tried in a fixed order, special keys
// before typed text, and what is not used goes on to QWidget.
void MarketBoardWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const QString code = filter_.trimmed().toUpper();
    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Insert) {
        if (code.isEmpty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        // A refused add keeps the filter, so the typed code can be corrected instead of entered
        // again.
        if (!addToWatchlist(code)) {
            markContentDirty();
            return;
        }
        filter_.clear();
        frame_.status = QStringLiteral("Added to MY LIST");
        if (isMyList())
            fetchBoard();
        markContentDirty();
        return;
    }
    if (key == Qt::Key_Minus || key == Qt::Key_Delete) {
        // Unlike a refused add, a code that could not be removed passes the key on.
        if (code.isEmpty() || !removeFromWatchlist(code)) {
            QWidget::keyPressEvent(event);
            return;
        }
        filter_.clear();
        frame_.status = QStringLiteral("Removed from MY LIST");
        if (isMyList())
            fetchBoard();
        markContentDirty();
        return;
    }
    // Comes before the typed characters, so this letter switches between tiles and table and does
    // not reach the filter.
    if (key == Qt::Key_V) {
        tileView_ = !tileView_;
        markContentDirty();
        return;
    }
    if (key == Qt::Key_Escape || key == Qt::Key_Backspace) {
        // With nothing to clear, both keys go on to QWidget, which leaves Escape free for whatever
        // else handles it.
        if (filter_.isEmpty()) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (key == Qt::Key_Escape)
            filter_.clear();
        else
            filter_.chop(1);
        markContentDirty();
        return;
    }
    const QString typed = event->text().trimmed();
    // Takes one letter or digit at a time; spaces, control characters and longer input fall
    // through. Storing it in upper case is what matchesFilter depends on.
    if (typed.size() == 1 && typed.at(0).isLetterOrNumber()) {
        filter_ += typed.toUpper();
        markContentDirty();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veltrane
