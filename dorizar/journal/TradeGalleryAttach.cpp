// The gallery's ATTACH…: an image the user picks is filed against a closed trade of the
// gallery's filters. The copy runs on the pool; the filing and the rebuild come back here.
#include "journal/TradeGalleryWindow.h"

#include "journal/DaySummary.h"
#include "journal/TradeStore.h"
#include "services/PoolTask.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QFileDialog>
#include <QPointer>

namespace veltrane {

namespace {

constexpr char kAttachTitle[] = "Attach Capture";
constexpr char kAttachNoTrades[] =
    "No closed trades in this filter to attach to. Widen the range or clear the filters and try again.";
constexpr char kAttachFileCaption[] = "Attach an image to a trade";
constexpr char kAttachFileFilter[] = "Images (*.png *.jpg *.jpeg *.bmp *.webp)";
constexpr char kAttachChooseLabel[] = "File this image against:";
constexpr char kAttachNotFiled[] =
    "That image could not be filed. It has to be a readable image file, and the journal folder has to be writable.";

} // namespace

// Fills two parallel lists: the label at an index belongs to the trade id at the same index. The
// picker hands back text, not a position, so each label has to be unique.
void TradeGalleryWindow::collectAttachChoices(QStringList& labels, QList<int64_t>& ids) const
{
    for (const JournalTrade& trade : TradeStore::instance().trades(fullFilter())) {
        // Counts the choices listed so far, not the trades looked at.
        if (labels.size() >= kMaxAttachChoices)
            break;
        // The result filter is not part of fullFilter(), so it is applied here; otherwise WINS
        // would still offer losing trades.
        if (trade.closeMs <= 0 || trade.id <= 0 || !passesResult(trade))
            continue;
        QString label = QStringLiteral("%1  %2  %3  %4")
                            .arg(QDateTime::fromMSecsSinceEpoch(trade.closeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 trade.symbol, formatSideQty(trade.direction, trade.qtyMax),
                                 formatSignedDollars(trade.netPnl));
        // Two trades closed in the same second with the same symbol, side, size and net would read
        // alike. The id keeps indexOf from finding the wrong one.
        if (labels.contains(label))
            label += QStringLiteral("  ·%1").arg(trade.id);
        labels.append(label);
        ids.append(trade.id);
    }
}

void TradeGalleryWindow::attachCapture()
{
    QStringList labels;
    QList<int64_t> ids;
    // Collected before a file is asked for, so the user does not pick an image that has nothing to
    // go to.
    collectAttachChoices(labels, ids);
    if (labels.isEmpty()) {
        tell(QString::fromLatin1(kAttachNoTrades));
        return;
    }
    // A pickCaptureFile that is set takes the place of the file dialog, as pickTradeLabel does for
    // the trade prompt below.
    const QString file = pickCaptureFile ? pickCaptureFile(this)
                                         : QFileDialog::getOpenFileName(this, QString::fromLatin1(kAttachFileCaption),
                                                                        QString(),
                                                                        translate(QString::fromLatin1(kAttachFileFilter)));
    if (file.isEmpty())
        return;
    bool ok = false;
    const QString choice = pickTradeLabel ? pickTradeLabel(this, labels, &ok)
                                          : prompt::getItem(this, QString::fromLatin1(kAttachTitle),
                                                            QString::fromLatin1(kAttachChooseLabel), labels, 0, false, &ok);
    // A cancelled prompt, an empty choice and a text not in the list all end as -1, and nothing is
    // filed.
    const qsizetype index = ok && !choice.isEmpty() ? labels.indexOf(choice) : -1;
    if (index < 0)
        return;
    const int64_t tradeId = ids.at(index);
    // The store outlives the gallery: a copy made for a gallery closed meanwhile is still
    // filed (or removed), never left behind unlisted.
    TradeStore& store = TradeStore::instance();
    // The worker gets its own copies of the id and the path. The gallery is held through a
    // QPointer because it may be destroyed before the filing reports back; finishAttach is then
    // skipped.
    runOnPool(
        &store, [tradeId, file] { return TradeStore::copyCaptureIntoBlackBox(tradeId, file); },
        [&store, tradeId, gallery = QPointer<TradeGalleryWindow>(this)](const QString& copy) {
            store.fileCapture(tradeId, copy, nullptr, [gallery](const QString& filed) {
                if (gallery)
                    gallery->finishAttach(filed);
            });
        });
}

// An empty path means the filing failed.
void TradeGalleryWindow::finishAttach(const QString& filedPath)
{
    if (filedPath.isEmpty()) {
        tell(QString::fromLatin1(kAttachNotFiled));
        return;
    }
    // Rebuilt at once instead of at the next paint, because the loop below needs the new tile to
    // be in the list.
    rebuild();
    for (int i = 0; i < tiles.size(); ++i) {
        if (tiles.at(i).path == filedPath) {
            // Brings the tile's row to the top: index 7 in 3 columns is row 2, so scrollY becomes
            // 2 x kRowPitch. If the filters leave the capture out, the scroll position stays.
            scrollY = (i / columns()) * kRowPitch;
            clampScroll();
            break;
        }
    }
    update();
}

void TradeGalleryWindow::tell(const QString& text)
{
    // A tellUser that is set replaces the message box.
    if (tellUser)
        tellUser(this, QString::fromLatin1(kAttachTitle), text);
    else
        prompt::info(this, QString::fromLatin1(kAttachTitle), text);
}

} // namespace veltrane
