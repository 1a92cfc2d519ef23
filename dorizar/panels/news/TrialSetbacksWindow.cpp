/*
 * Turns the trial-status answer into rows and two counts, then supplies the tape base with the
 * pieces it paints: headline, rows and footer. readAnswer replaces the rows and counts together,
 * and the const painting methods read them without changing them. The headline uses the feed's own
 * totals, while paintRow works from the individual rows.
 */
#include "panels/news/TrialSetbacksWindow.h"

#include "ui/InterfaceTexts.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QPainter>

namespace veltrane {
namespace {

// The row height equals the 16-pixel text boxes in paintRow; change the two together or rows
// overlap or drift apart.
const DenseTapeSpec kTrialSetbacksSpec{
    .refetchIntervalMs = TrialSetbacksWindow::kRefetchIntervalMs,
    .minimumSize = {TrialSetbacksWindow::kMinimumWidth, TrialSetbacksWindow::kMinimumHeight},
    .awaitingText = "Awaiting trial-status data…",
    .offlineText = "Couldn't reach the clinical-trials feed",
    .rowHeight = 16,
};

// The footer's caption and legend words.
constexpr char kSetbacksFooterCaption[] =
    "halted trials = bearish drug catalyst \u00b7 red = terminated / amber = suspended";
constexpr const char* kSetbacksLegendWords[] = {"terminated", "suspended"};

} // namespace

// Case-sensitive: "P1/P2" passes, "Phase 2" does not. Here it sets a row's phase tint; the
// headline's mid/late number comes from the feed instead.
bool isMidLatePhase(const QString& phase)
{
    return phase.contains(QLatin1String("P2")) || phase.contains(QLatin1String("P3")) ||
           phase.contains(QLatin1String("P4"));
}

// A ten-character yyyy-MM-dd becomes MM-dd, while a seven-character yyyy-MM stays whole.
QString trialDateText(const QString& date)
{
    return date.size() < 10 ? date : date.right(5);
}

TrialSetbacksWindow::TrialSetbacksWindow(EngineHandle* engine, QWidget* parent)
    : DenseTapePanel(kTrialSetbacksSpec, QStringLiteral("/api/panels/trial-setbacks"), QStringLiteral("TRIAL SETBACKS"),
                     engine, parent)
{
}

bool TrialSetbacksWindow::readAnswer(const QJsonObject& answer)
{
    rows_.clear();
    // A missing or non-array "rows" reads as an empty array, so the loop simply doesn't run.
    for (const QJsonValue& element : answer.value(QLatin1String("rows")).toArray()) {
        const QJsonObject item = element.toObject();
        TrialSetbackRow row{item.value(QLatin1String("date")).toString(), item.value(QLatin1String("phase")).toString(),
                            item.value(QLatin1String("status")).toString(),
                            item.value(QLatin1String("sponsor")).toString(), item.value(QLatin1String("title")).toString()};
        // An entry needs a sponsor or a title to be kept; elements that aren't objects have
        // neither and drop out here.
        if (!row.sponsor.isEmpty() || !row.title.isEmpty())
            rows_.push_back(std::move(row));
    }
    // Taken from the answer rather than from rows_.size(), so it can exceed the listed rows. A
    // missing or non-whole number gives 0.
    haltedCount_ = answer.value(QLatin1String("count")).toInt(0);
    midLateCount_ = answer.value(QLatin1String("phase_late")).toInt(0);
    return !rows_.empty();
}

TapeHeadline TrialSetbacksWindow::headline() const
{
    TapeHeadline headline;
    headline.hero = QString::number(haltedCount_);
    headline.heroColor = uiPalette().negative;
    headline.label = translate(QStringLiteral("TRIALS HALTED"));
    headline.labelPoints = 10;
    headline.labelTop = 20;
    headline.labelWidth = 160;
    // The count is filled in after translation, so a translated text must keep its %1.
    headline.subtitle =
        translate(QStringLiteral("terminated / suspended · last 30 days · %1 mid/late-phase")).arg(midLateCount_);
    headline.section = QStringLiteral("RECENT SETBACKS");
    return headline;
}

// The index is used unchecked and must be below rowCount().
void TrialSetbacksWindow::paintRow(QPainter& painter, int index, int top, int contentWidth) const
{
    const UiPalette& palette = uiPalette();
    const TrialSetbackRow& row = rows_[size_t(index)];
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    painter.setFont(dense::painterFont(painter, 7.5, 400));
    painter.setPen(palette.textDim);
    drawText(painter, QRect(12, top, 42, 16), left, trialDateText(row.date));

    const bool late = isMidLatePhase(row.phase);
    painter.setFont(dense::painterFont(painter, 8, 700));
    painter.setPen(late ? palette.textPrimary : palette.textDim);
    drawText(painter, QRect(52, top, 38, 16), left, row.phase);

    const bool terminated = row.status == QLatin1String("TERMINATED");
    painter.setFont(dense::painterFont(painter, 7, 700));
    painter.setPen(terminated ? palette.negative : palette.accent);
    drawText(painter, QRect(90, top, 64, 16), left,
                     translate(terminated ? QStringLiteral("TERMINATED") : QStringLiteral("SUSPENDED")));

    // Set before eliding so the sponsor is measured in the font it's drawn with. At a content
    // width of 336 the box is 188 wide and the text is cut to 186.
    painter.setFont(dense::painterFont(painter, 8, 400));
    painter.setPen(palette.textPrimary);
    // A trial's sponsor as the registry names it.
    drawDataText(painter, QRect(154, top, contentWidth - 148, 16), left,
                     painter.fontMetrics().elidedText(row.sponsor, Qt::ElideRight, contentWidth - 150));
}

// The legend pairs its words by position with the colours paintRow gives the status: negative for
// terminated, accent for suspended. Reordering the words would swap their meaning.
TapeFooter TrialSetbacksWindow::footer() const
{
    const UiPalette& palette = uiPalette();
    return {translate(QString::fromUtf8(kSetbacksFooterCaption)),
            {{translate(QString::fromLatin1(kSetbacksLegendWords[0])), palette.negative},
             {translate(QString::fromLatin1(kSetbacksLegendWords[1])), palette.accent}}};
}

} // namespace veltrane
