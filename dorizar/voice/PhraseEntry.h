// One spoken phrase of the command phrase table and the command record the table is
// built from. The voice area sits below the command registry, so the shell hands the
// registry's commands in as these records.
#pragma once

#include <QString>
#include <QVariantMap>

namespace veltrane {

// What the table reads of a registered command.
struct PhraseCommand {
    QString id;        // "view.panel.domV2", "workspace.save"
    QString title;     // "View: Toggle DOM V2 (Multi-lane depth ladder)"
    QString category;  // "View"
    QString shortcut;  // default key text, for the catalogue
};

struct PhraseEntry {
    QString commandId;
    // "action" and "detached" always; "symbol" and "timeframe" in symbol and chart
    // phrases. (Not named "slots": that is a Qt keyword.)
    QVariantMap slotMap;
};

}  // namespace veltrane
