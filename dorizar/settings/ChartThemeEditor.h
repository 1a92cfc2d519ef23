// Colour rows for one chart theme: a preset list and one button per colour. The owner
// sets the theme, then syncs the rows; every change is announced with the edited theme.
#pragma once

#include "ui/ChartTheme.h"

#include <QList>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QPushButton;

namespace veltrane {

class ChartThemeEditor : public QWidget {
    Q_OBJECT
public:
    // The id an edited theme takes once a colour no longer matches its preset.
    static constexpr char kCustomThemeId[] = "custom";

    explicit ChartThemeEditor(QWidget* parent = nullptr);

    const ChartTheme& theme() const { return theme_; }
    void setTheme(const ChartTheme& theme) { theme_ = theme; }
    // Brings the rows and the preset list in line with the theme held.
    void syncFromTheme();

    // Number of colour rows, and a row's colour field by its JSON name.
    int colorRowCount() const { return int(rows_.size()); }
    QString colorRowName(int row) const;
    // A colour chosen for a row, as the row's colour picker would: the theme turns custom.
    void setRowColor(int row, uint32_t argb);
    // Picks a preset by id, as the preset list would; an unknown id changes nothing.
    void choosePreset(const QString& id);

signals:
    void themeEdited(const veltrane::ChartTheme& theme);

private:
    struct Row {
        const char* name;
        uint32_t ChartTheme::*field;
        QPushButton* button;
    };

    void onPresetActivated(int index);
    void onRowClicked(int row);
    void paintRow(const Row& row) const;

    ChartTheme theme_;
    QComboBox* presets_ = nullptr;
    QList<Row> rows_;
};

} // namespace veltrane
