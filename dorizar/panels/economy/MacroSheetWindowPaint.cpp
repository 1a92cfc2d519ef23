// The sheet's painting and mouse: a table whose optional columns come and go with the
// width and with what the series carry, sections with their shared unit and periodicity,
// and a footer that details the hovered row.
#include "panels/economy/MacroSheetWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltrane {

namespace {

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

const char* sheetPeriodicityWord(int periodicity)
{
    static const char* const words[] = {"", "daily", "weekly", "monthly", "quarterly", "annual"};
    return periodicity >= 1 && periodicity <= 5 ? words[periodicity] : "";
}

QString sheetPeriodicityCode(int periodicity)
{
    static const char codes[] = " DWMQA";
    return periodicity >= 1 && periodicity <= 5 ? QString(QLatin1Char(codes[periodicity])) : QString();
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

void sheetText(QPainter& painter, const QRect& cell, Qt::Alignment align, const QColor& color, const QString& text)
{
    painter.setPen(color);
    painter.drawText(cell, static_cast<int>(align | Qt::AlignVCenter), text);
}

void sheetDash(QPainter& painter, const QRect& cell)
{
    sheetText(painter, cell, Qt::AlignRight, uiPalette().textDim, QString::fromUtf8(kSheetDash));
}

} // namespace

void MacroSheetWindow::paintContent(QPainter& painter, const QRect& rect)
{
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
        status = QStringLiteral("LOADING %1/%2").arg(withValue + failures_).arg(n);
    } else if (feedDown || (failures_ >= 1 && withValue == 0)) {
        status = QStringLiteral("FEED UNAVAILABLE");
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

    // Column plan: later columns drop out first when the panel is narrow.
    const auto anyRow = [this](auto&& test) {
        return std::any_of(series_.cbegin(), series_.cend(),
                           [&test](const MacroSeriesRow& row) { return row.hasValue && test(row); });
    };
    const auto anyChange = [&anyRow](int months) {
        return anyRow([months](const MacroSeriesRow& row) { return changeOverMonths(row, months).valid; });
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

    // Decimal-point alignment of the value, change and year columns.
    const QFont rowFont = sheetFont(painter, 9, false);
    const QFontMetrics rowMetrics(rowFont, painter.device());
    SheetAlign valueAlign;
    SheetAlign momAlign;
    SheetAlign yoyAlign;
    for (const MacroSeriesRow& row : series_) {
        if (!row.hasValue)
            continue;
        valueAlign.take(rowMetrics, formatSeriesValue(row, row.value));
        if (row.hasMom)
            momAlign.take(rowMetrics, formatSignedFixed(row.mom, row.decimals).mid(1));
        if (row.hasYoy)
            yoyAlign.take(rowMetrics, (formatSignedFixed(row.yoyPct, 1) + u'%').mid(1));
    }

    // Column headers.
    const int y0 = headerHeight + 3;
    QFont headerFont = sheetFont(painter, 7.5, true);
    headerFont.setLetterSpacing(QFont::PercentageSpacing, 108);
    painter.setFont(headerFont);
    painter.setPen(palette.accentPressed);
    const auto header = [&painter, y0](int x, int w, Qt::Alignment align, const QString& text) {
        painter.drawText(QRect(x, y0, w, kSheetColumnHeaderHeight), static_cast<int>(align | Qt::AlignVCenter), text);
    };
    const auto rangeHeader = [this](const char* word) {
        const QString tr = translate(QString::fromLatin1(word));
        return commonRangeLabel_.isEmpty() ? tr : commonRangeLabel_ + u' ' + tr;
    };
    header(12, nameW - 8, Qt::AlignLeft, QStringLiteral("SERIES"));
    int x = kSheetMargin + nameW;
    header(x, 72, Qt::AlignRight, QStringLiteral("LAST"));
    x += 78;
    header(x + 6, 52, Qt::AlignLeft, QStringLiteral("UNIT"));
    x += 58;
    if (plan.shown[Fq]) {
        header(x, 24, Qt::AlignHCenter, QStringLiteral("FQ"));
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
                              : translate(QStringLiteral("vs %1")).arg(commonAvgLabel_.section(u' ', 0, 0)));
    optionalHeader(AsOf, translate(QStringLiteral("AS OF")));

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(palette.hairline, 1));
    painter.drawLine(kSheetMargin, y0 + 13, width - kSheetMargin, y0 + 13);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // Rows, section by section, until the footer zone.
    painter.setFont(rowFont);
    int y = y0 + 14;
    const int rowsBottom = height - kSheetFooterZone;
    int zebra = 0;
    int painted = 0;
    QString previousGroup;
    const LocalizedDateFormatter dayLabel(QStringLiteral("d MMM"));
    const LocalizedDateFormatter monthLabel(QStringLiteral("MMM yy"));
    for (int i = 0; i < n; ++i) {
        const MacroSeriesRow& row = series_[i];
        const SheetSection& section = sections[static_cast<std::size_t>(sectionOf[static_cast<std::size_t>(i)])];
        if (row.group != previousGroup) {
            if (y + 32 > rowsBottom)
                break;
            QString band = translateOrKeep(row.group);
            if (!section.unit.isEmpty())
                band += QString::fromUtf8(kSheetBandJoin) + section.unit;
            if (section.periodicity != 0)
                band += QString::fromUtf8(kSheetBandJoin) +
                        translate(QString::fromLatin1(sheetPeriodicityWord(section.periodicity)));
            y = dense::drawSectionHeader(painter, kSheetMargin, y, width - 16, band, kSheetBandHeight);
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

        sheetText(painter, QRect(12, y, nameW - 10, kSheetRowHeight), Qt::AlignLeft, palette.textSecondary,
                  rowMetrics.elidedText(translateOrKeep(row.label), Qt::ElideRight, nameW - 10));
        int cx = kSheetMargin + nameW;
        const auto cell = [&cx, y](int w) { return QRect(cx, y, w, kSheetRowHeight); };
        if (!row.hasValue) {
            const bool waiting = row.error.isEmpty();
            sheetText(painter, QRect(cx, y, width - cx - 12, kSheetRowHeight), Qt::AlignLeft,
                      waiting ? palette.textDim : palette.statusError,
                      waiting ? QStringLiteral("   \u2026") : QStringLiteral("   ") + row.error);
            y += kSheetRowHeight;
            continue;
        }
        dense::drawSignedNumber(painter, cell(72), formatSeriesValue(row, row.value), valueAlign.integer,
                                valueAlign.fraction, palette.textPrimary);
        cx += 78;
        if (section.unit.isEmpty())
            sheetText(painter, QRect(cx + 6, y, 52, kSheetRowHeight), Qt::AlignLeft, palette.textDim, row.suffix);
        cx += 58;
        if (plan.shown[Fq]) {
            if (section.periodicity == 0)
                sheetText(painter, cell(24), Qt::AlignHCenter, palette.textDim, sheetPeriodicityCode(row.periodicity));
            cx += 24;
        }
        if (row.hasMom)
            dense::drawSignedNumber(painter, cell(68), formatSignedFixed(row.mom, row.decimals), momAlign.integer,
                                    momAlign.fraction, sheetSignColor(row.mom));
        else
            sheetDash(painter, cell(68));
        cx += 74;
        if (plan.shown[PctChange]) {
            const double prior = row.value - row.mom;
            if (row.hasMom && row.suffix != QLatin1String("%") && std::abs(prior) > 1e-9 &&
                (row.value > 0) == (prior > 0)) {
                const double p = row.mom / prior * 100.0;
                QString text = QString::asprintf("%+.1f%%", p);
                text.replace(u'-', u'\u2212');
                sheetText(painter, cell(52), Qt::AlignRight, sheetSignColor(p), text);
            } else {
                sheetDash(painter, cell(52));
            }
            cx += 58;
        }
        for (const auto& [column, months] : {std::pair{Month1, 1}, std::pair{Month3, 3}, std::pair{Month6, 6}}) {
            if (!plan.shown[column])
                continue;
            const QRect changeCell = cell(kSheetColumnSteps[column] - 6);
            const MonthChange change = changeOverMonths(row, months);
            if (change.valid) {
                const QString unit = change.inPoints ? QStringLiteral("pp") : QStringLiteral("%");
                const double size = std::abs(change.change);
                const QString text =
                    size >= 9999.5
                        ? (change.change < 0 ? QStringLiteral("\u2212>9999") : QStringLiteral("+>9999")) + unit
                        : formatSignedFixed(change.change, size < 100 ? 1 : 0) + unit;
                sheetText(painter, changeCell, Qt::AlignRight, sheetSignColor(change.change), text);
            } else {
                sheetDash(painter, changeCell);
            }
            cx += kSheetColumnSteps[column];
        }
        if (plan.shown[Year1]) {
            if (row.hasYoy)
                dense::drawSignedNumber(painter, cell(56), formatSignedFixed(row.yoyPct, 1) + u'%', yoyAlign.integer,
                                        yoyAlign.fraction, sheetSignColor(row.yoyPct));
            else
                sheetDash(painter, cell(56));
            cx += 62;
        }
        if (plan.shown[RangePos]) {
            if (row.hasRange) {
                const double t = std::clamp((row.value - row.rangeLo) / (row.rangeHi - row.rangeLo), 0.0, 1.0);
                const long r = std::lround(t * 100.0);
                sheetText(painter, cell(40), Qt::AlignRight, r <= 10 || r >= 90 ? palette.textPrimary : palette.textMuted,
                          QString::number(r));
            } else {
                sheetDash(painter, cell(40));
            }
            cx += 46;
        }
        for (const auto& [column, bound] : {std::pair{Low, row.rangeLo}, std::pair{High, row.rangeHi}}) {
            if (!plan.shown[column])
                continue;
            if (row.hasRange)
                sheetText(painter, cell(76), Qt::AlignRight, palette.textMuted, formatSeriesValue(row, bound));
            else
                sheetDash(painter, cell(76));
            cx += 82;
        }
        if (plan.shown[VsAvg]) {
            if (row.hasAvg) {
                const double gap = row.value - row.avg;
                sheetText(painter, cell(62), Qt::AlignRight, sheetSignColor(gap), formatSignedFixed(gap, row.decimals));
            } else {
                sheetDash(painter, cell(62));
            }
            cx += 68;
        }
        if (plan.shown[AsOf]) {
            QString text = QString::fromUtf8(kSheetDash);
            const QDate day = QDate::fromString(row.asOf.left(10), QStringLiteral("yyyy-MM-dd"));
            if (day.isValid()) {
                text = dayLabel(day);
            } else if (row.asOf.size() >= 7) {
                const QDate month =
                    QDate::fromString(row.asOf.left(7) + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
                if (month.isValid())
                    text = monthLabel(month);
                else if (parseObservationDate(row.asOf).isValid())
                    text = row.asOf.left(4);
            } else if (parseObservationDate(row.asOf).isValid()) {
                text = row.asOf.left(4);
            }
            sheetText(painter, cell(54), Qt::AlignRight, row.overdue ? palette.statusWarn : palette.textDim, text);
        }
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
            line += join + translateOrKeep(hovered->sub);
        if (hovered->hasAvg)
            line += join +
                    (commonAvgLabel_.isEmpty() ? translate(QStringLiteral("AVG")) : translateOrKeep(commonAvgLabel_)) +
                    u' ' + formatSeriesValue(*hovered, hovered->avg) + hovered->suffix;
        if (hovered->hasRange)
            line += join +
                    (commonRangeLabel_.isEmpty()
                         ? translate(QStringLiteral("range"))
                         : translateOrKeep(commonRangeLabel_) + u' ' + translate(QStringLiteral("range"))) +
                    u' ' + formatSeriesValue(*hovered, hovered->rangeLo) + u'\u2013' +
                    formatSeriesValue(*hovered, hovered->rangeHi);
        if (!hovered->asOf.isEmpty())
            line += join + QStringLiteral("as of ") + hovered->asOf;
    } else {
        line = translate(QStringLiteral("%1 series \u00b7 %2")).arg(n).arg(source_);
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
                               .arg(extreme)
                               .arg(ranged)
                               .arg(commonRangeLabel_.isEmpty() ? translate(QStringLiteral("range")) : commonRangeLabel_);
        line += join + translate(QStringLiteral("hover a row for its detail"));
    }
    QFont footerFont = painter.font();
    footerFont.setWeight(QFont::Normal);
    footerFont.setPointSizeF(8);
    painter.setFont(footerFont);
    const QFontMetrics footerMetrics(footerFont, painter.device());
    sheetText(painter, QRect(10, height - kSheetFooterZone, width - 20, 15), Qt::AlignLeft, palette.textDim,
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
        caption = translate(QStringLiteral("showing %1/%2")).arg(painted).arg(n) + captionJoin;
    caption += translate(QStringLiteral("\u0394 vs prior print"));
    if (plan.shown[Month1] || plan.shown[Month3] || plan.shown[Month6])
        caption += captionJoin + translate(QStringLiteral("1M/3M/6M vs the print nearest that date, pp = points"));
    if (plan.shown[Low] || plan.shown[High])
        caption += captionJoin + (commonRangeLabel_.isEmpty()
                                      ? translate(QStringLiteral("low/high = trailing"))
                                      : translate(QStringLiteral("low/high = %1 range")).arg(commonRangeLabel_));
    if (plan.shown[RangePos])
        caption += captionJoin + translate(QStringLiteral("%R = position in that range"));
    caption += captionJoin + source_;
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
    contentChanged();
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
    contentChanged();
}

} // namespace veltrane
