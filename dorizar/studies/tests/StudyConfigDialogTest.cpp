// The study settings dialog: an editor per input kind showing the current value, each
// change stored in the chart's list at once with one recompute, the colour chooser, and
// what it does without a chart, without a list, for a removed study or a closed chart.
#include "studies/StudyConfigDialog.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyListHost.h"
#include "studies/StudyRegistry.h"

#include "StudiesWidgetApp.h"
#include "StudyPluginTestSupport.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
// A namespace of its own: the unity build compiles this file together with others.
namespace study_config_dialog_test {

using studies::InputKind;
using studies::InputSpec;
using studies::InputValue;
using studies::PriceSource;
using testing_support::intValue;

// The study's typeId(), its registration and the add in addStudy() share this one id; if they
// differed, the list could not find the factory by it.
constexpr char kDeclaredStudyType[] = "test.studyconfig.declared";

// The inputs the next created study declares.
std::vector<InputSpec>& nextDeclaredInputs()
{
    // Static because the factory is registered a single time and keeps no inputs of its own: it
    // reads this vector each time it creates a study. The contents survive from one test to the
    // next, so they have to be set before every add, which addStudy() does.
    static std::vector<InputSpec> inputs;
    return inputs;
}

// A study whose inputs are whatever it was handed, so a test can put any mix of input kinds in
// front of the dialog. compute() just empties the output, as these tests look at settings and not
// at drawn results.
class DeclaredInputsStudy final : public studies::Study {
public:
    // Takes its own copy of the declared inputs, so refilling nextDeclaredInputs() for a second
    // study leaves the first one's declaration alone.
    explicit DeclaredInputsStudy(std::vector<InputSpec> inputs) : inputs_(std::move(inputs)) {}
    std::string typeId() const override { return kDeclaredStudyType; }
    std::string displayName() const override { return "Declared"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override { return inputs_; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::vector<InputSpec> inputs_;
};

void registerDeclaredInputsStudy()
{
    // SetUp() calls this before every test, but the registry is one instance for the whole
    // process. The static initialiser runs the registration on the first call and skips it on
    // later ones.
    static const bool registered = studies::StudyRegistry::instance().registerStudy(
        {.id = kDeclaredStudyType, .title = "Declared", .category = "Test",
         .factory = [] { return std::make_unique<DeclaredInputsStudy>(nextDeclaredInputs()); }},
        false);
    (void)registered;
}

// A chart's study list and the recomputes it was asked for, as the dialog sees a chart.
class StudyConfigTestChart final : public QObject, public StudyListHost {
public:
    // Hands out a pointer the chart keeps owning. It is null once a test has reset `list`, which
    // is how a chart without a study list is played.
    ChartStudyList* studyList() const override { return list.get(); }
    // The two requests are counted apart, so a test can tell that one edit led to exactly one of
    // each. Neither does any work, so the counts move only when somebody asks.
    void invalidateStudies() override { ++invalidations; }
    void rebuildStudiesAsync() override { ++rebuilds; }

    std::unique_ptr<ChartStudyList> list = std::make_unique<ChartStudyList>();
    int invalidations = 0;
    int rebuilds = 0;
};

// The bounds and the step are doubles even for an integer input, which is what lets a case declare
// a step of 0.5 and see how the integer editor copes.
InputSpec intSpec(const char* key, const char* label, double min, double max, double step, int64_t value)
{
    return {.key = key, .label = label, .defaultValue = intValue(value), .min = min, .max = max, .step = step};
}

InputSpec realSpec(double min, double max, double step, double value)
{
    return {.key = "mult", .label = "Multiplier", .defaultValue = {.kind = InputKind::Real, .d = value},
            .min = min, .max = max, .step = step};
}

// Starts from the shared source input, so key, label and kind stay those a real study declares;
// the choices and the default source are all that is replaced.
InputSpec sourceSpec(std::vector<std::string> choices, PriceSource value)
{
    InputSpec spec = studies::makeSourceInput();
    spec.choices = std::move(choices);
    spec.defaultValue.source = value;
    return spec;
}

QStringList comboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The number stored behind each entry, which for a source list is the PriceSource value. An entry
// without data also reads as 0, the same as Close, so the cases compare the texts as well.
QList<int> comboData(const QComboBox* combo)
{
    QList<int> data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toInt();
    return data;
}

// Callers use the result without a null check, so this relies on the dialog having a form layout
// even when there is nothing to edit.
QFormLayout* formOf(const StudyConfigDialog& dialog)
{
    return dialog.findChild<QFormLayout*>();
}

QWidget* fieldAt(const StudyConfigDialog& dialog, int row)
{
    // Rows count from 0 in the order they were added to the form. A row with no item in the field
    // place gives null, which callers assert on before using the editor.
    QLayoutItem* item = formOf(dialog)->itemAt(row, QFormLayout::FieldRole);
    return item != nullptr ? item->widget() : nullptr;
}

// The row's label text; empty when the row has none.
QString labelAt(const StudyConfigDialog& dialog, int row)
{
    QLayoutItem* item = formOf(dialog)->itemAt(row, QFormLayout::LabelRole);
    auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label != nullptr ? label->text() : QString();
}

// googletest builds a new fixture for each test, so the chart, its list and both counters start
// fresh. The study registration and nextDeclaredInputs() are shared by the whole process and do
// carry over.
class StudyConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before the first widget is constructed, so this comes
        // ahead of any dialog.
        testing_support::studiesWidgetApp();
        registerDeclaredInputsStudy();
    }

    quint64 addStudy(std::vector<InputSpec> inputs)
    {
        // The inputs must be in place before add(), because the factory reads them while the list
        // creates the study. The other way round, the new study would get the inputs of the one
        // before it.
        nextDeclaredInputs() = std::move(inputs);
        const quint64 id = chart->list->add(QString::fromLatin1(kDeclaredStudyType));
        EXPECT_NE(id, 0u);
        return id;
    }

    // Reads from the chart's list and not from the dialog's editor, so it shows what was really
    // applied. A missing entry or study gives a default InputValue, which makes a comparison fail
    // where a null pointer would crash. The chart itself must still exist.
    InputValue stored(quint64 id, const std::string& key)
    {
        const ChartStudyList::Entry* entry = chart->list->entry(id);
        return entry != nullptr && entry->study ? entry->study->inputValue(key) : InputValue{};
    }

    // Held by pointer so a test can destroy the chart under an open dialog, or swap in a new one
    // to start again with an empty list and zero counters.
    std::unique_ptr<StudyConfigTestChart> chart = std::make_unique<StudyConfigTestChart>();
};

TEST_F(StudyConfigDialogTest, EachInputKindGetsItsEditorAndAChangeStoresThatKindAtOnce)
{
    // One row of the table: `shows` checks the editor as first built, `change` then acts on it as
    // a user would, and `stores` is the complete value expected in the list afterwards.
    struct Case {
        const char* name;
        InputSpec spec;
        const char* editorClass;
        QString label; // empty: the row has no label
        std::function<void(QWidget*)> shows;
        std::function<void(QWidget*)> change;
        InputValue stores;
    };
    const Case cases[] = {
        {"an integer with step 1", intSpec("period", "Period", 2, 400, 1, 20), "QSpinBox", "Period:",
         [](QWidget* w) {
             auto* box = qobject_cast<QSpinBox*>(w);
             EXPECT_EQ(box->minimum(), 2);
             EXPECT_EQ(box->maximum(), 400);
             EXPECT_EQ(box->singleStep(), 1);
             EXPECT_EQ(box->value(), 20);
         },
         [](QWidget* w) { qobject_cast<QSpinBox*>(w)->setValue(21); }, intValue(21)},
        {"an integer with step 0.5 steps by 1", intSpec("len", "Length", 1, 50, 0.5, 9), "QSpinBox", "Length:",
         [](QWidget* w) { EXPECT_EQ(qobject_cast<QSpinBox*>(w)->singleStep(), 1); },
         [](QWidget* w) { qobject_cast<QSpinBox*>(w)->stepUp(); }, intValue(10)},
        {"an integer with step 5", intSpec("len", "Length", 0, 100, 5, 10), "QSpinBox", "Length:",
         [](QWidget* w) { EXPECT_EQ(qobject_cast<QSpinBox*>(w)->singleStep(), 5); },
         [](QWidget* w) { qobject_cast<QSpinBox*>(w)->stepUp(); }, intValue(15)},
        {"a real with step 0.25", realSpec(0, 10, 0.25, 2.0), "QDoubleSpinBox", "Multiplier:",
         [](QWidget* w) {
             auto* box = qobject_cast<QDoubleSpinBox*>(w);
             // The box holds one decimal for this step, and QDoubleSpinBox rounds its value to its
             // decimals. The edit below therefore sets 2.5, which tenths can hold, where a step
             // from 2.0 would aim at 2.25.
             EXPECT_EQ(box->decimals(), 1);
             EXPECT_DOUBLE_EQ(box->singleStep(), 0.25);
             EXPECT_DOUBLE_EQ(box->maximum(), 10.0);
             EXPECT_DOUBLE_EQ(box->value(), 2.0);
         },
         [](QWidget* w) { qobject_cast<QDoubleSpinBox*>(w)->setValue(2.5); }, {.kind = InputKind::Real, .d = 2.5}},
        {"a real with step 0.001", realSpec(0, 1, 0.001, 0.015), "QDoubleSpinBox", "Multiplier:",
         [](QWidget* w) {
             auto* box = qobject_cast<QDoubleSpinBox*>(w);
             // A QDoubleSpinBox starts with two decimals and rounds whatever it is given. Setting
             // 0.015 before raising the decimals to 3 would leave a value in hundredths, and the
             // step up could not reach 0.016.
             EXPECT_EQ(box->decimals(), 3);
             EXPECT_DOUBLE_EQ(box->value(), 0.015) << "the value is set after the decimals";
         },
         [](QWidget* w) { qobject_cast<QDoubleSpinBox*>(w)->stepUp(); }, {.kind = InputKind::Real, .d = 0.016}},
        {"a real with step 5", realSpec(0, 100, 5, 20), "QDoubleSpinBox", "Multiplier:",
         [](QWidget* w) { EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(w)->decimals(), 0); },
         [](QWidget* w) { qobject_cast<QDoubleSpinBox*>(w)->stepUp(); }, {.kind = InputKind::Real, .d = 25}},
        {"a real without a step", realSpec(0, 100, 0, 1.5), "QDoubleSpinBox", "Multiplier:",
         [](QWidget* w) {
             // A step of 0 says nothing about precision, and the editor then has two decimals. The
             // edit to 3.25 needs both of them.
             EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(w)->decimals(), 2);
             EXPECT_DOUBLE_EQ(qobject_cast<QDoubleSpinBox*>(w)->value(), 1.5);
         },
         [](QWidget* w) { qobject_cast<QDoubleSpinBox*>(w)->setValue(3.25); }, {.kind = InputKind::Real, .d = 3.25}},
        {"a switch", {.key = "fill", .label = "Fill", .defaultValue = {.kind = InputKind::Bool, .b = true}},
         "QCheckBox", QString(),
         [](QWidget* w) {
             // A check box carries its own text, without the colon the other rows have, so the
             // row's label place stays empty and the case expects an empty label.
             EXPECT_EQ(qobject_cast<QCheckBox*>(w)->text(), QStringLiteral("Fill"));
             EXPECT_TRUE(qobject_cast<QCheckBox*>(w)->isChecked());
         },
         [](QWidget* w) { qobject_cast<QCheckBox*>(w)->click(); }, {.kind = InputKind::Bool, .b = false}},
        {"a choice",
         {.key = "type", .label = "Type", .defaultValue = {.kind = InputKind::Choice, .i = 1},
          .choices = {"EMA", "SMA", "WMA"}},
         "QComboBox", "Type:",
         [](QWidget* w) {
             auto* combo = qobject_cast<QComboBox*>(w);
             EXPECT_EQ(comboTexts(combo), (QStringList{"EMA", "SMA", "WMA"}));
             // For a choice the stored `i` is the position in the declared list: 1 shows SMA, and
             // moving to index 2 stores 2 for WMA.
             EXPECT_EQ(combo->currentIndex(), 1);
         },
         [](QWidget* w) { qobject_cast<QComboBox*>(w)->setCurrentIndex(2); }, {.kind = InputKind::Choice, .i = 2}},
        {"the shared source input", sourceSpec(studies::makeSourceInput().choices, PriceSource::HLC3), "QComboBox",
         "Source:",
         [](QWidget* w) {
             auto* combo = qobject_cast<QComboBox*>(w);
             EXPECT_EQ(comboTexts(combo), (QStringList{"Close", "Open", "High", "Low", "HL2", "HLC3", "OHLC4"}));
             // In the shared list the source values happen to equal the positions, so index 4 is
             // also the value of HL2. The subset case further down is the one that tells the two
             // apart.
             EXPECT_EQ(comboData(combo), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
             EXPECT_EQ(combo->currentText(), QStringLiteral("HLC3"));
         },
         [](QWidget* w) { qobject_cast<QComboBox*>(w)->setCurrentIndex(4); },
         {.kind = InputKind::Source, .source = PriceSource::HL2}},
        {"a source whose choices name no source offers all eleven",
         sourceSpec({"Median", "close"}, PriceSource::Delta), "QComboBox", "Source:",
         [](QWidget* w) {
             auto* combo = qobject_cast<QComboBox*>(w);
             // Names are matched with their case, so "close" does not count as Close and "Median"
             // is no source at all. With nothing matched the editor falls back to the full list,
             // and Delta, the current value, can still be selected.
             EXPECT_EQ(comboTexts(combo), (QStringList{"Close", "Open", "High", "Low", "HL2", "HLC3", "OHLC4", "Volume",
                                                       "BuyVol", "SellVol", "Delta"}));
             EXPECT_EQ(comboData(combo), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
             EXPECT_EQ(combo->currentText(), QStringLiteral("Delta"));
         },
         [](QWidget* w) { qobject_cast<QComboBox*>(w)->setCurrentIndex(8); },
         {.kind = InputKind::Source, .source = PriceSource::BuyVol}},
        {"a source offering a subset keeps its order and selects the first without the value",
         sourceSpec({"Delta", "Bogus", "Close"}, PriceSource::Volume), "QComboBox", "Source:",
         [](QWidget* w) {
             auto* combo = qobject_cast<QComboBox*>(w);
             EXPECT_EQ(comboTexts(combo), (QStringList{"Delta", "Close"}));
             // The unknown name is dropped and the declared order kept, so position and value
             // differ here: index 1 is Close with value 0. Storing the index in place of the
             // entry's data would give source 1, which is Open.
             EXPECT_EQ(comboData(combo), (QList<int>{10, 0}));
             // Volume is not on offer, so the first entry, Delta, is shown. That is display alone:
             // the loop still expects no recompute before the edit.
             EXPECT_EQ(combo->currentIndex(), 0);
         },
         [](QWidget* w) { qobject_cast<QComboBox*>(w)->setCurrentIndex(1); },
         {.kind = InputKind::Source, .source = PriceSource::Close}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const quint64 id = addStudy({c.spec});
        StudyConfigDialog dialog(chart.get(), id);
        ASSERT_EQ(formOf(dialog)->rowCount(), 1);
        QWidget* editor = fieldAt(dialog, 0);
        ASSERT_NE(editor, nullptr);
        // Compares the exact class name, so a subclass of the expected editor would fail here,
        // although the casts in the case functions would accept it.
        EXPECT_STREQ(editor->metaObject()->className(), c.editorClass);
        EXPECT_EQ(labelAt(dialog, 0), c.label);
        c.shows(editor);
        // Filling a Qt editor emits the same change signals as a user's edit, so the dialog must
        // not treat its own initial values as changes.
        EXPECT_EQ(chart->rebuilds, 0) << "showing the values applies nothing";

        c.change(editor);
        // The whole InputValue is compared, so a leftover in a field belonging to another kind
        // fails the case too.
        EXPECT_EQ(stored(id, c.spec.key), c.stores) << "stored at once, every other field zero";
        EXPECT_EQ(chart->invalidations, 1);
        EXPECT_EQ(chart->rebuilds, 1);
        // The old chart goes while this round's dialog still exists, so closing a dialog must not
        // depend on its chart. The new chart brings the counters back to 0 for the next case.
        chart = std::make_unique<StudyConfigTestChart>();
    }
}

TEST_F(StudyConfigDialogTest, PeriodThenSourceShowInDeclarationOrderAndAnUnknownKindGetsNoRow)
{
    // A kind value the dialog has no editor for, placed between two known ones. It must be skipped
    // without leaving a gap: Period is row 0 and Source becomes row 1.
    InputSpec plugged{.key = "odd", .label = "Odd", .defaultValue = {.kind = static_cast<InputKind>(9)}};
    const quint64 id =
        addStudy({intSpec("period", "Period", 2, 400, 1, 20), plugged, studies::makeSourceInput()});
    StudyConfigDialog dialog(chart.get(), id);
    ASSERT_EQ(formOf(dialog)->rowCount(), 2);
    EXPECT_EQ(labelAt(dialog, 0), QStringLiteral("Period:"));
    EXPECT_NE(qobject_cast<QSpinBox*>(fieldAt(dialog, 0)), nullptr);
    EXPECT_EQ(labelAt(dialog, 1), QStringLiteral("Source:"));
    auto* sources = qobject_cast<QComboBox*>(fieldAt(dialog, 1));
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(comboTexts(sources), (QStringList{"Close", "Open", "High", "Low", "HL2", "HLC3", "OHLC4"}));
    // findChildren searches the whole dialog, so a label created for the skipped input would be
    // counted even if it never got into the form.
    EXPECT_EQ(dialog.findChildren<QLabel*>().size(), 2) << "no label for the unknown kind";
}

TEST_F(StudyConfigDialogTest, TurningThePeriodStoresItAtOnceAndClosingKeepsIt)
{
    const quint64 id = addStudy({intSpec("period", "Period", 2, 400, 1, 20), studies::makeSourceInput()});
    StudyConfigDialog dialog(chart.get(), id);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Configure Study"));
    EXPECT_EQ(dialog.minimumWidth(), 360);
    auto* period = qobject_cast<QSpinBox*>(fieldAt(dialog, 0));
    ASSERT_NE(period, nullptr);

    period->stepUp();
    EXPECT_EQ(stored(id, "period"), intValue(21));
    // The legend shows the new period straight after the edit, so it is refreshed together with
    // the stored value and does not wait for a recompute, which this chart merely counts.
    EXPECT_EQ(chart->list->entry(id)->legend, "Declared(21)");
    EXPECT_EQ(chart->rebuilds, 1) << "one recompute for one change";

    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    // Close is the sole button: edits are applied as they are made, so there is nothing to confirm
    // or take back.
    ASSERT_EQ(buttons->buttons().size(), 1);
    ASSERT_NE(buttons->button(QDialogButtonBox::Close), nullptr);
    // The dialog has to be visible first, or the check that closing hides it would pass without
    // the button doing anything.
    dialog.show();
    buttons->button(QDialogButtonBox::Close)->click();
    EXPECT_FALSE(dialog.isVisible());
    // Close has the reject role in a QDialogButtonBox, so the result is Rejected although the edit
    // stays. Callers cannot read this result as "nothing changed".
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(stored(id, "period"), intValue(21)) << "closing undoes nothing";
    EXPECT_EQ(chart->rebuilds, 1);
}

TEST_F(StudyConfigDialogTest, AStudyReferenceOffersTheChartsStudiesByPosition)
{
    const quint64 first = addStudy({intSpec("period", "Period", 2, 400, 1, 20)});
    // The input declares no choices; `studyRef` makes the dialog fill the list from the chart's
    // studies. The stored number is then a position: 0 for None, 1 for the chart's first study.
    InputSpec src{.key = "src", .label = "Input", .defaultValue = {.kind = InputKind::Choice}, .studyRef = true};
    const quint64 second = addStudy({src});
    StudyConfigDialog dialog(chart.get(), second);
    auto* combo = qobject_cast<QComboBox*>(fieldAt(dialog, 0));
    ASSERT_NE(combo, nullptr);
    // The study being edited is listed as well, with a mark, so the numbers keep matching the
    // positions in the chart's list.
    EXPECT_EQ(comboTexts(combo), (QStringList{"None", "1 Declared(20)", "2 Declared (this study)"}));
    EXPECT_EQ(combo->currentIndex(), 0);
    combo->setCurrentIndex(1);
    EXPECT_EQ(stored(second, "src"), (InputValue{.kind = InputKind::Choice, .i = 1}));
    EXPECT_EQ(stored(first, "period"), intValue(20));
}

TEST_F(StudyConfigDialogTest, TheColourChooserAppliesAPickAndACancelChangesNothing)
{
    const InputSpec color{.key = "color", .label = "Color",
                          .defaultValue = {.kind = InputKind::Color, .color = 0xff3b82f6}};
    const quint64 id = addStudy({color});
    StudyConfigDialog dialog(chart.get(), id);
    auto* button = qobject_cast<QPushButton*>(fieldAt(dialog, 0));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(labelAt(dialog, 0), QStringLiteral("Color:"));
    // The colour is written as #AARRGGBB, alpha first, the same order as the stored 0xff3b82f6.
    // The full style sheet is compared so that the later check after a cancel notices any change.
    const QString style = QStringLiteral("QPushButton{background:#ff3b82f6;border:1px solid #2a2a32;"
                                         "border-radius:0;min-width:56px;min-height:20px;}");
    EXPECT_EQ(button->styleSheet(), style);
    EXPECT_EQ(dialog.colors().at("color"), 0xff3b82f6u);

    // The chooser runs its own modal loop; each answer comes from inside that loop.
    auto answerChooser = [&dialog](bool& seen, const std::function<void(QColorDialog&)>& answer) {
        // A click blocks until the chooser closes, so the answer is queued before the click and
        // runs once the chooser's loop starts. `answer` is copied because this lambda has returned
        // by then, while `seen` is a reference and must outlive the timer.
        QTimer::singleShot(0, &dialog, [&dialog, &seen, answer] {
            auto* chooser = dialog.findChild<QColorDialog*>();
            // Leaves `seen` false, so the assertion after the click reports that no chooser was
            // found as a child of the dialog.
            if (chooser == nullptr)
                return;
            seen = true;
            EXPECT_EQ(chooser->windowTitle(), QStringLiteral("Select color"));
            EXPECT_TRUE(chooser->testOption(QColorDialog::ShowAlphaChannel));
            answer(*chooser);
        });
    };

    bool cancelled = false;
    QColor offered;
    answerChooser(cancelled, [&offered](QColorDialog& chooser) {
        offered = chooser.currentColor();
        chooser.reject();
    });
    button->click();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(offered.rgba(), 0xff3b82f6u) << "the chooser starts from the current colour";
    EXPECT_EQ(dialog.colors().at("color"), 0xff3b82f6u);
    EXPECT_EQ(button->styleSheet(), style);
    EXPECT_EQ(chart->rebuilds, 0);

    bool picked = false;
    answerChooser(picked, [](QColorDialog& chooser) {
        // QColor takes red, green, blue, alpha. Packed with alpha first, 0x80, 0x10, 0x20, 0x30
        // become 0x30801020, so a dropped alpha or swapped channels would show in the checks
        // below.
        chooser.setCurrentColor(QColor(0x80, 0x10, 0x20, 0x30));
        chooser.accept();
    });
    button->click();
    ASSERT_TRUE(picked);
    EXPECT_EQ(dialog.colors().at("color"), 0x30801020u);
    EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("background:#30801020;")));
    EXPECT_EQ(stored(id, "color"), (InputValue{.kind = InputKind::Color, .color = 0x30801020}));
    // The cancel added nothing to the count, so this one recompute belongs to the pick.
    EXPECT_EQ(chart->rebuilds, 1);
}

TEST_F(StudyConfigDialogTest, WithNothingToEditTheDialogSaysSoAndAppliesNothing)
{
    StudyConfigTestChart withoutList;
    // The chart object stays and its studyList() now returns null, which is a different case from
    // having no chart at all.
    withoutList.list.reset();
    const quint64 id = addStudy({intSpec("period", "Period", 2, 400, 1, 20)});
    // A valid study with an empty input list: the lookup succeeds and there is still nothing to
    // edit.
    const quint64 bare = addStudy({});
    struct Case {
        const char* name;
        StudyListHost* chart;
        quint64 id;
    };
    const Case cases[] = {
        {"no chart", nullptr, id},
        {"a chart without a study list", &withoutList, id},
        {"an id the list does not hold", chart.get(), 99},
        {"a study without inputs", chart.get(), bare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudyConfigDialog dialog(c.chart, c.id);
        ASSERT_EQ(formOf(dialog)->rowCount(), 1);
        // The spanning role yields an item only for a row that takes the full width, so a note
        // placed as an ordinary field would give null here.
        QLayoutItem* spanning = formOf(dialog)->itemAt(0, QFormLayout::SpanningRole);
        ASSERT_NE(spanning, nullptr) << "one full-width label";
        auto* label = qobject_cast<QLabel*>(spanning->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), QStringLiteral("This study has no inputs."));
        EXPECT_TRUE(dialog.findChildren<QSpinBox*>().isEmpty());
        EXPECT_EQ(dialog.findChild<QDialogButtonBox*>()->buttons().size(), 1);
    }
    EXPECT_EQ(chart->rebuilds + withoutList.rebuilds, 0);
    EXPECT_EQ(stored(id, "period"), intValue(20));
}

TEST_F(StudyConfigDialogTest, AStudyRemovedWhileOpenTakesNoEditAndReopensEmpty)
{
    const quint64 id = addStudy({intSpec("period", "Period", 2, 400, 1, 20)});
    StudyConfigDialog dialog(chart.get(), id);
    auto* period = qobject_cast<QSpinBox*>(fieldAt(dialog, 0));
    ASSERT_NE(period, nullptr);
    ASSERT_TRUE(chart->list->remove(id));
    // Added after the removal, with the same key and value, so an edit that went by position or by
    // key alone would land on this study and be noticed.
    const quint64 other = addStudy({intSpec("period", "Period", 2, 400, 1, 20)});

    period->setValue(30);
    EXPECT_EQ(chart->list->entries().size(), 1u);
    EXPECT_EQ(stored(other, "period"), intValue(20)) << "the edit reaches no other study";
    // Adding and removing directly on the list asks the chart for nothing, so this one request
    // comes from the edit, even though the list had no study to store it in.
    EXPECT_EQ(chart->rebuilds, 1) << "the chart is still asked to recompute";

    StudyConfigDialog reopened(chart.get(), id);
    QLayoutItem* spanning = formOf(reopened)->itemAt(0, QFormLayout::SpanningRole);
    ASSERT_NE(spanning, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(spanning->widget())->text(), QStringLiteral("This study has no inputs."));
}

TEST_F(StudyConfigDialogTest, AChartClosedWhileOpenLeavesTheDialogNothingToApply)
{
    const quint64 id = addStudy({intSpec("period", "Period", 2, 400, 1, 20)});
    StudyConfigDialog dialog(chart.get(), id);
    auto* period = qobject_cast<QSpinBox*>(fieldAt(dialog, 0));
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(dialog.chart(), chart.get());
    // Frees the list along with the chart. From here on stored() and addStudy() cannot be used, as
    // both go through this pointer.
    chart.reset();
    EXPECT_EQ(dialog.chart(), nullptr);
    period->setValue(30); // must not reach the freed list
    // The editor itself still accepts input; the value simply goes nowhere.
    EXPECT_EQ(period->value(), 30);
}

// The pixels of `rect` in `image` that differ from the colour at its top-left corner.
int inkIn(const QImage& image, const QRect& rect)
{
    // Clipped to the image so that pixel() is never asked for a point outside it; a rectangle
    // wholly outside counts as no ink.
    const QRect inside = rect.intersected(image.rect());
    if (inside.isEmpty())
        return 0;
    // Takes the corner pixel as the background, so the count means drawn text only where the
    // corner itself is empty.
    const QRgb ground = image.pixel(inside.topLeft());
    int ink = 0;
    // QRect's bottom() and right() are the last row and column inside it, hence `<=`. A rectangle
    // 3 wide and 2 high at the origin visits x 0 to 2 and y 0 to 1, six pixels.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ink += image.pixel(x, y) != ground ? 1 : 0;
    }
    return ink;
}

TEST_F(StudyConfigDialogTest, TheRenderShowsEachInputLabel)
{
    const InputSpec fill{.key = "fill", .label = "Fill", .defaultValue = {.kind = InputKind::Bool, .b = true}};
    const InputSpec color{.key = "color", .label = "Color",
                          .defaultValue = {.kind = InputKind::Color, .color = 0xff3b82f6}};
    const quint64 id = addStudy(
        {intSpec("period", "Period", 2, 400, 1, 20), studies::makeSourceInput(), fill, realSpec(0, 10, 0.25, 2), color});
    StudyConfigDialog dialog(chart.get(), id);
    // Showing the dialog lays out the form, so the positions read below are final and the widgets
    // count as visible.
    dialog.show();
    const QImage image = dialog.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 360);

    auto labelWidget = [&dialog](int row) { return formOf(dialog)->itemAt(row, QFormLayout::LabelRole)->widget(); };
    // Row 2 is the switch, which has no label widget, so its check box stands in; the text
    // comparison in the loop branches for the same reason.
    const QList<QWidget*> labelled = {labelWidget(0), labelWidget(1), fieldAt(dialog, 2), labelWidget(3),
                                      labelWidget(4)};
    const QStringList texts = {"Period:", "Source:", "Fill", "Multiplier:", "Color:"};
    for (int i = 0; i < labelled.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        QWidget* widget = labelled[i];
        const auto* label = qobject_cast<QLabel*>(widget);
        EXPECT_EQ(label != nullptr ? label->text() : qobject_cast<QCheckBox*>(widget)->text(), texts[i]);
        ASSERT_TRUE(widget->isVisible());
        // Widget positions are used directly as image pixels, which holds at a device pixel ratio
        // of 1; on a scaled display the grabbed image has more pixels than the dialog has units.
        const QRect area(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(image.rect().contains(area));
        EXPECT_GT(inkIn(image, area), 20) << "the text is drawn";
    }
    QWidget* swatch = fieldAt(dialog, 4);
    const QPoint middle = swatch->mapTo(&dialog, swatch->rect().center());
    // The input's alpha is ff, so nothing behind the button mixes in and the centre pixel must
    // match exactly. A translucent colour could not be compared this way.
    EXPECT_EQ(image.pixel(middle), 0xff3b82f6u) << "the colour button shows the input's colour";

    // Without a chart the id is of no use, so the dialog shows its note; the render must contain
    // that text and not just an empty window.
    StudyConfigDialog empty(nullptr, id);
    empty.show();
    const QImage emptyImage = empty.grab().toImage();
    QWidget* note = formOf(empty)->itemAt(0, QFormLayout::SpanningRole)->widget();
    EXPECT_GT(inkIn(emptyImage, QRect(note->mapTo(&empty, QPoint(0, 0)), note->size())), 50);
}

} // namespace study_config_dialog_test
} // namespace veltrane
