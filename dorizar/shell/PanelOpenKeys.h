#pragma once

// The keys by which chart presets, the multi-monitor layouts, the assistant and the tour
// open a panel. They overlap the workspace keys but are not the same list: short names for
// the most used panels and the default docks ("chart", "tape", "order-entry"), and most
// analysis panels left out. Catalog ids are keys too; the shell tries them first.

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltrane {

struct PanelOpenKey {
    QString key;
    // The add-panel slot that opens the panel ("onAddTimeSalesPanel").
    QByteArray opener;
    // The shell's dock entry the opener fills ("timeSales" for "tape").
    QString dockKey;
};

// The fixed keys, case-sensitive, in match order.
const QList<PanelOpenKey>& panelOpenKeys();
const PanelOpenKey* findPanelOpenKey(const QString& key);

} // namespace veltrane
