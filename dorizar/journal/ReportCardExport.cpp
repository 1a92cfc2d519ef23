/*
 * Builds report card requests from the user's choices and sends the rendered picture to a file or
 * the clipboard. The dialog stores a period code and a scope key behind each list entry, and
 * request() decodes them into dates, a title and a scope. The export renders at once, then asks
 * for a path and leaves encoding and writing to background work, with the outcome reported through
 * a callback. The day card skips the dialog and uses the stored money choice.
 */
#include "journal/ReportCardExport.h"

#include "services/FileWriteBehind.h"
#include "services/PoolTask.h"
#include "services/SettingsBehind.h"
#include "journal/JournalCsv.h"
#include "journal/JournalSaveFileName.h"
#include "journal/ReportCardRenderer.h"
#include "journal/TagPalette.h"
#include "journal/TradeStore.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

namespace veltrane {

namespace {

// Scope keys kept as data of the scope list. "all" begins with neither prefix, so request()
// reaches its whole-book branch by elimination.
const QString kAllTradesKey = QStringLiteral("all");
const QString kAllTradesLabel = QStringLiteral("ALL TRADES");
const QString kTagKeyPrefix = QStringLiteral("tag:");
const QString kPlaybookKeyPrefix = QStringLiteral("pb:");

// Only the current-range period uses this title; an index outside 0 to 2, such as -1, reads as all
// time.
QString currentRangeTitle(int periodIndex)
{
    switch (periodIndex) {
    case 0:
        return QStringLiteral("TODAY");
    case 1:
        return QStringLiteral("LAST 7 DAYS");
    case 2:
        return QStringLiteral("LAST 30 DAYS");
    default:
        return QStringLiteral("ALL TIME");
    }
}

// False when nothing is stored, so a card shows money only after the user has chosen it.
bool readShowDollars()
{
    return settingValue(QLatin1String(kReportCardShowDollarsKey), false).toBool();
}

} // namespace

ReportCardPeriod reportCardPeriod(int code, const TradeFilter& current, int periodIndex, const QDate& today)
{
    ReportCardPeriod period;
    switch (code) {
    // No case but the default sets `to`, so the other periods run on without an end. startOfDay()
    // is used because a clock change can remove midnight from a day.
    case ReportCardToday:
        period.from = today.startOfDay();
        period.title = localizedDate(today, QStringLiteral("ddd MMM d, yyyy")).toUpper();
        break;
    case ReportCardThisWeek: {
        // Qt numbers Monday 1 and Sunday 7, so Monday moves by 0 days, Thursday by -3 and Sunday
        // by -6, back to the Monday of the same week.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        period.from = monday.startOfDay();
        period.title = translate(QStringLiteral("WEEK OF %1")).arg(localizedDate(monday, QStringLiteral("MMM d, yyyy")));
        break;
    }
    case ReportCardThisMonth:
        period.from = QDate(today.year(), today.month(), 1).startOfDay();
        period.title = localizedDate(today, QStringLiteral("MMMM yyyy")).toUpper();
        break;
    case ReportCardThisQuarter: {
        // Integer division groups the months in threes: August gives (8 - 1) / 3 + 1 = 3, and the
        // quarter then starts in month (3 - 1) * 3 + 1 = 7.
        const int quarter = (today.month() - 1) / 3 + 1;
        period.from = QDate(today.year(), (quarter - 1) * 3 + 1, 1).startOfDay();
        period.title = QStringLiteral("Q%1 %2").arg(QString::number(quarter), QString::number(today.year()));
        break;
    }
    case ReportCardYearToDate:
        period.from = QDate(today.year(), 1, 1).startOfDay();
        period.title = QStringLiteral("%1 YTD").arg(today.year());
        break;
    default:
        period.from = current.from;
        period.to = current.to;
        period.title = currentRangeTitle(periodIndex);
        break;
    }
    return period;
}

// Snapshot 12 and node 34 give "pb:12:34". Both ids are needed because node ids repeat between
// playbooks; parsePlaybookScopeKey() reads the same form back.
QString playbookScopeKey(int64_t snapshotId, int nodeId)
{
    return kPlaybookKeyPrefix + QString::number(snapshotId) + u':' + QString::number(nodeId);
}

bool parsePlaybookScopeKey(const QString& key, int64_t& snapshotId, int& nodeId)
{
    if (!key.startsWith(kPlaybookKeyPrefix))
        return false;
    const QStringView rest = QStringView(key).mid(kPlaybookKeyPrefix.size());
    bool nodeRead = false;
    const qsizetype colon = rest.indexOf(u':');
    // A key without a second colon, such as "pb:34", names only the node, and the snapshot becomes
    // -1.
    if (colon < 0) {
        const int node = rest.toInt(&nodeRead);
        if (!nodeRead)
            return false;
        snapshotId = -1;
        nodeId = node;
        return true;
    }
    bool snapshotRead = false;
    const qlonglong snapshot = rest.left(colon).toLongLong(&snapshotRead);
    const int node = rest.mid(colon + 1).toInt(&nodeRead);
    // Both numbers are read into locals and checked before either out value is written, so
    // "pb:12:" fails and leaves the caller's values alone.
    if (!snapshotRead || !nodeRead)
        return false;
    snapshotId = snapshot;
    nodeId = node;
    return true;
}

ReportCardExportDialog::ReportCardExportDialog(const TradeFilter& current, const TradeStore* store, QWidget* parent)
    : QDialog(parent), store_(store)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Export Report Card"));
    // Layout and widgets get the dialog as parent, so Qt deletes them with it and the member
    // pointers are not owned here.
    auto* layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("PERIOD"), this));
    periodCombo = new QComboBox(this);
    const struct {
        const char* text;
        int code;
    } periods[] = {{"Today", ReportCardToday},         {"This week", ReportCardThisWeek},
                   {"This month", ReportCardThisMonth}, {"This quarter", ReportCardThisQuarter},
                   {"Year to date", ReportCardYearToDate}, {"Current range (board)", ReportCardCurrentRange}};
    for (const auto& period : periods)
        periodCombo->addItem(translate(QString::fromLatin1(period.text)), period.code);
    // The row is looked up by its code because the two orders differ: Today sits in row 0 but has
    // code 5, and the current range is in row 5 with code 0.
    periodCombo->setCurrentIndex(periodCombo->findData(int(ReportCardThisMonth)));
    layout->addWidget(periodCombo);

    layout->addWidget(new QLabel(QStringLiteral("SCOPE"), this));
    scopeCombo = new QComboBox(this);
    scopeCombo->addItem(translate(kAllTradesLabel), kAllTradesKey);
    // Only the dates are cleared; the other conditions of the filter still apply. The number in
    // brackets therefore counts trades over all time, not those of the period chosen above.
    TradeFilter allTime = current;
    allTime.from = QDateTime();
    allTime.to = QDateTime();
    const TradeStore& trades = reportCardStore(store_);
    for (const JournalStatsRow& row : trades.statsBySetup(allTime))
        scopeCombo->addItem(translate(QStringLiteral("Setup · %1  (%2)")).arg(row.label, QString::number(row.trades)),
                            playbookScopeKey(row.snapshotId, int(row.id)));
    for (const JournalStatsRow& row : trades.statsByTag(allTime))
        scopeCombo->addItem(translate(QStringLiteral("Tag · %1  (%2)")).arg(row.label, QString::number(row.trades)),
                            kTagKeyPrefix + QString::number(row.id));
    layout->addWidget(scopeCombo);

    dollarsCheck = new QCheckBox(QStringLiteral("Show $ amounts (off by default — privacy)"), this);
    dollarsCheck->setChecked(readShowDollars());
    layout->addWidget(dollarsCheck);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box owns the button; the pointer gives callers access to it.
    exportButton = buttons->button(QDialogButtonBox::Ok);
    exportButton->setText(translate(QStringLiteral("Export…")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Separate from request(), which only reads the controls, so the caller decides when the choice is
// stored.
void ReportCardExportDialog::rememberMoneyChoice() const
{
    writeSettingBehind(QLatin1String(kReportCardShowDollarsKey), dollarsCheck->isChecked());
}

ReportCardRequest ReportCardExportDialog::request(const TradeFilter& current, int periodIndex,
                                                  const QDate& today) const
{
    ReportCardRequest request;
    request.scope = current;
    const ReportCardPeriod period =
        reportCardPeriod(periodCombo->currentData().toInt(), current, periodIndex, today);
    // The period must be in the scope before the lookup below, since statsBySetup() is asked with
    // these dates.
    request.scope.from = period.from;
    request.scope.to = period.to;
    request.title = period.title;
    request.showDollars = dollarsCheck->isChecked();

    const QString key = scopeCombo->currentData().toString();
    int64_t snapshotId = -1;
    int nodeId = 0;
    // Order of the tests does not matter, as the two prefixes exclude each other. The ids come
    // from the key itself, and the loops only add a label and a colour, which stay unset when no
    // row or tag matches.
    if (parsePlaybookScopeKey(key, snapshotId, nodeId)) {
        request.scopeKind = ReportCardSetup;
        request.scopeId = nodeId;
        request.snapshotId = snapshotId;
        for (const JournalStatsRow& row : reportCardStore(store_).statsBySetup(request.scope)) {
            if (row.id == nodeId && row.snapshotId == snapshotId) {
                request.scopeLabel = row.label;
                request.scopeColor = row.color;
                break;
            }
        }
    } else if (key.startsWith(kTagKeyPrefix)) {
        request.scopeKind = ReportCardTag;
        request.scopeId = QStringView(key).mid(kTagKeyPrefix.size()).toInt();
        for (const JournalTag& tag : reportCardStore(store_).tags()) {
            if (tag.id == request.scopeId) {
                request.scopeLabel = tag.name;
                request.scopeColor = TagPalette::color(tag.colorIndex);
                break;
            }
        }
    } else {
        request.scopeLabel = kAllTradesLabel;
    }
    return request;
}

void exportReportCardImage(QWidget* parent, const ReportCardRequest& request, const TradeStore* store)
{
    // Rendered before the path is asked, so the file shows the journal as it was when the export
    // began, however long the save dialog stays open.
    const QImage card = ReportCardRenderer::render(request, store);
    if (card.isNull())
        return;
    const QString path = askJournalSaveFileName(parent, QStringLiteral("Export report card"),
                                                QStringLiteral("veltrane_report_card.png"),
                                                translate(QStringLiteral("PNG images (*.png)")));
    // An empty path means the user cancelled, which ends the export without a message.
    if (path.isEmpty())
        return;
    // Encoded on a worker, written by the file writer, told once on disk; the window may
    // close meanwhile.
    QObject* const receiver = QCoreApplication::instance();
    // The application object receives the result because it outlives the window. The QPointer
    // turns null if the window is destroyed first, so the callback never holds a dangling parent.
    const QPointer<QWidget> owner(parent);
    runOnPool(
        receiver,
        [card] {
            QByteArray png;
            QBuffer buffer(&png);
            // && binds tighter than ?:, so the bytes are returned only when both opening and
            // saving worked. An empty array is the failure sign tested in the callback below.
            return buffer.open(QIODevice::WriteOnly) && card.save(&buffer, "PNG") ? png : QByteArray();
        },
        [receiver, owner, card, path](const QByteArray& png) {
            // One callback serves both the encoding failure and the end of the file write. The
            // clipboard and the announcement wait for success, so a failed export leaves the
            // clipboard as it was.
            const auto written = [owner, card](bool ok) {
                if (!ok) {
                    prompt::info(owner, QStringLiteral("Report Card"), QStringLiteral("Could not write the PNG."));
                    return;
                }
                if (!isHeadlessJournalRun())
                    QApplication::clipboard()->setImage(card);
                SquawkEngine::instance().announceSessionMark(QStringLiteral("Report card ready."));
            };
            if (png.isEmpty()) {
                written(false);
                return;
            }
            writeFileBehind(receiver, path, png, written, "report card");
        });
}

void copyDayCardToClipboard(QWidget* parent, const TradeFilter& current, const QDate& today, const TradeStore* store)
{
    ReportCardRequest request;
    request.scope = current;
    // The index -1 is never looked at, because only the current range takes its title from it. The
    // scope kind keeps its default, the whole book.
    const ReportCardPeriod period = reportCardPeriod(ReportCardToday, current, -1, today);
    request.scope.from = period.from;
    request.scope.to = period.to;
    request.title = period.title;
    request.showDollars = readShowDollars();
    request.scopeLabel = kAllTradesLabel;

    TradeFilter closed = request.scope;
    closed.includeOpen = false;
    // Checked before rendering, so a day without closed trades gives a message and leaves the
    // clipboard untouched.
    if (reportCardStore(store).trades(closed).isEmpty()) {
        prompt::info(parent, QStringLiteral("Day Card"), QStringLiteral("No closed trades today — nothing to card yet."));
        return;
    }
    const QImage card = ReportCardRenderer::render(request, store);
    // A headless run still renders the card and stops only here, before the clipboard and the
    // announcement.
    if (card.isNull() || isHeadlessJournalRun())
        return;
    QApplication::clipboard()->setImage(card);
    SquawkEngine::instance().announceSessionMark(QStringLiteral("Day card copied."));
}

} // namespace veltrane
