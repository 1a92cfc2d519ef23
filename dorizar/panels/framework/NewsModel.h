// The news panel's headlines: one row per headline in the order they came, replaced all
// at once; and the reader of the backend's headline answer.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace veltrane {

struct NewsItem {
    QDateTime time;
    QString source;
    int importance = 0;  // 0 low, 1 medium, 2 high
    QString headline;
    QString summary;
    QStringList symbols;
};

class NewsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Swaps in a new set of rows inside one model reset.
    void setItems(std::vector<NewsItem> items);
    const std::vector<NewsItem>& items() const { return rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<NewsItem> rows;
};

// Sizes past which a headline answer is cut: the rows kept, and the characters of a
// headline, a source, a summary and a symbol, and the symbols of one headline.
inline constexpr int kNewsMaxItems = 200;
inline constexpr int kNewsMaxHeadlineChars = 500;
inline constexpr int kNewsMaxSourceChars = 80;
inline constexpr int kNewsMaxSummaryChars = 20000;
inline constexpr int kNewsMaxSymbolChars = 24;
inline constexpr int kNewsMaxSymbols = 16;
inline constexpr qsizetype kNewsMaxBodyBytes = 16 * 1024 * 1024;

// The headlines of a "/api/news" answer ({"headlines": [{"title", "time", "source",
// "importance", "summary", "symbols"}, ...]}), in answer order. Untitled elements are
// skipped; an object without a "headlines" array holds none. No value (the rows shown
// stay) for a body that is not a JSON object or is larger than 16 MiB.
std::optional<std::vector<NewsItem>> parseNewsHeadlines(const QByteArray& body);

} // namespace veltrane
