/*
 * Shows which 13F managers hold a symbol, in four views of one holder list, and sends the net
 * share change out as a dated mark. readSymbolAnswer parses the answer into holders_, the excluded
 * filers, the quarter range and the summary counts; answerTaken then emits the mark from them.
 * Keys and chip clicks only change view_, and paintTable sorts again when the view or the data has
 * changed. The sorted rows are pointers into holders_, so whoever replaces that list must also
 * reset shownView_. On raster devices the cell texts come from a cache of shaped texts, elsewhere
 * from plain drawText.
 */
#include "panels/ownership/InstitutionalOwnershipWindow.h"

#include "charts/SessionTemplates.h"
#include "panels/framework/PanelJson.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kOwnershipPath[] = "/api/panels/institutional-holdings";
constexpr int kOwnershipTimeoutMs = 45000;
constexpr char kOwnershipTitle[] = "INSTITUTIONAL OWNERSHIP";
constexpr char kOwnershipCommandId[] = "view.panel.institutionalOwnership";
constexpr char kOwnershipNoData[] = "NO 13F DATA";
constexpr char kOwnershipNoHoldings[] = "No 13F holdings found for %1";
constexpr char kOwnershipSelectSymbol[] = "SELECT SYMBOL";
// Environment variable that picks the starting view, 1 to 4.
constexpr char kOwnershipViewEnv[] = "VELTRANE_OWNERSHIP_VIEW";
constexpr int kOwnershipRowHeight = 20;
// Column count shared by the header texts, the widths and the left edges in paintTable; all have
// to agree with it.
constexpr int kOwnershipColumns = 9;

// markedColumn is an index into kOwnershipColumnHeaders: the column that gets the accent, which is
// the one the view is about.
struct OwnershipViewText {
    const char* chip;
    const char* section;
    int markedColumn;
};

// Indexed by the view's number, which is also the chip's index and the digit key minus one, so the
// order here has to match the View values. MOVERS, for example, is entry 1, opened with key 2, and
// marks column 6, "Change".
constexpr OwnershipViewText kOwnershipViews[] = {
    {"HOLDERS", "TOP HOLDINGS BY MANAGER", 2},
    {"MOVERS", "BIGGEST POSITION CHANGES THIS QUARTER", 6},
    {"CONVICTION", "MOST CONCENTRATED — SHARE OF THE MANAGER'S BOOK", 3},
    {"NEW", "POSITIONS OPENED THIS QUARTER", 2},
};

constexpr const char* kOwnershipColumnHeaders[kOwnershipColumns] = {
    "Manager", "Kind", "Value", "% Book", "% Float", "Shares", "Change", "% Chg", "Filed"};

// A fixed UTC zone gives the same instant for a date on every machine, whatever its local time
// zone.
qint64 utcMidnightMs(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}

// Compares as text, which is time order for labels such as "2024-Q3": "2023-Q4" is less than
// "2024-Q1". An empty label on either side is never stale.
bool staleFiling(const QString& quarter, const QString& latest)
{
    return !quarter.isEmpty() && !latest.isEmpty() && quarter < latest;
}

} // namespace

// The table's cell texts, shaped once and placed where the rect form of drawText puts them.
// A static text reaches other engines (pictures, printers) as a layout of its own, so only
// raster devices use it.
struct OwnershipTextCache {
    struct Cell {
        QPointF offset;  // from the cell's top left
        QStaticText shaped;
        bool fits = false;  // false: drawText clips it to its box
    };
    // Fonts are numbered by the caller; the key also carries the cell size and the elide width.
    struct Key {
        // Colour is left out of the key because a plain static text takes the painter's pen when
        // it is drawn. Alignment is left out too, so one text, font, box size and elide width must
        // not be drawn with two alignments; here the left-aligned manager names always carry an
        // elide width and the right-aligned cells pass -1.
        QString text;
        int font;
        int width;
        int height;
        int elideWidth;
        bool operator==(const Key& other) const
        {
            // The integers are compared first, so the longer text comparison runs only when they
            // all match.
            return font == other.font && width == other.width && height == other.height &&
                   elideWidth == other.elideWidth && text == other.text;
        }
    };

    std::vector<QFont> fonts;
    int dpi = 0;
    QHash<Key, Cell> cells;

    // Drops everything shaped for other fonts or another device resolution.
    void prepare(const std::vector<QFont>& paintFonts, int deviceDpi)
    {
        // Shaped glyphs and offsets hold for one set of fonts at one resolution, because a point
        // size maps to other pixel sizes when the dpi changes.
        if (paintFonts != fonts || deviceDpi != dpi) {
            cells.clear();
            fonts = paintFonts;
            dpi = deviceDpi;
        }
        // Caps the growth from changing symbols and widths by dropping everything at once; the
        // texts in use are shaped again as they are drawn. The limit is tested here and not in
        // draw, so the count can pass it during a paint.
        if (cells.size() > 8192)
            cells.clear();
    }

    // The painter's font must be font number `font`; `elideWidth` < 0 draws the text whole.
    void draw(QPainter& painter, int font, const QRect& box, Qt::Alignment align, const QString& text,
              int elideWidth = -1)
    {
        // Looks the text up and shapes it on the first use only. The key holds the size of the box
        // but not its position, so a text that comes back in another row is found again.
        const Key key{text, font, box.width(), box.height(), elideWidth};
        auto found = cells.constFind(key);
        if (found == cells.constEnd()) {
            Cell cell;
            const QString shown =
                elideWidth < 0 ? text : painter.fontMetrics().elidedText(text, Qt::ElideRight, elideWidth);
            // Measured in a box at the origin, which makes the stored offset valid wherever the
            // cell is drawn later.
            const QRectF local(0, 0, box.width(), box.height());
            const QRectF placed = painter.boundingRect(local, int(align), shown);
            // The rect form right-aligns by the line's advance, not by its inked width.
            cell.offset = placed.topLeft();
            // In a box 70 wide, a line with an advance of 42.5 starts at x = 27.5.
            if (align & Qt::AlignRight) {
                QTextLayout layout(shown, painter.font(), painter.device());
                layout.beginLayout();
                const QTextLine line = layout.createLine();
                layout.endLayout();
                cell.offset.setX(box.width() - line.horizontalAdvance());
            }
            cell.fits = local.contains(placed);
            setStaticText(cell.shaped, shown);
            // Without this, Qt guesses the format, and a name holding something like markup could
            // be read as rich text.
            cell.shaped.setTextFormat(Qt::PlainText);
            // Trades memory for speed, which pays here because the same cells are painted over and
            // over.
            cell.shaped.setPerformanceHint(QStaticText::AggressiveCaching);
            // Takes the iterator that insert returns, since the end iterator from the failed
            // lookup doesn't point to the new entry.
            found = cells.insert(key, std::move(cell));
        }
        // Texts that fit skip the save, clip and restore below, which would otherwise be paid for
        // each cell.
        if (found->fits) {
            drawStaticText(painter, QPointF(box.topLeft()) + found->offset, found->shaped);
            return;
        }
        // The rect form clips a text that overflows its box to the box.
        painter.save();
        // Intersecting keeps a clip that is already set on the painter; replacing it could draw
        // outside the area being painted.
        painter.setClipRect(QRectF(box), Qt::IntersectClip);
        drawStaticText(painter, QPointF(box.topLeft()) + found->offset, found->shaped);
        painter.restore();
    }
};

// QHash needs this for its key type. It has to use no field that operator== ignores, or equal keys
// could land in different buckets.
size_t qHash(const OwnershipTextCache::Key& key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.width, key.height, key.elideWidth);
}

// Font numbers in the text cache.
constexpr int kOwnershipSmallFont = 2;

// Returns null when the painter isn't on a raster engine, and callers then fall back to drawText.
// The cache is created on the first raster paint and stays owned by the window; each call also
// checks it against the current fonts and dpi.
OwnershipTextCache* InstitutionalOwnershipWindow::rasterTexts(QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    if (!texts_)
        texts_ = std::make_unique<OwnershipTextCache>();
    // The order in this list defines the font numbers: 0 is the normal cell font, 1 the bold one
    // and 2 is kOwnershipSmallFont. Both paint methods pass these numbers to draw, so a new font
    // belongs at the end.
    texts_->prepare({panelFont(9, 400), panelFont(9, 700), panelFont(8, 400)},
                    painter.device() ? painter.device()->logicalDpiY() : 0);
    return texts_.get();
}

InstitutionalOwnershipWindow::InstitutionalOwnershipWindow(EngineHandle* engine, QWidget* parent)
    : EquitySymbolPanel(engine,
                        {.path = kOwnershipPath,
                         .noData = kOwnershipNoData,
                         .notice = kOwnershipNoHoldings,
                         .timeoutMs = kOwnershipTimeoutMs},
                        parent)
{
    // Lets the panel take the keyboard by click or Tab; keyPressEvent needs it for the digit keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(720, 320);
    bool ok = false;
    // An unset variable reads as an empty text, fails to parse and leaves the default view, as
    // does any number outside 1 to 4. " 2 " is trimmed and opens MOVERS.
    const int startView = qEnvironmentVariable(kOwnershipViewEnv).trimmed().toInt(&ok);
    if (ok && startView >= 1 && startView <= 4)
        view_ = static_cast<View>(startView - 1);
}

// Defined here because the text cache is a complete type only in this file, and the smart pointer
// that owns it needs the complete type to delete it.
InstitutionalOwnershipWindow::~InstitutionalOwnershipWindow() = default;

// The lookup yields the English label and translation comes last, so the comparison with "Value"
// works in every display language.
QString InstitutionalOwnershipWindow::managerKindLabel(const QString& code)
{
    static const std::pair<const char*, const char*> kKinds[] = {
        {"PASSIVE", "Passive"}, {"ACTIVEMUTUAL", "Active MF"}, {"HEDGEFUND", "Hedge"},
        {"VALUE", "Value"},     {"SOVEREIGNPENSION", "Sov/Pension"},
    };
    const QString label = codeLabel(kKinds, code, QStringLiteral("Other"));
    // "Value" is a manager's style here, not a figure.
    return label == QLatin1String("Value") ? translateKeyed(label, QStringLiteral("Value (manager style)")) : translate(label);
}

// "2024-Q3" gives year 2024 and quarter 3, hence month 9; 2024-09-01 plus 29 days is 2024-09-30.
// Any other shape, a quarter outside 1 to 4 or a year outside 1900 to 2999 gives an invalid date,
// which callers have to test for.
QDate InstitutionalOwnershipWindow::quarterEndDate(const QString& quarter)
{
    const QStringList parts = quarter.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() != 2 || !parts.at(1).startsWith(QLatin1Char('Q')))
        return {};
    bool yearOk = false;
    bool quarterOk = false;
    const int year = parts.at(0).toInt(&yearOk, 10);
    const int number = parts.at(1).mid(1).toInt(&quarterOk, 10);
    if (!yearOk || !quarterOk || number < 1 || number > 4 || year < 1900 || year > 2999)
        return {};
    const QDate firstOfMonth(year, 3 * number, 1);
    return firstOfMonth.addDays(firstOfMonth.daysInMonth() - 1);
}

// Uses fewer digits as the number grows, to fit a narrow column: 45.67 gives "+45.7%", 250 gives
// "+250%" and 12300 gives "+12k%". The size test uses the magnitude, so negative values are
// shortened the same way, and the format always writes a sign.
QString InstitutionalOwnershipWindow::formatChangePercent(double percent)
{
    const double magnitude = std::abs(percent);
    if (magnitude >= 1000.0)
        return QString::asprintf("%+.0fk%%", percent / 1000.0);
    if (magnitude >= 100.0)
        return QString::asprintf("%+.0f%%", percent);
    return QString::asprintf("%+.1f%%", percent);
}

// Returns the rows of the current view in display order, as pointers into holders_. They are valid
// only until that list is replaced or altered. Sorting pointers leaves the holders themselves in
// place.
std::vector<const InstitutionalOwnershipWindow::Holder*> InstitutionalOwnershipWindow::viewRows() const
{
    std::vector<const Holder*> rows;
    rows.reserve(static_cast<std::size_t>(holders_.size()));
    for (const Holder& holder : holders_) {
        // A new position has shares now and none before; the other three views keep every holder.
        if (view_ == NewPositions && !(holder.shares > 0.0 && holder.priorShares <= 0.0))
            continue;
        rows.push_back(&holder);
    }
    // No secondary key: equal keys come in no fixed order.
    const auto byKey = [this](const Holder* a, const Holder* b) {
        // Movers ranks by the size of the change in shares, so a cut of 5M equals an addition of
        // 5M, and a holder without prior shares counts with its whole holding. Conviction treats
        // every negative share of the book as -1, the mark for a missing value, which puts those
        // rows last.
        switch (view_) {
        case Movers:
            return std::abs(a->shares - a->priorShares) > std::abs(b->shares - b->priorShares);
        case Conviction:
            return std::max(a->bookPercent, -1.0) > std::max(b->bookPercent, -1.0);
        case Holders:
        case NewPositions:
            break;
        }
        return a->marketValue > b->marketValue;
    };
    std::sort(rows.begin(), rows.end(), byKey);
    return rows;
}

// Replaces everything held about the previous answer and returns whether a usable holder was
// found. The quarter range is taken from the kept holders, so it has to be worked out after
// holders_ is filled.
bool InstitutionalOwnershipWindow::readSymbolAnswer(const QJsonObject& root)
{
    reportQuarter_ = root.value(QLatin1String("quarter")).toString();
    priorQuarter_ = root.value(QLatin1String("quarter_prior")).toString();

    QList<Holder> holders;
    const QJsonArray holderArray = root.value(QLatin1String("holders")).toArray();
    holders.reserve(holderArray.size());
    for (const QJsonValue& element : holderArray) {
        const QJsonObject object = element.toObject();
        Holder holder;
        holder.managerName = object.value(QLatin1String("manager_name")).toString();
        // A holder without a manager name is dropped here and so counts in neither the rows nor
        // the quarter range.
        if (holder.managerName.isEmpty())
            continue;
        holder.kindCode = object.value(QLatin1String("manager_kind")).toString();
        holder.quarter = object.value(QLatin1String("quarter")).toString();
        holder.shares = panelJsonNumber(object, "shares", 0.0);
        // A missing prior count becomes 0, which the table reads as "no prior" and the
        // new-positions filter as none held before.
        holder.priorShares = panelJsonNumber(object, "shares_prior", 0.0);
        holder.marketValue = panelJsonNumber(object, "market_value_usd", 0.0);
        // Defaults to -1 rather than 0, so that a real zero is printed as 0.00% and a missing
        // value as a dash.
        holder.bookPercent = panelJsonNumber(object, "portfolio_pct", -1.0);
        holder.floatPercent = panelJsonNumber(object, "float_pct", -1.0);
        holders.append(std::move(holder));
    }
    std::sort(holders.begin(), holders.end(),
              [](const Holder& a, const Holder& b) { return a.marketValue > b.marketValue; });
    holders_ = std::move(holders);
    // -1 matches no view, so the next paintTable builds its rows afresh. Without this reset it
    // would go on using pointers to holders that the line above has just replaced.
    shownView_ = -1;

    excluded_.clear();
    for (const QJsonValue& element : root.value(QLatin1String("excluded")).toArray()) {
        const QJsonObject object = element.toObject();
        ExcludedFiler filer{object.value(QLatin1String("name")).toString(),
                            object.value(QLatin1String("reason")).toString(),
                            object.value(QLatin1String("as_of")).toString()};
        if (!filer.name.isEmpty())
            excluded_.append(std::move(filer));
    }

    // Finds the first and last quarter by comparing labels as text. Holders without a quarter are
    // passed over, and if none has one both stay empty.
    earliestQuarter_.clear();
    latestQuarter_.clear();
    for (const Holder& holder : holders_) {
        if (holder.quarter.isEmpty())
            continue;
        if (earliestQuarter_.isEmpty() || holder.quarter < earliestQuarter_)
            earliestQuarter_ = holder.quarter;
        if (latestQuarter_.isEmpty() || holder.quarter > latestQuarter_)
            latestQuarter_ = holder.quarter;
    }
    // True when the filings span more than one quarter, such as "2024-Q2" to "2024-Q3". That turns
    // off the chart mark and changes the period line, the Q figure and the colour of the
    // latest-filing tile.
    mixedPeriods_ = !earliestQuarter_.isEmpty() && earliestQuarter_ != latestQuarter_;

    const QJsonObject summary = root.value(QLatin1String("summary")).toObject();
    totalHolders_ = panelJsonCount(summary, "total_holders");
    newPositions_ = panelJsonCount(summary, "new_positions");
    addedPositions_ = panelJsonCount(summary, "added_positions");
    reducedPositions_ = panelJsonCount(summary, "reduced_positions");
    soldOutPositions_ = panelJsonCount(summary, "sold_out_positions");
    totalValue_ = panelJsonNumber(summary, "total_value_usd", 0.0);
    netShareChange_ = panelJsonNumber(summary, "net_shares_change", 0.0);
    netChangePresent_ = summary.contains(QLatin1String("net_shares_change"));

    return !holders_.isEmpty();
}

void InstitutionalOwnershipWindow::answerTaken()
{
    emitOwnershipMark();
}

// Emits exactly one signal per call. A real mark needs filings from a single period, a net change
// that is present and not zero, and two valid quarter ends in order; prior "2024-Q2" and latest
// "2024-Q3" span 2024-06-30 to 2024-09-30. In every other case the signal carries zeros, which
// receivers have to take as no mark.
void InstitutionalOwnershipWindow::emitOwnershipMark()
{
    // The holders' own newest quarter comes first; the quarter of the answer as a whole stands in
    // when no holder names one.
    const QString endQuarter = latestQuarter_.isEmpty() ? reportQuarter_ : latestQuarter_;
    const bool attempt = !mixedPeriods_ && netChangePresent_ && netShareChange_ != 0.0 && !endQuarter.isEmpty() &&
                         !priorQuarter_.isEmpty();
    if (attempt) {
        const QDate start = quarterEndDate(priorQuarter_);
        const QDate end = quarterEndDate(endQuarter);
        if (start.isValid() && end.isValid() && end > start) {
            emit ownershipMarkReady(symbol(), utcMidnightMs(start), utcMidnightMs(end), netShareChange_);
            return;
        }
    }
    emit ownershipMarkReady(symbol(), 0, 0, 0.0);
}

// The order of the tests matters: a missing symbol comes first because the later texts name the
// symbol, and the plain "no holdings" text is right only once a failed connection is ruled out.
QString InstitutionalOwnershipWindow::emptyNotice() const
{
    if (symbol().isEmpty())
        return translate(QStringLiteral("Select a symbol (links to the active chart group)"));
    if (isFuturesSymbol(symbol()))
        return EquitySymbolPanel::emptyNotice();
    // Matches the beginning only, so a status with more text after OFFLINE counts as well.
    if (frame_.status.startsWith(QLatin1String("OFFLINE")))
        return translate(QStringLiteral("Couldn't reach the institutional-holdings feed for %1")).arg(symbol());
    return translate(QString::fromUtf8(kOwnershipNoHoldings)).arg(symbol());
}

// With height 500 and the first row at 200, 17 reserved pixels leave 283, room for 14 rows of 20;
// with excluded filers 30 are reserved and 13 rows fit. Less than one row of room, or a negative
// amount, gives 0.
int InstitutionalOwnershipWindow::tableRowCapacity(int firstRowTop, int height, bool hasExcludedFilers)
{
    const int reserve = hasExcludedFilers ? 30 : 17;
    const int room = height - reserve - firstRowTop;
    return room < kOwnershipRowHeight ? 0 : room / kOwnershipRowHeight;
}

// Doesn't sort anything itself: paintTable sees that view_ differs from shownView_ and rebuilds
// the rows then.
void InstitutionalOwnershipWindow::selectView(View view)
{
    view_ = view;
    repaintContent();
}

void InstitutionalOwnershipWindow::repaintContent()
{
    dirty = true;
    update();
}

void InstitutionalOwnershipWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The digit key codes follow one another, so key 3 gives 2, the third view.
    if (key >= Qt::Key_1 && key <= Qt::Key_4) {
        selectView(static_cast<View>(key - Qt::Key_1));
        event->accept();
        return;
    }
    // QWidget ignores keys it doesn't handle, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
}

void InstitutionalOwnershipWindow::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The rectangles are those drawTabStrip stored at the last paint that had data; before that
    // the list is empty and no click matches. A chip's index is its view number.
    for (std::size_t i = 0; i < chipRects_.size(); ++i) {
        if (chipRects_[i].contains(at)) {
            selectView(static_cast<View>(i));
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void InstitutionalOwnershipWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    {
        const dense::AlignedFills fills(painter);
        painter.fillRect(rect, palette.appBackground);
    }
    const int width = rect.width();
    const int height = rect.height();

    QString status = frame_.status;
    QColor statusColour = palette.textMuted;
    std::vector<dense::StatItem> stats;
    // With data, the pill's text and colour replace the plain status; the SELECT SYMBOL prompt is
    // for an empty panel without a symbol.
    if (frame_.hasData) {
        const dense::ColoredText pill = panelStatusPill(frame_.lastOkMs, true, frame_.errorText, dense::nowMs());
        status = pill.text;
        statusColour = pill.color;
        const auto plain = [](int n) { return QString::number(n); };
        stats = {
            {QStringLiteral("HOLDERS"), dense::formatCount(totalHolders_), QColor()},
            {QStringLiteral("NEW"), plain(newPositions_), QColor()},
            {QStringLiteral("ADD"), plain(addedPositions_), palette.positive},
            {QStringLiteral("CUT"), plain(reducedPositions_), palette.negative},
            {QStringLiteral("SOLD"), plain(soldOutPositions_), palette.negative},
            {QStringLiteral("VALUE"), totalValue_ > 0.0 ? dense::formatMoney(totalValue_) : QString(), QColor()},
            {QStringLiteral("Q"), mixedPeriods_ ? QStringLiteral("mixed") : reportQuarter_, QColor()},
        };
    } else if (symbol().isEmpty()) {
        status = QString::fromLatin1(kOwnershipSelectSymbol);
    }
    const int headerBottom =
        dense::drawPanelHeaderWithStats(painter, width, QString::fromLatin1(kOwnershipTitle), symbol(), stats, status,
                                        statusColour, QString::fromLatin1(kOwnershipCommandId));
    // Returns before the chips and the table, so the code below may rely on an answer having been
    // read.
    if (!frame_.hasData) {
        dense::drawTranslatedEmptyState(painter, QRect(16, headerBottom, width - 32, height - headerBottom),
                                        emptyNotice());
        return;
    }
    // 17 pixels at the bottom are for the legend, and 13 more for the line of excluded filers when
    // there are any. tableRowCapacity holds the same two numbers and paintTable tests for 30, so
    // all three places change together.
    const int reserve = excluded_.isEmpty() ? 17 : 30;

    // Three equal tiles with margins of 10 and gaps of 8. At width 720 each is 228 wide and they
    // start at 10, 246 and 482, the last ending at 710.
    const int tileWidth = (width - 36) / 3;
    const int tileTop = headerBottom + 8;
    const QString latest = !latestQuarter_.isEmpty() ? latestQuarter_
                           : !reportQuarter_.isEmpty() ? reportQuarter_
                                                       : QStringLiteral("—");
    dense::drawKpiTile(painter, QRect(10, tileTop, tileWidth, 48), QStringLiteral("TOTAL VALUE"),
                       dense::formatMoney(totalValue_), palette.textPrimary);
    dense::drawKpiTile(painter, QRect(tileWidth + 18, tileTop, tileWidth, 48), QStringLiteral("HOLDERS TRACKED"),
                       QString::number(totalHolders_), palette.textPrimary);
    dense::drawKpiTile(painter, QRect(2 * tileWidth + 26, tileTop, tileWidth, 48), QStringLiteral("LATEST FILING"),
                       latest, mixedPeriods_ ? palette.accent : palette.textPrimary);

    // 64 is the gap of 8 above the tiles, their height of 48 and 8 below. From here on each step
    // returns the y where the next one starts.
    const int chipsTop = paintPeriodLine(painter, headerBottom + 64, width);
    QStringList chips;
    for (const OwnershipViewText& text : kOwnershipViews)
        chips.append(QLatin1String(text.chip));
    // Also fills chipRects_, which mousePressEvent uses for its hit test.
    const int tabBottom = dense::drawTabStrip(painter, chipsTop, width - 20, chips, view_, &chipRects_);
    const int sectionBottom = dense::drawSectionHeader(painter, 10, tabBottom + 6, width - 20,
                                                       QString::fromUtf8(kOwnershipViews[view_].section), 15);
    paintTable(painter, sectionBottom, width, height, reserve);
    if (!excluded_.isEmpty())
        paintNotReporting(painter, width, height);
    dense::drawLegendFooter(
        painter, rect,
        QStringLiteral("13F holdings · top-filer match · change is vs that filer's PRIOR filing · absent filer ≠ zero held"),
        {{QStringLiteral("stale filing"), palette.accent},
         {QStringLiteral("added"), palette.positive},
         {QStringLiteral("cut"), palette.negative}});
}

// Paints one line at y and returns where the content below starts: y + 16, or y unchanged when
// there is nothing to say, so that no gap is left. The mixed-period warning wins over the position
// counts.
int InstitutionalOwnershipWindow::paintPeriodLine(QPainter& painter, int y, int width)
{
    const UiPalette& palette = uiPalette();
    QString line;
    QColor colour;
    if (mixedPeriods_) {
        line = translate(QStringLiteral("filings span %1–%2 (per-filer, mixed periods — not one snapshot)"))
                   .arg(earliestQuarter_, latestQuarter_);
        colour = palette.accent;
    } else if (newPositions_ + addedPositions_ + reducedPositions_ + soldOutPositions_ >= 1) {
        line = translate(QStringLiteral("+%1 new · +%2 added · -%3 reduced · %4 sold out"))
                   .arg(QString::number(newPositions_), QString::number(addedPositions_),
                        QString::number(reducedPositions_), QString::number(soldOutPositions_));
        colour = palette.textMuted;
    }
    if (line.isEmpty())
        return y;
    painter.save();
    painter.setFont(panelFont(8, 400));
    painter.setPen(colour);
    dense::drawShapedText(painter, QRect(10, y, width - 20, 14), Qt::AlignLeft | Qt::AlignVCenter, line);
    painter.restore();
    return y + 16;
}

void InstitutionalOwnershipWindow::paintTable(QPainter& painter, int top, int width, int height, int reserve)
{
    const UiPalette& palette = uiPalette();
    // The fixed columns take 670 pixels and the manager column the rest, so the sum is always
    // width - 20. At width 1000 the manager gets 310, at the minimum of 720 only 30.
    const std::vector<int> widths = {width - 690, 84, 108, 74, 74, 96, 104, 58, 72};
    QStringList headers;
    std::vector<Qt::Alignment> alignments;
    for (int i = 0; i < kOwnershipColumns; ++i) {
        headers.append(QLatin1String(kOwnershipColumnHeaders[i]));
        alignments.push_back(i == 0 ? Qt::AlignLeft : Qt::AlignRight);
    }
    const int marked = kOwnershipViews[view_].markedColumn;
    const int firstRow = dense::drawColumnHeaders(painter, 10, top, width - 20, headers, widths, marked, alignments, 2, 4);

    // Sorting thousands of holders costs more than painting the rows that show.
    if (shownView_ != int(view_)) {
        // Kept until the view changes or readSymbolAnswer resets shownView_. The two maxima scale
        // the bars and cover all rows of the view, not just the visible ones, so bar lengths don't
        // depend on the panel's height.
        shownRows_ = viewRows();
        double largestValue = 0.0;
        double largestChange = 0.0;
        for (const Holder* holder : shownRows_) {
            largestValue = std::max(largestValue, holder->marketValue);
            // Holders without prior shares get no change bar, so they don't stretch its scale
            // either.
            if (holder->priorShares > 0.0)
                largestChange = std::max(largestChange, std::abs(holder->shares - holder->priorShares));
        }
        // The rows divide by these figures, so a maximum of zero is replaced by 1.
        shownLargestValue_ = largestValue <= 0.0 ? 1.0 : largestValue;
        shownLargestChange_ = largestChange <= 0.0 ? 1.0 : largestChange;
        shownView_ = int(view_);
    }
    const std::vector<const Holder*>& rows = shownRows_;
    const double largestValue = shownLargestValue_;
    const double largestChange = shownLargestChange_;

    if (rows.empty()) {
        dense::drawEmptyState(painter, QRect(10, firstRow + 6, width - 20, 40),
                              view_ == NewPositions ? QStringLiteral("No filer opened a position this quarter")
                                                    : QStringLiteral("Nothing to show in this view"));
        return;
    }

    // Running sum of the widths: at width 1000 the first columns start at 10, 320, 404 and 512.
    std::vector<int> lefts(kOwnershipColumns);
    int left = 10;
    for (int i = 0; i < kOwnershipColumns; ++i) {
        lefts[static_cast<std::size_t>(i)] = left;
        left += widths[static_cast<std::size_t>(i)];
    }
    const auto cell = [&](int column, int y) {
        return QRect(lefts[static_cast<std::size_t>(column)], y, widths[static_cast<std::size_t>(column)],
                     kOwnershipRowHeight);
    };
    const QFont normal = panelFont(9, 400);
    const QFont bold = panelFont(9, 700);
    OwnershipTextCache* texts = rasterTexts(painter);
    int fontNumber = 0;
    // Changes the font and its number together. The cache trusts the number and measures with the
    // painter's font, so setting one without the other would store a wrongly shaped text.
    const auto useFont = [&](int number) {
        fontNumber = number;
        painter.setFont(number == 0 ? normal : bold);
    };
    // Both paths elide by the same rule, and a negative elideWidth means the text is drawn whole.
    const auto drawCell = [&](const QRect& box, Qt::Alignment align, const QString& text, int elideWidth) {
        if (texts)
            texts->draw(painter, fontNumber, box, align, text, elideWidth);
        else
            drawText(painter, box, align,
                             elideWidth < 0 ? text
                                            : painter.fontMetrics().elidedText(text, Qt::ElideRight, elideWidth));
    };
    // Ends the text 4 pixels before the column edge to keep it clear of the next column.
    const auto rightText = [&](const QRect& box, const QString& text, const QColor& colour) {
        painter.setPen(colour);
        drawCell(box.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text, -1);
    };
    // Formats a figure at its first paint and keeps the text in the holder. A null text means not
    // formatted yet; holders from a new answer start that way, so an old text can't outlive its
    // figure.
    const auto keptText = [](QString& shown, const auto& format) -> const QString& {
        if (shown.isNull())
            shown = format();
        return shown;
    };
    const QString dash = QStringLiteral("—");
    const QString noPrior = translate(QStringLiteral("no prior"));

    painter.save();
    useFont(0);
    const int capacity = tableRowCapacity(firstRow, height, reserve == 30);
    const int drawn = std::min(capacity, static_cast<int>(rows.size()));
    for (int i = 0; i < drawn; ++i) {
        const Holder& holder = *rows[static_cast<std::size_t>(i)];
        const int y = firstRow + kOwnershipRowHeight * i;
        {
            const dense::AlignedFills fills(painter);
            dense::paintRowBackground(painter, QRect(10, y, width - 20, kOwnershipRowHeight), i, 0.0, 0);
        }

        // The elide width is held at 0 or more, because a negative one would mean "draw whole" in
        // a narrow panel.
        const QRect manager = cell(0, y);
        painter.setPen(palette.textPrimary);
        drawCell(manager.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, holder.managerName,
                 std::max(0, manager.width() - 6));
        rightText(cell(1, y), managerKindLabel(holder.kindCode), palette.textMuted);

        const QRect value = cell(2, y);
        {
            const dense::AlignedFills fills(painter);
            // Drawn before the amount so that the text lies on top. A holding of 250M beside a
            // largest one of 1B fills a quarter of the cell.
            dense::fillBarFraction(painter, value.adjusted(2, 2, -2, -2), holder.marketValue / largestValue,
                                   palette.positive);
        }
        useFont(1);
        rightText(value, keptText(holder.valueText, [&] { return dense::formatMoney(holder.marketValue); }),
                  palette.textPrimary);
        useFont(0);

        // A negative percent means no value and shows a dash. The threshold itself counts as high,
        // so a float share of exactly 5 is already accented.
        const auto percentCell = [&](int column, double percent, double threshold, QString& shown) {
            if (percent >= 0.0)
                rightText(cell(column, y), keptText(shown, [&] { return QString::asprintf("%.2f%%", percent); }),
                          percent >= threshold ? palette.accent : palette.textMuted);
            else
                rightText(cell(column, y), dash, palette.textDim);
        };
        percentCell(3, holder.bookPercent, 10.0, holder.bookText);
        percentCell(4, holder.floatPercent, 5.0, holder.floatText);
        rightText(cell(5, y), keptText(holder.sharesText, [&] { return dense::formatCount(holder.shares); }),
                  palette.textPrimary);

        // Prior shares above zero are also what makes the division below possible. The bar's
        // fraction stays within -1 and 1, as the scale is the largest change among these same
        // holders.
        if (holder.priorShares > 0.0) {
            const double change = holder.shares - holder.priorShares;
            const QColor changeColour = change >= 0.0 ? palette.positive : palette.negative;
            dense::fillSignedBar(painter, cell(6, y).adjusted(2, 3, -2, -3), change / largestChange);
            useFont(1);
            rightText(cell(6, y), keptText(holder.changeText, [&] {
                          // The sign is written by hand because the count is formatted from the
                          // magnitude.
                          return (change >= 0.0 ? QStringLiteral("+") : QStringLiteral("-")) +
                                 dense::formatCount(std::abs(change));
                      }),
                      changeColour);
            useFont(0);
            // 150 shares after 100 give 50 percent, and a position sold out completely gives -100.
            const double percent = (holder.shares / holder.priorShares - 1.0) * 100.0;
            rightText(cell(7, y), keptText(holder.changePercentText, [&] { return formatChangePercent(percent); }),
                      percent > 0.0   ? palette.positive
                      : percent < 0.0 ? palette.negative
                                      : palette.textMuted);
        } else {
            rightText(cell(6, y), noPrior, palette.textDim);
            rightText(cell(7, y), dash, palette.textDim);
        }
        // An accent marks a filing older than the newest quarter among the holders.
        rightText(cell(8, y), holder.quarter.isEmpty() ? dash : holder.quarter,
                  staleFiling(holder.quarter, latestQuarter_) ? palette.accent : palette.textMuted);
    }
    painter.restore();
    // Drawn last, once the number of rows is known, and skipped when no row fitted.
    if (drawn > 0) {
        const dense::AlignedFills fills(painter);
        dense::fillAccentBand(painter, 10, firstRow, width - 20, widths, marked, kOwnershipRowHeight * drawn);
    }
}

// One line, 12 pixels high from height - 29, so it ends at height - 17 where the space for the
// legend begins. This is the extra room that a reserve of 30 keeps free.
void InstitutionalOwnershipWindow::paintNotReporting(QPainter& painter, int width, int height)
{
    const UiPalette& palette = uiPalette();
    painter.save();
    painter.setFont(panelFont(8, 400));
    const QString label = translate(QStringLiteral("NOT REPORTING")) + QStringLiteral("  ");
    // Measured after the small font is set, since the list starts exactly where the label ends.
    const int labelWidth = painter.fontMetrics().horizontalAdvance(label);
    const int top = height - 29;
    OwnershipTextCache* texts = rasterTexts(painter);
    painter.setPen(palette.textDim);
    if (texts)
        texts->draw(painter, kOwnershipSmallFont, QRect(10, top, labelWidth, 12), Qt::AlignLeft | Qt::AlignVCenter, label);
    else
        drawText(painter, QRect(10, top, labelWidth, 12), Qt::AlignLeft | Qt::AlignVCenter, label);
    QStringList entries;
    for (const ExcludedFiler& filer : excluded_) {
        // The reason comes with the data: a known form reads in the language shown, any other as sent.
        const QString reason = translateOrKeep(filer.reason);
        entries.append(filer.asOf.isEmpty()
                           ? QStringLiteral("%1 — %2").arg(filer.name, reason)
                           : translate(QStringLiteral("%1 — %2 (last book %3)")).arg(filer.name, reason, filer.asOf));
    }
    // Kept from going below zero: in the cache a negative elide width would draw the whole list
    // instead of cutting it.
    const int room = std::max(0, width - 20 - labelWidth);
    painter.setPen(palette.textMuted);
    const QRect box(10 + labelWidth, top, room, 12);
    // The filers form a single text that is cut at the right edge, so those at the end of a long
    // list may not show.
    const QString line = entries.join(QStringLiteral("   ·   "));
    if (texts)
        texts->draw(painter, kOwnershipSmallFont, box, Qt::AlignLeft | Qt::AlignVCenter, line, room);
    else
        drawText(painter, box, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(line, Qt::ElideRight, room));
    painter.restore();
}

} // namespace veltrane
