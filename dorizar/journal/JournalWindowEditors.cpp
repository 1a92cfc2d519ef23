// The journal window's detail pane: it follows the blotter's current row, writes the
// trade's tags, playbook link, rating and notes back, shows the black box card, and hands
// the trade to the replay and re-trade tools.
#include "journal/JournalWindow.h"

#include "journal/DaySummary.h"
#include "journal/JournalBlotterModel.h"
#include "journal/JournalBlotterProxy.h"
#include "journal/JournalBlotterView.h"
#include "journal/JournalDb.h"
#include "journal/JournalRecords.h"
#include "journal/PlaybookPickerChip.h"
#include "journal/StarRater.h"
#include "journal/TagChipWall.h"
#include "journal/TradeBlackBox.h"
#include "journal/TradeFactsCard.h"
#include "journal/TradeStore.h"
#include "marketdata/AverageFillPrice.h"
#include "marketdata/RetradeWindow.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>

namespace veltrane {
namespace {

constexpr qint64 kReplayMarginMs = 60'000;
constexpr char kTradeNoteNotSaved[] = "The trade's note could not be saved — see the log.";
constexpr char kDayNoteNotSaved[] = "The day note could not be saved — see the log.";
constexpr int kBlackBoxFallbackWidth = 260;
constexpr int kBlackBoxImageHeight = 148;

// The first readable capture at the card's height; any thread.
QImage cardHeightBlackBoxCapture(const QStringList& paths)
{
    const QImage image = readFirstBlackBoxCapture(paths);
    return image.isNull() ? image : image.scaledToHeight(kBlackBoxImageHeight, Qt::SmoothTransformation);
}

// The label's width while it shows a capture, else the card's usual one.
int blackBoxCaptureWidth(const QLabel& label)
{
    return label.isVisible() && label.width() > 1 ? label.width() : kBlackBoxFallbackWidth;
}

// Fitted to `width` (a small image by now, so cheap on the GUI thread).
void showBlackBoxCapture(QLabel& label, const QImage& capture, int width)
{
    label.setPixmap(
        QPixmap::fromImage(capture.scaled(width, kBlackBoxImageHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    label.show();
}

// "LONG 1 · 5000.00 → 5010.00": the side, the peak quantity and the average prices, always
// with two decimals whatever the tick.
QStringList journalTradeLineParts(const JournalTrade& trade)
{
    return {trade.direction > 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT"),
            QString::number(trade.qtyMax, 'f', 0), QString::number(averageFillPrice(trade.entryFills), 'f', 2),
            trade.closeMs > 0 ? QString::number(averageFillPrice(trade.exitFills), 'f', 2) : QStringLiteral("open")};
}

} // namespace

void JournalWindow::onSelectionChanged()
{
    const qlonglong id = currentRowTradeId();
    replayButton->setEnabled(id != 0);
    if (id != 0 && id == selectedTradeId)
        return;
    // Typing still in its pause belongs to the trade and day being left.
    flushPendingNoteSaves();
    JournalTrade trade;
    if (id != 0 && TradeStore::instance().tradeById(id, trade)) {
        selectedTradeId = id;
        loadTradeEditors(&trade);
    } else {
        selectedTradeId = 0;
        loadTradeEditors(nullptr);
    }
}

void JournalWindow::loadTradeEditors(const JournalTrade* trade)
{
    loadingEditors = true;
    const bool given = trade != nullptr;
    factsCard->setTrade(given ? std::optional<JournalTrade>(*trade) : std::nullopt);
    replayTradeButton->setEnabled(given);
    retradeButton->setEnabled(given && trade->closeMs > 0);
    editorTagWall->setActiveTags(given ? trade->tagIds : QList<int>());
    playbookChip->setEnabled(given);
    if (given && trade->playbookSnapshotId != -1 && trade->playbookNodeId != 0)
        playbookChip->setLink(trade->playbookSnapshotId, trade->playbookNodeId, trade->playbookLabel,
                              trade->playbookColorIndex);
    else
        playbookChip->clearLink();
    starRater->setRating(given ? trade->rating : 0);
    for (QWidget* editor : std::initializer_list<QWidget*>{editorTagWall, starRater, tradeNoteEdit})
        editor->setEnabled(given);
    tradeNoteEdit->setPlainText(given ? trade->note : QString());
    noteDay = given ? QDateTime::fromMSecsSinceEpoch(trade->openMs).date() : localNow().date();
    showDayNote(noteDay);
    showBlackBox(trade);
    loadingEditors = false;
}

void JournalWindow::showDayNote(const QDate& day)
{
    // Read on the journal's writer: the editor waits, empty and disabled, for the day's page.
    dayNoteEdit->setEnabled(false);
    dayNoteEdit->clear();
    TradeStore::instance().loadDayNote(day, this, [this, day](const DayNote& note) {
        // Another day was shown meanwhile; its own page is on its way.
        if (day != noteDay)
            return;
        const bool wasLoading = std::exchange(loadingEditors, true);
        dayNoteEdit->setPlainText(note.note);
        loadingEditors = wasLoading;
        dayNoteEdit->setEnabled(true);
    });
}

void JournalWindow::showBlackBox(const JournalTrade* trade)
{
    blackBoxPendingKey.clear();
    if (!trade || (trade->screenshots.isEmpty() && trade->contextJson.isEmpty())) {
        blackBoxCard->hide();
        blackBoxImage->clear();
        blackBoxText->clear();
        return;
    }
    blackBoxCard->show();
    blackBoxText->setText(blackBoxContextHtml(trade->contextJson));
    blackBoxText->show();

    const QString key = trade->screenshots.join(QLatin1Char('\n'));
    const int width = blackBoxCaptureWidth(*blackBoxImage);
    if (const QImage* cached = blackBoxCaptures.object(key)) {
        showBlackBoxCapture(*blackBoxImage, *cached, width);
        return;
    }
    blackBoxImage->hide();
    if (trade->screenshots.isEmpty())
        return;
    // A capture may be a 32 MiB PNG: it is decoded and brought to the card's height on a
    // worker, and kept so.
    blackBoxPendingKey = key;
    runOnPool(
        this, [paths = trade->screenshots] { return cardHeightBlackBoxCapture(paths); },
        [this, key, width](const QImage& capture) {
            if (!capture.isNull()) {
                const int costKb = int(std::max<qsizetype>(1, capture.sizeInBytes() / 1024));
                blackBoxCaptures.insert(key, new QImage(capture), costKb);
            }
            // Another trade may have been selected meanwhile.
            if (key != blackBoxPendingKey)
                return;
            blackBoxPendingKey.clear();
            if (!capture.isNull())
                showBlackBoxCapture(*blackBoxImage, capture, width);
        });
}

void JournalWindow::onEditorTagToggled(int tagId)
{
    if (selectedTradeId == 0)
        return;
    TradeStore& store = TradeStore::instance();
    store.toggleTradeTag(selectedTradeId, tagId);
    // An exclusive group may have taken other tags off as well.
    JournalTrade trade;
    if (store.tradeById(selectedTradeId, trade))
        editorTagWall->setActiveTags(trade.tagIds);
}

void JournalWindow::onPlaybookChanged(qlonglong snapshotId, int nodeId, const QString& label, int colorIndex)
{
    if (selectedTradeId != 0)
        TradeStore::instance().setPlaybookLink(selectedTradeId, snapshotId, nodeId, label, colorIndex);
}

void JournalWindow::onRatingChanged(int rating)
{
    if (selectedTradeId != 0)
        TradeStore::instance().setRating(selectedTradeId, rating);
}

void JournalWindow::onNoteEdited()
{
    if (selectedTradeId == 0)
        return;
    TradeStore::instance().setRatingNote(selectedTradeId, tradeNoteEdit->toPlainText(), this, [this](bool saved) {
        if (!saved)
            showStatus(translateUtf8(kTradeNoteNotSaved));
    });
}

void JournalWindow::onDayNoteEdited()
{
    if (!noteDay.isValid())
        noteDay = localNow().date();
    TradeStore::instance().saveDayNoteText(noteDay, dayNoteEdit->toPlainText(), this, [this](bool saved) {
        if (!saved)
            showStatus(translateUtf8(kDayNoteNotSaved));
    });
}

bool JournalWindow::selectTradeForTest(qlonglong tradeId)
{
    const int row = modelRowOfTrade(tradeId);
    if (row < 0)
        return false;
    const QModelIndex index = blotterProxy->mapFromSource(blotterModel->index(row, 0));
    if (!index.isValid())
        return false;
    blotterView->selectionModel()->setCurrentIndex(index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void JournalWindow::replayTrade(qlonglong tradeId)
{
    JournalTrade trade;
    if (tradeId == 0 || !TradeStore::instance().tradeById(tradeId, trade))
        return;
    const qint64 fromMs = trade.openMs - kReplayMarginMs;
    const qint64 toMs = (trade.closeMs > 0 ? trade.closeMs : trade.openMs) + kReplayMarginMs;
    const QStringList parts = journalTradeLineParts(trade);
    const QString contextLine = QString::fromUtf8("%1 %2 · %3 → %4 · %5")
                                    .arg(parts[0], parts[1], parts[2], parts[3], formatSignedDollars(trade.netPnl));
    emit replayRequested(trade.symbol, fromMs, toMs, contextLine);
}

void JournalWindow::retradeForTest(qlonglong tradeId)
{
    JournalTrade trade;
    if (tradeId == 0 || !TradeStore::instance().tradeById(tradeId, trade))
        return;
    // Open trades and a close before the open give no window.
    const RetradeWindow window = retradeWindow(trade);
    if (!window.valid)
        return;
    const QStringList parts = journalTradeLineParts(trade);
    QString contextLine = translate(QString::fromUtf8("RE-TRADE · %1 %2 · %3 → %4 · %5"))
                              .arg(parts[0], parts[1], parts[2], parts[3], formatSignedDollars(trade.grossPnl));
    if (window.exitBeyondWindow)
        contextLine += QString::fromUtf8(" · ") + translate(QStringLiteral("exit after the drill ends"));
    emit retradeRequested(trade.symbol, window.fromMs, window.toMs, contextLine, tradeId);
}

} // namespace veltrane
