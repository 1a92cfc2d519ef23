#include "journal/JournalWindow.h"

#include "journal/AddTradeDialog.h"
#include "journal/BlotterSelection.h"
#include "journal/CsvImportDialog.h"
#include "journal/DayRitualCard.h"
#include "journal/JournalAnalyticsView.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalDebriefView.h"
#include "journal/JournalRecords.h"
#include "journal/JournalSummaryStrip.h"
#include "journal/PlaybookPickerChip.h"
#include "journal/StarRater.h"
#include "journal/TagChipDelegate.h"
#include "journal/TagChipWall.h"
#include "journal/TradeFactsCard.h"
#include "journal/TradeStore.h"
#include "journal/ViewTabButton.h"
#include "journal/WatchedFolderImport.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiPrefs.h"
#include "ui/WrapRowLayout.h"
#include "voice/SquawkEngine.h"

#include <QComboBox>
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

#include <optional>

namespace veltrane {
namespace {

constexpr int kJournalWindowColumnWidths[] = {110, 64, 58, 40, 70, 70, 64, 80, 34, 56, 44};

struct JournalWindowTabSpec {
    const char* text;
    const char* tooltip;
};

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
constexpr int kJournalWindowModeBoard[JournalViewModeCount] = {-1, 0, 1, 2, 3, -1, 4, 5, 6};

const char* const kJournalWindowTabStyle =
    "QPushButton:checked { background-color: #14141a; color: #ff6b35; border: 1px solid #ff6b35; "
    "font-weight: 600; }";

QWidget* journalWindowRow(QHBoxLayout*& layout)
{
    auto* row = new QWidget;
    layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return row;
}

QScrollArea* journalWindowScroll(QWidget* inner)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    return scroll;
}

} // namespace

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
        tab->setAutoExclusive(true);
        tab->setStyleSheet(QString::fromLatin1(kJournalWindowTabStyle));
        if (kJournalWindowTabs[mode].tooltip)
            tab->setToolTip(QString::fromUtf8(kJournalWindowTabs[mode].tooltip));
        tabLayout->addWidget(tab);
        viewTabs[mode] = tab;
    }
    viewTabs[JournalViewBlotter]->setChecked(true);

    QHBoxLayout* filterLayout = nullptr;
    QWidget* filterRow = journalWindowRow(filterLayout);
    symbolEdit = new QLineEdit(filterRow);
    symbolEdit->setPlaceholderText(QStringLiteral("SYMBOL"));
    symbolEdit->setMaximumWidth(90);
    symbolEdit->setMinimumWidth(76);
    sideCombo = new QComboBox(filterRow);
    for (const char* item : {"ALL", "LONG", "SHORT"})
        sideCombo->addItem(translate(QString::fromLatin1(item)));
    periodCombo = new QComboBox(filterRow);
    for (const char* item : {"TODAY", "7D", "30D", "ALL"})
        periodCombo->addItem(translate(QString::fromLatin1(item)));
    accountCombo = new QComboBox(filterRow);
    accountCombo->setToolTip(QString::fromUtf8(
        "Account scope — NO SIM (default) keeps Vir Ado drill trades out of\nevery stat; ALL mixes everything. "
        "Pick an account to scope the\nblotter, the analytics AND the Report Card to it alone.\nAccounts appear "
        "here once they have traded."));
    accountCombo->setMaximumWidth(150);
    refreshAccountScope(accountCombo);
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
    const WatchedFolderImport& watched = WatchedFolderImport::instance();
    autoImportButton->setToolTip(
        watched.isActive()
            ? translate(QStringLiteral("Auto-importing from %1")).arg(watched.folder())
            : QStringLiteral("Watch a folder and auto-import broker export files as they land (re-importing the "
                             "same file never double-counts)."));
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

    auto singleShot = [this](int ms) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(ms);
        return timer;
    };
    noteSaveTimer = singleShot(600);
    dayNoteSaveTimer = singleShot(600);
    undoTimer = singleShot(30000);
    statusTimer = singleShot(8000);
    headerSaveTimer = singleShot(500);

    makeConnections();

    onFilterChanged();
    loadTradeEditors(0);
}

JournalWindow::~JournalWindow()
{
    // Typing still in its debounce would be lost with the window.
    flushPendingNoteSaves();
    saveHeaderState();
    addTradeDialog.clear();
    csvImportDialog.clear();
}

QWidget* JournalWindow::buildBlotterPage()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);

    blotterStack = new QStackedWidget;
    blotterModel = new JournalBlotterModel(this);
    blotterProxy = new JournalBlotterProxy(this);
    blotterProxy->setSourceModel(blotterModel);
    blotterView = new JournalBlotterView;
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
    for (int column = 0; column < BlotterTags; ++column) {
        int width = kJournalWindowColumnWidths[column];
        if (!english) {
            const QString text = blotterModel->headerData(column, Qt::Horizontal).toString();
            width = qMax(width, boldMetrics.horizontalAdvance(text) + 24);
        }
        blotterView->setColumnWidth(column, width);
    }
    blotterView->setSortingEnabled(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorClearable(true);
    const QByteArray saved = QSettings().value(QLatin1String(kBlotterHeaderKey)).toByteArray();
    if (!saved.isEmpty())
        header->restoreState(saved);

    blotterStack->addWidget(blotterView);
    blotterStack->addWidget(buildEmptyState());
    splitter->addWidget(blotterStack);
    splitter->addWidget(journalWindowScroll(buildDetailPane()));
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    return splitter;
}

QWidget* JournalWindow::buildEmptyState()
{
    return new QWidget;
}

QWidget* JournalWindow::buildDetailPane()
{
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(4);

    factsCard = new TradeFactsCard(pane);
    layout->addWidget(factsCard);
    replayTradeButton = new QPushButton(QString::fromUtf8("▶  REPLAY THIS TRADE — GAME FILM"), pane);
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
    layout->addWidget(tradeNoteEdit, 1);
    layout->addWidget(new QLabel(QStringLiteral("DAY NOTE"), pane));
    dayNoteEdit = new QTextEdit(pane);
    dayNoteEdit->setPlaceholderText(QString::fromUtf8("session plan / review for the day…"));
    dayNoteEdit->setMinimumHeight(56);
    layout->addWidget(dayNoteEdit);
    return pane;
}

void JournalWindow::makeConnections()
{
    QHeaderView* header = blotterView->horizontalHeader();
    auto restartHeaderSave = [this] { headerSaveTimer->start(); };
    connect(header, &QHeaderView::sectionResized, this, restartHeaderSave);
    connect(header, &QHeaderView::sectionMoved, this, restartHeaderSave);
    connect(header, &QHeaderView::sortIndicatorChanged, this, restartHeaderSave);
    connect(headerSaveTimer, &QTimer::timeout, this, &JournalWindow::saveHeaderState);

    connect(symbolEdit, &QLineEdit::textChanged, this, &JournalWindow::onFilterChanged);
    for (QComboBox* combo : {sideCombo, periodCombo, accountCombo})
        connect(combo, &QComboBox::currentIndexChanged, this, &JournalWindow::onFilterChanged);
    connect(clearButton, &QPushButton::clicked, this, [this] {
        // The filters themselves reset with their refresh; the view follows.
        onFilterChanged();
    });
    connect(filterTagWall, &TagChipWall::tagToggled, this, &JournalWindow::onFilterTagToggled);
    for (int mode = 0; mode < JournalViewModeCount; ++mode)
        connect(viewTabs[mode], &QPushButton::clicked, this, [this, mode] { setViewMode(mode); });

    connect(debriefView, &JournalDebriefView::dayChanged, dayRitualCard, &DayRitualCard::setDate);
    connect(dayRitualCard, &DayRitualCard::edited, this, [this] {
        debriefView->needsRecompute = true;
        if (debriefView->isVisible())
            debriefView->update();
    });

    connect(addTradeButton, &QPushButton::clicked, this, &JournalWindow::onAddTrade);
    connect(importCsvButton, &QPushButton::clicked, this, &JournalWindow::onImportCsv);
    connect(autoImportButton, &QPushButton::clicked, this, &JournalWindow::onWatchFolder);
    connect(exportCsvButton, &QPushButton::clicked, this, &JournalWindow::onExportCsv);
    connect(exportReportCardButton, &QPushButton::clicked, this, &JournalWindow::onExportReportCard);
    connect(manageTagsButton, &QPushButton::clicked, this, &JournalWindow::onManageTags);

    connect(blotterView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &JournalWindow::onSelectionChanged);
    connect(replayButton, &QPushButton::clicked, this, [this] { replayTrade(currentRowTradeId()); });
    connect(replayTradeButton, &QPushButton::clicked, this, [this] { replayTrade(selectedTradeId); });
    connect(retradeButton, &QPushButton::clicked, this, [this] { retradeForTest(selectedTradeId); });
    connect(blotterView, &QWidget::customContextMenuRequested, this, &JournalWindow::onBlotterContextMenu);
    connect(blotterProxy, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { keptSelection_ = selectedTradeIds(blotterView); });
    connect(blotterProxy, &QAbstractItemModel::modelReset, this, [this] {
        selectTradeIds(blotterView, keptSelection_);
        blotterStack->setCurrentIndex(blotterProxy->rowCount() == 0 ? 1 : 0);
    });

    auto* copyTags = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), blotterView);
    copyTags->setContext(Qt::WidgetWithChildrenShortcut);

    connect(editorTagWall, &TagChipWall::tagToggled, this, &JournalWindow::onEditorTagToggled);
    connect(playbookChip, &PlaybookPickerChip::playbookChanged, this, &JournalWindow::onPlaybookChanged);
    connect(starRater, &StarRater::ratingChanged, this, &JournalWindow::onRatingChanged);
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

    TradeStore& store = TradeStore::instance();
    connect(&store, &TradeStore::tradeOpened, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::tradeUpdated, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::tradeClosed, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::storeReset, this, &JournalWindow::refreshAll);
    connect(&store, &TradeStore::tradeIdChanged, this, [this](qint64 oldId, qint64 newId) {
        if (selectedTradeId == oldId)
            selectedTradeId = newId;
    });
    connect(&store, &TradeStore::tagsChanged, this, &JournalWindow::pruneFilterTags);
    connect(&SquawkEngine::instance(), &SquawkEngine::sessionMarkReached, this, &JournalWindow::onSessionMark);
}

void JournalWindow::saveHeaderState()
{
    QSettings().setValue(QLatin1String(kBlotterHeaderKey), blotterView->horizontalHeader()->saveState());
}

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

void JournalWindow::refreshSourceBanner()
{
    ++bannerRefreshes_;
}

TradeFilter JournalWindow::currentFilter() const
{
    return blotterModel->filter;
}

qlonglong JournalWindow::currentRowTradeId() const
{
    const QModelIndex current = blotterView->currentIndex();
    if (!current.isValid())
        return 0;
    return current.data(TradeIdRole).toLongLong();
}

void JournalWindow::showStatus(const QString&) {}
void JournalWindow::restoreDeletedTrade() {}
void JournalWindow::pruneFilterTags() {}
void JournalWindow::onSessionMark(const QString&) {}

void JournalWindow::loadTradeEditors(qlonglong tradeId)
{
    loadingEditors = true;
    JournalTrade trade;
    const bool found = tradeId != 0 && TradeStore::instance().tradeById(tradeId, trade);
    selectedTradeId = found ? tradeId : 0;
    factsCard->setTrade(found ? std::optional<JournalTrade>(trade) : std::nullopt);
    tradeNoteEdit->setPlainText(found ? trade.note : QString());
    for (QWidget* editor : std::initializer_list<QWidget*>{replayTradeButton, editorTagWall, playbookChip, starRater,
                                                          tradeNoteEdit})
        editor->setEnabled(found);
    retradeButton->setEnabled(found && !trade.isOpen());
    loadingEditors = false;
}

void JournalWindow::replayTrade(qlonglong) {}
void JournalWindow::retradeForTest(qlonglong) {}

void JournalWindow::focusTodayReview()
{
    ++todayReviewFocuses;
}

void JournalWindow::setViewMode(int mode)
{
    if (mode < 0 || mode >= JournalViewModeCount)
        return;
    viewStack->setCurrentIndex(kJournalWindowModePage[mode]);
    if (kJournalWindowModeBoard[mode] >= 0)
        analyticsView->setBoard(kJournalWindowModeBoard[mode]);
    viewTabs[mode]->setChecked(true);
}

void JournalWindow::onDayCardToClipboard()
{
    ++dayCardCopies;
}

void JournalWindow::selectAllRange()
{
    periodCombo->setCurrentIndex(3);
}

bool JournalWindow::selectTradeForTest(qlonglong tradeId)
{
    for (int row = 0; row < blotterProxy->rowCount(); ++row) {
        const QModelIndex index = blotterProxy->index(row, 0);
        if (index.data(TradeIdRole).toLongLong() == tradeId) {
            blotterView->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return true;
        }
    }
    return false;
}

void JournalWindow::setBrokerSessionLive(bool live)
{
    if (live == brokerSessionLive)
        return;
    brokerSessionLive = live;
    refreshSourceBanner();
}

void JournalWindow::applyStreamMask()
{
    accountCombo->setVisible(!hideTradeModeLabels());
}

void JournalWindow::onFilterChanged()
{
    blotterModel->refresh();
    refreshAll();
}

void JournalWindow::onFilterTagToggled(int) {}

void JournalWindow::refreshAll()
{
    blotterStack->setCurrentIndex(blotterProxy->rowCount() == 0 ? 1 : 0);
    analyticsView->setFilter(currentFilter(), periodCombo->currentText());
}

void JournalWindow::onSelectionChanged()
{
    flushPendingNoteSaves();
    const qlonglong id = currentRowTradeId();
    replayButton->setEnabled(id != 0);
    loadTradeEditors(id);
}

void JournalWindow::onEditorTagToggled(int) {}
void JournalWindow::onPlaybookChanged(qlonglong, int, const QString&, int) {}
void JournalWindow::onRatingChanged(int) {}

void JournalWindow::onNoteEdited()
{
    if (selectedTradeId != 0)
        TradeStore::instance().setTradeNote(selectedTradeId, tradeNoteEdit->toPlainText());
}

void JournalWindow::onDayNoteEdited()
{
    if (noteDay.isValid())
        TradeStore::instance().saveDayNoteText(noteDay, dayNoteEdit->toPlainText());
}

void JournalWindow::onExportCsv() {}
void JournalWindow::onExportReportCard() {}
void JournalWindow::onWatchFolder() {}
void JournalWindow::onManageTags() {}

void JournalWindow::onAddTrade()
{
    if (!addTradeDialog) {
        addTradeDialog = new AddTradeDialog(this);
        addTradeDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    addTradeDialog->show();
    addTradeDialog->raise();
    addTradeDialog->activateWindow();
}

void JournalWindow::onImportCsv()
{
    if (!csvImportDialog) {
        csvImportDialog = new CsvImportDialog(this);
        csvImportDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    csvImportDialog->show();
    csvImportDialog->raise();
    csvImportDialog->activateWindow();
}

void JournalWindow::onBlotterContextMenu(const QPoint&) {}

} // namespace veltrane
