// The drill scorecard: the attempts of a drill side by side, read back from the journal,
// and the compliance grade of the current one.
#include "replay/GameFilmWindow.h"

#include "journal/JournalStats.h"
#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"
#include "journal/TradeScorecard.h"
#include "journal/TradeStore.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace veltrane {

namespace {

constexpr char kCardGrey[] = "#8a8a92";
constexpr char kCardBlue[] = "#3b82f6";
constexpr char kCardRed[] = "#ef4444";
constexpr char kCardOrange[] = "#ff6b35";
constexpr char kCardDash[] = "—";
// Half a cent: an amount that prints as 0.00 is coloured as neither gain nor loss.
constexpr double kCardSignEpsilon = 0.005;
constexpr int kCardOwnConditionsShown = 8;
constexpr int kCardConditionLabelsMax = 32;
// The four fixed rules come first in a grade, so the panel has room for up to three of the setup's
// own conditions.
constexpr int kCardPanelLinesShown = 7;
// Must match the header list in refreshScorecard and the column numbers used by both row builders.
constexpr int kCardColumns = 7;
constexpr char kCardOrigTip[] = "The original trade is the reference, not an attempt — the drill grades attempts.";
constexpr char kCardSetupNamed[] = "SETUP NAMED";
constexpr char kCardStopPlanned[] = "STOP PLANNED";
constexpr char kCardWroteUp[] = "WROTE IT UP";
constexpr char kCardTemper[] = "TEMPER";
constexpr char kCardOwnConditionDetail[] = "not evaluable — your own condition; a drill records no signal that decides it";

const char* signColour(double value)
{
    return value > kCardSignEpsilon ? kCardBlue : value < -kCardSignEpsilon ? kCardRed : kCardGrey;
}

QString rText(double r)
{
    return QStringLiteral("%1R").arg(r, 0, 'f', 2);
}

const char* verdictMark(int verdict)
{
    return verdict > 0 ? "PASS" : verdict < 0 ? "MISS" : "?";
}

// The largest fall of the running net below its running peak, the peak starting at 0,
// over the trips in order of closing.
double closedTripDrawdown(QList<JournalTrade> trips)
{
    // The list is a copy, so sorting leaves the caller's order alone; trips closing in the same
    // millisecond keep their order. Nets of +100, -150, +50 and -20 run to 100, -50, 0 and -20
    // against a peak of 100, so the result is 150.
    std::stable_sort(trips.begin(), trips.end(),
                     [](const JournalTrade& a, const JournalTrade& b) { return a.closeMs < b.closeMs; });
    double running = 0.0;
    double peak = 0.0;
    double worst = 0.0;
    for (const JournalTrade& trip : std::as_const(trips)) {
        running += trip.netPnl;
        peak = std::max(peak, running);
        worst = std::max(worst, peak - running);
    }
    return worst;
}

bool linksSetup(const JournalTrade& trip)
{
    return trip.playbookSnapshotId != -1 && trip.playbookNodeId != 0;
}

int savedPlaybookCount()
{
    // Without a valid schema the count is 0, and grading then reads as if no playbook had been
    // saved.
    return createPlaybookSchema().isValid() ? int(listPlaybookSnapshots().size()) : 0;
}

} // namespace

QString drillTripsRuleText(DrillTripsRule rule, int part, int whole)
{
    // The trips are the whole's noun: its count picks the form, the part rides along, and a one or
    // two form may say the whole in the word.
    const QStringList values{QString::number(part), QString::number(whole)};
    switch (rule) {
    case DrillTripsRule::SetupNamed:
        return translateCountFilled(QStringLiteral("%1 of %2 trip carries a playbook setup"),
                                    QStringLiteral("%1 of %2 trips carry a playbook setup"), whole, values);
    case DrillTripsRule::StopPlanned:
        return translateCountFilled(QStringLiteral("%1 of %2 trip armed a protective stop"),
                                    QStringLiteral("%1 of %2 trips armed a protective stop"), whole, values);
    case DrillTripsRule::WroteUp:
        break;
    }
    return translateCountFilled(QStringLiteral("%1 of %2 trip written up"), QStringLiteral("%1 of %2 trips written up"),
                                whole, values);
}

QString temperScoreText(int score, int marks)
{
    // Zero gets no sign and a negative number brings its own; 2 over 3 marks reads "score +2 over
    // 3 marks" in English.
    return translate(QStringLiteral("score %1%2 over %3"))
        .arg(score > 0 ? QStringLiteral("+") : QString(), QString::number(score),
             translateCount(QStringLiteral("%1 mark"), QStringLiteral("%1 marks"), marks));
}

QString formatScorecardMoney(double value)
{
    // The sign goes ahead of the dollar, as in -$12.50. Negative zero is not below 0.0, so the
    // negated drawdown passed by addAttemptRow shows as $0.00 when there was no fall.
    const bool negative = value < 0.0;
    return QStringLiteral("%1$%2").arg(negative ? QStringLiteral("-") : QString(),
                                       QString::number(std::abs(value), 'f', 2));
}

// Gives the table and the grade the same choice of trips: closed ones on the SIM account, with
// this attempt's tag and the drill's symbol.
TradeFilter GameFilmWindow::attemptFilter(int tagId) const
{
    TradeFilter filter;
    filter.tagIds = {tagId};
    filter.account = QStringLiteral("SIM");
    filter.symbol = symbol_;
    // Trips of an earlier run of the same drill under the same tag name stay out.
    if (sessionStartMs_ > 0)
        filter.from = QDateTime::fromMSecsSinceEpoch(sessionStartMs_, QTimeZone::utc());
    filter.includeOpen = false;
    return filter;
}

// Walks the playbook graph breadth first from the setup's node, through Condition nodes only, and
// returns their labels nearest first. A branch ends at a node of another kind. The result is
// cached per snapshot and node, including the empty one left by a failed load.
QStringList GameFilmWindow::setupConditions(qint64 snapshotId, int nodeId)
{
    const QString key = QStringLiteral("%1#%2").arg(QString::number(snapshotId), QString::number(nodeId));
    const auto cached = setupConditionCache_.constFind(key);
    if (cached != setupConditionCache_.constEnd())
        return *cached;
    QStringList labels;
    QString json;
    PlaybookDoc doc;
    if (loadPlaybookSnapshot(snapshotId, nullptr, &json) && playbookFromJsonText(json, &doc)) {
        QList<int32_t> queue{nodeId};
        // Seeded with the start node, so a loop in the graph cannot queue it again and the walk
        // ends.
        QList<int32_t> visited{nodeId};
        // The cap is tested between nodes, so the node in hand still has all its edges read.
        while (labels.size() < kCardConditionLabelsMax && !queue.isEmpty()) {
            const int32_t id = queue.takeFirst();
            for (const PlaybookEdge& edge : std::as_const(doc.edges)) {
                if (edge.from != id || visited.contains(edge.to))
                    continue;
                visited.append(edge.to);
                const PlaybookNode* target = doc.findNode(edge.to);
                if (!target || target->kind != int32_t(PlaybookNodeKind::Condition))
                    continue;
                // A blank condition gives no label but is still walked through to the ones behind
                // it.
                if (!target->label.trimmed().isEmpty())
                    labels.append(target->label.trimmed());
                queue.append(edge.to);
            }
        }
    }
    setupConditionCache_.insert(key, labels);
    return labels;
}

// Verdicts are 1 for a pass, -1 for a miss and 0 where nothing can be judged. An attempt without a
// tag or without closed trips returns no rules, which the callers show as nothing to grade.
DrillCompliance GameFilmWindow::gradeAttempt(int n)
{
    DrillCompliance grade;
    if (mode_ != 1 || n < 1 || n > attemptTagIds_.size() || attemptTagIds_.at(n - 1) <= 0)
        return grade;
    TradeStore& store = TradeStore::instance();
    const QList<JournalTrade> trips = store.trades(attemptFilter(attemptTagIds_.at(n - 1)));
    grade.trips = int(trips.size());
    if (trips.isEmpty())
        return grade;
    QHash<int, int> scores;
    for (const JournalTag& tag : store.tags())
        if (tag.score != 0)
            scores.insert(tag.id, tag.score);
    const TradeScorecard card = buildTradeScorecard(trips, scores);
    const int t = card.roundTrips;
    const int marks = card.patientMarks + card.mistakeMarks;
    // Negative means not counted yet. The count is then kept, so grading several attempts in one
    // refresh does not list the playbooks each time.
    if (playbookCountCache_ < 0)
        playbookCountCache_ = savedPlaybookCount();

    // A pass needs every trip: 2 of 3 linked is a miss. With no playbook saved there is no setup a
    // trip could have named, so the rule is left unjudged.
    if (playbookCountCache_ > 0)
        grade.addRule({QString::fromLatin1(kCardSetupNamed), drillTripsRuleText(DrillTripsRule::SetupNamed, card.playbookLinked, t),
                       card.playbookLinked == t ? 1 : -1, false});
    else
        grade.addRule({QString::fromLatin1(kCardSetupNamed),
                       translate(QStringLiteral("not evaluable — no playbook saved yet, so there is no setup to declare")),
                       0, false});
    grade.addRule({QString::fromLatin1(kCardStopPlanned), drillTripsRuleText(DrillTripsRule::StopPlanned, card.plannedStop, t),
                   card.plannedStop == t ? 1 : -1, false});
    // No write-up at all counts as not evaluable, not as a miss. Of 3 trips, 0 written up gives
    // verdict 0, 1 gives -1 and 3 give 1.
    if (card.journaled > 0)
        grade.addRule({QString::fromLatin1(kCardWroteUp), drillTripsRuleText(DrillTripsRule::WroteUp, card.journaled, t),
                       card.journaled == t ? 1 : -1, false});
    else
        grade.addRule({QString::fromLatin1(kCardWroteUp),
                       translate(QStringLiteral("not evaluable — a drill records no note or rating; write the attempt "
                                                "up in the journal and this grades")),
                       0, false});
    // Only a negative total misses; marks that cancel out to 0 still pass.
    if (marks > 0)
        grade.addRule({QString::fromLatin1(kCardTemper),
                       temperScoreText(card.disciplineScore, marks),
                       card.disciplineScore < 0 ? -1 : 1, false});
    else
        grade.addRule({QString::fromLatin1(kCardTemper),
                       translate(QStringLiteral("not evaluable — no scored tag on these trips (a drill stamps context "
                                                "tags only)")),
                       0, false});

    // The first linked trip in the store's order decides whose conditions are listed, even if
    // later trips name another setup.
    const auto linked = std::find_if(trips.cbegin(), trips.cend(), linksSetup);
    if (linked == trips.cend() || linked->playbookNodeId < 1)
        return grade;
    const QStringList labels = setupConditions(linked->playbookSnapshotId, linked->playbookNodeId);
    // The setup's own conditions are listed with verdict 0, so they neither pass nor miss. Beyond
    // eight, the rest share one line: 11 labels give 8 rules and "+3 more conditions".
    for (int i = 0; i < std::min<int>(int(labels.size()), kCardOwnConditionsShown); ++i)
        grade.addRule({labels.at(i), translate(QString::fromUtf8(kCardOwnConditionDetail)), 0, true});
    if (labels.size() > kCardOwnConditionsShown)
        grade.addRule({translate(QStringLiteral("+%1 more conditions on this setup"))
                           .arg(labels.size() - kCardOwnConditionsShown),
                       translate(QStringLiteral("not evaluable — same reason")), 0, true});
    return grade;
}

QLabel* GameFilmWindow::makeScorecardCell(const QString& text, const char* colour, bool bold)
{
    auto* cell = new QLabel(text, scorecardFrame);
    // A label by default shows text that looks like markup as rich text; this keeps it as written.
    cell->setTextFormat(Qt::PlainText);
    cell->setStyleSheet(QStringLiteral("color:%1; font-size:9px;%2")
                            .arg(QLatin1String(colour), bold ? QStringLiteral(" font-weight:700;") : QString()));
    return cell;
}

void GameFilmWindow::addComplianceLine(const QString& text, const char* colour, bool bold)
{
    auto* line = new QLabel(text, complianceBox_);
    line->setTextFormat(Qt::PlainText);
    line->setStyleSheet(QStringLiteral("color:%1; font-size:8px;%2")
                            .arg(QLatin1String(colour), bold ? QStringLiteral(" font-weight:700;") : QString()));
    complianceLayout_->addWidget(line);
    // A child made after its parent is on screen starts hidden, so the line is shown explicitly.
    line->show();
}

void GameFilmWindow::fillCompliancePanel(const DrillCompliance& grade)
{
    if (!complianceLayout_)
        return;
    // takeAt hands over the item and leaves its widget alive, so both are deleted here, the widget
    // first because it is reached through the item.
    while (QLayoutItem* item = complianceLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    addComplianceLine(translate(QStringLiteral("COMPLIANCE · ATTEMPT %1")).arg(attempt_), kCardOrange, true);
    if (grade.rules.isEmpty()) {
        addComplianceLine(grade.trips != 0 ? translate(QStringLiteral("no rules could be read for this attempt"))
                                           : translate(QStringLiteral("no closed trip yet — nothing to grade")),
                          kCardGrey, false);
        return;
    }
    for (int i = 0; i < std::min<int>(int(grade.rules.size()), kCardPanelLinesShown); ++i) {
        const ComplianceRule& line = grade.rules.at(i);
        // Padded to four characters, the length of PASS and MISS; verdictMark gives the bare mark
        // for the tooltip.
        const QString mark = line.verdict > 0 ? QStringLiteral("PASS")
                             : line.verdict < 0 ? QStringLiteral("MISS")
                                                : QStringLiteral("   ?");
        const char* colour = line.verdict > 0 ? kCardBlue : line.verdict < 0 ? kCardRed : kCardGrey;
        addComplianceLine(QStringLiteral("%1  %2 — %3").arg(mark, line.rule, line.detail), colour, false);
    }
    // A grade of 4 fixed rules, 8 conditions and the folded line has 13 entries, which reads "+6
    // more" here.
    if (grade.rules.size() > kCardPanelLinesShown)
        addComplianceLine(translate(QStringLiteral("+%1 more — hover COMPLY")).arg(grade.rules.size() - kCardPanelLinesShown),
                          kCardGrey, false);
}

// Fills row 1, right under the headers, from retradeTrade_ and its gross profit. It is a single
// trade already in memory, so the store is not asked.
void GameFilmWindow::addOrigRow()
{
    const JournalTrade& trade = retradeTrade_;
    const auto place = [this](QLabel* cell, int column) {
        scorecardGrid_->addWidget(cell, 1, column, column == 0 ? Qt::AlignLeft : Qt::AlignRight);
        return cell;
    };
    place(makeScorecardCell(QStringLiteral("ORIG"), kCardGrey, true), 0);
    place(makeScorecardCell(QStringLiteral("1"), kCardGrey, false), 1);
    place(makeScorecardCell(QString::number(trade.entryFills.size() + trade.exitFills.size()), kCardGrey, false), 2);
    place(makeScorecardCell(tradeModeLabel(formatScorecardMoney(trade.grossPnl)), signColour(trade.grossPnl), false), 3);
    // R is gross profit over initial risk, 150 over 100 giving 1.50R. A zero, negative or
    // non-finite risk gives no usable ratio, so a dash stands in.
    if (std::isfinite(trade.initialRisk) && trade.initialRisk > 0.0) {
        const double r = trade.grossPnl / trade.initialRisk;
        place(makeScorecardCell(rText(r), signColour(r), false), 4);
    } else {
        place(makeScorecardCell(QString::fromUtf8(kCardDash), kCardGrey, false), 4);
    }
    // For one trade the largest fall from a peak starting at 0 is its own loss: -80 counts as
    // -$80.00 and a winner as $0.00.
    place(makeScorecardCell(tradeModeLabel(formatScorecardMoney(trade.grossPnl < 0.0 ? trade.grossPnl : 0.0)),
                            trade.grossPnl < -kCardSignEpsilon ? kCardRed : kCardGrey, false),
          5);
    place(makeScorecardCell(QString::fromUtf8(kCardDash), kCardGrey, false), 6)
        ->setToolTip(QString::fromUtf8(kCardOrigTip));
}

// The attempt number counts from 1, while the tag list is read at n - 1. The grid row is passed
// separately, as an ORIG row pushes the attempts down by one.
void GameFilmWindow::addAttemptRow(int n, int row)
{
    const bool current = n == attempt_;
    const auto place = [this, row](QLabel* cell, int column) {
        scorecardGrid_->addWidget(cell, row, column, column == 0 ? Qt::AlignLeft : Qt::AlignRight);
        return cell;
    };
    place(makeScorecardCell(QStringLiteral("#%1").arg(n), current ? kCardOrange : kCardGrey, current), 0);
    const int tagId = attemptTagIds_.at(n - 1);
    // Without a tag there is nothing to pick trips by, so the rest of the row is dashes.
    if (tagId <= 0) {
        for (int column = 1; column < kCardColumns; ++column)
            place(makeScorecardCell(QString::fromUtf8(kCardDash), kCardGrey, false), column);
        return;
    }
    TradeStore& store = TradeStore::instance();
    const TradeFilter filter = attemptFilter(tagId);
    const QList<JournalTrade> trips = store.trades(filter);
    const TradeSummary summary = store.summary(filter);
    const int count = summary.trades;
    const QString dash = QString::fromUtf8(kCardDash);
    int fills = 0;
    for (const JournalTrade& trip : trips)
        fills += int(trip.entryFills.size() + trip.exitFills.size());
    place(makeScorecardCell(count == 0 ? dash : QString::number(count), kCardGrey, false), 1);
    place(makeScorecardCell(count == 0 ? dash : QString::number(fills), kCardGrey, false), 2);
    if (count == 0)
        place(makeScorecardCell(dash, kCardGrey, current), 3);
    else
        place(makeScorecardCell(formatScorecardMoney(summary.netPnl), signColour(summary.netPnl), current), 3);
    // With rCount at 0 a dash is shown, as 0.00R would read as a measured result.
    if (summary.rCount >= 1)
        place(makeScorecardCell(rText(summary.rSum), signColour(summary.rSum), false), 4);
    else
        place(makeScorecardCell(dash, kCardGrey, false), 4);
    if (count == 0) {
        place(makeScorecardCell(dash, kCardGrey, false), 5);
    } else {
        const double drawdown = closedTripDrawdown(trips);
        place(makeScorecardCell(formatScorecardMoney(-drawdown), drawdown > kCardSignEpsilon ? kCardRed : kCardGrey, false),
              5);
    }

    const DrillCompliance grade = gradeAttempt(n);
    QString comply = dash;
    const char* colour = kCardGrey;
    // Two passed of three graded with one not evaluable reads "2/3 ·1?", in red if any rule was
    // missed. With nothing graded the dash stays, and the count of unjudged rules follows it.
    if (grade.gradedCount() >= 1) {
        comply = QStringLiteral("%1/%2").arg(QString::number(grade.passed), QString::number(grade.gradedCount()));
        colour = grade.missed > 0 ? kCardRed : kCardBlue;
    }
    if (grade.notEvaluable > 0)
        comply += QStringLiteral(" ·%1?").arg(grade.notEvaluable);
    QString tip;
    if (grade.rules.isEmpty()) {
        tip = translate(QStringLiteral("No closed trip on this attempt — nothing to grade."));
    } else {
        tip = translate(QStringLiteral("Attempt %1 — %2 passed of %3 readable rules, %4 not evaluable:\n"))
                  .arg(QString::number(n), QString::number(grade.passed), QString::number(grade.gradedCount()),
                       QString::number(grade.notEvaluable));
        for (const ComplianceRule& line : grade.rules)
            tip += QStringLiteral("\n%1  %2 — %3").arg(QLatin1String(verdictMark(line.verdict)), line.rule, line.detail);
    }
    // Tooltips also show markup-like text as rich text, so the text is escaped here, with its line
    // breaks and double spaces kept.
    place(makeScorecardCell(comply, colour, current), 6)->setToolTip(Qt::convertFromPlainText(tip, Qt::WhiteSpacePre));
}

// Rebuilds the whole table and panel on each call, reusing no row. Does nothing until the frame
// and the grid exist.
void GameFilmWindow::refreshScorecard()
{
    if (!scorecardFrame || !scorecardGrid_)
        return;
    // The title's day is that of the window's start in the display zone, which can differ from the
    // UTC day.
    const QString day = toDisplayTime(QDateTime::fromMSecsSinceEpoch(fromMs_, QTimeZone::utc()))
                            .toString(QStringLiteral("yyyy-MM-dd"));
    scorecardTitle_->setText(translate(retradeActive_ ? QStringLiteral("RE-TRADE SCORECARD · %1 · %2")
                                                      : QStringLiteral("DRILL SCORECARD · %1 · %2"))
                                 .arg(symbol_, day));
    // Old cells must go before new ones are placed, as a grid layout accepts several widgets at
    // one position and would lay them over each other.
    while (QLayoutItem* item = scorecardGrid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString headers[kCardColumns] = {QStringLiteral("ATT"),   QStringLiteral("TRADES"),
                                           QStringLiteral("FILLS"), retradeActive_ ? QStringLiteral("GROSS") : QStringLiteral("NET P&L"),
                                           QStringLiteral("ΣR"),    QStringLiteral("MAX DD"),
                                           QStringLiteral("COMPLY")};
    for (int column = 0; column < kCardColumns; ++column)
        scorecardGrid_->addWidget(makeScorecardCell(headers[column], kCardGrey, true), 0, column,
                                  column == 0 ? Qt::AlignLeft : Qt::AlignRight);
    if (retradeActive_)
        addOrigRow();
    // Row 0 holds the headers. In a re-trade row 1 is ORIG, so attempt 2 sits in row 3, otherwise
    // in row 2.
    for (int n = 1; n <= attemptTagIds_.size(); ++n)
        addAttemptRow(n, retradeActive_ ? n + 1 : n);
    // The panel covers the current attempt alone; an attempt_ outside the tag list gives an empty
    // grade and the line saying there is nothing to grade.
    fillCompliancePanel(gradeAttempt(attempt_));
    // Hidden widgets take no room in a Qt layout, so the cells are shown before placeScorecard
    // runs.
    for (int i = 0; i < scorecardGrid_->count(); ++i)
        if (QWidget* widget = scorecardGrid_->itemAt(i)->widget())
            widget->show();
    placeScorecard();
}

// Row 0 is the header row. A missing grid, an empty position or a widget that is not a label gives
// an empty string.
QString GameFilmWindow::scorecardCellText(int row, int column) const
{
    if (!scorecardGrid_)
        return {};
    const QLayoutItem* item = scorecardGrid_->itemAtPosition(row, column);
    const auto* label = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}

} // namespace veltrane
