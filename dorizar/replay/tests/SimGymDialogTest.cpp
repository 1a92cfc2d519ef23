/*
 * Drives the practice drill dialog through its widgets, found by object name, and checks the form,
 * the drill library and the files behind it. The fixture isolates the home folder and fixes the
 * depth clock, so that ages, coverage and suggestions can be predicted. The library is read and
 * changed on the file writer's thread, so a test that needs saved rows opens the dialog and calls
 * landFileWork before looking at them. File pickers and confirmations are answered through hooks,
 * other modal boxes through a ModalDriver, and each of these has to be in place before the call
 * that asks.
 */
#include "replay/PracticeDialogs.h"

#include "marketdata/DepthBook.h"
#include "replay/DrillSuggestions.h"
#include "services/FileWriteBehind.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include "GuiThreadWorkRecorder.h"
#include "ReplayTestSupport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using testing_support::IsolatedHomeFixture;

constexpr int64_t kGymDayMs = 86'400'000;

class SimGymDialogTest : public IsolatedHomeFixture {
protected:
    SimGymDialogTest() { testing_support::replayTestApp(); }
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // A Wednesday noon: the suggestions hold session opens and recent FOMC windows.
        now = QDateTime(QDate(2026, 10, 7), QTime(12, 0)).toMSecsSinceEpoch();
        // The clock is set before any dialog is built, because the form takes its default window
        // from it when it is constructed. The tests compute their drill times from the same value.
        setDepthClockMs(now);
    }
    void TearDown() override
    {
        // The hook is shared by the whole process, and tests hand it lambdas that refer to their
        // own locals. Emptying it here keeps a later test from calling into a stack frame that is
        // gone.
        prompt::setConfirmHookForTests({});
        setDepthClockMs(0);
        IsolatedHomeFixture::TearDown();
    }

    // Writes a drill straight to the store, on the calling thread. The store receives a pointer
    // and the tests use the id of the returned copy, so this copy, not the values passed in, is
    // what selects or deletes the drill later.
    DrillScenario saveDrill(const char* name, int64_t fromMs, int64_t lengthMs, const char* note = "")
    {
        DrillScenario s;
        s.name = QString::fromUtf8(name);
        s.symbol = QStringLiteral("NQ");
        s.fromMs = fromMs;
        s.toMs = fromMs + lengthMs;
        s.note = QString::fromUtf8(note);
        EXPECT_TRUE(saveDrillScenario(&s));
        return s;
    }

    // The library's file work lands and its outcome is told; the library read again after a
    // change lands too.
    static void landFileWork()
    {
        // Within a round the order matters: an outcome is posted once the file work is done, so
        // sending the posted events first could find nothing to deliver. The first round may start
        // a fresh read of the library, which the second one brings in.
        for (int round = 0; round < 2; ++round) {
            waitForFilesBehind();
            QCoreApplication::sendPostedEvents();
        }
    }

    static QTreeWidget* library(SimGymDialog& d) { return d.findChild<QTreeWidget*>(QStringLiteral("simLibrary")); }
    static QLabel* coverage(SimGymDialog& d) { return d.findChild<QLabel*>(QStringLiteral("simCoverage")); }
    static QPushButton* button(SimGymDialog& d, const char* name)
    {
        return d.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Looks in the name column and skips the section headings, which are the rows without a
    // parent. It returns null when no row fits. The row belongs to the tree, so look it up again
    // after the library has been reloaded.
    static QTreeWidgetItem* rowNamed(SimGymDialog& d, const QString& name)
    {
        for (QTreeWidgetItemIterator it(library(d)); *it; ++it)
            if ((*it)->parent() && (*it)->text(0) == name)
                return *it;
        return nullptr;
    }
    // Collects one column over both sections in the order shown, headings left out, so the saved
    // drills come first and the suggestions after them.
    static QStringList column(SimGymDialog& d, int c)
    {
        QStringList texts;
        for (QTreeWidgetItemIterator it(library(d)); *it; ++it)
            if ((*it)->parent())
                texts.append((*it)->text(c));
        return texts;
    }

    int64_t now = 0;
};

// The form's start is in the display zone and says so, as the library's windows are: it
// read the machine's zone under "Start (local)". A drill loaded into the form reads its
// display-zone start and keeps its window exactly.
TEST_F(SimGymDialogTest, TheStartIsInTheDisplayZoneAndNamesIt)
{
    {
        // The settings object lives in its own block, so it is closed and its values are stored
        // before the preferences are applied below.
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(kDisplayTzModeKey), QString::fromLatin1(kDisplayTzModeCustom));
        // Fourteen hours ahead of UTC: no test machine keeps its clock there.
        settings.setValue(QLatin1String(kDisplayTzIanaKey), QStringLiteral("Pacific/Kiritimati"));
    }
    applyDisplayZonePreferences();
    // The display zone is process-wide, so it has to be put back even when an ASSERT leaves the
    // test early. Here the settings object is still alive when the preferences are applied again,
    // hence the explicit sync.
    const auto restore = qScopeGuard([] {
        testing_support::TestSettings settings;
        settings.remove(QLatin1String(kDisplayTzModeKey));
        settings.remove(QLatin1String(kDisplayTzIanaKey));
        settings.sync();
        applyDisplayZonePreferences();
    });
    const QTimeZone kiritimati("Pacific/Kiritimati");
    // Turns a time into the wall clock of the chosen zone without going through the display-zone
    // code, so the expected values do not depend on what is being tested.
    const auto wall = [&](int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, kiritimati); };

    SimGymDialog dialog;
    auto* start = dialog.findChild<QTimeEdit*>(QStringLiteral("simStart"));
    auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("simDate"));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("simStartLabel"));
    ASSERT_TRUE(start && date && label);
    // The default start is half an hour before the clock, cut to the whole minute. The date is
    // compared as well, because at this offset it can differ from the machine's own date.
    const QDateTime halfHourAgo = wall(now - 30 * 60'000);
    EXPECT_EQ(start->time(), QTime(halfHourAgo.time().hour(), halfHourAgo.time().minute()));
    EXPECT_EQ(date->date(), halfHourAgo.date());
    EXPECT_EQ(label->text(), translate(QStringLiteral("Start (%1)")).arg(displayZoneName()));
    EXPECT_EQ(displayZoneName(), QStringLiteral("Kiritimati"));

    DrillScenario drill;
    drill.name = QStringLiteral("Open drive");
    drill.symbol = QStringLiteral("NQ");
    // The drill begins three hours before the clock and lasts 15 minutes, so its start differs
    // from the default already in the form and must really have been loaded.
    drill.fromMs = now - 3 * 3'600'000;
    drill.toMs = drill.fromMs + 15 * 60'000;
    dialog.loadIntoForm(drill);
    EXPECT_EQ(start->time(), wall(drill.fromMs).time());
    EXPECT_EQ(date->date(), wall(drill.fromMs).date());
    EXPECT_FALSE(coverage(dialog)->text().contains(QStringLiteral("adjusted to fit")))
        << "the form's start in the display zone is the drill's own";
}

TEST_F(SimGymDialogTest, TheLibraryListsSavedDrillsThenSuggestionsWithTheirCoverage)
{
    // The two ages fall on either side of the limits: at 40 days the tape is still there but the
    // depth is not, and at 400 days the tape is gone too. The markup in the note is there for the
    // tooltip check.
    saveDrill("forty days", now - 40 * kGymDayMs, 600'000, "fade <b>this</b>");
    saveDrill("four hundred days", now - 400 * kGymDayMs, 600'000);
    SimGymDialog dialog;
    landFileWork();  // the saved drills are read on the file writer
    QTreeWidget* tree = library(dialog);
    // The two top-level rows are the section headings, not the two drills, which are their
    // children.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("SAVED DRILLS (2)"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0),
              QStringLiteral("SUGGESTED — session opens + FOMC statements (inside tape retention)"));
    EXPECT_FALSE(tree->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), suggestedDrills(now).size());

    // Counted over the saved drills and the session opens; the older FOMC windows are past the book horizon.
    QStringList tape = column(dialog, 4).mid(0, 2 + 3);
    EXPECT_GE(tape.count(QStringLiteral("TAPE OK")), 2);
    EXPECT_EQ(tape.count(QStringLiteral("DEPTH GONE")), 1);
    EXPECT_EQ(tape.count(QStringLiteral("TAPE GONE")), 1);
    QTreeWidgetItem* forty = rowNamed(dialog, QStringLiteral("forty days"));
    ASSERT_NE(forty, nullptr);
    // Ages are cut to whole weeks: 40 days are 5 weeks and 5 days and read "5w". The length of
    // 600,000 ms reads "10m".
    EXPECT_EQ(forty->text(3), QStringLiteral("5w"));
    EXPECT_TRUE(forty->text(2).endsWith(QStringLiteral(" · 10m")));
    EXPECT_EQ(forty->foreground(4).color(), QColor(QStringLiteral("#ff6b35")));
    // The note is shown as text in the rich tooltip, not read as markup.
    EXPECT_TRUE(forty->toolTip(2).contains(QStringLiteral("&lt;b&gt;this&lt;/b&gt;")));
    // The tooltip contains non-breaking spaces, which are turned into plain ones so that an
    // ordinary phrase can be found in it.
    EXPECT_TRUE(forty->toolTip(2).replace(QChar(0xa0), QLatin1Char(' ')).contains(QStringLiteral("Past the conservative")));

    // The TAPE GONE chip paints red in the offscreen render.
    dialog.resize(700, 600);
    // The tree has to be laid out before the positions of its rows and columns mean anything, so
    // the dialog is sized and shown before the cell is measured.
    dialog.show();
    QTreeWidgetItem* old = rowNamed(dialog, QStringLiteral("four hundred days"));
    // Cuts the row's rectangle down to column 4, so that a red pixel elsewhere in the row cannot
    // satisfy the check.
    const QRect cell = tree->visualItemRect(old).intersected(
        QRect(tree->header()->sectionViewportPosition(4), 0, tree->header()->sectionSize(4), tree->viewport()->height()));
    const QImage image = tree->viewport()->grab(cell).toImage();
    // One clearly red pixel is enough, and both loops stop there. The limits allow a range of
    // shades, because smoothed text blends into its background.
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 180 && c.green() < 110 && c.blue() < 110;
        }
    EXPECT_TRUE(red);
}

// Opening the library lists and reads the saved drills on the file writer, not on the GUI
// thread, and shows them once read.
TEST_F(SimGymDialogTest, OpeningTheLibraryReadsTheSavedDrillsOffTheGuiThread)
{
    saveDrill("forty days", now - 40 * kGymDayMs, 600'000);
    saveDrill("four days", now - 4 * kGymDayMs, 600'000);
    int guiCalls = 0;
    {
        // The recorder starts after the drills are saved, so the writes made by saveDrill on this
        // thread are not counted. With ReadsToo it counts reads as well as writes.
        const testing_support::FileCallRecorder calls{testing_support::ReadsToo{}};
        SimGymDialog dialog;
        landFileWork();
        guiCalls = calls.callsOn(QFile::encodeName(drillScenariosDir()));
        // These checks show that the library really was read; without them, a dialog that reads
        // nothing would also have no calls on the GUI thread.
        EXPECT_EQ(library(dialog)->topLevelItem(0)->text(0), QStringLiteral("SAVED DRILLS (2)"));
        EXPECT_NE(rowNamed(dialog, QStringLiteral("four days")), nullptr);
    }
    EXPECT_EQ(guiCalls, 0);
}

TEST_F(SimGymDialogTest, SelectingAnOldOrFutureDrillLoadsItsExactStartAndWarns)
{
    // The start has 17 odd seconds, so rounding to the minute would miss it by far more than the
    // one second allowed below. At about 400 days it is also older than the 365 days the form
    // normally offers.
    const DrillScenario old = saveDrill("old one", now - 400 * kGymDayMs - 3'600'000 + 17'000, 600'000);
    const DrillScenario future = saveDrill("future one", now + 3 * kGymDayMs, 600'000);
    const DrillScenario recent = saveDrill("recent one", now - 2 * kGymDayMs, 600'000);
    SimGymDialog dialog;
    landFileWork();  // the saved drills are read on the file writer
    auto* date = dialog.findChild<QDateEdit*>(QStringLiteral("simDate"));
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();

    dialog.selectById(old.id);
    EXPECT_EQ(dialog.selectedId(), old.id);
    EXPECT_LT(std::llabs(dialog.fromMs() - old.fromMs), 1000);
    EXPECT_EQ(dialog.toMs() - dialog.fromMs(), 600'000);
    EXPECT_EQ(dialog.contextLine(), QStringLiteral("DRILL · old one"));
    EXPECT_TRUE(coverage(dialog)->isVisibleTo(&dialog));
    EXPECT_TRUE(coverage(dialog)->text().startsWith(QStringLiteral("⚠ Older than the 365-day")));
    EXPECT_TRUE(coverage(dialog)->styleSheet().contains(QStringLiteral("#ef4444")));

    // A drill that lies ahead of the clock is loaded exactly as well; the form warns about it
    // instead of moving it.
    dialog.selectById(future.id);
    EXPECT_EQ(dialog.fromMs(), future.fromMs);
    EXPECT_TRUE(coverage(dialog)->text().contains(QStringLiteral("FUTURE")));
    EXPECT_EQ(dialog.contextLine(), QStringLiteral("DRILL · future one"));

    dialog.selectById(recent.id);
    // With a recent drill the date field spans exactly the 365 days up to today, whatever the
    // drills selected before it needed, and the warning is gone.
    EXPECT_EQ(date->minimumDate(), today.addDays(-365));
    EXPECT_EQ(date->maximumDate(), today);
    EXPECT_FALSE(coverage(dialog)->isVisibleTo(&dialog));

    // Editing the form by hand drops the drill's name.
    dialog.selectById(old.id);
    // The time of day stays that of the old drill, about 11:00, which is before the noon clock.
    // Today's date therefore makes a window that is neither too old nor in the future, and the
    // warning disappears.
    date->setDate(today);
    EXPECT_EQ(dialog.contextLine(), QStringLiteral("SIM DRILL"));
    EXPECT_FALSE(coverage(dialog)->isVisibleTo(&dialog));
    // The warning follows the date in the form, not the selected drill: going back past the limit
    // by hand brings it up again.
    date->setDate(today.addDays(-400));
    EXPECT_TRUE(coverage(dialog)->isVisibleTo(&dialog));
    EXPECT_TRUE(coverage(dialog)->text().contains(QStringLiteral("365-day")));
}

TEST_F(SimGymDialogTest, AWindowTheFormCannotHoldExactlyGetsTheFitNote)
{
    const int64_t start = now - 2 * kGymDayMs;
    // The form holds whole seconds for the start and whole minutes for the length. A length of
    // 630,000 ms is ten and a half minutes, and 400 minutes is more than the form takes, so both
    // get the note. A start that is off by 250 ms is too small a difference to mention.
    const struct {
        const char* name;
        int64_t fromMs, lengthMs;
        bool note;
    } cases[] = {{"half minute", start, 630'000, true},
                 {"over a session", start, 400 * 60'000, true},
                 {"milliseconds only", start + 250, 600'000, false},
                 {"whole minutes", start, 600'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DrillScenario drill = saveDrill(c.name, c.fromMs, c.lengthMs);
        SimGymDialog dialog;
        landFileWork();  // the saved drills are read on the file writer
        dialog.selectById(drill.id);
        EXPECT_EQ(coverage(dialog)->isVisibleTo(&dialog), c.note);
        // The text is checked along with the visibility, so that a coverage warning cannot pass
        // for the fit note.
        EXPECT_EQ(coverage(dialog)->text().startsWith(QStringLiteral("Note: the form is second/whole-minute")), c.note);
    }
}

TEST_F(SimGymDialogTest, TheDefaultWindowStartsHalfAnHourBeforeTheClockEvenJustAfterMidnight)
{
    // Half an hour before 00:10:42 is 23:40:42 on the day before, cut to 23:40. If only the time
    // moved back and the date stayed, the drill would start late in the coming evening, ahead of
    // the clock.
    const int64_t midnightPlusTen = QDateTime(QDate(2026, 10, 7), QTime(0, 10, 42)).toMSecsSinceEpoch();
    setDepthClockMs(midnightPlusTen);
    SimGymDialog dialog;
    EXPECT_EQ(dialog.fromMs(), QDateTime(QDate(2026, 10, 6), QTime(23, 40)).toMSecsSinceEpoch());
    EXPECT_LT(dialog.fromMs(), midnightPlusTen);
    EXPECT_EQ(dialog.toMs() - dialog.fromMs(), 10 * 60'000);
    EXPECT_EQ(dialog.contextLine(), QStringLiteral("SIM DRILL"));
}

// The drill's length reads in minutes in every language, never as the tape filter's minimum.
TEST_F(SimGymDialogTest, TheDurationReadsInMinutesInTheLanguageShown)
{
    // The language is process-wide, so the guard puts English back for the tests that follow, even
    // when an ASSERT ends this one early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* suffix;
    } cases[] = {{"en", " min"}, {"de", " min"}, {"ja", " 分"}, {"ko", " 분"}, {"zh", " 分钟"}, {"ar", " دقيقة"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // A new dialog is built for each language, after the switch, so its texts are made in that
        // language.
        SimGymDialog dialog;
        const auto* duration = dialog.findChild<QSpinBox*>(QStringLiteral("simDuration"));
        ASSERT_NE(duration, nullptr);
        EXPECT_EQ(duration->suffix(), QString::fromUtf8(c.suffix));
    }
}

TEST_F(SimGymDialogTest, StartDrillNeedsASymbolAndABlindDrillTakesASuggestedWindow)
{
    SimGymDialog dialog;
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_EQ(ok->text(), QStringLiteral("Start Drill"));
    // A symbol made of spaces counts as missing: the click must leave the dialog unaccepted, and
    // it is then used again with a real symbol.
    dialog.findChild<QLineEdit*>(QStringLiteral("simSymbol"))->setText(QStringLiteral("  "));
    ok->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    dialog.findChild<QLineEdit*>(QStringLiteral("simSymbol"))->setText(QStringLiteral("mes"));
    dialog.findChild<QCheckBox*>(QStringLiteral("simBlind"))->setChecked(true);
    ok->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isBlind());
    EXPECT_EQ(dialog.contextLine(), QStringLiteral("BLIND DRILL"));
    // Which suggestion a blind drill takes is left open, so the test asks that start and end both
    // match the same suggestion. The list can be computed again here because it depends on the
    // fixed clock.
    bool oneOfThem = false;
    for (const DrillScenario& s : suggestedDrills(now))
        oneOfThem = oneOfThem || (s.fromMs == dialog.fromMs() && s.toMs == dialog.toMs());
    EXPECT_TRUE(oneOfThem);
    // The symbol comes back as typed; the dialog does not change it to upper case.
    EXPECT_EQ(dialog.symbolText(), QStringLiteral("mes"));
}

TEST_F(SimGymDialogTest, DoubleClickingADrillStartsItWithoutTheBlindBox)
{
    const DrillScenario saved = saveDrill("Open", now - kGymDayMs, 600'000);
    SimGymDialog dialog;
    landFileWork();  // the saved drills are read on the file writer
    dialog.findChild<QCheckBox*>(QStringLiteral("simBlind"))->setChecked(true);
    QTreeWidget* tree = library(dialog);
    // Double-clicking a section heading must do nothing, as there is no drill behind it.
    emit tree->itemDoubleClicked(tree->topLevelItem(0), 0);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    dialog.selectById(saved.id);
    emit tree->itemDoubleClicked(tree->currentItem(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The blind box is still checked, but a double-click names a particular drill, so that drill's
    // window and name win over a random choice.
    EXPECT_FALSE(dialog.isBlind());
    EXPECT_EQ(dialog.fromMs(), saved.fromMs);
    EXPECT_EQ(dialog.contextLine(), QStringLiteral("DRILL · Open"));
}

TEST_F(SimGymDialogTest, LibraryButtonsWorkOnlyOnSavedDrills)
{
    const DrillScenario saved = saveDrill("Lunch: chop?", now - kGymDayMs, 600'000);
    SimGymDialog dialog;
    landFileWork();  // the saved drills are read on the file writer
    QTreeWidget* tree = library(dialog);
    // True when export, rename and delete are all enabled.
    const auto enabled = [&] {
        return button(dialog, "simExport")->isEnabled() && button(dialog, "simRename")->isEnabled()
            && button(dialog, "simDelete")->isEnabled();
    };
    EXPECT_FALSE(enabled());
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_FALSE(enabled());
    // A suggestion is a real row with a window, but it has no file in the library, so there is
    // nothing to export, rename or delete.
    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    EXPECT_FALSE(enabled());
    dialog.selectById(saved.id);
    EXPECT_TRUE(enabled());

    QString proposed;
    // Stands in for the file picker: it keeps the path the dialog proposes and answers with a
    // different one, so the proposal and the actual target can be checked separately.
    dialog.pickSavePath = [&](QWidget*, const QString& title, const QString& path, const QString&) {
        EXPECT_EQ(title, QStringLiteral("Export Drill Scenario"));
        proposed = path;
        return temp_.filePath(QStringLiteral("exported.json"));
    };
    dialog.exportSelected();
    // One round is enough here, because an export does not change the library and no new read
    // follows.
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();
    // Characters that do not belong in a file name become dashes, so "Lunch: chop?" is proposed as
    // "Lunch- chop-.json".
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/Lunch- chop-.json"))) << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(temp_.filePath(QStringLiteral("exported.json"))));

    dialog.pickOpenPath = [&](QWidget*, const QString&, const QString&, const QString& filter) {
        EXPECT_EQ(filter, QStringLiteral("JSON (*.json);;All files (*)"));
        return temp_.filePath(QStringLiteral("exported.json"));
    };
    dialog.importDrill();
    landFileWork();
    // Importing a file made from a drill that is still in the library adds a second drill under a
    // new id and selects it. It does not overwrite the first.
    EXPECT_EQ(listDrillScenarios().size(), 2);
    EXPECT_FALSE(dialog.selectedId().isEmpty());
    EXPECT_NE(dialog.selectedId(), saved.id);

    // The rename box blocks inside renameSelected until it is closed, so the driver that fills it
    // in has to exist before the call.
    testing_support::ModalDriver renamer([](QWidget* modal) {
        if (auto* edit = modal->findChild<QLineEdit*>())
            edit->setText(QStringLiteral("Renamed drill"));
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    // The import moved the selection to the new copy, so the original is selected again before it
    // is renamed.
    dialog.selectById(saved.id);
    dialog.renameSelected();
    landFileWork();
    // A rename keeps the id, so the selection survives the reload and other code can go on using
    // the same id.
    EXPECT_EQ(dialog.selectedId(), saved.id);
    ASSERT_NE(rowNamed(dialog, QStringLiteral("Renamed drill")), nullptr);

    QString asked;
    // Returning true answers yes. The question is kept so that its wording can be checked,
    // including that it shows the new name.
    prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
        asked = title + QLatin1Char('|') + text;
        return true;
    });
    dialog.deleteSelected();
    landFileWork();
    EXPECT_EQ(asked, QStringLiteral("Delete Drill|Delete \"Renamed drill\" from the library?\nThe library file is "
                                    "removed; exported copies are unaffected."));
    // Just the renamed drill is gone; the imported copy has a file of its own and stays. Nothing
    // is selected after a delete.
    EXPECT_EQ(listDrillScenarios().size(), 1);
    EXPECT_TRUE(dialog.selectedId().isEmpty());
}

// An export is copied on the file writer's thread: the GUI thread makes no file call on it.
TEST_F(SimGymDialogTest, AnExportIsWrittenOffTheGuiThread)
{
    const DrillScenario saved = saveDrill("Open drive", now - kGymDayMs, 600'000);
    SimGymDialog dialog;
    landFileWork();  // the saved drills are read on the file writer
    dialog.selectById(saved.id);
    const QString folder = temp_.filePath(QStringLiteral("exports"));
    // The folder is made before the recorder starts, so this call does not count as file work of
    // the export.
    ASSERT_TRUE(QDir().mkpath(folder));
    dialog.pickSavePath = [&](QWidget*, const QString&, const QString&, const QString&) {
        return folder + QStringLiteral("/drill.json");
    };
    {
        const testing_support::FileCallRecorder recorder;
        dialog.exportSelected();
        // Asked right after the export returns and before the writer is waited for, so it covers
        // what the call itself did on this thread.
        EXPECT_EQ(recorder.callsOn(QFile::encodeName(folder)), 0) << "the export was written on the GUI thread";
    }
    waitForFilesBehind();
    QCoreApplication::sendPostedEvents();
    // Shows that the export did happen; zero calls on the GUI thread would also be the result of
    // doing nothing.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/drill.json")));
}

// An import and a rename write the library on the file writer's thread, and the library
// shows the change only once it is on disk.
TEST_F(SimGymDialogTest, ImportAndRenameWriteTheLibraryOffTheGuiThread)
{
    const DrillScenario saved = saveDrill("Open drive", now - kGymDayMs, 600'000);
    const QString shared = temp_.filePath(QStringLiteral("shared.json"));
    // The file to import is prepared on this thread before any recorder exists. Both cases share
    // one store, so the rename runs on a library that already holds the imported copy and picks
    // its drill by id.
    ASSERT_TRUE(exportDrillScenario(saved.id, shared));
    // act starts the change and returns before it has landed; shown tells whether the library
    // displays its result. It is asked once before and once after the file work lands.
    struct Case {
        const char* name;
        std::function<void(SimGymDialog&)> act;
        std::function<bool(SimGymDialog&)> shown;
    };
    const Case cases[] = {
        {"import",
         [&](SimGymDialog& dialog) {
             dialog.pickOpenPath = [&](QWidget*, const QString&, const QString&, const QString&) { return shared; };
             dialog.importDrill();
         },
         [&](SimGymDialog& dialog) { return !dialog.selectedId().isEmpty() && dialog.selectedId() != saved.id; }},
        {"rename",
         [&](SimGymDialog& dialog) {
             dialog.selectById(saved.id);
             testing_support::ModalDriver renamer([](QWidget* modal) {
                 if (auto* edit = modal->findChild<QLineEdit*>())
                     edit->setText(QStringLiteral("Renamed drill"));
                 modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
             });
             dialog.renameSelected();
         },
         [&](SimGymDialog& dialog) { return rowNamed(dialog, QStringLiteral("Renamed drill")) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimGymDialog dialog;
        landFileWork();  // the saved drills are read on the file writer
        {
            const testing_support::FileCallRecorder recorder;
            c.act(dialog);
            EXPECT_EQ(recorder.callsOn(QFile::encodeName(drillScenariosDir())), 0)
                << "the library was written on the GUI thread";
        }
        // This holds even if the writer has already finished, because its outcome is posted to
        // this thread and waits until landFileWork delivers it.
        EXPECT_FALSE(c.shown(dialog)) << "shown before the file was on disk";
        landFileWork();
        EXPECT_TRUE(c.shown(dialog));
    }
}

TEST_F(SimGymDialogTest, StoreErrorsAreShownAsPlainText)
{
    const DrillScenario drill = saveDrill("<i>gone</i>", now - kGymDayMs, 600'000);
    SimGymDialog dialog;
    landFileWork();  // the saved drills are read on the file writer
    dialog.selectById(drill.id);
    // The file goes behind the dialog's back.
    ASSERT_TRUE(QFile::remove(drillScenarioPath(drill.id)));
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // The error may come up as late as landFileWork, when the outcome of the delete is delivered,
    // so the driver lives to the end of the test. Pressing OK is needed for the blocked call to
    // return.
    testing_support::ModalDriver reader([&](QWidget* modal) {
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral("scenario not found"))) {
                shown = label->text();
                format = label->textFormat();
            }
        modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    prompt::setConfirmHookForTests([](const QString&, const QString&) { return true; });
    dialog.deleteSelected();
    landFileWork();
    EXPECT_EQ(shown, QStringLiteral("scenario not found: %1").arg(drill.id));
    // Store messages can contain text from outside, so the label must show them as plain text;
    // with automatic detection, tags in a message would be read as markup.
    EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(SimGymDialogTest, RenameAndImportAskInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* renameTitle;
        const char* renameLabel;
        const char* importTitle;
    } cases[] = {
        {"de", "Drill umbenennen", "Name", "Übungsszenario importieren"},
        {"ja", "ドリル名を変更", "名前", "訓練シナリオをインポート"},
        {"ar", "إعادة تسمية التمرين", "الاسم", "استيراد سيناريو التمرين"},
    };
    // One drill serves all the languages, because the rename is cancelled and the import gets no
    // file, so the library stays the same from round to round.
    const DrillScenario saved = saveDrill("Open drive", now - kGymDayMs, 600'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        SimGymDialog dialog;
        landFileWork();  // the saved drills are read on the file writer
        dialog.selectById(saved.id);
        QString title;
        QStringList labels;
        {
            // The inner block ends the driver right after the rename, before the import asks its
            // own question.
            testing_support::ModalDriver renamer([&](QWidget* modal) {
                title = modal->windowTitle();
                for (QLabel* label : modal->findChildren<QLabel*>())
                    labels.append(label->text());
                modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            });
            dialog.renameSelected();
        }
        EXPECT_EQ(title, QString::fromUtf8(c.renameTitle));
        EXPECT_TRUE(labels.contains(QString::fromUtf8(c.renameLabel))) << labels.join(QLatin1Char('|')).toStdString();

        QString asked;
        dialog.pickOpenPath = [&](QWidget*, const QString& pickTitle, const QString&, const QString&) {
            asked = pickTitle;
            // An empty path means the user picked nothing. The title is known by then, and the
            // import ends without touching the library.
            return QString();
        };
        dialog.importDrill();
        EXPECT_EQ(asked, QString::fromUtf8(c.importTitle));
    }
}

TEST_F(SimGymDialogTest, TheLibraryAndItsStoreErrorsReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* savedSection;
        const char* length;
        const char* age;
        const char* chip;
        const char* coverageTip;
        const char* suggestion;
        const char* suggestionTip;
        const char* deleteTitle;
        const char* notFound;
    } cases[] = {
        {"de", "GESPEICHERTE DRILLS (1)", " · 10 Min.", "5 Wo.", "KEINE TIEFE", "Jenseits des vorsichtigen",
         "ES Kassa-Eröffnung · ", "Automatisch vorgeschlagene", "Drill löschen", "Szenario nicht gefunden: %1"},
        {"ja", "保存したドリル (1)", " · 10分", "5週", "板情報なし", "板の保守的な目安", "ES 現物寄り付き · ",
         "自動で提案された", "ドリルを削除", "シナリオが見つかりません: %1"},
        {"ar", "التمارين المحفوظة (1)", " · 10 د", "5 أسبوع", "لا عمق", "تجاوز الأفق الحذر",
         "ES افتتاح الجلسة النقدية · ", "افتتاح جلسة حديثة", "حذف التمرين", "السيناريو غير موجود: %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        // The drill is saved anew in each round, and its file is removed at the end of the round.
        // That way the heading counts exactly one saved drill in every language.
        const DrillScenario drill = saveDrill("forty days", now - 40 * kGymDayMs, 600'000);
        SimGymDialog dialog;
        landFileWork();  // the saved drills are read on the file writer
        QTreeWidget* tree = library(dialog);
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromUtf8(c.savedSection));
        // This heading is compared with the translation table, so it checks that the dialog looks
        // the text up, while the saved section's heading is compared with fixed wording.
        EXPECT_EQ(tree->topLevelItem(1)->text(0),
                  translate(QStringLiteral("SUGGESTED — session opens + FOMC statements (inside tape retention)")));
        QTreeWidgetItem* forty = rowNamed(dialog, QStringLiteral("forty days"));
        ASSERT_NE(forty, nullptr);
        EXPECT_TRUE(forty->text(2).endsWith(QString::fromUtf8(c.length))) << forty->text(2).toStdString();
        EXPECT_EQ(forty->text(3), QString::fromUtf8(c.age));
        EXPECT_EQ(forty->text(4), QString::fromUtf8(c.chip));
        EXPECT_TRUE(forty->toolTip(2).replace(QChar(0xa0), QLatin1Char(' ')).contains(QString::fromUtf8(c.coverageTip)));
        // The suggestions get their names and tooltips from the language in use, unlike saved
        // drills, which keep the name they were given.
        const QTreeWidgetItem* suggested = tree->topLevelItem(1)->child(0);
        ASSERT_NE(suggested, nullptr);
        EXPECT_TRUE(suggested->text(0).startsWith(QString::fromUtf8(c.suggestion))) << suggested->text(0).toStdString();
        EXPECT_TRUE(suggested->toolTip(0).replace(QChar(0xa0), QLatin1Char(' ')).contains(QString::fromUtf8(c.suggestionTip)));

        dialog.selectById(drill.id);
        // The file is removed after the row has been selected, so the dialog still offers the
        // drill and the delete fails in the store. That brings up the error text to be checked.
        ASSERT_TRUE(QFile::remove(drillScenarioPath(drill.id)));
        QString title;
        QString shown;
        testing_support::ModalDriver reader([&](QWidget* modal) {
            title = modal->windowTitle();
            // The message is found by the drill's id, the one part that is the same in each
            // language.
            for (QLabel* label : modal->findChildren<QLabel*>())
                if (label->text().contains(drill.id))
                    shown = label->text();
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        prompt::setConfirmHookForTests([](const QString&, const QString&) { return true; });
        dialog.deleteSelected();
        landFileWork();
        EXPECT_EQ(title, QString::fromUtf8(c.deleteTitle));
        EXPECT_EQ(shown, QString::fromUtf8(c.notFound).arg(drill.id));
    }
}

} // namespace
} // namespace veltrane
