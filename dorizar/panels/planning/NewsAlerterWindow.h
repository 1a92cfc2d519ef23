// "News Alerter": new headlines of the backend's feed on top of a live table, those that
// contain one of the user's keywords highlighted, counted and toasted.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QTimer;

namespace veltrane {

class PanelDataFetcher;

class NewsAlerterWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30000;
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kMaxRows = 50;
    static constexpr int kMaxSeenIds = 4000;
    static constexpr char kKeywordsKey[] = "news_alerter/keywords";
    static constexpr char kNewsPath[] = "/api/news";

    explicit NewsAlerterWindow(QWidget* parent = nullptr);

    // The four keywords shown while none are stored.
    static QStringList defaultKeywords();

    QListWidget* keywordListWidget() const { return keywordList; }
    QLineEdit* keywordLineEdit() const { return keywordEdit; }
    QTableWidget* feedTableWidget() const { return feedTable; }
    QLabel* matchesLabelWidget() const { return matchesLabel; }
    // Empty while the feed answers; "OFFLINE" after a failure before any answer, "STALE"
    // after a failure once headlines were taken in.
    QLabel* feedStatusLabel() const { return feedStatus; }
    PanelDataFetcher* newsFetcher() const { return fetcher; }
    bool isPrimed() const { return primed; }
    bool isPlaceholderShown() const { return placeholderShown; }
    int matches() const { return matchCount; }
    int headlines() const { return headlineCount; }

public slots:
    void onAddKeyword();
    void onRemoveKeyword();
    void onNewsFetched(const QByteArray& body);
    void onNewsFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildUi();
    void populateKeywords();
    QStringList loadKeywords() const;
    void saveKeywords() const;
    void showPlaceholder();
    void requestNews();
    void onRefreshTick();
    void ingestHeadline(const QString& title, bool alertsAllowed);

    QListWidget* keywordList = nullptr;
    QLineEdit* keywordEdit = nullptr;
    QTableWidget* feedTable = nullptr;
    QLabel* matchesLabel = nullptr;
    QLabel* feedStatus = nullptr;
    PanelDataFetcher* fetcher = nullptr;
    QTimer* refreshTimer = nullptr;
    QSet<QString> seenIds;
    bool primed = false;
    bool placeholderShown = true;
    int matchCount = 0;
    int headlineCount = 0;
};

} // namespace veltrane
