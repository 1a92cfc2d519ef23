// The ladder's session statistics box: the symbol's session figures the shell hands over
// and the journal's edge looked up for them, the rows and notes they read as, and how a
// box of them goes onto a frame. Missing figures read as a dash or a status word, never
// as a zero.
#pragma once

#include "journal/TradeStats.h"
#include "zorevav/EdgeHint.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QPainter;

namespace veltrane {

class LadderTextImages;

// One cell of the P&L strip (a line of the boxed form): label, value and the value's colour,
// label and value at most 47 bytes of UTF-8 each.
struct PnlCell {
    QString label;
    QString value;
    uint32_t color = 0;
};

// The statistics box of one frame: at most 16 rows, the first sessionRows of them the
// session's, then the edge's; the session fee note's alternatives, longest first.
struct DomStatsBoxContent {
    QList<PnlCell> rows;
    int sessionRows = 0;
    QString title;
    QStringList sessionNotes;
    QStringList edgeNotes;
};

// The box's inks, opaque, from the palette in force.
struct DomStatsInks {
    uint32_t up;
    uint32_t down;
    uint32_t secondary;
    uint32_t muted;
    uint32_t primary;

    // By the figure as shown: a net that rounds to $0.00 is neither a gain nor a loss.
    uint32_t sign(double value) const;
};
DomStatsInks domStatsInks();

enum class DomStatsFont : uint8_t { Label, Value, Title, Note };

// The room a frame gives the box.
struct DomStatsBoxRoom {
    double width = 0;      // for the box form
    double height = 0;     // for the box form
    double stripWidth = 0; // the whole frame's width, for the strip forms
};

// Placement 1 a box at the left, 2 a strip under the header, 3 a strip over the footer.
struct DomStatsBoxLayout {
    int placement = 0;
    double boxWidth = 0;
    double boxHeight = 0;
    double titleWidth = 0;
    double edgeNotesWidth = 0; // the edge notes on one line, with their gaps
    QString sessionNote;       // the box form's: the longest alternative that fits
    int stripRows = 0;         // the rows the strip form shows, at least 2 while it has them
};

class DomStatsBox {
public:
    static constexpr int kMaxRows = 16;
    static constexpr int64_t kEdgeMaxAgeMs = 59999;
    static constexpr double kMargin = 14;
    static constexpr double kGap = 12;
    static constexpr double kLabelGap = 4;
    static constexpr double kPitch = 13;
    static constexpr double kStripHeight = 18;

    using Measure = std::function<double(const QString&, DomStatsFont)>;

    const SymbolSessionStats& sessionStats() const { return stats_; }
    const EdgeHint& edge() const { return edge_; }
    int64_t edgeMs() const { return edgeMs_; }

    // True when the figures changed.
    bool setSessionStats(const SymbolSessionStats& stats);
    // The edge is looked up again for another symbol, after another trade, or once it is
    // a minute old.
    bool edgeDue(const QString& symbol, int64_t nowMs) const;
    void takeEdge(const EdgeHint& edge, int64_t nowMs);
    // Takes the edge `lookUp` gives for `symbol` when one is due; true when it did.
    bool refreshEdge(const QString& symbol, int64_t nowMs, const std::function<EdgeHint(const QString&)>& lookUp);
    // Another symbol: nothing of the old one's session stays.
    void clear();

    DomStatsBoxContent content(const QString& symbol) const { return contentFor(stats_, edge_, symbol); }
    static DomStatsBoxContent contentFor(const SymbolSessionStats& stats, const EdgeHint& edge, const QString& symbol);

    // Fits `box` into `room` at the placement asked for: edge rows and notes too wide for
    // the room go, a box that does not fit becomes the foot strip, a strip drops rows from
    // its end.
    static DomStatsBoxLayout layOut(DomStatsBoxContent& box, int placement, const DomStatsBoxRoom& room,
                                    const Measure& measure);
    // The box laid out for a frame this size and painted: as a box at the ladder's left
    // below the rows' top (placement 1), a strip across the frame at the rows' top (2) or
    // above the footer (3, and any box that does not fit); nothing for placement 0.
    static void paint(QPainter& painter, DomStatsBoxContent box, int placement, float rowsTop, int surfaceWidth,
                      int surfaceHeight, LadderTextImages& textImages);

private:
    SymbolSessionStats stats_;
    EdgeHint edge_;
    int64_t edgeMs_ = 0;
    // The session trades the edge was looked up for; -1 for none.
    int edgeTrades_ = -1;
};

} // namespace veltrane
