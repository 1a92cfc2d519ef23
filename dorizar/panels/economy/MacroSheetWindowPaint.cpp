// The sheet's painting and mouse: a table whose optional columns come and go with the
// width and with what the series carry, sections with their shared unit and periodicity,
// and a footer that details the hovered row.
#include "panels/economy/MacroSheetWindow.h"

#include "ui/FeedPieces.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QHash>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltrane {

namespace macro_sheet_paint {

constexpr int kSheetMargin = 8;
constexpr int kSheetColumnHeaderHeight = 14;
constexpr int kSheetBandHeight = 15;
constexpr int kSheetRowHeight = 17;
constexpr int kSheetFooterZone = 32;
constexpr int kSheetMinNameWidth = 132;
constexpr int kSheetFixedColumns = 78 + 58 + 74;
constexpr int kSheetHoverAlpha = 28;
constexpr char kSheetDash[] = "\u2014";
constexpr char kSheetJoin[] = "  \u00b7  ";
constexpr char kSheetBandJoin[] = "   \u00b7   ";
constexpr char kSheetCaptionJoin[] = " \u00b7 ";
constexpr char kSheetOfflineNotice[] = "Couldn't reach the data feed";

enum SheetColumn : int { AsOf, PctChange, Month1, Month3, Month6, Year1, RangePos, Low, High, VsAvg, Fq, kSheetColumns };

constexpr std::array<int, kSheetColumns> kSheetColumnSteps = {58, 58, 64, 64, 64, 62, 46, 82, 82, 68, 24};

struct SheetPlan {
    std::array<bool, kSheetColumns> shown{};
    int nameWidth = 0;
};

struct SheetAlign {
    int integer = 0;
    int fraction = 0;

    void take(const QFontMetrics& metrics, const QString& text)
    {
        const qsizetype dot = text.indexOf(u'.');
        const QStringView whole(text);
        integer = std::max(integer, metrics.horizontalAdvance(dot < 0 ? whole.toString() : whole.left(dot).toString()));
        if (dot >= 0)
            fraction = std::max(fraction, metrics.horizontalAdvance(whole.mid(dot).toString()));
    }
};

// What a run of rows with the same group shares.
struct SheetSection {
    QString unit;
    int periodicity = 0;  // 0 when not shared
};

QColor sheetSignColor(double x)
{
    const UiPalette& palette = uiPalette();
    if (x > 0)
        return palette.positive;
    if (x < 0)
        return palette.negative;
    return palette.textMuted;
}

constexpr const char* kSheetPeriodicityWords[] = {"", "daily", "weekly", "monthly", "quarterly", "annual"};

QString sheetPeriodicityWord(int periodicity)
{
    if (periodicity < 1 || periodicity > 5)
        return {};
    return translate(QString::fromLatin1(kSheetPeriodicityWords[periodicity]));
}

QString sheetPeriodicityCode(int periodicity)
{
    static const char codes[] = " DWMQA";
    return periodicity >= 1 && periodicity <= 5 ? QString(QLatin1Char(codes[periodicity])) : QString();
}

// A section head as the trader reads it: its row in the sheet's sense ("STOCKS" are
// inventories here), else its row or pieces; a month the feed names ("JANUARY 2027") takes
// the language's own month name.
QString sheetGroupName(const QString& group)
{
    const QString keyed = translateOrEmpty(group + QStringLiteral(" (macro section)"));
    if (!keyed.isEmpty())
        return keyed;
    const QString translated = translateFeedPieces(group);
    if (translated != group || group.size() < 2)
        return translated;
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDate month = english.toDate(group.left(1) + group.mid(1).toLower(), QStringLiteral("MMMM yyyy"));
    return month.isValid() ? localizedDate(month, QStringLiteral("MMMM yyyy")).toUpper() : group;
}

QFont sheetFont(const QPainter& painter, double points, bool bold)
{
    QFont font = painter.font();
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// "d MMM" for a day, `monthFormat` for a month, else the year as written; empty when none reads.
QString sheetDateLabel(const QString& asOf, const QString& monthFormat)
{
    const QDate day = QDate::fromString(asOf.left(10), QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return localizedDate(day, QStringLiteral("d MMM"));
    if (asOf.size() >= 7) {
        const QDate month = QDate::fromString(asOf.left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
        if (month.isValid())
            return localizedDate(month, monthFormat);
    }
    if (MacroSheetWindow::parseObservationDate(asOf).isValid())
        return asOf.left(4);
    return {};
}

// Shaped texts of one font, kept while the font and the device stay the same.
class SheetTextShapes {
public:
    void reset(const QFont& font)
    {
        font_ = font;
        shapes_.clear();
    }

    const QStaticText& operator()(const QString& text)
    {
        auto it = shapes_.find(text);
        if (it != shapes_.end())
            return *it;
        // Old texts go all at once rather than one by one; a sheet's texts are few hundred.
        if (shapes_.size() >= kSheetShapeLimit)
            shapes_.clear();
        QStaticText shaped;
        setStaticText(shaped, text);
        // Backend labels, sub-labels and errors are plain text, never markup.
        shaped.setTextFormat(Qt::PlainText);
        shaped.setPerformanceHint(QStaticText::AggressiveCaching);
        shaped.prepare(QTransform(), font_);
        return *shapes_.insert(text, shaped);
    }

private:
    static constexpr qsizetype kSheetShapeLimit = 8192;
    QFont font_;
    QHash<QString, QStaticText> shapes_;
};

// A number whose integer part ends at `boundary`, so a column lines up on the decimal point.
struct SheetNumber {
    QString text;
    int lead = 0;  // advance of the sign and integer part
};

SheetNumber sheetNumber(const QFontMetrics& metrics, const QString& text, SheetAlign& align, bool signed_)
{
    const qsizetype dot = text.indexOf(u'.');
    const QString integer = dot < 0 ? text : text.left(dot);
    // The column widths leave the sign out: it stands in its own place left of the digits.
    align.take(metrics, signed_ ? text.mid(1) : text);
    return {text, metrics.horizontalAdvance(integer)};
}

} // namespace macro_sheet_paint

namespace macro_sheet_paint {

// What a row shows, formatted and measured once per change of the rows.
struct SheetRowTexts {
    QString label;  // elided to labelWidth
    int labelWidth = -1;
    QString error;  // elided to errorWidth
    int errorWidth = -1;
    SheetNumber value;
    SheetNumber mom;
    SheetNumber yoy;
    bool hasPct = false;
    double pct = 0;
    QString pctText;
    std::array<MacroSheetWindow::MonthChange, 3> changes{};
    std::array<QString, 3> changeTexts;
    QString position;
    bool positionExtreme = false;
    QString low;
    QString high;
    QString vsAvg;
    QString asOf;
};

// 1M, 3M and 6M: "+12.3%", "+123%", "+>9999%", "+0.2pp".
QString sheetChangeText(const MacroSheetWindow::MonthChange& change)
{
    const QString unit = change.inPoints ? QStringLiteral("pp") : QStringLiteral("%");
    const double size = std::abs(change.change);
    if (size >= 9999.5)
        return (change.change < 0 ? QStringLiteral("\u2212>9999") : QStringLiteral("+>9999")) + unit;
    return MacroSheetWindow::formatSignedFixed(change.change, size < 100 ? 1 : 0) + unit;
}

} // namespace macro_sheet_paint

struct MacroSheetWindow::PaintCache {
    std::uint64_t serial = 0;
    bool filled = false;
    QFont font;
    int dpi = 0;
    QString language;
    QFontMetrics metrics{QFont()};
    std::vector<macro_sheet_paint::SheetRowTexts> rows;
    macro_sheet_paint::SheetAlign valueAlign;
    macro_sheet_paint::SheetAlign momAlign;
    macro_sheet_paint::SheetAlign yoyAlign;
    macro_sheet_paint::SheetTextShapes shapes;
};

MacroSheetWindow::~MacroSheetWindow() = default;

MacroSheetWindow::PaintCache& MacroSheetWindow::paintCacheFor(const QPainter& painter, const QFont& rowFont)
{
    using namespace macro_sheet_paint;
    if (!paintCache_)
        paintCache_ = std::make_unique<PaintCache>();
    PaintCache& cache = *paintCache_;
    const int dpi = painter.device()->logicalDpiY();
    const QString language = currentLanguage();
    const bool sameLook = cache.filled && cache.font == rowFont && cache.dpi == dpi && cache.language == language;
    if (sameLook && cache.serial == dataSerial_)
        return cache;
    if (!sameLook) {
        cache.font = rowFont;
        cache.dpi = dpi;
        cache.language = language;
        cache.metrics = QFontMetrics(rowFont, painter.device());
        cache.shapes.reset(rowFont);
    }
    cache.filled = true;
    cache.serial = dataSerial_;
    cache.valueAlign = {};
    cache.momAlign = {};
    cache.yoyAlign = {};
    cache.rows.assign(static_cast<std::size_t>(series_.size()), SheetRowTexts());
    for (int i = 0; i < series_.size(); ++i) {
        const MacroSeriesRow& row = series_[i];
        SheetRowTexts& texts = cache.rows[static_cast<std::size_t>(i)];
        if (!row.hasValue)
            continue;
        texts.value = sheetNumber(cache.metrics, formatSeriesValue(row, row.value), cache.valueAlign, false);
        if (row.hasMom)
            texts.mom = sheetNumber(cache.metrics, formatSignedFixed(row.mom, row.decimals), cache.momAlign, true);
        if (row.hasYoy)
            texts.yoy = sheetNumber(cache.metrics, formatSignedFixed(row.yoyPct, 1) + u'%', cache.yoyAlign, true);
        const double prior = row.value - row.mom;
        texts.hasPct =
            row.hasMom && row.suffix != QLatin1String("%") && percentChangeReadable(row, prior, row.value);
        if (texts.hasPct) {
            texts.pct = row.mom / prior * 100.0;
            texts.pctText = QString::asprintf("%+.1f%%", texts.pct).replace(u'-', u'\u2212');
        }
        for (std::size_t m = 0; m < 3; ++m) {
            texts.changes[m] = changeOverMonths(row, m == 0 ? 1 : m == 1 ? 3 : 6);
            if (texts.changes[m].valid)
                texts.changeTexts[m] = sheetChangeText(texts.changes[m]);
        }
        if (row.hasRange) {
            const double t = std::clamp((row.value - row.rangeLo) / (row.rangeHi - row.rangeLo), 0.0, 1.0);
            const long r = std::lround(t * 100.0);
            texts.position = QString::number(r);
            texts.positionExtreme = r <= 10 || r >= 90;
            texts.low = formatSeriesValue(row, row.rangeLo);
            texts.high = formatSeriesValue(row, row.rangeHi);
        }
        if (row.hasAvg)
            texts.vsAvg = formatSignedFixed(row.value - row.avg, row.decimals);
        texts.asOf = sheetDateLabel(row.asOf, QStringLiteral("MMM yy"));
        if (texts.asOf.isEmpty())
            texts.asOf = QString::fromUtf8(kSheetDash);
    }
    return cache;
}

void MacroSheetWindow::paintContent(QPainter& painter, const QRect& rect)
{
    using namespace macro_sheet_paint;
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);
    const int n = static_cast<int>(series_.size());
    const int width = rect.width();
    const int height = rect.height();
    rowRects_ = QList<QRect>(n);

    // Counts and the latest observation.
    int withValue = 0;
    int overdue = 0;
    QDate latest;
    QString latestText;
    for (const MacroSeriesRow& row : series_) {
        if (!row.hasValue)
            continue;
        ++withValue;
        overdue += row.overdue ? 1 : 0;
        const QDate observed = parseObservationDate(row.asOf);
        if (observed.isValid() && (!latest.isValid() || observed > latest)) {
            latest = observed;
            latestText = row.asOf;
        }
    }

    const bool feedDown = n == 0 ? sheetDown_ : withValue == 0 && failures_ >= n;
    QString status;
    QColor statusColor = palette.textMuted;
    if (withValue + failures_ < n) {
        status = translate(QStringLiteral("LOADING %1/%2")).arg(QString::number(withValue + failures_), QString::number(n));
    } else if (feedDown || (failures_ >= 1 && withValue == 0)) {
        status = translate(QStringLiteral("FEED UNAVAILABLE"));
        statusColor = palette.statusError;
    } else if (n == 0) {
        status = translate(QStringLiteral("NO VINTAGE"));
    } else {
        status = latest.isValid()
                     ? translate(QStringLiteral("LATEST %1")).arg(sheetDateLabel(latestText, QStringLiteral("MMM yyyy")).toUpper())
                     : translate(QStringLiteral("NO VINTAGE"));
        if (overdue > 0)
            status += QString::fromUtf8(kSheetCaptionJoin) + translate(QStringLiteral("%1 OVERDUE")).arg(overdue);
        if (failures_ > 0)
            status += QString::fromUtf8(kSheetCaptionJoin) + translate(QStringLiteral("%1 DOWN")).arg(failures_);
        statusColor = overdue > 0 || failures_ > 0 ? palette.statusWarn : palette.statusOk;
    }
    const int headerHeight = dense::drawPanelHeader(painter, width, title_, status, statusColor);
    if (feedDown) {
        dense::drawEmptyState(painter, rect.adjusted(16, headerHeight, -16, 0), QString::fromLatin1(kSheetOfflineNotice));
        return;
    }

    // Sections: each run's shared unit and periodicity, over its rows with a value.
    std::vector<int> sectionOf(static_cast<std::size_t>(n), 0);
    std::vector<SheetSection> sections;
    for (int start = 0; start < n;) {
        int end = start;
        while (end < n && series_[end].group == series_[start].group)
            ++end;
        SheetSection section;
        bool unitShared = true;
        bool periodShared = true;
        bool any = false;
        for (int i = start; i < end; ++i) {
            const MacroSeriesRow& row = series_[i];
            sectionOf[static_cast<std::size_t>(i)] = static_cast<int>(sections.size());
            if (!row.hasValue)
                continue;
            if (!any) {
                section.unit = row.suffix;
                section.periodicity = row.periodicity;
                any = true;
                continue;
            }
            unitShared = unitShared && row.suffix == section.unit;
            periodShared = periodShared && row.periodicity == section.periodicity;
        }
        if (!any || !unitShared)
            section.unit.clear();
        if (!any || !periodShared)
            section.periodicity = 0;
        sections.push_back(section);
        start = end;
    }

    const QFont rowFont = sheetFont(painter, 9, false);
    PaintCache& cache = paintCacheFor(painter, rowFont);

    // Column plan: later columns drop out first when the panel is narrow.
    const auto anyRow = [this](auto&& test) {
        return std::any_of(series_.cbegin(), series_.cend(),
                           [&test](const MacroSeriesRow& row) { return row.hasValue && test(row); });
    };
    const auto anyChange = [this, &cache](int months) {
        const std::size_t m = months == 1 ? 0 : months == 3 ? 1 : 2;
        for (int i = 0; i < series_.size(); ++i)
            if (series_[i].hasValue && cache.rows[static_cast<std::size_t>(i)].changes[m].valid)
                return true;
        return false;
    };
    const bool anyRange = anyRow([](const MacroSeriesRow& row) { return row.hasRange; });
    const std::array<bool, kSheetColumns> wanted = {
        true,
        anyRow([](const MacroSeriesRow& row) {
            return row.hasMom && row.suffix != QLatin1String("%") && std::abs(row.value - row.mom) > 1e-9;
        }),
        anyChange(1),
        anyChange(3),
        anyChange(6),
        anyRow([](const MacroSeriesRow& row) { return row.hasYoy; }),
        anyRange,
        anyRange,
        anyRange,
        anyRow([](const MacroSeriesRow& row) { return row.hasAvg; }),
        true,
    };
    SheetPlan plan;
    int used = kSheetFixedColumns;
    for (int c = 0; c < kSheetColumns; ++c) {
        if (!wanted[c] || width - 16 - used - kSheetColumnSteps[c] < kSheetMinNameWidth)
            continue;
        plan.shown[c] = true;
        used += kSheetColumnSteps[c];
    }
    plan.nameWidth = width - 16 - used;
    const int nameW = plan.nameWidth;

    // Column headers.
    const int y0 = headerHeight + 3;
    QFont headerFont = sheetFont(painter, 7.5, true);
    headerFont.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(headerFont);
    painter.setPen(palette.accentPressed);
    const auto header = [&painter, y0](int x, int w, Qt::Alignment align, const QString& text) {
        drawText(painter, QRect(x, y0, w, kSheetColumnHeaderHeight), static_cast<int>(align | Qt::AlignVCenter), text);
    };
    const auto rangeHeader = [this](const char* word) {
        const QString tr = translate(QString::fromLatin1(word));
        return commonRangeLabel_.isEmpty() ? tr : translateOrKeep(commonRangeLabel_) + u' ' + tr;
    };
    header(12, nameW - 8, Qt::AlignLeft, translate(QStringLiteral("SERIES")));
    int x = kSheetMargin + nameW;
    header(x, 72, Qt::AlignRight, translate(QStringLiteral("LAST")));
    x += 78;
    header(x + 6, 52, Qt::AlignLeft, translate(QStringLiteral("UNIT")));
    x += 58;
    if (plan.shown[Fq]) {
        header(x, 24, Qt::AlignHCenter, translate(QStringLiteral("FQ")));
        x += 24;
    }
    header(x, 68, Qt::AlignRight, translate(QStringLiteral("\u0394 PRIOR")));
    x += 74;
    const auto optionalHeader = [&](SheetColumn column, const QString& text) {
        if (!plan.shown[column])
            return;
        // The last column keeps 4 px of its step clear of the edge, the others 6 between columns.
        header(x, kSheetColumnSteps[column] - (column == AsOf ? 4 : 6), Qt::AlignRight, text);
        x += kSheetColumnSteps[column];
    };
    optionalHeader(PctChange, QStringLiteral("%\u0394"));
    optionalHeader(Month1, QStringLiteral("1M"));
    optionalHeader(Month3, QStringLiteral("3M"));
    optionalHeader(Month6, QStringLiteral("6M"));
    optionalHeader(Year1, QStringLiteral("1Y"));
    optionalHeader(RangePos, QStringLiteral("%R"));
    optionalHeader(Low, rangeHeader("LOW"));
    optionalHeader(High, rangeHeader("HIGH"));
    optionalHeader(VsAvg, commonAvgLabel_.isEmpty()
                              ? translate(QStringLiteral("vs AVG"))
                              : translate(QStringLiteral("vs %1")).arg(translateOrKeep(commonAvgLabel_.section(u' ', 0, 0))));
    optionalHeader(AsOf, translate(QStringLiteral("AS OF")));

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(kSheetMargin, y0 + 13, width - kSheetMargin, y0 + 13);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Rows, section by section, until the footer zone.
    painter.setFont(rowFont);
    const auto draw = [&painter, &cache](const QRect& cell, Qt::Alignment align, const QColor& color,
                                         const QString& text) {
        if (text.isEmpty())
            return;
        const QStaticText& shaped = cache.shapes(text);
        const QSizeF size = shaped.size();
        double x = cell.left();
        if (align & Qt::AlignRight)
            x = cell.left() + cell.width() - size.width();
        else if (align & Qt::AlignHCenter)
            x = cell.left() + (cell.width() - size.width()) / 2;
        painter.setPen(color);
        drawStaticText(painter, QPointF(x, cell.top() + (cell.height() - size.height()) / 2), shaped);
    };
    const QString dash = QString::fromUtf8(kSheetDash);
    const auto drawDash = [&draw, &palette, &dash](const QRect& cell) { draw(cell, Qt::AlignRight, palette.textDim, dash); };
    // The integer part ends where the column's widest fraction starts.
    const auto drawNumber = [&draw](const QRect& cell, const SheetNumber& number, const SheetAlign& align,
                                    const QColor& color) {
        if (align.integer <= 0 && align.fraction <= 0)
            return draw(cell, Qt::AlignRight, color, number.text);
        const int boundary = cell.left() + cell.width() - align.fraction;
        draw(QRect(boundary - number.lead, cell.top(), cell.width(), cell.height()), Qt::AlignLeft, color, number.text);
    };
    int y = y0 + 14;
    const int rowsBottom = height - kSheetFooterZone;
    int zebra = 0;
    int painted = 0;
    QString previousGroup;
    for (int i = 0; i < n; ++i) {
        const MacroSeriesRow& row = series_[i];
        SheetRowTexts& texts = cache.rows[static_cast<std::size_t>(i)];
        const SheetSection& section = sections[static_cast<std::size_t>(sectionOf[static_cast<std::size_t>(i)])];
        if (row.group != previousGroup) {
            if (y + 32 > rowsBottom)
                break;
            QString band = sheetGroupName(row.group);
            if (!section.unit.isEmpty())
                band += QString::fromUtf8(kSheetBandJoin) + translateOrKeep(section.unit);
            if (section.periodicity != 0)
                band += QString::fromUtf8(kSheetBandJoin) + sheetPeriodicityWord(section.periodicity);
            y = dense::drawTranslatedSectionHeader(painter, kSheetMargin, y, width - 16, band, kSheetBandHeight);
            previousGroup = row.group;
            painter.setFont(rowFont);
        }
        if (y + kSheetRowHeight > rowsBottom)
            break;
        const QRect rowRect(kSheetMargin, y, width - 16, kSheetRowHeight);
        rowRects_[i] = rowRect;
        dense::paintRowBackground(painter, rowRect, zebra++, 0.0, 0);
        if (i == hoverIndex_) {
            QColor tint = palette.accent;
            tint.setAlpha(kSheetHoverAlpha);
            painter.fillRect(rowRect, tint);
        }
        ++painted;

        if (texts.labelWidth != nameW - 10) {
            texts.labelWidth = nameW - 10;
            texts.label = dense::elidedAtWord(cache.metrics, translateOrKeep(row.label), nameW - 10);
        }
        draw(QRect(12, y, nameW - 10, kSheetRowHeight), Qt::AlignLeft, palette.textSecondary, texts.label);
        int cx = kSheetMargin + nameW;
        const auto cell = [&cx, y](int w) { return QRect(cx, y, w, kSheetRowHeight); };
        if (!row.hasValue) {
            const int room = width - cx - 12;
            if (texts.errorWidth != room) {
                texts.errorWidth = room;
                texts.error = row.error.isEmpty()
                                  ? QStringLiteral("   \u2026")
                                  : cache.metrics.elidedText(QStringLiteral("   ") + translateOrKeep(row.error),
                                                             Qt::ElideRight, room);
            }
            draw(QRect(cx, y, room, kSheetRowHeight), Qt::AlignLeft,
                 row.error.isEmpty() ? palette.textDim : palette.statusError, texts.error);
            y += kSheetRowHeight;
            continue;
        }
        drawNumber(cell(72), texts.value, cache.valueAlign, palette.textPrimary);
        cx += 78;
        if (section.unit.isEmpty())
            draw(QRect(cx + 6, y, 52, kSheetRowHeight), Qt::AlignLeft, palette.textDim, translateOrKeep(row.suffix));
        cx += 58;
        if (plan.shown[Fq]) {
            if (section.periodicity == 0)
                draw(cell(24), Qt::AlignHCenter, palette.textDim, sheetPeriodicityCode(row.periodicity));
            cx += 24;
        }
        if (row.hasMom)
            drawNumber(cell(68), texts.mom, cache.momAlign, sheetSignColor(row.mom));
        else
            drawDash(cell(68));
        cx += 74;
        if (plan.shown[PctChange]) {
            if (texts.hasPct)
                draw(cell(52), Qt::AlignRight, sheetSignColor(texts.pct), texts.pctText);
            else
                drawDash(cell(52));
            cx += 58;
        }
        for (int m = 0; m < 3; ++m) {
            const SheetColumn column = static_cast<SheetColumn>(Month1 + m);
            if (!plan.shown[column])
                continue;
            const QRect changeCell = cell(kSheetColumnSteps[column] - 6);
            if (texts.changes[static_cast<std::size_t>(m)].valid)
                draw(changeCell, Qt::AlignRight, sheetSignColor(texts.changes[static_cast<std::size_t>(m)].change),
                     texts.changeTexts[static_cast<std::size_t>(m)]);
            else
                drawDash(changeCell);
            cx += kSheetColumnSteps[column];
        }
        if (plan.shown[Year1]) {
            if (row.hasYoy)
                drawNumber(cell(56), texts.yoy, cache.yoyAlign, sheetSignColor(row.yoyPct));
            else
                drawDash(cell(56));
            cx += 62;
        }
        if (plan.shown[RangePos]) {
            if (row.hasRange)
                draw(cell(40), Qt::AlignRight, texts.positionExtreme ? palette.textPrimary : palette.textMuted,
                     texts.position);
            else
                drawDash(cell(40));
            cx += 46;
        }
        for (const auto& [column, bound] : {std::pair{Low, &texts.low}, std::pair{High, &texts.high}}) {
            if (!plan.shown[column])
                continue;
            if (row.hasRange)
                draw(cell(76), Qt::AlignRight, palette.textMuted, *bound);
            else
                drawDash(cell(76));
            cx += 82;
        }
        if (plan.shown[VsAvg]) {
            if (row.hasAvg)
                draw(cell(62), Qt::AlignRight, sheetSignColor(row.value - row.avg), texts.vsAvg);
            else
                drawDash(cell(62));
            cx += 68;
        }
        if (plan.shown[AsOf])
            draw(cell(54), Qt::AlignRight, row.overdue ? palette.statusWarn : palette.textDim, texts.asOf);
        y += kSheetRowHeight;
    }

    // The detail of the hovered row, else a summary.
    QString line;
    const MacroSeriesRow* hovered =
        hoverIndex_ >= 0 && hoverIndex_ < n && series_[hoverIndex_].hasValue ? &series_[hoverIndex_] : nullptr;
    const QString join = QString::fromUtf8(kSheetJoin);
    if (hovered) {
        line = translateOrKeep(hovered->label);
        if (!hovered->sub.isEmpty())
            line += join + translateFeedPieces(hovered->sub);
        if (hovered->hasAvg)
            line += join +
                    (commonAvgLabel_.isEmpty() ? translate(QStringLiteral("AVG")) : translateOrKeep(commonAvgLabel_)) +
                    u' ' + formatSeriesValue(*hovered, hovered->avg) + translateOrKeep(hovered->suffix);
        if (hovered->hasRange)
            line += join +
                    (commonRangeLabel_.isEmpty()
                         ? translate(QStringLiteral("range"))
                         : translateOrKeep(commonRangeLabel_) + u' ' + translate(QStringLiteral("range"))) +
                    u' ' + formatSeriesValue(*hovered, hovered->rangeLo) + u'\u2013' +
                    formatSeriesValue(*hovered, hovered->rangeHi);
        if (!hovered->asOf.isEmpty())
            line += join + translate(QStringLiteral("as of %1")).arg(hovered->asOf);
    } else {
        line = macroSeriesLine(n, translateFeedPieces(source_));
        int ranged = 0;
        int extreme = 0;
        for (const MacroSeriesRow& row : series_) {
            if (!row.hasValue || !row.hasRange)
                continue;
            ++ranged;
            const double t = (row.value - row.rangeLo) / (row.rangeHi - row.rangeLo);
            extreme += t >= 0.9 || t <= 0.1 ? 1 : 0;
        }
        if (ranged > 0)
            line += join + translate(QStringLiteral("%1 of %2 sitting at a %3 extreme"))
                               .arg(QString::number(extreme), QString::number(ranged),
                                    commonRangeLabel_.isEmpty() ? translate(QStringLiteral("range"))
                                                                : translateOrKeep(commonRangeLabel_));
        line += join + translate(QStringLiteral("hover a row for its detail"));
    }
    QFont footerFont = painter.font();
    footerFont.setWeight(QFont::Normal);
    footerFont.setPointSizeF(8);
    painter.setFont(footerFont);
    const QFontMetrics footerMetrics(footerFont, painter.device());
    painter.setPen(palette.textDim);
    drawText(painter, QRect(10, height - kSheetFooterZone, width - 20, 15), Qt::AlignLeft | Qt::AlignVCenter,
                     footerMetrics.elidedText(line, Qt::ElideRight, width - 22));

    if (n > 0) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(palette.hairline, 1));
        painter.drawLine(nameW + kSheetMargin, headerHeight + 3, nameW + kSheetMargin, std::min(rowsBottom, y));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }

    const QString captionJoin = QString::fromUtf8(kSheetCaptionJoin);
    QString caption;
    if (painted < n)
        caption = translate(QStringLiteral("showing %1/%2")).arg(QString::number(painted),
                                                                 QString::number(n)) + captionJoin;
    caption += translate(QStringLiteral("\u0394 vs prior print"));
    if (plan.shown[Month1] || plan.shown[Month3] || plan.shown[Month6])
        caption += captionJoin + translate(QStringLiteral("1M/3M/6M vs the print nearest that date, pp = points"));
    if (plan.shown[Low] || plan.shown[High])
        caption += captionJoin + (commonRangeLabel_.isEmpty()
                                      ? translate(QStringLiteral("low/high = trailing"))
                                      : translate(QStringLiteral("low/high = %1 range")).arg(translateOrKeep(commonRangeLabel_)));
    if (plan.shown[RangePos])
        caption += captionJoin + translate(QStringLiteral("%R = position in that range"));
    caption += captionJoin + translateFeedPieces(source_);
    if (lastUpdatedMs_ > 0)
        caption += captionJoin + translate(QStringLiteral("fetched %1"))
                                     .arg(QDateTime::fromMSecsSinceEpoch(lastUpdatedMs_).toString(QStringLiteral("HH:mm")));
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("up")), palette.positive},
                             {translate(QStringLiteral("down")), palette.negative}},
                            true);
}

int MacroSheetWindow::rowAt(const QPoint& at) const
{
    for (int i = 0; i < rowRects_.size(); ++i)
        if (rowRects_[i].isValid() && rowRects_[i].contains(at))
            return i;
    return -1;
}

void MacroSheetWindow::mouseMoveEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (row == hoverIndex_)
        return;
    hoverIndex_ = row;
    markContentDirty();
}

void MacroSheetWindow::mousePressEvent(QMouseEvent* event)
{
    const int row = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
    if (row < 0)
        return PerfPanel::mousePressEvent(event);
    activateRow(row);
    event->accept();
}

void MacroSheetWindow::leaveEvent(QEvent* event)
{
    PerfPanel::leaveEvent(event);
    if (hoverIndex_ == -1)
        return;
    hoverIndex_ = -1;
    markContentDirty();
}

QString macroSeriesLine(int series, const QString& source)
{
    return translateCounted(QStringLiteral("%1 series \u00b7 %2"), series).arg(source);
}

} // namespace veltrane
