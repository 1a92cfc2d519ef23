/*
 * Looks up the preview captions of a duza in a fixed table and lays captions out as chips inside a
 * card. The two functions share no state: the list from the first can be fed to the second, with
 * metrics of the font that will paint it, because chip widths are measured from them. Layout first
 * places chips line by line, then makes room for a count of those left out.
 */
#include "settings/onboarding/DuzaTileLabels.h"

#include <array>
#include <initializer_list>

namespace veltrane {

namespace {

struct DuzaTileRow {
    const char* id;
    std::initializer_list<const char*> captions;
};

const std::array<DuzaTileRow, 5>& duzaTileRows()
{
    static const std::array<DuzaTileRow, 5> rows{{
        {"crypto-duza", {"CHART", "DOM", "TAPE", "IV TERM", "FUNDING", "OPEN INTEREST", "PEG BOARD"}},
        {"options-duza",
         {"CHART", "OPTIONS CHAIN", "GREEKS", "VOL SURFACE", "VOL CONE", "VOL TERM", "STRATEGY", "GEX PROFILE"}},
        {"equity-research",
         {"CHART", "CATALYSTS", "SECURITY MASTER", "FUNDAMENTALS", "ATTENTION", "ANALYST RATINGS", "OWNERSHIP",
          "INSIDERS", "BUYBACKS", "PROFILE", "BLUEPRINT", "SHORT INTEREST", "EARNINGS", "OPTIONS CHAIN",
          "GEX PROFILE"}},
        {"fx-duza",
         {"FX MATRIX", "CCY STRENGTH", "YIELD SPREADS", "CENTRAL BANKS", "SWAP LINES", "GLOBAL MACRO", "EU MACRO",
          "BRAZIL"}},
        {"command-center", {"CHART", "DOM", "TAPE", "WORLD MAP", "SECTORS", "WATCHLIST", "BREADTH", "NEWS"}},
    }};
    return rows;
}

} // namespace

QStringList duzaTileLabels(const QString& duzaId)
{
    for (const DuzaTileRow& row : duzaTileRows()) {
        if (duzaId != QLatin1String(row.id))
            continue;
        QStringList captions;
        for (const char* caption : row.captions)
            captions << QString::fromLatin1(caption);
        return captions;
    }
    return {};
}

QList<DuzaTileChip> layoutDuzaTileChips(const QStringList& captions, const QFontMetrics& metrics, const QRect& card,
                                        int left, int top)
{
    constexpr int kChipPad = 14;
    constexpr int kChipHeight = 20;
    constexpr int kChipGap = 5;
    constexpr int kLineStep = 24;
    constexpr int kOverflowGap = 6;
    const int rightLimit = card.right() - 12;
    // For a card of 360 by 140 at the origin, rightLimit is 347 and lastLineTop is 107, so with
    // top at 26 lines start at 26, 50, 74 and 98.
    const int lastLineTop = card.bottom() - 32;
    QList<DuzaTileChip> chips;
    int x = left;
    int y = top;
    for (const QString& caption : captions) {
        const int w = metrics.horizontalAdvance(caption) + kChipPad;
        // A chip wider than a whole line still takes a line of its own.
        if (x + w > rightLimit && x != left) {
            x = left;
            y += kLineStep;
        }
        if (y > lastLineTop)
            break;
        chips.append({QRect(x, y, w, kChipHeight), caption, false});
        x += w + kChipGap;
    }
    // If 8 captions gave 5 chips, rest is 3 and "+3" is tried after the last one. Each chip
    // dropped to make room joins the count, so the next try reads "+4", possibly on the line
    // above. When no chip was placed, or all are dropped, the list comes back empty, without a
    // count.
    int rest = int(captions.size() - chips.size());
    while (rest > 0 && !chips.isEmpty()) {
        const QString text = QStringLiteral("+%1").arg(rest);
        const QRect last = chips.last().rect;
        const QRect overflow(last.right() + kOverflowGap, last.top(), metrics.horizontalAdvance(text) + kChipPad,
                             kChipHeight);
        if (overflow.right() + 1 <= rightLimit) {
            chips.append({overflow, text, true});
            break;
        }
        chips.removeLast();
        ++rest;
    }
    return chips;
}

} // namespace veltrane
