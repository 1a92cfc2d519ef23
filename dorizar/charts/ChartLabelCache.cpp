/*
 * Lays out chart label text once and paints it from the kept result. A caller takes a font from
 * font(), passes it with the same variant to blob(), and hands the entry it gets to draw() with a
 * position and a colour. The entries live in the object, while font() and draw() use none of its
 * state.
 */
#include "charts/ChartLabelCache.h"

#include "ui/PaintedText.h"
#include "ui/SkiaText.h"
#include "ui/Typefaces.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <string_view>

namespace veltrane {

namespace {

constexpr QChar kLabelKeySeparator(0x001F);
constexpr float kLabelFontPx[] = {10.0f, 9.0f};

bool labelNeedsLayout(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
}

} // namespace

SkFont ChartLabelCache::font(int variant)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kLabelFontPx[variant == 1 ? 1 : 0];
    return font;
}

const ChartLabelBlob& ChartLabelCache::blob(const SkFont& font, int variant, const QString& text)
{
    QString key;
    key.reserve(text.size() + 2);
    // The key holds the variant but not the font, so a variant must come with the same font on
    // each call. Variant 1 with "12.5" gives "1", the separator, then "12.5".
    key.append(QChar(u'0' + variant)).append(kLabelKeySeparator).append(text);
    auto found = cache_.find(key);
    if (found != cache_.end())
        return *found;
    // Clearing before the insert keeps the reference returned below valid; those handed out
    // earlier dangle.
    if (cache_.size() > kMaxEntries)
        cache_.clear();

    ChartLabelBlob entry;
    const QByteArray utf8 = text.toUtf8();
    const SkFont drawFont = fontForText(font, std::string_view(utf8.constData(), std::size_t(utf8.size())));
    entry.font = toQFont(drawFont);
    // Qt shapes and orders the text as it lays it out (Arabic included), so it is measured
    // the same way; plain ASCII takes the cheap advance sum.
    entry.width = labelNeedsLayout(text) ? float(QFontMetricsF(entry.font).horizontalAdvance(text))
                                         : measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
    entry.ascent = float(QFontMetricsF(entry.font).ascent());
    if (!text.isEmpty()) {
        setStaticText(entry.blob, text);
        entry.blob.setTextFormat(Qt::PlainText);
        // Laid out ahead for the font draw() sets: QStaticText redoes its layout when the
        // painter's font differs.
        entry.blob.prepare(QTransform(), entry.font);
    }
    return *cache_.insert(key, std::move(entry));
}

void ChartLabelCache::draw(QPainter& painter, const ChartLabelBlob& label, float x, float baseline, uint32_t argb)
{
    if (label.blob.text().isEmpty())
        return;
    painter.setFont(label.font);
    painter.setPen(QColor::fromRgba(argb));
    // The ascent turns a baseline into a top edge: baseline 100 with ascent 9 draws at y 91.
    drawStaticText(painter, QPointF(x, baseline - label.ascent), label.blob);
}

} // namespace veltrane
