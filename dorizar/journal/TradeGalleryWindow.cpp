/*
 * Paints a scrolling grid of chart captures under rows of filter chips, and turns clicks, wheel
 * and keys into filter changes, scrolling or an opened lightbox. Store signals and filter clicks
 * just mark the data dirty; the next paint rebuilds the tiles from the store, lays out the chips,
 * clamps the scroll and draws. Chips have to be laid out before tiles, because the viewport hangs
 * from chipsBottom. Hit tests use the chip rectangles of the last paint. Thumbnails are decoded on
 * a pool, cached by path and drawn once they arrive.
 */
#include "journal/TradeGalleryWindow.h"

#include "journal/CaptureLightbox.h"
#include "journal/DaySummary.h"
#include "journal/TagPalette.h"
#include "journal/TradeBlackBox.h"
#include "journal/TradeStore.h"
#include "services/PoolTask.h"
#include "ui/PaintedText.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "ui/Translate.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kGalleryTitle[] = "TRADE GALLERY";
constexpr char kGalleryStatus[] = "%1 CAPTURES · %2 TRADES · %3";
constexpr char kGalleryNoCaptures[] = "NO CAPTURES";
constexpr char kGalleryFilteredEmpty[] = "No captures in this filter.";
constexpr char kGalleryEmptyLine1[] = "No captures yet.";
constexpr char kGalleryEmptyLine2[] = "The chart is grabbed when a live trade closes — sim and replay closes are skipped.";
constexpr char kGalleryEmptyLine3[] = "ATTACH… files a shot you took yourself.";
constexpr char kGalleryWillNotDecode[] = "will not decode";
constexpr char kGalleryClickNote[] = "click a tile for the full capture";
constexpr char kGallerySimNote[] = "SIM excluded";
constexpr char kGalleryMissingNote[] = "%1 capture recorded but missing from disk";
constexpr char kGalleryMissingNotes[] = "%1 captures recorded but missing from disk";
constexpr char kGalleryAttachText[] = "ATTACH…";
constexpr char kGallerySimAccount[] = "SIM";
// The position is the value of rangeIndex, and anyFilterSet counts on ALL being 3.
const char* const kGalleryRangeTexts[] = {"TODAY", "7D", "30D", "ALL"};
// The position is the value of resultIndex, which passesResult tests as 1 for wins and 2 for
// losses.
const char* const kGalleryResultTexts[] = {"ALL", "WINS", "LOSSES"};

constexpr int kChipHeight = 16;
constexpr int kChipRowPitch = 20;
constexpr int kChipLeft = 6;
constexpr int kChipTop = 26;
constexpr int kChipGap = 4;
constexpr int kMinThumbBarLength = 18;

// These texts hold "·" and "…", which are several bytes each in UTF-8 and would be garbled if read
// as Latin-1.
QString galleryText(const char* text)
{
    return QString::fromUtf8(text);
}

QFont galleryChipFont(bool bold = false)
{
    return uiFont(8, bold);
}

QString tileTimeText(int64_t ms, const char* format)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QLatin1String(format));
}

// Read on a worker: the thumbnail of a capture the journal may show, or a null image.
QImage decodeGalleryThumbnail(const QString& path, const QString& canonicalFolder)
{
    // Tested here and not in the caller, so that resolving the path happens on the worker too.
    if (!isBlackBoxCaptureFile(path, canonicalFolder))
        return QImage();
    // Small captures are enlarged as well, so that thumbnails come out at a similar size.
    return readBlackBoxCaptureImage(path, QSize(TradeGalleryWindow::kThumbWidth, TradeGalleryWindow::kThumbHeight),
                                    true);
}

} // namespace

QString formatSideQty(int direction, double quantity)
{
    // Any direction that is not negative reads as LONG. Sizes keep up to four significant digits:
    // 2 gives "2" and 0.125 gives "0.125".
    return QStringLiteral("%1 %2").arg(direction < 0 ? QStringLiteral("SHORT") : QStringLiteral("LONG"),
                                       QString::number(quantity, 'g', 4));
}

QString formatRMultiple(double r)
{
    // Only the plus has to be added, as a negative number brings its own sign: 1.5 gives "+1.50R",
    // -0.5 gives "-0.50R" and 0 gives "0.00R".
    return QStringLiteral("%1%2R").arg(r > 0 ? QStringLiteral("+") : QString(), QString::number(r, 'f', 2));
}

TradeGalleryWindow::TradeGalleryWindow(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(612, 420);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would come only while a button is held, and hovering would not
    // show.
    setMouseTracking(true);
    TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::storeReset, this, &TradeGalleryWindow::markDirty);
    connect(&store, &TradeStore::tradeClosed, this, &TradeGalleryWindow::markDirty);
    connect(&store, &TradeStore::tradeUpdated, this, &TradeGalleryWindow::markDirty);
}

// Cheap enough to call for each signal: several changes before the next paint cost one rebuild. A
// hidden window just keeps the flag until it is shown.
void TradeGalleryWindow::markDirty()
{
    dirty = true;
    if (isVisible())
        update();
}

TradeFilter TradeGalleryWindow::baseFilter() const
{
    TradeFilter filter;
    filter.excludeAccount = QLatin1String(kGallerySimAccount);
    // A clock that is set replaces the current time, which decides where the chosen range starts.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    filter.from = journalPeriodStart(rangeIndex, now);
    return filter;
}

// Adds the symbol and the tags to the base filter. The result choice is not in it, so users of
// this filter call passesResult as well.
TradeFilter TradeGalleryWindow::fullFilter() const
{
    TradeFilter filter = baseFilter();
    filter.symbol = symbolFilter;
    filter.tagIds = selectedTagIds;
    filter.matchAllTags = false;
    return filter;
}

// A trade with a net of exactly 0 is in neither WINS nor LOSSES and shows under ALL alone.
bool TradeGalleryWindow::passesResult(const JournalTrade& trade) const
{
    if (resultIndex == 1)
        return trade.netPnl > 0;
    if (resultIndex == 2)
        return trade.netPnl < 0;
    return true;
}

// Decides which text an empty gallery shows. Range 3 is ALL, so any other range counts as a
// filter.
bool TradeGalleryWindow::anyFilterSet() const
{
    return !symbolFilter.isEmpty() || !selectedTagIds.isEmpty() || resultIndex != 0 || rangeIndex != 3;
}

// Reads the trades of the range once and draws two things from them: the chips from every trade
// with a readable capture, the tiles from those that also pass the symbol, tag and result filters.
// Choosing one symbol therefore does not make the other symbols' chips vanish.
void TradeGalleryWindow::rebuild()
{
    dirty = false;
    tiles.clear();
    symbolsPresent.clear();
    tagIdsPresent.clear();
    tradeCount = 0;
    missingCount = 0;
    maxAbsNet = 0.0;

    const TradeFilter filter = fullFilter();
    // Made anew for each rebuild, so a folder that has appeared or moved since is judged again.
    BlackBoxCaptureCheck readable(canonicalBlackBoxDir());
    for (const JournalTrade& trade : TradeStore::instance().trades(baseFilter())) {
        QStringList kept;
        // Counted ahead of the symbol, tag and result filters, so the footer's missing count
        // covers the whole range and not just the tiles shown.
        for (const QString& path : trade.screenshots) {
            if (readable(path))
                kept.append(path);
            else
                ++missingCount;
        }
        if (kept.isEmpty())
            continue;
        // "es" and "ES" share one chip, spelled the way it was met first.
        const bool known = std::any_of(symbolsPresent.cbegin(), symbolsPresent.cend(), [&](const QString& symbol) {
            return symbol.compare(trade.symbol, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            symbolsPresent.append(trade.symbol);
        for (const int32_t tagId : trade.tagIds) {
            if (!tagIdsPresent.contains(tagId))
                tagIdsPresent.append(tagId);
        }
        if (!filter.matches(trade) || !passesResult(trade))
            continue;
        ++tradeCount;
        // The largest absolute net among the trades shown is the full length of a tile's bar, so
        // the bars rescale when the filters change.
        maxAbsNet = std::max(maxAbsNet, std::abs(trade.netPnl));
        for (int i = 0; i < kept.size(); ++i) {
            GalleryTile tile;
            tile.tradeId = trade.id;
            tile.path = kept.at(i);
            // Numbered from 1 among the captures that were kept: with one of three missing, the
            // other two read 1/2 and 2/2.
            tile.captureIndex = i + 1;
            tile.captureCount = int(kept.size());
            tile.symbol = trade.symbol;
            tile.direction = trade.direction;
            tile.qty = trade.qtyMax;
            tile.netPnl = trade.netPnl;
            tile.rMultiple = trade.rMultiple;
            tile.hasRMultiple = !std::isnan(trade.rMultiple);
            // A trade that has not closed yet is dated by its opening.
            tile.timeMs = trade.closeMs > 0 ? trade.closeMs : trade.openMs;
            tiles.append(tile);
        }
    }
    // A symbol chip carries an index into this list, so the list has to have its final order
    // before the chips are laid out.
    std::sort(symbolsPresent.begin(), symbolsPresent.end());
    clampScroll();
}

// Places the chips from left to right with a running x and y, wrapping when a row is full, and
// ends by setting chipsBottom. It reads symbolsPresent and tagIdsPresent, so rebuild has to come
// first.
void TradeGalleryWindow::layoutChips()
{
    chips.clear();
    const QFontMetrics metrics(galleryChipFont(), this);
    int x = kChipLeft;
    int y = kChipTop;
    const QString attachText = translateUtf8(kGalleryAttachText);
    const int attachWidth = metrics.horizontalAdvance(attachText) + 14;
    // RANGE and RESULT wrap early to leave the right end of the first row to ATTACH.
    int rightLimit = width() - attachWidth - 24;
    const auto place = [&](int w) {
        // The second test keeps a chip that is wider than a whole row where it is; wrapping it
        // would just leave an empty row above.
        if (x + w > rightLimit && x > kChipLeft) {
            y += kChipRowPitch;
            x = kChipLeft;
        }
        const QRect rect(x, y, w, kChipHeight);
        x += w + kChipGap;
        return rect;
    };
    const auto label = [&](const char* text) {
        const QString caption = translateUtf8(text);
        chips.append({place(metrics.horizontalAdvance(caption) + 8), GalleryChipKind::Label, 0, caption, false});
    };
    const auto choice = [&](GalleryChipKind kind, int value, const QString& text, bool active) {
        chips.append({place(metrics.horizontalAdvance(text) + 14), kind, value, text, active});
    };
    const auto newRow = [&] {
        y += kChipRowPitch;
        x = kChipLeft;
    };

    label("RANGE");
    for (int i = 0; i < 4; ++i)
        choice(GalleryChipKind::Range, i, translateUtf8(kGalleryRangeTexts[i]), i == rangeIndex);
    x += 4;
    label("RESULT");
    for (int i = 0; i < 3; ++i)
        choice(GalleryChipKind::Result, i, translateUtf8(kGalleryResultTexts[i]), i == resultIndex);
    const int attachX = std::max(x, width() - attachWidth - 6);
    chips.append({QRect(attachX, kChipTop, attachWidth, kChipHeight), GalleryChipKind::Attach, 0,
                  attachText, false});
    // The rows below start under ATTACH, so they may run almost to the right edge.
    rightLimit = width() - 6;

    if (!symbolsPresent.isEmpty()) {
        newRow();
        label("SYMBOL");
        // The value -1 stands for ALL; a click on it clears the symbol filter.
        choice(GalleryChipKind::Symbol, -1, translate(QStringLiteral("ALL")), symbolFilter.isEmpty());
        for (int i = 0; i < symbolsPresent.size(); ++i) {
            const QString& symbol = symbolsPresent.at(i);
            choice(GalleryChipKind::Symbol, i, symbol, symbol.compare(symbolFilter, Qt::CaseInsensitive) == 0);
        }
    }
    if (!tagIdsPresent.isEmpty()) {
        newRow();
        label("TAG");
        const QList<JournalTag>& tags = TradeStore::instance().tags();
        for (const int32_t tagId : tagIdsPresent) {
            const auto tag = std::find_if(tags.cbegin(), tags.cend(), [tagId](const JournalTag& t) { return t.id == tagId; });
            // A trade may still carry the id of a tag that is no longer in the store's list; it
            // gets no chip.
            if (tag == tags.cend())
                continue;
            // The width comes from the same font that paintChip passes to drawTagChip, so the
            // clickable area matches the painted chip. The text stays empty because the painter
            // looks the tag up by its id.
            chips.append({place(tagChipWidth(tag->name, galleryChipFont())), GalleryChipKind::Tag, tagId, QString(),
                          selectedTagIds.contains(tagId)});
        }
    }
    // y is the top of the last chip row. With a single row at 26 this gives 24, and the viewport
    // starts 22 lower at 46, which is 4 px under the chips.
    chipsBottom = y - 2;
}

int TradeGalleryWindow::columns() const
{
    // At least 1, because contentHeight, tileRect and finishAttach divide by it.
    return std::max(1, (width() - 6) / kColumnPitch);
}

QRect TradeGalleryWindow::viewport() const
{
    // The 37 is the 22 px between chipsBottom and the top of the view plus 15 px left free under
    // it.
    return QRect(0, chipsBottom + 22, width(), std::max(0, height() - chipsBottom - 37));
}

int TradeGalleryWindow::contentHeight() const
{
    if (tiles.isEmpty())
        return 0;
    const int cols = columns();
    // Rounds up to whole rows: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    return int((tiles.size() + cols - 1) / cols) * kRowPitch + 6;
}

QRect TradeGalleryWindow::tileRect(int index) const
{
    const int cols = columns();
    // Index 7 in 3 columns lands in column 1 of row 2. Scrolling moves the rectangle up, so it may
    // lie outside the viewport.
    return QRect((index % cols) * kColumnPitch + 6, viewport().top() + (index / cols) * kRowPitch - scrollY + 6,
                 kTileWidth, kTileHeight);
}

void TradeGalleryWindow::clampScroll()
{
    // The inner max matters when the content is shorter than the view: std::clamp needs an upper
    // bound that is not below the lower one.
    scrollY = std::clamp(scrollY, 0, std::max(0, contentHeight() - viewport().height()));
}

void TradeGalleryWindow::paintEvent(QPaintEvent*)
{
    // The one place where a dirty flag turns into fresh tiles, apart from an attached capture,
    // which rebuilds directly.
    if (dirty)
        rebuild();
    // Read once per paint: the setting is looked up afresh on every call.
    tradeModeHidden_ = hideTradeModeLabels();
    const UiPalette& palette = uiPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette.appBackground);

    // Clamped so that an index outside the list cannot read past the texts.
    const QString rangeText = translateUtf8(kGalleryRangeTexts[std::clamp(rangeIndex, 0, 3)]);
    if (tiles.isEmpty()) {
        dense::drawPanelHeader(painter, width(), QString::fromLatin1(kGalleryTitle),
                               translate(QString::fromLatin1(kGalleryNoCaptures)), palette.textDim);
    } else {
        const QString status = translate(galleryText(kGalleryStatus))
                                   .arg(QString::number(tiles.size()), QString::number(tradeCount), rangeText);
        dense::drawPanelHeader(painter, width(), QString::fromLatin1(kGalleryTitle), status, palette.textMuted);
    }

    // Follows the rebuild, which may have changed the symbols and tags. The scroll is clamped
    // after it because an added chip row makes the viewport shorter.
    layoutChips();
    clampScroll();
    for (int i = 0; i < chips.size(); ++i)
        paintChip(painter, chips.at(i), i == hoveredChip);

    const QRect view = viewport();
    painter.save();
    // Keeps rows that are partly scrolled out from painting over the chips or the footer.
    painter.setClipRect(view);
    if (tiles.isEmpty()) {
        const QString text = anyFilterSet() ? galleryText(kGalleryFilteredEmpty)
                                            : QStringList{galleryText(kGalleryEmptyLine1), galleryText(kGalleryEmptyLine2),
                                                          galleryText(kGalleryEmptyLine3)}
                                                  .join(QLatin1Char('\n'));
        dense::drawEmptyState(painter, view, text);
    } else {
        for (int i = 0; i < tiles.size(); ++i) {
            const QRect tile = tileRect(i);
            // Tiles run row by row, so the first one below the view ends the loop. Tiles outside
            // the view are not painted and so ask for no thumbnail.
            if (tile.top() > view.bottom())
                break;
            if (tile.bottom() < view.top())
                continue;
            paintTile(painter, tile, tiles.at(i), i == hoveredTile);
        }
    }
    painter.restore();
    paintScrollBar(painter);
    paintFooter(painter);
}

void TradeGalleryWindow::paintScrollBar(QPainter& painter) const
{
    const QRect view = viewport();
    const int content = contentHeight();
    // Nothing to scroll means no bar; it also keeps the division by content minus view height
    // below from being one by zero.
    if (view.height() >= content || view.height() <= 0)
        return;
    const UiPalette& palette = uiPalette();
    const QRect track(width() - 4, view.top(), 3, view.height());
    painter.fillRect(track, palette.raisedBackground);
    // A view of 400 over content of 1600 gives a thumb of 100 and a travel of 300; scrolled to 600
    // of 1200, it sits 150 below the track's top.
    const int thumbHeight = std::max(kMinThumbBarLength, int(double(view.height()) / content * track.height()));
    const int travel = track.height() - thumbHeight;
    const int thumbTop = track.top() + int(std::lround(double(scrollY) / (content - view.height()) * travel));
    painter.fillRect(QRect(track.left(), thumbTop, track.width(), thumbHeight), palette.border);
}

void TradeGalleryWindow::paintFooter(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    // Each note translated whole before they are joined; the joined line is no phrase of its own.
    QStringList notes;
    if (!tiles.isEmpty())
        notes.append(translateUtf8(kGalleryClickNote));
    // Hiding the trade mode drops the note alone; baseFilter leaves the account out either way.
    if (!tradeModeHidden_)
        notes.append(translateUtf8(kGallerySimNote));
    if (missingCount > 0)
        notes.append(translateUtf8(missingCount == 1 ? kGalleryMissingNote : kGalleryMissingNotes)
                         .arg(QString::number(missingCount)));
    dense::drawLegendFooter(painter, rect(), notes.join(QStringLiteral(" · ")),
                            {{translate(QStringLiteral("WIN")), palette.positive},
                             {translate(QStringLiteral("LOSS")), palette.negative}},
                            true);
}

void TradeGalleryWindow::paintChip(QPainter& painter, const GalleryChip& chip, bool hovered) const
{
    const UiPalette& palette = uiPalette();
    painter.save();
    if (chip.kind == GalleryChipKind::Label) {
        painter.setFont(galleryChipFont());
        painter.setPen(palette.textDim);
        drawText(painter, chip.rect, Qt::AlignLeft | Qt::AlignVCenter, chip.text);
    } else if (chip.kind == GalleryChipKind::Tag) {
        const QList<JournalTag>& tags = TradeStore::instance().tags();
        const auto tag =
            std::find_if(tags.cbegin(), tags.cend(), [&chip](const JournalTag& t) { return t.id == chip.value; });
        if (tag != tags.cend())
            drawTagChip(painter, chip.rect.x(), chip.rect.y(), chip.rect.height(), *tag, chip.active, galleryChipFont());
    } else {
        const bool attach = chip.kind == GalleryChipKind::Attach;
        QColor fill = palette.raisedBackground;
        // ATTACH is never active; it takes the accent fill while hovered, and its text turns dark
        // to stay readable on it.
        if (chip.active || (attach && hovered))
            fill = palette.accent;
        else if (hovered)
            fill = palette.border;
        painter.fillRect(chip.rect, fill);
        QColor text = hovered ? palette.textPrimary : palette.textMuted;
        if (chip.active)
            text = palette.appBackground;
        else if (attach)
            text = hovered ? palette.appBackground : palette.accent;
        painter.setPen(text);
        painter.setFont(galleryChipFont(chip.active));
        drawText(painter, chip.rect, Qt::AlignCenter, chip.text);
    }
    painter.restore();
}

void TradeGalleryWindow::paintTile(QPainter& painter, const QRect& rect, const GalleryTile& tile, bool hovered)
{
    const UiPalette& palette = uiPalette();
    const bool hidden = tradeModeHidden_;
    painter.save();
    painter.fillRect(rect, palette.panelBackground);
    const QRect strip(rect.left(), rect.top(), rect.width(), 6);
    painter.fillRect(strip, palette.raisedBackground);
    const int cx = strip.center().x();
    if (maxAbsNet > 0 && tile.netPnl != 0) {
        // The bar grows from the centre, to the right for a win and to the left for a loss. With
        // 80 px available on each side and a maximum of 500, a net of -250 gives 40 px to the
        // left.
        const int length =
            int(std::lround((strip.width() * 0.5 - 1) * std::min(1.0, std::abs(tile.netPnl) / maxAbsNet)));
        const bool win = tile.netPnl > 0;
        // With the trade mode hidden the bar loses its win or loss colour but keeps its side and
        // length.
        const QColor bar = hidden ? palette.textDim : (win ? palette.positive : palette.negative);
        painter.fillRect(win ? QRect(cx, strip.top(), length, 6) : QRect(cx - length, strip.top(), length, 6), bar);
    }
    // Drawn after the bar, which would otherwise cover the centre line.
    painter.setPen(palette.border);
    painter.drawLine(cx, strip.top(), cx, strip.bottom());

    const QRect well(rect.left() + 1, strip.bottom() + 1, rect.width() - 2, 104);
    painter.fillRect(well, palette.insetBackground);
    // A null pixmap means either still decoding or failed. While the path is pending the well
    // stays blank; once it is not, the capture is reported as undecodable.
    const QPixmap thumb = thumbnail(tile.path);
    if (!thumb.isNull()) {
        QRect target(QPoint(0, 0), thumb.deviceIndependentSize().toSize());
        target.moveCenter(well.center());
        painter.drawPixmap(target, thumb);
    } else if (!thumbsPending.contains(tile.path)) {
        painter.setFont(galleryChipFont());
        painter.setPen(palette.textDim);
        drawText(painter, well, Qt::AlignCenter, translate(QString::fromLatin1(kGalleryWillNotDecode)));
    }

    const QRect line1(rect.left() + 4, well.bottom() + 2, rect.width() - 8, 13);
    painter.setFont(uiFont(9, true));
    painter.setPen(palette.textPrimary);
    drawText(painter, line1, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 · %2").arg(tile.symbol, formatSideQty(tile.direction, tile.qty)));
    QColor money = tile.netPnl > 0 ? palette.positive : tile.netPnl < 0 ? palette.negative : palette.textMuted;
    if (hidden)
        money = palette.textDim;
    painter.setPen(money);
    drawText(painter, line1, Qt::AlignRight | Qt::AlignVCenter, formatSignedDollars(tile.netPnl));

    const QRect line2(rect.left() + 4, line1.bottom() + 1, rect.width() - 8, 13);
    painter.setFont(galleryChipFont());
    painter.setPen(palette.textDim);
    drawText(painter, line2, Qt::AlignLeft | Qt::AlignVCenter, tileTimeText(tile.timeMs, "MM-dd HH:mm"));
    QString right = tile.hasRMultiple ? formatRMultiple(tile.rMultiple) : QString();
    // The position is shown only for trades with several captures, after the R multiple when there
    // is one.
    if (tile.captureCount > 1) {
        right += QStringLiteral("%1%2/%3").arg(right.isEmpty() ? QString() : QStringLiteral("  "),
                                               QString::number(tile.captureIndex), QString::number(tile.captureCount));
    }
    painter.setPen(tile.hasRMultiple ? palette.textMuted : palette.textDim);
    drawText(painter, line2, Qt::AlignRight | Qt::AlignVCenter, right);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(hovered ? palette.accent : palette.hairline);
    // An outline drawn with a 1 px pen reaches one pixel past the rectangle on the right and at
    // the bottom, hence the adjustment.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Returns at once with whatever is known and starts the decoding on the first request for a path.
// A failure is cached as a null pixmap, so a bad file is not read again on each repaint.
QPixmap TradeGalleryWindow::thumbnail(const QString& path)
{
    if (const auto hit = thumbCache.constFind(path); hit != thumbCache.cend())
        return hit.value();
    // Without this test every repaint during the decoding would start another one for the same
    // file.
    if (thumbsPending.contains(path))
        return QPixmap();
    thumbsPending.insert(path);
    // The worker gets copies of the path and folder and touches no member. It returns a QImage,
    // since a QPixmap is meant for the GUI thread and is therefore made in the callback.
    runOnPool(
        this, [path, folder = canonicalBlackBoxDir()] { return decodeGalleryThumbnail(path, folder); },
        [this, path](const QImage& image) {
            thumbsPending.remove(path);
            storeThumbnail(path, image.isNull() ? QPixmap() : QPixmap::fromImage(image));
            update();
        });
    return QPixmap();
}

// thumbOrder lists each cached path once, in the order first stored, so storing a path again must
// not append it a second time. The oldest entries go first, however recently they were painted,
// and are decoded again when next needed.
void TradeGalleryWindow::storeThumbnail(const QString& path, const QPixmap& pixmap)
{
    if (!thumbCache.contains(path))
        thumbOrder.append(path);
    thumbCache.insert(path, pixmap);
    while (thumbOrder.size() > kThumbCacheSize)
        thumbCache.remove(thumbOrder.takeFirst());
}

// Hands over one entry per tile in grid order, so the tile's index is also the index of its entry.
void TradeGalleryWindow::openLightbox(int index)
{
    if (index < 0 || index >= tiles.size())
        return;
    QList<CaptureLightbox::Entry> entries;
    entries.reserve(tiles.size());
    for (const GalleryTile& tile : tiles) {
        QString caption = QStringLiteral("%1 · %2 · %3 · %4")
                              .arg(tileTimeText(tile.timeMs, "yyyy-MM-dd HH:mm"), tile.symbol,
                                   formatSideQty(tile.direction, tile.qty), formatSignedDollars(tile.netPnl));
        if (tile.hasRMultiple)
            caption += QStringLiteral(" · %1").arg(formatRMultiple(tile.rMultiple));
        if (tile.captureCount > 1)
            caption += QStringLiteral(" · %1/%2").arg(QString::number(tile.captureIndex), QString::number(tile.captureCount));
        entries.append({tile.path, caption});
    }
    auto* lightbox = new CaptureLightbox(this, entries, index);
    const QWidget* top = window();
    // Four fifths of the top-level window, but not under 640x420: a window 1500 wide gives 1200.
    lightbox->resize(std::max(640, top->width() * 4 / 5), std::max(420, top->height() * 4 / 5));
    // Modal without a nested event loop; it goes when it closes.
    lightbox->setAttribute(Qt::WA_DeleteOnClose);
    lightbox->setWindowModality(Qt::ApplicationModal);
    lightbox->show();
}

int TradeGalleryWindow::chipAt(const QPoint& point) const
{
    for (int i = 0; i < chips.size(); ++i) {
        // Captions such as RANGE are in the same list but do not react to the mouse.
        if (chips.at(i).kind != GalleryChipKind::Label && chips.at(i).rect.contains(point))
            return i;
    }
    return -1;
}

int TradeGalleryWindow::tileAt(const QPoint& point) const
{
    // Tiles scrolled out of view still have rectangles, which may lie under the chips or the
    // footer; a point there must not hit them.
    if (!viewport().contains(point))
        return -1;
    for (int i = 0; i < tiles.size(); ++i) {
        if (tileRect(i).contains(point))
            return i;
    }
    return -1;
}

void TradeGalleryWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int chipIndex = chipAt(point);
    if (chipIndex >= 0) {
        // A copy, which stays valid even if the chips are laid out again while the click is
        // handled.
        const GalleryChip chip = chips.at(chipIndex);
        switch (chip.kind) {
        case GalleryChipKind::Range:
            rangeIndex = chip.value;
            break;
        case GalleryChipKind::Result:
            resultIndex = chip.value;
            break;
        case GalleryChipKind::Symbol:
            // The index refers to symbolsPresent as last rebuilt. The ALL chip's -1, or an index
            // out of range, clears the filter.
            symbolFilter = chip.value >= 0 && chip.value < symbolsPresent.size() ? symbolsPresent.at(chip.value)
                                                                                   : QString();
            break;
        case GalleryChipKind::Tag:
            // Toggles the tag: removeOne returns false when the id was not selected, and then it
            // is added.
            if (!selectedTagIds.removeOne(chip.value))
                selectedTagIds.append(chip.value);
            break;
        case GalleryChipKind::Attach:
            // Leaves without touching the scroll or the dirty flag; finishAttach rebuilds and
            // scrolls once the image is filed.
            attachCapture();
            return;
        case GalleryChipKind::Label:
            break;
        }
        // A changed filter gives another list, so the view starts again at its top; the tiles
        // themselves change at the next paint.
        scrollY = 0;
        markDirty();
        return;
    }
    const int tileIndex = tileAt(point);
    if (tileIndex >= 0) {
        openLightbox(tileIndex);
        return;
    }
    QWidget::mousePressEvent(event);
}

void TradeGalleryWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    const int chip = chipAt(point);
    const int tile = chip < 0 ? tileAt(point) : -1;
    // Most moves stay on the same item and need no repaint.
    if (chip == hoveredChip && tile == hoveredTile)
        return;
    hoveredChip = chip;
    hoveredTile = tile;
    setCursor(chip >= 0 || tile >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TradeGalleryWindow::leaveEvent(QEvent* event)
{
    if (hoveredChip >= 0 || hoveredTile >= 0) {
        hoveredChip = -1;
        hoveredTile = -1;
        unsetCursor();
        update();
    }
    QWidget::leaveEvent(event);
}

void TradeGalleryWindow::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel movement is not used here and goes on to the base class.
    if (delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // One step per event, whatever its size.
    scrollY += delta > 0 ? -kWheelStep : kWheelStep;
    clampScroll();
    update();
    event->accept();
}

void TradeGalleryWindow::keyPressEvent(QKeyEvent* event)
{
    // A page is one tile height less than the view, which keeps some of the previous tiles in
    // sight, and at least one tile height in a very low window.
    const int page = std::max(kTileHeight, viewport().height() - kTileHeight);
    switch (event->key()) {
    case Qt::Key_Home:
        scrollY = 0;
        break;
    case Qt::Key_End:
        // Beyond the last valid position on purpose of simplicity of arithmetic: clampScroll below
        // pulls it back, as it does for the other keys.
        scrollY = contentHeight();
        break;
    case Qt::Key_Up:
        scrollY -= kRowPitch;
        break;
    case Qt::Key_Down:
        scrollY += kRowPitch;
        break;
    case Qt::Key_PageUp:
        scrollY -= page;
        break;
    case Qt::Key_PageDown:
        scrollY += page;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    clampScroll();
    update();
}

void TradeGalleryWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width sets the number of columns and so the content height, which can leave the old
    // position past the end.
    clampScroll();
}

void TradeGalleryWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Changes that came while the window was hidden only set the flag; this repaint picks them up.
    if (dirty)
        update();
}

} // namespace veltrane
