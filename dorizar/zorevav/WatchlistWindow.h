// The dockable watchlist: named symbol lists kept in the settings store, the active
// one shown as a sortable quote table fed by live ticks (from the shell), a batch-quote
// poll every 20 s and the engine's daily bars. A per-window freshness record decides
// which source may set a row's last price. GUI thread only.
#pragma once

#include "zorevav/DataFreshness.h"
#include "zorevav/WatchlistModel.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class WatchlistWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 20000;
    static constexpr int kStatusIntervalMs = 1000;
    static constexpr int kQuoteTimeoutMs = 9000;
    static constexpr int kRecentBarCount = 8;
    static constexpr int kMinimumWidth = 300;
    static constexpr int kMinimumHeight = 200;

    // The 21 symbols a first run starts with.
    static QStringList defaultSymbols();

    explicit WatchlistWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~WatchlistWindow() override;

    EngineHandle* engine() const { return engine_; }
    WatchlistModel* model() const { return model_; }
    QTableView* table() const { return table_; }
    QComboBox* listSelector() const { return listSelector_; }
    QLineEdit* addEdit() const { return addEdit_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QTimer* pollTimer() const { return pollTimer_; }
    const QString& activeList() const { return activeList_; }

    QStringList symbols() const;
    void refreshFromEngine(const QString& symbol);
    // Keyed by the trimmed, upper-cased symbol; live kinds carry no cadence.
    void noteSymbolData(const QString& symbol, FreshnessKind kind, int64_t timeMs, int64_t cadenceMs = 0);
    bool acceptsUpdate(const QString& symbol, FreshnessKind kind, int64_t timeMs) const;

    void switchList(const QString& name);
    // "+", and the rename and delete entries of "…".
    void newList();
    void renameActiveList();
    void deleteActiveList();
    // The menu of "…"; the caller owns it.
    QMenu* makeListMenu(QWidget* parent);
    void rebuildStatusLine();
    QString statusText() const;

    // Asks for a text; prompt::getText unless a test puts its answers in.
    using TextPrompt = std::function<QString(const QString& title, const QString& label, const QString& text,
                                             bool* ok)>;
    void setTextPrompt(TextPrompt prompt);

    QStringList initialSymbols;  // the cleaned active list as loaded; the shell subscribes it once
    QHash<QString, FreshnessEntry> freshness;
    QSet<QString> engineFedSymbols;  // never cleared
    int32_t tickCount = 0;  // live ticks applied to rows; the shell counts them
    int64_t lastQuoteMs = 0;  // 0: none yet
    QString quoteError;

signals:
    void currentSymbolChanged(const QString& symbol);
    void symbolAdded(const QString& symbol);

public slots:
    void onRefreshClicked();
    void onAddClicked();
    void onRemoveSelected();
    void showContextMenu(const QPoint& position);
    void refreshQuotes();
    void onQuotes(const QByteArray& body);

    // The wrapped status line gives the layout a height for each width, its preferred one; a
    // dock's scroll area would size the panel to it and push the add row out of view. The
    // panel takes the dock's height instead, and the table gives up rows to the status line.
    int heightForWidth(int) const override { return -1; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    // The status line; as the label shows it, each reading's words and value kept on one line.
    QString statusLine(bool readingsWhole) const;
    void loadLists();
    void rebuildListSelector();
    // The names of the trader's lists, as last set.
    static QStringList listNames();
    QStringList setWatchlistSymbols(const QStringList& list);
    void saveActiveList();
    void removeModelRow(int modelRow);
    void onCurrentRowChanged(const QModelIndex& current);
    void showListMenu();
    QString askText(const QString& title, const QString& label, const QString& text, bool* ok);

    EngineHandle* engine_ = nullptr;
    WatchlistModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    QTableView* table_ = nullptr;
    QComboBox* listSelector_ = nullptr;
    QLineEdit* addEdit_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* pollTimer_ = nullptr;
    QTimer* statusTimer_ = nullptr;
    QString activeList_;
    TextPrompt textPrompt_;
};

} // namespace veltrane
