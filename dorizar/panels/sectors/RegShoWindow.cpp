/*
 * Polls one route for two lists of symbols and paints them one above the other, each in half of
 * the window. An answer replaces both lists together, and painting then rebuilds the clickable
 * boxes as it draws the rows. A mouse press is looked up in those boxes and emits the symbol
 * found, so clicks follow what was last painted, not the full lists.
 */
#include "panels/sectors/RegShoWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>

namespace veltrane {

namespace {

constexpr char kRegShoPath[] = "/api/panels/regsho";
constexpr int kRegShoRefreshMs = 300000;
constexpr int kRegShoRowHeight = 17;
constexpr char kRegShoNone[] = "NONE";
constexpr char kRegShoTitle[] = "REG SHO STATUS";
constexpr char kRegShoEmpty[] = "No threshold / SSR names today";
constexpr char kRegShoThreshold[] = "THRESHOLD · forced buy-in";
constexpr char kRegShoSsr[] = "SSR · Rule 201 uptick";
constexpr char kRegShoMore[] = "+%1 more…";

// A spacing of 100 percent is the normal one and leaves the font as the dense kit returns it.
QFont regShoFont(const QPainter& painter, double points, int weight, double spacing = 100.0)
{
    QFont font = dense::painterFont(painter, points, weight);
    if (spacing != 100.0)
        font.setLetterSpacing(QFont::PercentageSpacing, spacing);
    return font;
}

} // namespace

// An element that is not an object reads as an empty one, so it has no symbol and is dropped like
// the rest. Missing names or triggers become empty strings and the row is kept.
std::vector<RegShoWindow::Row> RegShoWindow::parseRows(const QJsonArray& array)
{
    std::vector<Row> rows;
    for (const QJsonValue& element : array) {
        const QJsonObject object = element.toObject();
        Row row;
        row.symbol = object.value(QLatin1String("symbol")).toString();
        if (row.symbol.isEmpty())
            continue;
        row.name = object.value(QLatin1String("name")).toString();
        row.trigger = object.value(QLatin1String("trigger")).toString();
        rows.push_back(std::move(row));
    }
    return rows;
}

QString RegShoWindow::formatTrigger(const QString& text)
{
    // Only the first blank separates date from time; whatever follows it is taken as the time.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {};
    // Text without a colon is returned whole: "2024-05-14 open" gives "open".
    const QString time = text.mid(blank + 1);
    if (!time.contains(QLatin1Char(':')))
        return time;
    // The colon found above guarantees at least two parts, so both indexes exist. Seconds and
    // anything later are left out.
    const QStringList parts = time.split(QLatin1Char(':'));
    return QStringLiteral("%1:%2").arg(parts.at(0), parts.at(1));
}

RegShoWindow::RegShoWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(kRegShoPath), kRegShoRefreshMs, PanelGeneration::First, FailureWording::EmDash},
                  parent)
{
    setMinimumSize(320, 280);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::PointingHandCursor);
}

// Both lists are overwritten even when the answer lacks them, so names from an earlier answer do
// not linger. One filled list is enough to count as data.
bool RegShoWindow::readAnswer(const QJsonObject& answer)
{
    threshold_ = parseRows(answer.value(QLatin1String("threshold")).toArray());
    ssr_ = parseRows(answer.value(QLatin1String("ssr")).toArray());
    return !threshold_.empty() || !ssr_.empty();
}

void RegShoWindow::afterAnswer()
{
    // A day without names is an answer of its own, not missing data.
    if (!frame_.hasData)
        frame_.status = QString::fromLatin1(kRegShoNone);
}

void RegShoWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);
    // Boxes from the previous paint must go before any early return, or a press on the empty
    // notice could still pick an old row.
    hits_.clear();
    const int width = rect.width();
    const int height = rect.height();

    painter.fillRect(QRect(0, 0, width, 26), palette.raisedBackground);
    painter.setFont(regShoFont(painter, 10, 700, 108));
    painter.setPen(palette.accent);
    drawText(painter, QRect(10, 0, width - 20, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     translate(QString::fromLatin1(kRegShoTitle)));
    painter.setFont(regShoFont(painter, 8.5, 400));
    const QString& status = frame_.status;
    painter.setPen(status == QLatin1String(kFrameLive) ? palette.statusOk : palette.textMuted);
    drawText(painter, QRect(0, 0, width - 10, 26), Qt::AlignRight | Qt::AlignVCenter, translateDashPair(status));

    if (threshold_.empty() && ssr_.empty()) {
        painter.setPen(palette.textMuted);
        painter.setFont(regShoFont(painter, 9.5, 400));
        // A failed feed shows its own words here, because claiming that there are no names today
        // would be false.
        const QString text =
            status.startsWith(QLatin1String(kFrameOffline)) ? status : translate(QLatin1String(kRegShoEmpty));
        drawText(painter, rect, Qt::AlignCenter, text);
        return;
    }
    // Shares out the height between the lists. At 280 pixels `half` is 123: the upper list runs
    // from 30 to 149, the divider sits at 153 and the lower list runs from 155 to 276.
    const int half = (height - 34) / 2;
    paintList(painter, width, 30, half + 26, palette.negative, translate(QString::fromUtf8(kRegShoThreshold)),
              threshold_, false);
    painter.setPen(palette.hairline);
    painter.drawLine(10, half + 30, width - 10, half + 30);
    paintList(painter, width, half + 32, height - 4, palette.accent, translate(QString::fromUtf8(kRegShoSsr)), ssr_,
              true);
}

void RegShoWindow::paintList(QPainter& painter, int width, int top, int bottom, const QColor& colour,
                             const QString& title, const std::vector<Row>& rows, bool withTrigger)
{
    const UiPalette& palette = uiPalette();
    painter.setFont(regShoFont(painter, 8.5, 700, 106));
    painter.setPen(colour);
    drawText(painter, QRect(10, top, width - 20, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1 (%2)").arg(title, QString::number(rows.size())));
    const QFont bold = regShoFont(painter, 9, 700);
    const QFont regular = regShoFont(painter, 9, 400);
    // The list with times gives up 52 more pixels of name width. At a width of 320 the name box
    // ends at 254, just before the time column at 258.
    const int nameWidth = withTrigger ? width - 136 : width - 84;
    int y = top + 18;
    for (std::size_t m = 0; m < rows.size(); ++m) {
        // A row is drawn only if it fits completely. In the upper list of a 280 pixel window five
        // rows start at 48 to 116; the next would start at 133, beyond the limit of 132, so eight
        // names end in "+3 more…". Names left out get no box and cannot be clicked.
        if (y > bottom - kRegShoRowHeight) {
            painter.setFont(regShoFont(painter, 8, 400));
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(10, y, width - 20, 14), Qt::AlignLeft | Qt::AlignVCenter,
                             translate(QString::fromUtf8(kRegShoMore)).arg(rows.size() - m));
            return;
        }
        const Row& row = rows[m];
        const QRect box(10, y, width - 20, kRegShoRowHeight);
        if (m % 2 == 0)
            painter.fillRect(box, palette.alternateRow);
        // The box spans the full row, so a press on the name or the time picks the symbol too.
        hits_.push_back({box, row.symbol});
        painter.setFont(bold);
        painter.setPen(palette.textPrimary);
        // A symbol and its issuer as the threshold list gives them.
        drawDataText(painter, QRect(10, y, 60, kRegShoRowHeight), Qt::AlignLeft | Qt::AlignVCenter, row.symbol);
        painter.setFont(regular);
        painter.setPen(palette.textMuted);
        // Elided with the regular font, which must already be set because the metrics come from
        // the painter's current font.
        drawDataText(painter, QRect(74, y, nameWidth - 4, kRegShoRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(row.name, Qt::ElideRight, nameWidth - 6));
        if (withTrigger) {
            painter.setPen(colour);
            drawText(painter, QRect(width - 62, y, 52, kRegShoRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             formatTrigger(row.trigger));
        }
        y += kRegShoRowHeight;
    }
}

void RegShoWindow::mousePressEvent(QMouseEvent* event)
{
    // An empty symbol can stand for a miss because parseRows lets no row without a symbol through.
    const QString symbol = symbolRowAt(hits_, event->position().toPoint());
    if (!symbol.isEmpty())
        emit symbolActivated(symbol);
}

} // namespace veltrane
