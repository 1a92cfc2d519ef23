// Small builders the Preferences dialog's tabs share.
#pragma once

#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;

namespace veltrane {

// A form over the whole page whose fields take the free width.
QFormLayout* settingsFormOf(QWidget* page);
// A check box over both columns of the form, its text (and tip) translated.
QCheckBox* settingsSpanningCheck(QFormLayout* form, QWidget* page, const char* text, const char* tip = nullptr);
// A word-wrapped plain-text label.
QLabel* settingsWrappedLabel(QWidget* parent);
// A word-wrapped hint: the translated "<small style='color:%1'>…" phrase in the muted colour.
QLabel* settingsHintLabel(QWidget* parent, const char* phrase);
// A tab page whose vertical layout (returned in `layout`) starts 8 px below the tab bar.
QWidget* settingsBoxPage(QWidget* tabs, QVBoxLayout** layout);
// A table cell that can be selected but not edited or checked.
QTableWidgetItem* settingsReadOnlyItem(const QString& text);
// The first item with that data, else item 0.
void selectComboData(QComboBox* box, const QVariant& data);

} // namespace veltrane
