/*
 * Tracks which rows of a pair table should flash and which row a click hits. notePairValueChange()
 * stores the deadlines that pairFlashPending() tests, and the timer callback repaints until none
 * lies ahead. The caller owns the hashes and starts the timer.
 */
#include "panels/quant/PairTableKit.h"

#include "ui/dense/DenseFormats.h"

#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace veltrane {

void notePairValueChange(QHash<QString, double>& last, QHash<QString, int64_t>& flashUntil,
                         QHash<QString, int>& flashDir, const QString& key, double value, int64_t now)
{
    if (!last.isEmpty()) {
        const auto previous = last.constFind(key);
        if (previous != last.cend() && std::abs(*previous - value) > 1e-6) {
            flashUntil[key] = now + kPairFlashMs;
            flashDir[key] = value > *previous ? 1 : -1;
        }
    }
    last[key] = value;
}

bool pairFlashPending(const QHash<QString, int64_t>& flashUntil, int64_t now)
{
    for (const int64_t until : flashUntil) {
        if (until > now)
            return true;
    }
    return false;
}

QTimer* makePairFlashTimer(QWidget* panel, const QHash<QString, int64_t>& flashUntil)
{
    auto* timer = new QTimer(panel);
    timer->setInterval(kPairFlashFrameMs);
    QObject::connect(timer, &QTimer::timeout, panel, [panel, timer, &flashUntil] {
        if (!pairFlashPending(flashUntil, dense::nowMs()))
            timer->stop();
        panel->update();
    });
    return timer;
}

int pairTableRowAt(const QMouseEvent& event, int listTop, int rowHeight)
{
    if (event.button() != Qt::LeftButton || rowHeight <= 0)
        return -1;
    const int y = int(event.position().y());
    // Integer division cuts toward zero, so a press 5 px above the list would give -5 / 16 = 0,
    // the first row; hence the test against listTop. The index isn't capped at the number of rows.
    return y < listTop ? -1 : (y - listTop) / rowHeight;
}

} // namespace veltrane
