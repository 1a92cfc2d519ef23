/*
 * Builds the journal window and keeps its parts showing the same set of trades. The controls in
 * the filter row and the tag wall are read by currentFilter(), and onFilterChanged() hands the
 * result to the blotter model and then, through refreshAll(), to the summary strip, the tag
 * statistics, the analytics boards and the day page. Store signals enter at refreshAll() as well,
 * so a new fill and a changed filter end in the same refresh. Notes and header layout are saved
 * late, by single-shot timers that restart on each edit, and the destructor writes what is still
 * waiting. The constructor needs its order: widgets first, then timers, then connections, then the
 * first filtering.
 */
#include "journal/JournalWindow.h"

#include "services/SettingsBehind.h"
#include "journal/AddTradeDialog.h"
#include "journal/BlotterSelection.h"
#include "journal/CsvImportDialog.h"
#include "journal/DayRitualCard.h"
#include "journal/JournalAnalyticsView.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalCsv.h"
#include "journal/JournalDebriefView.h"
#include "journal/JournalRecords.h"
#include "journal/JournalSaveFileName.h"
#include "journal/JournalSummaryStrip.h"
#include "journal/RaiseOrOpenDialog.h"
#include "journal/TagEditorDialog.h"
#include "journal/DaySummary.h"
#include "journal/TagPalette.h"
#include "journal/PlaybookPickerChip.h"
#include "journal/ReportCardExport.h"
#include "journal/StarRater.h"
#include "journal/TagChipDelegate.h"
#include "journal/TagChipWall.h"
#include "journal/TradeFactsCard.h"
#include "journal/TradeStore.h"
#include "journal/ViewTabButton.h"
#include "journal/WatchedFolderImport.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "ui/WrapRowLayout.h"
#include "voice/SquawkEngine.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace veltrane {
namespace {

// Default pixel widths of the blotter columns that come before BlotterTags, indexed by column
// number. buildBlotterPage() reads one entry for each of those columns, so a column added before
// BlotterTags needs an entry at the same position here.
constexpr int kJournalWindowColumnWidths[] = {110, 64, 58, 40, 70, 70, 64, 80, 34, 56, 44};
// How long a rolling period such as 7D may stay on screen before its start is taken from the clock
// again: one minute.
constexpr int kRollingPeriodRefilterMs = 60'000;
// Passed to fitColumnsToCells() as its row argument when the blotter's columns are fitted to their
// cells.
constexpr int kFittedBlotterRows = 400;
// The period filter's items, in the order of its index.
constexpr const char* kJournalPeriodTexts[] = {"TODAY", "7D", "30D", "ALL"};

// Text and tooltip of one view tab. A null tooltip means that the constructor sets none.
struct JournalWindowTabSpec {
    const char* text;
    const char* tooltip;
};

// Indexed by view mode, like the two tables below it: the entry at a position names the tab whose
// click calls setViewMode() with that position. A new mode has to go into all three tables at the
// same index.
const JournalWindowTabSpec kJournalWindowTabs[JournalViewModeCount] = {
    {"BLOTTER", nullptr},
    {"ANALYTICS", nullptr},
    {"SETUPS", "By Playbook Setup — your linked setups scored by your fills"},
    {"LEVELS", "Analysis Scorecard — are your drawn levels actually any good?"},
    {"EXITS", "Exit Efficiency — what you leave on the table, from the MFE/MAE\nthis terminal marks per tick. "
              "Imported trades carry no excursion,\nso they are excluded and counted, never scored."},
    {"DAY", "The Day — the debrief the ship reads back off your own record,\nbeside the day card: rate it, "
            "tag it, plan in the morning,\nreview at the bell."},
    {"REGIME", "By Dealer Regime — expectancy split by the gamma state frozen at\nENTRY on each trade. Trades "
               "opened without a gamma read say so;\nthe regime is never re-derived from today's book."},
    {"FILLS", "Fill Quality - every live fill against the recorded book: what I\npaid against the mid when I "
              "traded, by hour, and where the market\nwent in the minute after. Sim, replay and the Tavrin duza "
              "are not\ngraded; a fill with no recorded book at its time says so."},
    {"PLAN", "Held to Plan - each live trade's bracket (the TP/SL at entry)\nreplayed on the recorded tape after "
             "the entry: what holding to my\nown plan would have made, trade by trade. A model: the target "
             "needs\na tick through it, a minute that reached both levels is ambiguous."},
};

// Page of viewStack and analytics board of each view mode; -1 where the page has no board.
constexpr int kJournalWindowModePage[JournalViewModeCount] = {0, 1, 1, 1, 1, 2, 1, 1, 1};
// Only modes on page 1 have a board number, and setViewMode() reads this table only for that page.
// For example, index 6 (REGIME) gives page 1 and board 4, while index 5 (DAY) gives page 2 and a
// -1 that is not used.
constexpr int kJournalWindowModeBoard[JournalViewModeCount] = {-1, 0, 1, 2, 3, -1, 4, 5, 6};

constexpr char kJournalTradeRestored[] = "Trade restored.";
constexpr char kJournalNothingToRestore[] = "Nothing to restore.";
constexpr char kJournalRestoring[] = "Restoring the trade…";
constexpr char kJournalRestoreFailed[] = "Restore FAILED — the journal database refused the write. Try again.";
// The marker %1 stands here twice on purpose: one arg() call replaces both with the same count.
constexpr char kJournalMultiRowHint[] = "%1 trades selected — the editor edits the current row only. Right-click to "
                                        "tag all %1, or Ctrl+D to copy the row above's tags.";
constexpr char kJournalSessionClosed[] = "Session closed — your debrief is on the DAY board.";
// Compared character by character with the mark id that onSessionMark() receives, so it is a key
// and not a text to translate.
constexpr char kJournalPostMark[] = "POST";

constexpr char kJournalEmptyKicker[] = "AUTO-JOURNAL";
constexpr char kJournalEmptyTitle[] = "Trades journal themselves.";
constexpr char kJournalEmptyBody[] =
    "Route your orders through a connected broker and every live fill logs itself here. No typing.";
constexpr char kJournalEmptyRouting[] =
    "Order routing today: Rithmic and FIX brokers. Data-only connections don't journal fills yet — use IMPORT CSV.";
constexpr char kJournalEmptyAddTrade[] = "ADD A TRADE MANUALLY…";
constexpr char kJournalEmptyImport[] = "IMPORT CSV…";

const char* const kJournalWindowTabStyle =
    "QPushButton:checked { background-color: #14141a; color: #ff6b35; border: 1px solid #ff6b35; "
    "font-weight: 600; }";

// Returns a bare row widget and hands its layout back through the reference, so the caller can
// fill the row. The row has no parent yet, and the caller must put it into a layout that takes it
// over.
QWidget* journalWindowRow(QHBoxLayout*& layout)
{
    auto* row = new QWidget;
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return row;
}

// Wraps a widget so that a page taller than the window scrolls instead of forcing the window to
// grow. The scroll area takes ownership of the inner widget, and the resizable flag makes that
// widget follow the width of the area.
QScrollArea* journalWindowScroll(QWidget* inner)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    return scroll;
}

} // namespace

// Until makeConnections() runs, filling the combos and checking a tab triggers no slot of this
// window. That matters because the slots reach for widgets and timers that are created further
// down.
JournalWindow::JournalWindow(QWidget* parent) : QWidget(parent)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    summaryStrip = new JournalSummaryStrip(this);
    root->addWidget(summaryStrip);

    auto* wrap = new WrapRowLayout(14, 3);
    wrap->setContentsMargins(4, 0, 4, 0);
    wrap->setLastItemRight(true);

    QHBoxLayout* tabLayout = nullptr;
    QWidget* tabRow = journalWindowRow(tabLayout);
    for (int mode = 0; mode < JournalViewModeCount; ++mode) {
        auto* tab = new ViewTabButton(QString::fromUtf8(kJournalWindowTabs[mode].text), tabRow);
        tab->setCheckable(true);
        // Auto-exclusion works among buttons with the same parent, which is why every tab is
        // created as a child of tabRow.
        tab->setAutoExclusive(true);
        tab->setStyleSheet(QString::fromLatin1(kJournalWindowTabStyle));
        if (kJournalWindowTabs[mode].tooltip)
            tab->setToolTip(QString::fromUtf8(kJournalWindowTabs[mode].tooltip));
        // The day's debrief, not the order's time in force that DAY names elsewhere.
        if (mode == JournalViewDay)
            setSenseText(tab, tab->text(), QStringLiteral("DAY (the day's debrief)"));
        tabLayout->addWidget(tab);
        viewTabs[mode] = tab;
    }
    // Matches the stack below, which starts on its first page, so setViewMode() isn't needed for
    // the opening state.
    viewTabs[JournalViewBlotter]->setChecked(true);

    QHBoxLayout* filterLayout = nullptr;
    QWidget* filterRow = journalWindowRow(filterLayout);
    symbolEdit = new QLineEdit(filterRow);
    symbolEdit->setPlaceholderText(QStringLiteral("SYMBOL"));
    symbolEdit->setMaximumWidth(90);
    symbolEdit->setMinimumWidth(76);
    // currentFilter() reads this combo by index, not by text: 0 is both sides, 1 is long and 2 is
    // short. The items are translated, so their order is the only thing that can be relied on.
    sideCombo = new QComboBox(filterRow);
    for (const char* item : {"ALL", "LONG", "SHORT"})
        sideCombo->addItem(translate(QString::fromLatin1(item)));
    // The index is the meaning here as well. resetFilters() and focusTodayReview() select 0 for
    // TODAY, selectAllRange() selects 3 for ALL, and armDayChangeTimer() treats those two apart
    // from the rolling periods.
    periodCombo = new QComboBox(filterRow);
    for (const char* item : kJournalPeriodTexts)
        periodCombo->addItem(translate(QString::fromLatin1(item)));
    accountCombo = new QComboBox(filterRow);
    accountCombo->setToolTip(QString::fromUtf8(
        "Account scope — NO SIM (default) keeps Vir Ado drill trades out of\nevery stat; ALL mixes everything. "
        "Pick an account to scope the\nblotter, the analytics AND the Report Card to it alone.\nAccounts appear "
        "here once they have traded."));
    accountCombo->setMaximumWidth(150);
    // The result, which refreshAll() uses to see that the scope fell back, can be ignored here:
    // the first filtering comes at the end of the constructor and reads whatever the combo then
    // holds.
    refreshAccountScope(accountCombo);
    // Hiding the combo doesn't lift its scope: currentFilter() goes on reading the selected item,
    // so the figures stay the same when the labels are masked.
    accountCombo->setVisible(!hideTradeModeLabels());
    clearButton = new QPushButton(QStringLiteral("CLEAR"), filterRow);
    replayButton = new QPushButton(QString::fromUtf8("▶ REPLAY"), filterRow);
    replayButton->setToolTip(
        QString::fromUtf8("Game Film — replay the selected trade's tape [open−60s → close+60s]"));
    replayButton->setEnabled(false);
    filterLayout->addWidget(symbolEdit);
    filterLayout->addWidget(sideCombo);
    filterLayout->addWidget(periodCombo);
    filterLayout->addWidget(accountCombo);
    filterLayout->addWidget(clearButton);
    filterLayout->addSpacing(6);
    filterLayout->addWidget(replayButton);

    QHBoxLayout* actionLayout = nullptr;
    QWidget* actionRow = journalWindowRow(actionLayout);
    addTradeButton = new QPushButton(QString::fromUtf8("ADD TRADE…"), actionRow);
    importCsvButton = new QPushButton(QString::fromUtf8("IMPORT CSV…"), actionRow);
    autoImportButton = new QPushButton(QString::fromUtf8("AUTO-IMPORT…"), actionRow);
    autoImportButton->setToolTip(autoImportTooltip());
    exportCsvButton = new QPushButton(QStringLiteral("EXPORT CSV"), actionRow);
    exportReportCardButton = new QPushButton(QString::fromUtf8("EXPORT REPORT CARD…"), actionRow);
    exportReportCardButton->setToolTip(QString::fromUtf8(
        "Issue a branded edge profile (PNG) — verified by your Veltrane journal. Percent/R only; $ is opt-in."));
    manageTagsButton = new QPushButton(QString::fromUtf8("MANAGE TAGS…"), actionRow);
    for (QPushButton* button :
         {addTradeButton, importCsvButton, autoImportButton, exportCsvButton, exportReportCardButton, manageTagsButton})
        actionLayout->addWidget(button);

    wrap->addWidget(tabRow);
    wrap->addWidget(filterRow);
    wrap->addWidget(actionRow);
    root->addLayout(wrap);

    filterTagWall = new TagChipWall(false, this);
    root->addWidget(filterTagWall);
    tagStatsLabel = new QLabel(this);
    // Rich text is needed for the coloured spans that refreshTagStats() builds, and it is the
    // reason tag names are escaped there.
    tagStatsLabel->setTextFormat(Qt::RichText);
    tagStatsLabel->setWordWrap(true);
    tagStatsLabel->setContentsMargins(6, 0, 6, 0);
    tagStatsLabel->hide();
    root->addWidget(tagStatsLabel);
    sourceBanner = new QLabel(this);
    sourceBanner->setTextFormat(Qt::RichText);
    sourceBanner->setContentsMargins(6, 1, 6, 1);
    sourceBanner->setStyleSheet(QStringLiteral("font-size:11px;"));
    root->addWidget(sourceBanner);

    // The order of the addWidget() calls fixes the page numbers used by kJournalWindowModePage: 0
    // is the blotter with its detail pane, 1 the analytics boards and 2 the day page.
    viewStack = new QStackedWidget(this);
    viewStack->addWidget(buildBlotterPage());

    analyticsView = new JournalAnalyticsView;
    viewStack->addWidget(journalWindowScroll(analyticsView));

    auto* daySplitter = new QSplitter(Qt::Horizontal);
    debriefView = new JournalDebriefView;
    dayRitualCard = new DayRitualCard;
    daySplitter->addWidget(journalWindowScroll(debriefView));
    daySplitter->addWidget(journalWindowScroll(dayRitualCard));
    daySplitter->setStretchFactor(0, 3);
    daySplitter->setStretchFactor(1, 2);
    viewStack->addWidget(daySplitter);
    root->addWidget(viewStack, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 2);
    bottom->setSpacing(6);
    statusLabel = new QLabel(this);
    // Status messages can contain file names and paths. Plain text shows these as they are, so a
    // name with angle brackets isn't read as markup.
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setStyleSheet(QStringLiteral("color: #a0a5aa; font-size: 11px;"));
    statusLabel->hide();
    undoDeleteButton = new QPushButton(QStringLiteral("UNDO DELETE"), this);
    undoDeleteButton->setToolTip(QStringLiteral("Restore the trade just deleted (30s window)"));
    undoDeleteButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #ff6b35; border: none; background-color: #14141a; font-weight: 600; padding: 3px "
        "10px; }QPushButton:hover { background-color: #1e1e25; }"));
    undoDeleteButton->hide();
    bottom->addWidget(statusLabel, 1);
    bottom->addWidget(undoDeleteButton);
    root->addLayout(bottom);

    // Makes a stopped one-shot timer owned by the window. Calling start() on a running timer
    // begins its wait again, which turns it into a debounce: with 600 ms, typing at 0 ms and at
    // 300 ms leads to a single save at 900 ms.
    auto singleShot = [this](int ms) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(ms);
        return timer;
    };
    noteSaveTimer = singleShot(600);
    dayNoteSaveTimer = singleShot(600);
    // The same 30 seconds that the button's tooltip names. When they are over, the connection in
    // makeConnections() hides the button.
    undoTimer = singleShot(30000);
    statusTimer = singleShot(8000);
    headerSaveTimer = singleShot(500);
    // Has no interval of its own: armDayChangeTimer() works one out each time, from the selected
    // period and the clock.
    dayChangeTimer = new QTimer(this);
    dayChangeTimer->setSingleShot(true);

    // Has to come after the timers and all pages, since it connects to the members themselves and
    // to the selection model that setModel() gave the blotter.
    makeConnections();

    // The first real load: it sets filterTakenAt_, fills the model and brings every panel into
    // line with the default filter.
    onFilterChanged();
    loadTradeEditors(nullptr);
}

// Runs while the child widgets and timers still exist, since Qt deletes children only after this
// body. The flush depends on that, because it asks the timers whether anything is waiting.
JournalWindow::~JournalWindow()
{
    // Typing still in its debounce would be lost with the window.
    flushPendingNoteSaves();
    // Written directly instead of through headerSaveTimer, so a column resized less than 500 ms
    // before closing is kept too.
    saveHeaderState();
    addTradeDialog.clear();
    csvImportDialog.clear();
}

// Builds page 0: the blotter table or its empty-state panel on the left and the detail pane on the
// right. The rows go from the model through the proxy to the view, so a view row is not a model
// row, and an index has to be mapped before it is used on blotterModel.
QWidget* JournalWindow::buildBlotterPage()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);

    blotterStack = new QStackedWidget;
    blotterModel = new JournalBlotterModel(this);
    blotterProxy = new JournalBlotterProxy(this);
    blotterProxy->setSourceModel(blotterModel);
    blotterView = new JournalBlotterView;
    // Setting the model also creates the view's selection model. makeConnections() connects to
    // that object, so setting another model later would leave those connections on the old one.
    blotterView->setModel(blotterProxy);
    blotterView->setSelectionBehavior(QAbstractItemView::SelectRows);
    blotterView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    blotterView->setShowGrid(false);
    blotterView->setAlternatingRowColors(true);
    blotterView->verticalHeader()->hide();
    QHeaderView* header = blotterView->horizontalHeader();
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    blotterView->setContextMenuPolicy(Qt::CustomContextMenu);
    blotterView->setItemDelegateForColumn(BlotterTags, new TagChipDelegate(blotterView));
    const bool english = currentLanguage() == QLatin1String("en");
    QFont bold = header->font();
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold);
    // BlotterTags itself gets no width here and stays with the header's own sizing.
    for (int column = 0; column < BlotterTags; ++column) {
        int width = kJournalWindowColumnWidths[column];
        // A translated heading can be wider than the English one the defaults were chosen for.
        // With a default of 40, a heading that measures 52 pixels in bold gets 52 + 24 = 76, while
        // a shorter one keeps 40.
        if (!english) {
            const QString text = blotterModel->headerData(column, Qt::Horizontal).toString();
            width = qMax(width, boldMetrics.horizontalAdvance(text) + 24);
        }
        blotterView->setColumnWidth(column, width);
    }
    blotterView->setSortingEnabled(true);
    // Enabling sorting sorts at once by the header's current section. Section -1 takes that back,
    // so the rows start in the model's own order, and the clearable indicator lets the user return
    // to that order by clicking.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    // Restored after the defaults, so a saved layout wins over them, and with nothing saved the
    // defaults stand. The header's signals aren't connected yet, so restoring doesn't cause a new
    // save.
    const QByteArray saved = settingValue(QLatin1String(kBlotterHeaderKey)).toByteArray();
    if (!saved.isEmpty())
        header->restoreState(saved);
    // The time, the symbol and the prices a trader reads are never cut: their columns grow
    // to the widest cell the rows hold (a wider column chosen by hand stays), on every road a
    // row arrives by and once the desk's style sheet gives the view its font and padding.
    blotterView->fitColumnsToCells({int(BlotterTime), int(BlotterSymbol), int(BlotterEntry), int(BlotterExit)},
                                   kFittedBlotterRows);

    // Index 0 of this inner stack is the table and index 1 the empty-state panel. refreshAll()
    // switches between them by these numbers.
    blotterStack->addWidget(blotterView);
    blotterStack->addWidget(buildEmptyState());
    splitter->addWidget(blotterStack);
    splitter->addWidget(journalWindowScroll(buildDetailPane()));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    return splitter;
}

// The panel shown in place of the table while the journal holds no trade at all. Its two buttons
// lead to the same slots as ADD TRADE and IMPORT CSV in the action row.
QWidget* JournalWindow::buildEmptyState()
{
    const UiPalette& palette = uiPalette();
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 12, 24, 12);
    layout->setSpacing(8);
    // Adds one centred line. The style string must contain %1, which is where the colour goes.
    // Captures by reference are fine because the lambda is used only inside this function.
    const auto addLine = [&](const char* text, const char* style, const QColor& colour, bool wrapped) {
        auto* label = new QLabel(QString::fromUtf8(text), panel);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QString::fromLatin1(style).arg(colour.name()));
        // A line that doesn't wrap can go straight into the column, where its label fills the
        // width and centres its own text.
        if (!wrapped) {
            layout->addWidget(label);
            return;
        }
        label->setWordWrap(true);
        label->setMaximumWidth(460);
        // Centred by stretches, not by an alignment flag: an aligned item is given its
        // one-line height and the wrapped lines beyond it are cut off.
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(label, 10);
        row->addStretch(1);
        layout->addLayout(row);
    };
    // With a stretch of 2 above and 3 below, two fifths of the spare height lie over the block, so
    // it sits slightly above the middle.
    layout->addStretch(2);
    addLine(kJournalEmptyKicker, "color:%1;font-weight:600;letter-spacing:2px;font-size:10px;", palette.accent, false);
    addLine(kJournalEmptyTitle, "color:%1;font-size:16px;font-weight:600;", palette.textPrimary, false);
    addLine(kJournalEmptyBody, "color:%1;font-size:12px;", palette.textMuted, true);
    addLine(kJournalEmptyRouting, "color:%1;font-size:11px;", palette.textDim, true);
    layout->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* addButton = new QPushButton(QString::fromUtf8(kJournalEmptyAddTrade), panel);
    auto* importButton = new QPushButton(QString::fromUtf8(kJournalEmptyImport), panel);
    buttons->addStretch(1);
    buttons->addWidget(addButton);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(3);
    connect(addButton, &QPushButton::clicked, this, &JournalWindow::onAddTrade);
    connect(importButton, &QPushButton::clicked, this, &JournalWindow::onImportCsv);
    return panel;
}

// Builds the right-hand side of the blotter page, which shows and edits one trade: facts, replay
// buttons, black box, tags, setup, rating and notes. It only creates the widgets, and edits reach
// the journal through the connections made in makeConnections().
QWidget* JournalWindow::buildDetailPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);

    factsCard = new TradeFactsCard(pane);
    layout->addWidget(factsCard);
    replayTradeButton = new QPushButton(QString::fromUtf8("▶  REPLAY THIS TRADE — GAME FILM"), pane);
    // Both trade buttons start disabled because no trade is selected yet. Their handlers work on
    // selectedTradeId, which is 0 when there is none.
    replayTradeButton->setEnabled(false);
    replayTradeButton->setToolTip(QString::fromUtf8("Replay the tape around this trade [open−60s → close+60s]"));
    replayTradeButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #ff6b35; border: none; background-color: #14141a; font-weight: 600; padding: 5px; "
        "}QPushButton:hover { background-color: #1e1e25; }QPushButton:disabled { color: #555a60; "
        "background-color: #0e1014; }"));
    layout->addWidget(replayTradeButton);
    retradeButton = new QPushButton(QString::fromUtf8("↻  RE-TRADE IT — VIR ADO"), pane);
    retradeButton->setEnabled(false);
    retradeButton->setToolTip(QStringLiteral(
        "Trade this tape again in the Vir Ado, from 2 min before my entry to 10 min after my exit. My real fills "
        "appear as ghosts when the clock reaches them, and the scorecard puts this trade above every attempt."));
    retradeButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: #c9ccd1; border: none; background-color: #14141a; padding: 4px; }QPushButton:hover "
        "{ background-color: #1e1e25; }QPushButton:disabled { color: #555a60; background-color: #0e1014; }"));
    layout->addWidget(retradeButton);

    blackBoxCard = new QFrame(pane);
    // The style sheet below selects the card by this name, so the two must stay the same.
    // Selecting by name also keeps the border off the labels inside, which are frames too.
    blackBoxCard->setObjectName(QStringLiteral("blackBoxCard"));
    blackBoxCard->setStyleSheet(QStringLiteral("#blackBoxCard{background:#0a0a0c;border:1px solid "
                                               "#1a1a1e;border-radius:0;}#blackBoxCard QLabel{background:transparent;}"));
    blackBoxCard->hide();
    auto* boxLayout = new QVBoxLayout(blackBoxCard);
    boxLayout->setContentsMargins(6, 5, 6, 6);
    boxLayout->setSpacing(4);
    auto* boxTitle = new QLabel(QString::fromUtf8("BLACK BOX · TAPE AT FILL"), blackBoxCard);
    boxTitle->setStyleSheet(QStringLiteral("color:#ff6b35;font-weight:600;letter-spacing:1px;font-size:10px;"));
    boxLayout->addWidget(boxTitle);
    blackBoxImage = new QLabel(blackBoxCard);
    blackBoxImage->setMinimumHeight(80);
    blackBoxImage->setMaximumHeight(150);
    blackBoxImage->setAlignment(Qt::AlignCenter);
    // Keeps the picture at its own size, centred in the label, instead of stretching it to the
    // label's shape.
    blackBoxImage->setScaledContents(false);
    blackBoxImage->setStyleSheet(QStringLiteral("border:1px solid #14141a;background:#050508;"));
    boxLayout->addWidget(blackBoxImage);
    blackBoxText = new QLabel(blackBoxCard);
    blackBoxText->setWordWrap(true);
    blackBoxText->setTextFormat(Qt::RichText);
    blackBoxText->setStyleSheet(QStringLiteral("color:#a0a5aa;font-size:11px;"));
    boxLayout->addWidget(blackBoxText);
    layout->addWidget(blackBoxCard);

    layout->addWidget(new QLabel(QStringLiteral("TAGS"), pane));
    editorTagWall = new TagChipWall(true, pane);
    layout->addWidget(editorTagWall);
    layout->addWidget(new QLabel(QString::fromUtf8("SETUP · PLAYBOOK"), pane));
    playbookChip = new PlaybookPickerChip(pane);
    layout->addWidget(playbookChip);

    auto* ratingRow = new QHBoxLayout;
    auto* ratingLabel = new QLabel(pane);
    setSenseText(ratingLabel, QStringLiteral("RATING"), QStringLiteral("TRADE RATING"));
    starRater = new StarRater(pane);
    ratingRow->addWidget(ratingLabel);
    ratingRow->addWidget(starRater);
    ratingRow->addStretch();
    layout->addLayout(ratingRow);

    layout->addWidget(new QLabel(QStringLiteral("TRADE NOTE"), pane));
    tradeNoteEdit = new QTextEdit(pane);
    tradeNoteEdit->setPlaceholderText(translate(QString::fromUtf8("what you saw, why you took it…")));
    tradeNoteEdit->setMinimumHeight(70);
    // The only stretched item in the pane, so the trade note takes the spare height and the day
    // note stays compact.
    layout->addWidget(tradeNoteEdit, 1);
    layout->addWidget(new QLabel(QStringLiteral("DAY NOTE"), pane));
    dayNoteEdit = new QTextEdit(pane);
    dayNoteEdit->setPlaceholderText(QString::fromUtf8("session plan / review for the day…"));
    dayNoteEdit->setMinimumHeight(56);
    layout->addWidget(dayNoteEdit);
    return pane;
}

// Connects everything once, at the end of construction. A second call would double each
// connection, and each edit or store signal would then be handled twice.
void JournalWindow::makeConnections()
{
    QHeaderView* header = blotterView->horizontalHeader();
    // Dragging a column edge sends sectionResized many times a second. Restarting the timer
    // reduces this to one write, 500 ms after the last change.
    auto restartHeaderSave = [this] { headerSaveTimer->start(); };
    connect(header, &QHeaderView::sectionResized, this, restartHeaderSave);
    connect(header, &QHeaderView::sectionMoved, this, restartHeaderSave);
    connect(header, &QHeaderView::sortIndicatorChanged, this, restartHeaderSave);
    connect(headerSaveTimer, &QTimer::timeout, this, &JournalWindow::saveHeaderState);

    connect(symbolEdit, &QLineEdit::textChanged, this, &JournalWindow::onFilterChanged);
    for (QComboBox* combo : {sideCombo, periodCombo, accountCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, &JournalWindow::onFilterChanged);
    connect(clearButton, &QPushButton::clicked, this, &JournalWindow::resetFilters);
    connect(filterTagWall, &TagChipWall::tagToggled, this, &JournalWindow::onFilterTagToggled);
    // Uses clicked and not toggled: setViewMode() checks and unchecks the tabs itself, and with
    // toggled these calls would lead back into it.
    for (int mode = 0; mode < JournalViewModeCount; ++mode)
        connect(viewTabs[mode], &QPushButton::clicked, this, [this, mode] { setViewMode(mode); });

    // The debrief leads and the card follows: changing the day on the board moves the card to the
    // same date. In the other direction an edit in the card only marks the debrief as out of date.
    connect(debriefView, &JournalDebriefView::dayChanged, dayRitualCard, &DayRitualCard::setDate);
    connect(dayRitualCard, &DayRitualCard::edited, this, &JournalWindow::markDebriefForRecompute);

    connect(addTradeButton, &QPushButton::clicked, this, &JournalWindow::onAddTrade);
    connect(importCsvButton, &QPushButton::clicked, this, &JournalWindow::onImportCsv);
    connect(autoImportButton, &QPushButton::clicked, this, &JournalWindow::onWatchFolder);
    connect(exportCsvButton, &QPushButton::clicked, this, &JournalWindow::onExportCsv);
    connect(exportReportCardButton, &QPushButton::clicked, this, &JournalWindow::onExportReportCard);
    connect(manageTagsButton, &QPushButton::clicked, this, &JournalWindow::onManageTags);

    connect(blotterView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalWindow::onSelectionChanged);
    // The two replay buttons take their trade from different places: this one asks the table for
    // its current row at the moment of the click, the one in the detail pane uses selectedTradeId.
    connect(replayButton, &QPushButton::clicked, this, [this] { replayTrade(currentRowTradeId()); });
    connect(replayTradeButton, &QPushButton::clicked, this, [this] { replayTrade(selectedTradeId); });
    connect(retradeButton, &QPushButton::clicked, this, [this] { retradeForTest(selectedTradeId); });
    connect(blotterView, &QWidget::customContextMenuRequested, this, &JournalWindow::onBlotterContextMenu);
    // A model reset drops the view's selection. It is noted here as trade ids and not as rows,
    // since the same trade may stand in another row afterwards or be missing.
    connect(blotterProxy, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { keptSelection_ = selectedTradeIds(blotterView); });
    connect(blotterProxy, &QAbstractItemModel::modelReset, this, [this] {
        // Takes the list and empties the member in one step, so an early return below leaves no
        // old ids behind for the next reset.
        const QList<qint64> kept = std::exchange(keptSelection_, {});
        if (selectedTradeId == 0)
            return;
        // Goes from trade id to model row to proxy index. The trade may be absent from the model
        // or left out by the proxy. In both cases the index is invalid and the table stays without
        // a current row.
        const int row = modelRowOfTrade(selectedTradeId);
        const QModelIndex current = row >= 0 ? blotterProxy->mapFromSource(blotterModel->index(row, 0)) : QModelIndex();
        if (!current.isValid())
            return;
        blotterView->selectionModel()->setCurrentIndex(
            current, QItemSelectionModel::Clear | QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The call above has already selected the current row alone, so only a selection of
        // several rows has to be put back.
        if (kept.size() > 1)
            selectTradeIds(blotterView, kept);
    });

    // Selections made by code count too, so putting several rows back after a reset shows the hint
    // again.
    connect(blotterView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &JournalWindow::showMultiRowHint);
    auto* copyTags = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), blotterView);
    // Limits Ctrl+D to the table and its children. With the focus in a note editor the shortcut
    // doesn't fire, and tags aren't changed while someone is typing.
    copyTags->setContext(Qt::WidgetWithChildrenShortcut);
    connect(copyTags, &QShortcut::activated, this, [this] {
        copyTagsFromAbove(blotterView, this, [this](const QString& status) { showStatus(status); });
    });

    connect(editorTagWall, &TagChipWall::tagToggled, this, &JournalWindow::onEditorTagToggled);
    connect(playbookChip, &PlaybookPickerChip::playbookChanged, this, &JournalWindow::onPlaybookChanged);
    connect(starRater, &StarRater::ratingChanged, this, &JournalWindow::onRatingChanged);
    // Filling the editor from code also sends textChanged. The loadingEditors flag keeps that from
    // counting as typing and starting a save of text that was only just loaded.
    connect(tradeNoteEdit, &QTextEdit::textChanged, this, [this] {
        if (!loadingEditors)
            noteSaveTimer->start();
    });
    connect(noteSaveTimer, &QTimer::timeout, this, &JournalWindow::onNoteEdited);
    connect(dayNoteEdit, &QTextEdit::textChanged, this, [this] {
        if (!loadingEditors)
            dayNoteSaveTimer->start();
    });
    connect(dayNoteSaveTimer, &QTimer::timeout, this, &JournalWindow::onDayNoteEdited);
    connect(undoDeleteButton, &QPushButton::clicked, this, &JournalWindow::restoreDeletedTrade);
    connect(undoTimer, &QTimer::timeout, undoDeleteButton, &QWidget::hide);
    connect(statusTimer, &QTimer::timeout, statusLabel, &QWidget::hide);

    // The store is a shared instance and not a child of this window. Passing the window as
    // receiver makes Qt remove these connections when it is destroyed.
    TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::tradeOpened, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::tradeUpdated, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::tradeClosed, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::storeReset, this, &JournalWindow::refreshAll);
    // The selection is held by id, so it has to follow when the store gives a trade another one.
    // Otherwise the lookups in refreshAll() and after a model reset would search for an id that
    // has been replaced.
    connect(&store, &TradeStore::tradeIdChanged, this, [this](qint64 oldId, qint64 newId) {
        if (selectedTradeId == oldId)
            selectedTradeId = newId;
    });
    connect(&store, &TradeStore::tagsChanged, this, &JournalWindow::pruneFilterTags);
    connect(&SquawkEngine::instance(), &SquawkEngine::sessionMarkReached, this, &JournalWindow::onSessionMark);
    // Closes a loop: the timeout filters again, and onFilterChanged() arms the timer for the next
    // change of day or the next minute.
    connect(dayChangeTimer, &QTimer::timeout, this, &JournalWindow::onFilterChanged);
    // A folder chosen or stopped from the Journal menu changes this tooltip too.
    connect(&WatchedFolderImport::instance(), &WatchedFolderImport::folderChanged, this,
            [this] { autoImportButton->setToolTip(autoImportTooltip()); });
}

// Stores the header state under the key that buildBlotterPage() restores it from.
void JournalWindow::saveHeaderState()
{
    writeSettingBehind(QLatin1String(kBlotterHeaderKey), blotterView->horizontalHeader()->saveState());
}

// Saves notes whose debounce is still running. An active timer is the sign of unsaved typing, so a
// note nobody touched isn't written. Each timer is stopped first, so the same text isn't saved
// again when it would have run out.
void JournalWindow::flushPendingNoteSaves()
{
    if (noteSaveTimer->isActive()) {
        noteSaveTimer->stop();
        onNoteEdited();
    }
    if (dayNoteSaveTimer->isActive()) {
        dayNoteSaveTimer->stop();
        onDayNoteEdited();
    }
}

// Only stores the function and filters nothing. The period on screen keeps the moment in
// filterTakenAt_ until onFilterChanged() next runs.
void JournalWindow::setClock(std::function<QDateTime()> now)
{
    clock_ = std::move(now);
}

// Chooses one of three texts: offline when no broker session is live, counts when the journal
// holds at least one LIVE trade, and armed when the session is live but no such trade exists yet.
// Whether trades were made today doesn't matter for the choice between the last two.
void JournalWindow::refreshSourceBanner()
{
    // The markers are not in reading order: %5, what is being journaled, stands before %4, the
    // state of the connection. All values go in through one arg() call, so a percent sign within
    // one value can't be taken for another marker.
    static const char* const kSingle =
        "<span style=\"color:%1;font-weight:600;letter-spacing:1px;\">%2</span><span style=\"color:%3\"> %5 "
        "·</span><span style=\"color:%3\"> %4</span>";
    // In reading order this is the label (%4), what is journaled (%8), today's count (%5) with its
    // optional suffix (%7), and the count for the week (%6). The first three markers are colours.
    static const char* const kCounts =
        "<span style=\"color:%1;font-weight:600;letter-spacing:1px;\">%4</span><span style=\"color:%3\"> %8</span>"
        "<span style=\"color:%2\"> · </span><span style=\"color:%3\">%5%7</span><span style=\"color:%2\"> · "
        "</span><span style=\"color:%3\">%6</span>";
    const UiPalette& palette = uiPalette();
    const TradeStore& store = TradeStore::instance();
    const bool hidden = hideTradeModeLabels();
    const QString label = translate(QStringLiteral("AUTO-JOURNAL"));
    // The base for three counts: used as it is it covers all LIVE trades, and its copies narrow
    // that to today and to this week.
    TradeFilter live;
    live.account = QStringLiteral("LIVE");
    const QDate today = localNow().date();
    TradeFilter sinceToday = live;
    sinceToday.from = today.startOfDay();

    // What it journals comes first: paper fills always, live ones while a broker is on.
    TradeFilter paperToday;
    paperToday.account = QStringLiteral("PAPER");
    paperToday.from = today.startOfDay();
    const QString paperCount = QString::number(store.countMatching(paperToday));
    const QString journals =
        hidden ? translate(QStringLiteral("journaling every trade"))
        : brokerSessionLive ? translate(QStringLiteral("journaling paper and live trades"))
                            : translate(QStringLiteral("journaling paper trades (%1 today)")).arg(paperCount);

    QString text;
    if (!brokerSessionLive) {
        // Tells a broker that was never connected today from one that was lost. With no LIVE trade
        // today the user is asked to connect, and with one or more the text says that the session
        // dropped.
        const QString reason = store.countMatching(sinceToday) < 1
                                   ? translate(QStringLiteral("connect a broker"))
                                   : translate(QStringLiteral("session dropped; reconnect your broker"));
        const QString offline = translate(QString::fromUtf8("offline — %1 in Broker Connections")).arg(reason);
        text = QString::fromUtf8(kSingle).arg(palette.textMuted.name(), label, palette.textDim.name(), offline, journals);
    } else if (store.countMatching(live) >= 1) {
        TradeFilter sinceMonday = live;
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so this is the Monday of the current
        // week. On a Wednesday it goes back 1 - 3 = -2 days, on a Sunday 1 - 7 = -6, and on a
        // Monday 0.
        sinceMonday.from = today.addDays(1 - today.dayOfWeek()).startOfDay();
        const QString todayText =
            translateCounted(QStringLiteral("%1 trade(s) auto-logged today"), store.countMatching(sinceToday));
        const QString weekText =
            translate(QStringLiteral("%1 this week")).arg(QString::number(store.countMatching(sinceMonday)));
        text = QString::fromUtf8(kCounts).arg(palette.accent.name(), palette.textDim.name(), palette.textMuted.name(),
                                              label, todayText, weekText,
                                              hidden ? QString() : QStringLiteral(" (LIVE)"), journals);
    } else {
        const QString armed = hidden ? translate(QString::fromUtf8("armed — waiting for your first fill"))
                                     : translate(QString::fromUtf8("armed — waiting for your first live fill"));
        text = QString::fromUtf8(kSingle).arg(palette.accent.name(), label, palette.textMuted.name(), armed, journals);
    }
    // Runs on every refresh, while the text seldom changes. Comparing first avoids laying out the
    // label again for nothing.
    if (sourceBanner->text() != text)
        sourceBanner->setText(text);
}

// Writes one entry for each tag chosen in the filter wall: win rate, net result and number of
// trades. Each tag is counted by itself, so a trade that carries two of them is in both entries
// and the entries don't add up to the strip's totals.
void JournalWindow::refreshTagStats()
{
    const QList<int> active = filterTagWall->activeTagIds;
    if (active.isEmpty()) {
        tagStatsLabel->hide();
        return;
    }
    const UiPalette& palette = uiPalette();
    const TradeStore& store = TradeStore::instance();
    const TradeFilter base = currentFilter();
    QStringList entries;
    for (int tagId : active) {
        const auto tag = std::find_if(store.tags().cbegin(), store.tags().cend(),
                                      [tagId](const JournalTag& known) { return known.id == tagId; });
        // A tag can be gone from the store while its id is still in the wall, until
        // pruneFilterTags() has run. Such an id gets no entry.
        if (tag == store.tags().cend())
            continue;
        TradeFilter filter = base;
        // Replaces the whole tag list and doesn't add to it, while symbol, side, account and
        // period stay as the user set them.
        filter.tagIds = {tagId};
        const TradeSummary summary = store.summary(filter);
        // The rate is taken over trades that were won or lost, so others don't lower it: 3 winners
        // and 1 loser among 6 trades give 75%. With neither, a dash stands in for a division by
        // zero.
        const int decided = summary.winners + summary.losers;
        const QString winRate = decided < 1 ? QString::fromUtf8("—")
                                            : QStringLiteral("%1%").arg(QString::number(
                                                  double(summary.winners) * 100.0 / decided, 'f', 0));
        const QColor netColour = summary.netPnl > 0.0   ? palette.positive
                                 : summary.netPnl < 0.0 ? palette.negative
                                                        : palette.textPrimary;
        // All eight in one substitution: a "%1" inside a tag name is never filled.
        entries.append(QStringLiteral("<span style=\"color:%1\">%2</span> <span style=\"color:%3\">%4</span> <span "
                                      "style=\"color:%5\">%6</span> <span style=\"color:%7\">(%8)</span>")
                           .arg(TagPalette::color(tag->colorIndex).name(), tag->name.toHtmlEscaped(),
                                palette.textMuted.name(), winRate, netColour.name(),
                                formatSignedDollars(summary.netPnl), palette.textDim.name(),
                                QString::number(summary.trades)));
    }
    const QString separator =
        QStringLiteral("<span style=\"color:%1\"> &nbsp;·&nbsp; </span>").arg(palette.textDim.name());
    tagStatsLabel->setText(entries.join(separator));
    // Stays hidden if none of the chosen tags is known to the store any more.
    tagStatsLabel->setVisible(!entries.isEmpty());
}

// The single place where the controls become a TradeFilter. The blotter, the statistics, the CSV
// export and the report card all take it from here, and this is what keeps their figures about the
// same trades.
TradeFilter JournalWindow::currentFilter() const
{
    TradeFilter filter;
    filter.symbol = symbolEdit->text().trimmed();
    filter.direction = sideCombo->currentIndex() == 1 ? 1 : sideCombo->currentIndex() == 2 ? -1 : 0;
    const int scope = accountCombo->currentIndex();
    // A combo with nothing selected is treated like the scope without SIM trades. A single account
    // is taken from the item's data, the ALL scope sets neither field, and any other kind excludes
    // SIM.
    const int kind = scope >= 0 ? accountCombo->itemData(scope, Qt::UserRole).toInt() : AccountScopeNoSim;
    if (kind == AccountScopeAccount)
        filter.account = accountCombo->itemData(scope, Qt::UserRole + 1).toString();
    else if (kind != AccountScopeAll)
        filter.excludeAccount = QStringLiteral("SIM");
    // Uses the moment of the last filtering, not the present one. A 7D period would otherwise
    // start a little later with each store signal, and the strip could drop a trade that the table
    // still lists. The clock is read only before the first filtering.
    const QDateTime now = filterTakenAt_.isValid() ? filterTakenAt_ : localNow();
    filter.from = journalPeriodStart(periodCombo->currentIndex(), now);
    for (int tagId : filterTagWall->activeTagIds)
        filter.tagIds.append(tagId);
    return filter;
}

// Returns 0 when the table has no current row, the value that stands for no trade throughout this
// window.
qlonglong JournalWindow::currentRowTradeId() const
{
    const QModelIndex current = blotterView->currentIndex();
    if (!current.isValid())
        return 0;
    return current.data(TradeIdRole).toLongLong();
}

// Gives a row of blotterModel, not of the view, and -1 when the current filter leaves the trade
// out. The search is linear, which suits its use once after a model reset.
int JournalWindow::modelRowOfTrade(qlonglong tradeId) const
{
    for (int row = 0; row < blotterModel->trades.size(); ++row)
        if (blotterModel->trades[row].id == tradeId)
            return row;
    return -1;
}

// A new message replaces the one on show and gets its own full eight seconds, because start()
// begins the wait again.
void JournalWindow::showStatus(const QString& text)
{
    statusLabel->setText(text);
    statusLabel->show();
    statusTimer->start();
}

void JournalWindow::restoreDeletedTrade()
{
    // The button waits for the journal's answer: a second click would restore nothing.
    undoDeleteButton->setEnabled(false);
    showStatus(translateUtf8(kJournalRestoring));
    // The answer comes through the callback, so nothing after this call may assume that the trade
    // is back.
    TradeStore::instance().undoDelete(this, [this](int64_t restored) { onDeletedTradeRestored(restored); });
}

// Ends the attempt begun in restoreDeletedTrade(). The button is enabled before the outcome is
// looked at, so no path leaves it greyed out. After a failed write undoTimer keeps running, so
// further tries are still bounded by the first 30 seconds.
void JournalWindow::onDeletedTradeRestored(qint64 restored)
{
    undoDeleteButton->setEnabled(true);
    if (restored == 0 && TradeStore::instance().undoArmed()) {
        // The trade is still in the slot: the button stays for another try.
        showStatus(translateUtf8(kJournalRestoreFailed));
        return;
    }
    // Reached when the trade is back and also when there was nothing left to restore. Either way
    // the offer is over, so the button and its timer go together.
    undoDeleteButton->hide();
    undoTimer->stop();
    showStatus(translateUtf8(restored != 0 ? kJournalTradeRestored : kJournalNothingToRestore));
}

void JournalWindow::showMultiRowHint()
{
    // Asking for column 0 gives one index per selected row, so a row counts once however many
    // columns it has.
    const qsizetype rows = blotterView->selectionModel()->selectedRows(0).size();
    if (rows > 1)
        showStatus(translateUtf8(kJournalMultiRowHint).arg(rows));
}

// The flag is set even while the board is hidden, so the change isn't forgotten. A repaint is
// requested only when the board can be seen.
void JournalWindow::markDebriefForRecompute()
{
    debriefView->dirty = true;
    if (debriefView->isVisible())
        debriefView->update();
}

// Prepares the day page when the closing mark is reached, but leaves the user in the view they are
// in. Other marks are ignored.
void JournalWindow::onSessionMark(const QString& markId)
{
    if (markId != QLatin1String(kJournalPostMark))
        return;
    const QDate today = localNow().date();
    if (today.isValid()) {
        debriefView->setDay(today);
        if (debriefView->isVisible())
            debriefView->update();
        // Typing still waiting in the card is saved to its old day before it moves on.
        dayRitualCard->setDate(today);
    }
    markDebriefForRecompute();
    showStatus(translateUtf8(kJournalSessionClosed));
}

// Runs when the store's tags change. With the wall on tags 2, 5 and 9 and tag 5 deleted, the
// filter goes on with 2 and 9.
void JournalWindow::pruneFilterTags()
{
    const QList<JournalTag>& tags = TradeStore::instance().tags();
    QList<int> kept;
    for (int tagId : filterTagWall->activeTagIds)
        if (std::any_of(tags.cbegin(), tags.cend(), [tagId](const JournalTag& tag) { return tag.id == tagId; }))
            kept.append(tagId);
    // The kept ids are a part of the active ones in the same order, so equal sizes mean that
    // nothing was dropped.
    if (kept.size() != filterTagWall->activeTagIds.size())
        filterTagWall->activeTagIds = kept;
    // Both walls are laid out again even when no id was dropped, since a changed tag can alter the
    // chips without touching the filter.
    filterTagWall->relayout();
    filterTagWall->update();
    editorTagWall->relayout();
    editorTagWall->update();
    onFilterChanged();
}

void JournalWindow::resetFilters()
{
    symbolEdit->clear();
    sideCombo->setCurrentIndex(0);
    periodCombo->setCurrentIndex(0);
    accountCombo->setCurrentIndex(0);
    filterTagWall->setActiveTags({});
    // The controls refresh on their own when they change; this covers nothing changing.
    onFilterChanged();
}

// The period is set before the view, so that setViewMode() already reads today's filter and
// doesn't hand the previous one to the day page first.
void JournalWindow::focusTodayReview()
{
    periodCombo->setCurrentIndex(0);
    setViewMode(JournalViewDay);
    const QDate today = localNow().date();
    debriefView->setDay(today);
    dayRitualCard->setDate(today);
    markDebriefForRecompute();
    // Focus is asked for after setDate(), through a call that waits until the card has loaded, and
    // is left out when the card has no such field.
    if (dayRitualCard->reviewMistakeEdit)
        dayRitualCard->focusOnceLoaded(dayRitualCard->reviewMistakeEdit);
}

// A number outside the known modes falls back to the blotter, so -1 or JournalViewModeCount does
// no harm. The page being opened gets the filter in force. The blotter needs no such step, as
// onFilterChanged() has already given its model the filter.
void JournalWindow::setViewMode(int mode)
{
    if (mode < 1 || mode >= JournalViewModeCount)
        mode = JournalViewBlotter;
    const int page = kJournalWindowModePage[mode];
    viewStack->setCurrentIndex(page);
    // Auto-exclusive buttons uncheck the others only on a user's click.
    for (int tab = 0; tab < JournalViewModeCount; ++tab)
        viewTabs[tab]->setChecked(tab == mode);
    if (page == 1) {
        // The board is chosen before the filter is set. Page 1 is shared by several modes, so this
        // has to happen even when the page itself stays the same.
        analyticsView->setBoard(kJournalWindowModeBoard[mode]);
        analyticsView->setFilter(currentFilter(), periodCombo->currentText());
    } else if (page == 2) {
        const TradeFilter filter = currentFilter();
        debriefView->filter = filter;
        markDebriefForRecompute();
        dayRitualCard->scopeFilter = filter;
        if (dayRitualCard->isVisible())
            dayRitualCard->refreshSummary();
        markDebriefForRecompute();
    }
}

void JournalWindow::onDayCardToClipboard()
{
    copyDayCardToClipboard(this, currentFilter(), localNow().date());
}

void JournalWindow::selectAllRange()
{
    // ALL by its index. If it wasn't selected already, the combo's signal leads to
    // onFilterChanged(), which also stops dayChangeTimer.
    periodCombo->setCurrentIndex(3);
}

void JournalWindow::setBrokerSessionLive(bool live)
{
    // Repeated reports of the same state end here and spare the store the counts that the banner
    // would ask for.
    if (live == brokerSessionLive)
        return;
    brokerSessionLive = live;
    refreshSourceBanner();
}

// Brings the window into line after the mode labels are hidden or shown: the account combo
// disappears or returns, and the banner is rebuilt because its wording depends on the same
// setting.
void JournalWindow::applyStreamMask()
{
    accountCombo->setVisible(!hideTradeModeLabels());
    if (sourceBanner)
        refreshSourceBanner();
}

// The order matters. filterTakenAt_ has to be set first because currentFilter() computes the
// period from it. The model then gets its filter before it refreshes, and refreshAll() comes last
// and works with the same moment as the table.
void JournalWindow::onFilterChanged()
{
    filterTakenAt_ = localNow();
    blotterModel->filter = currentFilter();
    blotterModel->refresh();
    armDayChangeTimer();
    refreshAll();
}

// Sets the time at which the current period has to be worked out again. ALL has no start that
// could move, so it needs no timer.
void JournalWindow::armDayChangeTimer()
{
    if (periodCombo->currentIndex() == 3) {
        dayChangeTimer->stop();
        return;
    }
    // A rolling period's start moves with the clock, not with the date.
    if (periodCombo->currentIndex() != 0) {
        dayChangeTimer->start(kRollingPeriodRefilterMs);
        return;
    }
    const QDateTime now = localNow();
    // A second past midnight, so the new date is the one in force when it fires.
    const qint64 untilMidnight = now.msecsTo(now.date().addDays(1).startOfDay()) + 1000;
    // At 23:59:30 this gives 30,000 + 1,000 = 31,000 ms. The lower limit prevents a zero or
    // negative wait, and the upper one of 25 hours, 90,000,000 ms, fits easily into the int that
    // the timer takes.
    dayChangeTimer->start(int(std::clamp<qint64>(untilMidnight, 1000, 25LL * 3600 * 1000)));
}

// Switches one tag on or off. removeOne() reports whether the id was there, so with 3 and 7 active
// a click on 3 leaves 7, and the next click adds 3 again at the end.
void JournalWindow::onFilterTagToggled(int tagId)
{
    QList<int> active = filterTagWall->activeTagIds;
    if (!active.removeOne(tagId))
        active.append(tagId);
    filterTagWall->setActiveTags(active);
    onFilterChanged();
}

// Brings everything around the table up to date, using one filter for all panels. It is called for
// store signals and as the last step of onFilterChanged(). It doesn't take a new filter moment, so
// a fill alone never shifts the period.
void JournalWindow::refreshAll()
{
    TradeStore& store = TradeStore::instance();
    if (refreshAccountScope(accountCombo)) {
        // The scoped account has no trade left: the blotter follows the fallback too.
        onFilterChanged();
        // onFilterChanged() has already run this method again with the new scope, so going on
        // would do the same work twice.
        return;
    }
    const TradeFilter filter = currentFilter();
    summaryStrip->summary = store.summary(filter);
    summaryStrip->scopeLabel = periodCombo->currentText();
    // With no trades in the filter the strip shrinks from 37 to 22 pixels and leaves the
    // difference to the page below.
    summaryStrip->setFixedHeight(summaryStrip->summary.trades <= 0 ? 22 : 37);
    summaryStrip->update();
    refreshTagStats();
    refreshSourceBanner();
    // Filters play no part: a filter that matches nothing still shows the (empty) blotter.
    blotterStack->setCurrentIndex(store.closedTripCount() + store.openTripCount() == 0 ? 1 : 0);
    analyticsView->setFilter(filter, periodCombo->currentText());
    debriefView->filter = filter;
    markDebriefForRecompute();
    dayRitualCard->scopeFilter = filter;
    if (dayRitualCard->isVisible())
        dayRitualCard->refreshSummary();
    JournalTrade trade;
    // Updates only the facts and the tag chips of the selected trade. The note editors are left
    // alone on purpose: a fill that arrives while the user types must not replace the text.
    if (selectedTradeId != 0 && store.tradeById(selectedTradeId, trade)) {
        factsCard->setTrade(trade);
        editorTagWall->setActiveTags(QList<int>(trade.tagIds.cbegin(), trade.tagIds.cend()));
    }
}

// translateCounted() deals with %1, so the arg() that follows finds %2 as the lowest marker left
// and puts the file name there.
QString journalExportedText(qsizetype count, const QString& fileName)
{
    return translateCounted(QStringLiteral("Exported %1 trade(s) → %2"), count).arg(fileName);
}

// Exports what the filter selects, tags and account scope included. The rows come from the store,
// so rows selected in the table play no part.
void JournalWindow::onExportCsv()
{
    const QString path = askJournalSaveFileName(this, translate(QStringLiteral("Export trades")),
                                                QStringLiteral("journal_trades.csv"), QStringLiteral("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    TradeStore& store = TradeStore::instance();
    const QList<JournalTrade> trades = store.trades(currentFilter());
    // Tags are stored on a trade as ids. The names are copied now, together with the trades, so
    // the export works from one moment even if the store changes meanwhile.
    QHash<int, QString> tagNames;
    for (const JournalTag& tag : store.tags())
        tagNames.insert(tag.id, tag.name);
    const qsizetype count = trades.size();
    // Disabled until the callback reports the end, which keeps a second export from being started
    // beside this one. The callback enables it again whether or not the file was written.
    exportCsvButton->setEnabled(false);
    showStatus(translateCounted(QStringLiteral("Exporting %1 trade(s)…"), count));
    startJournalCsvExport(this, path, trades, tagNames, [this, path, count](bool written) {
        exportCsvButton->setEnabled(true);
        showStatus(written ? journalExportedText(count, QFileInfo(path).fileName())
                           : translate(QStringLiteral("Export FAILED — could not write %1")).arg(path));
    });
}

void JournalWindow::onExportReportCard()
{
    // Taken before the dialog opens and used again for the image, so the exported card covers the
    // trades the dialog was opened with, even if a timer filters again in the meantime.
    const TradeFilter current = currentFilter();
    ReportCardExportDialog dialog(current, &TradeStore::instance(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Reached only after the dialog was accepted, so a cancelled dialog doesn't change the
    // remembered choice.
    dialog.rememberMoneyChoice();
    // Read after the dialog's own event loop: the store may have changed meanwhile.
    exportReportCardImage(this, dialog.request(current, periodCombo->currentIndex(), localNow().date()));
}
void JournalWindow::onWatchFolder()
{
    // The tooltip follows WatchedFolderImport::folderChanged.
    const QString told = runAutoImportFolderFlow(this, autoImportPrompts);
    if (!told.isEmpty())
        showStatus(told);
}

void JournalWindow::onManageTags()
{
    // Modal to the window without a loop of its own; the walls follow once it closes.
    auto* dialog = new TagEditorDialog(this);
    // Nothing keeps a pointer to this dialog, so it deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The finished signal comes for accepting and for cancelling alike, so the walls are laid out
    // again in both cases. It is connected before open(), which returns at once.
    connect(dialog, &QDialog::finished, this, [this] {
        for (TagChipWall* wall : {filterTagWall, editorTagWall}) {
            wall->relayout();
            wall->update();
        }
    });
    dialog->open();
}

void JournalWindow::onAddTrade()
{
    raiseOrOpenDialog(addTradeDialog, this);
}

void JournalWindow::onImportCsv()
{
    raiseOrOpenDialog(csvImportDialog, this);
}

} // namespace veltrane
