// A chart's studies as saved with the workspace, and as study templates a trader exports and
// imports.
#include "charts/ChartStudyFiles.h"

#include "studies/ChartStudyList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace veltrane {

namespace {

// Both the writer and the reader go through these keys, so changing one makes saved arrays lose
// that field: an element without its type is not added, while the other fields fall back to
// defaults.
constexpr char kChartStudyTypeField[] = "type";
constexpr char kChartStudyPaneField[] = "pane";
constexpr char kChartStudyInputsField[] = "inputs";
constexpr char kChartStudyVisibleField[] = "vis";
constexpr char kChartStudyWeightField[] = "pw";
// Applied only when a weight is read back; the writer stores the entry's weight as it stands.
constexpr double kChartStudyMinWeight = 0.35;
constexpr double kChartStudyMaxWeight = 5.0;

constexpr char kStudyTemplateFormatField[] = "format";
constexpr char kStudyTemplateVersionField[] = "version";
constexpr char kStudyTemplateSymbolField[] = "symbol";
constexpr char kStudyTemplateTimeframeField[] = "timeframe";
constexpr char kStudyTemplateStudiesField[] = "studies";
constexpr char kStudyTemplateFormat[] = "veltrane.studies";
// Compared for equality on reading, so raising it makes the reader refuse templates written with
// the previous number.
constexpr int kStudyTemplateVersion = 1;
constexpr char kStudyTemplateUnparsedText[] = "That file isn't a study template (%1).";
constexpr char kStudyTemplateForeignText[] = "That JSON file isn't a Veltrane study template.";
// %1 takes the version found in the file, %2 the one this build reads.
constexpr char kStudyTemplateNewerText[] =
    "This template was written by a newer build (format v%1; this build reads v%2). Update and try again.";
constexpr char kStudyTemplateEmptyText[] = "That template has no studies in it.";

// A non-finite real becomes JSON null, which chartStudyInputFromJson refuses, so that input comes
// back at its default. Colours are widened to qint64 so that a high alpha does not turn them
// negative: 0xff42a5f5 is written as 4282557941.
QJsonValue chartStudyInputJson(const studies::InputValue& value)
{
    switch (value.kind) {
    case studies::InputKind::Real:
        return std::isfinite(value.d) ? QJsonValue(value.d) : QJsonValue();
    case studies::InputKind::Bool:
        return value.b;
    case studies::InputKind::Color:
        return qint64(value.color);
    case studies::InputKind::Source:
        return int(value.source);
    case studies::InputKind::Int:
    // Both kinds keep their value in `i`, so they share the return after the switch.
    case studies::InputKind::Choice:
        break;
    }
    return qint64(value.i);
}

// Read by the kind the study declares; a value of another JSON type, or a non-finite
// number, leaves the input at its default.
std::optional<studies::InputValue> chartStudyInputFromJson(const studies::InputSpec& spec, const QJsonValue& json)
{
    studies::InputValue value;
    // The kind comes from the study's own declaration and not from the file, so a saved value
    // cannot change the type of an input.
    value.kind = spec.defaultValue.kind;
    if (value.kind == studies::InputKind::Bool) {
        if (!json.isBool())
            return std::nullopt;
        value.b = json.toBool();
        return value;
    }
    // A missing key arrives as an undefined value and a non-finite real as null; neither is a
    // number, so both end here.
    if (!json.isDouble() || !std::isfinite(json.toDouble()))
        return std::nullopt;
    const double number = json.toDouble();
    // Clamping comes before each cast because converting a double that is out of the integer
    // type's range is undefined behaviour.
    const auto saturated = [](double v, double low, double high) { return std::clamp(v, low, high); };
    switch (value.kind) {
    case studies::InputKind::Real:
        value.d = number;
        break;
    case studies::InputKind::Color:
        // The upper bound is the largest uint32_t, so a negative number gives 0 and anything
        // larger gives 0xffffffff.
        value.color = uint32_t(saturated(std::round(number), 0.0, 4294967295.0));
        break;
    case studies::InputKind::Source:
        // Rounded, then held to 0 to 10 before it becomes the enum: 2.6 gives 3 and 12 gives 10.
        value.source = studies::PriceSource(int(saturated(std::round(number), 0.0, 10.0)));
        break;
    default:
        // Int and Choice end up here. The bounds lie just inside the int64_t range of about
        // 9.22e18, which keeps the cast defined.
        value.i = int64_t(saturated(std::round(number), -9.0e18, 9.0e18));
        break;
    }
    return value;
}

QJsonObject chartStudyEntryJson(const ChartStudyList::Entry& entry)
{
    QJsonObject inputs;
    if (entry.study) {
        // Every declared input is written, including those still at their default, so a later
        // change of a default does not alter studies already saved.
        for (const studies::InputSpec& spec : entry.study->inputs())
            inputs.insert(QString::fromStdString(spec.key), chartStudyInputJson(entry.study->inputValue(spec.key)));
    }
    QJsonObject study{{QLatin1String(kChartStudyTypeField), entry.typeId},
                      {QLatin1String(kChartStudyPaneField), entry.paneOrder},
                      {QLatin1String(kChartStudyVisibleField), entry.visible},
                      {QLatin1String(kChartStudyInputsField), inputs}};
    // Left out at 1.0, which is also what applyChartStudyJson assumes when the field is missing.
    if (entry.paneWeight != 1.0)
        study.insert(QLatin1String(kChartStudyWeightField), entry.paneWeight);
    return study;
}

// Inputs, pane, visibility and weight of one saved element onto the entry just added.
void applyChartStudyJson(ChartStudyList& list, quint64 id, const QJsonObject& saved)
{
    // The pointer is still used after the setInput calls below, so setInput must neither move the
    // list's entries nor change the study's input declarations while the loop walks them.
    ChartStudyList::Entry* entry = list.entry(id);
    if (entry == nullptr || !entry->study)
        return;
    const QJsonObject inputs = saved.value(QLatin1String(kChartStudyInputsField)).toObject();
    // The loop follows the declared inputs, not the saved ones, so saved keys the study does not
    // know are ignored.
    for (const studies::InputSpec& spec : entry->study->inputs()) {
        const QJsonValue json = inputs.value(QString::fromStdString(spec.key));
        if (const auto value = chartStudyInputFromJson(spec, json))
            list.setInput(id, spec.key, *value);
    }
    const QJsonValue pane = saved.value(QLatin1String(kChartStudyPaneField));
    // Without a usable number the entry keeps the pane order it got when it was added. The clamp
    // keeps the cast to int in range.
    if (pane.isDouble() && std::isfinite(pane.toDouble()))
        entry->paneOrder = int(std::clamp(pane.toDouble(), -1.0e6, 1.0e6));
    // A missing or non-boolean field counts as visible.
    entry->visible = saved.value(QLatin1String(kChartStudyVisibleField)).toBool(true);
    const double weight = saved.value(QLatin1String(kChartStudyWeightField)).toDouble(1.0);
    // A saved 9 becomes 5.0 and a saved 0.1 becomes 0.35.
    entry->paneWeight = std::isfinite(weight) ? std::clamp(weight, kChartStudyMinWeight, kChartStudyMaxWeight) : 1.0;
}

// A saved binding names the 1-based place of its source in the saved array; `placeOf`
// gives each saved element's place in the chart's list (0: it was not added).
void renumberChartStudyBindings(ChartStudyList& list, quint64 id, const std::vector<int64_t>& placeOf)
{
    for (const ChartStudyList::SourceChoice& input : list.sourceChoices(id)) {
        if (!input.spec.studyRef || input.value.kind != studies::InputKind::Choice)
            continue;
        const int64_t saved = input.value.i;
        // If the list already held two studies and the second of three saved ones could not be
        // added, `placeOf` is {3, 0, 4}: a binding saved as 3 becomes 4, one saved as 2 becomes 0,
        // and so does one outside 1 to 3.
        const int64_t now = saved >= 1 && saved <= int64_t(placeOf.size()) ? placeOf[size_t(saved - 1)] : 0;
        if (now != saved)
            list.setInput(id, input.spec.key, {.kind = studies::InputKind::Choice, .i = now});
    }
}

} // namespace

// Works in two passes: the first adds the studies and applies their saved settings, the second
// rewrites the bindings. True means that the bytes held an array, even if none of its elements
// could be added.
bool restoreChartStudies(ChartStudyList& list, const QByteArray& json)
{
    if (json.isEmpty())
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isArray())
        return false;
    const QJsonArray saved = document.array();
    std::vector<int64_t> placeOf;
    placeOf.reserve(size_t(saved.size()));
    std::vector<quint64> added;
    for (const QJsonValue& value : saved) {
        // An element that is no object converts to an empty one, has no type and is passed over
        // like an unknown study.
        const QJsonObject element = value.toObject();
        const QString type = element.value(QLatin1String(kChartStudyTypeField)).toString();
        const quint64 id = type.isEmpty() ? 0 : list.add(type);
        // An element that could not be added keeps its slot in the numbering.
        placeOf.push_back(id != 0 ? int64_t(list.entries().size()) : 0);
        if (id == 0)
            continue;
        added.push_back(id);
        applyChartStudyJson(list, id, element);
    }
    // Must wait until every element has its place, because a binding can name a study that comes
    // later in the array.
    for (const quint64 id : added)
        renumberChartStudyBindings(list, id, placeOf);
    return true;
}

// Only entries with a study instance are written.
QByteArray chartStudiesJson(const ChartStudyList& list)
{
    QJsonArray studies;
    for (const ChartStudyList::Entry& entry : list.entries()) {
        if (entry.study)
            studies.append(chartStudyEntryJson(entry));
    }
    return QJsonDocument(studies).toJson(QJsonDocument::Compact);
}

QByteArray chartStudyTemplate(const ChartStudyList& list, const QString& symbol, const QString& timeframe)
{
    // Built by parsing the workspace form back, so the elements of a template and of a saved
    // workspace cannot drift apart.
    const QJsonArray studies = QJsonDocument::fromJson(chartStudiesJson(list)).array();
    if (studies.isEmpty())
        return {};
    const QJsonObject document{{QLatin1String(kStudyTemplateFormatField), QLatin1String(kStudyTemplateFormat)},
                               {QLatin1String(kStudyTemplateVersionField), kStudyTemplateVersion},
                               {QLatin1String(kStudyTemplateSymbolField), symbol},
                               {QLatin1String(kStudyTemplateTimeframeField), timeframe},
                               {QLatin1String(kStudyTemplateStudiesField), studies}};
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The checks run from the outside in: JSON object, format name, version, then the studies array.
// The first that fails fills `error` and ends the read; on success `error` is left untouched.
std::optional<QByteArray> readChartStudyTemplate(const QByteArray& bytes, QString& error)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        // A valid document that is no object has no parser error of its own to show.
        const QString reason = parsed.error != QJsonParseError::NoError ? parsed.errorString()
                                                                         : QStringLiteral("not a JSON object");
        error = QString::fromLatin1(kStudyTemplateUnparsedText).arg(reason);
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // A missing or non-string format reads as an empty string and is refused here too.
    if (object.value(QLatin1String(kStudyTemplateFormatField)).toString() != QLatin1String(kStudyTemplateFormat)) {
        error = QString::fromLatin1(kStudyTemplateForeignText);
        return std::nullopt;
    }
    // A missing, non-numeric or fractional version reads as 0, which fails the comparison below.
    const int version = object.value(QLatin1String(kStudyTemplateVersionField)).toInt(0);
    if (version != kStudyTemplateVersion) {
        error = QString::fromLatin1(kStudyTemplateNewerText).arg(QString::number(version),
                                                                 QString::number(kStudyTemplateVersion));
        return std::nullopt;
    }
    const QJsonValue studies = object.value(QLatin1String(kStudyTemplateStudiesField));
    if (!studies.isArray() || studies.toArray().isEmpty()) {
        error = QString::fromLatin1(kStudyTemplateEmptyText);
        return std::nullopt;
    }
    // Only the array itself is checked, not its elements; restoreChartStudies copes with unusable
    // ones.
    return QJsonDocument(studies.toArray()).toJson(QJsonDocument::Compact);
}

} // namespace veltrane
