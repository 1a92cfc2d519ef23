/*
 * Builds a table of colour rows, each pairing a key and label with functions that read and write
 * one colour of the held theme, and lays the rows out as swatch buttons in a main and an advanced
 * grid. A swatch click, a preset choice or a wash change alters the held theme, brings the
 * controls in line and then emits the whole theme. Themes set from outside take the silent path
 * through syncFromTheme, where syncing_ keeps the controls' own signals from counting as edits.
 * The constructor must fill the rows, then create their buttons and the wash box, before the first
 * sync, which uses them all.
 */
#include "settings/ChartThemeEditor.h"

#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kEditorAdvancedText[] = "Advanced…";
constexpr char kEditorWashLabel[] = "Session wash alpha";
constexpr char kEditorWashTip[] = "Overnight-session wash alpha (0 = off, default 16)";
constexpr char kEditorColorDialogTitle[] = "Chart theme — %1";
constexpr char kEditorClimaxLabel[] = "Climax tier %1";
constexpr char kEditorHeatStopLabel[] = "Heat stop %1";

constexpr int kEditorWashMax = 255;
// Splits the row table by position: indexes 0 to 9 go to the main grid and the rest to the
// advanced one. Inserting or moving a row near that border changes which section it shows in.
constexpr int kEditorMainRowCount = 10;
constexpr int kEditorClimaxTiers = 6;
constexpr int kEditorGridHSpacing = 12;
constexpr int kEditorGridVSpacing = 4;
constexpr int kEditorAdvancedIndent = 12;
constexpr int kSwatchWidth = 22;
constexpr int kSwatchHeight = 14;
const QColor kSwatchGround(80, 80, 85);
const QColor kSwatchRim(32, 32, 36);

struct EditorPresetItem {
    const char* text;
    const char* id;
};
// The list's order is its index: 0..3 the presets, 4 the user's own theme.
constexpr EditorPresetItem kEditorPresetItems[] = {
    {"Veltrane", "veltrane"}, {"Classic", "classic"}, {"Monochrome", "monochrome"},
    {"CRT Phosphor", "crt"},  {ChartThemeEditor::kCustomThemeName, ChartThemeEditor::kCustomThemeId},
};
constexpr int kEditorPresetCount = 4;
// Must stay the index of the custom entry, the last in the list; the preset checks use
// kEditorPresetCount as their upper bound.
constexpr int kEditorCustomIndex = 4;

struct EditorFieldRow {
    const char* key;
    const char* label;
    // A pointer to member lets one pair of lambdas in buildRows serve each plain colour field.
    uint32_t ChartTheme::*field;
    // False hides the alpha choice in the colour dialog and makes setRowColor force the colour
    // opaque.
    bool alpha;
};
// Main rows first (kEditorMainRowCount of them), then the advanced ones up to the climax tiers.
constexpr EditorFieldRow kEditorRowsBeforeClimax[] = {
    {"bg", "Background", &ChartTheme::bg, false},
    {"fg", "Text", &ChartTheme::fg, true},
    {"accent", "Accent", &ChartTheme::accent, true},
    {"up", "Up body", &ChartTheme::up, true},
    {"upBorder", "Up border", &ChartTheme::upBorder, true},
    {"down", "Down body", &ChartTheme::down, true},
    {"downBorder", "Down border", &ChartTheme::downBorder, true},
    {"gridMinor", "Grid", &ChartTheme::gridMinor, true},
    {"axisSpine", "Axis spine", &ChartTheme::axisSpine, true},
    {"zoneNeutral", "Zone", &ChartTheme::zoneNeutral, true},
    {"bgPanel", "Panel", &ChartTheme::bgPanel, false},
    {"fgSecondary", "Text secondary", &ChartTheme::fgSecondary, true},
    {"fgMuted", "Text muted", &ChartTheme::fgMuted, true},
    {"fgDimmed", "Text dimmed", &ChartTheme::fgDimmed, true},
    {"borderStrong", "Border strong", &ChartTheme::borderStrong, true},
    {"haNeutralUpFill", "HA up fill", &ChartTheme::haNeutralUpFill, true},
    {"haNeutralUpWick", "HA up wick", &ChartTheme::haNeutralUpWick, true},
    {"haNeutralDownFill", "HA down fill", &ChartTheme::haNeutralDownFill, true},
    {"haNeutralDownWick", "HA down wick", &ChartTheme::haNeutralDownWick, true},
};
constexpr EditorFieldRow kEditorBubbleRows[] = {
    {"bubbleBuyFill", "Bubble buy fill", &ChartTheme::bubbleBuyFill, true},
    {"bubbleBuyRim", "Bubble buy rim", &ChartTheme::bubbleBuyRim, true},
    {"bubbleSellFill", "Bubble sell fill", &ChartTheme::bubbleSellFill, true},
    {"bubbleSellRim", "Bubble sell rim", &ChartTheme::bubbleSellRim, true},
};
constexpr EditorFieldRow kEditorHeatRefRow = {"heatRefLine", "Heat ref line", &ChartTheme::heatRefLine, true};

constexpr uint32_t kEditorOpaque = 0xFF000000u;

// Packs a stop as opaque ARGB, the form the rows work in: r 255, g 128, b 0 gives 0xFFFF8000.
uint32_t editorHeatStopColor(const HeatRampStop& stop)
{
    return kEditorOpaque | (uint32_t(stop.r) << 16) | (uint32_t(stop.g) << 8) | uint32_t(stop.b);
}

// Two rows to a grid line: label and swatch, then the next pair beside them.
void placeEditorRow(QGridLayout* grid, int n, QWidget* label, QWidget* button)
{
    const int column = (n % 2) * 2;
    grid->addWidget(label, n / 2, column);
    grid->addWidget(button, n / 2, column + 1);
}

QGridLayout* editorRowGrid(QWidget* owner)
{
    auto* grid = new QGridLayout(owner);
    grid->setHorizontalSpacing(kEditorGridHSpacing);
    grid->setVerticalSpacing(kEditorGridVSpacing);
    return grid;
}

} // namespace

QIcon colorSwatchIcon(uint32_t argb)
{
    QImage image(kSwatchWidth, kSwatchHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(kSwatchGround);
    QPainter painter(&image);
    // Painted over the grey ground with the default source-over blending, so the ground shows
    // through in proportion to the missing alpha.
    painter.fillRect(image.rect(), QColor::fromRgba(argb));
    painter.setPen(QPen(kSwatchRim, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws one pixel beyond the given width and height, so both are reduced by
    // one to keep the right and bottom edges inside the image.
    painter.drawRect(0, 0, kSwatchWidth - 1, kSwatchHeight - 1);
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

ChartThemeEditor::ChartThemeEditor(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    presets_ = new QComboBox(this);
    for (const EditorPresetItem& item : kEditorPresetItems)
        presets_->addItem(translateUtf8(item.text), QString::fromLatin1(item.id));
    // QComboBox emits activated for a choice by the user, not for setCurrentIndex, so moving the
    // list from code does not come back as a preset pick.
    connect(presets_, &QComboBox::activated, this, &ChartThemeEditor::onPresetActivated);
    layout->addWidget(presets_);

    auto* mainRows = new QWidget(this);
    QGridLayout* mainGrid = editorRowGrid(mainRows);
    mainGrid->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mainRows);

    advancedToggle_ = new QToolButton(this);
    advancedToggle_->setText(translateUtf8(kEditorAdvancedText));
    advancedToggle_->setCheckable(true);
    advancedToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advancedToggle_->setArrowType(Qt::RightArrow);
    layout->addWidget(advancedToggle_);

    advanced_ = new QWidget(this);
    QGridLayout* advancedGrid = editorRowGrid(advanced_);
    advancedGrid->setContentsMargins(kEditorAdvancedIndent, 0, 0, 0);
    // Starts hidden to match the unchecked toggle and its right arrow; from then on the toggled
    // handler keeps the two together.
    advanced_->hide();
    layout->addWidget(advanced_);
    connect(advancedToggle_, &QToolButton::toggled, this, [this](bool open) {
        advanced_->setVisible(open);
        advancedToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    });

    // The rows come out of here with null buttons; the loop below fills them in.
    buildRows();
    for (int k = 0; k < rows_.size(); ++k) {
        const bool main = k < kEditorMainRowCount;
        QWidget* owner = main ? mainRows : advanced_;
        const ColorRow& row = rows_[k];
        // Numbered rows carry text already translated and composed with their number; the others
        // have their English phrase translated here.
        auto* label = new QLabel(row.shown.isEmpty() ? translate(row.label) : row.shown, owner);
        if (!row.shown.isEmpty())
            markComposedText(label);
        auto* button = new QToolButton(owner);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(kSwatchWidth, kSwatchHeight));
        rows_[k].button = button;
        // Captures the index, not the row, so a click finds its row through rows_. This relies on
        // the list keeping its order once built.
        connect(button, &QToolButton::clicked, this, [this, k] { pickColor(k); });
        // Advanced rows count from 0 again in their own grid, so row 10 sits at its top left.
        placeEditorRow(main ? mainGrid : advancedGrid, main ? k : k - kEditorMainRowCount, label, button);
    }

    const int washLine = (int(rows_.size()) - kEditorMainRowCount + 1) / 2;
    wash_ = new QSpinBox(advanced_);
    // Set before the first sync: a spin box stops at 99 by default and would clamp a larger alpha
    // from the theme.
    wash_->setRange(0, kEditorWashMax);
    wash_->setToolTip(translateUtf8(kEditorWashTip));
    advancedGrid->addWidget(new QLabel(translateUtf8(kEditorWashLabel), advanced_), washLine, 0);
    advancedGrid->addWidget(wash_, washLine, 1);
    connect(wash_, &QSpinBox::valueChanged, this, &ChartThemeEditor::onWashChanged);

    syncFromTheme();
}

// The order of the appends is the row order seen by the grids and by the public row indexes. It
// appends without clearing, so a second call would double the rows.
void ChartThemeEditor::buildRows()
{
    const auto fieldRow = [this](const EditorFieldRow& row) {
        // Copied out of the row so that the lambdas hold the member pointer by value and keep no
        // reference to the table entry.
        const auto field = row.field;
        rows_.append(ColorRow{QString::fromLatin1(row.key), QString::fromUtf8(row.label),
                              [field](const ChartTheme& theme) { return theme.*field; },
                              [field](ChartTheme& theme, uint32_t argb) { theme.*field = argb; }, row.alpha, nullptr,
                              QString()});
    };
    for (const EditorFieldRow& row : kEditorRowsBeforeClimax)
        fieldRow(row);
    // Tier 0 means "no climax" and stays transparent.
    for (int tier = 1; tier <= kEditorClimaxTiers; ++tier) {
        // The label stays English for colorRowLabel and the dialog title, while the last member
        // holds the translated text the widget shows.
        rows_.append(ColorRow{QStringLiteral("climax%1").arg(tier), QString::fromUtf8(kEditorClimaxLabel).arg(tier),
                              [tier](const ChartTheme& theme) { return theme.climax[size_t(tier)]; },
                              [tier](ChartTheme& theme, uint32_t argb) { theme.climax[size_t(tier)] = argb; }, true,
                              nullptr, translateUtf8(kEditorClimaxLabel).arg(tier)});
    }
    for (const EditorFieldRow& row : kEditorBubbleRows)
        fieldRow(row);
    // A stop keeps its position; only its colour is the user's.
    for (int stop = 0; stop < int(std::tuple_size_v<decltype(ChartTheme::heatRamp)>); ++stop) {
        // Keys count from 0 and labels from 1, so "heatStop0" is shown as "Heat stop 1".
        rows_.append(ColorRow{QStringLiteral("heatStop%1").arg(stop), QString::fromUtf8(kEditorHeatStopLabel).arg(stop + 1),
                              [stop](const ChartTheme& theme) { return editorHeatStopColor(theme.heatRamp[size_t(stop)]); },
                              [stop](ChartTheme& theme, uint32_t argb) {
                                  HeatRampStop& target = theme.heatRamp[size_t(stop)];
                                  // The narrowing casts keep one byte each and drop the alpha:
                                  // 0xFF336699 gives 0x33, 0x66 and 0x99.
                                  target.r = uint8_t(argb >> 16);
                                  target.g = uint8_t(argb >> 8);
                                  target.b = uint8_t(argb);
                              },
                              false, nullptr, translateUtf8(kEditorHeatStopLabel).arg(stop + 1)});
    }
    fieldRow(kEditorHeatRefRow);
}

void ChartThemeEditor::setTheme(const ChartTheme& theme)
{
    theme_ = theme;
    syncFromTheme();
}

void ChartThemeEditor::syncFromTheme()
{
    syncing_ = true;
    const int preset = presets_->findData(theme_.id);
    // An id not in the list gives -1 and the custom id gives 4; both select the custom entry, and
    // the theme's own id is left as it is.
    presets_->setCurrentIndex(preset >= 0 && preset < kEditorPresetCount ? preset : kEditorCustomIndex);
    for (const ColorRow& row : std::as_const(rows_))
        row.button->setIcon(colorSwatchIcon(row.get(theme_)));
    // Emits valueChanged when the number differs; with syncing_ raised, onWashChanged ignores it,
    // so loading a preset does not turn it into a custom theme.
    wash_->setValue(theme_.ethShadeAlpha);
    syncing_ = false;
}

// Turns the held theme into the user's own after an edit. It emits nothing, so callers run it
// before themeEdited for listeners to receive the custom id.
void ChartThemeEditor::markCustom()
{
    // A theme that is already custom keeps the name it was given.
    if (theme_.id == QLatin1String(kCustomThemeId))
        return;
    theme_.id = QString::fromLatin1(kCustomThemeId);
    theme_.name = QString::fromLatin1(kCustomThemeName);
    syncing_ = true;
    presets_->setCurrentIndex(kEditorCustomIndex);
    syncing_ = false;
}

QString ChartThemeEditor::colorRowName(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].key : QString();
}

QString ChartThemeEditor::colorRowLabel(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].label : QString();
}

QToolButton* ChartThemeEditor::swatchButton(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].button : nullptr;
}

void ChartThemeEditor::setRowColor(int row, uint32_t argb)
{
    if (row < 0 || row >= rows_.size())
        return;
    const ColorRow& target = rows_[row];
    // For a row without alpha, 0x00102030 is stored as 0xFF102030.
    target.set(theme_, target.alpha ? argb : (argb | kEditorOpaque));
    // Read back through the row, so the swatch shows what the theme now holds rather than the
    // colour passed in.
    target.button->setIcon(colorSwatchIcon(target.get(theme_)));
    markCustom();
    emit themeEdited(theme_);
}

// Takes the same path as a click in the list, so unlike setTheme it announces the theme.
void ChartThemeEditor::choosePreset(const QString& id)
{
    const int index = presets_->findData(id);
    if (index >= 0)
        onPresetActivated(index);
}

void ChartThemeEditor::onPresetActivated(int index)
{
    if (syncing_)
        return;
    if (index >= 0 && index < kEditorPresetCount) {
        if (const std::optional<ChartTheme> preset = chartThemeForId(QString::fromLatin1(kEditorPresetItems[index].id)))
            theme_ = *preset;
        // Also runs when no theme was found for the id, which moves the list back to the theme
        // still held.
        syncFromTheme();
    } else if (index == kEditorCustomIndex) {
        // Choosing the custom entry keeps the current colours as a starting point; only the id and
        // name change.
        markCustom();
    } else {
        return;
    }
    emit themeEdited(theme_);
}

void ChartThemeEditor::pickColor(int row)
{
    if (row < 0 || row >= rows_.size())
        return;
    const ColorRow& target = rows_[row];
    const QColor initial = QColor::fromRgba(target.get(theme_));
    // The dialog's title names the row in English, as the label was built.
    const QString title = QString::fromUtf8(kEditorColorDialogTitle).arg(target.label);
    const QColor chosen =
        chooseColor ? chooseColor(initial, title, target.alpha)
                    : QColorDialog::getColor(initial, this, title,
                                             target.alpha ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions());
    // A cancelled dialog returns an invalid colour, which leaves the theme untouched and announces
    // nothing.
    if (!chosen.isValid())
        return;
    setRowColor(row, chosen.rgba());
}

void ChartThemeEditor::onWashChanged(int value)
{
    if (syncing_)
        return;
    // The spin box range of 0 to 255 makes this cast lossless.
    theme_.ethShadeAlpha = uint8_t(value);
    markCustom();
    emit themeEdited(theme_);
}

} // namespace veltrane
