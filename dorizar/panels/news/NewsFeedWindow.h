// The latest headlines from the backend, refetched while shown, with read marks and a
// filter on the workspace symbol. On the polled frame, which asks the route and keeps the
// status words and data state; the filter, the count and the table are child widgets that
// draw themselves over the frame's empty picture.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QSet>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace veltrane {

class SymbolBus;

struct NewsHeadline {
    QString id;
    QString timeText;  // "HH:mm:ss" in the display zone, or "--:--:--"
    QString title;
    bool unread = true;
};

class NewsFeedWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMaxHeadlines = 200;

    explicit NewsFeedWindow(SymbolBus* bus, QWidget* parent = nullptr);
    ~NewsFeedWindow() override;

    const std::vector<NewsHeadline>& headlines() const { return headlines_; }
    const QString& statusText() const { return frame_.status; }
    const QString& workspaceSymbol() const { return workspaceSymbol_; }
    QTableWidget* table() const { return table_; }
    QComboBox* filterBox() const { return filterBox_; }
    QLabel* countLabel() const { return countLabel_; }
    QPushButton* markReadButton() const { return markReadButton_; }

public slots:
    void onSymbolChanged(const QString& symbol);
    void onFilterChanged();
    void onMarkRead();

protected:
    // The child widgets draw the panel.
    void paintContent(QPainter& /*painter*/, const QRect& /*rect*/) override {}

private:
    bool readAnswer(const QJsonObject& answer) override;
    // An answer or a failure shows in the count label.
    void afterAnswer() override { onFilterChanged(); }
    void afterFailure(const QString& /*reason*/) override { onFilterChanged(); }
    void buildUi();
    bool mentionsSymbol(const QString& title) const;

    SymbolBus* bus_;
    QString workspaceSymbol_;
    QTableWidget* table_ = nullptr;
    QComboBox* filterBox_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QPushButton* markReadButton_ = nullptr;
    std::vector<NewsHeadline> headlines_;
    QSet<QString> readIds_;
};

// The count line: the feed's state, the entries shown and those not read yet.
QString newsCountText(const QString& status, qsizetype entries, int unread);

} // namespace veltrane
