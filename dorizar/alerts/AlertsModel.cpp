#include "alerts/AlertsModel.h"

#include "engine/AlertsV2Workspace.h"

#include <QJsonDocument>
#include <QUuid>

#include <cstring>

namespace veltrane {

namespace {

QString newAlertId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Every row has an id and a creation time.
AlertEntry completedAlertEntry(const AlertEntry& entry)
{
    AlertEntry row = entry;
    if (row.id.isEmpty())
        row.id = newAlertId();
    if (!row.created.isValid())
        row.created = QDateTime::currentDateTimeUtc();
    return row;
}

// A fixed-width text field of a workspace row, as the engine cut it.
template <std::size_t N>
QByteArray alertsRowText(const char (&field)[N])
{
    return QByteArray(field, qsizetype(strnlen(field, N)));
}

// What the workspace rows do not carry, by the id the JSON gives.
struct AlertSideTables {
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

void applyAlertStateCode(AlertEntry& entry, uint8_t state)
{
    switch (state) {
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
    default:
        entry.armed = true;
        entry.fired = false;
        break;
    }
}

} // namespace

QString alertBarKey(const QString& symbol, const QString& timeframe)
{
    return symbol + QLatin1Char('|') + (timeframe.isEmpty() ? defaultAlertTimeframe() : timeframe);
}

AlertsModel::AlertsModel(QObject* parent) : QAbstractTableModel(parent)
{
}

AlertsModel::~AlertsModel() = default;

int AlertsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries_.size());
}

int AlertsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant AlertsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !validRow(index.row()))
        return {};
    const AlertEntry& entry = entries_[std::size_t(index.row())];
    switch (index.column()) {
    case 0:
        return entry.symbol;
    case 1:
        return alertOpSymbol(entry.op);
    case 2:
        return entry.threshold;
    case 7:
        return entry.note;
    default:
        return {};
    }
}

bool AlertsModel::setData(const QModelIndex&, const QVariant&, int)
{
    return false;
}

QVariant AlertsModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

Qt::ItemFlags AlertsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void AlertsModel::addAlert(const AlertEntry& entry)
{
    beginInsertRows({}, 0, 0);
    entries_.insert(entries_.begin(), completedAlertEntry(entry));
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

void AlertsModel::setArmed(int row, bool armed)
{
    if (!validRow(row))
        return;
    entries_[std::size_t(row)].armed = armed;
    signalRow(row, {Qt::DisplayRole, Qt::CheckStateRole});
}

void AlertsModel::noteExternalFire(const QString& symbol, const QString& what)
{
    if (what.trimmed().isEmpty())
        return;
    appendFireRecord(AlertFireRecord{symbol, what, 0.0, QDateTime::currentMSecsSinceEpoch(), {}});
    emit externalAlertFired(symbol, what);
}

void AlertsModel::appendFireRecord(const AlertFireRecord& record)
{
    fireLog_.append(record);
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
    if (!alertEntryListFromJson(json, read))
        return;
    beginResetModel();
    entries_.clear();
    for (const AlertEntry& entry : read)
        entries_.push_back(completedAlertEntry(entry));
    endResetModel();
}

void AlertsModel::replaceFromWorkspace(const AlertsV2Workspace& workspace, const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonArray alerts = document.isObject() ? document.object().value(QLatin1StringView("alerts")).toArray()
                                                  : QJsonArray();
    const AlertSideTables tables = alertSideTables(alerts);
    const AlertsV2Result* result = workspace.result();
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
            if (fullId.toUtf8().left(sizeof row.id - 1) == rowId) {
                entry.id = fullId;
                entry.symbol = object.value(QLatin1StringView("symbol")).toString();
            }
        }
        if (entry.id.isEmpty())
            entry.id = newAlertId();
        entry.op = row.op;
        applyAlertStateCode(entry, row.state);
        entry.threshold = row.threshold;
        entry.created = row.created_ms >= 1 ? QDateTime::fromMSecsSinceEpoch(row.created_ms, Qt::UTC)
                                            : QDateTime::currentDateTimeUtc();
        entry.note = tables.notes.value(entry.id);
        entry.book_metric = tables.metrics.value(entry.id);
        entry.firedDetail = tables.details.value(entry.id);
        entry.cooldown_secs = tables.cooldowns.value(entry.id);
        entry.next_eligible_ms = tables.nextEligible.value(entry.id);
        entry.timeframe = tables.timeframes.value(entry.id, defaultAlertTimeframe());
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
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        if (entries_[row].id == id)
            return int(row);
    }
    return -1;
}

AlertEntry* AlertsModel::entryAt(int row)
{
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

void AlertsModel::signalRow(int row, const QList<int>& roles)
{
    emit dataChanged(index(row, 0), index(row, kColumns - 1), roles);
}

int AlertsModel::armedUnfiredCount() const
{
    int count = 0;
    for (const AlertEntry& entry : entries_)
        count += entry.armed && !entry.fired ? 1 : 0;
    return count;
}

} // namespace veltrane
