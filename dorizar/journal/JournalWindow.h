// The trade journal's panel: the blotter of the journal's round trips with a detail pane
// for the selected trade, the analytics boards and the day board, and the actions that
// bring trades in and out. It owns no data; every number comes from the trade store.
#pragma once

#include "journal/AutoImportFolderFlow.h"

#include <QCache>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QTimer;

namespace veltrane {

class AddTradeDialog;
class CsvImportDialog;
class DayRitualCard;
class JournalAnalyticsView;
class JournalBlotterModel;
class JournalBlotterProxy;
class JournalBlotterView;
class JournalDebriefView;
class JournalSummaryStrip;
class PlaybookPickerChip;
class StarRater;
class TagChipWall;
class TradeFactsCard;
class ViewTabButton;
struct JournalTrade;
struct TradeFilter;

enum JournalViewMode : int {
    JournalViewBlotter = 0,
    JournalViewAnalytics,
    JournalViewSetups,
    JournalViewLevels,
    JournalViewExits,
    JournalViewDay,
    JournalViewRegime,
    JournalViewFills,
    JournalViewPlan,
    JournalViewModeCount
};

inline constexpr const char* kBlotterHeaderKey = "journal/blotter_header_v2";

// The status line once `count` trades are written to `fileName`.
QString journalExportedText(qsizetype count, const QString& fileName);

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget* parent = nullptr);
    ~JournalWindow() override;

    JournalSummaryStrip* summaryStrip = nullptr;
    std::array<ViewTabButton*, JournalViewModeCount> viewTabs{};
    QLineEdit* symbolEdit = nullptr;
    QComboBox* sideCombo = nullptr;
    QComboBox* periodCombo = nullptr;
    QComboBox* accountCombo = nullptr;
    TagChipWall* filterTagWall = nullptr;
    QLabel* tagStatsLabel = nullptr;
    QPushButton* clearButton = nullptr;
    QPushButton* addTradeButton = nullptr;
    QPushButton* importCsvButton = nullptr;
    QPushButton* autoImportButton = nullptr;
    QPushButton* exportCsvButton = nullptr;
    QPushButton* manageTagsButton = nullptr;
    QPushButton* exportReportCardButton = nullptr;
    QStackedWidget* viewStack = nullptr;
    JournalAnalyticsView* analyticsView = nullptr;
    JournalDebriefView* debriefView = nullptr;
    DayRitualCard* dayRitualCard = nullptr;
    JournalBlotterModel* blotterModel = nullptr;
    JournalBlotterProxy* blotterProxy = nullptr;
    JournalBlotterView* blotterView = nullptr;
    QStackedWidget* blotterStack = nullptr;
    QTimer* headerSaveTimer = nullptr;
    QLabel* sourceBanner = nullptr;
    bool brokerSessionLive = false;
    QPushButton* replayButton = nullptr;
    QPushButton* replayTradeButton = nullptr;
    QPushButton* retradeButton = nullptr;
    QPointer<AddTradeDialog> addTradeDialog;
    QPointer<CsvImportDialog> csvImportDialog;
    QLabel* statusLabel = nullptr;
    QPushButton* undoDeleteButton = nullptr;
    QTimer* undoTimer = nullptr;
    QTimer* statusTimer = nullptr;
    TradeFactsCard* factsCard = nullptr;
    TagChipWall* editorTagWall = nullptr;
    PlaybookPickerChip* playbookChip = nullptr;
    StarRater* starRater = nullptr;
    QTextEdit* tradeNoteEdit = nullptr;
    QTextEdit* dayNoteEdit = nullptr;
    QFrame* blackBoxCard = nullptr;
    QLabel* blackBoxImage = nullptr;
    QLabel* blackBoxText = nullptr;
    // Captures decoded on a worker at the card's height, by their paths (cost in KiB:
    // 16 MiB in all).
    QCache<QString, QImage> blackBoxCaptures{16 * 1024};
    // The capture the card waits for, empty when it waits for none.
    QString blackBoxPendingKey;
    QTimer* noteSaveTimer = nullptr;
    QTimer* dayNoteSaveTimer = nullptr;
    qlonglong selectedTradeId = 0;
    QDate noteDay;
    bool loadingEditors = false;

    // Re-runs the filter so the period moves on: "TODAY" after local midnight, "7D" and
    // "30D" (which start at the same clock time days before) every minute; idle under "ALL".
    QTimer* dayChangeTimer = nullptr;

    void refreshSourceBanner();
    void refreshTagStats();

    TradeFilter currentFilter() const;
    qlonglong currentRowTradeId() const;
    void showStatus(const QString& text);
    // Fills the detail pane with a trade, or empties it for none (null).
    void loadTradeEditors(const JournalTrade* trade);
    void showBlackBox(const JournalTrade* trade);
    // The day's page in the day-note editor once the journal has read it.
    void showDayNote(const QDate& day);
    void replayTrade(qlonglong tradeId);
    // Brings the deleted trade back; the button waits, disabled, until the journal answers.
    void restoreDeletedTrade();
    void onDeletedTradeRestored(qint64 restored);
    // Deletes a closed trade and offers its undo for 30 s.
    void deleteTradeWithUndo(qlonglong tradeId);
    void pruneFilterTags();
    void onSessionMark(const QString& markId);
    // Saves a note still waiting in its debounce, so a close or row change loses no typing.
    void flushPendingNoteSaves();
    void saveHeaderState();

    // Stand-ins for the auto-import questions; unset, the real box and chooser run.
    AutoImportPrompts autoImportPrompts;
    // Runs the blotter's context menu and returns the chosen entry (null when dismissed);
    // unset, the menu runs modally at the position.
    std::function<QAction*(QMenu& menu, const QPoint& globalPos)> contextMenuRunner;

    // The local clock the period filter, the banner's day and week and the midnight re-run
    // read; tests set a fixed one.
    void setClock(std::function<QDateTime()> now);

public slots:
    void focusTodayReview();
    void setViewMode(int mode);
    void showAnalyticsView() { setViewMode(JournalViewAnalytics); }
    void onDayCardToClipboard();
    void selectAllRange();
    bool selectTradeForTest(qlonglong tradeId);
    void setBrokerSessionLive(bool live);
    void applyStreamMask();
    void retradeForTest(qlonglong tradeId);

signals:
    void replayRequested(const QString& symbol, qlonglong fromMs, qlonglong toMs, const QString& contextLine);
    void showTradeOnChartRequested(qlonglong tradeId);
    void retradeRequested(const QString& symbol, qlonglong fromMs, qlonglong toMs, const QString& contextLine,
                          qlonglong tradeId);

private slots:
    void onFilterChanged();
    void onFilterTagToggled(int tagId);
    void refreshAll();
    void onSelectionChanged();
    void onEditorTagToggled(int tagId);
    void onPlaybookChanged(qlonglong snapshotId, int nodeId, const QString& label, int colorIndex);
    void onRatingChanged(int rating);
    void onNoteEdited();
    void onDayNoteEdited();
    void onExportCsv();
    void onExportReportCard();
    void onWatchFolder();
    void onManageTags();
    void onAddTrade();
    void onImportCsv();
    void onBlotterContextMenu(const QPoint& pos);

private:
    QWidget* buildEmptyState();
    QWidget* buildBlotterPage();
    QWidget* buildDetailPane();
    void makeConnections();

    QDateTime localNow() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    void armDayChangeTimer();
    // The row of the trade in the blotter model, -1 when it holds none.
    int modelRowOfTrade(qlonglong tradeId) const;
    void resetFilters();
    void markDebriefForRecompute();
    void showMultiRowHint();

    std::function<QDateTime()> clock_;
    // The moment the period filter was last taken: every view and export reads the same
    // rolling bounds as the blotter until the filter runs again.
    QDateTime filterTakenAt_;
    QList<qint64> keptSelection_;
};

} // namespace veltrane
