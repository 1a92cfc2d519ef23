/*
 * Builds a drawing's context menu, turns the chosen entry into a Request and hands that request to
 * the chart's callbacks. Each action carries its own instruction as a six-slot list in its data,
 * so filling the menu and running an entry share no other state. Running an entry works on copies
 * of the drawing and may open a prompt; only sending calls the outlet, in a fixed order. Presets
 * and the active style name are the exception: they are read and written directly in their store,
 * and applyActiveStyle reads them back for new drawings.
 */
#include "charts/ChartDrawingStyleMenu.h"

#include "journal/DrawingStylePreset.h"
#include "marketdata/InstrumentPriceBox.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

// Stored as an int in slot 0 of an action's data. Counting starts at 1 so that 0, which toInt()
// gives for a value it can't convert, matches no case in run and yields an empty request.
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

// Counts accepted ratios, not typed parts, so unreadable parts don't use up the limit.
constexpr int kMaxFibRatioEntries = 24;
// Both bounds are in percent and exclusive: -1000 itself is refused, -999.9 is taken.
constexpr double kFibRatioLowerBound = -1000;
constexpr double kFibRatioUpperBound = 10000;
// Fractions, unlike the stored and typed ratios, which are percentages; fibRatioTexts multiplies
// these by 100.
constexpr std::array<double, 10> kDefaultFibFractions{0, 0.236, 0.382, 0.5, 0.618, 0.786, 1, 1.272, 1.618, 2.618};

const char kPresetTitle[] = "Save Style Preset";
const char kPresetLabel[] = "Preset name:";
const char kPriceTitle[] = "Edit Level Price";
const char kPriceLabel[] = "Price:";
const char kFibTitle[] = "Fib Ratios";
const char kFibLabel[] = "Ratios in percent, comma separated:";
const char kNoteTitle[] = "Chart Note";
const char kNoteLabel[] = "Note text:";

// Decodes as UTF-8 because some of the labels contain an ellipsis character. The text is not
// translated here, unlike in countedStyleText.
QString styleText(const char* text)
{
    return QString::fromUtf8(text);
}

// A (T) entry: translated, then %1 is the size of the selection.
QString countedStyleText(const char* text, qsizetype count)
{
    // The number goes in after the lookup, so one translation with its %1 serves every count.
    return translate(QString::fromUtf8(text)).arg(count);
}

// Gives an empty object for empty text, and also for text that doesn't parse or whose root isn't
// an object, so callers can read keys without checking.
QJsonObject styleParamsOf(const LevelObject& drawing)
{
    if (drawing.params_json.isEmpty())
        return {};
    return QJsonDocument::fromJson(drawing.params_json.toUtf8()).object();
}

bool drawingExtendsRight(const LevelObject& drawing)
{
    // Only a number of magnitude 1 or more counts as on: a JSON true falls back to 0, and 0.5
    // truncates to 0.
    return !drawing.params_json.isEmpty() && int(styleParamsOf(drawing).value(QLatin1String("ext")).toDouble(0)) != 0;
}

QString compactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Slot order is a contract with run: entry, value, then the preset's name, color, width and style.
// A new slot has to go at the end or be changed in both places, along with run's size check.
// Entries without a preset still carry a default one so that the list has its full length.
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
    // The check mark is display only. Qt flips it when a checkable action is triggered, so run
    // works out the new state from the drawing and never from the action.
    QAction* action = addStyleEntry(menu, text, entry, value, preset);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// Every selected drawing of the list before and with `change` applied.
void batchEdit(const ChartDrawingSelection& selection, const QList<LevelObject>& levels,
               const std::function<void(LevelObject&)>& change, ChartDrawingStyleMenu::Request& request)
{
    // Walks the chart's list rather than the selection, so a selected id that is no longer in the
    // list is skipped. Both lists grow in step: entry i of batchAfter is the edited form of entry
    // i of batchBefore.
    for (const LevelObject& level : levels) {
        if (!selection.selected().contains(level.id))
            continue;
        request.batchBefore.append(level);
        LevelObject copy = level;
        change(copy);
        request.batchAfter.append(copy);
    }
}

} // namespace

QString ChartDrawingStyleMenu::promptText(const Prompts& dialogs, const QString& title, const QString& label,
                                          const QString& text, bool* ok) const
{
    // Decided for each function separately: a set text prompt can be combined with the dialogs'
    // number prompt.
    const auto& ask = prompts_.text ? prompts_.text : dialogs.text;
    // With nobody to ask, the prompt counts as cancelled, so callers need only the ok flag.
    if (!ask) {
        *ok = false;
        return {};
    }
    return ask(title, label, text, ok);
}

double ChartDrawingStyleMenu::promptNumber(const Prompts& dialogs, const QString& title, const QString& label,
                                           double value, bool* ok) const
{
    const auto& ask = prompts_.number ? prompts_.number : dialogs.number;
    if (!ask) {
        *ok = false;
        return value;
    }
    return ask(title, label, value, ok);
}

void ChartDrawingStyleMenu::fill(QMenu& menu, const LevelObject& drawing, const ChartDrawingSelection& selection)
{
    // run repeats this test, and the two must agree or the count in a label won't match what the
    // entry does. A drawing outside the selected group is treated alone, even while the group
    // stays selected.
    const bool multi = selection.isGroup() && selection.isSelected(drawing.id);
    const qsizetype count = selection.selected().size();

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
    // The position in the array is the stored line_width, so the order matters: 0 is "Default" and
    // 3 is "3 px".
    for (int w = 0; w < int(widthTexts.size()); ++w)
        addCheckedStyleEntry(widths, styleText(widthTexts[std::size_t(w)]), StyleEntry::LineWidth, w,
                             drawing.line_width == w);
    QMenu* styles = style->addMenu(multi ? countedStyleText("Line Style (%1)", count) : styleText("Line Style"));
    static const std::array<const char*, 3> styleTexts{"Solid", "Dashed", "Dotted"};
    // Here too the index is the stored value: choosing "Dashed" stores line_style 1.
    for (int k = 0; k < int(styleTexts.size()); ++k)
        addCheckedStyleEntry(styles, styleText(styleTexts[std::size_t(k)]), StyleEntry::LineStyle, k,
                             drawing.line_style == k);
    style->addSeparator();
    addStyleEntry(style, styleText("Save Style as Preset\u2026"), StyleEntry::SavePreset);

    const QList<DrawingStylePreset> presets = loadDrawingStylePresets();
    QMenu* apply = style->addMenu(multi ? countedStyleText("Apply Preset (%1)", count) : styleText("Apply Preset"));
    // The whole preset travels with the entry, so run applies the values loaded when the menu was
    // filled, without loading the list again.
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

ChartDrawingStyleMenu::Request ChartDrawingStyleMenu::run(const LevelObject& drawing, const QAction* entry,
                                                          const ChartDrawingSelection& selection,
                                                          const QList<LevelObject>& levels,
                                                          const Prompts& dialogs) const
{
    Request request;
    if (entry == nullptr)
        return request;
    const QVariantList data = entry->data().toList();
    // An action that didn't come from addStyleEntry usually has no data and so gives an empty
    // list; it ends here with an empty request, for which send calls nothing.
    if (data.size() < 6)
        return request;
    const auto kind = StyleEntry(data[0].toInt());
    const int value = data[1].toInt();
    const DrawingStylePreset preset{data[2].toString(), data[3].toInt(), data[4].toInt(), data[5].toInt()};
    const bool multi = selection.isGroup() && selection.isSelected(drawing.id);

    // Single: a copy of this drawing; multi: every selected drawing in one batch.
    const auto editStyle = [&](const std::function<void(LevelObject&)>& change) {
        // The group's drawings are taken from the chart's list, while the single case copies the
        // drawing passed in. Exactly one of the two paths fills the request, so an edit and a
        // batch never go out together.
        if (multi) {
            batchEdit(selection, levels, change, request);
            return;
        }
        LevelObject copy = drawing;
        change(copy);
        request.edit = copy;
    };

    switch (kind) {
    case StyleEntry::Mute:
        // Holds the state wanted, not a toggle. Unmuting stores false in an engaged optional,
        // which is why send tests for presence and not for the value.
        request.mute = !drawing.muted;
        break;
    case StyleEntry::EditPrice:
        request.edit = editPrice(drawing, dialogs);
        break;
    case StyleEntry::EditFib:
        request.edit = editFibRatios(drawing, dialogs);
        break;
    case StyleEntry::EditText:
        request.edit = editNote(drawing, dialogs);
        break;
    case StyleEntry::ExtendRay: {
        LevelObject copy = drawing;
        QJsonObject params = styleParamsOf(drawing);
        // Only this key changes; other parameters in the object are kept. {"ext":1} becomes
        // {"ext":0}, and a drawing without the key gets 1.
        params.insert(QLatin1String("ext"), drawingExtendsRight(drawing) ? 0 : 1);
        copy.params_json = compactJson(params);
        request.edit = copy;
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
        const QString name
            = promptText(dialogs, styleText(kPresetTitle), styleText(kPresetLabel), QString(), &ok).trimmed();
        if (!ok || name.isEmpty())
            break;
        // Style comes from the drawing whose menu was opened, even when a group is selected.
        const DrawingStylePreset saved{name, drawing.color_index, drawing.line_width, drawing.line_style};
        QList<DrawingStylePreset> presets = loadDrawingStylePresets();
        const auto same = std::find_if(presets.begin(), presets.end(), [&name](const DrawingStylePreset& p) {
            return p.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        // Names are matched in any case, and a match is replaced in place: saving "Scalp" over
        // "scalp" keeps its position in the list but takes the new spelling and style. The request
        // stays empty, as the drawing itself doesn't change.
        if (same != presets.end())
            *same = saved;
        else
            presets.append(saved);
        saveDrawingStylePresets(presets);
        break;
    }
    case StyleEntry::ApplyPreset:
        // Capturing by reference is fine because editStyle calls the change before it returns.
        editStyle([&preset](LevelObject& obj) {
            obj.color_index = preset.colorIndex;
            obj.line_width = preset.lineWidth;
            obj.line_style = preset.lineStyle;
        });
        break;
    case StyleEntry::HouseDefault:
        // An empty name stands for the house default, both for the check mark in fill and in
        // applyActiveStyle.
        setActiveDrawingStyle(QString());
        break;
    case StyleEntry::DefaultPreset:
        // Only the name is stored. The style is looked up when a drawing is created, so saving the
        // preset again with other values also changes later drawings.
        setActiveDrawingStyle(preset.name);
        break;
    case StyleEntry::Delete:
        if (multi) {
            request.deleteIds = QList<qint64>(selection.selected().cbegin(), selection.selected().cend());
            request.deleteBatch = true;
            request.clearSelection = true;
            break;
        }
        // Deleting a drawing that isn't the primary one leaves the selection as it is.
        request.clearSelection = drawing.id == selection.primary();
        request.deleteIds = {drawing.id};
        break;
    }
    return request;
}

void ChartDrawingStyleMenu::applyActiveStyle(LevelObject& obj)
{
    // The house default is written first, so it stays in force when no preset is active or the
    // active name is no longer in the list.
    obj.color_index = -1;
    obj.line_width = 0;
    obj.line_style = 0;
    const QString name = activeDrawingStyle();
    if (name.isEmpty())
        return;
    for (const DrawingStylePreset& preset : loadDrawingStylePresets()) {
        if (preset.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        obj.color_index = preset.colorIndex;
        obj.line_width = preset.lineWidth;
        obj.line_style = preset.lineStyle;
        return;
    }
}

// ---- prompts ------------------------------------------------------------------------

std::optional<LevelObject> ChartDrawingStyleMenu::editPrice(const LevelObject& drawing, const Prompts& dialogs) const
{
    bool ok = false;
    const double price = promptNumber(dialogs, styleText(kPriceTitle), styleText(kPriceLabel), drawing.price1, &ok);
    // Zero and negative prices pass; only a cancelled prompt, NaN or infinity gives no edit.
    if (!ok || !std::isfinite(price))
        return std::nullopt;
    LevelObject copy = drawing;
    copy.price1 = price;
    return copy;
}

ChartDrawingStyleMenu::Request ChartDrawingStyleMenu::Request::deleting(const QList<qint64>& ids)
{
    // One id goes out through deleteOne, three go as one batch. Designated initializers must
    // follow the order in which Request declares its members.
    return {.deleteIds = ids, .deleteBatch = ids.size() != 1, .repaint = true};
}

void ChartDrawingStyleMenu::send(qint64 drawingId, const Request& request) const
{
    // Outlet functions may be unset; each is skipped on its own, so a partly filled outlet still
    // gets the rest of the request.
    const auto call = [](const auto& fn, const auto&... args) {
        if (fn)
            fn(args...);
    };
    if (request.clearSelection)
        call(outlet_.clearSelection);
    // Clearing the selection for a group delete implies a repaint, even without the flag. It comes
    // before the delete calls, so the drawings are repainted before the owner is asked to remove
    // them.
    if (request.repaint || (request.clearSelection && request.deleteBatch))
        call(outlet_.repaint);
    if (request.edit)
        call(outlet_.edit, *request.edit);
    if (!request.batchBefore.isEmpty())
        call(outlet_.editBatch, request.batchBefore, request.batchAfter);
    if (request.mute)
        call(outlet_.mute, drawingId, *request.mute);
    if (request.deleteBatch)
        call(outlet_.deleteBatch, request.deleteIds);
    else if (!request.deleteIds.isEmpty())
        call(outlet_.deleteOne, request.deleteIds.first());
}

ChartDrawingStyleMenu::Prompts ChartDrawingStyleMenu::dialogsNow() const
{
    // Asked for anew at each use, not kept. Without a source the empty Prompts make each question
    // count as cancelled, unless setPrompts supplied an answer.
    return outlet_.dialogs ? outlet_.dialogs() : Prompts{};
}

void ChartDrawingStyleMenu::choose(const LevelObject& drawing, const QAction* entry,
                                   const ChartDrawingSelection& selection, const QList<LevelObject>& levels) const
{
    // run returns before send starts, so a prompt has been answered before the owner hears
    // anything.
    send(drawing.id, run(drawing, entry, selection, levels, dialogsNow()));
}

void ChartDrawingStyleMenu::promptPrice(const LevelObject& drawing) const
{
    // A cancelled prompt leaves edit empty, and send then calls nothing; the other two prompts
    // work the same way.
    send(drawing.id, {.edit = editPrice(drawing, dialogsNow())});
}

void ChartDrawingStyleMenu::promptFibRatios(const LevelObject& drawing) const
{
    send(drawing.id, {.edit = editFibRatios(drawing, dialogsNow())});
}

void ChartDrawingStyleMenu::promptNote(const LevelObject& drawing) const
{
    send(drawing.id, {.edit = editNote(drawing, dialogsNow())});
}

ChartDrawingStyleMenu::Editor ChartDrawingStyleMenu::editorFor(int32_t kind)
{
    switch (kind) {
    case LevelObject::kNote:
        return Editor::Note;
    case LevelObject::kFib:
        return Editor::FibRatios;
    case LevelObject::kPlainLevel:
        return Editor::Price;
    default:
        return Editor::Menu;
    }
}

QStringList ChartDrawingStyleMenu::fibRatioTexts(const LevelObject& drawing)
{
    QStringList texts;
    if (!drawing.params_json.isEmpty()) {
        for (const QJsonValue& value : styleParamsOf(drawing).value(QLatin1String("ratios")).toArray()) {
            // Array entries that aren't numbers are dropped; if none remain, the defaults are
            // used.
            if (value.isDouble())
                texts.append(QString::number(value.toDouble(), 'g', 6));
        }
    }
    if (texts.isEmpty()) {
        // Six significant digits hide the rounding noise of the multiplication: 0.618 becomes
        // "61.8" and 2.618 becomes "261.8".
        for (const double fraction : kDefaultFibFractions)
            texts.append(QString::number(fraction * 100, 'g', 6));
    }
    return texts;
}

// Turns the typed list into the stored "ratios" array. Order and duplicates are kept, and
// unreadable or out-of-range parts are dropped: "38.2, abc, 61.8" stores 38.2 and 61.8.
std::optional<LevelObject> ChartDrawingStyleMenu::editFibRatios(const LevelObject& drawing,
                                                                const Prompts& dialogs) const
{
    bool ok = false;
    const QString answer = promptText(dialogs, styleText(kFibTitle), styleText(kFibLabel),
                                      fibRatioTexts(drawing).join(QStringLiteral(", ")), &ok);
    if (!ok)
        return std::nullopt;
    // Commas always separate, so decimals need a point. Empty parts vanish, so "" and ",," both
    // give no parts and restore the defaults, while a lone space is one unreadable part and
    // changes nothing.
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
        return std::nullopt;
    LevelObject copy = drawing;
    QJsonObject params = styleParamsOf(drawing);
    // Removing the key, rather than storing an empty array, is what brings the defaults back;
    // other parameters stay.
    if (taken.isEmpty())
        params.remove(QLatin1String("ratios"));
    else
        params.insert(QLatin1String("ratios"), taken);
    // An object left without keys is stored as empty text, not "{}", matching the isEmpty() checks
    // that mean "no parameters".
    copy.params_json = params.isEmpty() ? QString() : compactJson(params);
    return copy;
}

std::optional<LevelObject> ChartDrawingStyleMenu::editNote(const LevelObject& drawing, const Prompts& dialogs) const
{
    bool ok = false;
    const QString note = promptText(dialogs, styleText(kNoteTitle), styleText(kNoteLabel), drawing.note, &ok);
    // Trimming is only for the blank test; an accepted note is stored as typed, with its outer
    // spaces.
    if (!ok || note.trimmed().isEmpty())
        return std::nullopt;
    LevelObject copy = drawing;
    copy.note = note;
    return copy;
}

ChartDrawingStyleMenu::Prompts ChartDrawingStyleMenu::dialogs(QWidget* parent, const QString& symbol)
{
    // Any price a level may stand at, either side of zero.
    constexpr double kLevelPriceLimit = 1000000000;
    // Both functions hold the bare parent pointer, so they must not be called after that widget is
    // gone. The symbol is captured by value and has no such limit.
    return {[parent](const QString& title, const QString& label, const QString& text, bool* ok) {
                return prompt::getText(parent, title, label, QLineEdit::Normal, text, ok);
            },
            [parent, symbol](const QString& title, const QString& label, double value, bool* ok) {
                return prompt::getNumber(parent, title, label,
                                         new InstrumentPriceBox(symbol, value, -kLevelPriceLimit, kLevelPriceLimit),
                                         ok);
            }};
}

} // namespace veltrane
