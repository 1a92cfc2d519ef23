// The chart's painted labels laid out once per font variant and text: a frame lays out
// only the labels it has not drawn before.
#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <cstdint>

class QPainter;

namespace veltrane {

struct SkFont;

// One cached label: the laid-out text, its advance width and the font it was laid out in.
// A null text (empty label) is skipped by the painters, its width still used.
struct ChartLabelBlob {
    QStaticText blob;
    QFont font;
    float width = 0;
    float ascent = 0;
};

// Guarantees: one entry per font variant and text, laid out the first time it is asked
// for; past kMaxEntries the cache starts again, so it never holds more than one over them.
class ChartLabelCache {
public:
    static constexpr qsizetype kMaxEntries = 768;

    // The axis labels' font (variant 0) and the small one (variant 1).
    static SkFont font(int variant);
    // The entry stays valid until the next call asks for a text not held.
    const ChartLabelBlob& blob(const SkFont& font, int variant, const QString& text);
    qsizetype size() const { return cache_.size(); }
    static void draw(QPainter& painter, const ChartLabelBlob& label, float x, float baseline, uint32_t argb);

private:
    QHash<QString, ChartLabelBlob> cache_;
};

} // namespace veltrane
