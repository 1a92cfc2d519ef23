/*
 * Builds a form of money rules, session count and first date, and copies its controls into plain
 * members that the opener reads after the dialog is accepted. Choosing an account writes that
 * preset's values into the controls; editing one of the numbers by hand moves the account choice
 * to the last entry, Custom. These two directions would set each other off, so each one blocks
 * signals while it writes. A new session count moves the first date as well. The rules are filled
 * at construction and again on accept, while date, span and symbol keep their defaults until
 * accept.
 */
#include "panels/duzatools/EvalGymDialog.h"

#include "ui/Translate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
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
// The position in this list is cast to SessionSpan in accept, so the texts must stay in the order
// of the enumerators, and a fourth entry would also need the clamp there widened.
constexpr const char* kSessionKindTexts[] = {"Full cash session, 09:30-16:00 ET", "First two hours, 09:30-11:30 ET",
                                             "First hour, 09:30-10:30 ET"};
// Upper bound, in days, of the walk back in showDefaultFirstSession. Ten sessions, the most the
// form allows, take at most 14 calendar days, so the walk normally ends on its weekday count.
constexpr int kFirstSessionWalkDays = 60;

constexpr int kFirstSessionDaysBack = 365;

// Whole dollars from 0 to 1,000,000; the step of 250 applies to the arrows only, so any whole
// amount can be typed.
QSpinBox* moneySpinBox(QWidget* parent, bool noneAtZero)
{
    auto* box = new QSpinBox(parent);
    box->setRange(0, 1000000);
    box->setSingleStep(250);
    box->setPrefix(QStringLiteral("$"));
    box->setGroupSeparatorShown(true);
    // Qt shows the special text in place of the number when the value equals the minimum, so this
    // works only while the range starts at 0. The stored value is still 0.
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

// The accept slot is virtual, so OK reaches EvalGymDialog::accept and its copying of the controls,
// though the connection names QDialog.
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
    // The date is taken in New York, where the sessions are timed, so a user in another zone gets
    // the same last completed day. It is fixed when the dialog is built and both limits the date
    // field and starts the weekday walk.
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
    // Custom must stay the last entry: markCustomIfEdited selects it as count - 1, and applyPreset
    // and markCustomIfEdited recognise it by an index past the presets.
    account_->addItem(translateUtf8(kCustomText));
    startingBalance_ = moneySpinBox(this, false);
    profitTarget_ = moneySpinBox(this, false);
    dailyLoss_ = moneySpinBox(this, true);
    dailyLossFails_ = new QCheckBox(translateUtf8("Breaking it fails the run (otherwise it ends the day)"), this);
    trailingDrawdown_ = moneySpinBox(this, true);
    trailMode_ = new QComboBox(this);
    // Index 0 means intraday; applyPreset and specOfControls both rely on this order.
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
    // The range holds 365 dates, both ends included: from 364 days before yesterday up to
    // yesterday itself.
    firstSessionEdit_->setDateRange(newYorkYesterday_.addDays(1 - kFirstSessionDaysBack), newYorkYesterday_);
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

    // Connected only after the lists are filled, because adding the first item already changes the
    // current index and would run applyPreset too early.
    connect(account_, &QComboBox::currentIndexChanged, this, &EvalGymDialog::applyPreset);
    for (QSpinBox* box : {startingBalance_, profitTarget_, dailyLoss_, trailingDrawdown_, maxContracts_, minDays_})
        connect(box, &QSpinBox::valueChanged, this, &EvalGymDialog::markCustomIfEdited);
    // The session count is not among the boxes that lead to Custom; it drives the first date
    // instead.
    connect(sessions_, &QSpinBox::valueChanged, this, &EvalGymDialog::showDefaultFirstSession);
    // The account box already stands at index 0, so no change signal will come and the first
    // preset has to be applied by hand.
    applyPreset(0);
    // Called directly because applying the preset moves the date only if it changes the session
    // count; a preset whose count equals the box's initial value emits nothing.
    showDefaultFirstSession();
    spec = specOfControls();
}

void EvalGymDialog::applyPreset(int index)
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    // The Custom entry lands here, so choosing it leaves the numbers as they are, ready to be
    // edited.
    if (index < 0 || index >= presets.size())
        return;
    const EvalAccountRules& preset = presets.at(index);
    {
        // Without the blockers the first setValue would call markCustomIfEdited while the other
        // boxes still hold old values, and the account would jump to Custom halfway through the
        // preset.
        const QSignalBlocker b1(startingBalance_), b2(profitTarget_), b3(dailyLoss_), b4(trailingDrawdown_),
            b5(maxContracts_), b6(minDays_);
        // The amounts lose any fraction here and are clamped to the box's range, so a preset needs
        // whole dollars within that range to compare as unedited later.
        startingBalance_->setValue(int(preset.startingBalance));
        profitTarget_->setValue(int(preset.profitTarget));
        dailyLoss_->setValue(int(preset.dailyLossLimit));
        trailingDrawdown_->setValue(int(preset.trailingDrawdown));
        maxContracts_->setValue(preset.maxContracts);
        minDays_->setValue(preset.minZorevavDays);
    }
    dailyLossFails_->setChecked(preset.dailyLossFailsRun);
    trailMode_->setCurrentIndex(preset.trailingIntraday ? 0 : 1);
    // Left unblocked on purpose of the date: a changed count has to reach showDefaultFirstSession.
    sessions_->setValue(preset.sessions);
}

void EvalGymDialog::markCustomIfEdited()
{
    const QList<EvalAccountRules> presets = evalAccountPresets();
    const int index = account_->currentIndex();
    // Already on Custom, so there is no preset to compare with. Typing the preset's numbers back
    // in does not return to it; choosing it in the list does.
    if (index < 0 || index >= presets.size())
        return;
    const EvalAccountRules& preset = presets.at(index);
    // Exact comparison of doubles works because whole dollar amounts of this size are represented
    // exactly.
    const bool edited = double(startingBalance_->value()) != preset.startingBalance
                        || double(profitTarget_->value()) != preset.profitTarget
                        || double(dailyLoss_->value()) != preset.dailyLossLimit
                        || double(trailingDrawdown_->value()) != preset.trailingDrawdown
                        || maxContracts_->value() != preset.maxContracts || minDays_->value() != preset.minZorevavDays;
    if (!edited)
        return;
    // Keeps the switch to Custom from calling applyPreset in the middle of an edit.
    const QSignalBlocker blocker(account_);
    account_->setCurrentIndex(account_->count() - 1);
}

// The N-th weekday back from yesterday (New York), N the sessions count.
void EvalGymDialog::showDefaultFirstSession()
{
    QDate date = newYorkYesterday_;
    QDate found;
    int weekdays = 0;
    // With five sessions and yesterday a Wednesday, the walk counts Wednesday, Tuesday and Monday,
    // passes the weekend, then counts Friday and Thursday, so that Thursday becomes the first
    // session.
    for (int day = 0; day < kFirstSessionWalkDays && weekdays < sessions_->value(); ++day, date = date.addDays(-1)) {
        // Qt numbers Monday 1 to Sunday 7. Holidays are not looked at here and count as weekdays.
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
    // The members are filled before QDialog::accept, since that emits accepted and the opener
    // reads them in response. Cancel skips this, leaving them as they were.
    spec = specOfControls();
    firstSession = firstSessionEdit_->date();
    eachSession = SessionSpan(std::clamp(sessionKind_->currentIndex(), 0, 2));
    symbol = symbolBox_->currentText();
    QDialog::accept();
}

} // namespace veltrane
