// The menu of one drawing (mute, prompts, ray, line width and style, style presets,
// delete) and the three prompts that edit a price, the Fib ratios or a note. Nothing
// here touches the chart's list: each change is a copy sent to the owner.
#include "charts/ChartCanvasV3.h"

#include "journal/DrawingStylePreset.h"
#include "marketdata/InstrumentPriceBox.h"
#include "ui/ParentedModal.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QVariant>

#include <array>
#include <cmath>

namespace veltrane {

namespace {

enum class StyleEntry : int {
    Mute = 1,
    EditPrice,
    EditFib,
    EditText,
    ExtendRay,
    LineWidth,
    LineStyle,
    SavePreset,
    ApplyPreset,
    HouseDefault,
    DefaultPreset,
    Delete,
};

constexpr int kMaxFibRatioEntries = 24;
constexpr double kFibRatioLowerBound = -1000;
constexpr double kFibRatioUpperBound = 10000;
constexpr double kLevelPriceLimit = 1000000000;
constexpr std::array<double, 10> kDefaultFibFractions{0, 0.236, 0.382, 0.5, 0.618, 0.786, 1, 1.272, 1.618, 2.618};

const char kPresetTitle[] = "Save Style Preset";
const char kPresetLabel[] = "Preset name:";
const char kPriceTitle[] = "Edit Level Price";
const char kPriceLabel[] = "Price:";
const char kFibTitle[] = "Fib Ratios";
const char kFibLabel[] = "Ratios in percent, comma separated:";
const char kNoteTitle[] = "Chart Note";
const char kNoteLabel[] = "Note text:";

QString styleText(const char* text)
{
    return QString::fromUtf8(text);
}

// A (T) entry: translated, then %1 is the size of the selection.
QString countedStyleText(const char* text, qsizetype count)
{
    return translate(QString::fromUtf8(text)).arg(count);
}

QJsonObject styleParamsOf(const LevelObject& drawing)
{
    if (drawing.params_json.isEmpty())
        return {};
    return QJsonDocument::fromJson(drawing.params_json.toUtf8()).object();
}

bool drawingExtendsRight(const LevelObject& drawing)
{
    return !drawing.params_json.isEmpty() && int(styleParamsOf(drawing).value(QLatin1String("ext")).toDouble(0)) != 0;
}

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QAction* addStyleEntry(QMenu* menu, const QString& text, StyleEntry entry, int value = 0,
                       const DrawingStylePreset& preset = {})
{
    QAction* action = menu->addAction(text);
    action->setData(QVariantList{int(entry), value, preset.name, preset.colorIndex, preset.lineWidth,
                                 preset.lineStyle});
    return action;
}

QAction* addCheckedStyleEntry(QMenu* menu, const QString& text, StyleEntry entry, int value, bool checked,
                              const DrawingStylePreset& preset = {})
{
    QAction* action = addStyleEntry(menu, text, entry, value, preset);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

} // namespace

void ChartCanvasV3::setDrawingPromptsForTest(DrawingPrompts prompts)
{
    drawingPrompts_ = std::move(prompts);
}

QString ChartCanvasV3::promptText(const QString& title, const QString& label, const QString& text, bool* ok)
{
    if (drawingPrompts_.text)
        return drawingPrompts_.text(title, label, text, ok);
    return prompt::getText(this, title, label, QLineEdit::Normal, text, ok);
}

double ChartCanvasV3::promptNumber(const QString& title, const QString& label, double value, bool* ok)
{
    if (drawingPrompts_.number)
        return drawingPrompts_.number(title, label, value, ok);
    return prompt::getNumber(this, title, label,
                             new InstrumentPriceBox(symbol(), value, -kLevelPriceLimit, kLevelPriceLimit), ok);
}

void ChartCanvasV3::showDrawingStyleMenu(const LevelObject& drawing, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    fillDrawingStyleMenu(*menu, drawing);
    if (const QAction* chosen = execParentedMenu(menu, globalPos))
        runDrawingStyleEntry(drawing, chosen);
}

void ChartCanvasV3::fillDrawingStyleMenu(QMenu& menu, const LevelObject& drawing)
{
    const bool multi = drawingSelection_.isGroup() && drawingSelection_.isSelected(drawing.id);
    const qsizetype count = drawingSelection_.selected().size();

    addStyleEntry(&menu, styleText(drawing.muted ? "Unmute Alert" : "Mute Alert"), StyleEntry::Mute);
    addStyleEntry(&menu, styleText("Edit Price\u2026"), StyleEntry::EditPrice);
    if (drawing.kind == LevelObject::kFib)
        addStyleEntry(&menu, styleText("Edit Fib Ratios\u2026"), StyleEntry::EditFib);
    if (drawing.kind == LevelObject::kNote)
        addStyleEntry(&menu, styleText("Edit Text\u2026"), StyleEntry::EditText);
    if (drawing.kind == LevelObject::kTrend || drawing.kind == LevelObject::kArrow)
        addCheckedStyleEntry(&menu, styleText("Extend Right (ray)"), StyleEntry::ExtendRay, 0,
                             drawingExtendsRight(drawing));
    menu.addSeparator();

    QMenu* style = menu.addMenu(styleText("Style"));
    QMenu* widths = style->addMenu(multi ? countedStyleText("Line Width (%1)", count) : styleText("Line Width"));
    static const std::array<const char*, 5> widthTexts{"Default", "1 px", "2 px", "3 px", "4 px"};
    for (int w = 0; w < int(widthTexts.size()); ++w)
        addCheckedStyleEntry(widths, styleText(widthTexts[std::size_t(w)]), StyleEntry::LineWidth, w,
                             drawing.line_width == w);
    QMenu* styles = style->addMenu(multi ? countedStyleText("Line Style (%1)", count) : styleText("Line Style"));
    static const std::array<const char*, 3> styleTexts{"Solid", "Dashed", "Dotted"};
    for (int k = 0; k < int(styleTexts.size()); ++k)
        addCheckedStyleEntry(styles, styleText(styleTexts[std::size_t(k)]), StyleEntry::LineStyle, k,
                             drawing.line_style == k);
    style->addSeparator();
    addStyleEntry(style, styleText("Save Style as Preset\u2026"), StyleEntry::SavePreset);

    const QList<DrawingStylePreset> presets = loadDrawingStylePresets();
    QMenu* apply = style->addMenu(multi ? countedStyleText("Apply Preset (%1)", count) : styleText("Apply Preset"));
    for (int i = 0; i < presets.size(); ++i)
        addStyleEntry(apply, presets[i].name, StyleEntry::ApplyPreset, i, presets[i]);
    apply->setEnabled(!presets.isEmpty());

    const QString active = activeDrawingStyle();
    QMenu* defaults = style->addMenu(styleText("Default for New Drawings"));
    addCheckedStyleEntry(defaults, styleText("House Default"), StyleEntry::HouseDefault, 0, active.isEmpty());
    for (int i = 0; i < presets.size(); ++i)
        addCheckedStyleEntry(defaults, presets[i].name, StyleEntry::DefaultPreset, i, presets[i].name == active,
                             presets[i]);
    menu.addSeparator();

    addStyleEntry(&menu, multi ? countedStyleText("Delete %1 Drawings", count) : styleText("Delete Level"),
                  StyleEntry::Delete);
}

void ChartCanvasV3::runDrawingStyleEntry(const LevelObject& drawing, const QAction* entry)
{
    if (entry == nullptr)
        return;
    const QVariantList data = entry->data().toList();
    if (data.size() < 6)
        return;
    const auto kind = StyleEntry(data[0].toInt());
    const int value = data[1].toInt();
    const DrawingStylePreset preset{data[2].toString(), data[3].toInt(), data[4].toInt(), data[5].toInt()};
    const bool multi = drawingSelection_.isGroup() && drawingSelection_.isSelected(drawing.id);

    // Single: a copy of this drawing; multi: every selected drawing in one batch.
    const auto editStyle = [&](const std::function<void(LevelObject&)>& change) {
        if (multi) {
            emitSelectionBatchEdit(change);
            return;
        }
        LevelObject copy = drawing;
        change(copy);
        emit levelEditRequested(copy);
    };

    switch (kind) {
    case StyleEntry::Mute:
        emit levelMuteToggleRequested(drawing.id, !drawing.muted);
        break;
    case StyleEntry::EditPrice:
        editLevelPrice(drawing);
        break;
    case StyleEntry::EditFib:
        editFibRatios(drawing);
        break;
    case StyleEntry::EditText:
        editNoteText(drawing);
        break;
    case StyleEntry::ExtendRay: {
        LevelObject copy = drawing;
        QJsonObject params = styleParamsOf(drawing);
        params.insert(QLatin1String("ext"), drawingExtendsRight(drawing) ? 0 : 1);
        copy.params_json = compactJson(params);
        emit levelEditRequested(copy);
        break;
    }
    case StyleEntry::LineWidth:
        editStyle([value](LevelObject& obj) { obj.line_width = value; });
        break;
    case StyleEntry::LineStyle:
        editStyle([value](LevelObject& obj) { obj.line_style = value; });
        break;
    case StyleEntry::SavePreset: {
        bool ok = false;
        const QString name = promptText(styleText(kPresetTitle), styleText(kPresetLabel), QString(), &ok).trimmed();
        if (!ok || name.isEmpty())
            break;
        const DrawingStylePreset saved{name, drawing.color_index, drawing.line_width, drawing.line_style};
        QList<DrawingStylePreset> presets = loadDrawingStylePresets();
        const auto same = std::find_if(presets.begin(), presets.end(), [&name](const DrawingStylePreset& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != presets.end())
            *same = saved;
        else
            presets.append(saved);
        saveDrawingStylePresets(presets);
        break;
    }
    case StyleEntry::ApplyPreset:
        editStyle([&preset](LevelObject& obj) {
            obj.color_index = preset.colorIndex;
            obj.line_width = preset.lineWidth;
            obj.line_style = preset.lineStyle;
        });
        break;
    case StyleEntry::HouseDefault:
        setActiveDrawingStyle(QString());
        break;
    case StyleEntry::DefaultPreset:
        setActiveDrawingStyle(preset.name);
        break;
    case StyleEntry::Delete:
        if (multi) {
            const QList<qint64> ids(drawingSelection_.selected().cbegin(), drawingSelection_.selected().cend());
            clearDrawingSelection();
            update();
            emit levelDeleteBatchRequested(ids);
            break;
        }
        if (drawing.id == drawingSelection_.primary())
            clearDrawingSelection();
        emit levelDeleteRequested(drawing.id);
        break;
    }
}

void ChartCanvasV3::emitSelectionBatchEdit(const std::function<void(LevelObject&)>& change)
{
    QList<LevelObject> before;
    QList<LevelObject> after;
    for (const LevelObject& level : std::as_const(inputs_.levels)) {
        if (!drawingSelection_.selected().contains(level.id))
            continue;
        before.append(level);
        LevelObject copy = level;
        change(copy);
        after.append(copy);
    }
    if (!before.isEmpty())
        emit levelEditBatchRequested(before, after);
}

// ---- prompts ------------------------------------------------------------------------

void ChartCanvasV3::editLevelPrice(const LevelObject& drawing)
{
    bool ok = false;
    const double price = promptNumber(styleText(kPriceTitle), styleText(kPriceLabel), drawing.price1, &ok);
    if (!ok || !std::isfinite(price))
        return;
    LevelObject copy = drawing;
    copy.price1 = price;
    emit levelEditRequested(copy);
}

QStringList ChartCanvasV3::fibRatioTexts(const LevelObject& drawing)
{
    QStringList texts;
    if (!drawing.params_json.isEmpty()) {
        for (const QJsonValue& value : styleParamsOf(drawing).value(QLatin1String("ratios")).toArray()) {
            if (value.isDouble())
                texts.append(QString::number(value.toDouble(), 'g', 6));
        }
    }
    if (texts.isEmpty()) {
        for (const double fraction : kDefaultFibFractions)
            texts.append(QString::number(fraction * 100, 'g', 6));
    }
    return texts;
}

void ChartCanvasV3::editFibRatios(const LevelObject& drawing)
{
    bool ok = false;
    const QString answer
        = promptText(styleText(kFibTitle), styleText(kFibLabel), fibRatioTexts(drawing).join(QStringLiteral(", ")), &ok);
    if (!ok)
        return;
    const QStringList parts = answer.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QJsonArray taken;
    for (const QString& part : parts) {
        if (taken.size() >= kMaxFibRatioEntries)
            break;
        bool read = false;
        const double ratio = part.trimmed().toDouble(&read);
        if (read && ratio > kFibRatioLowerBound && ratio < kFibRatioUpperBound)
            taken.append(ratio);
    }
    // Parts that all failed to read change nothing; an empty answer restores the defaults.
    if (!parts.isEmpty() && taken.isEmpty())
        return;
    LevelObject copy = drawing;
    QJsonObject params = styleParamsOf(drawing);
    if (taken.isEmpty())
        params.remove(QLatin1String("ratios"));
    else
        params.insert(QLatin1String("ratios"), taken);
    copy.params_json = params.isEmpty() ? QString() : compactJson(params);
    emit levelEditRequested(copy);
}

void ChartCanvasV3::editNoteText(const LevelObject& drawing)
{
    bool ok = false;
    const QString note = promptText(styleText(kNoteTitle), styleText(kNoteLabel), drawing.note, &ok);
    if (!ok || note.trimmed().isEmpty())
        return;
    LevelObject copy = drawing;
    copy.note = note;
    emit levelEditRequested(copy);
}

} // namespace veltrane
