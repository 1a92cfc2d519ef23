#include "settings/ChartThemeEditor.h"

#include "ui/Translate.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>

namespace veltrane {

namespace {

constexpr char kThemeEditorPresetLabel[] = "Preset";
constexpr char kThemeEditorCustomName[] = "Custom";

struct ThemeEditorColorField {
    const char* name;
    const char* label;
    uint32_t ChartTheme::*field;
};

constexpr ThemeEditorColorField kThemeEditorFields[] = {
    {"bg", "Background", &ChartTheme::bg},
    {"bgPanel", "Panel", &ChartTheme::bgPanel},
    {"fg", "Text", &ChartTheme::fg},
    {"fgMuted", "Muted text", &ChartTheme::fgMuted},
    {"accent", "Accent", &ChartTheme::accent},
    {"gridLine", "Grid", &ChartTheme::gridLine},
    {"axisSpine", "Axis", &ChartTheme::axisSpine},
    {"up", "Up candle", &ChartTheme::up},
    {"upBorder", "Up border", &ChartTheme::upBorder},
    {"down", "Down candle", &ChartTheme::down},
    {"downBorder", "Down border", &ChartTheme::downBorder},
};

} // namespace

ChartThemeEditor::ChartThemeEditor(QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    presets_ = new QComboBox(this);
    for (const ChartThemePreset& preset : kChartThemePresets)
        presets_->addItem(translate(QString::fromUtf8(preset.name)), QString::fromLatin1(preset.id));
    presets_->addItem(translate(QString::fromUtf8(kThemeEditorCustomName)), QString::fromLatin1(kCustomThemeId));
    connect(presets_, &QComboBox::activated, this, &ChartThemeEditor::onPresetActivated);
    form->addRow(translate(QString::fromUtf8(kThemeEditorPresetLabel)), presets_);
    for (const ThemeEditorColorField& field : kThemeEditorFields) {
        auto* button = new QPushButton(this);
        const int row = int(rows_.size());
        rows_.append(Row{field.name, field.field, button});
        connect(button, &QPushButton::clicked, this, [this, row] { onRowClicked(row); });
        form->addRow(translate(QString::fromUtf8(field.label)), button);
    }
    syncFromTheme();
}

void ChartThemeEditor::syncFromTheme()
{
    const QSignalBlocker blocker(presets_);
    const int preset = presets_->findData(theme_.id);
    presets_->setCurrentIndex(preset >= 0 ? preset : presets_->count() - 1);
    for (const Row& row : std::as_const(rows_))
        paintRow(row);
}

QString ChartThemeEditor::colorRowName(int row) const
{
    return row >= 0 && row < rows_.size() ? QString::fromLatin1(rows_[row].name) : QString();
}

void ChartThemeEditor::setRowColor(int row, uint32_t argb)
{
    if (row < 0 || row >= rows_.size() || theme_.*(rows_[row].field) == argb)
        return;
    theme_.*(rows_[row].field) = argb;
    theme_.id = QString::fromLatin1(kCustomThemeId);
    theme_.name = translate(QString::fromUtf8(kThemeEditorCustomName));
    syncFromTheme();
    emit themeEdited(theme_);
}

void ChartThemeEditor::choosePreset(const QString& id)
{
    const std::optional<ChartTheme> preset = chartThemeForId(id);
    if (!preset)
        return;
    theme_ = *preset;
    syncFromTheme();
    emit themeEdited(theme_);
}

void ChartThemeEditor::onPresetActivated(int index)
{
    // "Custom" is where edits land, not a theme of its own to pick.
    const QString id = presets_->itemData(index).toString();
    if (id == QLatin1String(kCustomThemeId)) {
        syncFromTheme();
        return;
    }
    choosePreset(id);
}

void ChartThemeEditor::onRowClicked(int row)
{
    const QColor current = QColor::fromRgba(theme_.*(rows_[row].field));
    const QColor chosen =
        QColorDialog::getColor(current, this, QString(), QColorDialog::ShowAlphaChannel);
    if (chosen.isValid())
        setRowColor(row, chosen.rgba());
}

void ChartThemeEditor::paintRow(const Row& row) const
{
    const QColor color = QColor::fromRgba(theme_.*(row.field));
    row.button->setText(colorToThemeText(theme_.*(row.field)));
    row.button->setStyleSheet(QStringLiteral("background:%1; color:%2;")
                                  .arg(color.name(QColor::HexRgb),
                                       color.lightness() > 128 ? QStringLiteral("#000000") : QStringLiteral("#ffffff")));
}

} // namespace veltrane
