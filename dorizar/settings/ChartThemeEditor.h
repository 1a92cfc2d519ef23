// Colour rows for one chart theme: a preset list, ten common colours always shown and the
// rest (with the overnight wash) behind "Advanced…". Every edit the user makes is
// announced with the whole theme; themes set by the owner are not.
#pragma once

#include "ui/ChartTheme.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QSpinBox;
class QToolButton;

namespace veltrane {

// 22 x 14: grey under the colour, so a translucent colour shows as such, and a dark rim.
QIcon colorSwatchIcon(uint32_t argb);

class ChartThemeEditor : public QWidget {
    Q_OBJECT
public:
    // The id an edited theme takes once a colour no longer matches its preset.
    static constexpr char kCustomThemeId[] = "custom";
    // ... and the name it takes then, unless it is the user's own already.
    static constexpr char kCustomThemeName[] = "Custom";

    explicit ChartThemeEditor(QWidget* parent = nullptr);

    const ChartTheme& theme() const { return theme_; }
    // Copies the theme and shows it; announces nothing.
    void setTheme(const ChartTheme& theme);
    // Brings the rows, the preset list and the wash in line with the theme held.
    void syncFromTheme();

    int colorRowCount() const { return int(rows_.size()); }
    // A row's stable key ("bg", "climax1", "heatStop0") and its English label.
    QString colorRowName(int row) const;
    QString colorRowLabel(int row) const;
    // A colour chosen for a row, as the row's colour dialog gives it.
    void setRowColor(int row, uint32_t argb);
    // Picks a preset list entry by id, as the list would; an id it does not list changes nothing.
    void choosePreset(const QString& id);

    QComboBox* presetBox() const { return presets_; }
    QSpinBox* washBox() const { return wash_; }
    QToolButton* advancedButton() const { return advancedToggle_; }
    QWidget* advancedSection() const { return advanced_; }
    QToolButton* swatchButton(int row) const;

    // Where the swatches get their colour; unset runs the standard colour dialog. An invalid
    // colour is a cancel.
    std::function<QColor(const QColor& initial, const QString& title, bool alpha)> chooseColor;

signals:
    void themeEdited(const veltrane::ChartTheme& theme);

private:
    struct ColorRow {
        QString key;
        QString label;
        std::function<uint32_t(const ChartTheme&)> get;
        std::function<void(ChartTheme&, uint32_t)> set;
        bool alpha = true;
        QToolButton* button = nullptr;
        // A numbered row's label composed in the language in force; empty: `label` is the phrase.
        QString shown;
    };

    void buildRows();
    void onPresetActivated(int index);
    void pickColor(int row);
    void onWashChanged(int value);
    void markCustom();

    ChartTheme theme_;
    QComboBox* presets_ = nullptr;
    QSpinBox* wash_ = nullptr;
    QWidget* advanced_ = nullptr;
    QToolButton* advancedToggle_ = nullptr;
    QList<ColorRow> rows_;
    // The controls are being moved to match the theme: their signals are no user edit.
    bool syncing_ = false;
};

} // namespace veltrane
