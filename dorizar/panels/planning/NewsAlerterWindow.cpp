/*
 * Turns the headlines of a polled news answer into rows of a live table and raises a toast when a
 * title contains a keyword. Control comes from the polled base: readAnswer picks out headlines
 * with unseen ids and passes their titles to ingestHeadline, which matches, counts, inserts and
 * trims. afterAnswer and afterFailure keep the red status label beside the counts. The keyword
 * list widget is the working copy of the keywords: an edit changes it first and then saves it
 * whole, and matching reads it directly, so a new keyword affects headlines that arrive later, not
 * rows already shown.
 */
#include "panels/planning/NewsAlerterWindow.h"

#include "services/SettingsBehind.h"
#include "ui/InterfaceTexts.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

const QColor kMatchColor(0xff, 0x6b, 0x35);
const QColor kMutedColor(0x70, 0x74, 0x7a);
const QColor kHeadlineColor(0xa0, 0xa4, 0xaa);

// The translated text is escaped before it enters the markup, so an & or < in a translation shows
// as itself instead of being read as a tag.
QLabel* columnTitle(const QString& english, QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("<b style='color:#FF6B35;font-size:11pt'>%1</b>")
                                 .arg(translate(english).toHtmlEscaped()),
                             parent);
    label->setTextFormat(Qt::RichText);
    return label;
}

// The returned item has no owner yet; the table takes it over in setItem.
QTableWidgetItem* cell(const QString& text, const QColor& colour, bool bold)
{
    auto* item = new QTableWidgetItem(text);
    item->setForeground(colour);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}

} // namespace

// Hidden, it asks nothing; shown, it asks at once and then on its timer.
NewsAlerterWindow::NewsAlerterWindow(QWidget* parent)
    : PolledPanel(nullptr,
                  {QString::fromLatin1(kNewsPath), kRefreshMs, PanelGeneration::First, FailureWording::Bare,
                   Hidden::Waits},
                  parent)
{
    setMinimumSize(640, 420);
    // Must come first: the two calls after it fill the list and the table that it creates.
    buildUi();
    populateKeywords();
    showPlaceholder();
}

QStringList NewsAlerterWindow::defaultKeywords()
{
    return {QStringLiteral("FOMC"), QStringLiteral("rate cut"), QStringLiteral("NVDA"), QStringLiteral("earnings")};
}

void NewsAlerterWindow::buildUi()
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);
    root->setSpacing(10);

    auto* left = new QVBoxLayout;
    keywordList = new QListWidget(this);
    markShownAsData(*keywordList); // the words the trader typed
    keywordEdit = new QLineEdit(this);
    keywordEdit->setPlaceholderText(translate(QStringLiteral("e.g. FOMC, rate cut, NVDA")));
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setStyleSheet(QStringLiteral(
        "QPushButton { background:#1e1e25; color:#ff6b35; padding:4px 8px; border:1px solid #2a2a33; }"));
    auto* del = new QPushButton(QStringLiteral("Del"), this);
    del->setStyleSheet(QStringLiteral("QPushButton { color:#EF4444; padding:4px 8px; }"));
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(keywordEdit, 1);
    editRow->addWidget(add);
    editRow->addWidget(del);
    left->addWidget(columnTitle(QStringLiteral("Keywords"), this));
    left->addWidget(keywordList, 1);
    left->addLayout(editRow);

    auto* right = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    feedStatus = new QLabel(this);
    feedStatus->setTextFormat(Qt::PlainText);
    feedStatus->setStyleSheet(QStringLiteral("color:#EF4444; font-weight:bold;"));
    matchesLabel = new QLabel(translate(QStringLiteral("Matches: %1 / %2")).arg(QStringLiteral("0"), QStringLiteral("0")), this);
    matchesLabel->setStyleSheet(QStringLiteral("color:#C8CCD2; font-weight:bold;"));
    titleRow->addWidget(columnTitle(QStringLiteral("Live Feed"), this));
    titleRow->addStretch(1);
    titleRow->addWidget(feedStatus);
    titleRow->addWidget(matchesLabel);
    feedTable = new QTableWidget(0, 2, this);
    feedTable->setHorizontalHeaderLabels({translate(QStringLiteral("Time")), translate(QStringLiteral("Headline"))});
    feedTable->verticalHeader()->hide();
    feedTable->horizontalHeader()->setStretchLastSection(true);
    feedTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    feedTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    feedTable->setAlternatingRowColors(true);
    right->addLayout(titleRow);
    right->addWidget(feedTable, 1);

    root->addLayout(left, 1);
    root->addLayout(right, 2);

    connect(add, &QPushButton::clicked, this, &NewsAlerterWindow::onAddKeyword);
    connect(del, &QPushButton::clicked, this, &NewsAlerterWindow::onRemoveKeyword);
}

// A stored empty list counts the same as no stored list: both give the defaults. The defaults
// themselves reach the store with the first edit that saves, because saveKeywords writes the whole
// list.
QStringList NewsAlerterWindow::loadKeywords() const
{
    const QStringList stored = settingValue(QLatin1String(kKeywordsKey)).toStringList();
    return stored.isEmpty() ? defaultKeywords() : stored;
}

void NewsAlerterWindow::populateKeywords()
{
    keywordList->clear();
    keywordList->addItems(loadKeywords());
}

void NewsAlerterWindow::saveKeywords() const
{
    QStringList keywords;
    for (int i = 0; i < keywordList->count(); ++i)
        keywords << keywordList->item(i)->text();
    writeSettingBehind(QLatin1String(kKeywordsKey), keywords);
}

void NewsAlerterWindow::onAddKeyword()
{
    const QString keyword = keywordEdit->text().trimmed();
    if (keyword.isEmpty())
        return;
    // Cleared before the duplicate check, so a repeated keyword also leaves an empty field. With
    // FOMC listed, typing fomc adds nothing and saves nothing.
    keywordEdit->clear();
    for (int i = 0; i < keywordList->count(); ++i) {
        if (keywordList->item(i)->text().compare(keyword, Qt::CaseInsensitive) == 0)
            return;
    }
    keywordList->addItem(keyword);
    saveKeywords();
}

void NewsAlerterWindow::onRemoveKeyword()
{
    const int row = keywordList->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so without the delete it would leak.
    delete keywordList->takeItem(row);
    saveKeywords();
}

// The text spans both columns of a single row. Whoever adds the first real row has to remove the
// span as well as the row, and placeholderShown says that this is still to be done.
void NewsAlerterWindow::showPlaceholder()
{
    feedTable->setRowCount(1);
    auto* item = new QTableWidgetItem(translate(QStringLiteral("Awaiting newswire…")));
    item->setTextAlignment(Qt::AlignCenter);
    item->setForeground(kMutedColor);
    feedTable->setItem(0, 0, item);
    feedTable->setSpan(0, 0, 1, 2);
    placeholderShown = true;
}

bool NewsAlerterWindow::readAnswer(const QJsonObject& answer)
{
    QList<QJsonObject> fresh;
    for (const QJsonValue& element : answer.value(QLatin1String("headlines")).toArray()) {
        const QJsonObject headline = element.toObject();
        // toString gives an empty string for a missing or non-string id, and an element that is
        // not an object has no id at all; such entries are skipped.
        const QString id = headline.value(QLatin1String("id")).toString();
        if (id.isEmpty() || seenIds.contains(id))
            continue;
        fresh.append(headline);
    }
    // The array's first headline ends on top.
    std::reverse(fresh.begin(), fresh.end());
    // Rows go in at the top, so the last headline is ingested first: for A, B, C the inserts run
    // C, B, A.
    for (const QJsonObject& headline : std::as_const(fresh)) {
        seenIds.insert(headline.value(QLatin1String("id")).toString());
        const QString title = headline.value(QLatin1String("title")).toString();
        // On the first answer primed is still false, so the backlog is listed and counted without
        // toasts. A headline without a title shows no row, yet its id is already remembered.
        if (!title.isEmpty())
            ingestHeadline(title, primed);
    }
    // Set after the loop, so it takes effect from the next answer on. An answer without headlines
    // primes the panel too.
    primed = true;
    if (seenIds.size() > kMaxSeenIds)
        seenIds.clear();
    // Tells whether a headline has ever been shown, not whether this answer brought one: an empty
    // answer after earlier headlines still returns true.
    return headlineCount > 0;
}

void NewsAlerterWindow::afterAnswer()
{
    feedStatus->clear();
}

// Without the mark a dead feed would look like a quiet one and alerts would stop unseen.
void NewsAlerterWindow::afterFailure(const QString& /*reason*/)
{
    feedStatus->setText(frame_.status);
}

void NewsAlerterWindow::ingestHeadline(const QString& rawTitle, bool alertsAllowed)
{
    const QString title = rawTitle.trimmed();
    if (title.isEmpty())
        return;
    // The span goes before the row, or the first headline would land in a merged cell.
    if (placeholderShown) {
        feedTable->clearSpans();
        feedTable->setRowCount(0);
        placeholderShown = false;
    }
    bool matched = false;
    for (int i = 0; i < keywordList->count() && !matched; ++i) {
        const QString keyword = keywordList->item(i)->text();
        // A plain substring test, so "rate cut" also matches "Rate cuts ahead". The empty check
        // matters because every title contains the empty string.
        matched = !keyword.isEmpty() && title.contains(keyword, Qt::CaseInsensitive);
    }
    // Both counts run for the life of the window, while the table is trimmed, so they can exceed
    // the rows on show.
    ++headlineCount;
    if (matched)
        ++matchCount;

    feedTable->insertRow(0);
    // The local time at which the row is added, not a time from the feed.
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    feedTable->setItem(0, 0, cell(time, matched ? kMatchColor : kMutedColor, false));
    QTableWidgetItem* headline = cell(title, matched ? kMatchColor : kHeadlineColor, matched);
    headline->setData(kShownAsDataRole, true); // as the wire sent it
    feedTable->setItem(0, 1, headline);
    // The newest row is row 0, so trimming from the bottom drops the oldest: at 51 rows, row 50
    // goes.
    while (feedTable->rowCount() > kMaxRows)
        feedTable->removeRow(feedTable->rowCount() - 1);
    matchesLabel->setText(translate(QStringLiteral("Matches: %1 / %2"))
                              .arg(QString::number(matchCount), QString::number(headlineCount)));

    if (matched && alertsAllowed)
        ToastManager::instance().showToast(ToastManager::Warning, translate(QStringLiteral("News")), title);
}

} // namespace veltrane
