/*
 * Shows an editor for each input of a study whose kind it knows and applies every change at once,
 * so there is nothing to confirm or take back on closing. An edit runs from the editor's signal
 * through apply(), which reads the widget again, stores the value in the chart's study list and
 * asks the chart to rebuild. `chart_` is the shared guard: once it is null, edits do nothing.
 * Colours take a detour through `colors_`, because a button holds no value of its own.
 */
#include "studies/StudyConfigDialog.h"

#include "studies/StudyListHost.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr char kStudyConfigTitle[] = "Configure Study";
constexpr char kStudyConfigNoInputs[] = "This study has no inputs.";
constexpr char kStudyConfigColorTitle[] = "Select color";
constexpr char kStudyConfigColorStyle[] =
    "QPushButton{background:%1;border:1px solid #2a2a32;border-radius:0;min-width:56px;min-height:20px;}";
constexpr int kStudyConfigMinWidth = 360;
constexpr int kStudyConfigMaxDecimals = 8;

QString studyConfigText(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A declared bound or step as a spin box number: truncated, saturating, NaN as 0.
int studyConfigWholeNumber(double value)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<int>::min();
    constexpr double high = std::numeric_limits<int>::max();
    // Saturating comes before the cast because converting a double outside the int range is
    // undefined: 7.9 gives 7 and 1e12 gives 2147483647.
    return value <= low ? std::numeric_limits<int>::min()
        : value >= high ? std::numeric_limits<int>::max()
                        : static_cast<int>(value);
}

int studyConfigClampedInt(int64_t value)
{
    constexpr int64_t low = std::numeric_limits<int>::min();
    constexpr int64_t high = std::numeric_limits<int>::max();
    // Clamped while still 64 bits wide, so 5000000000 becomes 2147483647 instead of wrapping.
    return static_cast<int>(std::clamp(value, low, high));
}

// How many places a step needs to be shown: 0.25 -> 1, 0.001 -> 3, 5 -> 0; 2 without a step.
int studyConfigDecimals(double step)
{
    if (step <= 0)
        return 2;
    int decimals = 0;
    for (double scaled = step; scaled < 1 && decimals < kStudyConfigMaxDecimals; scaled *= 10)
        ++decimals;
    return decimals;
}

QString studyConfigColorStyle(uint32_t argb)
{
    // fromRgba keeps the alpha byte, which the plain QRgb constructor of QColor ignores, and
    // HexArgb writes it into the style.
    return QString::fromLatin1(kStudyConfigColorStyle).arg(QColor::fromRgba(argb).name(QColor::HexArgb));
}

// The offered price sources: the input's own choices that name a source exactly, in
// their order, else every source.
void fillStudyConfigSources(QComboBox* combo, const studies::InputSpec& spec, studies::PriceSource current)
{
    // Each item carries the source's enum value as data, since its row says nothing once a subset
    // is offered: with "High" and "Low" the rows are 0 and 1 but the data 2 and 3.
    for (const std::string& choice : spec.choices) {
        for (size_t source = 0; source < studies::kPriceSourceNames.size(); ++source) {
            if (choice == studies::kPriceSourceNames[source]) {
                combo->addItem(QString::fromLatin1(studies::kPriceSourceNames[source]), int(source));
                break;
            }
        }
    }
    if (combo->count() == 0) {
        for (size_t source = 0; source < studies::kPriceSourceNames.size(); ++source)
            combo->addItem(QString::fromLatin1(studies::kPriceSourceNames[source]), int(source));
    }
    // A current source that is not offered shows the first row, such as Volume in a list from
    // Close to OHLC4. Filling happens before the combo is connected, so the stored value stays
    // until the user picks another.
    const int selected = combo->findData(int(current));
    combo->setCurrentIndex(selected >= 0 ? selected : 0);
}

} // namespace

// The cast finds the QObject side of the host, if it has one. A host without it is not watched and
// has to outlive the dialog.
StudyConfigDialog::StudyConfigDialog(StudyListHost* chart, quint64 studyId, QWidget* parent)
    : QDialog(parent), chart_(chart), studyId_(studyId)
{
    // A chart closed while the dialog is open leaves nothing to apply to.
    if (auto* chartObject = dynamic_cast<QObject*>(chart))
        connect(chartObject, &QObject::destroyed, this, [this] { chart_ = nullptr; });

    std::vector<ChartStudyList::InputRow> rows;
    // Without a chart or a study list the rows stay empty, and the form shows the text for a study
    // with no inputs.
    if (chart_ != nullptr && chart_->studyList() != nullptr)
        rows = chart_->studyList()->inputRows(studyId_);

    setWindowTitle(translate(QString::fromLatin1(kStudyConfigTitle)));
    setMinimumWidth(kStudyConfigMinWidth);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (const ChartStudyList::InputRow& row : rows)
        addEditor(form, row);
    if (rows.empty())
        form->addRow(new QLabel(QString::fromLatin1(kStudyConfigNoInputs), this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so it arrives here as `rejected`; the edits made so far stay
    // applied.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void StudyConfigDialog::addEditor(QFormLayout* form, const ChartStudyList::InputRow& row)
{
    const studies::InputSpec& spec = row.spec;
    const studies::InputKind kind = spec.defaultValue.kind;
    // Copied because the connected lambdas outlive `row`, which lives in a local vector of the
    // constructor.
    const std::string key = spec.key;
    const QString label = studyConfigText(spec.label) + QLatin1Char(':');
    // Each editor is set up before it is connected, so building it applies nothing.
    auto applyOnChange = [this, key, kind](QWidget* editor) {
        // The lambda takes no argument, so it fits the int, double and bool signals alike; apply()
        // fetches the value from the widget.
        return [this, guard = QPointer<QWidget>(editor), key, kind] { apply(guard, key, kind); };
    };

    switch (kind) {
    case studies::InputKind::Int: {
        auto* box = new QSpinBox(this);
        // The range has to come before the value: a new spin box spans 0 to 99 and would cut a
        // stored 200 down to 99.
        box->setRange(studyConfigWholeNumber(spec.min), studyConfigWholeNumber(spec.max));
        const int step = studyConfigWholeNumber(spec.step);
        // A spec that sets no step has 0, which would leave the arrows without effect, so anything
        // below 2 becomes 1.
        box->setSingleStep(step < 2 ? 1 : step);
        box->setValue(studyConfigClampedInt(row.value.i));
        connect(box, &QSpinBox::valueChanged, this, applyOnChange(box));
        form->addRow(label, box);
        break;
    }
    case studies::InputKind::Real: {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(spec.min, spec.max);
        box->setSingleStep(spec.step);
        // Set before the value, because setValue rounds to the current decimals: with the default
        // of 2, a stored 0.001 would turn into 0.
        box->setDecimals(studyConfigDecimals(spec.step));
        box->setValue(row.value.d);
        connect(box, &QDoubleSpinBox::valueChanged, this, applyOnChange(box));
        form->addRow(label, box);
        break;
    }
    case studies::InputKind::Bool: {
        auto* box = new QCheckBox(studyConfigText(spec.label), this);
        box->setChecked(row.value.b);
        connect(box, &QCheckBox::toggled, this, applyOnChange(box));
        // The check box carries its own text, so the label column stays empty.
        form->addRow(QString(), box);
        break;
    }
    case studies::InputKind::Choice: {
        auto* combo = new QComboBox(this);
        for (const std::string& choice : spec.choices)
            combo->addItem(studyConfigText(choice));
        // The stored value is the 0-based row, so the items must keep the order of `choices`.
        combo->setCurrentIndex(studyConfigClampedInt(row.value.i));
        connect(combo, &QComboBox::currentIndexChanged, this, applyOnChange(combo));
        form->addRow(label, combo);
        break;
    }
    case studies::InputKind::Color: {
        auto* button = new QPushButton(this);
        colors_[key] = row.value.color;
        button->setStyleSheet(studyConfigColorStyle(row.value.color));
        connect(button, &QPushButton::clicked, this, [this, button, key] { chooseColor(button, key); });
        form->addRow(label, button);
        break;
    }
    case studies::InputKind::Source: {
        auto* combo = new QComboBox(this);
        fillStudyConfigSources(combo, spec, row.value.source);
        connect(combo, &QComboBox::currentIndexChanged, this, applyOnChange(combo));
        form->addRow(label, combo);
        break;
    }
    default:
        // A kind this dialog does not know (a plug-in's) gets no editor.
        break;
    }
}

// Builds a fresh value with only the field for `kind` filled. The kind must match the widget type:
// a failed cast leaves that field at its default.
void StudyConfigDialog::apply(const QPointer<QWidget>& editor, const std::string& key, studies::InputKind kind)
{
    if (chart_ == nullptr || editor.isNull())
        return;
    studies::InputValue value{.kind = kind};
    switch (kind) {
    case studies::InputKind::Int:
        if (auto* box = qobject_cast<QSpinBox*>(editor.data()))
            value.i = box->value();
        break;
    case studies::InputKind::Real:
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor.data()))
            value.d = box->value();
        break;
    case studies::InputKind::Bool:
        if (auto* box = qobject_cast<QCheckBox*>(editor.data()))
            value.b = box->isChecked();
        break;
    case studies::InputKind::Choice:
        if (auto* combo = qobject_cast<QComboBox*>(editor.data()))
            value.i = combo->currentIndex();
        break;
    case studies::InputKind::Color: {
        // The colour is not read from the editor, so chooseColor has to update the map before it
        // calls here.
        const auto found = colors_.find(key);
        value.color = found != colors_.end() ? found->second : 0;
        break;
    }
    case studies::InputKind::Source:
        // Reads the item's data and not its row, because the offered sources can be a subset.
        if (auto* combo = qobject_cast<QComboBox*>(editor.data()))
            value.source = static_cast<studies::PriceSource>(combo->currentData().toInt());
        break;
    }
    ChartStudyList* list = chart_->studyList();
    if (list == nullptr)
        return;
    // The value is stored before the chart is told to invalidate and rebuild, so that the rebuild
    // starts from the new setting.
    list->setInput(studyId_, key, value);
    chart_->invalidateStudies();
    chart_->rebuildStudiesAsync();
}

void StudyConfigDialog::chooseColor(QPushButton* button, const std::string& key)
{
    const QColor picked = QColorDialog::getColor(QColor::fromRgba(colors_[key]), this,
                                                 QString::fromLatin1(kStudyConfigColorTitle),
                                                 QColorDialog::ShowAlphaChannel);
    // Cancelling the colour dialog returns an invalid colour; the map, the button and the study
    // then stay as they were.
    if (!picked.isValid())
        return;
    colors_[key] = picked.rgba();
    button->setStyleSheet(studyConfigColorStyle(colors_[key]));
    apply(button, key, studies::InputKind::Color);
}

} // namespace veltrane
