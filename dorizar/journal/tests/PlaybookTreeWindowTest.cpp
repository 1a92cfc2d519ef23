// The playbook editor window: its first document, the unsaved mark, the store, import and
// export flows, the properties panel, the fit and the recovery copy at quit.
#include "journal/PlaybookTreeWindow.h"
#include "journal/TradeStore.h"
#include "journal/TradeStoreTestHooks.h"

#include "journal/JournalDb.h"
#include "journal/PlaybookStore.h"
#include "services/FileWriteBehind.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include "GuiThreadWorkRecorder.h"
#include "JournalFileLock.h"
#include "JournalViewsTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <unistd.h>

namespace veltrane {
namespace {

// Drives the playbook window through its slots and widgets, then compares the canvas, the database
// rows, the files and the recorded messages. open() builds a window whose dialogs are replaced by
// lambdas: they note what was asked or told and return answers preset by the test. Saves and
// deletes land on the journal's writer, so rows are read after a flush, and the recovery copy
// needs its own wait for the file writer. Calling open() again stands for the next start, since
// the table and files outlast the window.
QString windowKindLabel(int32_t kind)
{
    static const char* const kLabels[] = {"GROUP", "DECISION", "CONDITION", "OUTCOME"};
    return kind >= 0 && kind <= 3 ? QString::fromLatin1(kLabels[kind]) : QString();
}

class PlaybookTreeWindowTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        ASSERT_TRUE(createPlaybookSchema().isValid());
        // The table is made by the writer; the fixture's own statements need it now.
        TradeStore::instance().flushWrites();
        QSqlQuery(db()).exec(QStringLiteral("DELETE FROM playbook"));
        // The hook is global and captures this fixture, so TearDown has to clear it before the
        // fixture goes away.
        prompt::setConfirmHookForTests([this](const QString& title, const QString& text) {
            asked << title + QStringLiteral(": ") + text;
            return confirmAnswer;
        });
    }
    void TearDown() override
    {
        // The window goes first, while the prompts it holds still point at a living fixture and
        // the database is still open.
        window.reset();
        prompt::setConfirmHookForTests({});
        QSqlQuery(db()).exec(QStringLiteral("DELETE FROM playbook"));
        JournalViewsTest::TearDown();
    }
    static QSqlDatabase db() { return QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName)); }
    // Gives -1 when the query fails, which no expected count matches.
    static int rows()
    {
        QSqlQuery query(db());
        return query.exec(QStringLiteral("SELECT COUNT(*) FROM playbook")) && query.next() ? query.value(0).toInt() : -1;
    }
    // The order matters: pool jobs finish first, then the writer's queue is emptied, and the last
    // step delivers what either of them posted to the GUI thread.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        landed();
        QCoreApplication::processEvents();
    }
    // The window's saves and deletes are made by the journal's writer: they land here.
    static void landed() { TradeStore::instance().flushWrites(); }

    // Replaces any window from an earlier call. The new one is constructed before the assignment
    // destroys the old one, so both exist for a moment.
    PlaybookTreeWindow& open()
    {
        window = std::make_unique<PlaybookTreeWindow>();
        // Supplies the kind names that the connection text shows, such as DECISION and CONDITION.
        window->setKindLabeler(&windowKindLabel);
        PlaybookTreeWindow::Prompts prompts;
        prompts.info = [this](QWidget*, const QString& title, const QString& text) {
            told << title + QStringLiteral(": ") + text;
        };
        // A null nameAnswer, which is the default, acts as Cancel; an empty but non-null string
        // would count as accepted. The proposed name is kept so that tests can check what the user
        // would have been offered.
        prompts.getText = [this](QWidget*, const QString&, const QString&, const QString& proposed, bool* ok) {
            proposals << proposed;
            *ok = !nameAnswer.isNull();
            return nameAnswer;
        };
        // The default empty fileAnswer matches what Qt's file dialogs return when cancelled.
        prompts.openFile = [this](QWidget*, const QString&, const QString&, const QString&) { return fileAnswer; };
        prompts.saveFile = [this](QWidget*, const QString&, const QString& proposed, const QString&) {
            proposals << proposed;
            return fileAnswer;
        };
        window->setPromptsForTests(prompts);
        window->resize(1100, 700);
        window->show();
        settle();
        return *window;
    }
    QString title() const { return window->findChild<QLabel*>(QStringLiteral("pbTitle"))->text(); }
    PlaybookCanvas& canvas() const { return *window->canvas(); }
    QStackedWidget* pages() const { return window->findChild<QStackedWidget*>(); }
    // Matches the exact text shown, so it finds the English captions only while English is the
    // language; gives null when no button matches.
    QPushButton* button(const char* text) const
    {
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }
    // The QFile closes on return, which flushes the bytes before the window opens the same path.
    QString writeFile(const char* name, const QByteArray& bytes) const
    {
        const QString path = temp_.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Runs `inDialog` on the modal dialog `action` opens.
    static void whileModal(const std::function<void()>& action, const std::function<void(QDialog&)>& inDialog)
    {
        bool ran = false;
        // The zero timer cannot fire until an event loop runs, which happens inside the dialog
        // that action() opens. action() returns only when that dialog closes, so the checks have
        // to run from here.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ran = true;
            inDialog(*dialog);
            // Closes a dialog the callback left open; otherwise action() would never return. After
            // an accept() it is already hidden and keeps its result.
            if (dialog->isVisible())
                dialog->reject();
        });
        action();
        // Fails the test when no dialog came up, since the checks in the callback were then
        // skipped.
        EXPECT_TRUE(ran);
    }

    std::unique_ptr<PlaybookTreeWindow> window;
    // Each entry is "title: text", in the order shown. The lists grow across open() calls until a
    // test clears them.
    QStringList asked;
    QStringList told;
    QStringList proposals;
    bool confirmAnswer = true;
    QString nameAnswer;
    QString fileAnswer;
};

TEST_F(PlaybookTreeWindowTest, AFirstStartShowsTheExampleSavedAtOnceWithoutTheUnsavedMark)
{
    open();
    EXPECT_EQ(canvas().document().nodes.size(), 11);
    // The example gets its row during open() with no save by the user, and window and canvas carry
    // the same row id.
    EXPECT_EQ(rows(), 1);
    EXPECT_GT(window->snapshotId(), 0);
    EXPECT_EQ(canvas().snapshotId(), window->snapshotId());
    EXPECT_EQ(title(), QStringLiteral("· Breakout (example)"));
    EXPECT_FALSE(window->isUnsaved());
    EXPECT_TRUE(button("SAVE")->isEnabled());
    // Page 0 shows while nothing is selected; a selected node brings page 1 and a connection page
    // 2.
    EXPECT_EQ(pages()->currentIndex(), 0);

    // The next start shows the newest row instead of making another example.
    savePlaybookSnapshot(-1, QStringLiteral("Fade"), QStringLiteral(R"({"name":"ignored","nodes":[{"id":4}]})"));
    open();
    // The example's row plus "Fade": a third row would mean the example was made again.
    EXPECT_EQ(rows(), 2);
    // The row's name column wins over the name inside the JSON, which says "ignored".
    EXPECT_EQ(title(), QStringLiteral("· Fade"));
    EXPECT_EQ(canvas().document().nodes.size(), 1);
}

TEST_F(PlaybookTreeWindowTest, TypingALabelMarksUnsavedAtTheFirstKeystrokeAndRelabelsTheNode)
{
    open();
    canvas().selectNode(2);
    EXPECT_EQ(pages()->currentIndex(), 1);
    auto* editor = window->findChild<QLineEdit*>();
    EXPECT_EQ(editor->text(), QStringLiteral("Breakout Setup"));
    editor->setFocus();
    // Puts the cursor after the last letter with nothing selected, so the typed letter is appended
    // and does not replace the label.
    editor->end(false);
    // A single key press, with no Return and no loss of focus, so the model has to follow the text
    // as it changes.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(editor, &press);
    EXPECT_EQ(canvas().document().findNode(2)->label, QStringLiteral("Breakout Setupx"));
    EXPECT_EQ(title(), QString::fromUtf8("· Breakout (example) \u2022"));
    EXPECT_TRUE(window->isUnsaved());
}

TEST_F(PlaybookTreeWindowTest, ConvertingAConnectedNodeToAGroupAsksAndCancelPutsTheKindBack)
{
    open();
    canvas().selectNode(3); // two outgoing, one incoming
    auto* kind = window->findChild<QComboBox*>();
    // The box's order is not the kind's number: index 1 stands for kind 2, and index 3 for kind 0,
    // the group.
    ASSERT_EQ(kind->currentIndex(), 1);
    confirmAnswer = false;
    // Moves the box as a user's choice would; the slot is then called by hand. The single question
    // counted below shows that setting the index from code asks nothing by itself.
    kind->setCurrentIndex(3);
    window->onKindChanged(3);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toStdString(), "Convert To Group: Group frames are containers, not graph nodes — converting "
                                      "removes this node's 3 connections. Continue?");
    EXPECT_EQ(kind->currentIndex(), 1);
    // A refusal leaves both sides as they were: the box goes back to index 1, the node keeps kind
    // 2, and no unsaved mark appears.
    EXPECT_EQ(canvas().document().findNode(3)->kind, 2);
    EXPECT_FALSE(window->isUnsaved());

    confirmAnswer = true;
    window->onKindChanged(3);
    EXPECT_EQ(canvas().document().findNode(3)->kind, 0);
    // Accepting drops all 3 connections and the node's own membership, since group 0 means it
    // belongs to no frame.
    EXPECT_EQ(canvas().document().edgeCountOf(3), 0);
    EXPECT_EQ(canvas().document().findNode(3)->group, 0);
    EXPECT_TRUE(window->isUnsaved());

    // The example's frame released: its members keep their places, filed nowhere.
    canvas().selectNode(1);
    // Node 1 is the example's frame. Once it stops being a group, a node still naming it as its
    // group would point at something that is no frame, so every membership must be 0.
    window->onKindChanged(0);
    for (const PlaybookNode& node : canvas().document().nodes)
        EXPECT_EQ(node.group, 0) << node.id;
}

TEST_F(PlaybookTreeWindowTest, SwatchesShowTheChosenAccentAndAConnectionNamesItsEndsByKind)
{
    open();
    canvas().selectNode(5);
    const QList<QToolButton*> swatches = window->findChildren<QToolButton*>();
    // findChildren lists these siblings in the order they were added, so a swatch's position
    // equals its colour number: node 5 has colour 4, and clicking swatch 7 stores 7.
    ASSERT_EQ(swatches.size(), 12);
    EXPECT_EQ(swatches[4]->styleSheet(), QStringLiteral("QToolButton { background: #38bdf8; border: 2px solid #ff6b35; }"));
    EXPECT_EQ(swatches[0]->styleSheet(), QStringLiteral("QToolButton { background: #22c55e; border: 1px solid #2a2a32; }"));
    EXPECT_EQ(swatches[11]->toolTip(), QStringLiteral("Pink"));
    swatches[7]->click();
    EXPECT_EQ(canvas().document().findNode(5)->color, 7);
    EXPECT_TRUE(swatches[7]->styleSheet().contains(QLatin1String("2px solid")));

    canvas().selectEdge(0);
    EXPECT_EQ(pages()->currentIndex(), 2);
    auto* connection = window->findChild<QLabel*>(QStringLiteral("pbConnection"));
    EXPECT_EQ(connection->text().toStdString(), "DECISION “Breakout Setup”\n   ↓\nCONDITION “Range High Break”");
    // Labels are typed by the user, so markup in them must be shown as typed and not rendered.
    EXPECT_EQ(connection->textFormat(), Qt::PlainText);
}

TEST_F(PlaybookTreeWindowTest, DeletingTheLoadedSnapshotKeepsTheDocumentUnsavedAndTheNextSaveAsksForAName)
{
    open();
    const int64_t loaded = window->snapshotId();
    whileModal([&] { window->onLoad(); }, [&](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>();
        ASSERT_EQ(list->count(), 1);
        // An entry is the name, four spaces and then the date, of which only the century is
        // checked so the test does not depend on the clock.
        EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Breakout (example)    20")));
        EXPECT_EQ(list->item(0)->data(Qt::UserRole).toLongLong(), loaded);
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("DELETE"))
                b->click();
        // The delete runs on the writer, so the list is checked only after it has landed.
        landed();
        EXPECT_EQ(list->count(), 0);
    });
    EXPECT_EQ(rows(), 0);
    // With its row gone the document has no id and counts as unsaved, but its 11 nodes stay on the
    // canvas. Having no id is what makes the next save ask for a name and insert.
    EXPECT_EQ(window->snapshotId(), -1);
    EXPECT_EQ(canvas().snapshotId(), -1);
    EXPECT_TRUE(window->isUnsaved());
    EXPECT_EQ(canvas().document().nodes.size(), 11);

    // The spaces around the name are trimmed before it is stored, as the title below shows.
    nameAnswer = QStringLiteral("  Breakout v2  ");
    window->onSave();
    landed();
    EXPECT_EQ(proposals, QStringList{QStringLiteral("Breakout (example)")});
    EXPECT_EQ(rows(), 1);
    EXPECT_GT(window->snapshotId(), 0);
    EXPECT_EQ(title(), QStringLiteral("· Breakout v2"));
    EXPECT_FALSE(window->isUnsaved());
}

TEST_F(PlaybookTreeWindowTest, LoadingAnUnreadableSnapshotSaysSoAndKeepsTheDocument)
{
    open();
    // Saved after open(), or the window would have met this row at its start.
    const int64_t broken = savePlaybookSnapshot(-1, QStringLiteral("Broken"), QStringLiteral("{not json"));
    // A stamp far above the present puts this row first in the list, so accepting the dialog
    // without choosing takes it and not the example.
    QSqlQuery(db()).exec(QStringLiteral("UPDATE playbook SET updated_ms = 9999999999999 WHERE id = %1").arg(broken));
    whileModal([&] { window->onLoad(); }, [](QDialog& dialog) { dialog.accept(); });
    EXPECT_EQ(told, QStringList{QStringLiteral("Load Playbook: That snapshot could not be read.")});
    EXPECT_EQ(canvas().document().nodes.size(), 11);
    EXPECT_NE(window->snapshotId(), broken);
}

TEST_F(PlaybookTreeWindowTest, AnImportedDocumentIsNamedAfterItsFileAndIsUnsavedWithoutARow)
{
    open();
    // The JSON has no name, so the file's is used, and only the last suffix is cut: "Opening
    // Drive.v3.json" becomes "Opening Drive.v3".
    fileAnswer = writeFile("Opening Drive.v3.json", R"({"nodes":[{"id":5,"label":"Gap"}]})");
    window->onImportJson();
    settle();
    EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(canvas().document().name, QStringLiteral("Opening Drive.v3"));
    EXPECT_EQ(canvas().document().nodes.size(), 1);
    EXPECT_EQ(window->snapshotId(), -1);
    EXPECT_TRUE(window->isUnsaved());
    // The one row is the example from open(); an import stores nothing until the user saves.
    EXPECT_EQ(rows(), 1);
}

TEST_F(PlaybookTreeWindowTest, ImportsThatAreNotBoundedPlaybooksAreRefusedAndTheDocumentStays)
{
    struct Case {
        const char* name;
        QByteArray bytes; // empty: no such file
        const char* message;
    };
    // Two cases sit on a limit. 2147483647 is the largest 32-bit id, so the next node's id could
    // not be formed. The last one is well-formed JSON, but its name alone fills
    // kPlaybookMaxJsonBytes and the 22 bytes around it push it over.
    const Case cases[] = {
        {"missing file", {}, "Import Playbook: Could not open the file."},
        {"not a playbook", R"({"name":"x"})", "Import Playbook: Not a valid playbook JSON document."},
        {"an id that overflows the next one", R"({"nodes":[{"id":2147483647}]})",
         "Import Playbook: Not a valid playbook JSON document."},
        {"over the byte bound", QByteArray("{\"nodes\":[],\"name\":\"") + QByteArray(kPlaybookMaxJsonBytes, 'a') + "\"}",
         "Import Playbook: Not a valid playbook JSON document."},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round, so the comparison below also proves that exactly one message is
        // shown per refused file.
        told.clear();
        fileAnswer = c.bytes.isEmpty() ? temp_.filePath(QStringLiteral("absent.json")) : writeFile("bad.json", c.bytes);
        window->onImportJson();
        settle();
        EXPECT_EQ(told, QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(canvas().document().name, QStringLiteral("Breakout (example)"));
        EXPECT_FALSE(window->isUnsaved());
    }
}

TEST_F(PlaybookTreeWindowTest, AnImportedNameReachesTheTitleAsPlainText)
{
    open();
    fileAnswer = writeFile("x.json", R"({"name":"<b>Bold</b><img src=q>","nodes":[]})");
    window->onImportJson();
    settle();
    auto* label = window->findChild<QLabel*>(QStringLiteral("pbTitle"));
    // A QLabel left on its automatic format would take this name for rich text and render the
    // tags.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), QString::fromUtf8("· <b>Bold</b><img src=q> \u2022"));
}

TEST_F(PlaybookTreeWindowTest, ExportReplacesTheFileWholeAndReadsBackEqual)
{
    open();
    // A second name for the old file: a rewrite in place would change it too.
    const QString target = writeFile("out.json", "old content");
    const QString otherName = temp_.filePath(QStringLiteral("other-name.json"));
    // The hard link makes both names share one file. Only writing a new file and moving it over
    // out.json leaves other-name.json with the old bytes.
    ASSERT_EQ(::link(target.toLocal8Bit().constData(), otherName.toLocal8Bit().constData()), 0);
    fileAnswer = target;
    window->onExportJson();
    settle();
    EXPECT_TRUE(told.isEmpty());
    // The proposal is a full path built from the document's name plus ".json".
    EXPECT_TRUE(proposals.value(0).endsWith(QStringLiteral("/Breakout (example).json")));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    PlaybookDoc back;
    ASSERT_TRUE(playbookFromJsonBytes(written.readAll(), &back));
    EXPECT_EQ(back, canvas().document());
    QFile other(otherName);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("old content"));
    // An export neither sets the unsaved mark nor counts as an edit.
    EXPECT_FALSE(window->isUnsaved());

    // The parent folders do not exist, so the write has to fail and be reported.
    fileAnswer = temp_.filePath(QStringLiteral("no/such/folder/out.json"));
    window->onExportJson();
    settle();
    EXPECT_EQ(told, QStringList{QStringLiteral("Export Playbook: Could not write the file.")});
}

// The convert question carries a count and the title a name the window fills in; both read in
// the language shown.
TEST_F(PlaybookTreeWindowTest, TheConvertQuestionAndAnUntitledTitleReadInTheLanguageShown)
{
    // The language holds for the whole process, so it is put back even when an ASSERT leaves the
    // test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* question;
        const char* title;
    } cases[] = {
        {"de",
         "In Gruppe umwandeln: Gruppenrahmen sind Behälter, keine Knoten des Graphen — die Umwandlung entfernt die 3 "
         "Verbindungen dieses Knotens. Weiter?",
         "· Ohne Titel"},
        {"ja", "グループに変換: グループ枠はグラフのノードではなく入れ物です。変換するとこのノードの接続 3 本が外れます。続けますか?",
         "· 無題"},
        {"ar", "تحويل إلى مجموعة: أطر المجموعات حاويات وليست عُقدًا في المخطط — التحويل يزيل اتصالات هذه العقدة الـ 3. هل تتابع؟",
         "· بلا عنوان"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Opened after the language is set, so the window is built in it. Later rounds reload the
        // example saved by the first; node 3 still has its 3 connections because each conversion
        // is refused.
        open();
        asked.clear();
        canvas().selectNode(3); // two outgoing, one incoming
        confirmAnswer = false;
        window->onKindChanged(3);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], QString::fromUtf8(c.question));
        window->onNew();
        EXPECT_EQ(title(), QString::fromUtf8(c.title));
    }
}

TEST_F(PlaybookTreeWindowTest, FitShowsTheDefaultAreaWithoutNodesAndNeverZoomsAboveOnePointTwoFive)
{
    open();
    window->onNew();
    EXPECT_EQ(title(), QStringLiteral("· Untitled"));
    EXPECT_EQ(window->snapshotId(), -1);
    window->zoomToFit();
    const QSize viewport = window->findChild<QScrollArea*>()->viewport()->size();
    // With no nodes the fit uses an area of 900 by 640, leaves a 4% margin and keeps the zoom
    // between 0.3 and 1.25. For a viewport of 800 by 600 the width decides: 800 / 900 = 0.889,
    // times 0.96 gives about 0.853.
    const double expected = std::max(std::min(std::min(viewport.width() / 900.0, viewport.height() / 640.0) * 0.96, 1.25), 0.3);
    EXPECT_DOUBLE_EQ(canvas().zoom(), expected);

    // One small node would fill the view only at a much larger zoom, so the upper limit is what
    // decides here.
    PlaybookNode one;
    one.label = QStringLiteral("Tiny");
    one.x = 2000;
    one.y = 1500;
    canvas().document().addNode(one);
    window->zoomToFit();
    EXPECT_DOUBLE_EQ(canvas().zoom(), 1.25);
}

// The quit's copy of unsaved edits is written on the file writer's thread, so the quit's
// frame waits on no disk.
TEST_F(PlaybookTreeWindowTest, TheQuitsCopyOfUnsavedEditsIsWrittenOffTheGuiThread)
{
    open();
    canvas().document().findNode(2)->label = QStringLiteral("Edited before quit");
    // The label was changed directly in the document, which the window cannot notice by itself;
    // this call stands for the canvas reporting the edit.
    window->onModelEdited();
    const QString path = PlaybookTreeWindow::recoveryFilePath();
    {
        // Records only while onQuitting() runs. The block ends before the wait below, so the file
        // writer's own work falls outside it.
        const testing_support::FileCallRecorder recorder;
        window->onQuitting();
        EXPECT_EQ(recorder.callsOn(QFile::encodeName(QFileInfo(path).absolutePath())), 0)
            << "the copy was written on the GUI thread";
    }
    waitForFilesBehind();
    EXPECT_TRUE(QFile::exists(path));
}

// Opening the editor asks the disk nothing of the quit's copy on the GUI thread, whether
// there is one or not; a copy there still comes back.
TEST_F(PlaybookTreeWindowTest, OpeningTheEditorLooksNoRecoveryCopyUpOnTheGuiThread)
{
    const QByteArray path = QFile::encodeName(PlaybookTreeWindow::recoveryFilePath());
    // The round without a copy must come first: the second round edits the window that the first
    // one opened.
    for (const bool withCopy : {false, true}) {
        SCOPED_TRACE(withCopy ? "a copy left" : "no copy");
        if (withCopy) {
            canvas().document().findNode(2)->label = QStringLiteral("Edited before quit");
            window->onModelEdited();
            window->onQuitting();
            waitForFilesBehind();
            ASSERT_TRUE(QFile::exists(PlaybookTreeWindow::recoveryFilePath()));
        } else {
            ASSERT_FALSE(QFile::exists(PlaybookTreeWindow::recoveryFilePath()));
        }
        int guiCalls = 0;
        {
            // Reads are recorded as well as writes, since merely looking for the copy could
            // already stall the GUI thread.
            const testing_support::FileCallRecorder calls{testing_support::ReadsToo{}};
            open();
            guiCalls = calls.callsOn(path);
        }
        EXPECT_EQ(guiCalls, 0);
        if (withCopy) {
            // The copy is read in the background and may arrive after open() returns, so the event
            // loop runs until the unsaved mark appears.
            ASSERT_TRUE(QTest::qWaitFor([this] { return window->isUnsaved(); }));
            EXPECT_EQ(canvas().document().findNode(2)->label, QStringLiteral("Edited before quit"));
        }
    }
}

TEST_F(PlaybookTreeWindowTest, UnsavedEditsAtQuitComeBackAtTheNextStartAndACleanQuitKeepsNothing)
{
    open();
    const int64_t id = window->snapshotId();
    canvas().document().findNode(2)->label = QStringLiteral("Edited before quit");
    window->onModelEdited();
    window->onQuitting();
    waitForFilesBehind();
    ASSERT_TRUE(QFile::exists(PlaybookTreeWindow::recoveryFilePath()));

    open();
    EXPECT_EQ(canvas().document().findNode(2)->label, QStringLiteral("Edited before quit"));
    // The copy remembers which row it was edited from, so saving it later updates that row instead
    // of adding another.
    EXPECT_EQ(window->snapshotId(), id);
    EXPECT_TRUE(window->isUnsaved());
    EXPECT_TRUE(title().endsWith(QString::fromUtf8("\u2022")));

    window->onSave();
    // The save has to land before the quit. Until then the document still counts as unsaved, and a
    // copy would be kept.
    landed();
    window->onQuitting();
    waitForFilesBehind();
    EXPECT_FALSE(QFile::exists(PlaybookTreeWindow::recoveryFilePath()));
    open();
    EXPECT_FALSE(window->isUnsaved());
    // No copy is left by now, so this label can come only from the saved row.
    EXPECT_EQ(canvas().document().findNode(2)->label, QStringLiteral("Edited before quit"));
}

TEST_F(PlaybookTreeWindowTest, ASaveShowsSavedOnlyOnceTheWriterHasItOnDiskAndKeepsLaterEditsUnsaved)
{
    open();
    const int64_t id = window->snapshotId();
    canvas().document().findNode(2)->label = QStringLiteral("Saved behind");
    window->onModelEdited();
    ASSERT_TRUE(window->isUnsaved());

    // With the writer held, the save is queued but cannot finish, which keeps the state between
    // the two open for inspection.
    TradeStoreTestHooks::holdWriter(*store, true);
    window->onSave();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isUnsaved()) << "not on disk yet";
    EXPECT_FALSE(button("SAVE")->isEnabled());
    // A second save while the first is on its way must not add a row; the count below stays at 1.
    window->onSave();
    // Released before landed(), because waiting for a held writer's queue would not end.
    TradeStoreTestHooks::holdWriter(*store, false);
    landed();
    EXPECT_FALSE(window->isUnsaved());
    EXPECT_TRUE(button("SAVE")->isEnabled());
    EXPECT_EQ(window->snapshotId(), id);
    EXPECT_EQ(rows(), 1);
    QString json;
    // The name output may be null when only the JSON is wanted.
    ASSERT_TRUE(loadPlaybookSnapshot(id, nullptr, &json));
    EXPECT_TRUE(json.contains(QStringLiteral("Saved behind")));

    // An edit made while the save is on its way is not in the row: the mark stays.
    TradeStoreTestHooks::holdWriter(*store, true);
    canvas().document().findNode(2)->label = QStringLiteral("Saved again");
    window->onModelEdited();
    window->onSave();
    // The queued save carries "Saved again", so when it lands the document is already one edit
    // ahead of the row. Clearing the mark then would hide an edit that was never stored.
    canvas().document().findNode(2)->label = QStringLiteral("Edited meanwhile");
    window->onModelEdited();
    TradeStoreTestHooks::holdWriter(*store, false);
    landed();
    EXPECT_TRUE(window->isUnsaved());
}

TEST_F(PlaybookTreeWindowTest, AWindowOpenedWhileTheFileIsLockedShowsTheNewestSnapshotOnceItIsFree)
{
    // Stored before the lock is taken, so the window has a snapshot to find once it can read.
    const int64_t id =
        savePlaybookSnapshot(-1, QStringLiteral("Fade"), QStringLiteral(R"({"name":"ignored","nodes":[{"id":4}]})"));
    ASSERT_GT(id, 0);
    {
        testing_support::JournalFileLock lock(*store);
        lock.hold();
        open();
        // An unreadable journal must not be taken for an empty one, or the window would save its
        // example.
        EXPECT_EQ(window->snapshotId(), -1) << "nothing read yet";
        lock.release();
        QElapsedTimer bound;
        bound.start();
        // The retry needs the event loop. The 10 second limit turns a window that never recovers
        // into a failed check instead of a hang.
        while (window->snapshotId() != id && bound.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(window->snapshotId(), id);
    EXPECT_EQ(title(), QStringLiteral("· Fade"));
    EXPECT_EQ(canvas().document().nodes.size(), 1);
    EXPECT_EQ(rows(), 1) << "no example saved over a journal that could not be read";
}

TEST_F(PlaybookTreeWindowTest, RendersTheToolbarThePropertiesAndTheGraph)
{
    open();
    window->zoomToFit();
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    auto* scroll = window->findChild<QScrollArea*>();
    // The viewport's rectangle in the window's own coordinates, so that it can index the grabbed
    // image.
    const QRect graph(scroll->mapTo(window.get(), QPoint(0, 0)), scroll->viewport()->size());
    int lit = 0;
    // Samples every second pixel in both directions, a quarter of the area, so 200 bright samples
    // stand for roughly 800 pixels.
    for (int y = graph.top(); y < graph.bottom(); y += 2)
        for (int x = graph.left(); x < graph.right(); x += 2)
            lit += image.pixelColor(x, y).lightness() > 120 ? 1 : 0;
    EXPECT_GT(lit, 200) << "node outlines and labels";
    const QRect heading(0, 0, 200, 30);
    int accent = 0;
    for (int y = heading.top(); y < heading.bottom(); ++y)
        for (int x = heading.left(); x < heading.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Accepts strong red with little green and blue. The accent #ff6b35 is 255, 107, 53
            // and passes; white or grey text fails on green or on red.
            accent += c.red() > 180 && c.green() < 140 && c.blue() < 100 ? 1 : 0;
        }
    EXPECT_GT(accent, 20) << "the orange PLAYBOOK TREE heading";
}

} // namespace
} // namespace veltrane
