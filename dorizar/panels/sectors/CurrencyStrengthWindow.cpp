/*
 * Polls currency cross-rate changes once a minute and paints one ranked, signed bar per base
 * currency. readAnswer reduces the cells to scores, compares each with the last one through
 * flashes_, then stores them; paintContent draws from the stored state. A one-second tick repaints
 * for the age in the header, while a faster timer repaints only during flashes and is stopped by
 * flashes_ once none is pending. Either readAnswer or paintContent can start that faster timer.
 */
#include "panels/sectors/CurrencyStrengthWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>

namespace veltrane {

namespace {

constexpr char kStrengthPath[] = "/api/panels/fx-matrix";
constexpr int kStrengthRefreshMs = 60000;
// The age in the header moves on each second.
constexpr int kStrengthAgeMs = 1000;
// About 30 frames a second, so a flash of 120 ms spans three or four of them.
constexpr int kStrengthFlashFrameMs = 33;
// In score points on the -100 to +100 scale; a move of exactly 0.5 doesn't flash.
constexpr double kStrengthFlashMove = 0.5;
// Lower bound of the divisor in scoresOf: when all means are zero, the scores come out as 0
// instead of dividing by zero.
constexpr double kStrengthMinMean = 0.000000001;
constexpr char kStrengthTitle[] = "CURRENCY STRENGTH%1";
constexpr char kStrengthAwaiting[] = "Awaiting FX data...";
constexpr char kStrengthNoFeed[] = "No FX feed - %1";
constexpr char kStrengthSection[] = "RELATIVE STRENGTH  (-100 ... +100)";
constexpr char kStrengthScale[] = "WEAK  <  >  STRONG";
constexpr char kStrengthCaption[] = "mean cross-rate change normalised to +/-100";
constexpr char kStrengthPair[] = "strongest pair %1/%2  (long %1 / short %2)";

} // namespace

std::vector<CurrencyStrengthWindow::Score> CurrencyStrengthWindow::scoresOf(const QJsonObject& root)
{
    // Ordered by code, so equal scores keep code order through the stable sort below.
    std::map<QString, std::pair<double, int>> sums;
    for (const QJsonValue& element : root.value(QLatin1String("cells")).toArray()) {
        const QJsonObject cell = element.toObject();
        const QString base = cell.value(QLatin1String("base")).toString();
        const QJsonValue change = cell.value(QLatin1String("change_pct"));
        // A cell without a numeric change is skipped, not counted as zero, which would pull the
        // mean towards zero.
        if (base.isEmpty() || !change.isDouble())
            continue;
        // A new key starts at sum 0.0 and count 0 and is counted at once, so no entry reaches the
        // division below with a zero count.
        auto& [sum, count] = sums[base];
        sum += change.toDouble();
        ++count;
    }
    std::vector<Score> scores;
    double largest = kStrengthMinMean;
    for (const auto& [base, sumCount] : sums) {
        const double mean = sumCount.first / sumCount.second;
        // score holds the raw mean until the loop below scales it, because the largest mean is
        // known only after this pass.
        scores.push_back({base, mean});
        largest = std::max(largest, std::abs(mean));
    }
    for (Score& entry : scores)
        entry.score = entry.score / largest * 100.0;
    std::stable_sort(scores.begin(), scores.end(), [](const Score& a, const Score& b) { return a.score > b.score; });
    return scores;
}

CurrencyStrengthWindow::CurrencyStrengthWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(
          engine, {QString::fromLatin1(kStrengthPath), kStrengthRefreshMs, PanelGeneration::First, FailureWording::Bare},
          parent)
{
    setMinimumSize(420, 360);
    // Tells Qt that painting covers the whole area, so paintContent has to fill its background
    // before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTick(kStrengthAgeMs, [this] { markContentDirty(); });
    // Owned by the panel through its parent and not started here: nothing can flash before a
    // second value arrives for a currency.
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kStrengthFlashFrameMs);
    connect(flashTimer_, &QTimer::timeout, this, &CurrencyStrengthWindow::onFlashTick);
}

// frame() requests the repaint before it stops the timer, so the last tick draws the rows without
// their tint.
void CurrencyStrengthWindow::onFlashTick()
{
    flashes_.frame(this, flashTimer_, dense::nowMs());
}

bool CurrencyStrengthWindow::readAnswer(const QJsonObject& answer)
{
    windowLabel_ = answer.value(QLatin1String("window_label")).toString();
    std::vector<Score> scores = scoresOf(answer);
    const std::int64_t now = dense::nowMs();
    // The first answer only records values. This must come before the move below, which empties
    // the local list.
    for (const Score& entry : scores)
        flashes_.note(entry.currency, entry.score, kStrengthFlashMove, now);
    scores_ = std::move(scores);
    const double asOf = answer.value(QLatin1String("as_of_ms")).toDouble(0.0);
    // Converting a double outside the 64-bit range is undefined, so NaN, infinity and anything
    // from 9.2e18 up, just under 2^63, become 0, the same as a missing time.
    dataTimeMs_ = std::isfinite(asOf) && std::abs(asOf) < 9.2e18 ? static_cast<std::int64_t>(asOf) : 0;
    // everFlashed() stays true after the first flash, so the timer may start with nothing pending;
    // its first tick then stops it.
    if (flashes_.everFlashed() && !flashTimer_->isActive())
        flashTimer_->start();
    // By now the stored scores are already replaced, so an answer without usable cells empties the
    // table as well as returning false.
    return !scores_.empty();
}

void CurrencyStrengthWindow::paintContent(QPainter& painter, const QRect& area)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(area, palette.panelBackground);
    const int width = area.width();
    const int height = area.height();
    const std::int64_t now = dense::nowMs();

    const auto pill = panelStatusPill(dataTimeMs_, !scores_.empty(), frame_.errorText, now);
    const QString title = translate(QString::fromLatin1(kStrengthTitle))
                              .arg(windowLabel_.isEmpty() ? QString() : QStringLiteral(" - %1").arg(windowLabel_));
    const int hb = dense::drawPanelHeader(painter, width, title, pill.text, pill.color, QString(), true);

    if (scores_.empty()) {
        const QString& failure = frame_.errorText;
        const QString text = failure.isEmpty() ? QString::fromLatin1(kStrengthAwaiting)
                                               : translate(QString::fromLatin1(kStrengthNoFeed)).arg(failure);
        painter.setFont(dense::painterFont(painter, 9.5, 400));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(16, hb, width - 32, height - hb), Qt::AlignCenter | Qt::TextWordWrap, translate(text));
        return;
    }
    // The bars take what is left between the 66 pixels on either side. Under 60 pixels only the
    // header is drawn.
    if (width - 132 < 60)
        return;

    const int g = dense::drawSectionHeader(painter, 10, hb + 4, width - 20, QString::fromLatin1(kStrengthSection), 15);
    painter.setFont(dense::painterFont(painter, 8, 700));
    painter.setPen(palette.accentPressed);
    drawText(painter, QRect(10, g, 52, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("CCY")));
    drawText(painter, QRect(66, g, width - 136, 14), Qt::AlignCenter, translate(QString::fromLatin1(kStrengthScale)));
    drawText(painter, QRect(width - 66, g, 52, 14), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("SCORE")));
    painter.setPen(palette.hairline);
    painter.drawLine(10, g + 14, width - 10, g + 14);

    const int top = g + 14;
    const int count = static_cast<int>(scores_.size());
    // The count is at least 1 here, as an empty list returned above. With height 360 and top 60, 8
    // rows would get 35 pixels each and are held to 24; 20 rows would get 14 and are raised to 17,
    // and the loop then drops those that don't fit.
    const int rowHeight = std::clamp((height - top - 17) / count, 17, 24);
    bool flashing = false;
    for (int i = 0; i < count; ++i) {
        const int y = top + rowHeight * i;
        if (y + rowHeight > height - 17)
            break;
        const Score& entry = scores_[static_cast<std::size_t>(i)];
        // |= evaluates its right side each time; a short-circuiting || would stop painting row
        // backgrounds after the first flashing one.
        flashing |= dense::paintFlashRow(painter, QRect(10, y, width - 20, rowHeight), i,
                                         flashes_.endMs(entry.currency), flashes_.direction(entry.currency), now);
        const bool emphasis = i == 0 || i == count - 1;
        painter.setFont(dense::painterFont(painter, 9, emphasis ? 700 : 400));
        painter.setPen(emphasis ? palette.textPrimary : palette.textMuted);
        drawText(painter, QRect(14, y, 48, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, entry.currency);
        dense::fillSignedBar(painter, QRect(66, y, width - 132, rowHeight), std::clamp(entry.score / 100.0, -1.0, 1.0));
        painter.setFont(dense::painterFont(painter, 9, 700));
        painter.setPen(entry.score > 0 ? palette.positive : entry.score < 0 ? palette.negative : palette.textMuted);
        drawText(painter, QRect(width - 66, y, 52, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%+.0f", entry.score));
    }
    // Keeps frames coming while a visible row is still tinted, so the tint doesn't stay until the
    // next one-second tick.
    if (flashing && !flashTimer_->isActive())
        flashTimer_->start();

    QString caption = translate(QString::fromLatin1(kStrengthCaption));
    // The list is sorted from high to low, so its ends are the strongest and weakest currency. A
    // single currency makes no pair and keeps the general caption.
    if (count >= 2)
        caption = translate(QString::fromLatin1(kStrengthPair)).arg(scores_.front().currency, scores_.back().currency);
    dense::drawLegendFooter(painter, area, caption,
                            {{translate(QStringLiteral("strong")), palette.positive},
                             {translate(QStringLiteral("weak")), palette.negative}},
                            true);
}

} // namespace veltrane
