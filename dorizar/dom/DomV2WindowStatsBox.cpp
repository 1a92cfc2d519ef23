// The session statistics box: the trader's session on the ladder's symbol and the
// journal's edge for it, as a box at the ladder's left or a strip across the window.
// Missing figures read as a dash or a status word, never as a zero.
#include "dom/DomV2Window.h"
#include "ui/dense/DenseFormats.h"

#include "dom/DomFrameLayout.h"
#include "dom/DomPalette.h"
#include "ui/ArgbColor.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kStatsMaxRows = 16;
constexpr int kStatsTextBytes = 47;
constexpr float kStatsMargin = 14;
constexpr float kStatsGap = 12;
constexpr float kStatsLabelGap = 4;
constexpr float kStatsPitch = 13;
constexpr float kStatsStripHeight = 18;
const QString kStatsDash = QStringLiteral("—");

// At most 47 bytes of UTF-8, cut between characters.
QString cutToBytes(QString text)
{
    while (text.toUtf8().size() > kStatsTextBytes)
        text.chop(text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
    return text;
}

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

struct StatsInks {
    uint32_t up;
    uint32_t down;
    uint32_t secondary;
    uint32_t muted;
    uint32_t primary;

    // By the figure as shown: a net that rounds to $0.00 is neither a gain nor a loss.
    uint32_t sign(double value) const
    {
        const double cents = dense::wholeCents(value);
        return cents > 0 ? up : cents < 0 ? down : secondary;
    }
};

StatsInks statsInks()
{
    const UiPalette& palette = uiPalette();
    const auto opaque = [](QColor color) {
        color.setAlpha(255);
        return color.rgba();
    };
    return {opaque(palette.positive), opaque(palette.negative), opaque(palette.textMuted), opaque(palette.textDim),
            opaque(palette.textSecondary)};
}

} // namespace

DomStatsBoxContent DomV2Window::statsBoxContent() const
{
    return statsBoxContentFor(stats_.sessionStats, stats_.edge, identity_.symbol);
}

DomStatsBoxContent DomV2Window::statsBoxContentFor(const SymbolSessionStats& s, const EdgeHint& edge,
                                                   const QString& symbol)
{
    DomStatsBoxContent box;
    const StatsInks ink = statsInks();
    const auto add = [&box](const QString& label, const QString& value, uint32_t argb) {
        if (box.rows.size() < kStatsMaxRows)
            box.rows.append({cutToBytes(translatedLabel(label)), cutToBytes(value), argb});
    };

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
        const QString star = s.feesAllReported ? QString() : QStringLiteral(" *");
        add(QStringLiteral("NET") + star, signedDollarText(s.net), ink.sign(s.net));
        add(QStringLiteral("GROSS"), signedDollarText(s.gross), ink.sign(s.gross));
        add(QStringLiteral("COMM") + star, dollarText(s.fees), ink.primary);
        add(QStringLiteral("TRADES"), QString::number(s.trades), ink.primary);
        add(QStringLiteral("CONTRACTS"), QString::number(s.quantity), ink.primary);
        if (s.profitFactorKind == ProfitFactorKind::None)
            add(QStringLiteral("PF"), kStatsDash, ink.muted);
        else if (s.profitFactorKind == ProfitFactorKind::NoLosses)
            add(QStringLiteral("PF"), translate(QStringLiteral("NO LOSSES")), ink.secondary);
        else if (s.profitFactorKind == ProfitFactorKind::Value)
            add(QStringLiteral("PF"), QString::asprintf("%.2f", s.profitFactor), ink.primary);
        add(QStringLiteral("AVG WIN"), s.winners < 1 ? kStatsDash : signedDollarText(s.avgWin),
            s.winners < 1 ? ink.muted : ink.sign(s.avgWin));
        add(QStringLiteral("AVG LOSS"), s.losers < 1 ? kStatsDash : signedDollarText(s.avgLoss),
            s.losers < 1 ? ink.muted : ink.sign(s.avgLoss));
        add(QStringLiteral("W / L"),
            s.winners + s.losers < 1 ? kStatsDash : QString::asprintf("%d / %d  %.1f%%", s.winners, s.losers, s.winRatePct),
            ink.primary);
        if (s.hasCurve) {
            const bool drawdown = dense::wholeCents(std::abs(s.maxDrawdown)) > 0;
            add(QStringLiteral("DRAWDOWN"), dense::moneyText(-std::abs(s.maxDrawdown)),
                drawdown ? ink.down : ink.secondary);
            add(QStringLiteral("RUNUP"), dollarText(s.maxRunUp), s.maxRunUp > 1e-9 ? ink.up : ink.secondary);
        } else {
            add(QStringLiteral("DD / RUNUP"), translate(QStringLiteral("%1 TRADE — NO CURVE")).arg(s.trades), ink.muted);
        }
    }
    box.sessionRows = int(box.rows.size());

    if (edge.valid) {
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
            box.edgeNotes.append(sentence.arg(edge.symbol, translate(edge.provenance)));
        }
        int missing = 0;
        int estimated = 0;
        for (const SideEdge* record : {&edge.longSide, &edge.shortSide}) {
            if (record->enough()) {
                missing += record->noFeeData;
                estimated += record->estimatedFees;
            }
        }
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

void DomV2Window::paintStatsBox(QPainter& painter)
{
    if (!trading_.zorevavEnabled() || settings_.statsBoxPlacement == 0)
        return;
    DomStatsBoxContent box = statsBoxContent();
    const StatsInks ink = statsInks();
    const SkFont labelFont = makeMonoSkFont(9, false);
    const SkFont valueFont = makeMonoSkFont(10, true);
    const SkFont titleFont = makeMonoSkFont(9, true);
    const SkFont noteFont = makeMonoSkFont(9, false);
    const double titleW = textImages_.shapedAdvance(box.title, titleFont);

    const auto widest = [&](int count, double& label, double& value) {
        label = 0;
        value = 0;
        for (int i = 0; i < count; ++i) {
            label = std::max(label, textImages_.shapedAdvance(box.rows[i].label, labelFont));
            value = std::max(value, textImages_.shapedAdvance(box.rows[i].value, valueFont));
        }
    };
    double widestLabel = 0;
    double widestValue = 0;
    widest(int(box.rows.size()), widestLabel, widestValue);
    const double availW = surface_.width - 12;
    const double availH = surface_.height - kDomFooterHeight - grid_.rowsTop - 2;

    double widestNote = 0;
    double notesLine = 0;
    for (const QString& note : box.edgeNotes) {
        const double w = textImages_.shapedAdvance(note, noteFont);
        widestNote = std::max(widestNote, w);
        notesLine += (notesLine > 0 ? kStatsGap : 0) + w;
    }
    if (widestNote > 0 && availW < widestNote + kStatsMargin) {
        box.rows.resize(box.sessionRows);
        box.edgeNotes.clear();
        widestNote = 0;
        notesLine = 0;
        widest(int(box.rows.size()), widestLabel, widestValue);
    }
    double boxW = std::max(titleW + kStatsMargin, widestLabel + kStatsMargin + kStatsGap + widestValue);
    if (!box.edgeNotes.isEmpty())
        boxW = std::max(boxW, widestNote + kStatsMargin);
    QString sessionNote;
    if (!box.sessionNotes.isEmpty()) {
        sessionNote = box.sessionNotes.last();
        for (const QString& note : std::as_const(box.sessionNotes)) {
            if (std::max(boxW, textImages_.shapedAdvance(note, noteFont) + kStatsMargin) <= availW) {
                sessionNote = note;
                break;
            }
        }
        boxW = std::max(boxW, textImages_.shapedAdvance(sessionNote, noteFont) + kStatsMargin);
    }
    const int rows = int(box.rows.size());
    const double boxH = rows * kStatsPitch + 23 + (sessionNote.isNull() ? 0 : kStatsPitch)
                        + box.edgeNotes.size() * kStatsPitch;
    int placement = settings_.statsBoxPlacement;
    if (placement == 1 && (boxW > availW || boxH > availH))
        placement = 3;

    if (placement == 1) {
        const double y0 = grid_.rowsTop + 1;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(QRectF(6, y0, boxW, boxH), argbColor(DomPalette::headerBg));
        painter.setPen(QPen(argbColor(DomPalette::border), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(6, y0, boxW, boxH));
        painter.restore();
        textImages_.drawShaped(painter, box.title, 13, y0 + 11, titleFont, DomPalette::accent);
        painter.fillRect(QRectF(7, y0 + 15, boxW - 2, 1), argbColor(DomPalette::border));
        for (int i = 0; i < rows; ++i) {
            const double baseline = y0 + 28 + kStatsPitch * i;
            textImages_.drawShaped(painter, box.rows[i].label, 13, baseline, labelFont, ink.secondary);
            const double w = textImages_.shapedAdvance(box.rows[i].value, valueFont);
            textImages_.drawShaped(painter, box.rows[i].value, boxW - 1 - w, baseline, valueFont, box.rows[i].color);
        }
        double noteY = y0 + 28 + kStatsPitch * rows;
        if (!sessionNote.isNull()) {
            textImages_.drawShaped(painter, sessionNote, 13, noteY, noteFont, ink.muted);
            noteY += kStatsPitch;
        }
        for (const QString& note : std::as_const(box.edgeNotes)) {
            textImages_.drawShaped(painter, note, 13, noteY, noteFont, ink.muted);
            noteY += kStatsPitch;
        }
        return;
    }

    const double y = placement == 2 ? grid_.rowsTop : surface_.height - kDomFooterHeight - kStatsStripHeight;
    painter.fillRect(QRectF(0, y, surface_.width, kStatsStripHeight), argbColor(DomPalette::headerBg));
    painter.fillRect(QRectF(0, placement == 2 ? y + kStatsStripHeight - 1 : y, surface_.width, 1),
                     argbColor(DomPalette::border));
    const QString shortest = box.sessionNotes.isEmpty() ? QString() : box.sessionNotes.last();
    const auto stripWidth = [&](int k) {
        double w = titleW + kStatsMargin;
        if (!shortest.isNull())
            w += textImages_.shapedAdvance(shortest, noteFont) + kStatsGap;
        if (!box.edgeNotes.isEmpty() && k > box.sessionRows)
            w += notesLine + kStatsGap;
        for (int i = 0; i < k; ++i)
            w += textImages_.shapedAdvance(box.rows[i].label, labelFont) + kStatsGap + kStatsLabelGap
                 + textImages_.shapedAdvance(box.rows[i].value, valueFont);
        return w;
    };
    int shown = rows;
    while (shown > 2 && stripWidth(shown) > surface_.width)
        --shown;
    const double baseline = y + 13;
    double cursor = 7;
    textImages_.drawShaped(painter, box.title, cursor, baseline, titleFont, DomPalette::accent);
    cursor += titleW;
    for (int i = 0; i < shown; ++i) {
        cursor += kStatsGap;
        textImages_.drawShaped(painter, box.rows[i].label, cursor, baseline, labelFont, ink.secondary);
        cursor += textImages_.shapedAdvance(box.rows[i].label, labelFont) + kStatsLabelGap;
        textImages_.drawShaped(painter, box.rows[i].value, cursor, baseline, valueFont, box.rows[i].color);
        cursor += textImages_.shapedAdvance(box.rows[i].value, valueFont);
    }
    if (!shortest.isNull()) {
        cursor += kStatsGap;
        textImages_.drawShaped(painter, shortest, cursor, baseline, noteFont, ink.muted);
        cursor += textImages_.shapedAdvance(shortest, noteFont);
    }
    if (!box.edgeNotes.isEmpty() && shown > box.sessionRows) {
        for (const QString& note : std::as_const(box.edgeNotes)) {
            cursor += kStatsGap;
            textImages_.drawShaped(painter, note, cursor, baseline, noteFont, ink.muted);
            cursor += textImages_.shapedAdvance(note, noteFont);
        }
    }
}

} // namespace veltrane
