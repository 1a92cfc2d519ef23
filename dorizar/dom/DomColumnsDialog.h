// "DOM Columns": the ladder's optional right-edge columns as a list to tick and reorder.
#pragma once

#include "dom/DomLadderSettings.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace veltrane {

class DomColumnsDialog {
public:
    // The dialog, not yet run: its list holds `columns` in their order, each ticked as shown.
    static std::unique_ptr<QDialog> make(const QList<DomColumn>& columns, QWidget* parent);
    // The columns in the order and with the ticks the dialog shows; none for a dialog
    // without the list.
    static std::optional<QList<DomColumn>> chosen(const QDialog& dialog);
    // A column's name in the list, in the language shown; an unknown key reads as itself.
    static QString columnLabel(const QString& key);
};

} // namespace veltrane
