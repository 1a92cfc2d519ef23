/*
 * Builds the pages, layouts, labels and table cells that the settings tabs are assembled from.
 * Widgets are handed to a Qt parent, which deletes them; a table cell has none and belongs to the
 * caller until it is put in a table. Phrases are translated, and the hint colour is read, at the
 * moment of the call.
 */
#include "settings/SettingsDialogKit.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

QFormLayout* settingsFormOf(QWidget* page)
{
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

QCheckBox* settingsSpanningCheck(QFormLayout* form, QWidget* page, const char* text, const char* tip)
{
    auto* box = new QCheckBox(translateUtf8(text), page);
    if (tip)
        box->setToolTip(translateUtf8(tip));
    form->addRow(box);
    return box;
}

QLabel* settingsWrappedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* settingsHintLabel(QWidget* parent, const char* phrase)
{
    auto* label = new QLabel(translateUtf8(phrase).arg(uiPalette().textMuted.name()), parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::RichText);
    return label;
}

QWidget* settingsBoxPage(QWidget* tabs, QVBoxLayout** layout)
{
    auto* page = new QWidget(tabs);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(0, 8, 0, 0);
    return page;
}

QTableWidgetItem* settingsReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// findData gives -1 when nothing matches and max turns that into 0, so an unknown stored value
// selects the first item. On an empty box nothing is selected.
void selectComboData(QComboBox* box, const QVariant& data)
{
    box->setCurrentIndex(std::max(0, box->findData(data)));
}

} // namespace veltrane
