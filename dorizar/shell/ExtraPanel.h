#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

// One more chart, ladder, gamma or replay instance beyond the singleton panels.
struct ExtraPanel {
    QPointer<ads::CDockWidget> dock;
    QPointer<QWidget> window;
    QString kind;  // "chartV3", "domV2", "gexProfile", "gameFilm"
    QString symbol;
    QString title;
    int number = 0;     // the counter value taken when the entry was made
    QString tickerKey{};  // ladders: the Rithmic contract reference held; empty otherwise
    bool minimal = false;
};

} // namespace veltrane
