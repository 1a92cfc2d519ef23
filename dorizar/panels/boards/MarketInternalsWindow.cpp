/*
 * Turns a list of stocks into two breadth numbers, the net of advancers over decliners and the
 * Arms ratio, and paints them as a table. Each reply runs through readAnswer, which counts the
 * sample, compares it with the previous reading to set flashes, stores the new values, and then
 * calls appendHistories and checkToasts, both of which read those stored values. A reply with too
 * few priced stocks stops before any of that and only records its count. Painting changes no
 * state; a short-lived timer repaints while a flash is running.
 */
#include "panels/boards/MarketInternalsWindow.h"

#include "ui/PaintedText.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

constexpr char kScreenerPath[] = "/api/stocks/screener";
// Flash length in milliseconds. The 33 ms timer gives it about four repaints.
constexpr std::int64_t kInternalsFlashMs = 120;
// Differences up to this size count as unchanged, so floating-point noise neither flashes nor adds
// a history point.
constexpr double kInternalsEpsilon = 1e-9;
constexpr double kRiskOnArms = 0.8;
constexpr double kRiskOffArms = 1.2;
constexpr std::int64_t kFreshQuoteMs = 180000;

// Zero and NaN both give 0, since neither comparison holds for them.
int signOf(double value)
{
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Low Arms means volume leans towards the advancing stocks, so -1 is the risk-on side and 1 the
// risk-off side. Both limits belong to the outer zones: 0.80 gives -1, 1.20 gives 1 and 0.81 gives
// 0.
int armsZoneOf(double arms)
{
    return arms <= kRiskOnArms ? -1 : arms >= kRiskOffArms ? 1 : 0;
}

// Appends unless the stamp already counted or, without a stamp, the value did not change.
void appendPoint(std::vector<double>& history, double value, bool stamped)
{
    if (!stamped && !history.empty() && std::abs(value - history.back()) <= kInternalsEpsilon)
        return;
    // A stamped value is added even when it equals the last one, because it belongs to a newer
    // quote. The 61st point pushes out the oldest, which keeps the trend at 60.
    history.push_back(value);
    if (history.size() > size_t(MarketInternalsWindow::kHistoryPoints))
        history.erase(history.begin());
}


} // namespace

QString formatQuoteAge(std::int64_t ms)
{
    if (ms < 0)
        return QStringLiteral("--");
    // Each unit is truncated and runs past its usual limit before the next takes over: 89 s stays
    // "89s", 90 s becomes "1m", and 95 minutes becomes "1h 35m".
    const std::int64_t s = ms / 1000;
    if (s < 90)
        return QStringLiteral("%1s").arg(s);
    const std::int64_t m = s / 60;
    if (m < 90)
        return QStringLiteral("%1m").arg(m);
    const std::int64_t h = m / 60;
    if (h < 48)
        return QStringLiteral("%1h %2m").arg(QString::number(h), QString::number(m - 60 * h));
    // From 48 hours on the minutes are dropped: 50 hours give 50 / 24 = 2 days and 50 - 48 = 2
    // hours, so "2d 2h".
    return QStringLiteral("%1d %2h").arg(QString::number(h / 24), QString::number(h - 24 * (h / 24)));
}

MarketInternalsWindow::MarketInternalsWindow(QWidget* parent)
    : PolledPanel(nullptr, {kScreenerPath, kRefreshMs, PanelGeneration::First,
                            FailureWording::EmDash, Hidden::AsksOnceThenWaits}, parent)
{
    // Any JSON object is an answer here (an empty one is a thin sample), yet the panel
    // opens on "Loading…".
    frame_.status = QString::fromUtf8(kFrameLoading);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Tells Qt not to clear the background first, so paintContent has to cover its whole
    // rectangle, which its opening fillRect does.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Created but not started here. readAnswer starts it when a flash is set and onFlashTick stops
    // it, so an idle panel causes no repaints from this timer.
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(33);
    connect(flashTimer_, &QTimer::timeout, this, &MarketInternalsWindow::onFlashTick);
}

MarketInternalsWindow::~MarketInternalsWindow() = default;

// Flash deadlines, quote ages and cool-downs all go through this one source, so a test clock moves
// them together.
std::int64_t MarketInternalsWindow::now() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

// Once it holds a reading the word stays "LIVE"; the header says "STALE" from the error.
void MarketInternalsWindow::afterFailure(const QString& /*reason*/)
{
    if (frame_.hasData)
        frame_.status = QString::fromUtf8(kFrameLive);
}

void MarketInternalsWindow::afterAnswer()
{
    // After an answer without data the sample was below the floor and no earlier reading existed
    // to fall back on.
    if (!frame_.hasData)
        frame_.status = QStringLiteral("THIN SAMPLE");
}

bool MarketInternalsWindow::readAnswer(const QJsonObject& root)
{
    int advancers = 0;
    int decliners = 0;
    int priced = 0;
    int volumeCount = 0;
    double upVolume = 0;
    double downVolume = 0;
    for (const QJsonValue& value : root.value(QStringLiteral("stocks")).toArray()) {
        const QJsonObject stock = value.toObject();
        const QJsonValue change = stock.value(QStringLiteral("changePercent"));
        // A stock without a finite numeric change is left out altogether and does not count
        // towards the floor.
        if (!change.isDouble() || !std::isfinite(change.toDouble()))
            continue;
        // Unchanged stocks count as priced but join neither side, so advancers plus decliners can
        // be less than priced.
        ++priced;
        const int sign = signOf(change.toDouble());
        if (sign == 0)
            continue;
        (sign > 0 ? advancers : decliners) += 1;
        const QJsonValue volume = stock.value(QStringLiteral("volume"));
        // Only moving stocks reach this point, so volumeCount covers advancers and decliners with
        // a positive volume. A stock without one still counts in the net figure.
        if (volume.isDouble() && std::isfinite(volume.toDouble()) && volume.toDouble() > 0) {
            ++volumeCount;
            (sign > 0 ? upVolume : downVolume) += volume.toDouble();
        }
    }

    // A thin sample keeps the last reading, if any.
    if (priced < kSampleFloor) {
        // Returning here leaves the metrics, histories, flashes and toast state of the last good
        // reading untouched; only the count changes, for the header or the notice.
        thinCount_ = priced;
        return frame_.hasData;
    }

    // -1 marks a full sample. 0 cannot do that, since an empty answer is itself a thin sample of
    // 0.
    thinCount_ = -1;
    marketState_ = root.value(QStringLiteral("marketState")).toString();
    const QJsonValue stamp = root.value(QStringLiteral("quoteAsOfMs"));
    // 0 stands for an unknown quote time and is what a missing, non-numeric or non-finite stamp
    // becomes; later code tests for it before using the age.
    quoteAsOfMs_ = stamp.isDouble() && std::isfinite(stamp.toDouble()) ? std::int64_t(stamp.toDouble()) : 0;
    hasState_ = !marketState_.isEmpty();
    isRegular_ = marketState_.compare(QLatin1String("REGULAR"), Qt::CaseInsensitive) == 0;
    advancers_ = advancers;
    decliners_ = decliners;
    priced_ = priced;
    volumeCount_ = volumeCount;

    // The positive counts and volumes keep every divisor above zero and stop a one-sided market
    // from giving a ratio of 0. The volume floor is separate from the priced floor, so net can be
    // shown while Arms is not.
    const bool armsNowValid = volumeCount >= kSampleFloor && decliners > 0 && advancers > 0 && upVolume > 0 &&
                              downVolume > 0;
    // With 150 advancers, 100 decliners and up volume three times down volume, this is 1.5 / 3 =
    // 0.5, a risk-on reading.
    const double armsNow = armsNowValid ? (double(advancers) / decliners) / (upVolume / downVolume) : 0.0;
    const double netNow = double(advancers - decliners);

    const std::int64_t nowMs = now();
    // The first reading has nothing to be compared with, so it never flashes. This block must run
    // before the assignments below, as it needs the previous arms_, net_ and armsValid_.
    if (frame_.hasData) {
        const std::int64_t deadline = nowMs + kInternalsFlashMs;
        // Arms flashes only between two valid readings; coming back after a gap is not shown as a
        // move.
        if (armsNowValid && armsValid_ && std::abs(armsNow - arms_) > kInternalsEpsilon) {
            armsFlashUntil_ = deadline;
            armsFlashDir_ = armsNow > arms_ ? 1 : -1;
        }
        if (std::abs(netNow - net_) > kInternalsEpsilon) {
            netFlashUntil_ = deadline;
            netFlashDir_ = netNow > net_ ? 1 : -1;
        }
    }
    // An invalid ratio leaves the old number in arms_, so armsValid_ has to be checked before
    // arms_ is shown or recorded.
    if (armsNowValid)
        arms_ = armsNow;
    net_ = netNow;
    armsValid_ = armsNowValid;
    // Deadlines are not reset to 0 once they pass, so a later answer may start the timer without a
    // new flash; the first tick then finds both expired and stops it.
    if ((armsFlashUntil_ != 0 || netFlashUntil_ != 0) && !flashTimer_->isActive())
        flashTimer_->start();

    // Both calls read the members stored above, so they must stay after those assignments.
    appendHistories();
    checkToasts(nowMs);
    return true;
}

void MarketInternalsWindow::appendHistories()
{
    // A new regular session, or no session at all, starts the histories over.
    if (!hasState_ || (isRegular_ && !wasRegular_)) {
        armsHistory_.clear();
        netHistory_.clear();
        // Forgetting the stamp along with the points lets the new history accept whichever
        // positive stamp comes first.
        lastHistoryStamp_ = 0;
    }
    // Updated only after the test above, which needs the previous value to recognise the step into
    // a regular session.
    wasRegular_ = isRegular_;
    if (!hasState_)
        return;
    const bool stamped = quoteAsOfMs_ > 0;
    if (stamped) {
        // Polling can return the same quotes again. If stamps of 1000, 1000 and 2000 arrive, the
        // second is dropped, so the trend gains one point per newer quote and not one per poll.
        if (quoteAsOfMs_ <= lastHistoryStamp_)
            return;
        lastHistoryStamp_ = quoteAsOfMs_;
    }
    // The stamp is already used up here even if Arms is invalid, so the Arms history can be
    // shorter than the net one and their points need not line up by index.
    if (armsValid_)
        appendPoint(armsHistory_, arms_, stamped);
    appendPoint(netHistory_, net_, stamped);
}

void MarketInternalsWindow::checkToasts(std::int64_t nowMs)
{
    // Leaving the regular session drops both baselines, so the first reading of the next one is
    // learned silently and not announced as a turn from the day before.
    if (!isRegular_) {
        primed_ = false;
        zonePrimed_ = false;
        return;
    }
    const int sign = signOf(net_);
    const int zone = armsZoneOf(arms_);
    // The first regular reading only sets what later ones are compared with. The Arms zone has its
    // own flag because the ratio may be invalid at that moment.
    if (!primed_) {
        adSign_ = sign;
        primed_ = true;
        if (armsValid_) {
            armsZone_ = zone;
            zonePrimed_ = true;
        }
        return;
    }
    // A gap in Arms discards its baseline; the next valid zone is learned again without a toast.
    if (!armsValid_) {
        zonePrimed_ = false;
    } else if (!zonePrimed_) {
        armsZone_ = zone;
        zonePrimed_ = true;
    } else {
        // The last toast time starts at 0, which wall-clock time is far beyond. A test clock has
        // to pass 120,000 ms before the first toast can appear.
        if (zone != armsZone_ && nowMs - lastArmsToastMs_ > kToastCooldownMs) {
            lastArmsToastMs_ = nowMs;
            const QString reading = translate(zone < 0   ? QStringLiteral("buying breadth")
                                              : zone > 0 ? QStringLiteral("selling breadth")
                                                         : QStringLiteral("back to neutral"));
            ToastManager::instance().showToast(
                zone == 0 ? 0 : 2, translate(QStringLiteral("Breadth")),
                translate(QStringLiteral("Arms %1 — %2 (%3 large caps, not the NYSE-wide index)"))
                    .arg(QString::number(arms_, 'f', 2), reading, QString::number(priced_)));
        }
        // A turn inside the cool-down is absorbed.
        armsZone_ = zone;
    }
    // A net of zero is not a turn and leaves adSign_ alone: plus, zero, plus stays silent, while
    // plus, zero, minus announces one flip.
    if (sign == 0)
        return;
    // adSign_ is 0 only if the baseline reading was flat; the first direction after that is
    // learned without a toast.
    if (sign != adSign_ && adSign_ != 0 && nowMs - lastAdToastMs_ > kToastCooldownMs) {
        lastAdToastMs_ = nowMs;
        ToastManager::instance().showToast(
            0, translate(QStringLiteral("Breadth")),
            translate(sign > 0 ? QStringLiteral("A/D flipped positive — %1 adv / %2 decl of %3")
                               : QStringLiteral("A/D flipped negative — %1 adv / %2 decl of %3"))
                .arg(QString::number(advancers_), QString::number(decliners_), QString::number(priced_)));
    }
    // Stored even when the cool-down held the toast back, so a suppressed flip is not announced
    // later.
    adSign_ = sign;
}

void MarketInternalsWindow::onFlashTick()
{
    // Repainting comes before the stop check, so the tick that ends the timer also paints the row
    // without its expired flash.
    markContentDirty();
    const std::int64_t nowMs = now();
    if (armsFlashUntil_ <= nowMs && netFlashUntil_ <= nowMs)
        flashTimer_->stop();
}

// The first matching condition wins: no data, then a failed request, then a thin sample, then the
// session. A thin reply therefore shows its count over the older numbers still in the table.
std::pair<QString, QColor> MarketInternalsWindow::headerStatus() const
{
    const UiPalette& palette = uiPalette();
    if (!frame_.hasData)
        return {translateDashPair(frame_.status), palette.textMuted};
    if (!frame_.errorText.isEmpty())
        return {QStringLiteral("STALE"), palette.statusWarn};
    if (thinCount_ >= 0)
        return {translate(QStringLiteral("THIN FETCH · %1 of %2")).arg(QString::number(thinCount_),
                                                            QString::number(kSampleFloor)), palette.statusWarn};
    const std::int64_t nowMs = now();
    // Meaningful only with a positive stamp; each branch below checks that before using it.
    const std::int64_t age = nowMs - quoteAsOfMs_;
    if (isRegular_) {
        if (quoteAsOfMs_ <= 0)
            return {QStringLiteral("FORMING · QUOTE AGE UNKNOWN"), palette.textMuted};
        // Exactly three minutes still counts as fresh. A stamp ahead of the clock gives a negative
        // age and passes as well.
        if (age <= kFreshQuoteMs) {
            const dense::ColoredText pill = panelStatusPill(quoteAsOfMs_, true, QString(), nowMs);
            return {pill.text, pill.color};
        }
        return {translate(QStringLiteral("QUOTES STALE · %1")).arg(formatQuoteAge(age)), palette.statusWarn};
    }
    if (hasState_) {
        if (quoteAsOfMs_ < 1)
            return {QStringLiteral("PRIOR CLOSE"), palette.textMuted};
        return {translate(QStringLiteral("PRIOR CLOSE · %1")).arg(formatQuoteAge(age)), palette.textMuted};
    }
    return {QStringLiteral("SESSION UNKNOWN"), palette.textMuted};
}

void MarketInternalsWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    // One reading of the clock is used for both rows, so they judge their flash deadlines against
    // the same instant.
    const std::int64_t nowMs = now();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.appBackground);
    const auto [statusText, statusColour] = headerStatus();
    const int headerBottom = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("MARKET INTERNALS"), statusText,
                                                    statusColour);

    if (!frame_.hasData) {
        QString notice;
        // Without a thin count, the text tells an offline backend from one that has simply not
        // delivered yet.
        if (thinCount_ < 0) {
            notice = frame_.status.startsWith(QLatin1String(kFrameOffline)) ? translateDashPair(frame_.status)
                                                                            : translate(QStringLiteral("Awaiting breadth data..."));
        } else {
            notice = thinBreadthNotice(thinCount_, kSampleFloor);
        }
        painter.setFont(dense::painterFont(painter, 9.5, QFont::Normal));
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(16, headerBottom, rect.width() - 32, rect.height() - headerBottom),
                         Qt::AlignCenter | Qt::TextWordWrap, notice);
        return;
    }

    const QString session = isRegular_ ? translate(QStringLiteral("SESSION FORMING"))
                            : hasState_ ? translate(QStringLiteral("LAST SESSION'S CLOSE"))
                                        : translate(QStringLiteral("SESSION UNKNOWN"));
    const int tableWidth = rect.width() - 20;
    const int bandBottom = dense::drawTranslatedSectionHeader(
        painter, 10, headerBottom + 4, tableWidth,
        translate(QStringLiteral("BREADTH  ·  n=%1 US LARGE CAPS  ·  %2")).arg(QString::number(priced_), session), 15);

    // The fixed columns add up to 96 + 88 + 86 + 150 = 420 and the trend takes the rest. At the
    // minimum width of 880 the table is 860 wide, the trend 440, and the columns start at 10, 106,
    // 194, 280 and 720.
    const int widths[] = {96, 88, 86, std::max(tableWidth - 420, 80), 150};
    int columnX[5];
    columnX[0] = 10;
    for (int i = 1; i < 5; ++i)
        columnX[i] = columnX[i - 1] + widths[i - 1];
    const int headTop = bandBottom;
    painter.setFont(dense::painterFont(painter, 8, QFont::Bold));
    painter.setPen(palette.accent);
    // Leaves 4 pixels free on the right of each column. The inset moves only the left edge, and
    // the 6 used for "Read" matches the inset of the cells below it.
    const auto head = [&](int column, const char* text, Qt::Alignment align, int inset) {
        drawText(painter, QRect(columnX[column] + inset, headTop, widths[column] - 4 - inset, 18), align | Qt::AlignVCenter,
                         translate(QLatin1String(text)));
    };
    head(0, "Metric", Qt::AlignLeft, 0);
    head(1, "Value", Qt::AlignRight, 0);
    head(2, "Bias", Qt::AlignRight, 0);
    head(3, "Trend", Qt::AlignHCenter, 0);
    head(4, "Read", Qt::AlignLeft, 6);
    painter.setPen(palette.hairline);
    painter.drawLine(10, headTop + 18, 10 + tableWidth, headTop + 18);

    // Holds one table line for the length of a paint. The history is a borrowed pointer to a
    // member vector, not a copy, so a row must not outlive this call.
    struct MetricRow {
        const char* label;
        QString value;
        QColor valueColour;
        const char* bias;
        QColor biasColour;
        const std::vector<double>* history;
        QString read;
        std::int64_t flashUntil;
        int flashDir;
    };
    std::vector<MetricRow> rows;
    const int netSign = signOf(net_);
    const QColor netColour = netSign > 0 ? palette.positive : netSign < 0 ? palette.negative : palette.textSecondary;
    rows.push_back({"A/D", QString::asprintf("%+.0f", net_), netColour,
                    netSign > 0 ? "RISK-ON" : netSign < 0 ? "RISK-OFF" : "NEUTRAL", netColour, &netHistory_,
                    translate(QStringLiteral("%1 adv / %2 decl")).arg(QString::number(advancers_),
                                                                      QString::number(decliners_)), netFlashUntil_,
                    netFlashDir_});
    // The whole row is left out while Arms is invalid, since arms_ may still hold an older value.
    if (armsValid_) {
        const QColor valueColour = arms_ < kRiskOnArms    ? palette.positive
                                   : arms_ > kRiskOffArms ? palette.negative
                                                          : palette.textSecondary;
        const int zone = armsZoneOf(arms_);
        const QColor biasColour = zone < 0 ? palette.positive : zone > 0 ? palette.negative : palette.textSecondary;
        rows.push_back({"ARMS", QString::number(arms_, 'f', 2), valueColour,
                        zone < 0 ? "RISK-ON" : zone > 0 ? "RISK-OFF" : "NEUTRAL", biasColour, &armsHistory_,
                        translate(QStringLiteral("(A/D) / (up/dn vol), n=%1")).arg(volumeCount_), armsFlashUntil_,
                        armsFlashDir_});
    }
    int rowTop = headTop + 21;
    // rowTop lives outside the loop because the rule below is placed from its final value; without
    // the Arms row everything underneath moves up by 26 pixels.
    for (size_t i = 0; i < rows.size(); ++i, rowTop += 26) {
        const MetricRow& row = rows[i];
        dense::paintFlashRow(painter, QRect(10, rowTop, tableWidth, 26), int(i), row.flashUntil, row.flashDir, nowMs);
        const auto cellRect = [&](int column, int inset) {
            return QRect(columnX[column] + inset, rowTop, widths[column] - 4 - inset, 26);
        };
        painter.setFont(dense::painterFont(painter, 9, QFont::Bold));
        painter.setPen(palette.accent);
        drawText(painter, cellRect(0, 4), Qt::AlignLeft | Qt::AlignVCenter, QLatin1String(row.label));
        painter.setFont(dense::painterFont(painter, 12, QFont::Bold));
        painter.setPen(row.valueColour);
        drawText(painter, cellRect(1, 0), Qt::AlignRight | Qt::AlignVCenter, row.value);
        painter.setFont(dense::painterFont(painter, 8, QFont::Bold));
        painter.setPen(row.biasColour);
        drawText(painter, cellRect(2, 0), Qt::AlignRight | Qt::AlignVCenter, translate(QLatin1String(row.bias)));
        const QRect trend(columnX[3] + 4, rowTop + 4, widths[3] - 8, 26 - 8);
        painter.fillRect(trend, palette.insetBackground);
        dense::drawSparkline(painter, trend, *row.history, row.valueColour, std::nan(""), false, QColor());
        painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
        painter.setPen(palette.textMuted);
        drawText(painter, cellRect(4, 6), Qt::AlignLeft | Qt::AlignVCenter, row.read);
    }

    const int ruleY = rowTop + 10;
    painter.setPen(palette.hairline);
    painter.drawLine(10, ruleY, 10 + tableWidth, ruleY);
    painter.setFont(dense::painterFont(painter, 8, QFont::Bold));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(12, ruleY + 7, tableWidth, 14), Qt::AlignLeft | Qt::AlignTop,
                     translate(QStringLiteral("NOT SOURCED")));
    painter.setFont(dense::painterFont(painter, 8, QFont::Normal));
    painter.setPen(palette.textMuted);
    // The height is whatever remains above the legend, clamped at 0 so that a short panel does not
    // produce a negative rectangle.
    drawText(painter, QRect(12, ruleY + 21, tableWidth - 4, std::max(0, rect.bottom() - (ruleY + 7) - 36)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                     translate(QStringLiteral("NYSE TICK. It is an exchange-calculated uptick/downtick census over every "
                                              "NYSE issue, and no feed I hold publishes it — so there is no row for it "
                                              "here. I'd rather run two rows I can source than three with one "
                                              "permanently dark.")));

    // The limits are printed from the same constants that armsZoneOf uses, so changing a threshold
    // updates the legend too.
    dense::drawLegendFooter(painter, rect,
                            translate(QStringLiteral("Arms risk-on <= %1, risk-off >= %2 · derived from my equity "
                                                     "screener universe, not an exchange breadth index"))
                                .arg(QString::number(kRiskOnArms, 'f', 2), QString::number(kRiskOffArms, 'f', 2)),
                            {{translate(QStringLiteral("risk-on")), palette.positive},
                             {translate(QStringLiteral("risk-off")), palette.negative}},
                            true);
}

// priced selects the singular or plural sentence. QString::arg fills the lowest-numbered
// placeholder left, so floor lands in %2 only once translateCount has filled %1; a translation has
// to keep both.
QString thinBreadthNotice(int priced, int floor)
{
    return translateCount(QStringLiteral("Only %1 symbol priced — below the %2-symbol floor this panel prints a breadth "
                                         "number at. Nothing shown rather than a ratio off a handful of names."),
                          QStringLiteral("Only %1 symbols priced — below the %2-symbol floor this panel prints a "
                                         "breadth number at. Nothing shown rather than a ratio off a handful of names."),
                          priced)
        .arg(floor);
}

} // namespace veltrane
