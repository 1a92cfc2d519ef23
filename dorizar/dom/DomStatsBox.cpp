/*
 * Turns a symbol's session figures and the journal's edge into text rows and notes, measures them,
 * and draws them as a box or a one-line strip. The stats and the last looked-up edge are kept
 * here, with the time and trade count of that lookup, and those decide when the edge is asked for
 * again. Drawing starts from the content built out of that state. Painting passes it through the
 * layout, which may cut rows and notes from it, and then draws what is left. The strip's width sum
 * and its drawing loop walk the same pieces in the same order, so a change to one needs the same
 * change in the other.
 */
#include "dom/DomStatsBox.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomHeaderStrip.h"
#include "dom/DomPalette.h"
#include "dom/LadderTextImages.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kStatsTextBytes = 47;
const QString kStatsDash = QStringLiteral("—");

// At most 47 bytes of UTF-8, cut between characters.
QString cutToBytes(QString text)
{
    // The limit counts UTF-8 bytes while chop counts UTF-16 units, so the text is encoded again
    // after each cut. A trailing low surrogate goes together with its partner, or half a pair
    // would remain. Sixteen em dashes take 48 bytes, so one is cut and 45 bytes stay.
    while (text.toUtf8().size() > kStatsTextBytes)
        text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
    return text;
}

// The fee star is taken off before the lookup and put back after it, so "NET" and "NET *" share
// one translation. For "NET *" the bare label is "NET", looked up with "NET P&L" beside it.
QString translatedLabel(const QString& label)
{
    const bool starred = label.endsWith(QLatin1String(" *"));
    const QString bare = starred ? label.chopped(2) : label;
    const bool keyed = bare == QLatin1String("OPEN") || bare == QLatin1String("NET") || bare == QLatin1String("GROSS");
    // "COMM" is also the communications sector elsewhere; here it is the commission paid.
    const QString translated = keyed ? translateKeyed(bare, bare + QStringLiteral(" P&L"))
                               : bare == QLatin1String("COMM") ? translateKeyed(bare, QStringLiteral("COMM (commission)"))
                                                               : translate(bare);
    return starred ? translated + QStringLiteral(" *") : translated;
}

} // namespace

uint32_t DomStatsInks::sign(double value) const
{
    // The value goes to whole cents before its sign is read, so the ink cannot contradict the
    // printed amount.
    const double cents = dense::wholeCents(value);
    return cents > 0 ? up : cents < 0 ? down : secondary;
}

DomStatsInks domStatsInks()
{
    const UiPalette& palette = uiPalette();
    // Forces full alpha whatever the palette colour carries.
    const auto opaque = [](QColor color) {
        color.setAlpha(255);
        return color.rgba();
    };
    // The values are matched to the fields by position: up, down, secondary, muted, primary. The
    // palette's names do not line up with them: textMuted becomes secondary, textDim becomes muted
    // and textSecondary becomes primary. Reordering the fields would swap colours without a
    // compile error.
    return {opaque(palette.positive), opaque(palette.negative), opaque(palette.textMuted), opaque(palette.textDim),
            opaque(palette.textSecondary)};
}

// The comparison has to come before the assignment. The edge is left alone here; a changed trade
// count is noticed by edgeDue.
bool DomStatsBox::setSessionStats(const SymbolSessionStats& stats)
{
    const bool changed = !(stats == stats_);
    stats_ = stats;
    return changed;
}

// The symbol is compared, ignoring case, with the one inside the stored hint, so a lookup has to
// fill that in or the edge stays due. A time of 0 means no edge was taken yet. An edge taken at
// 100000 is still good at 159999 and due at 160000.
bool DomStatsBox::edgeDue(const QString& symbol, int64_t nowMs) const
{
    const bool sameSymbol = edge_.symbol.compare(symbol, Qt::CaseInsensitive) == 0;
    // Without valid figures there is no trade count to compare, so only the symbol and the age
    // decide.
    const bool sameTrades = !stats_.valid || stats_.trades == edgeTrades_;
    return !(edgeMs_ != 0 && sameSymbol && sameTrades && nowMs - edgeMs_ <= kEdgeMaxAgeMs);
}

void DomStatsBox::takeEdge(const EdgeHint& edge, int64_t nowMs)
{
    edge_ = edge;
    edgeMs_ = nowMs;
    // No trade count equals -1, so an edge taken before the figures arrived is due again once they
    // are valid.
    edgeTrades_ = stats_.valid ? stats_.trades : -1;
}

bool DomStatsBox::refreshEdge(const QString& symbol, int64_t nowMs,
                              const std::function<EdgeHint(const QString&)>& lookUp)
{
    // lookUp runs only past this point, so calls between two due moments cost no lookup.
    if (!edgeDue(symbol, nowMs))
        return false;
    takeEdge(lookUp(symbol), nowMs);
    return true;
}

void DomStatsBox::clear()
{
    stats_ = SymbolSessionStats{};
    edge_ = EdgeHint{};
    // Zero makes the next edgeDue answer true whatever the symbol.
    edgeMs_ = 0;
    edgeTrades_ = -1;
}

// Builds the content from its arguments, the palette and the translations alone, without the box's
// own state. The order of the add calls is the order on screen, and a narrow strip drops rows from
// the end, so the figures that matter most come first.
DomStatsBoxContent DomStatsBox::contentFor(const SymbolSessionStats& s, const EdgeHint& edge, const QString& symbol)
{
    DomStatsBoxContent box;
    const DomStatsInks ink = domStatsInks();
    // Labels are passed in English and translated here; values must arrive already translated.
    // Rows past the limit are dropped silently. The fullest case today is 14: OPEN, eleven session
    // rows and two edge rows.
    const auto add = [&box](const QString& label, const QString& value, uint32_t argb) {
        if (box.rows.size() < kMaxRows)
            box.rows.append({cutToBytes(translatedLabel(label)), cutToBytes(value), argb});
    };

    // An open position whose unrealized figure is not known gets a dash, as do invalid figures;
    // only a position known to be closed reads FLAT.
    if (!s.valid)
        add(QStringLiteral("OPEN"), kStatsDash, ink.muted);
    else if (!s.positionOpen)
        add(QStringLiteral("OPEN"), translate(QStringLiteral("FLAT")), ink.secondary);
    else if (!s.unrealizedKnown)
        add(QStringLiteral("OPEN"), kStatsDash, ink.muted);
    else
        add(QStringLiteral("OPEN"), signedDollarText(s.unrealizedPnl), ink.sign(s.unrealizedPnl));

    if (!s.valid) {
        add(QStringLiteral("SESSION"), translate(QStringLiteral("WAITING")), ink.secondary);
    } else if (s.trades == 0) {
        add(QStringLiteral("SESSION"), translate(QStringLiteral("NO TRADES")), ink.secondary);
    } else {
        // The star goes on NET and COMM, the two figures that depend on fees, and not on GROSS.
        // The session notes further down are added under the same condition and explain it.
        const QString star = s.feesAllReported ? QString() : QStringLiteral(" *");
        add(QStringLiteral("NET") + star, signedDollarText(s.net), ink.sign(s.net));
        add(QStringLiteral("GROSS"), signedDollarText(s.gross), ink.sign(s.gross));
        add(QStringLiteral("COMM") + star, dollarText(s.fees), ink.primary);
        add(QStringLiteral("TRADES"), QString::number(s.trades), ink.primary);
        add(QStringLiteral("CONTRACTS"), QString::number(s.quantity), ink.primary);
        // With no losing trades there is nothing to divide by, so words take the place of a ratio.
        if (s.profitFactorKind == ProfitFactorKind::None)
            add(QStringLiteral("PF"), kStatsDash, ink.muted);
        else if (s.profitFactorKind == ProfitFactorKind::NoLosses)
            add(QStringLiteral("PF"), translate(QStringLiteral("NO LOSSES")), ink.secondary);
        else if (s.profitFactorKind == ProfitFactorKind::Value)
            add(QStringLiteral("PF"), QString::asprintf("%.2f", s.profitFactor), ink.primary);
        // An average over no trades has no value, so the count decides between figure and dash for
        // both averages.
        add(QStringLiteral("AVG WIN"), s.winners < 1 ? kStatsDash : signedDollarText(s.avgWin),
            s.winners < 1 ? ink.muted : ink.sign(s.avgWin));
        add(QStringLiteral("AVG LOSS"), s.losers < 1 ? kStatsDash : signedDollarText(s.avgLoss),
            s.losers < 1 ? ink.muted : ink.sign(s.avgLoss));
        // Three winners and two losers at 60 percent read "3 / 2  60.0%".
        add(QStringLiteral("W / L"),
            s.winners + s.losers < 1 ? kStatsDash : QString::asprintf("%d / %d  %.1f%%", s.winners, s.losers, s.winRatePct),
            ink.primary);
        if (s.hasCurve) {
            // Drawdown is printed as a negative amount whichever sign it arrives with, and takes
            // the loss colour only from one whole cent up.
            const bool drawdown = dense::wholeCents(std::abs(s.maxDrawdown)) > 0;
            add(QStringLiteral("DRAWDOWN"), dense::moneyText(-std::abs(s.maxDrawdown)),
                drawdown ? ink.down : ink.secondary);
            add(QStringLiteral("RUNUP"), dollarText(s.maxRunUp), s.maxRunUp > 1e-9 ? ink.up : ink.secondary);
        } else {
            add(QStringLiteral("DD / RUNUP"), translate(QStringLiteral("%1 TRADE — NO CURVE")).arg(s.trades), ink.muted);
        }
    }
    // Must be taken after the last session row and before the first edge row: the layout cuts back
    // to this count, and the strip uses it to tell whether an edge row is still shown.
    box.sessionRows = int(box.rows.size());

    if (edge.valid) {
        // One side of the edge in three bands: no closed trades, one to four as a bare count, and
        // the average net from five up. Only the last band can carry a star, when some of its
        // trades have estimated or absent fees.
        const auto side = [&](const char* label, const SideEdge& record) {
            QString name = QString::fromLatin1(label);
            if (record.n <= 0) {
                add(name, translate(QStringLiteral("NONE CLOSED")), ink.secondary);
            } else if (record.n <= 4) {
                add(name, translate(QStringLiteral("NOT ENOUGH  n=%1")).arg(record.n), ink.muted);
            } else {
                if (record.noFeeData != 0 || record.estimatedFees != 0)
                    name += QStringLiteral(" *");
                add(name, QString::asprintf("%s  n=%d", qPrintable(signedDollarText(record.avgNet)), record.n),
                    ink.sign(record.avgNet));
            }
        };
        // One side with trades is enough to show both, the empty one as NONE CLOSED; with neither,
        // a single EDGE row stands for the two.
        if (edge.longSide.n >= 1 || edge.shortSide.n >= 1) {
            side("EDGE LONG", edge.longSide);
            side("EDGE SHORT", edge.shortSide);
        } else {
            add(QStringLiteral("EDGE"), translate(QStringLiteral("NONE CLOSED")), ink.secondary);
        }

        if (!edge.provenance.isEmpty()) {
            const QString sentence = edge.atScoredLevels
                                         ? translate(QStringLiteral("edge = my %1 round trips entered at my scored levels — %2"))
                                         : translate(QStringLiteral("edge = every %1 round trip I have closed — %2"));
            // The two-argument arg fills both places in one pass, so a percent sequence inside the
            // symbol is not replaced by the second text.
            box.edgeNotes.append(sentence.arg(edge.symbol, translate(edge.provenance)));
        }
        int missing = 0;
        int estimated = 0;
        for (const SideEdge* record : {&edge.longSide, &edge.shortSide}) {
            // Only sides with enough trades count towards the fee note, so it does not speak of
            // trades whose average is not shown.
            if (record->enough()) {
                missing += record->noFeeData;
                estimated += record->estimatedFees;
            }
        }
        // At most one of the three notes is added, and none when both sums are 0. Two estimated on
        // the long side and one on the short, with none missing, give "3 estimated".
        if (missing == 0 && estimated >= 1)
            box.edgeNotes.append(translate(QStringLiteral("* edge: %1 estimated from my schedule")).arg(estimated));
        else if (estimated == 0 && missing >= 1)
            box.edgeNotes.append(translate(QStringLiteral("* edge: no fee data on %1 — the edge is gross")).arg(missing));
        else if (estimated >= 1 && missing >= 1)
            box.edgeNotes.append(
                translate(QStringLiteral("* edge: %1 estimated, %2 with no fee data — gross")).arg(QString::number(estimated),
                                                                                                   QString::number(missing)));
    }

    if (s.valid && !s.feesAllReported) {
        // The order is a contract with the layout: the box takes the first note that fits, while
        // the strip and the fallback take the last. A new wording belongs at the place its length
        // gives it.
        box.sessionNotes.append(s.commissionNote);
        if (s.unverifiedFeeTrades < 1) {
            box.sessionNotes.append(translate(QStringLiteral("* %1 estimated from your schedule")).arg(s.estimatedFeeTrades));
            box.sessionNotes.append(translate(QStringLiteral("* fees estimated")));
        } else {
            box.sessionNotes.append(translate(QStringLiteral("* no fee data on %1 — net is gross")).arg(s.unverifiedFeeTrades));
            box.sessionNotes.append(translate(QStringLiteral("* net is gross")));
        }
    }

    const QString session = translate(QStringLiteral("SESSION"));
    box.title = symbol.isEmpty() ? session : symbol + QStringLiteral("  ") + session;
    return box;
}

// Works in two stages: the box is sized first, and rows are counted for a strip only if the box
// form is not used. It edits the content it is given, so the caller must draw that same object
// afterwards.
DomStatsBoxLayout DomStatsBox::layOut(DomStatsBoxContent& box, int placement, const DomStatsBoxRoom& room,
                                      const Measure& measure)
{
    DomStatsBoxLayout out;
    out.titleWidth = measure(box.title, DomStatsFont::Title);
    // Resets both widths first, because it runs a second time once the edge rows are gone and the
    // old maxima would keep the box too wide.
    const auto widest = [&](double& label, double& value) {
        label = 0;
        value = 0;
        for (const PnlCell& row : std::as_const(box.rows)) {
            label = std::max(label, measure(row.label, DomStatsFont::Label));
            value = std::max(value, measure(row.value, DomStatsFont::Value));
        }
    };
    double widestLabel = 0;
    double widestValue = 0;
    widest(widestLabel, widestValue);

    double widestNote = 0;
    for (const QString& note : std::as_const(box.edgeNotes)) {
        const double w = measure(note, DomStatsFont::Note);
        widestNote = std::max(widestNote, w);
        // Adds up the notes as they stand side by side in a strip, with a gap before each but the
        // first: widths of 100 and 80 give 192.
        out.edgeNotesWidth += (out.edgeNotesWidth > 0 ? kGap : 0) + w;
    }
    // The widest note alone decides this, and the edge rows go with the notes since they would
    // lose their explanation. A note 300 wide needs 314 of room. The test also applies to the
    // strip placements.
    if (widestNote > 0 && room.width < widestNote + kMargin) {
        box.rows.resize(box.sessionRows);
        box.edgeNotes.clear();
        widestNote = 0;
        out.edgeNotesWidth = 0;
        widest(widestLabel, widestValue);
    }
    // A label of 60 and a value of 80 need 60 + 14 + 12 + 80 = 166.
    double boxW = std::max(out.titleWidth + kMargin, widestLabel + kMargin + kGap + widestValue);
    if (!box.edgeNotes.isEmpty())
        boxW = std::max(boxW, widestNote + kMargin);
    if (!box.sessionNotes.isEmpty()) {
        out.sessionNote = box.sessionNotes.last();
        for (const QString& note : std::as_const(box.sessionNotes)) {
            // The current box width is part of the test: when the rows alone are already too wide
            // no note passes, the last one stays, and the box turns into a strip below.
            if (std::max(boxW, measure(note, DomStatsFont::Note) + kMargin) <= room.width) {
                out.sessionNote = note;
                break;
            }
        }
        boxW = std::max(boxW, measure(out.sessionNote, DomStatsFont::Note) + kMargin);
    }
    const int rows = int(box.rows.size());
    out.boxWidth = boxW;
    // Twelve rows, a session note and two edge notes give 156 + 23 + 13 + 26 = 218. The 23 belongs
    // with the painter's first baseline at 28: together they leave 8 below the last line's
    // baseline.
    out.boxHeight = rows * kPitch + 23 + (out.sessionNote.isNull() ? 0 : kPitch) + box.edgeNotes.size() * kPitch;
    // Only the box form falls back; a strip asked for stays where it was asked for, however narrow
    // the frame.
    out.placement = placement == 1 && (out.boxWidth > room.width || out.boxHeight > room.height) ? 3 : placement;
    if (out.placement == 1)
        return out;

    const QString shortest = box.sessionNotes.isEmpty() ? QString() : box.sessionNotes.last();
    // Width of the strip with its first k rows. The edge notes count only while at least one edge
    // row is among them, so dropping the last edge row frees their width too.
    const auto stripWidth = [&](int k) {
        double w = out.titleWidth + kMargin;
        if (!shortest.isNull())
            w += measure(shortest, DomStatsFont::Note) + kGap;
        if (!box.edgeNotes.isEmpty() && k > box.sessionRows)
            w += out.edgeNotesWidth + kGap;
        for (int i = 0; i < k; ++i)
            w += measure(box.rows[i].label, DomStatsFont::Label) + kGap + kLabelGap
                 + measure(box.rows[i].value, DomStatsFont::Value);
        return w;
    };
    out.stripRows = rows;
    // With a title of 60 and rows of label 30 and value 40, k rows take 74 + 86k; a strip of 400
    // holds three (332) but not four (418). The first two rows stay even if they overflow.
    while (out.stripRows > 2 && stripWidth(out.stripRows) > room.stripWidth)
        --out.stripRows;
    return out;
}

// The content is taken by value because the layout cuts it down, which leaves the caller's copy
// whole.
void DomStatsBox::paint(QPainter& painter, DomStatsBoxContent box, int placement, float rowsTop, int surfaceWidth,
                        int surfaceHeight, LadderTextImages& textImages)
{
    if (placement == 0)
        return;
    const DomStatsInks ink = domStatsInks();
    const SkFont labelFont = makeMonoSkFont(9, false);
    const SkFont valueFont = makeMonoSkFont(10, true);
    const SkFont titleFont = makeMonoSkFont(9, true);
    const SkFont noteFont = makeMonoSkFont(9, false);
    const auto fontOf = [&](DomStatsFont font) -> const SkFont& {
        switch (font) {
        case DomStatsFont::Label:
            return labelFont;
        case DomStatsFont::Value:
            return valueFont;
        case DomStatsFont::Title:
            return titleFont;
        case DomStatsFont::Note:
            break;
        }
        return noteFont;
    };
    // Measures with the same fonts and shaping that draw the text, so the computed widths match
    // what lands on the frame.
    const DomStatsBox::Measure measure = [&](const QString& text, DomStatsFont font) {
        return textImages.shapedAdvance(text, fontOf(font));
    };
    DomStatsBoxRoom room;
    // The box starts at x 6, and 6 more stay free on the right. The 2 taken off the height are one
    // pixel above the box and one below.
    room.width = surfaceWidth - 12;
    room.height = surfaceHeight - kDomFooterHeight - rowsTop - 2;
    room.stripWidth = surfaceWidth;
    const DomStatsBoxLayout layout = DomStatsBox::layOut(box, placement, room, measure);
    // Read after the layout, which may have removed the edge rows.
    const int rows = int(box.rows.size());
    constexpr double kPitch = DomStatsBox::kPitch;
    constexpr double kGap = DomStatsBox::kGap;

    if (layout.placement == 1) {
        const double y0 = rowsTop + 1;
        const double boxW = layout.boxWidth;
        // Antialiasing is off so the one-pixel border stays sharp; the restore brings back the
        // caller's hint, pen and brush before the text is drawn.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(6, y0, boxW, layout.boxHeight), argbColor(DomPalette::headerBg));
        painter.setPen(QPen(argbColor(DomPalette::border), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(6, y0, boxW, layout.boxHeight));
        painter.restore();
        textImages.drawShaped(painter, box.title, 13, y0 + 11, titleFont, DomPalette::accent);
        painter.fillRect(QRectF(7, y0 + 15, boxW - 2, 1), argbColor(DomPalette::border));
        for (int i = 0; i < rows; ++i) {
            const double baseline = y0 + 28 + kPitch * i;
            textImages.drawShaped(painter, box.rows[i].label, 13, baseline, labelFont, ink.secondary);
            const double w = textImages.shapedAdvance(box.rows[i].value, valueFont);
            // Right-aligns the value 7 inside the border, matching the 7 on the left. In a box 166
            // wide a value of 80 starts at 85 and ends at 165, with the edge at 172.
            textImages.drawShaped(painter, box.rows[i].value, boxW - 1 - w, baseline, valueFont, box.rows[i].color);
        }
        // Notes carry on at the row pitch right after the last row, the session note before the
        // edge notes.
        double noteY = y0 + 28 + kPitch * rows;
        if (!layout.sessionNote.isNull()) {
            textImages.drawShaped(painter, layout.sessionNote, 13, noteY, noteFont, ink.muted);
            noteY += kPitch;
        }
        for (const QString& note : std::as_const(box.edgeNotes)) {
            textImages.drawShaped(painter, note, 13, noteY, noteFont, ink.muted);
            noteY += kPitch;
        }
        return;
    }

    const bool top = layout.placement == 2;
    const double y = top ? rowsTop : surfaceHeight - kDomFooterHeight - DomStatsBox::kStripHeight;
    painter.fillRect(QRectF(0, y, surfaceWidth, DomStatsBox::kStripHeight), argbColor(DomPalette::headerBg));
    // The line runs along the side that faces the rows: the bottom of the upper strip, the top of
    // the foot strip.
    painter.fillRect(QRectF(0, top ? y + DomStatsBox::kStripHeight - 1 : y, surfaceWidth, 1),
                     argbColor(DomPalette::border));
    const QString shortest = box.sessionNotes.isEmpty() ? QString() : box.sessionNotes.last();
    const int shown = layout.stripRows;
    const double baseline = y + 13;
    // From here the cursor advances by the same gaps and widths that stripWidth added up. An extra
    // piece drawn here but not counted there would run past the frame.
    double cursor = 7;
    textImages.drawShaped(painter, box.title, cursor, baseline, titleFont, DomPalette::accent);
    cursor += layout.titleWidth;
    for (int i = 0; i < shown; ++i) {
        cursor += kGap;
        textImages.drawShaped(painter, box.rows[i].label, cursor, baseline, labelFont, ink.secondary);
        cursor += textImages.shapedAdvance(box.rows[i].label, labelFont) + DomStatsBox::kLabelGap;
        textImages.drawShaped(painter, box.rows[i].value, cursor, baseline, valueFont, box.rows[i].color);
        cursor += textImages.shapedAdvance(box.rows[i].value, valueFont);
    }
    if (!shortest.isNull()) {
        cursor += kGap;
        textImages.drawShaped(painter, shortest, cursor, baseline, noteFont, ink.muted);
        cursor += textImages.shapedAdvance(shortest, noteFont);
    }
    // The same condition as in the width sum; notes drawn without an edge row would take room that
    // was not reserved.
    if (!box.edgeNotes.isEmpty() && shown > box.sessionRows) {
        for (const QString& note : std::as_const(box.edgeNotes)) {
            cursor += kGap;
            textImages.drawShaped(painter, note, cursor, baseline, noteFont, ink.muted);
            cursor += textImages.shapedAdvance(note, noteFont);
        }
    }
}

} // namespace veltrane
