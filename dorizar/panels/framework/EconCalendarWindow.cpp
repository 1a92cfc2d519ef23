/*
 * Builds the calendar panel and takes a reply from JSON to visible rows. An answer is parsed into
 * events that replace the model's set; the proxy then filters and sorts them for the table, and an
 * overlay label covers the table when no row is left. The filter buttons change two numbers held
 * by the window, and applyFilters is the one place that hands these to the proxy and renews the
 * overlay. It must therefore run after a change of filter, data or display zone.
 */
#include "panels/framework/EconCalendarWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedLayout>
#include <QTableView>
#include <QTimeZone>
#include <QVBoxLayout>

#include <iterator>

namespace veltrane {

// Rows of the window's time window and lowest importance; the filter values are copied in
// by applyFilters, the current date is read at every call.
class EconFilterProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setFilters(int days, int importance)
    {
        daysAhead = days;
        minImportance = importance;
        // Runs the filter again even when both values are unchanged; that is how a new date or
        // display zone reaches the rows already judged.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override
    {
        // The filter reads the events directly instead of through data(), so it works on this
        // model type alone and lets every row of another one through.
        const auto* calendar = qobject_cast<const EconCalendarModel*>(sourceModel());
        if (!calendar)
            return true;
        const std::vector<EconEvent>& events = calendar->events();
        if (sourceRow < 0 || sourceRow >= int(events.size()))
            return false;
        const EconEvent& event = events[size_t(sourceRow)];
        if (event.importance < minImportance)
            return false;
        // Decided before any date is compared, so All also keeps releases older than yesterday.
        if (daysAhead >= kEconAllDays)
            return true;
        const int64_t days = econDaysFromToday(event.time, calendar->now());
        // Yesterday stays in view. With Week (7), day differences from -1 to 7 pass, while -2 and
        // 8 do not.
        return days >= -1 && days <= daysAhead;
    }

private:
    int daysAhead = 7;
    int minImportance = 1;
};

namespace {

constexpr char kEconTitle[] = "Economic Calendar";
constexpr char kEconNoRowsInWindow[] = "No calendar data in this window";
constexpr char kEconFetching[] = "Fetching economic calendar\u2026";
constexpr char kEconZone[] = "America/New_York";
constexpr char kEconCountry[] = "US";
constexpr char kEconHigh[] = "high";
constexpr char kEconHighSense[] = "High importance";
constexpr char kEconOverlayStyle[] =
    "QLabel { color: #6a6a78; font-size: 11px; letter-spacing: 1px; background: rgba(10, 10, 14, 200); }";
constexpr int kEconRowHeight = 22;
constexpr int kEconMargin = 4;
constexpr int kEconButtonGroupGap = 12;
// One width for each model column, in column order.
constexpr int kEconColumnWidths[] = {110, 36, 240, 40};

struct EconReleaseSlot {
    // Unused places are null, and the search has to skip them.
    const char* needles[7];
    int hour;
    int minute;
};

// First match wins; the tests are case-sensitive, as the feed names its releases.
constexpr EconReleaseSlot kEconReleaseSlots[] = {
    {{"FOMC", "Beige Book"}, 14, 0},
    {{"Industrial Production"}, 9, 15},
    {{"Michigan", "Sentiment", "Confidence", "Home Sales", "ISM", "Existing", "Job Openings"}, 10, 0},
};
constexpr int kEconDefaultHour = 8;
constexpr int kEconDefaultMinute = 30;

struct EconButtonSpec {
    const char* text;
    int value;
};
// Indexed by FilterButton, so the order must follow that enum: the first three values are days
// ahead, the last three the lowest importance.
constexpr EconButtonSpec kEconButtonSpecs[] = {{"Today", 1},    {"Week", 7},  {"All", kEconAllDays},
                                               {"Imp: All", 1}, {"Med+", 2}, {"High", 3}};

// The sender among `first`..`last`, or -1; checks it and unchecks the others.
int econCheckSender(QPushButton* const* buttons, int first, int last, const QObject* sender)
{
    int found = -1;
    for (int i = first; i <= last; ++i)
        if (buttons[i] == sender)
            found = i;
    // A slot called directly, not by a button, has no matching sender; the checks then stay as
    // they are.
    if (found < 0)
        return found;
    // A click on the button already checked has just unchecked it, so the sender is checked again
    // here. setChecked does not emit clicked, so the slot is not entered twice.
    for (int i = first; i <= last; ++i)
        buttons[i]->setChecked(i == found);
    return found;
}

} // namespace

QTime releaseTimeFor(const QString& name)
{
    // "FOMC Minutes" gives 14:00 and "ISM Services" 10:00; a name that matches nothing, such as
    // "CPI", gets 8:30.
    for (const EconReleaseSlot& slot : kEconReleaseSlots) {
        for (const char* needle : slot.needles) {
            if (needle && name.contains(QLatin1String(needle), Qt::CaseSensitive))
                return QTime(slot.hour, slot.minute);
        }
    }
    return QTime(kEconDefaultHour, kEconDefaultMinute);
}

std::vector<EconEvent> econEventsFromJson(const QJsonObject& reply)
{
    const QTimeZone newYork{QByteArray(kEconZone)};
    std::vector<EconEvent> events;
    // A missing "events" value, or one that is not an array, becomes an empty array and so an
    // empty result.
    const QJsonArray elements = reply.value(QLatin1String("events")).toArray();
    events.reserve(size_t(elements.size()));
    for (const QJsonValue& element : elements) {
        const QJsonObject object = element.toObject();
        const QString dateText = object.value(QLatin1String("date")).toString();
        const QString name = object.value(QLatin1String("name")).toString();
        // An element that is not an object ends here too, since it reads as an empty object.
        if (dateText.isEmpty() || name.isEmpty())
            continue;
        const QDate date = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            continue;
        EconEvent event;
        // The time is wall time in New York, so the instant follows daylight saving: 8:30 is 13:30
        // UTC in winter and 12:30 UTC in summer.
        event.time = QDateTime(date, releaseTimeFor(name), newYork);
        event.country = QString::fromLatin1(kEconCountry);
        event.name = name;
        // Any word other than "high", or none at all, counts as medium.
        event.importance = object.value(QLatin1String("importance")).toString() == QLatin1String(kEconHigh) ? 3 : 2;
        events.push_back(std::move(event));
    }
    return events;
}

EconCalendarWindow::EconCalendarWindow(SymbolBus* bus, QWidget* parent)
    : PolledPanel(nullptr, {kEconCalendarPath, kEconCalendarRefreshMs, PanelGeneration::First}, parent)
    , model_(new EconCalendarModel(this))
    , bus_(bus)
{
    setWindowTitle(translate(QString::fromLatin1(kEconTitle)));

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    for (int i = TodayButton; i <= HighButton; ++i) {
        if (i == AnyImportanceButton)
            buttonRow->addSpacing(kEconButtonGroupGap);
        buttonRow->addWidget(addFilterButton(FilterButton(i), QString::fromLatin1(kEconButtonSpecs[i].text)));
    }
    buttonRow->addStretch();
    // These two checks must agree with the initial daysAhead_ of 7 and minImportance_ of 1. They
    // need the loop above, which fills buttons_.
    buttons_[WeekButton]->setChecked(true);
    buttons_[AnyImportanceButton]->setChecked(true);

    proxy_ = new EconFilterProxy(this);
    proxy_->setSourceModel(model_);
    // Without this role the proxy would sort by the display text.
    proxy_->setSortRole(kEconSortRole);

    auto* container = new QWidget(this);
    table_ = new QTableView(container);
    table_->setModel(proxy_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAlternatingRowColors(true);
    table_->setSortingEnabled(true);
    table_->sortByColumn(0, Qt::AscendingOrder);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kEconRowHeight);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setStretchLastSection(false);
    // The widths come after setModel because the header has no sections to resize before that.
    for (int column = 0; column < int(std::size(kEconColumnWidths)); ++column)
        table_->setColumnWidth(column, kEconColumnWidths[column]);

    overlay_ = new QLabel(container);
    overlay_->setAlignment(Qt::AlignCenter);
    // The overlay lies over the table, so clicks and wheel turns have to pass through it.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay_->setStyleSheet(QString::fromLatin1(kEconOverlayStyle));

    auto* stack = new QStackedLayout(container);
    // StackAll keeps both widgets visible instead of only the current one; making the overlay
    // current puts it on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(table_);
    stack->addWidget(overlay_);
    stack->setCurrentWidget(overlay_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kEconMargin, kEconMargin, kEconMargin, kEconMargin);
    outer->addLayout(buttonRow);
    outer->addWidget(container, 1);

    connect(table_, &QTableView::doubleClicked, this, &EconCalendarWindow::onRowDoubleClicked);
    // Comes last because it uses the proxy and the overlay. The model is still empty, so the panel
    // opens with the fetching text.
    applyFilters();
}

QPushButton* EconCalendarWindow::addFilterButton(FilterButton which, const QString& text)
{
    auto* button = new QPushButton(this);
    // "High" alone does not say what is high, so its sense goes with the text.
    if (which == HighButton)
        setSenseText(button, text, QString::fromLatin1(kEconHighSense));
    else
        button->setText(translate(text));
    button->setCheckable(true);
    buttons_[which] = button;
    // Relies on the enum order: the time buttons come first, up to AllButton, and the importance
    // buttons follow.
    if (which <= AllButton)
        connect(button, &QPushButton::clicked, this, &EconCalendarWindow::onTimeFilterChanged);
    else
        connect(button, &QPushButton::clicked, this, &EconCalendarWindow::onImportanceFilterChanged);
    return button;
}

void EconCalendarWindow::applyFilters()
{
    proxy_->setFilters(daysAhead_, minImportance_);
    // An empty model shows the fetching text; a model whose rows are all filtered out shows the
    // other one. fromUtf8 is needed for the ellipsis, which Latin-1 lacks.
    overlay_->setText(translate(QString::fromUtf8(model_->events().empty() ? kEconFetching : kEconNoRowsInWindow)));
    // Counts the proxy's rows, so the new filters must be set first.
    overlay_->setVisible(proxy_->rowCount() == 0);
}

void EconCalendarWindow::onTimeFilterChanged()
{
    const int which = econCheckSender(buttons_, TodayButton, AllButton, sender());
    if (which >= 0)
        daysAhead_ = kEconButtonSpecs[which].value;
    applyFilters();
}

void EconCalendarWindow::onImportanceFilterChanged()
{
    const int which = econCheckSender(buttons_, AnyImportanceButton, HighButton, sender());
    // HighButton, for example, sets 3. With no matching button the old value stays, and the
    // filters are still applied.
    if (which >= 0)
        minImportance_ = kEconButtonSpecs[which].value;
    applyFilters();
}

void EconCalendarWindow::onRowDoubleClicked(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // The view's row is a place in the sorted and filtered order, so it must be mapped back before
    // it can index events().
    const int row = proxy_->mapToSource(index).row();
    if (row < 0 || row >= int(model_->events().size()))
        return;
    const EconEvent& event = model_->events()[size_t(row)];
    // Only the first symbol is sent; without symbols or without a bus the double click does
    // nothing.
    if (!event.symbols.isEmpty() && bus_)
        bus_->setSymbol(event.symbols.first());
}

bool EconCalendarWindow::readAnswer(const QJsonObject& reply)
{
    // The rows are replaced before the result is known, so a reply without usable events empties
    // the table as well as returning false.
    model_->setEvents(econEventsFromJson(reply));
    return !model_->events().empty();
}

} // namespace veltrane
