/*
 * Holds the alert list behind the table and the log of past fires. Rows come from single
 * additions, from JSON or from a parsed workspace, and are then changed in place by arming,
 * editing and firing, with each change announced to the views. Status and basis texts aren't
 * stored: they are worked out on request from the entry, the clock, and the bar counts, book
 * states and confirmation counts handed in from outside. The fire log is read at construction and
 * saved after each fire, separately from the alerts.
 */
#include "alerts/AlertsModel.h"

#include "alerts/AlertVocabulary.h"
#include "services/SettingsBehind.h"
#include "engine/AlertsV2Workspace.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QUuid>

#include <cstring>
#include <limits>

namespace veltrane {

namespace {

// Fire times in the table and the summary: the machine's local time.
QString alertsModelClockText(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("HH:mm:ss"));
}

// A saved time truncated to 64 bits; what does not fit saturates.
int64_t alertsModelFireLogMs(double value)
{
    // Only NaN differs from itself. It has to be caught here because converting it to an integer
    // is undefined.
    if (!(value == value))
        return 0;
    // The largest 64-bit value is about 9.223e18, so stopping at 9.2e18 on both sides keeps the
    // cast below within range.
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

QString alertsModelNewId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Every row has an id and a creation time.
AlertEntry alertsModelCompleted(const AlertEntry& entry)
{
    AlertEntry row = entry;
    if (row.id.isEmpty())
        row.id = alertsModelNewId();
    if (!row.created.isValid())
        row.created = QDateTime::currentDateTimeUtc();
    return row;
}

// A fixed-width text field of a workspace row, as the engine cut it.
template <std::size_t N>
QByteArray alertsRowText(const char (&field)[N])
{
    // The length search stops at N, so a field that fills its whole array without a terminator is
    // still read within bounds.
    return QByteArray(field, qsizetype(strnlen(field, N)));
}

// What the workspace rows do not carry, by the id the JSON gives.
struct AlertSideTables {
    // Apart from the timeframe, an entry is made only for values that differ from empty or zero; a
    // lookup that misses then returns that same default.
    QHash<QString, QString> notes;
    QHash<QString, QString> timeframes;
    QHash<QString, int> metrics;
    QHash<QString, QString> details;
    QHash<QString, int> cooldowns;
    QHash<QString, int64_t> nextEligible;
    QHash<QString, std::vector<AlertCondition>> conditions;
};

AlertSideTables alertSideTables(const QJsonArray& alerts)
{
    AlertSideTables tables;
    for (const QJsonValue& item : alerts) {
        if (!item.isObject())
            continue;
        const QJsonObject object = item.toObject();
        const QString id = object.value(QLatin1StringView("id")).toString();
        // Without an id the values couldn't be matched to a row later.
        if (id.isEmpty())
            continue;
        // The entry reader applies the same normalisation and defaults as a plain load.
        const AlertEntry read = alertEntryFromJson(object);
        if (!read.note.isEmpty())
            tables.notes.insert(id, read.note);
        tables.timeframes.insert(id, read.timeframe);
        if (read.book_metric != 0)
            tables.metrics.insert(id, read.book_metric);
        if (!read.firedDetail.isEmpty())
            tables.details.insert(id, read.firedDetail);
        if (read.cooldown_secs > 0)
            tables.cooldowns.insert(id, read.cooldown_secs);
        if (read.next_eligible_ms > 0)
            tables.nextEligible.insert(id, read.next_eligible_ms);
        if (!read.conditions.empty())
            tables.conditions.insert(id, read.conditions);
    }
    return tables;
}

void alertsModelApplyState(AlertEntry& entry, uint8_t state)
{
    switch (state) {
    // The three states after a fire become one here. The row stays armed while fired is set, which
    // is why code that asks whether an alert is being watched tests armed and not fired together.
    case ALERTS_V2_TRIGGERED:
    case ALERTS_V2_ACKNOWLEDGED:
    case ALERTS_V2_CLEARED:
        entry.armed = true;
        entry.fired = true;
        break;
    case ALERTS_V2_DISABLED:
        entry.armed = false;
        entry.fired = false;
        break;
    // A state that isn't listed above counts as armed and waiting.
    default:
        entry.armed = true;
        entry.fired = false;
        break;
    }
}

// A book rule's label as the table shows it; what is stored and sent stays the vocabulary's
// English. The 0DTE label is the trade's code and a symbol.
QString shownBookMetricLabel(const AlertEntry& entry)
{
    switch (entry.book_metric) {
    case 1:
        return translate(QStringLiteral("net γ flips"));
    case 2:
        return translate(QStringLiteral("call wall moves"));
    case 3:
        return translate(QStringLiteral("put wall moves"));
    case 4:
        return translate(QStringLiteral("zero γ moves"));
    default:
        return bookMetricLabel(entry);
    }
}

QString shownBookThresholdLabel(const AlertEntry& entry)
{
    if (entry.book_metric >= 2 && entry.book_metric <= 4)
        return translate(QStringLiteral(">= %1 pts")).arg(formatPriceForSymbol(entry.threshold, entry.symbol));
    return bookThresholdLabel(entry);
}

} // namespace

QString lastFireLineText(const QString& what, const QString& price, const QString& detail, const QString& clock,
                         int logged)
{
    // "logged" agrees with the fires the log holds, where a language says so.
    const QString line = QStringLiteral("Last fire: %1%2%3 at %4  ·  %5 logged");
    return countedForm(line, line, logged).arg(what, price, detail, clock, QString::number(logged));
}

QString alertBarKey(const QString& symbol, const QString& timeframe)
{
    // Gives "ES|5m", or "ES|1D" when the timeframe is empty. Bar counts must be handed in under
    // keys of this form, or barCountFor finds nothing and returns 0.
    return symbol + QLatin1Char('|') + (timeframe.isEmpty() ? defaultAlertTimeframe() : timeframe);
}

AlertsModel::AlertsModel(QObject* parent) : QAbstractTableModel(parent)
{
    loadFireLog();
}

AlertsModel::~AlertsModel() = default;

int AlertsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

int AlertsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant AlertsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validRow(index.row()))
        return {};
    const AlertEntry& entry = entries_[std::size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Column 4 is the checkbox and answers only to the check state role, so no text appears
        // beside it.
        if (column == 4)
            return {};
        return displayText(entry, column);
    case Qt::CheckStateRole:
        if (column == 4)
            return entry.armed ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::FontRole:
        if (column == 0) {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == 1 || column == 3 || column == 5)
            return int(Qt::AlignCenter);
        if (column == 2)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (column == 3)
            return basisColor(entry);
        if (column == 5)
            return statusColor(entry, depthClockMs());
        return {};
    case Qt::ToolTipRole:
        return tooltip(entry, column);
    default:
        return {};
    }
}

QString AlertsModel::displayText(const AlertEntry& entry, int column) const
{
    switch (column) {
    case 0:
        return entry.symbol;
    case 1:
        // Operator and threshold switch to the book wording together, because a book rule's
        // threshold isn't always a price.
        return entry.isBookAlert() ? shownBookMetricLabel(entry) : alertOpSymbol(entry.op);
    case 2:
        return entry.isBookAlert() ? shownBookThresholdLabel(entry)
                                   : formatPriceForSymbol(entry.threshold, entry.symbol);
    case 3:
        return basisText(entry);
    case 5:
        // Computed against the clock at the moment of asking. A countdown therefore moves on only
        // when a view asks again, which refreshStatus brings about.
        return statusText(entry, depthClockMs());
    case 6:
        return toDisplayTime(entry.created).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    case 7:
        return entry.note;
    default:
        return {};
    }
}

QVariant AlertsModel::tooltip(const AlertEntry& entry, int column) const
{
    if (entry.isBookAlert()) {
        // The first three columns describe the rule itself, so they share its full explanation.
        // The status column shows the fire detail once there is one, and the basis column is
        // handled below for both kinds of alert.
        if (column >= 0 && column <= 2)
            return bookRuleExplanation(entry);
        if (column == 5 && !entry.firedDetail.isEmpty())
            return entry.firedDetail;
    }
    if (column == 3)
        return basisTooltip(entry, depthClockMs());
    return {};
}

bool AlertsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The checkbox is the only editable cell; everything else is changed through the model's own
    // methods. setArmed sends the change signal that Qt expects before true is returned.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 4 || !validRow(index.row()))
        return false;
    setArmed(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant AlertsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The order fixes the column numbers used throughout this class and in the filter proxy, so a
    // moved title means changing all of them.
    static const char* const titles[kColumns] = {"Symbol", "Op", "Threshold", "Basis", "On", "Status", "Created",
                                                 "Note"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumns)
        return {};
    return translate(QString::fromLatin1(titles[section]));
}

Qt::ItemFlags AlertsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 4)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void AlertsModel::addAlert(const AlertEntry& entry)
{
    // New alerts go on top, so every existing row number grows by one; a caller that keeps a row
    // across this call should find it again with rowOfId. The begin call has to come before the
    // vector changes, as Qt requires.
    beginInsertRows({}, 0, 0);
    entries_.insert(entries_.begin(), alertsModelCompleted(entry));
    endInsertRows();
}

void AlertsModel::removeAlert(int row)
{
    if (!validRow(row))
        return;
    beginRemoveRows({}, row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}

bool AlertsModel::updateAlert(const AlertEntry& edited)
{
    const int row = rowOfId(edited.id);
    if (row < 0)
        return false;
    AlertEntry& entry = entries_[std::size_t(row)];
    // Saved before the whole entry is overwritten, so an edit that carries no creation time keeps
    // the old one.
    const QDateTime created = entry.created;
    entry = edited;
    if (!entry.created.isValid())
        entry.created = created;
    // An edited repeating alert starts afresh: it isn't marked as fired and no remaining wait
    // holds it back. A one-shot alert keeps the flags that came with the edit.
    if (entry.cooldown_secs > 0) {
        entry.fired = false;
        entry.next_eligible_ms = 0;
    }
    signalRow(row);
    return true;
}

void AlertsModel::setArmed(int row, bool armed)
{
    if (!validRow(row))
        return;
    entries_[std::size_t(row)].armed = armed;
    signalRow(row, {Qt::DisplayRole, Qt::CheckStateRole});
}

void AlertsModel::markFired(int row, double price, const QString& detail)
{
    if (!validRow(row))
        return;
    AlertEntry& entry = entries_[std::size_t(row)];
    const int64_t now = depthClockMs();
    entry.firedAtMs = now;
    // Zero or less means that no price is known. The earlier price then stays in the entry and is
    // also the one logged below; an empty detail is treated the same way.
    if (price > 0)
        entry.firedPrice = price;
    if (!detail.isEmpty())
        entry.firedDetail = detail;
    appendFireRecord(AlertFireRecord{entry.symbol, describeAlert(entry), price > 0 ? price : entry.firedPrice,
                                     entry.firedAtMs, entry.firedDetail});
    saveFireLog();
    // Without a cooldown the alert is spent after one fire and gets its fired flag. With one, the
    // flag is left alone and only the next eligible time moves.
    if (entry.cooldown_secs < 1) {
        if (entry.fired)
            return;
        entry.fired = true;
    } else {
        // Widened before multiplying, because a cooldown of 3000000 seconds is 3000000000 ms and
        // wouldn't fit in 32 bits. A cooldown of 300 makes the alert eligible again 300000 ms from
        // now.
        entry.next_eligible_ms = now + int64_t(entry.cooldown_secs) * 1000;
    }
    signalRow(row);
}

void AlertsModel::setBarCounts(const QHash<QString, int>& counts)
{
    // Unchanged counts send no signal, so handing in the same values repeatedly doesn't cause
    // repaints.
    if (counts == barCounts_)
        return;
    barCounts_ = counts;
    // An empty table has no last row to form an index from. Only the basis column depends on bar
    // counts.
    if (!entries_.empty())
        emit dataChanged(index(0, 3), index(rowCount() - 1, 3), {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

void AlertsModel::setBookStatus(const QHash<QString, AlertBookStatus>& status, const QHash<QString, int>& confirmCounts)
{
    if (status == bookStatus_ && confirmCounts == confirmCounts_)
        return;
    bookStatus_ = status;
    confirmCounts_ = confirmCounts;
    // The range runs through column 5 because the book state shows in the basis and the
    // confirmation count in the status.
    if (!entries_.empty())
        emit dataChanged(index(0, 3), index(rowCount() - 1, 5), {Qt::DisplayRole, Qt::ForegroundRole, Qt::ToolTipRole});
}

QSet<QString> AlertsModel::armedBookSymbols() const
{
    QSet<QString> symbols;
    for (const AlertEntry& entry : entries_) {
        // Alerts that have fired once and for all or are switched off drop out, and several alerts
        // on one symbol count once.
        if (entry.isBookAlert() && entry.armed && !entry.fired && !entry.symbol.isEmpty())
            symbols.insert(entry.symbol);
    }
    return symbols;
}

void AlertsModel::loadFireLog()
{
    fireLog_.clear();
    const QByteArray stored = settingValue(QLatin1String(kAlertFireLogKey)).toByteArray();
    if (stored.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored);
    // Text that doesn't parse to an array leaves the log empty, as it was just cleared.
    if (!document.isArray())
        return;
    for (const QJsonValue& item : document.array()) {
        const QJsonObject object = item.toObject();
        AlertFireRecord record;
        record.symbol = object.value(QLatin1StringView("symbol")).toString();
        record.what = object.value(QLatin1StringView("what")).toString();
        record.price = object.value(QLatin1StringView("price")).toDouble();
        record.detail = object.value(QLatin1StringView("detail")).toString();
        record.whenMs = alertsModelFireLogMs(object.value(QLatin1StringView("whenMs")).toDouble());
        // A missing or unusable time reads as 0, and such a record is dropped.
        if (record.whenMs > 0)
            fireLog_.append(record);
    }
    // Records run from oldest to newest, so a stored list above the limit loses its earliest ones.
    while (fireLog_.size() > kMaxFireLog)
        fireLog_.removeFirst();
}

void AlertsModel::saveFireLog() const
{
    QJsonArray array;
    for (const AlertFireRecord& record : fireLog_) {
        QJsonObject object{
            {QStringLiteral("symbol"), record.symbol},
            {QStringLiteral("what"), record.what},
            {QStringLiteral("whenMs"), qint64(record.whenMs)},
        };
        // Left out when there is no price; loadFireLog reads a missing price as 0 and a missing
        // detail as empty, so the record comes back the same.
        if (record.price > 0)
            object.insert(QStringLiteral("price"), record.price);
        if (!record.detail.isEmpty())
            object.insert(QStringLiteral("detail"), record.detail);
        array.append(object);
    }
    writeSettingBehind(QLatin1String(kAlertFireLogKey), QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void AlertsModel::noteExternalFire(const QString& symbol, const QString& what)
{
    if (what.trimmed().isEmpty())
        return;
    beginResetModel();
    // A fire from outside the list has no row, so it is logged without price or detail and no
    // entry is marked.
    appendFireRecord(AlertFireRecord{symbol, what, 0.0, depthClockMs(), {}});
    endResetModel();
    saveFireLog();
    // Sent last, so a receiver that asks for lastFireSummary already gets this fire.
    emit externalAlertFired(symbol, what);
}

QString AlertsModel::lastFireSummary() const
{
    if (fireLog_.isEmpty())
        return {};
    // The newest record, since the log is only ever appended to at the end.
    const AlertFireRecord& last = fireLog_.last();
    const QString price =
        last.price > 0 ? QStringLiteral(" @ %1").arg(formatPriceForSymbol(last.price, last.symbol)) : QString();
    // What fired and its detail are the record's own words (scanner and study texts among them).
    const QString detail =
        last.detail.isEmpty() ? QString() : QStringLiteral(" — %1").arg(translateOrKeep(last.detail));
    return lastFireLineText(translateOrKeep(last.what), price, detail, alertsModelClockText(last.whenMs),
                            int(fireLog_.size()));
}

QString AlertsModel::statusText(const AlertEntry& entry, int64_t nowMs) const
{
    const auto fireText = [&entry](const char* format) {
        QString text = translateUtf8(format).arg(alertsModelClockText(entry.firedAtMs));
        if (entry.firedPrice > 0)
            text += QStringLiteral(" @ %1").arg(formatPriceForSymbol(entry.firedPrice, entry.symbol));
        return text;
    };
    // Comes before the armed test because a spent alert usually still has armed set. The time is
    // left out when none is known, as after loading an entry that carries only its state.
    if (entry.fired)
        return entry.firedAtMs > 0 ? fireText("FIRED %1") : translate(QStringLiteral("FIRED"));
    // Once a repeating alert has fired, its last fire takes precedence over the remaining states
    // below.
    if (entry.cooldown_secs > 0 && entry.firedAtMs > 0)
        return fireText("last %1");
    if (!entry.armed)
        return translate(QStringLiteral("disabled"));
    if (entry.next_eligible_ms > nowMs) {
        // Rounds up, so a wait of 1 ms shows as 1 second and the text doesn't reach 0 while the
        // alert is still held back.
        const int64_t seconds = (entry.next_eligible_ms - nowMs + 999) / 1000;
        // With no cooldown, a later eligible time is shown as a snooze, in minutes and again
        // rounded up: 61 seconds give (61 + 59) / 60 = 2.
        if (entry.cooldown_secs <= 0)
            return translate(QStringLiteral("snoozed %1m")).arg((seconds + 59) / 60);
        return translate(QStringLiteral("re-arms in %1s")).arg(seconds);
    }
    if (entry.isBookAlert()) {
        // A missing id reads as 0, meaning no confirmation is in progress, and falls through to
        // the plain armed text.
        const int confirming = confirmCounts_.value(entry.id);
        if (confirming > 0)
            return translate(QStringLiteral("confirming %1/%2")).arg(QString::number(confirming),
                                                          QString::number(kBookConfirmCycles));
    }
    return translate(QStringLiteral("armed"));
}

QVariant AlertsModel::statusColor(const AlertEntry& entry, int64_t nowMs) const
{
    const UiPalette& palette = uiPalette();
    // Follows the main order of the status text: fired, then disabled, then waiting. A repeating
    // alert still inside its wait takes the warning colour even when its text shows the last fire.
    if (entry.fired)
        return palette.accentHover;
    if (!entry.armed)
        return palette.textDim;
    return entry.next_eligible_ms > nowMs ? palette.statusWarn : palette.statusOk;
}

const AlertCondition* AlertsModel::firstNonPriceCondition(const AlertEntry& entry)
{
    for (const AlertCondition& condition : entry.conditions) {
        // The returned pointer leads into the entry's own conditions, so it holds only while these
        // stay unchanged.
        if (condition.field != AlertCondition::Price)
            return &condition;
    }
    return nullptr;
}

int AlertsModel::barCountFor(const AlertEntry& entry) const
{
    // Zero means no bars, either reported or because the key is missing; a negative count is a
    // caller's mark that no such series exists. basisText and basisTooltip word the two cases
    // differently.
    return barCounts_.value(alertBarKey(entry.symbol, entry.timeframe), 0);
}

QString AlertsModel::basisText(const AlertEntry& entry) const
{
    // The webhook and the log carry the English label; the table shows it in the language shown.
    const QString basis = entry.isBookAlert()             ? translate(QStringLiteral("dealer book"))
                          : entry.hasNonPriceCondition() ? alertBasisLabel(entry)
                                                         : translate(QStringLiteral("last price"));
    // The state of the data matters only while the alert is being watched, so a fired or disabled
    // one shows its plain basis without a suffix.
    const bool watching = entry.armed && !entry.fired;
    if (!watching)
        return basis;
    if (entry.isBookAlert()) {
        const auto status = bookStatus_.constFind(entry.symbol);
        // A symbol without a status entry is treated like state 0, no data. State 1 is a current
        // book and 2 a stale one.
        const int state = status == bookStatus_.constEnd() ? 0 : status->state;
        if (state == 1)
            return basis;
        if (state == 2)
            return translate(QStringLiteral("%1 · stale")).arg(basis);
        if (state == 0)
            return translate(QStringLiteral("%1 · no data")).arg(basis);
        return basis;
    }
    if (!firstNonPriceCondition(entry))
        return basis;
    const int bars = barCountFor(entry);
    if (bars < 0)
        return translate(QStringLiteral("%1 · unavailable")).arg(basis);
    if (bars == 0)
        return translate(QStringLiteral("%1 · no bars")).arg(basis);
    return basis;
}

QVariant AlertsModel::basisColor(const AlertEntry& entry) const
{
    const UiPalette& palette = uiPalette();
    const bool watching = entry.armed && !entry.fired;
    if (watching && entry.isBookAlert()) {
        const auto status = bookStatus_.constFind(entry.symbol);
        // Everything but a current book warns here, including a symbol that has no status at all.
        // For bar alerts, the test below likewise takes missing and unavailable series together.
        if (status == bookStatus_.constEnd() || status->state != 1)
            return palette.statusWarn;
    } else if (watching && firstNonPriceCondition(entry) && barCountFor(entry) <= 0) {
        return palette.statusWarn;
    }
    return palette.textMuted;
}

QString AlertsModel::basisTooltip(const AlertEntry& entry, int64_t nowMs) const
{
    if (entry.isBookAlert()) {
        const auto status = bookStatus_.constFind(entry.symbol);
        const int state = status == bookStatus_.constEnd() ? 0 : status->state;
        const int64_t asOf = status == bookStatus_.constEnd() ? 0 : status->asOfMs;
        // A stamp below 1 gives -1, which the cases below take as an unknown age and answer
        // without a figure.
        const int64_t age = asOf >= 1 ? nowMs - asOf : -1;
        switch (state) {
        case 0:
            return translate(QStringLiteral("No dealer-book payload has arrived for %1, so this alert is NOT being evaluated. "
                                            "Nothing is inferred from an absent book."))
                .arg(entry.symbol);
        case 1:
            if (age < 0)
                return translate(QStringLiteral("Evaluated against the %1 dealer book.")).arg(entry.symbol);
            // The age is in whole seconds, cut down: 12900 ms reads as 12s.
            return translate(QStringLiteral("Evaluated against the %1 dealer book, %2s old. A change must hold across %3 "
                                            "consecutive updates before it fires."))
                .arg(entry.symbol, QString::number(age / 1000), QString::number(kBookConfirmCycles));
        case 2:
            if (age < 0)
                return translate(QStringLiteral("The %1 gamma payload carries no usable as-of stamp, so this alert is HOLDING "
                                                "rather than firing off a book of unknown age."))
                    .arg(entry.symbol);
            // Whole minutes, also cut down, so 359000 ms reads as 5 minutes.
            return stalePayloadText(entry.symbol, int(age / 60000), kBookStaleMinutes);
        default:
            return {};
        }
    }
    if (!firstNonPriceCondition(entry)) {
        return translate(QStringLiteral("Compared against the last trade price — on every live print, and once a second from "
                                        "the last known price when no print has arrived. No bar timeframe applies to a price "
                                        "threshold."));
    }
    const QString timeframe = entry.timeframe.isEmpty() ? defaultAlertTimeframe() : entry.timeframe;
    // Says "would be computed" because the alert isn't watched at this point. It must come before
    // the bar counts are read, as a count of 0 would otherwise be worded as bars still to be
    // loaded.
    if (!entry.armed || entry.fired) {
        return translate(QStringLiteral("Indicator conditions would be computed on %1 bars. Nothing is fetched for it while the "
                                        "alert is not armed."))
            .arg(timeframe);
    }
    const int bars = barCountFor(entry);
    // The negative count is told apart from zero because waiting won't help here; the text names
    // the timeframe to switch to instead.
    if (bars < 0) {
        return translate(QStringLiteral("No intraday series exists for %1 — its bare ticker resolves to a different instrument "
                                        "on the per-symbol chart route. This alert is NOT being evaluated. Switch it to %2 to "
                                        "run it."))
            .arg(entry.symbol, defaultAlertTimeframe());
    }
    if (bars > 0) {
        return translate(QStringLiteral("Indicator conditions are computed on %1 bars for %2 (%3 loaded)."))
            .arg(timeframe, entry.symbol, QString::number(bars));
    }
    return translate(QStringLiteral("No %1 bars loaded for %2 yet — this alert is NOT being evaluated, and it will never fall "
                                    "back to a different timeframe."))
        .arg(timeframe, entry.symbol);
}

void AlertsModel::appendFireRecord(const AlertFireRecord& record)
{
    fireLog_.append(record);
    // Removes from the front, so the oldest fires give way once the log is full.
    while (fireLog_.size() > kMaxFireLog)
        fireLog_.removeFirst();
}

QByteArray AlertsModel::alertEntriesToJson() const
{
    return alertEntryListToJson(entries_);
}

void AlertsModel::alertEntriesFromJson(const QByteArray& json)
{
    std::vector<AlertEntry> read;
    // Read into a separate list first, so text that can't be read leaves the current alerts as
    // they are.
    if (!alertEntryListFromJson(json, read))
        return;
    beginResetModel();
    entries_.clear();
    for (const AlertEntry& entry : read)
        entries_.push_back(alertsModelCompleted(entry));
    endResetModel();
}

void AlertsModel::replaceFromWorkspace(const AlertsV2Workspace& workspace, const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonArray alerts = document.isObject() ? document.object().value(QLatin1StringView("alerts")).toArray()
                                                  : QJsonArray();
    // Built before the reset begins and keyed by the full ids from the JSON, ready for the lookups
    // in the loop.
    const AlertSideTables tables = alertSideTables(alerts);
    const AlertsV2Result* result = workspace.result();
    // A workspace without a result counts as zero rows, so the table ends up empty.
    const std::size_t rows = result ? std::size_t(result->row_count) : 0;

    beginResetModel();
    entries_.clear();
    entries_.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const AlertsV2Row& row = result->rows[i];
        AlertEntry entry;
        const QByteArray rowId = alertsRowText(row.id);
        entry.id = QString::fromUtf8(rowId);
        entry.symbol = QString::fromUtf8(alertsRowText(row.symbol));
        // The rows cut id and symbol; the object in the same place gives them back whole.
        if (qsizetype(i) < alerts.size() && alerts.at(qsizetype(i)).isObject()) {
            const QJsonObject object = alerts.at(qsizetype(i)).toObject();
            const QString fullId = object.value(QLatin1StringView("id")).toString();
            // The cut is made in UTF-8 bytes with one left for the terminator, so the full id is
            // shortened in the same way before comparing. If they differ, the object belongs to
            // some other row, and the cut id and symbol are kept.
            if (fullId.toUtf8().left(sizeof row.id - 1) == rowId) {
                entry.id = fullId;
                entry.symbol = object.value(QLatin1StringView("symbol")).toString();
            }
        }
        // A made-up id isn't in the side tables, so such a row takes the defaults in the lookups
        // below.
        if (entry.id.isEmpty())
            entry.id = alertsModelNewId();
        entry.op = row.op;
        alertsModelApplyState(entry, row.state);
        entry.threshold = row.threshold;
        // A creation time below 1 ms counts as missing and becomes the time of loading.
        entry.created = row.created_ms >= 1 ? QDateTime::fromMSecsSinceEpoch(row.created_ms, Qt::UTC)
                                            : QDateTime::currentDateTimeUtc();
        // These lookups need the full id, so they must follow its recovery above; a shortened id
        // would find nothing and quietly give defaults.
        entry.note = tables.notes.value(entry.id);
        entry.book_metric = tables.metrics.value(entry.id);
        entry.firedDetail = tables.details.value(entry.id);
        entry.cooldown_secs = tables.cooldowns.value(entry.id);
        entry.next_eligible_ms = tables.nextEligible.value(entry.id);
        entry.timeframe = tables.timeframes.value(entry.id, defaultAlertTimeframe());
        // Conditions are taken only for rows that the workspace marks as rules; for others the
        // vector stays empty, and describeAlert words them by their threshold.
        if (row.is_rule == 1)
            entry.conditions = tables.conditions.value(entry.id);
        entries_.push_back(std::move(entry));
    }
    endResetModel();
}

void AlertsModel::clearAlerts()
{
    beginResetModel();
    entries_.clear();
    endResetModel();
}

int AlertsModel::rowOfId(const QString& id) const
{
    // A plain scan that returns the first match, or -1 when no row has the id.
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (entries_[row].id == id)
            return int(row);
    }
    return -1;
}

AlertEntry* AlertsModel::entryAt(int row)
{
    // Points into the vector, so it goes stale once alerts are added, removed or reloaded. Changes
    // made through it reach the views only after rowChanged.
    return validRow(row) ? &entries_[std::size_t(row)] : nullptr;
}

const AlertEntry* AlertsModel::entryAt(int row) const
{
    return validRow(row) ? &entries_[std::size_t(row)] : nullptr;
}

void AlertsModel::rowChanged(int row)
{
    if (validRow(row))
        signalRow(row);
}

void AlertsModel::refreshStatus(int row)
{
    // Touches just the status cell, which makes it cheap enough to repeat while a countdown runs.
    if (validRow(row))
        emit dataChanged(index(row, 5), index(row, 5), {Qt::DisplayRole, Qt::ForegroundRole});
}

void AlertsModel::signalRow(int row, const QList<int>& roles)
{
    // An empty role list tells Qt that all roles may have changed. The row isn't checked here, so
    // callers must have validated it.
    emit dataChanged(index(row, 0), index(row, kColumns - 1), roles);
}

int AlertsModel::armedUnfiredCount() const
{
    int count = 0;
    // Counts the alerts still waiting to fire, with repeating ones included during their cooldown,
    // since that leaves the fired flag alone.
    for (const AlertEntry& entry : entries_)
        count += entry.armed && !entry.fired ? 1 : 0;
    return count;
}

} // namespace veltrane
