// "News Alerter": new headlines of the backend's feed on top of a live table, those that
// contain one of the user's keywords highlighted, counted and toasted. On the polled frame,
// which asks the route while shown and keeps the data state; the keyword list, the edit and
// the table are child widgets that draw themselves over the frame's empty picture.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QSet>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace veltrane {

class NewsAlerterWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 30000;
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
    // Empty while the feed answers; after a failure the frame's word: "OFFLINE" while the
    // table holds no headline, "STALE" once it does.
    QLabel* feedStatusLabel() const { return feedStatus; }
    PanelDataFetcher* newsFetcher() const { return fetcher(); }
    bool isPrimed() const { return primed; }
    bool isPlaceholderShown() const { return placeholderShown; }
    int matches() const { return matchCount; }
    int headlines() const { return headlineCount; }

public slots:
    void onAddKeyword();
    void onRemoveKeyword();

protected:
    // The child widgets draw the panel.
    void paintContent(QPainter& /*painter*/, const QRect& /*rect*/) override {}

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    void buildUi();
    void populateKeywords();
    QStringList loadKeywords() const;
    void saveKeywords() const;
    void showPlaceholder();
    void ingestHeadline(const QString& title, bool alertsAllowed);

    QListWidget* keywordList = nullptr;
    QLineEdit* keywordEdit = nullptr;
    QTableWidget* feedTable = nullptr;
    QLabel* matchesLabel = nullptr;
    QLabel* feedStatus = nullptr;
    QSet<QString> seenIds;
    bool primed = false;
    bool placeholderShown = true;
    int matchCount = 0;
    int headlineCount = 0;
};

} // namespace veltrane
