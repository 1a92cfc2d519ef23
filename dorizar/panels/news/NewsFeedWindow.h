// The latest headlines from the backend, refetched while shown, with read marks and a
// filter on the workspace symbol.
#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace veltrane {

class PanelDataFetcher;
class SymbolBus;

struct NewsHeadline {
    QString id;
    QString timeText;  // "HH:mm:ss" in the display zone, or "--:--:--"
    QString title;
    bool unread = true;
};

class NewsFeedWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMaxHeadlines = 200;

    explicit NewsFeedWindow(SymbolBus* bus, QWidget* parent = nullptr);
    ~NewsFeedWindow() override;

    const std::vector<NewsHeadline>& headlines() const { return headlines_; }
    const QString& statusText() const { return statusText_; }
    const QString& workspaceSymbol() const { return workspaceSymbol_; }
    QTableWidget* table() const { return table_; }
    QComboBox* filterBox() const { return filterBox_; }
    QLabel* countLabel() const { return countLabel_; }
    QPushButton* markReadButton() const { return markReadButton_; }
    QTimer* refetchTimer() const { return refetchTimer_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);
    void onSymbolChanged(const QString& symbol);
    void onFilterChanged();
    void onMarkRead();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    bool mentionsSymbol(const QString& title) const;

    SymbolBus* bus_;
    PanelDataFetcher* fetcher_ = nullptr;
    QString workspaceSymbol_;
    QTimer* refetchTimer_ = nullptr;
    QTableWidget* table_ = nullptr;
    QComboBox* filterBox_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* markReadButton_ = nullptr;
    QString statusText_;
    std::vector<NewsHeadline> headlines_;
    QSet<QString> readIds_;
};

} // namespace veltrane
