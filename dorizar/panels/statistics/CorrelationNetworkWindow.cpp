/*
 * Polls a correlation matrix, ranks the symbols against one anchor symbol and paints the ranking
 * as a sheet that is revealed by a short animation. readAnswer turns a reply into the member
 * matrices, rankRows settles the anchor and the row order, and layoutSignature decides whether a
 * refresh replays the reveal. A click re-anchors from the stored matrices without a new request.
 * Painting has drawSheet fill rowRects, which the mouse handlers search, so the index of a
 * rectangle is also an index into order and the value kept in hoverRow.
 */
#include "panels/statistics/CorrelationNetworkWindow.h"

#include "marketdata/DepthBook.h"
#include "panels/statistics/AnalysisColours.h"
#include "panels/statistics/SheetPainter.h"
#include "ui/Translate.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr char kPath[] = "/api/panels/correlation-matrix";
constexpr int kRefreshMs = 60000;
constexpr char kLoading[] = "LOADING";
constexpr uint64_t kFnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr double kNotAvailable = std::numeric_limits<double>::quiet_NaN();

int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A coefficient the reply does not give (missing or null) is not available, never a real 0.
double numberOrNotAvailable(const QJsonValue& value)
{
    // isDouble is false for a number sent as text too, so that also counts as not available.
    return value.isDouble() ? value.toDouble() : kNotAvailable;
}

QString signedTwo(double value)
{
    return std::isnan(value) ? QStringLiteral("--") : QString::asprintf("%+.2f", value);
}

// Ranking and scoring treat a coefficient that is not available as no correlation.
double magnitude(double value)
{
    return std::isnan(value) ? 0.0 : std::abs(value);
}

bool snapshotMode()
{
    // Only the presence of a variable counts, even with an empty value. restartReveal then goes
    // straight to the finished sheet, so a picture taken at once does not catch it half revealed.
    return qEnvironmentVariableIsSet("VELTRANE_PANELSHOT") || qEnvironmentVariableIsSet("VELTRANE_PRESETWS");
}

std::vector<double> numbersOf(const QJsonArray& array)
{
    std::vector<double> values;
    values.reserve(static_cast<size_t>(array.size()));
    for (const QJsonValue& value : array)
        values.push_back(value.toDouble());
    return values;
}

} // namespace

CorrelationNetworkWindow::CorrelationNetworkWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {QString::fromLatin1(kPath), kRefreshMs, PanelGeneration::First,
                           FailureWording::Bare, Hidden::Waits},
                  parent)
{
    frame_.status = QString::fromLatin1(kLoading);
    setMinimumSize(560, 340);
    // Qt no longer clears the background with this attribute, so paintContent has to cover the
    // whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held, and the row hover would
    // not follow the pointer.
    setMouseTracking(true);
    revealTimer = new QTimer(this);
    revealTimer->setInterval(16);
    connect(revealTimer, &QTimer::timeout, this, &CorrelationNetworkWindow::stepReveal);
}

bool CorrelationNetworkWindow::readAnswer(const QJsonObject& root)
{
    QStringList newSymbols, newNames, newGroups;
    for (const QJsonValue& value : root.value(QStringLiteral("symbols")).toArray()) {
        const QJsonObject entry = value.toObject();
        newSymbols.append(entry.value(QStringLiteral("symbol")).toString());
        newNames.append(entry.value(QStringLiteral("display_name")).toString());
        newGroups.append(entry.value(QStringLiteral("group")).toString());
    }
    const int n = static_cast<int>(newSymbols.size());
    const QJsonArray cells = root.value(QStringLiteral("cells")).toArray();
    // The cells must form a full n × n matrix, row by row: 3 symbols need 9 cells, and cell (1, 2)
    // is at 1·3 + 2 = 5. Fewer than two symbols leave no pair to rank. Clearing symbols on a
    // refusal sends the paint to its empty state.
    if (n < 2 || cells.size() != static_cast<qsizetype>(n) * n) {
        symbols.clear();
        rho.clear();
        observations.clear();
        order.clear();
        return false;
    }
    const size_t count = static_cast<size_t>(n);
    rho.assign(count, std::vector<double>(count, 0.0));
    beta.assign(count, std::vector<double>(count, kNotAvailable));
    observations.assign(count, std::vector<int>(count, 0));
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            const QJsonObject cell = cells.at(static_cast<qsizetype>(i * count + j)).toObject();
            const double r = numberOrNotAvailable(cell.value(QStringLiteral("rho")));
            // The clamp holds the signature's steps within -20..20 and R2 at 1 or less; NaN is
            // passed on as the mark for not available.
            rho[i][j] = std::isnan(r) ? r : std::clamp(r, -1.0, 1.0);
            beta[i][j] = numberOrNotAvailable(cell.value(QStringLiteral("beta")));
            observations[i][j] = cell.value(QStringLiteral("n_obs")).toInt();
        }
    }
    // Holds one series per unordered pair, in the order rollingOf computes. An empty series must
    // keep its place, or the later pairs would show each other's history.
    rolling.clear();
    for (const QJsonValue& series : root.value(QStringLiteral("rolling")).toArray())
        rolling.push_back(numbersOf(series.toArray()));
    coupling = numbersOf(root.value(QStringLiteral("coupling")).toArray());
    symbols = newSymbols;
    displayNames = newNames;
    groups = newGroups;
    windowLabel = root.value(QStringLiteral("window_label")).toString();

    const uint64_t previous = layoutSig;
    // Needs symbols and rho from this reply, so it runs after they are stored, and layoutSignature
    // runs after it because it hashes the new anchor and order. The reveal restarts only when the
    // signature differs, so a refresh with nearly the same figures leaves the sheet still.
    rankRows();
    layoutSig = layoutSignature();
    if (layoutSig != previous)
        restartReveal();
    return true;
}

void CorrelationNetworkWindow::afterFailure(const QString& reason)
{
    Q_UNUSED(reason);
    // The sheet stays live through a failure; the age in the header tells how old it is.
    frame_.status = QString::fromUtf8(symbols.isEmpty() ? kFrameNoData : kFrameLive);
}

void CorrelationNetworkWindow::rankRows()
{
    order.clear();
    const int n = static_cast<int>(symbols.size());
    if (n <= 1) {
        anchor = -1;
        return;
    }
    // An anchor chosen by a click is kept while its index is in range. Otherwise the symbol with
    // the highest mean |rho| to the others is taken: magnitudes 0.8 and 0.4 among three symbols
    // score 0.6.
    if (!anchorPinned || anchor < 0 || anchor >= n) {
        // Starts below any possible score, so a symbol is picked even when all coefficients are
        // missing; on a tie the earlier one stays.
        double best = -1.0;
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += k == i ? 0.0 : magnitude(rhoOf(i, k));
            const double score = sum / std::max(n - 1, 1);
            if (score > best) {
                best = score;
                anchor = i;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (i != anchor)
            order.push_back(i);
    // Strongest first, whatever the sign. magnitude turns NaN into 0, which puts missing pairs
    // among the weakest and keeps the comparison a valid ordering, as std::sort requires; raw NaN
    // values would break it.
    std::sort(order.begin(), order.end(),
              [this](int a, int b) { return magnitude(rhoOf(anchor, a)) > magnitude(rhoOf(anchor, b)); });
}

// An FNV-1a style hash of the anchor, the row order and each coefficient rounded to steps of 0.05.
// A move from 0.61 to 0.62 stays on step 12 and changes nothing, while 0.63 rounds to step 13 and
// gives a new signature.
uint64_t CorrelationNetworkWindow::layoutSignature() const
{
    uint64_t h = (static_cast<uint64_t>(anchor + 1) ^ kFnvBasis) * kFnvPrime;
    if (anchor < 0 || anchor >= symbols.size())
        return h;
    for (const int r : order) {
        h = (h ^ static_cast<uint64_t>(r + 1)) * kFnvPrime;
        const double value = rhoOf(anchor, r);
        // A coefficient that is not available gets a step of its own, outside -20..20.
        const int64_t step = std::isnan(value) ? 64 : std::llround(20.0 * value);
        // The + 32 moves the steps from -20..20 to 12..52 and the not-available step to 96, so the
        // cast never meets a negative number.
        h = (h ^ static_cast<uint64_t>(step + 32)) * kFnvPrime;
    }
    return h;
}

void CorrelationNetworkWindow::restartReveal()
{
    if (snapshotMode()) {
        progress = 1.0;
        markContentDirty();
        return;
    }
    // Each row after the first adds 46 ms to a fixed 643 ms: 11 rows take 460 + 643 = 1103 ms.
    // With the count held at 1 or more the result is never below 643, so stepReveal can divide by
    // it.
    durationMs = 46.0 * (std::max(static_cast<int>(order.size()), 1) - 1) + 253 + 300 + 90;
    revealStartMs = nowMs();
    progress = 0.0;
    // A reveal already under way keeps its timer and simply counts from the new start time.
    if (!revealTimer->isActive())
        revealTimer->start();
    markContentDirty();
}

void CorrelationNetworkWindow::stepReveal()
{
    // Progress follows the clock and not the number of ticks, so late ticks shorten no step and
    // the reveal still ends on time. The clamp also covers a system clock that is set back during
    // the run.
    progress = std::clamp(static_cast<double>(nowMs() - revealStartMs) / durationMs, 0.0, 1.0);
    if (progress >= 1.0)
        revealTimer->stop();
    markContentDirty();
}

void CorrelationNetworkWindow::mouseMoveEvent(QMouseEvent* event)
{
    int hovered = -1;
    for (size_t i = 0; i < rowRects.size(); ++i) {
        if (rowRects[i].contains(event->position())) {
            hovered = static_cast<int>(i);
            break;
        }
    }
    // Repaints only when the pointer changes rows, not on every mouse move.
    if (hovered != hoverRow) {
        hoverRow = hovered;
        setCursor(hovered >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        markContentDirty();
    }
    PerfPanel::mouseMoveEvent(event);
}

void CorrelationNetworkWindow::leaveEvent(QEvent* event)
{
    if (hoverRow != -1) {
        hoverRow = -1;
        markContentDirty();
    }
    unsetCursor();
    PerfPanel::leaveEvent(event);
}

void CorrelationNetworkWindow::mousePressEvent(QMouseEvent* event)
{
    // The rectangles date from the last paint, while a reply may have changed order since; the
    // smaller size keeps the index valid for both.
    const size_t rows = std::min(rowRects.size(), order.size());
    for (size_t i = 0; i < rows; ++i) {
        if (!rowRects[i].contains(event->position()))
            continue;
        const int s = order[i];
        if (s >= symbols.size() || s == anchor)
            return;
        anchor = s;
        anchorPinned = true;
        // The rows are about to change places, so the old hover index would point at another
        // symbol until the next mouse move.
        hoverRow = -1;
        rankRows();
        // Stored here too, so that the next reply with the same layout does not play the reveal a
        // second time.
        layoutSig = layoutSignature();
        restartReveal();
        return;
    }
    PerfPanel::mousePressEvent(event);
}

const std::vector<double>* CorrelationNetworkWindow::rollingOf(int a, int b) const
{
    const int n = static_cast<int>(symbols.size());
    const int i = std::min(a, b);
    const int j = std::max(a, b);
    // Position of the pair in the upper triangle, read row by row without the diagonal. With n = 4
    // the order is 01, 02, 03, 12, 13, 23, and pair (1, 3) gives 1·6 / 2 + 1 = 4.
    const int64_t index = static_cast<int64_t>(i) * (2 * n - i - 1) / 2 + (j - i - 1);
    // A null result means no history for the pair, and callers must check for it. A returned
    // pointer is good only until readAnswer next refills rolling.
    if (i == j || index < 0 || index >= static_cast<int64_t>(rolling.size()))
        return nullptr;
    return &rolling[static_cast<size_t>(index)];
}

QString CorrelationNetworkWindow::hoverCaption() const
{
    if (hoverRow < 0 || hoverRow >= static_cast<int>(order.size()))
        return QStringLiteral("rows ranked by |rho| - the graph is the SAME 30D window rolled back through four months "
                              "- greyed rows sit inside the noise band");
    const int s = order[static_cast<size_t>(hoverRow)];
    const std::vector<double>* history = rollingOf(anchor, s);
    const QString was = history && !history->empty()
                            ? translate(QStringLiteral(", was %1 four months ago")).arg(history->front(), 0, 'f', 2)
                            : QString();
    return pairOverSessionsText(symbols.at(s), symbols.at(anchor), signedTwo(rhoOf(anchor, s)),
                                observations[static_cast<size_t>(anchor)][static_cast<size_t>(s)], was);
}

void CorrelationNetworkWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, analysisColour(AnalysisRole::Window));
    // Emptied ahead of the early return below, so the empty state leaves no old rows to hover or
    // click.
    rowRects.clear();
    const QColor muted = analysisColour(AnalysisRole::Muted);

    const bool live = frame_.status == QLatin1String(kFrameLive) && !symbols.isEmpty();
    const dense::ColoredText pill = live ? panelStatusPill(frame_.lastOkMs, true, QString(), depthClockMs())
                                         : dense::ColoredText{frame_.status, muted};
    const int headerHeight = dense::drawPanelHeader(painter, rect.width(), QStringLiteral("CORRELATION NETWORK"),
                                                    pill.text, live ? analysisColour(AnalysisRole::Green) : muted);
    const int n = static_cast<int>(symbols.size());
    // Past this point the anchor and the row indices are used to index the matrices without
    // further checks.
    if (!live || n < 2 || anchor < 0 || anchor >= n || order.empty()) {
        caption.clear();
        dense::drawEmptyState(painter, QRect(10, headerHeight + 4, rect.width() - 20, rect.height() - headerHeight - 25),
                              QStringLiteral("Awaiting the correlation window — the sheet fills once the matrix returns"));
        return;
    }

    SheetHero hero;
    hero.title = QStringLiteral("MARKET COUPLING - MEAN |RHO| ACROSS EVERY PAIR");
    if (coupling.empty()) {
        hero.valueText = QStringLiteral("--");
        hero.noteText = translate(QStringLiteral("no history"));
        hero.verdictText = QStringLiteral("-");
        hero.verdictColor = muted;
    } else {
        hero.valueText = QString::asprintf("%.2f", coupling.back());
        hero.noteText = translate(QStringLiteral("was %1")).arg(coupling.front(), 0, 'f', 2);
        // Last value against first: from 0.31 to 0.36 is +0.05 and reads COUPLING UP, while 0.31
        // to 0.34 stays STEADY.
        const double change = coupling.back() - coupling.front();
        if (change > 0.04) {
            hero.verdictText = translate(QStringLiteral("COUPLING UP"));
            hero.verdictColor = analysisColour(AnalysisRole::Red);
        } else if (change < -0.04) {
            hero.verdictText = translate(QStringLiteral("DECOUPLING"));
            hero.verdictColor = analysisColour(AnalysisRole::Blue);
        } else {
            hero.verdictText = translate(QStringLiteral("STEADY"));
            hero.verdictColor = muted;
        }
        hero.series = coupling;
    }

    SheetSpec spec;
    const QString name = displayNames.value(anchor);
    spec.title = translate(QStringLiteral("VS %1%2 - %3 - CLICK A ROW TO RE-ANCHOR"))
                     .arg(symbols.at(anchor), name.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(name),
                          translateWithNumber(windowLabel));
    spec.valueCaption = QStringLiteral("RHO");
    spec.barCaption = translate(QStringLiteral("AGAINST / WITH"));
    spec.historyCaption = translate(QStringLiteral("30D RHO, ROLLED BACK"));
    spec.extraColumns = {{QStringLiteral("BETA"), 42}, {QStringLiteral("R2"), 38}, {QStringLiteral("N"), 26}};

    std::vector<SheetRow> rows;
    rows.reserve(order.size());
    const size_t a = static_cast<size_t>(anchor);
    for (const int s : order) {
        const double r = rho[a][static_cast<size_t>(s)];
        const int count = observations[a][static_cast<size_t>(s)];
        SheetRow row;
        row.symbol = symbols.at(s);
        row.group = groups.value(s);
        row.valueText = signedTwo(r);
        // A missing coefficient gets a bar of zero length, but its text stays "--", so it cannot
        // be taken for a measured 0.
        row.value = std::isnan(r) ? 0.0 : r;
        row.barValue = row.value;
        if (const std::vector<double>* history = rollingOf(anchor, s))
            row.history = *history;
        row.cells = {signedTwo(beta[a][static_cast<size_t>(s)]),
                     std::isnan(r) ? QStringLiteral("--") : QString::asprintf("%.2f", r * r), QString::number(count)};
        // Approximate 95 % band around zero correlation: 30 sessions give 1.96 / √29 = 0.36, so a
        // rho of 0.30 is greyed. Below 4 sessions the band is 1.0, which greys everything short of
        // a perfect ±1.
        const double band = count >= 4 ? 1.96 / std::sqrt(count - 1.0) : 1.0;
        row.muted = std::isnan(r) || std::abs(r) < band;
        row.key = s;
        rows.push_back(std::move(row));
    }
    drawSheet(painter, rect, headerHeight + 2, spec, hero, rows, progress, durationMs, hoverRow, &rowRects);

    caption = hoverCaption();
    dense::drawLegendFooter(painter, rect, caption,
                            {{QStringLiteral("noise"), muted},
                             {QStringLiteral("against"), analysisColour(AnalysisRole::Red)},
                             {QStringLiteral("with"), analysisColour(AnalysisRole::Blue)}});
}

QString pairOverSessionsText(const QString& symbol, const QString& anchor, const QString& rho, qint64 sessions,
                             const QString& was)
{
    // Singular and plural are whole sentences, so a translation can reorder them freely. The fifth
    // value is either empty or begins with its own comma, which is why no space precedes %5.
    return translateCountFilled(QStringLiteral("%1 vs %2 %3 over %4 session%5 - click to anchor on %1"),
                                QStringLiteral("%1 vs %2 %3 over %4 sessions%5 - click to anchor on %1"), sessions,
                                {symbol, anchor, rho, QString::number(sessions), was});
}

} // namespace veltrane
