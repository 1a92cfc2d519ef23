/*
 * Builds the dialog in which a user picks a symbol and a time window of recorded market data to
 * practise on, typed into a form or taken from a list of saved and suggested drills. Choosing a
 * list row copies its window into the form, and a later edit by hand drops the drill's name again.
 * Saves, imports, renames and deletes are handed to fileWorkBehind, and the list is read again
 * after each one that succeeds. On Start Drill the blind window, if wanted, is fixed before the
 * dialog is accepted, so fromMs, toMs and contextLine should be read after that.
 */
#include "replay/PracticeDialogs.h"

#include "marketdata/DepthBook.h"
#include "replay/DrillSuggestions.h"
#include "replay/GameFilmWindow.h"
#include "services/FileWriteBehind.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/RetranslateWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTextDocument>
#include <QTimeEdit>
#include <QTimeZone>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include <memory>

namespace veltrane {
namespace {

// The instant's wall time in the display zone; read its fields, never convert it again.
QDateTime displayWallTime(qint64 ms)
{
    return toDisplayTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
}

constexpr char kSimTitle[] = "Vir Ado — Trade a Past Session";
constexpr char kSimIntro[] =
    "Replay a recorded session tick-by-tick and TRADE it.\nFills journal to account SIM (kept out of your live "
    "analytics).";
constexpr char kSimIntroStyle[] = "color:#8a8a92; font-size:9px;";
constexpr char kSimOkText[] = "Start Drill";
constexpr char kSimDurationTip[] =
    "Up to a full session (390 min). Past 15 min the tape STREAMS in chunks behind the clock, so a whole day plays "
    "without loading it all at once.";
constexpr char kSimBlindText[] = "Blind drill — random recent session, date hidden, no peeking (grade on the scorecard)";
constexpr char kSimBlindTip[] =
    "Trade a recorded session with NO hindsight: the date is hidden, you cannot scrub ahead, and a random recent day "
    "is chosen so you can't recall what happened. Your fills are graded per attempt.";
constexpr int kSimRetentionDays = 365;
constexpr int64_t kSimDefaultLookbackMs = 30 * 60'000;
constexpr char kSimLibraryTitle[] = "SCENARIO LIBRARY";
constexpr char kSimLibraryTitleStyle[] = "color:#ff6b35; font-size:9px; font-weight:700;";
constexpr char kSimSaveText[] = "Save current as…";
constexpr char kSimSaveTip[] = "Save the symbol + window above as a named drill (one shareable JSON file in your library).";
constexpr char kSimImportText[] = "Import…";
constexpr char kSimImportTip[] = "Add a shared drill file to your library (from another trader).";
constexpr char kSimExportText[] = "Export…";
constexpr char kSimRenameText[] = "Rename…";
constexpr char kSimDeleteText[] = "Delete";
constexpr char kSimSavedSection[] = "SAVED DRILLS (%1)";
constexpr char kSimNoSavedSection[] = "SAVED DRILLS — none yet (Save current as…, or SAVE DRILL inside a Vir Ado window)";
constexpr char kSimSuggestedSection[] = "SUGGESTED — session opens + FOMC statements (inside tape retention)";
constexpr char kSimFitNote[] =
    "Note: the form is second/whole-minute granular (1–390 min) — this drill's window was adjusted to fit. The "
    "saved file keeps the exact window.";
constexpr char kSimFutureLine[] =
    "⚠ This window is in the FUTURE — nothing has been recorded yet. Starting it loads the honest NO TAPE state.";
constexpr char kSimCoverageStyle[] = "color:%1; font-size:9px;";
constexpr char kSimSaveTitle[] = "Save Drill Scenario";
constexpr char kSimImportTitle[] = "Import Drill Scenario";
constexpr char kSimImportFilter[] = "JSON (*.json);;All files (*)";
constexpr char kSimImportFailed[] = "Not a valid drill scenario file.\n%1";
constexpr char kSimExportTitle[] = "Export Drill Scenario";
constexpr char kSimExportFilter[] = "JSON (*.json)";
constexpr char kSimRenameTitle[] = "Rename Drill";
constexpr char kSimRenameLabel[] = "Name";
constexpr char kSimDeleteTitle[] = "Delete Drill";
constexpr char kSimDeleteText2[] =
    "Delete \"%1\" from the library?\nThe library file is removed; exported copies are unaffected.";
constexpr char kSimDeleteOk[] = "DELETE";
constexpr char kSimGrey[] = "#8a8a92";
constexpr char kSimOrange[] = "#ff6b35";
constexpr char kSimRed[] = "#ef4444";
constexpr char kSimBlue[] = "#3b82f6";
constexpr int64_t kSimDayMs = 86'400'000;
// The roles sit on column 0 of each drill row and are the only link from a row back to its drill.
// Section headings carry none of them, so they read as an empty id and a start of 0, which is how
// the handlers tell headings from drills.
constexpr int kLibIdRole = Qt::UserRole;
constexpr int kLibSymbolRole = Qt::UserRole + 1;
constexpr int kLibFromRole = Qt::UserRole + 2;
constexpr int kLibToRole = Qt::UserRole + 3;
constexpr int kLibNameRole = Qt::UserRole + 4;
constexpr int kSimMaxMinutes = 390;

} // namespace

namespace {

// Whole minutes of a window, rounded to the nearest, at least 1.
int64_t drillMinutes(int64_t fromMs, int64_t toMs)
{
    // Half a minute is added before the integer division: 90'000 ms gives 120'000 / 60'000 = 2,
    // while 89'999 ms gives 1. A window of 20'000 ms would come to 0 and is lifted to 1.
    return std::max<int64_t>((toMs - fromMs + 30'000) / 60'000, 1);
}

QString drillAgeText(int64_t fromMs, int64_t nowMs)
{
    // Age counts full blocks of 24 hours, not calendar days, so a drill from 20 hours ago still
    // reads "today" even if midnight has passed since. A start in the future gives 0 or less and
    // also ends at "today".
    const int64_t days = (nowMs - fromMs) / kSimDayMs;
    // Weeks begin at 14 days and are cut down to whole ones: 13 days shows as 13d, 14 and 20 days
    // both as 2w.
    if (days >= 14)
        return translate(QStringLiteral("%1w")).arg(days / 7);
    if (days >= 1)
        return translate(QStringLiteral("%1d")).arg(days);
    return translate(QStringLiteral("today"));
}

// Both pointers refer to string literals, so a chip can be returned by value and kept freely. The
// text is still untranslated; addDrillRow translates it when it builds the row.
struct CoverageChip {
    const char* text;
    const char* colour;
};

CoverageChip coverageChip(ReplayCoverage coverage)
{
    switch (coverage) {
    case ReplayCoverage::DepthGone:
        return {"DEPTH GONE", kSimOrange};
    case ReplayCoverage::TapeGone:
        return {"TAPE GONE", kSimRed};
    case ReplayCoverage::TapeOk:
        // Leaves the switch for the shared return below, which also gives the function a result
        // for a value outside the enumerators.
        break;
    }
    return {"TAPE OK", kSimBlue};
}

// Makes a drill name usable as a file name by turning path separators and characters that Windows
// forbids into dashes. The names proposed by saveCurrentAs contain a time, so 09:30 becomes 09-30.
// An empty name yields "drill".
QString exportFileStem(const QString& name)
{
    QString stem = name.isEmpty() ? QStringLiteral("drill") : name;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|"))
        stem.replace(c, QLatin1Char('-'));
    return stem;
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

SimGymDialog::SimGymDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(translateUtf8(kSimTitle));
    setMinimumWidth(620);
    // The real file dialogs are installed here, so a replacement has to be assigned after
    // construction.
    pickOpenPath = [](QWidget* owner, const QString& title, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(owner, title, dir, filter);
    };
    pickSavePath = [](QWidget* owner, const QString& title, const QString& path, const QString& filter) {
        return QFileDialog::getSaveFileName(owner, title, path, filter);
    };
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(translateUtf8(kSimIntro), this);
    intro->setWordWrap(true);
    intro->setStyleSheet(QLatin1String(kSimIntroStyle));
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    symbolEdit_ = new QLineEdit(QStringLiteral("ES"), this);
    symbolEdit_->setObjectName(QStringLiteral("simSymbol"));
    symbolEdit_->setMaxLength(12);
    // Date and start come from one instant, so that just after midnight the default window
    // is not tomorrow's.
    // In the display zone, as the library's windows and the rest of the desk read.
    const QDateTime halfHourAgo = displayWallTime(depthClockMs() - kSimDefaultLookbackMs);
    // The latest date the form offers. It can differ from the default date: at 00:10 the default
    // start is 23:40 on the day before, while this is already the new day.
    const QDate today = displayWallTime(depthClockMs()).date();
    dateEdit_ = new QDateEdit(this);
    dateEdit_->setObjectName(QStringLiteral("simDate"));
    dateEdit_->setCalendarPopup(true);
    dateEdit_->setDateRange(today.addDays(-kSimRetentionDays), today);
    dateEdit_->setDate(halfHourAgo.date());
    const QTime startTime = halfHourAgo.time();
    // Seconds are cut to zero, so the default window may begin up to a minute earlier than exactly
    // half an hour ago.
    startEdit_ = new QTimeEdit(QTime(startTime.hour(), startTime.minute(), 0), this);
    startEdit_->setObjectName(QStringLiteral("simStart"));
    startEdit_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    durationEdit_ = new QSpinBox(this);
    durationEdit_->setObjectName(QStringLiteral("simDuration"));
    durationEdit_->setRange(1, kSimMaxMinutes);
    durationEdit_->setValue(10);
    // Minutes, not the minimum the tape's filter means by "min".
    durationEdit_->setSuffix(QStringLiteral(" ") + translateKeyed(QStringLiteral("min"), QStringLiteral("min (minutes)")));
    durationEdit_->setToolTip(translateUtf8(kSimDurationTip));
    blindBox_ = new QCheckBox(translateUtf8(kSimBlindText), this);
    blindBox_->setObjectName(QStringLiteral("simBlind"));
    blindBox_->setToolTip(translateUtf8(kSimBlindTip));
    form->addRow(QStringLiteral("Symbol"), symbolEdit_);
    form->addRow(QStringLiteral("Date"), dateEdit_);
    auto* startLabel = new QLabel(translate(QStringLiteral("Start (%1)")).arg(displayZoneName()), this);
    startLabel->setObjectName(QStringLiteral("simStartLabel"));
    startLabel->setProperty(i18nprop::kDynamic, true);
    form->addRow(startLabel, startEdit_);
    form->addRow(QStringLiteral("Duration"), durationEdit_);
    form->addRow(QString(), blindBox_);
    layout->addLayout(form);

    auto* title = new QLabel(translateUtf8(kSimLibraryTitle), this);
    title->setStyleSheet(QLatin1String(kSimLibraryTitleStyle));
    layout->addWidget(title);
    library_ = new QTreeWidget(this);
    library_->setObjectName(QStringLiteral("simLibrary"));
    library_->setColumnCount(5);
    library_->setHeaderLabels({QStringLiteral("NAME"), QStringLiteral("SYM"), QStringLiteral("WINDOW"),
                               QStringLiteral("AGE"), QStringLiteral("TAPE")});
    library_->setRootIsDecorated(false);
    library_->setUniformRowHeights(true);
    library_->setAllColumnsShowFocus(true);
    library_->setMinimumHeight(180);
    const int widths[] = {230, 50, 150, 50};
    // Only four widths are set; the last column takes the remaining space, since a tree view's
    // header stretches its last section by default.
    for (int column = 0; column < 4; ++column)
        library_->setColumnWidth(column, widths[column]);
    layout->addWidget(library_, 1);
    coverageLabel_ = new QLabel(this);
    coverageLabel_->setObjectName(QStringLiteral("simCoverage"));
    coverageLabel_->setWordWrap(true);
    coverageLabel_->setTextFormat(Qt::PlainText);
    coverageLabel_->hide();
    layout->addWidget(coverageLabel_);

    auto* row = new QHBoxLayout;
    // Creates a button, wires it and adds it to the row in call order. The button is returned so
    // the caller can give it a tooltip or keep the pointer for enabling it later.
    const auto addButton = [&](const QString& text, const char* name, void (SimGymDialog::*handler)()) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        connect(button, &QPushButton::clicked, this, handler);
        row->addWidget(button);
        return button;
    };
    addButton(translateUtf8(kSimSaveText), "simSaveAs", &SimGymDialog::saveCurrentAs)
        ->setToolTip(translateUtf8(kSimSaveTip));
    addButton(translateUtf8(kSimImportText), "simImport", &SimGymDialog::importDrill)
        ->setToolTip(translateUtf8(kSimImportTip));
    exportButton_ = addButton(translateUtf8(kSimExportText), "simExport", &SimGymDialog::exportSelected);
    renameButton_ = addButton(translateUtf8(kSimRenameText), "simRename", &SimGymDialog::renameSelected);
    deleteButton_ = addButton(translateUtf8(kSimDeleteText), "simDelete", &SimGymDialog::deleteSelected);
    for (QPushButton* button : {exportButton_, renameButton_, deleteButton_})
        button->setEnabled(false);
    row->addStretch(1);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(translateUtf8(kSimOkText));
    // Ok goes to startDrill and not straight to accept, because the symbol check and the blind
    // pick must happen before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &SimGymDialog::startDrill);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The connections come after the default values are set, so filling in the defaults does not
    // count as an edit. Selection and current item can change separately in a tree, hence both
    // signals lead to the same handler; one click may run it twice, which does no more than load
    // the same row again.
    connect(library_, &QTreeWidget::itemSelectionChanged, this, &SimGymDialog::onSelectionChanged);
    connect(library_, &QTreeWidget::currentItemChanged, this, &SimGymDialog::onSelectionChanged);
    connect(library_, &QTreeWidget::itemDoubleClicked, this, &SimGymDialog::onRowDoubleClicked);
    // textEdited fires for typing but not for setText. The three signals below fire for changes
    // made by code as well, which is why loadIntoForm needs its loadingForm_ flag.
    connect(symbolEdit_, &QLineEdit::textEdited, this, &SimGymDialog::onFormEdited);
    connect(dateEdit_, &QDateEdit::dateChanged, this, &SimGymDialog::onFormEdited);
    connect(startEdit_, &QTimeEdit::timeChanged, this, &SimGymDialog::onFormEdited);
    connect(durationEdit_, &QSpinBox::valueChanged, this, &SimGymDialog::onFormEdited);
    refreshLibrary();
}

// Reads the two fields as wall time in the display zone and turns them into epoch milliseconds,
// the inverse of what loadIntoForm does with displayWallTime. It ignores any blind pick.
qint64 SimGymDialog::formFromMs() const
{
    return displayWallTimeToMs(dateEdit_->date(), startEdit_->time());
}

qint64 SimGymDialog::fromMs() const
{
    // blindFromMs stays 0 when startDrill found no suggestion to pick from, and a blind drill then
    // uses the form's window.
    return blind && blindFromMs > 0 ? blindFromMs : formFromMs();
}

qint64 SimGymDialog::toMs() const
{
    // With no pick both ends are 0, the test fails and the end is computed from the start. A form
    // duration of 10 gives fromMs() + 600'000.
    if (blind && blindToMs > blindFromMs)
        return blindToMs;
    return fromMs() + qint64(durationEdit_->value()) * 60'000;
}

QString SimGymDialog::contextLine() const
{
    // Tested before the name, because a loaded drill's name may contain its date, which a blind
    // drill must not reveal.
    if (blind)
        return QStringLiteral("BLIND DRILL");
    if (drillName_.isEmpty())
        return translate(QStringLiteral("SIM DRILL"));
    return translate(QStringLiteral("DRILL · %1")).arg(drillName_);
}

QString SimGymDialog::symbolText() const
{
    return symbolEdit_->text();
}

// Adds one drill under a section and stores in the row what the handlers later need, so that they
// never have to look the drill up again. Saved and suggested drills both come through here.
void SimGymDialog::addDrillRow(QTreeWidgetItem* section, const DrillScenario& drill, qint64 nowMs)
{
    const ReplayCoverage coverage = replayCoverage(drill.fromMs, nowMs);
    const CoverageChip chip = coverageChip(coverage);
    const QString start =
        displayWallTime(drill.fromMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    auto* item = new QTreeWidgetItem(section, {drill.name, drill.symbol,
                                               translate(QStringLiteral("%1 · %2m"))
                                                   .arg(start, QString::number(drillMinutes(drill.fromMs, drill.toMs))),
                                               drillAgeText(drill.fromMs, nowMs), translateUtf8(chip.text)});
    item->setForeground(4, QColor(QLatin1String(chip.colour)));
    item->setData(0, kLibIdRole, drill.id);
    item->setData(0, kLibSymbolRole, drill.symbol);
    item->setData(0, kLibFromRole, QVariant::fromValue<qint64>(drill.fromMs));
    item->setData(0, kLibToRole, QVariant::fromValue<qint64>(drill.toMs));
    item->setData(0, kLibNameRole, drill.name);
    const QString note = replayCoverageNote(coverage);
    // Tooltips guess whether they hold rich text. Converting the plain text first escapes it, so a
    // note containing something like <b> is shown as written, and the pre mode keeps its line
    // breaks.
    const QString tip = Qt::convertFromPlainText(drill.note.isEmpty() ? note : drill.note + QStringLiteral("\n\n") + note,
                                                 Qt::WhiteSpacePre);
    for (int column = 0; column < 5; ++column)
        item->setToolTip(column, tip);
}

void SimGymDialog::refreshLibrary(const QString& selectAfter)
{
    // Each refresh takes a number that its completion compares with the counter. If refresh 2 is
    // requested before 1 has returned, 1 finds the counter at 2 and leaves the list alone.
    const int read = ++libraryReads_;
    // Shared by the two lambdas below: the first fills the vector, the second reads it, and it
    // lives until both are gone. The work functions passed to fileWorkBehind in this file return
    // an empty string for success.
    auto saved = std::make_shared<QVector<DrillScenario>>();
    fileWorkBehind(
        this,
        [saved] {
            *saved = listDrillScenarios();
            return QString();
        },
        [this, read, saved, selectAfter](const QString&) {
            if (read != libraryReads_)
                return;
            fillLibrary(*saved);
            // Must follow the fill, which replaces all the rows. Unlike the fill it runs with the
            // tree's signals on, so selecting the row also enables the buttons and loads the drill
            // into the form.
            selectById(selectAfter);
        });
}

void SimGymDialog::fillLibrary(const QVector<DrillScenario>& saved)
{
    // Without the block, clearing the tree could report a change of current item and overwrite
    // what the user has in the form. It holds until the method returns, so onSelectionChanged does
    // not run here and the buttons have to be disabled by hand at the end.
    const QSignalBlocker block(library_);
    library_->clear();
    // One reading of the clock serves all rows and the suggestions, so ages and tape states in the
    // list agree with each other.
    const qint64 nowMs = depthClockMs();
    // Headings are enabled but not selectable. They are created directly in the tree because
    // spanning the first column has an effect only for an item that already belongs to one.
    const auto addSection = [this](const QString& text) {
        auto* section = new QTreeWidgetItem(library_, {text});
        section->setFirstColumnSpanned(true);
        section->setForeground(0, QColor(QLatin1String(kSimGrey)));
        section->setFlags(Qt::ItemIsEnabled);
        return section;
    };
    QTreeWidgetItem* savedSection = addSection(saved.isEmpty() ? translateUtf8(kSimNoSavedSection)
                                                               : translateUtf8(kSimSavedSection).arg(saved.size()));
    for (const DrillScenario& drill : saved)
        addDrillRow(savedSection, drill, nowMs);
    const QVector<DrillScenario> suggested = suggestedDrills(nowMs);
    if (!suggested.isEmpty()) {
        QTreeWidgetItem* section = addSection(translateUtf8(kSimSuggestedSection));
        for (const DrillScenario& drill : suggested)
            addDrillRow(section, drill, nowMs);
    }
    // Top-level rows have no expand arrows, since root decoration is off, so the sections must be
    // opened here or their drills would stay hidden.
    library_->expandAll();
    for (QPushButton* button : {exportButton_, renameButton_, deleteButton_})
        button->setEnabled(false);
}

// Returns an empty string when there is no current item and when the current row has no id, such
// as a heading. A non-empty result therefore proves that currentItem() is not null, which export,
// rename and delete rely on when they read the name.
QString SimGymDialog::selectedId() const
{
    const QTreeWidgetItem* item = library_->currentItem();
    return item ? item->data(0, kLibIdRole).toString() : QString();
}

void SimGymDialog::selectById(const QString& id)
{
    // A heading's missing id also reads as an empty string, so without this return an empty id
    // would match the first heading.
    if (id.isEmpty())
        return;
    // Walks headings and drills alike. If the id is not found, the current row stays as it was.
    for (QTreeWidgetItemIterator it(library_); *it; ++it) {
        if ((*it)->data(0, kLibIdRole).toString() == id) {
            library_->setCurrentItem(*it);
            return;
        }
    }
}

void SimGymDialog::onSelectionChanged()
{
    // Export, rename and delete work on a library entry by its id, so a row without one leaves
    // them disabled.
    const bool saved = !selectedId().isEmpty();
    for (QPushButton* button : {exportButton_, renameButton_, deleteButton_})
        button->setEnabled(saved);
    const QTreeWidgetItem* item = library_->currentItem();
    if (!item)
        return;
    DrillScenario drill;
    drill.id = item->data(0, kLibIdRole).toString();
    drill.symbol = item->data(0, kLibSymbolRole).toString();
    drill.fromMs = item->data(0, kLibFromRole).toLongLong();
    drill.toMs = item->data(0, kLibToRole).toLongLong();
    drill.name = item->data(0, kLibNameRole).toString();
    // A heading has a start of 0 and leaves the form untouched.
    if (drill.fromMs > 0)
        loadIntoForm(drill);
}

void SimGymDialog::loadIntoForm(const DrillScenario& drill)
{
    // The setters below emit their change signals at once. The flag makes onFormEdited ignore
    // them, or it would treat the loading as an edit by the user.
    loadingForm_ = true;
    symbolEdit_->setText(drill.symbol);
    const QDateTime start = displayWallTime(drill.fromMs);
    const QDate today = displayWallTime(depthClockMs()).date();
    const QDate day = start.date();
    // The range is set before the date because a date edit keeps its value within its range. It is
    // widened just enough for this drill: one from 400 days ago moves the lower end to that day,
    // and the next load computes the range from today again.
    dateEdit_->setDateRange(std::min(today.addDays(-kSimRetentionDays), day), std::max(today, day));
    dateEdit_->setDate(day);
    startEdit_->setTime(QTime(start.time().hour(), start.time().minute(), start.time().second()));
    // Rounds like drillMinutes but also caps at the spin box's maximum, so a window of 400 minutes
    // becomes 390.
    durationEdit_->setValue(int(std::clamp<int64_t>((drill.toMs - drill.fromMs + 30'000) / 60'000, 1, kSimMaxMinutes)));
    loadingForm_ = false;
    drillName_ = drill.name;
    // The start may differ by less than a second, as the form has no milliseconds, but the length
    // must match exactly. A window of 90'000 ms is loaded as 2 minutes, or 120'000 ms, so it does
    // not fit and the note appears.
    const bool fits = std::llabs(formFromMs() - drill.fromMs) < 1000
        && drill.toMs - drill.fromMs == qint64(durationEdit_->value()) * 60'000;
    fitNote_ = fits ? QString() : translateUtf8(kSimFitNote);
    // Uses the drill's own start, not the form's rounded one.
    updateCoverageLabel(drill.fromMs);
}

// After a change by hand the form no longer describes the loaded drill, so its name and fit note
// are dropped and contextLine falls back to the plain text. The list keeps its current row, and
// export, rename and delete still act on that row, not on the edited form.
void SimGymDialog::onFormEdited()
{
    if (loadingForm_)
        return;
    drillName_.clear();
    fitNote_.clear();
    updateCoverageLabel(formFromMs());
}

void SimGymDialog::updateCoverageLabel(qint64 windowStartMs)
{
    const qint64 nowMs = depthClockMs();
    QStringList lines;
    bool red = false;
    // The form can reach this case, because its range limits the date but not the time: today with
    // a later start is allowed.
    if (windowStartMs > nowMs) {
        lines.append(translateUtf8(kSimFutureLine));
        red = true;
    } else {
        const ReplayCoverage coverage = replayCoverage(windowStartMs, nowMs);
        if (coverage == ReplayCoverage::DepthGone)
            lines.append(replayCoverageNote(coverage));
        else if (coverage == ReplayCoverage::TapeGone) {
            lines.append(QStringLiteral("⚠ ") + replayCoverageNote(coverage));
            red = true;
        }
    }
    // A fit note alone is shown in orange; red is kept for a future window or a missing tape, and
    // wins when both lines appear.
    if (!fitNote_.isEmpty())
        lines.append(fitNote_);
    if (lines.isEmpty()) {
        coverageLabel_->hide();
        return;
    }
    coverageLabel_->setText(lines.join(QLatin1Char('\n')));
    coverageLabel_->setStyleSheet(QString::fromLatin1(kSimCoverageStyle).arg(QLatin1String(red ? kSimRed : kSimOrange)));
    coverageLabel_->show();
}

void SimGymDialog::onRowDoubleClicked(QTreeWidgetItem* item)
{
    // The first click has already loaded the row into the form, so accepting is enough. This path
    // does not pass through startDrill and leaves blind and its window as they are. Headings fail
    // the start test.
    if (item && item->data(0, kLibFromRole).toLongLong() > 0 && !symbolEdit_->text().trimmed().isEmpty())
        QDialog::accept();
}

void SimGymDialog::startDrill()
{
    // A blank symbol keeps the dialog open.
    if (symbolEdit_->text().trimmed().isEmpty())
        return;
    blind = blindBox_->isChecked();
    // Cleared on each start so that a pick from an earlier run of the same dialog cannot be used
    // again when no suggestion is available now.
    blindFromMs = 0;
    blindToMs = 0;
    if (blind) {
        const QVector<DrillScenario> suggested = suggestedDrills(depthClockMs());
        if (!suggested.isEmpty()) {
            // bounded(n) yields 0 to n - 1, which needs the check for an empty list above. Only
            // the window comes from the pick; the symbol remains the one typed in the form.
            const DrillScenario& pick = suggested[int(QRandomGenerator::global()->bounded(qsizetype(suggested.size())))];
            blindFromMs = pick.fromMs;
            blindToMs = pick.toMs;
        }
    }
    QDialog::accept();
}

void SimGymDialog::showStoreError(const QString& title, const QString& error)
{
    prompt::info(this, title, error);
}

void SimGymDialog::saveCurrentAs()
{
    const QString symbol = symbolEdit_->text().trimmed().toUpper();
    if (symbol.isEmpty())
        return;
    // The proposed name, such as ES, the date and 09:30. Passing the three parts in one arg call
    // keeps a percent sign in the symbol from being taken for a placeholder.
    QString name = QStringLiteral("%1 %2 %3").arg(symbol, dateEdit_->date().toString(QStringLiteral("yyyy-MM-dd")),
                                                  startEdit_->time().toString(QStringLiteral("HH:mm")));
    QString note;
    if (!promptDrillName(this, translateUtf8(kSimSaveTitle), name, note) || name.isEmpty())
        return;
    DrillScenario drill;
    drill.name = name;
    drill.symbol = symbol;
    // Takes the form's window and not fromMs(), which could return a blind pick.
    drill.fromMs = formFromMs();
    drill.toMs = formFromMs() + qint64(durationEdit_->value()) * 60'000;
    drill.note = note;
    // Saved on the file writer's thread; the library shows it once it is on disk.
    const auto saved = std::make_shared<DrillScenario>(drill);
    // The drill is shared because saveDrillScenario gets a pointer to it and the completion then
    // reads its id to select the new row. After a failure the list is not read again.
    fileWorkBehind(
        this,
        [saved] {
            QString error;
            return saveDrillScenario(saved.get(), &error) ? QString() : error;
        },
        [this, saved](const QString& error) {
            if (!error.isEmpty()) {
                showStoreError(translateUtf8(kSimSaveTitle), shownDrillError(error));
                return;
            }
            refreshLibrary(saved->id);
        });
}

void SimGymDialog::importDrill()
{
    const QString title = translateUtf8(kSimImportTitle);
    const QString path = pickOpenPath(this, title, documentsFolder(), QString::fromLatin1(kSimImportFilter));
    if (path.isEmpty())
        return;
    // Copied into the library on the file writer's thread; shown once it is on disk.
    const auto drill = std::make_shared<DrillScenario>();
    // The work function fills the shared drill, and its id is used afterwards to select the
    // imported row, which also loads it into the form.
    fileWorkBehind(
        this,
        [path, drill] {
            QString error;
            return importDrillScenario(path, drill.get(), &error) ? QString() : error;
        },
        [this, title, drill](const QString& error) {
            if (!error.isEmpty()) {
                showStoreError(title, translateUtf8(kSimImportFailed).arg(shownDrillError(error)));
                return;
            }
            refreshLibrary(drill->id);
        });
}

void SimGymDialog::exportSelected()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    const QString name = library_->currentItem()->data(0, kLibNameRole).toString();
    const QString title = translateUtf8(kSimExportTitle);
    const QString proposed = documentsFolder() + QLatin1Char('/') + exportFileStem(name) + QStringLiteral(".json");
    const QString path = pickSavePath(this, title, proposed, QString::fromLatin1(kSimExportFilter));
    if (path.isEmpty())
        return;
    // The id and path are copied into the work function, so later changes to the selection do not
    // affect this export. Success needs no refresh, as the export adds nothing to the list.
    fileWorkBehind(
        this,
        [id, path] {
            QString error;
            return exportDrillScenario(id, path, &error) ? QString() : error;
        },
        [this, title](const QString& error) {
            if (!error.isEmpty())
                showStoreError(title, shownDrillError(error));
        });
}

void SimGymDialog::renameSelected()
{
    // Taken before the prompt opens and used throughout, so the rename applies to this drill even
    // if the list is refilled in the meantime.
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    const QString name = library_->currentItem()->data(0, kLibNameRole).toString();
    bool ok = false;
    const QString newName = prompt::getText(this, translateUtf8(kSimRenameTitle), translateUtf8(kSimRenameLabel),
                                            QLineEdit::Normal, name, &ok);
    if (!ok || newName.trimmed().isEmpty())
        return;
    fileWorkBehind(
        this,
        [id, newName] {
            QString error;
            return renameDrillScenario(id, newName, &error) ? QString() : error;
        },
        [this, id](const QString& error) {
            if (!error.isEmpty()) {
                showStoreError(translateUtf8(kSimRenameTitle), shownDrillError(error));
                return;
            }
            // Selecting the same id again reloads the drill into the form, so contextLine picks up
            // the new name.
            refreshLibrary(id);
        });
}

void SimGymDialog::deleteSelected()
{
    const QString id = selectedId();
    if (id.isEmpty())
        return;
    const QString name = library_->currentItem()->data(0, kLibNameRole).toString();
    if (!prompt::confirm(this, translateUtf8(kSimDeleteTitle), translateUtf8(kSimDeleteText2).arg(name),
                         translateUtf8(kSimDeleteOk)))
        return;
    fileWorkBehind(
        this,
        [id] {
            QString error;
            return deleteDrillScenario(id, &error) ? QString() : error;
        },
        [this](const QString& error) {
            if (!error.isEmpty()) {
                showStoreError(translateUtf8(kSimDeleteTitle), shownDrillError(error));
                return;
            }
            // No id is passed, since the row is gone: nothing gets selected, the three buttons
            // stay disabled and the form keeps its present values.
            refreshLibrary();
        });
}

} // namespace veltrane
