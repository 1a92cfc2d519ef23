/*
 * Turns a JSON answer into headline rows and serves them as a five-column table.
 * parseNewsHeadlines trims and cuts the fields through the small helpers at the top, and its
 * vector fits NewsModel::setItems, which swaps the rows in one reset. data and headerData choose
 * what to show by column number, so those numbers, the header array and the column count must
 * change together. The summary has no column; it is reached through items().
 */
#include "panels/framework/NewsModel.h"

#include "settings/DisplayZone.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr int kNewsColumns = 5;
constexpr const char* kNewsHeaders[kNewsColumns] = {"Time", "Src", "Imp", "Symbols", "Headline"};

// Numbers outside 0 to 2 can arrive, since newsImportance keeps whole numbers as they are; they
// give an empty cell here.
QString newsImportanceText(int importance)
{
    switch (importance) {
    case 0:
        return QStringLiteral("low");
    case 1:
        return QStringLiteral("MED");
    case 2:
        return QStringLiteral("HIGH");
    default:
        return {};
    }
}

// Returns a QVariant rather than a QColor so that an unknown importance gives an invalid variant,
// which leaves the view its default text colour.
QVariant newsImportanceColor(int importance)
{
    switch (importance) {
    case 0:
        return QColor(128, 128, 134);
    case 1:
        return QColor(208, 208, 214);
    case 2:
        return QColor(255, 138, 0);
    default:
        return {};
    }
}

// Text of a string value, trimmed and cut to `limit` characters (an ellipsis marks a cut).
QString newsText(const QJsonValue& value, int limit)
{
    QString text = value.isString() ? value.toString().trimmed() : QString();
    if (text.size() > limit) {
        // The ellipsis takes one of the allowed places, so the result is exactly `limit` long: a
        // 30-character symbol with a limit of 24 becomes 23 characters plus the ellipsis.
        text.truncate(limit - 1);
        text.append(QChar(0x2026));
    }
    return text;
}

// A whole number, or the words "low", "medium"/"med" and "high"; anything else is low.
int newsImportance(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The range is tested before the cast because converting an out-of-range double to int is
        // undefined. 2.0 gives 2, 1.5 gives 0, and 7 stays 7, which then has neither text nor
        // colour in the table.
        if (!(number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            || number != std::trunc(number))
            return 0;
        return int(number);
    }
    const QString word = value.toString().trimmed().toLower();
    if (word == QLatin1String("high"))
        return 2;
    if (word == QLatin1String("medium") || word == QLatin1String("med"))
        return 1;
    return 0;
}

// A missing, non-string or unparsable time gives an invalid QDateTime; the headline itself is
// still kept.
QDateTime newsTime(const QJsonValue& value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    return time;
}

// Blank and non-string entries are skipped and do not count towards the limit. A value that is not
// an array reads as an empty one, giving no symbols.
QStringList newsSymbols(const QJsonValue& value)
{
    QStringList symbols;
    for (const QJsonValue& entry : value.toArray()) {
        const QString symbol = newsText(entry, kNewsMaxSymbolChars);
        if (symbol.isEmpty())
            continue;
        symbols.append(symbol);
        if (symbols.size() >= kNewsMaxSymbols)
            break;
    }
    return symbols;
}

} // namespace

void NewsModel::setItems(std::vector<NewsItem> items)
{
    // beginResetModel must run while the old rows are still in place: NewsPanelWindow answers its
    // signal by copying the headline being read out of items(). References taken from items()
    // earlier do not survive the move.
    beginResetModel();
    rows = std::move(items);
    endResetModel();
}

int NewsModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(rows.size());
}

int NewsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kNewsColumns;
}

QVariant NewsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(rows.size()))
        return {};
    const NewsItem& item = rows[size_t(index.row())];
    const QColor grey(144, 144, 154);
    switch (index.column()) {
    case 0:
        if (role == Qt::DisplayRole)
            return toDisplayTime(item.time).toString(QStringLiteral("HH:mm"));
        return role == Qt::ForegroundRole ? QVariant(grey) : QVariant();
    case 1:
        if (role == Qt::DisplayRole)
            return item.source;
        return role == Qt::ForegroundRole ? QVariant(grey) : QVariant();
    case 2:
        if (role == Qt::DisplayRole)
            return newsImportanceText(item.importance);
        if (role == Qt::ForegroundRole)
            return newsImportanceColor(item.importance);
        return role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case 3:
        return role == Qt::DisplayRole ? QVariant(item.symbols.join(QLatin1Char(','))) : QVariant();
    case 4:
        if (role == Qt::DisplayRole)
            return item.headline;
        // Bold is for exactly 2, so a larger number from the wire stays in normal weight although
        // it passes the "High" filter.
        if (role == Qt::FontRole && item.importance == 2) {
            QFont bold;
            bold.setWeight(QFont::Bold);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant NewsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The source, the symbols and the headline read as the wire sent them.
    if (role == kShownAsDataRole)
        return orientation == Qt::Horizontal && (section == 1 || section == 3 || section == 4);
    // The section is checked before it indexes kNewsHeaders, which has kNewsColumns entries.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kNewsColumns)
        return {};
    return translate(QString::fromLatin1(kNewsHeaders[section]));
}

std::optional<std::vector<NewsItem>> parseNewsHeadlines(const QByteArray& body)
{
    // The size is tested before parsing, so an oversized body costs no parsing work. A body of
    // exactly the limit is still read.
    if (body.size() > kNewsMaxBodyBytes)
        return std::nullopt;
    // Malformed JSON yields a null document, which is not an object and so ends in the same "no
    // value" as a JSON array would.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    std::vector<NewsItem> items;
    for (const QJsonValue& value : document.object().value(QLatin1String("headlines")).toArray()) {
        const QJsonObject object = value.toObject();
        NewsItem item;
        item.headline = newsText(object.value(QLatin1String("title")), kNewsMaxHeadlineChars);
        // An element that is not an object reads as an empty one, so it has no title and is
        // dropped here too. Skipped elements do not use up the row limit.
        if (item.headline.isEmpty())
            continue;
        item.time = newsTime(object.value(QLatin1String("time")));
        item.source = newsText(object.value(QLatin1String("source")), kNewsMaxSourceChars);
        item.importance = newsImportance(object.value(QLatin1String("importance")));
        item.summary = newsText(object.value(QLatin1String("summary")), kNewsMaxSummaryChars);
        item.symbols = newsSymbols(object.value(QLatin1String("symbols")));
        items.push_back(std::move(item));
        if (int(items.size()) >= kNewsMaxItems)
            break;
    }
    return items;
}

} // namespace veltrane
