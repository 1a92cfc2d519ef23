#include "dom/DomTextWarmup.h"

#include "dom/DomHeaderStrip.h"
#include "dom/DomPalette.h"
#include "ui/SkiaText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace veltrane {

namespace {

// What the row cells write (sizes, prices, level tags), and what the captions, the strips
// and the statistics box write besides.
constexpr char kWarmCellText[] = "0123456789+-.KMVWPC";
// What the header strip writes: the symbol, its status and the chips' labels.
constexpr char kWarmHeaderText[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.,:/%()#@ ";
const QString kWarmShapedTexts[] = {
    QStringLiteral("0123456789+-.,:%$()·|Δƒ&/ "),
    QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
    QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
};

struct WarmFonts {
    std::vector<SkFont> cell;   // drawn through the text images' plain path
    std::vector<SkFont> header; // drawn by the header strip
    std::vector<SkFont> shaped; // drawn through Qt's shaping
};

WarmFonts warmFontsFor(float rowH)
{
    const double h = rowH;
    WarmFonts fonts;
    for (const bool bold : {false, true}) {
        fonts.cell.push_back(makeMonoSkFont(std::min(9.5, h - 2.0), bold));
        fonts.cell.push_back(makeMonoSkFont(std::min(8.0, h - 3.0), bold));
    }
    fonts.cell.push_back(makeMonoSkFont(std::min(8.5, h - 3.0), false));
    fonts.cell.push_back(makeMonoSkFont(7, false));
    fonts.cell.push_back(makeMonoSkFont(8.5, false));
    fonts.header = panelHeaderStripFonts();
    const double cellH = std::max(std::ceil(h), 1.0);
    fonts.shaped.push_back(makeMonoSkFont(std::max(std::min(8.0, cellH - 1.5), 1.0), true));
    for (const double size : {8.5, 9.0, 10.0})
        for (const bool bold : {false, true})
            fonts.shaped.push_back(makeMonoSkFont(size, bold));
    return fonts;
}

} // namespace

bool DomTextWarmup::want(float rowH)
{
    if (!(rowH > 0) || rowH == warmedRowH_ || (step_ >= 0 && rowH == rowH_))
        return false;
    const bool running = step_ >= 0;
    rowH_ = rowH;
    step_ = 0;
    return !running;
}

bool DomTextWarmup::step(const QImage& like)
{
    if (step_ < 0)
        return false;
    const WarmFonts fonts = warmFontsFor(rowH_);
    const int cellSteps = int(fonts.cell.size() + fonts.header.size());
    const int shapedSteps = int(fonts.shaped.size() * std::size(kWarmShapedTexts));
    const int step = step_;
    if (step >= cellSteps + shapedSteps) {
        warmedRowH_ = rowH_;
        step_ = -1;
        return false;
    }
    // The row layer's format and resolution, and its painter's hints.
    QImage scratch(480, 48, QImage::Format_ARGB32_Premultiplied);
    if (!like.isNull()) {
        scratch.setDotsPerMeterX(like.dotsPerMeterX());
        scratch.setDotsPerMeterY(like.dotsPerMeterY());
    }
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (step < cellSteps) {
        const bool cell = step < int(fonts.cell.size());
        const SkFont& font = cell ? fonts.cell[size_t(step)] : fonts.header[size_t(step) - fonts.cell.size()];
        const char* text = cell ? kWarmCellText : kWarmHeaderText;
        measureSkText(font, text, std::strlen(text));
        drawSkText(&painter, text, 4, 30, font, Qt::white);
        // A number, so that the font's numbers are composed from here on.
        drawSkText(&painter, "0", 4, 30, font, Qt::white);
    } else {
        const int shaped = step - cellSteps;
        const SkFont& font = fonts.shaped[size_t(shaped) / std::size(kWarmShapedTexts)];
        const QString& text = kWarmShapedTexts[size_t(shaped) % std::size(kWarmShapedTexts)];
        const QFont qfont = toQFont(font);
        QFontMetricsF(qfont, &scratch).horizontalAdvance(text);
        drawText(painter, text, 4, 30, qfont, 0xffffffffu);
    }
    painter.end();
    ++step_;
    return true;
}

void DomTextWarmup::run(QObject* context, std::function<QImage()> like)
{
    postStep(context, std::move(like));
}

void DomTextWarmup::schedule(QObject* context, float rowH, std::function<QImage()> like)
{
    if (want(rowH))
        run(context, std::move(like));
}

void DomTextWarmup::postStep(QObject* context, std::function<QImage()> like)
{
    // The warm-up is a member of the context, so it stands while the context's calls come.
    QTimer::singleShot(0, context, [this, context, like = std::move(like)]() mutable {
        if (step(like()))
            postStep(context, std::move(like));
    });
}

} // namespace veltrane
