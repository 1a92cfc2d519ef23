#include "panels/quant/CorrelationMatrixWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kMatrixPath[] = "/api/panels/correlation-matrix";
constexpr int kRefreshMs = 60'000;
// The smallest cell in pixels; paintMatrix() drops symbols from the end of the list rather than
// shrink cells below it.
constexpr int kMinCell = 9;

// A missing coefficient is not "no correlation": it stays NaN and is painted as a dash.
double readRho(const QJsonObject& cell)
{
    const QJsonValue value = cell.value(QLatin1String("rho"));
    // isDouble() is false for an absent, null or text value, so all of these become NaN. Finite
    // values slightly outside the range, such as 1.0000001, are clamped instead.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::numeric_limits<double>::quiet_NaN();
    return std::clamp(value.toDouble(), -1.0, 1.0);
}

int32_t readCount(const QJsonObject& cell)
{
    const QJsonValue value = cell.value(QLatin1String("n_obs"));
    // 0 stands for an unknown count. paintMatrix() then applies its widest noise band, so the
    // coefficient is still printed, but muted.
    if (!value.isDouble())
        return 0;
    const double n = value.toDouble();
    if (n != std::floor(n) || !std::isfinite(n))
        return 0;
    // Clamped while still a double, because converting a value outside the range of int32_t is
    // undefined behaviour.
    return int32_t(std::clamp(n, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max())));
}

} // namespace

CorrelationMatrixWindow::CorrelationMatrixWindow(EngineHandle* engineHandle, SymbolBus* bus, QWidget* parent)
    : PolledPanel(engineHandle,
                  {QString::fromLatin1(kMatrixPath), kRefreshMs, PanelGeneration::First,
                   FailureWording::EmDash, Hidden::Waits},
                  parent),
      symbolBus(bus)
{
    setMinimumSize(540, 540);
    // Qt skips clearing the background, which is why paintContent() starts by filling its rect.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CorrelationMatrixWindow::~CorrelationMatrixWindow() = default;

bool CorrelationMatrixWindow::readAnswer(const QJsonObject& root)
{
    windowLabel = root.value(QLatin1String("window_label")).toString();
    std::vector<QString> names;
    for (const QJsonValue& entry : root.value(QLatin1String("symbols")).toArray())
        names.push_back(entry.toObject().value(QLatin1String("symbol")).toString());
    const std::size_t n = names.size();
    const QJsonArray cells = root.value(QLatin1String("cells")).toArray();
    // Cells arrive as one flat list, row by row, so three symbols need exactly nine. Any other
    // length would put coefficients under the wrong pair, so the whole answer is refused and the
    // old matrix cleared.
    if (n < 1 || std::size_t(cells.size()) != n * n) {
        symbols.clear();
        rho.clear();
        nObs.clear();
        avgAbsRho = -1.0;
        return false;
    }
    std::vector<std::vector<double>> coefficients(n, std::vector<double>(n, 0.0));
    std::vector<std::vector<int32_t>> counts(n, std::vector<int32_t>(n, 0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // Row i starts at i * n: with three symbols, the cell for row 2 and column 1 is
            // element 7.
            const QJsonObject cell = cells.at(qsizetype(i * n + j)).toObject();
            coefficients[i][j] = readRho(cell);
            counts[i][j] = readCount(cell);
        }
    }
    // The three containers are replaced together, as painting indexes rho by positions taken from
    // symbols.
    symbols = std::move(names);
    rho = std::move(coefficients);
    nObs = std::move(counts);
    const QJsonObject summary = root.value(QLatin1String("summary")).toObject();
    const QJsonValue average = summary.value(QLatin1String("avg_abs_rho"));
    // An average of absolute values can't be negative, so -1 is free to mean "not supplied" and
    // makes paintMatrix() choose another caption.
    avgAbsRho = average.isDouble() ? average.toDouble() : -1.0;
    strongestPosA = summary.value(QLatin1String("strongest_pos_a")).toString();
    strongestPosB = summary.value(QLatin1String("strongest_pos_b")).toString();
    strongestPosRho = summary.value(QLatin1String("strongest_pos_rho")).toDouble(0);
    strongestNegA = summary.value(QLatin1String("strongest_neg_a")).toString();
    strongestNegB = summary.value(QLatin1String("strongest_neg_b")).toString();
    strongestNegRho = summary.value(QLatin1String("strongest_neg_rho")).toDouble(0);
    return true;
}

void CorrelationMatrixWindow::mousePressEvent(QMouseEvent* event)
{
    // The cell size is 0 until a matrix has been painted and again whenever a message replaces it;
    // the test also protects the divisions below.
    if (event->button() != Qt::LeftButton || cellWidth <= 0 || cellHeight <= 0)
        return;
    const QPoint p = event->position().toPoint();
    // Needed before dividing: integer division rounds toward zero, so a point 5 pixels above the
    // grid would otherwise count as row 0.
    if (p.x() < gridLeft || p.y() < gridTop)
        return;
    const int row = (p.y() - gridTop) / cellHeight;
    const int column = (p.x() - gridLeft) / cellWidth;
    // Only the painted lower triangle and its diagonal respond. shownCount also keeps symbols that
    // were dropped for lack of room from being picked.
    if (row >= shownCount || column >= shownCount || column > row)
        return;
    if (symbolBus && std::size_t(row) < symbols.size())
        symbolBus->setSymbol(symbols[std::size_t(row)]);
}

void CorrelationMatrixWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const bool hasMatrix = !symbols.empty() && !rho.empty();

    const QString& status = frame_.status;
    QString statusText = status;
    QColor statusColour = palette.textMuted;
    // The status pill built from the last good poll replaces the frame's own status only when it
    // is live and there is a matrix to show.
    if (status == QLatin1String(kFrameLive) && hasMatrix) {
        const dense::ColoredText pill = panelStatusPill(frame_.lastOkMs, true, frame_.errorText, depthClockMs());
        statusText = pill.text;
        statusColour = pill.color;
    }
    const QString title = windowLabel.isEmpty()
                              ? translate(QStringLiteral("CORRELATION MATRIX"))
                              : translate(QStringLiteral("CORRELATION MATRIX - %1")).arg(translateWithNumber(windowLabel));
    const int h = dense::drawPanelHeader(painter, rect.width(), title, statusText, statusColour, {}, true);
    if (hasMatrix) {
        paintMatrix(painter, rect, h);
        return;
    }
    // Forgets the old grid, so a click on the message can't select a symbol from a matrix that is
    // no longer visible.
    cellWidth = 0;
    cellHeight = 0;
    caption.clear();
    const QString message =
        status.startsWith(QLatin1String(kFrameOffline)) ? status : QStringLiteral("Awaiting correlation data...");
    dense::drawEmptyState(painter, rect.adjusted(16, h, -16, 0), message);
}

void CorrelationMatrixWindow::paintMatrix(QPainter& painter, const QRect& rect, int h)
{
    const UiPalette& palette = uiPalette();
    const int n = int(symbols.size());
    const int availW = rect.width() - 20;
    const int availH = rect.height() - h - 45;
    int shown = n;
    // Too many symbols for the space: keep the first ones that fit at the minimum size. With 400
    // by 520 pixels and 50 symbols a cell would be 8, so 400 / 9 = 44 are shown.
    if (std::min(availH / n, availW / n) < kMinCell)
        shown = std::min(n, std::min(availH, availW) / kMinCell);
    // One symbol has no pair to show. This also catches a panel with no room at all, where shown
    // is 0 or less, before it is used as a divisor below.
    if (shown < 2) {
        cellWidth = 0;
        cellHeight = 0;
        shownCount = 0;
        caption.clear();
        dense::drawEmptyState(painter, rect.adjusted(16, h, -16, -17),
                              QStringLiteral("Matrix hidden - panel too small for two symbols"));
        return;
    }
    const int cell = std::min(availH / shown, availW / shown);
    // The origin and cell size saved here must match the boxes drawn below, which sit 1 pixel
    // inside each cell, or clicks would land on a neighbour.
    gridLeft = 10;
    gridTop = h + 26;
    cellWidth = cell;
    cellHeight = cell;
    shownCount = shown;
    dense::drawSectionHeader(painter, 10, h + 2, rect.width() - 20, QStringLiteral("PAIRWISE rho"), 20);

    const QFont base = dense::painterFont(painter, 8, 400);
    QFont diagonal = base;
    diagonal.setWeight(QFont::Bold);
    const QString dash = QStringLiteral("—");
    for (int i = 0; i < shown; ++i) {
        // Stops at the diagonal, so each pair appears once; the coefficients above the diagonal
        // are stored but not painted.
        for (int j = 0; j <= i; ++j) {
            const QRect box(11 + j * cell, h + 27 + i * cell, cell - 2, cell - 2);
            if (j == i) {
                painter.setFont(diagonal);
                painter.setPen(palette.accent);
                drawText(painter, box, Qt::AlignCenter,
                                 painter.fontMetrics().elidedText(symbols[std::size_t(i)], Qt::ElideRight,
                                                                  box.width() - 2));
                continue;
            }
            const double r = rho[std::size_t(i)][std::size_t(j)];
            // A missing count row is replaced by an empty vector, which the const reference keeps
            // alive for this pass, and the count then falls back to 0.
            const auto& countRow = std::size_t(i) < nObs.size() ? nObs[std::size_t(i)] : std::vector<int32_t>{};
            const int32_t count = std::size_t(j) < countRow.size() ? countRow[std::size_t(j)] : 0;
            if (std::isnan(r)) {
                // 0.5 is also the shade of a zero correlation, so the dash is what tells a missing
                // value apart.
                dense::fillHeatCell(painter, box, 0.5);
                painter.setFont(dense::painterFont(painter, 8.5, 400));
                painter.setPen(palette.textMuted);
                drawText(painter, box, Qt::AlignCenter, dash);
                continue;
            }
            // Maps -1..1 onto the 0..1 heat scale: -0.4 becomes 0.3.
            dense::fillHeatCell(painter, box, std::clamp(r, -1.0, 1.0) * 0.5 + 0.5);
            // About two standard errors of a zero correlation: 100 observations give 0.2, so 0.15
            // is muted and 0.25 is not. Below three observations the band is 2, which no
            // coefficient can reach.
            const double band = count >= 3 ? 2.0 / std::sqrt(double(count)) : 2.0;
            const bool significant = std::abs(r) >= band;
            // Bold needs both a strong value and enough data: 0.8 from four observations has a
            // band of 1 and stays plain and muted.
            painter.setFont(dense::painterFont(painter, 8.5, significant && std::abs(r) > 0.7 ? 700 : 400));
            painter.setPen(significant ? palette.textPrimary : palette.textMuted);
            drawText(painter, box, Qt::AlignCenter, QString::asprintf("%+.2f", r));
        }
    }
    // From here to the end of the method this name hides the matrix member, so coefficients have
    // to be read above it.
    const auto rho = [](double value) { return QString::asprintf("%+.2f", value); };
    // Dropped symbols take priority over the summary, so the reader learns that the grid is
    // incomplete. The click hint remains for an answer without a usable summary.
    if (shown < n)
        caption = correlationShownText(shown, n);
    else if (avgAbsRho >= 0 && !strongestPosA.isEmpty())
        caption = translate(QStringLiteral("avg|rho| %1 - tightest %2+%3 %4 - inverse %5+%6 %7 - muted = inside the "
                                           "noise band"))
                      .arg(QString::number(avgAbsRho, 'f', 2), strongestPosA, strongestPosB, rho(strongestPosRho),
                           strongestNegA, strongestNegB, rho(strongestNegRho));
    else
        caption = translate(QStringLiteral("click a cell to set the row symbol - bold |rho| > 0.7"));
    dense::drawLegendFooter(painter, rect, caption,
                            {{translate(QStringLiteral("-1 inverse")), palette.negative},
                             {QStringLiteral("0"), palette.border},
                             {translate(QStringLiteral("+1 together")), palette.positive}},
                            true);
}

QString correlationShownText(int shown, int symbols)
{
    // The total picks between singular and plural, not the number shown: 44 of 50 reads "showing
    // 44 of 50 symbols".
    return translateCountFilled(QStringLiteral("showing %1 of %2 symbol - panel is too narrow for the rest"),
                                QStringLiteral("showing %1 of %2 symbols - panel is too narrow for the rest"), symbols,
                                {QString::number(shown), QString::number(symbols)});
}

} // namespace veltrane
