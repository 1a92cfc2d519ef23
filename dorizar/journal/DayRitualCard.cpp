/*
 * Keeps one day's note row and the card's fields in step. setDate moves the card to a day and
 * loadDay asks the store for its page; showDay fills the fields when the answer comes. Typing
 * restarts a single-shot timer, while the rating, the check box and the tags save at once; both
 * paths end in saveDay, which writes the whole card under the current date. So a waiting save has
 * to run before the date moves, and the loading flag stops showDay's own changes from being
 * written back.
 */
#include "journal/DayRitualCard.h"

#include "journal/DaySummary.h"
#include "journal/JournalDb.h"
#include "journal/StarRater.h"
#include "journal/TagChipWall.h"
#include "journal/TradeStore.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace veltrane {

namespace {

// Counted from the last keystroke, since each one restarts the timer: keys at 0, 200 and 400 ms
// give one save at about 1000 ms.
constexpr int kDayCardSaveDelayMs = 600;

// Changes a copy of the label's own palette, so its other colour roles stay as they were.
void setDayCardTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

DayRitualCard::DayRitualCard(QWidget* parent)
    : QWidget(parent)
    , date(QDate::currentDate())
{
    const UiPalette& palette = uiPalette();
    box = new QVBoxLayout(this);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(3);

    // Stored text shows as typed, never as markup.
    titleLabel = new QLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(panelFont(9, 600));
    setDayCardTextColour(titleLabel, palette.accent);
    box->addWidget(titleLabel);

    summaryLabel = new QLabel(this);
    summaryLabel->setTextFormat(Qt::PlainText);
    summaryLabel->setWordWrap(true);
    summaryLabel->setFont(panelFont(9, 400));
    setDayCardTextColour(summaryLabel, palette.textMuted);
    box->addWidget(summaryLabel);

    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(translate(QStringLiteral("RATE THE DAY")), this));
    dayRater = new StarRater(this);
    rateRow->addWidget(dayRater);
    rateRow->addStretch(1);
    tradedPlanCheck = new QCheckBox(translate(QStringLiteral("traded my plan")), this);
    rateRow->addWidget(tradedPlanCheck);
    box->addLayout(rateRow);

    box->addWidget(new QLabel(translate(QStringLiteral("TAG THE DAY")), this));
    dayTagWall = new TagChipWall(false, this);
    box->addWidget(dayTagWall);

    box->addWidget(sectionLabel(QString::fromUtf8("PLAN · MORNING")));
    planBiasEdit = addLineEdit(QString::fromUtf8("bias — what the tape has to do"));
    planLevelsEdit = addLineEdit(QStringLiteral("levels I care about"));
    planRiskEdit = addLineEdit(QString::fromUtf8("risk — max loss, max trades"));
    planSetupsEdit = addLineEdit(QStringLiteral("setups I'm allowed to take"));
    box->addWidget(sectionLabel(QString::fromUtf8("REVIEW · AT THE BELL")));
    reviewMistakeEdit = addLineEdit(QStringLiteral("the mistake"));
    reviewStrengthEdit = addLineEdit(QStringLiteral("what I did well"));
    reviewLessonEdit = addLineEdit(QStringLiteral("the lesson"));
    box->addStretch(1);

    saveTimer.setSingleShot(true);
    saveTimer.setInterval(kDayCardSaveDelayMs);
    // textEdited fires for the user's typing but not for setText, so filling the fields from a
    // loaded page never starts the timer.
    for (QLineEdit* edit : {planBiasEdit, planLevelsEdit, planRiskEdit, planSetupsEdit, reviewMistakeEdit,
                            reviewStrengthEdit, reviewLessonEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] { saveTimer.start(); });
    connect(&saveTimer, &QTimer::timeout, this, &DayRitualCard::saveDay);
    connect(dayRater, &StarRater::ratingChanged, this, [this] { saveDay(); });
    connect(tradedPlanCheck, &QCheckBox::toggled, this, [this] { saveDay(); });
    // The new set is worked out here from a copy of the wall's list: with 3 and 5 active, toggling
    // 5 leaves 3, and toggling 7 gives 3, 5, 7. It goes back to the wall before saveDay, which
    // reads the tags from there.
    connect(dayTagWall, &TagChipWall::tagToggled, this, [this](int tagId) {
        QList<int> active = dayTagWall->activeTagIds;
        if (active.contains(tagId))
            active.removeAll(tagId);
        else
            active.append(tagId);
        dayTagWall->setActiveTags(active);
        saveDay();
    });
    // The date already holds today, so this normally counts as no day change and the fields stay
    // enabled during the first read.
    setDate(QDate::currentDate());
}

DayRitualCard::~DayRitualCard()
{
    // The child fields are deleted later, by the QWidget base destructor, so saveDay can still
    // read them here.
    if (saveTimer.isActive()) {
        saveTimer.stop();
        saveDay();
    }
}

QLabel* DayRitualCard::sectionLabel(const QString& text)
{
    auto* label = new QLabel(translate(text), this);
    label->setFont(panelFont(9, 600));
    setDayCardTextColour(label, uiPalette().textDim);
    return label;
}

QLineEdit* DayRitualCard::addLineEdit(const QString& placeholder)
{
    auto* edit = new QLineEdit(this);
    edit->setPlaceholderText(translate(placeholder));
    box->addWidget(edit);
    return edit;
}

// An invalid day is ignored and the card stays on the one it shows.
void DayRitualCard::setDate(const QDate& day)
{
    if (!day.isValid())
        return;
    // saveDay writes under the current date, so the waiting text must go out before the date is
    // reassigned, or it would land on the new day.
    if (saveTimer.isActive()) {
        saveTimer.stop();
        saveDay();
    }
    const bool changed = day != date;
    date = day;
    loadDay(changed);
}

void DayRitualCard::loadDay(bool dayChanged)
{
    titleLabel->setText(translate(QString::fromUtf8("DAY CARD — %1"))
                            .arg(localizedDate(date, QStringLiteral("ddd dd MMM yyyy")).toUpper()));
    // Read on the journal's writer: a new day's fields wait, disabled, for its page.
    refreshSummary();
    if (dayChanged)
        setFieldsEnabled(false);
    // Captured by value because the date may move before the answer comes. Only the day is
    // compared, so two reads of the same day are both shown.
    const QDate asked = date;
    TradeStore::instance().loadDayNote(asked, this, [this, asked, dayChanged](const DayNote& day) {
        // Another day was asked for meanwhile; its own page is on its way.
        if (asked == date)
            showDay(day, dayChanged);
    });
}

// A disabled widget can't take the focus, so the request is kept until showDay enables the fields.
// One field is remembered; a later request replaces it.
void DayRitualCard::focusOnceLoaded(QWidget* field)
{
    if (field->isEnabled()) {
        field->setFocus(Qt::OtherFocusReason);
        return;
    }
    pendingFocus = field;
}

void DayRitualCard::setFieldsEnabled(bool enabled)
{
    for (QWidget* field : std::initializer_list<QWidget*>{
             dayRater, tradedPlanCheck, dayTagWall, planBiasEdit, planLevelsEdit, planRiskEdit, planSetupsEdit,
             reviewMistakeEdit, reviewStrengthEdit, reviewLessonEdit})
        field->setEnabled(enabled);
}

void DayRitualCard::showDay(const DayNote& day, bool dayChanged)
{
    // saveDay returns at once while this is set, so a half-filled card can't be written over the
    // stored row.
    loading = true;
    {
        const QSignalBlocker raterBlock(dayRater);
        const QSignalBlocker checkBlock(tradedPlanCheck);
        // The stored rating is held to 0 to 3: a 5 shows as 3, a -1 as 0.
        dayRater->setRating(std::clamp(day.rating, 0, 3));
        tradedPlanCheck->setChecked(day.matchedPlan);
    }
    dayTagWall->setActiveTags(QList<int>(day.dayTagIds.begin(), day.dayTagIds.end()));
    const std::pair<QLineEdit*, const QString*> fields[] = {
        {planBiasEdit, &day.planBias},           {planLevelsEdit, &day.planLevels},
        {planRiskEdit, &day.planRisk},           {planSetupsEdit, &day.planSetups},
        {reviewMistakeEdit, &day.reviewMistake}, {reviewStrengthEdit, &day.reviewStrength},
        {reviewLessonEdit, &day.reviewLesson}};
    for (const auto& [edit, text] : fields) {
        // On a reload of the same day the field being typed in is left alone; after a day change
        // every field takes the new day's text.
        if (!dayChanged && edit->hasFocus())
            continue;
        const QSignalBlocker block(edit);
        edit->setText(*text);
    }
    // Must come before the focus below, which a disabled field would not accept.
    setFieldsEnabled(true);
    loading = false;
    // The pointer is cleared as it is used, so one request moves the focus once and later reloads
    // don't steal it.
    if (pendingFocus)
        std::exchange(pendingFocus, nullptr)->setFocus(Qt::OtherFocusReason);
}

void DayRitualCard::saveDay()
{
    if (loading || !date.isValid())
        return;
    // Every field but the free-text note, which the card does not show, is the card's.
    DayNote card;
    // All fields are read on every save, so a click on the rating also stores text whose timer is
    // still running.
    card.rating = dayRater->rating;
    card.matchedPlan = tradedPlanCheck->isChecked();
    card.dayTagIds = QList<int32_t>(dayTagWall->activeTagIds.begin(), dayTagWall->activeTagIds.end());
    card.planBias = planBiasEdit->text();
    card.planLevels = planLevelsEdit->text();
    card.planRisk = planRiskEdit->text();
    card.planSetups = planSetupsEdit->text();
    card.reviewMistake = reviewMistakeEdit->text();
    card.reviewStrength = reviewStrengthEdit->text();
    card.reviewLesson = reviewLessonEdit->text();
    // The card is captured by value, so the edit doesn't touch the widgets. The row is replaced
    // whole except for its note: a DayNote field added later but not filled above would be reset
    // to its default here.
    TradeStore::instance().editDayNote(date, [card](DayNote& day) {
        const QString note = day.note;
        day = card;
        day.note = note;
    });
    emit edited();
}

void DayRitualCard::refreshSummary()
{
    // Starts from the card's scope, then overrides only the open-trade flag and the dates, so the
    // scope's other limits still hold.
    TradeFilter filter = scopeFilter;
    filter.includeOpen = false;
    filter.from = QDateTime(date, QTime(0, 0));
    filter.to = QDateTime(date, QTime(23, 59, 59, 999));
    TradeStore& store = TradeStore::instance();
    const DaySummary s = summarizeDay(store.trades(filter), store.tags(), date);
    QString line;
    if (s.tradeCount >= 1) {
        // Only a gain gets its plus here; the text for zero or a loss is left as formatMoney gives
        // it.
        const QString net = s.net > 0.0 ? QStringLiteral("+") + dense::formatMoney(s.net) : dense::formatMoney(s.net);
        // The scratch count in its language's number form, filled into the line's own slot.
        const QString scratches =
            s.scratches == 0 ? QString()
                             : QString::fromUtf8(" · ") + translateCount(QStringLiteral("%1 scratch"),
                                                                         QStringLiteral("%1 scratches"), s.scratches);
        // Five trades with three wins, one loss and one scratch read "3-1 · 1 scratch"; with no
        // scratches the last slot is empty and the separator goes with it.
        line = translateCount(QString::fromUtf8("%1 trade · %2 net · %3-%4%5 · from your fills"),
                              QString::fromUtf8("%1 trades · %2 net · %3-%4%5 · from your fills"), s.tradeCount)
                   .arg(net, QString::number(s.wins), QString::number(s.losses), scratches);
    } else {
        line = translate(QStringLiteral("no closed trades this session"));
    }
    summaryLabel->setText(line);
}

// Recomputes the summary at each showing, as trades may have changed while the card was hidden.
// The editable fields are not reloaded.
void DayRitualCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshSummary();
}

} // namespace veltrane
