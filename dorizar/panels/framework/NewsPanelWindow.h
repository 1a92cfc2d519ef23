// A two-pane headline reader: the headlines on top, filtered by importance and, on
// demand, by the active symbol; the selected headline's source, time, symbols and summary
// below. It fetches nothing itself: headlines arrive through its model.
#pragma once

#include "panels/framework/NewsModel.h"

#include <QPointer>
#include <QWidget>

class QPushButton;
class QSplitter;
class QTableView;
class QTextEdit;

namespace veltrane {

class NewsFilterProxy;
class SymbolBus;

class NewsPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit NewsPanelWindow(SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr);

    NewsModel* newsModel() const { return model; }
    QTableView* tableView() const { return table; }
    QTextEdit* detailPane() const { return detail; }

private slots:
    void onRowSelected(const QModelIndex& current, const QModelIndex& prev);
    void onRefresh();
    void onActiveSymbolToggled(bool on);
    void onImportanceFilterChanged();
    void onSymbolChanged(const QString& symbol);

private:
    void applyFilter();
    void showEmptyDetail();
    // After new headlines: the headline being read stays selected while it is still
    // there, else the first row, else the empty block.
    void keepReadingAfterReset();

    NewsModel* model = nullptr;
    NewsFilterProxy* proxy = nullptr;
    QSplitter* splitter = nullptr;
    QTableView* table = nullptr;
    QTextEdit* detail = nullptr;
    QPushButton* allButton = nullptr;
    QPushButton* medButton = nullptr;
    QPushButton* highButton = nullptr;
    QPushButton* activeButton = nullptr;
    QPushButton* refreshButton = nullptr;
    QPointer<SymbolBus> symbolBus;
    int minImportance = 0;
    bool activeOnly = false;
    std::optional<NewsItem> readingBeforeReset;
};

} // namespace veltrane
