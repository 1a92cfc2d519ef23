/*
 * Builds the panel that arms the duza, resets its record and shows its state as text. The
 * constructor creates the labels and buttons, then connects the duza's two signals: changed
 * rewrites the labels through refresh, and logLine adds a stamped line to the log. Refresh picks
 * the latest trading date and hands it to the helpers for figures and levels, while the record and
 * open trade are read from the whole trade list. Button clicks only call the duza, so the labels
 * follow when it reports a change. With a null duza the window still builds, but its buttons do
 * nothing.
 */
#include "panels/duzatools/AutoDuzaWindow.h"

#include "paper/AutoDuza.h"
#include "paper/AutoDuzaRules.h"
#include "paper/DuzaTrade.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

const QString kNoValue = QStringLiteral("—");

QString resetQuestion()
{
    return translate(QStringLiteral("Clear every duza trade from the record and start the count again from now? The "
                                    "journal keeps its entries. An open trade blocks this until it closes."));
}

// Plain text format makes characters such as < show as typed instead of being read as markup.
QLabel* wrappedLabel(QWidget* parent, const char* objectName = nullptr)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (objectName)
        label->setObjectName(QString::fromLatin1(objectName));
    return label;
}

// The button keeps the width of the widest text it shows.
void reserveWidestText(QPushButton* button, const QStringList& texts)
{
    // Measures each text by setting it on the button, so the last text in the list stays on it
    // afterwards.
    int widest = 0;
    for (const QString& text : texts) {
        button->setText(text);
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setMinimumWidth(widest);
}

} // namespace

// The clock is set in the initializer list because the body already logs a line through it. A
// clock pinned after construction therefore leaves that first stamp on wall time.
AutoDuzaWindow::AutoDuzaWindow(AutoDuza* duza, QWidget* parent)
    : QWidget(parent), now([] { return QDateTime::currentMSecsSinceEpoch(); }), duza_(duza)
{
    setObjectName(QStringLiteral("auto-duza-body"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(6);

    auto* top = new QHBoxLayout;
    status_ = wrappedLabel(this, "auto-duza-status");
    // Undoes the wrapping from wrappedLabel: a long status stays on one line instead of making the
    // button row taller.
    status_->setWordWrap(false);
    arm_ = new QPushButton(this);
    arm_->setObjectName(QStringLiteral("auto-duza-arm"));
    arm_->setCursor(Qt::PointingHandCursor);
    reset_ = new QPushButton(translate(QStringLiteral("RESET THE RECORD")), this);
    reset_->setObjectName(QStringLiteral("auto-duza-reset"));
    reset_->setCursor(Qt::PointingHandCursor);
    // The status line changes with every event and the arm button's word with the state:
    // neither may move ARM or RESET from where the trader clicks. A long status is cut.
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The order matters without a duza: refresh then returns early and the button keeps the last
    // text, ARM THE DUZA.
    reserveWidestText(arm_, {translate(QStringLiteral("DISARM")), translate(QStringLiteral("ARM THE DUZA"))});
    top->addWidget(status_, 1);
    top->addWidget(arm_);
    top->addWidget(reset_);
    layout->addLayout(top);

    buildFigures(layout);
    record_ = wrappedLabel(this);
    openTrade_ = wrappedLabel(this);
    levels_ = wrappedLabel(this, "auto-duza-levels");
    log_ = new QTextBrowser(this);
    log_->setObjectName(QStringLiteral("auto-duza-log"));
    log_->setReadOnly(true);
    // With both link settings off, a click on a link neither opens an outside program nor replaces
    // the log with another page.
    log_->setOpenExternalLinks(false);
    log_->setOpenLinks(false);
    log_->setFrameShape(QFrame::NoFrame);
    foot_ = wrappedLabel(this, "auto-duza-foot");
    const QString costs = duza ? duza->rules().costText() : translate(QStringLiteral("no commissions"));
    foot_->setText(translate(QStringLiteral(
                                 "Paper fills on the live tape, at the levels Tavrin calls. Simulated results, %1, not advice."))
                       .arg(costs));
    layout->addWidget(record_);
    layout->addWidget(openTrade_);
    layout->addWidget(levels_);
    layout->addWidget(log_, 1);
    layout->addWidget(foot_);

    connect(arm_, &QPushButton::clicked, this, &AutoDuzaWindow::onArmClicked);
    connect(reset_, &QPushButton::clicked, this, &AutoDuzaWindow::onResetClicked);
    if (duza) {
        connect(duza, &AutoDuza::changed, this, &AutoDuzaWindow::refresh);
        connect(duza, &AutoDuza::logLine, this, &AutoDuzaWindow::appendLog);
        appendLog(duza->rules().describe());
    }
    // Fills the labels once by hand, since changed may not fire until later. It has to come after
    // every label exists, because the refresh helpers use the pointers unchecked.
    refresh();
}

void AutoDuzaWindow::buildFigures(QVBoxLayout* layout)
{
    auto* figures = new QHBoxLayout;
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() + 12);
    big.setWeight(QFont::Bold);
    // Makes one column, a large value over its caption, and returns the value label so that
    // refreshFigures can rewrite it. The equal stretch shares the row evenly among the columns.
    auto block = [&](const char* caption) {
        auto* column = new QVBoxLayout;
        auto* value = new QLabel(kNoValue, this);
        value->setFont(big);
        // Decoded as UTF-8 because a caption can hold a non-ASCII character, such as the middle
        // dot in "Wins · losses".
        auto* label = new QLabel(translate(QString::fromUtf8(caption)), this);
        label->setObjectName(QStringLiteral("auto-duza-caption"));
        column->addWidget(value);
        column->addWidget(label);
        figures->addLayout(column, 1);
        return value;
    };
    todayPoints_ = block("Today, points");
    todayWinsLosses_ = block("Wins · losses");
    todayDollars_ = block("Today, 1 contract");
    layout->addLayout(figures);
}

// Leaves the button's text alone; it changes when refresh next reads isArmed.
void AutoDuzaWindow::onArmClicked()
{
    if (duza_)
        duza_->setArmed(!duza_->isArmed());
}

void AutoDuzaWindow::onResetClicked()
{
    if (!duza_)
        return;
    // A set callback replaces the box entirely, and its false answer leaves the record as it is.
    if (confirmReset) {
        if (confirmReset(this))
            duza_->resetRecord();
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Question, translate(QStringLiteral("Reset the record")), resetQuestion(),
                                QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so pressing Enter by habit does not clear the record.
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The box is open while the event loop runs on, so the duza may be destroyed before the answer
    // comes. The QPointer is tested again here for that reason. Passing this as context drops the
    // connection if the window goes first.
    connect(box, &QMessageBox::finished, this, [this, box](int) {
        if (box->clickedButton() == box->button(QMessageBox::Yes) && duza_)
            duza_->resetRecord();
    });
    box->open();
}

void AutoDuzaWindow::refresh()
{
    if (!duza_)
        return;
    status_->setText(duza_->shownStatusLine());
    arm_->setText(duza_->isArmed() ? translate(QStringLiteral("DISARM")) : translate(QStringLiteral("ARM THE DUZA")));
    // Today means the latest date among the duza's days, not the calendar date, so the last
    // session's figures stay up until a newer day appears. Dates are compared as text, which
    // requires a format whose text order is also date order.
    QString today;
    for (const AutoDuzaDay& day : duza_->days()) {
        if (!day.date.isEmpty() && day.date > today)
            today = day.date;
    }
    refreshFigures(today);
    refreshRecord();
    refreshOpenTrade();
    refreshLevels(today);
}

void AutoDuzaWindow::refreshFigures(const QString& today)
{
    // No dated day yet: dashes are shown rather than zeros, which would look like a day that broke
    // even.
    if (today.isEmpty()) {
        for (QLabel* label : {todayPoints_, todayWinsLosses_, todayDollars_})
            label->setText(kNoValue);
        return;
    }
    double points = 0;
    double dollars = 0;
    int wins = 0;
    int losses = 0;
    for (const DuzaTrade& trade : duza_->trades()) {
        // An exitAt of 0 marks a trade still open, which has no result to add.
        if (trade.exitAt == 0 || trade.date != today)
            continue;
        points += trade.pts;
        dollars += trade.usd;
        // A trade of exactly 0 points counts on neither side. Closed trades of 10, 0 and -4 points
        // sum to 6 and show "1 · 1".
        wins += trade.pts > 0;
        losses += trade.pts < 0;
    }
    todayPoints_->setText(autoDuzaMoney(points));
    todayWinsLosses_->setText(QStringLiteral("%1 · %2").arg(QString::number(wins), QString::number(losses)));
    todayDollars_->setText(autoDuzaPoints(dollars));
}

void AutoDuzaWindow::refreshRecord()
{
    const AutoDuzaRules& rules = duza_->rules();
    const QJsonObject record = duzaRecordStats(duza_->trades(), rules);
    const int closed = record.value(QLatin1String("trades")).toInt();
    // Returning here also keeps the win rate below from dividing by zero.
    if (closed == 0) {
        record_->setText(translate(QStringLiteral("The record starts with the first closed trade.")));
        return;
    }
    const double points = record.value(QLatin1String("pts")).toDouble();
    // Rounded to a whole percent, halves going up: 5 wins in 8 closed trades is 62.5 and shows as
    // 63.
    const long winRate = std::lround(record.value(QLatin1String("wins")).toDouble() * 100.0 / double(closed));
    // One arg call with all the values fills the placeholders in a single pass, so a percent sign
    // inside a translated word is not taken for a placeholder.
    record_->setText(translate(QStringLiteral("%1: %2, %3 %4 · %5% %6 · %7 pts (%8) · %9 %10"))
                         .arg(translate(QStringLiteral("Record")), recordDaysText(record.value(QLatin1String("days")).toInt()),
                              QString::number(record.value(QLatin1String("greenDays")).toInt()),
                              translate(QStringLiteral("green")), QString::number(winRate),
                              translate(QStringLiteral("wins")), autoDuzaMoney(points),
                              autoDuzaPoints(rules.qty * points * rules.pointValue),
                              translate(QStringLiteral("max drawdown")),
                              autoDuzaMoney(record.value(QLatin1String("maxDrawdownPts")).toDouble())));
}

void AutoDuzaWindow::refreshOpenTrade()
{
    const QList<DuzaTrade>& trades = duza_->trades();
    // Searches from the back of the list, so the open trade added last is the one shown.
    for (auto it = trades.crbegin(); it != trades.crend(); ++it) {
        if (it->exitAt == 0) {
            openTrade_->setText(translate(QStringLiteral("Open: %1")).arg(duzaTradeLine(*it)));
            return;
        }
    }
    // Flat is said only while armed; a disarmed duza with no open trade leaves the line blank.
    openTrade_->setText(duza_->isArmed() ? translate(QStringLiteral("Flat.")) : QString());
}

void AutoDuzaWindow::refreshLevels(const QString& today)
{
    const AutoDuzaRules& rules = duza_->rules();
    QStringList lines;
    // Several entries can share today's date with different session indexes, and each adds its own
    // levels.
    for (const AutoDuzaDay& day : duza_->days()) {
        if (today.isEmpty() || day.date != today)
            continue;
        const AutoDuzaSession session = autoDuzaDefaultSession(rules.sessions, day.sessionIndex);
        for (const DuzaLevelState& level : day.levelStates) {
            // The index is checked before at(), which requires a valid one. A level whose leg is
            // not in the session gets a default leg, and its touch limit comes from there.
            const AutoDuzaLeg leg = level.legIndex >= 0 && level.legIndex < session.legs.size()
                                        ? session.legs.at(level.legIndex)
                                        : AutoDuzaLeg{};
            const QString word = duzaLevelRowState(day, level);
            // When the row state is the level's own why text it is shown untouched; other words go
            // through translate.
            const QString state = word == level.why ? word : translate(word);
            // A level at 5012.5 touched once under a limit of 2 reads "5012.50 · 1/2" between its
            // label and its state.
            lines.append(QStringLiteral("%1 · %2 %3 · %4/%5 · %6")
                             .arg(session.id, level.level.label, QString::number(level.level.price, 'f', 2),
                                  QString::number(level.touches), QString::number(leg.maxTouches), state));
        }
    }
    if (lines.isEmpty())
        levels_->setText(duza_->isArmed() ? translate(QStringLiteral("No levels yet today.")) : QString());
    else
        levels_->setText(lines.join(u'\n'));
}

void AutoDuzaWindow::appendLog(const QString& line)
{
    if (line.isEmpty())
        return;
    // The log accepts rich text, so the line is escaped to keep a < in it from starting a tag.
    log_->append(QStringLiteral("%1  %2").arg(duzaClockText(now(), true), line.toHtmlEscaped()));
    // Jumps to the newest line after each append, even if the reader had scrolled up.
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

QString recordDaysText(int days)
{
    return translateCount(QStringLiteral("%1 day"), QStringLiteral("%1 days"), days);
}

} // namespace veltrane
