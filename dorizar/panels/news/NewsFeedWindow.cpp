/*
 * Keeps the latest headlines and shows them in a table that is rebuilt whole on every change. A
 * new answer, a failure, a symbol change, a filter choice and the read button all end in
 * onFilterChanged, the one place that fills the table and the count label. The state it draws from
 * is headlines_, workspaceSymbol_ and the frame's status. readIds_ outlives each answer, so a
 * headline marked read stays read when the next fetch brings it again.
 */
#include "panels/news/NewsFeedWindow.h"

#include "marketdata/SymbolBus.h"
#include "panels/news/FeedTable.h"
#include "settings/DisplayZone.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace veltrane {
namespace {

constexpr char kNewsPath[] = "/api/news";
constexpr char kNewsNoTime[] = "--:--:--";

constexpr char kNewsStyleSheet[] =
    "QWidget { background:#0a0a0c; color:#f0f0f0; }\n"
    "QLabel#title { color:#ff6b35; font-size:12pt; font-weight:700; }\n"
    "QComboBox { background:#14141a; border:1px solid #1a1a1e; padding:3px 6px; color:#f0f0f0; }\n"
    "QPushButton { background:#14141a; border:none; padding:4px 12px; color:#f0f0f0; }\n"
    "QPushButton:hover { background:#1a1a1e; }\n"
    "QTableWidget { background:#0a0a0c; border:1px solid #1a1a1e; gridline-color:#14141a; color:#f0f0f0; }\n"
    "QTableWidget::item:hover { background:#14141a; }\n"
    "QHeaderView::section { background:#14141a; color:#a0a5aa; border:0; padding:5px 8px; font-weight:600; }";

constexpr char kNewsSmallLabelStyle[] = "color:#a0a5aa; font-size:9.5pt;";

// A missing, non-text or unparsable time becomes the dash placeholder, so the headline itself is
// still listed.
QString newsTimeText(const QJsonValue& value)
{
    const QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!moment.isValid())
        return QString::fromLatin1(kNewsNoTime);
    return toDisplayTime(moment).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// The route does not follow the symbol: the filter reads the headlines already held.
NewsFeedWindow::NewsFeedWindow(SymbolBus* bus, QWidget* parent)
    : PolledPanel(nullptr,
                  {QString::fromLatin1(kNewsPath), kRefetchIntervalMs, PanelGeneration::First, FailureWording::EmDash,
                   Hidden::Waits, kFeedTransferTimeoutMs},
                  parent),
      bus_(bus)
{
    // Must run first, because the onFilterChanged call below writes to the table and count label
    // created here. Without a bus the workspace symbol stays empty unless onSymbolChanged is
    // called.
    buildUi();
    if (bus_) {
        workspaceSymbol_ = bus_->symbol();
        connect(bus_, &SymbolBus::symbolChanged, this, &NewsFeedWindow::onSymbolChanged);
    }
    onFilterChanged();
}

NewsFeedWindow::~NewsFeedWindow() = default;

void NewsFeedWindow::buildUi()
{
    setStyleSheet(QString::fromLatin1(kNewsStyleSheet));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("NEWS FEED"), this);
    title->setObjectName(QStringLiteral("title"));
    header->addWidget(title);
    header->addSpacing(20);
    auto* filterLabel = new QLabel(QStringLiteral("Filter:"), this);
    filterLabel->setStyleSheet(QString::fromLatin1(kNewsSmallLabelStyle));
    header->addWidget(filterLabel);
    filterBox_ = new QComboBox(this);
    filterBox_->addItem(translate(QStringLiteral("All headlines")));
    filterBox_->addItem(translate(QStringLiteral("Mentions workspace symbol")));
    // As wide as the shorter choice: sized to the longer one, the header alone would make
    // the panel wider than its dock or picture (the list still shows both in full).
    filterBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Counted on the translated text, so the box follows the length of the first choice in the
    // interface language.
    filterBox_->setMinimumContentsLength(int(filterBox_->itemText(0).size()));
    header->addWidget(filterBox_);
    header->addStretch();
    countLabel_ = new QLabel(QStringLiteral("0 entries"), this);
    countLabel_->setStyleSheet(QString::fromLatin1(kNewsSmallLabelStyle));
    header->addWidget(countLabel_);
    markReadButton_ = new QPushButton(QStringLiteral("Mark all read"), this);
    header->addWidget(markReadButton_);
    layout->addLayout(header);

    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({translate(QStringLiteral("Time")), translate(QStringLiteral("Source")),
                                       translate(QStringLiteral("Headline"))});
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(22);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setShowGrid(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 92);
    table_->setColumnWidth(1, 110);
    QFont font = table_->font();
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setFamilies(uiFontFamilies());
    font.setPointSize(9);
    table_->setFont(font);
    layout->addWidget(table_);

    // Connected last on purpose: adding the first item to a combo box changes its current index,
    // and an earlier connection would run onFilterChanged while table_ is still null.
    connect(filterBox_, &QComboBox::currentIndexChanged, this, &NewsFeedWindow::onFilterChanged);
    connect(markReadButton_, &QPushButton::clicked, this, &NewsFeedWindow::onMarkRead);
}

// Replaces the held headlines with those of the answer, in the order sent. Items without a title
// are dropped and do not count towards kMaxHeadlines. The table is not touched here; afterAnswer
// rebuilds it. The result is false when no headline was kept.
bool NewsFeedWindow::readAnswer(const QJsonObject& answer)
{
    std::vector<NewsHeadline> kept;
    for (const QJsonValue& element : answer.value(QLatin1String("headlines")).toArray()) {
        if (int(kept.size()) >= kMaxHeadlines)
            break;
        const QJsonObject item = element.toObject();
        NewsHeadline headline;
        headline.title = item.value(QLatin1String("title")).toString();
        if (headline.title.isEmpty())
            continue;
        headline.id = item.value(QLatin1String("id")).toString();
        headline.timeText = newsTimeText(item.value(QLatin1String("time")));
        // The rows are made afresh from each answer, so the read mark has to be looked up again by
        // id.
        headline.unread = !readIds_.contains(headline.id);
        kept.push_back(std::move(headline));
    }
    headlines_ = std::move(kept);
    return !headlines_.empty();
}

void NewsFeedWindow::onSymbolChanged(const QString& symbol)
{
    // An empty symbol is ignored, so the filter goes on using the last one that was set.
    if (symbol.isEmpty())
        return;
    workspaceSymbol_ = symbol;
    onFilterChanged();
}

// Marks every headline held, including those the filter hides at the moment. The flag changes what
// is drawn now, and the id in readIds_ carries the mark over to later answers.
void NewsFeedWindow::onMarkRead()
{
    for (NewsHeadline& headline : headlines_) {
        headline.unread = false;
        readIds_.insert(headline.id);
    }
    onFilterChanged();
}

bool NewsFeedWindow::mentionsSymbol(const QString& title) const
{
    // The empty check is needed because contains() is true for an empty string, which would make
    // every title a mention. Case does not matter: "ACME" is found in "Acme wins order".
    return !workspaceSymbol_.isEmpty() && title.contains(workspaceSymbol_, Qt::CaseInsensitive);
}

// Rebuilds the table and the count line from the held headlines. Choice 1 narrows the list to
// mentions, but with no workspace symbol it shows everything. shown holds pointers into
// headlines_, so that vector must not change before the loop ends.
void NewsFeedWindow::onFilterChanged()
{
    const int mode = filterBox_ ? filterBox_->currentIndex() : 0;
    const bool onlyMentions = mode == 1 && !workspaceSymbol_.isEmpty();
    std::vector<const NewsHeadline*> shown;
    shown.reserve(headlines_.size());
    for (const NewsHeadline& headline : headlines_) {
        if (!onlyMentions || mentionsSymbol(headline.title))
            shown.push_back(&headline);
    }

    const UiPalette& palette = uiPalette();
    const QFont tableFont = table_->font();
    QFont boldFont = tableFont;
    boldFont.setWeight(QFont::Bold);
    const QString source = translate(QStringLiteral("Newswire"));
    int unread = 0;
    // Painting is held back while the rows are replaced and must be switched on again after the
    // loop, or the table would stay frozen.
    table_->setUpdatesEnabled(false);
    table_->clearContents();
    table_->setRowCount(int(shown.size()));
    for (int row = 0; row < int(shown.size()); ++row) {
        const NewsHeadline& headline = *shown[size_t(row)];
        // Counts shown rows, so under the mentions filter the label leaves out unread headlines
        // that are hidden.
        unread += headline.unread ? 1 : 0;
        auto* time = new QTableWidgetItem(headline.timeText);
        time->setForeground(palette.textMuted);
        time->setFont(tableFont);
        auto* from = new QTableWidgetItem(source);
        from->setForeground(palette.textDim);
        from->setFont(tableFont);
        auto* title = new QTableWidgetItem(headline.title);
        // A mention takes the accent colour whether read or not; the bold font below still tells
        // an unread one apart.
        title->setForeground(mentionsSymbol(headline.title) ? palette.accent
                             : headline.unread              ? palette.textPrimary
                                                            : palette.textMuted);
        if (headline.unread)
            title->setFont(boldFont);
        // The source and the headline read as the wire sent them.
        from->setData(kShownAsDataRole, true);
        title->setData(kShownAsDataRole, true);
        // setItem hands the item to the table, which deletes it at the next clearContents, so no
        // item pointer may be kept beyond a rebuild.
        table_->setItem(row, 0, time);
        table_->setItem(row, 1, from);
        table_->setItem(row, 2, title);
    }
    table_->setUpdatesEnabled(true);
    countLabel_->setText(newsCountText(translateDashPair(frame_.status), shown.size(), unread));
}

// Joins three parts with middle dots. In English, status "X" with 12 entries and 3 unread reads "X
// · 12 entries · 3 unread".
QString newsCountText(const QString& status, qsizetype entries, int unread)
{
    return status + QStringLiteral(" · ") + translateCount(QStringLiteral("%1 entry"), QStringLiteral("%1 entries"), entries) +
           QStringLiteral(" · ") + translate(QStringLiteral("%1 unread")).arg(unread);
}

} // namespace veltrane
