// What the painted pair tables (stat-arb, beta) share: a row flashes for 120 ms when its
// value moved by more than 1e-6 since the previous computation (a first sighting never
// flashes), and a left click picks the row under the pointer.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

class QMouseEvent;
class QTimer;
class QWidget;

namespace veltrane {

inline constexpr int64_t kPairFlashMs = 120;
inline constexpr int kPairFlashFrameMs = 33;

void notePairValueChange(QHash<QString, double>& last, QHash<QString, int64_t>& flashUntil,
                         QHash<QString, int>& flashDir, const QString& key, double value, int64_t now);
bool pairFlashPending(const QHash<QString, int64_t>& flashUntil, int64_t now);
// A stopped 33 ms timer that repaints `panel` while a flash lies ahead and then once more,
// stopping itself; `flashUntil` must live as long as the panel.
QTimer* makePairFlashTimer(QWidget* panel, const QHash<QString, int64_t>& flashUntil);
// The row index a left press hits, or -1 (another button, above the list, no table painted).
int pairTableRowAt(const QMouseEvent& event, int listTop, int rowHeight);

} // namespace veltrane
