// The ladder's fonts laid out and drawn off the paint before its first frame at a row height.
#include "dom/DomV2Window.h"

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

void DomV2Window::scheduleTextWarmup()
{
    if (surface_.width < 1 || surface_.height < 1)
        return;
    const float rowH = currentFrameLayout().rowH;
    if (!(rowH > 0) || rowH == warmup_.warmedRowH || (warmup_.step >= 0 && rowH == warmup_.rowH))
        return;
    const bool running = warmup_.step >= 0;
    warmup_.rowH = rowH;
    warmup_.step = 0;
    if (!running)
        QTimer::singleShot(0, this, &DomV2Window::warmTextStep);
}

void DomV2Window::warmTextStep()
{
    if (warmup_.step < 0)
        return;
    const WarmFonts fonts = warmFontsFor(warmup_.rowH);
    const int cellSteps = int(fonts.cell.size() + fonts.header.size());
    const int shapedSteps = int(fonts.shaped.size() * std::size(kWarmShapedTexts));
    const int step = warmup_.step;
    if (step >= cellSteps + shapedSteps) {
        warmup_.warmedRowH = warmup_.rowH;
        warmup_.step = -1;
        return;
    }
    // The row layer's format and resolution, and its painter's hints.
    QImage scratch(480, 48, QImage::Format_ARGB32_Premultiplied);
    if (!surface_.image.isNull()) {
        scratch.setDotsPerMeterX(surface_.image.dotsPerMeterX());
        scratch.setDotsPerMeterY(surface_.image.dotsPerMeterY());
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
    ++warmup_.step;
    QTimer::singleShot(0, this, &DomV2Window::warmTextStep);
}

} // namespace veltrane
