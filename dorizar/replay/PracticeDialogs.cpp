#include "replay/PracticeDialogs.h"

#include "marketdata/DepthBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {
namespace {

constexpr char kEvalTitle[] = "Eval Gym — Rehearse a Funded Evaluation";
constexpr char kEvalIntro[] =
    "Trade an evaluation on real recorded sessions, one after another, with its rules enforced:\nthe account ends "
    "every day flat, and a rule you break ends the day or the run, as set below.";
constexpr char kEvalOutro[] =
    "The presets are shaped like common evaluations. Firms differ, so set these to your firm's exact rules.\nMoney "
    "is gross: practice fills carry no commissions. A day with no recorded tape is skipped, and the report says so.";
constexpr char kEvalNoteStyle[] = "color:#9aa0a6; font-size:9px;";
constexpr char kEvalOkText[] = "Start the evaluation";
constexpr char kCustomText[] = "Custom";
constexpr char kNoneText[] = "none";
constexpr const char* kEvalSymbols[] = {"ES", "MES", "NQ", "MNQ"};
constexpr const char* kSessionKindTexts[] = {"Full cash session, 09:30-16:00 ET", "First two hours, 09:30-11:30 ET",
                                             "First hour, 09:30-10:30 ET"};
constexpr int kFirstSessionWalkDays = 60;

constexpr char kSimTitle[] = "Vir Ado — Trade a Past Session";
constexpr char kSimIntro[] =
    "Replay a recorded session tick-by-tick and TRADE it.\nFills journal to account SIM (kept out of your live "
    "analytics).";
constexpr char kSimIntroStyle[] = "color:#8a8a92; font-size:9px;";
constexpr char kSimOkText[] = "Start Drill";
constexpr char kSimDurationTip[] =
    "Up to a full session (390 min). Past 15 min the tape STREAMS in chunks behind the clock, so a whole day plays "
    "without loading it all at once.";
constexpr char kSimBlindText[] = "Blind drill — random recent session, date hidden, no peeking (grade on the scorecard)";
constexpr char kSimBlindTip[] =
    "Trade a recorded session with NO hindsight: the date is hidden, you cannot scrub ahead, and a random recent day "
    "is chosen so you can't recall what happened. Your fills are graded per attempt.";
constexpr int kSimRetentionDays = 365;
constexpr int kSimMaxMinutes = 390;

QSpinBox* moneySpinBox(QWidget* parent, bool noneAtZero)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 1000000);
    box->setSingleStep(250);
    box->setPrefix(QStringLiteral("$"));
    box->setGroupSeparatorShown(true);
    if (noneAtZero)
        box->setSpecialValueText(translateUtf8(kNoneText));
    return box;
}

QLabel* noteLabel(const char* text, const char* style, QWidget* parent)
{
    auto* label = new QLabel(translateUtf8(text), parent);
    label->setWordWrap(true);
    label->setStyleSheet(QLatin1String(style));
    return label;
}

QDialogButtonBox* okCancel(QDialog* dialog, const char* okText)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(translateUtf8(okText));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

EvalGymDialog::EvalGymDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(translateUtf8(kEvalTitle));
    setMinimumWidth(560);
    newYorkYesterday_ =
        QDateTime::currentDateTime().toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York"))).date().addDays(-1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(noteLabel(kEvalIntro, kEvalNoteStyle, this));
    auto* form = new QFormLayout;
    symbolBox_ = new QComboBox(this);
    symbolBox_->setObjectName(QStringLiteral("evalSymbol"));
    for (const char* name : kEvalSymbols)
        symbolBox_->addItem(QLatin1String(name));
    account_ = new QComboBox(this);
    account_->setObjectName(QStringLiteral("evalAccount"));
    for (const EvalAccountRules& preset : evalAccountPresets())
        account_->addItem(preset.name);
    account_->addItem(translateUtf8(kCustomText));
    startingBalance_ = moneySpinBox(this, false);
    profitTarget_ = moneySpinBox(this, false);
    dailyLoss_ = moneySpinBox(this, true);
    dailyLossFails_ = new QCheckBox(translateUtf8("Breaking it fails the run (otherwise it ends the day)"), this);
    trailingDrawdown_ = moneySpinBox(this, true);
    trailMode_ = new QComboBox(this);
    trailMode_->addItems({translateUtf8("Trails intraday (open P&L counts)"),
                          translateUtf8("Trails at the end of each day")});
    maxContracts_ = new QSpinBox(this);
    maxContracts_->setRange(1, 100);
    minDays_ = new QSpinBox(this);
    minDays_->setRange(1, 20);
    sessions_ = new QSpinBox(this);
    sessions_->setObjectName(QStringLiteral("evalSessions"));
    sessions_->setRange(1, 10);
    sessionKind_ = new QComboBox(this);
    sessionKind_->setObjectName(QStringLiteral("evalSessionKind"));
    for (const char* text : kSessionKindTexts)
        sessionKind_->addItem(translateUtf8(text));
    firstSessionEdit_ = new QDateEdit(this);
    firstSessionEdit_->setObjectName(QStringLiteral("evalFirstSession"));
    firstSessionEdit_->setCalendarPopup(true);
    firstSessionEdit_->setDateRange(newYorkYesterday_.addDays(1 - kSimRetentionDays), newYorkYesterday_);
    form->addRow(QStringLiteral("Symbol"), symbolBox_);
    form->addRow(QStringLiteral("Account"), account_);
    form->addRow(QStringLiteral("Starting balance"), startingBalance_);
    form->addRow(QStringLiteral("Profit target"), profitTarget_);
    form->addRow(QStringLiteral("Daily loss limit"), dailyLoss_);
    form->addRow(QString(), dailyLossFails_);
    form->addRow(QStringLiteral("Trailing drawdown"), trailingDrawdown_);
    form->addRow(QString(), trailMode_);
    form->addRow(QStringLiteral("Max contracts"), maxContracts_);
    form->addRow(QStringLiteral("Minimum trading days"), minDays_);
    form->addRow(QStringLiteral("Sessions"), sessions_);
    form->addRow(QStringLiteral("Each session"), sessionKind_);
    form->addRow(QStringLiteral("First session"), firstSessionEdit_);
    layout->addLayout(form);
    layout->addWidget(noteLabel(kEvalOutro, kEvalNoteStyle, this));
    layout->addWidget(okCancel(this, kEvalOkText));

    connect(account_, &QComboBox::currentIndexChanged, this, &EvalGymDialog::applyPreset);
    for (QSpinBox* box : {startingBalance_, profitTarget_, dailyLoss_, trailingDrawdown_, maxContracts_, minDays_})
        connect(box, &QSpinBox::valueChanged, this, &EvalGymDialog::markCustomIfEdited);
    connect(sessions_, &QSpinBox::valueChanged, this, &EvalGymDialog::showDefaultFirstSession);
    applyPreset(0);
    showDefaultFirstSession();
    spec = specOfControls();
}

void EvalGymDialog::applyPreset(int index)
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    if (index < 0 || index >= presets.size())
        return;
    const EvalAccountRules& preset = presets.at(index);
    {
        const QSignalBlocker b1(startingBalance_), b2(profitTarget_), b3(dailyLoss_), b4(trailingDrawdown_),
            b5(maxContracts_), b6(minDays_);
        startingBalance_->setValue(int(preset.startingBalance));
        profitTarget_->setValue(int(preset.profitTarget));
        dailyLoss_->setValue(int(preset.dailyLossLimit));
        trailingDrawdown_->setValue(int(preset.trailingDrawdown));
        maxContracts_->setValue(preset.maxContracts);
        minDays_->setValue(preset.minZorevavDays);
    }
    dailyLossFails_->setChecked(preset.dailyLossFailsRun);
    trailMode_->setCurrentIndex(preset.trailingIntraday ? 0 : 1);
    sessions_->setValue(preset.sessions);
}

void EvalGymDialog::markCustomIfEdited()
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    const int index = account_->currentIndex();
    if (index < 0 || index >= presets.size())
        return;
    const EvalAccountRules& preset = presets.at(index);
    const bool edited = double(startingBalance_->value()) != preset.startingBalance
                        || double(profitTarget_->value()) != preset.profitTarget
                        || double(dailyLoss_->value()) != preset.dailyLossLimit
                        || double(trailingDrawdown_->value()) != preset.trailingDrawdown
                        || maxContracts_->value() != preset.maxContracts || minDays_->value() != preset.minZorevavDays;
    if (!edited)
        return;
    const QSignalBlocker blocker(account_);
    account_->setCurrentIndex(account_->count() - 1);
}

// The N-th weekday back from yesterday (New York), N the sessions count.
void EvalGymDialog::showDefaultFirstSession()
{
    QDate date = newYorkYesterday_;
    QDate found;
    int weekdays = 0;
    for (int day = 0; day < kFirstSessionWalkDays && weekdays < sessions_->value(); ++day, date = date.addDays(-1)) {
        if (date.dayOfWeek() <= 5) {
            found = date;
            ++weekdays;
        }
    }
    if (found.isValid())
        firstSessionEdit_->setDate(found);
}

EvalAccountRules EvalGymDialog::specOfControls() const
{
    EvalAccountRules rules;
    const int index = account_->currentIndex();
    rules.name = index < account_->count() - 1 ? account_->currentText() : translateUtf8(kCustomText);
    rules.startingBalance = startingBalance_->value();
    rules.profitTarget = profitTarget_->value();
    rules.dailyLossLimit = dailyLoss_->value();
    rules.dailyLossFailsRun = dailyLossFails_->isChecked();
    rules.trailingDrawdown = trailingDrawdown_->value();
    rules.trailingIntraday = trailMode_->currentIndex() == 0;
    rules.maxContracts = maxContracts_->value();
    rules.minZorevavDays = minDays_->value();
    rules.sessions = sessions_->value();
    return rules;
}

void EvalGymDialog::accept()
{
    spec = specOfControls();
    firstSession = firstSessionEdit_->date();
    eachSession = SessionSpan(std::clamp(sessionKind_->currentIndex(), 0, 2));
    symbol = symbolBox_->currentText();
    QDialog::accept();
}

SimGymDialog::SimGymDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(translateUtf8(kSimTitle));
    setMinimumWidth(620);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(noteLabel(kSimIntro, kSimIntroStyle, this));
    auto* form = new QFormLayout;
    symbolEdit_ = new QLineEdit(QStringLiteral("ES"), this);
    symbolEdit_->setObjectName(QStringLiteral("simSymbol"));
    symbolEdit_->setMaxLength(12);
    const QDate today = QDateTime::fromMSecsSinceEpoch(depthClockMs()).date();
    dateEdit_ = new QDateEdit(today, this);
    dateEdit_->setObjectName(QStringLiteral("simDate"));
    dateEdit_->setCalendarPopup(true);
    dateEdit_->setDateRange(today.addDays(-kSimRetentionDays), today);
    QTime halfHourAgo = QTime::currentTime().addSecs(-30 * 60);
    halfHourAgo.setHMS(halfHourAgo.hour(), halfHourAgo.minute(), 0);
    startEdit_ = new QTimeEdit(halfHourAgo, this);
    startEdit_->setObjectName(QStringLiteral("simStart"));
    startEdit_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    durationEdit_ = new QSpinBox(this);
    durationEdit_->setObjectName(QStringLiteral("simDuration"));
    durationEdit_->setRange(1, kSimMaxMinutes);
    durationEdit_->setValue(10);
    durationEdit_->setSuffix(QStringLiteral(" ") + translate(QStringLiteral("min")));
    durationEdit_->setToolTip(QString::fromUtf8(kSimDurationTip));
    blindBox_ = new QCheckBox(translateUtf8(kSimBlindText), this);
    blindBox_->setObjectName(QStringLiteral("simBlind"));
    blindBox_->setToolTip(QString::fromUtf8(kSimBlindTip));
    form->addRow(QStringLiteral("Symbol"), symbolEdit_);
    form->addRow(QStringLiteral("Date"), dateEdit_);
    form->addRow(QStringLiteral("Start (local)"), startEdit_);
    form->addRow(QStringLiteral("Duration"), durationEdit_);
    form->addRow(QString(), blindBox_);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, kSimOkText));
}

void SimGymDialog::accept()
{
    if (symbolEdit_->text().trimmed().isEmpty())
        return;
    symbol = symbolEdit_->text();
    start = QDateTime(dateEdit_->date(), startEdit_->time());
    durationMinutes = durationEdit_->value();
    blind = blindBox_->isChecked();
    // With no suggested windows yet, a blind drill runs on the form's window.
    drillStartMs = 0;
    drillEndMs = 0;
    QDialog::accept();
}

} // namespace veltrane
