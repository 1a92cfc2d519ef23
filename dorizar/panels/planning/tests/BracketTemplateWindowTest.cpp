/*
 * Tests the bracket template window against a settings store in an isolated home folder. The
 * window saves and deletes through a writer that works behind the GUI thread, so a test acts,
 * calls land() and only then looks at the list, the file or the toasts. The fixture replaces the
 * confirm prompt, the notices and the toast display with recorders, so nothing waits for a user
 * and each message can be compared.
 */
#include "panels/planning/BracketTemplateWindow.h"

#include "services/SettingsBehind.h"

#include "ui/Prompt.h"
#include "ui/ToastManager.h"

#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QDir>
#include <QFile>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include "ui/Translate.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

class BracketTemplateWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    BracketTemplateWindowTest() { testing_support::frameworkTestApp(); }

    // The store's answer lands: the writer has the change in the file and the window heard.
    static void land()
    {
        // The order matters: the writer must finish first, because its answer is a queued call
        // that the next line delivers. Without that delivery the window would not yet have heard
        // the result.
        waitForSettingsBehind();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    // The base class goes first so that the isolated home is in place before anything else runs.
    // The hooks capture this and are not tied to the fixture's lifetime, so TearDown has to clear
    // them.
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        prompt::setConfirmHookForTests([this](const QString&, const QString& text) {
            confirmTexts.append(text);
            return confirmAnswer;
        });
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the isolated home still exist.
        window.reset();
        prompt::setConfirmHookForTests({});
        ToastManager::instance().setRecorder({});
        IsolatedHomeFixture::TearDown();
    }

    // Separate from SetUp so that a test can fill the store or set the language before the window
    // reads them. A second call replaces the earlier window.
    void open()
    {
        window = std::make_unique<BracketTemplateWindow>();
        window->setNotice([this](const QString&, const QString& text) { notices.append(text); });
    }
    QStringList rows() const
    {
        QStringList texts;
        for (int i = 0; i < window->templateList()->count(); ++i)
            texts << window->templateList()->item(i)->text();
        return texts;
    }

    std::unique_ptr<BracketTemplateWindow> window;
    // The answer the confirm hook gives; a test sets it to false to decline.
    bool confirmAnswer = true;
    QStringList confirmTexts;
    QStringList notices;
    QList<QPair<int, QString>> toasts;
};

// The list is checked without land(): the stock templates must show at once, before any write has
// been confirmed.
TEST_F(BracketTemplateWindowTest, AnEmptyStoreShowsTheStockTemplatesWithTheFirstLoaded)
{
    open();
    EXPECT_EQ(rows(), (QStringList{"Breakout_3R", "Scalp_1R"}));
    EXPECT_EQ(window->templateList()->currentRow(), 0);
    EXPECT_EQ(window->nameEdit()->text(), QStringLiteral("Breakout_3R"));
    EXPECT_EQ(window->qtyBox()->value(), 100);
    EXPECT_EQ(window->entryOffsetBox()->text(), QStringLiteral("0.00 %"));
    EXPECT_EQ(window->targetBox()->text(), QStringLiteral("3.00 R"));
    EXPECT_EQ(window->stopBox()->text(), QStringLiteral("1.00 R"));
    EXPECT_EQ(window->notesEdit()->toPlainText(), QStringLiteral("3R target on confirmed breakout."));
}

// One stored key is enough for a template to exist: zeta has only a quantity and Alpha only notes.
// The rest falls back to defaults, a target of 3 and a stop of 1, and a store with templates of
// its own gets no stock ones.
TEST_F(BracketTemplateWindowTest, MissingKeysLoadDefaultsAndNamesSortCaseSensitively)
{
    testing_support::TestSettings().setValue(QStringLiteral("brackets/zeta/qty"), 7);
    testing_support::TestSettings().setValue(QStringLiteral("brackets/Alpha/notes"), QStringLiteral("n"));
    open();
    EXPECT_EQ(rows(), (QStringList{"Alpha", "zeta"}));
    window->templateList()->setCurrentRow(1);
    EXPECT_EQ(window->qtyBox()->value(), 7);
    EXPECT_DOUBLE_EQ(window->targetBox()->value(), 3.0);
    EXPECT_DOUBLE_EQ(window->stopBox()->value(), 1.0);
    EXPECT_TRUE(window->notesEdit()->toPlainText().isEmpty());
}

TEST_F(BracketTemplateWindowTest, SaveTrimsTheNameAndRefusesAnEmptyOne)
{
    open();
    window->nameEdit()->setText(QStringLiteral("  Swing  "));
    window->qtyBox()->setValue(30);
    // Counts settings file calls made during onSave alone; the write itself is left to the writer
    // that land() waits for.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] { window->onSave(); }), 0)
        << "the save wrote the settings file on the GUI thread";
    land();
    EXPECT_EQ(rows(), (QStringList{"Breakout_3R", "Scalp_1R", "Swing"}));
    EXPECT_EQ(window->templateList()->currentItem()->text(), QStringLiteral("Swing"));
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("brackets/Swing/qty")).toInt(), 30);

    // A name of spaces is empty once trimmed, so it brings a notice and the list stays at three
    // rows.
    window->nameEdit()->setText(QStringLiteral("   "));
    window->onSave();
    land();
    EXPECT_EQ(notices, QStringList{QStringLiteral("Name cannot be empty.")});
    EXPECT_EQ(rows().size(), 3);
}

// Three deletes: confirmed, declined, confirmed. The last one empties the store, which then shows
// the stock pair again just as a new store does.
TEST_F(BracketTemplateWindowTest, DeletingEveryTemplateBringsTheStockOnesBack)
{
    open();
    window->templateList()->setCurrentRow(0);
    window->onDelete();
    land();
    EXPECT_EQ(confirmTexts, QStringList{QStringLiteral("Delete template \"Breakout_3R\"?")});
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Scalp_1R")});
    confirmAnswer = false;
    window->templateList()->setCurrentRow(0);
    window->onDelete();
    land();
    EXPECT_EQ(rows(), QStringList{QStringLiteral("Scalp_1R")});
    confirmAnswer = true;
    window->onDelete();
    land();
    EXPECT_EQ(rows(), (QStringList{"Breakout_3R", "Scalp_1R"}));
}

// The prompt's name is trimmed and matches a stock template, so that template takes the form's
// quantity of 5 without a third row appearing.
TEST_F(BracketTemplateWindowTest, NewOverwritesAnExistingNameWithTheFormsValues)
{
    open();
    window->qtyBox()->setValue(5);
    window->setTextPrompt([](bool* ok) {
        *ok = true;
        return QStringLiteral(" Scalp_1R ");
    });
    window->onNew();
    land();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("brackets/Scalp_1R/qty")).toInt(), 5);
    EXPECT_EQ(window->templateList()->currentItem()->text(), QStringLiteral("Scalp_1R"));

    // With ok false the prompt counts as cancelled, and nothing is stored.
    window->setTextPrompt([](bool* ok) {
        *ok = false;
        return QString();
    });
    window->onNew();
    land();
    EXPECT_EQ(rows().size(), 2);
}

// Apply neither checks the name nor saves: an empty name goes out as it is. The signal carries
// name, quantity, entry offset, target and stop in that order; the last two still hold the first
// stock template's 3 and 1.
TEST_F(BracketTemplateWindowTest, ApplyHandsOnTheFormAsItStands)
{
    open();
    QSignalSpy applied(window.get(), &BracketTemplateWindow::templateApplied);
    window->nameEdit()->clear();
    window->qtyBox()->setValue(12);
    window->entryOffsetBox()->setValue(-0.5);
    window->onApply();
    ASSERT_EQ(applied.count(), 1);
    const QList<QVariant> args = applied.takeFirst();
    EXPECT_EQ(args.at(0).toString(), QString());
    EXPECT_EQ(args.at(1).toInt(), 12);
    EXPECT_DOUBLE_EQ(args.at(2).toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(args.at(3).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(args.at(4).toDouble(), 1.0);
}

TEST_F(BracketTemplateWindowTest, ATemplateTheStoreCannotTakeKeepsTheFormAndSaysSo)
{
    open();
    land();  // the stock templates are in the file
    // The settings file's place is taken by a folder: nothing can be written there.
    const QString file = testing_support::TestSettings().fileName();
    ASSERT_TRUE(QFile::remove(file));
    // A folder at the file's path makes the write fail whatever permissions the test runs with.
    ASSERT_TRUE(QDir().mkpath(file));
    window->nameEdit()->setText(QStringLiteral("Fade"));
    window->qtyBox()->setValue(44);
    window->onSave();
    land();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, int(ToastManager::Error));
    EXPECT_TRUE(toasts[0].second.contains(QStringLiteral("Template \"Fade\" was not saved")));
    // The form keeps the typed values, so the user can try again without entering them anew.
    EXPECT_EQ(window->nameEdit()->text(), QStringLiteral("Fade"));
    EXPECT_EQ(window->qtyBox()->value(), 44);
}

// The delete question and the not-saved toast read in the language shown, the name filled in.
TEST_F(BracketTemplateWindowTest, TheQuestionAndTheFailureReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* code;
        const char* question;
        const char* failure;
    };
    const Case cases[] = {
        {"de", "Vorlage „Breakout_3R“ löschen?", "Vorlage „Fade“ wurde nicht gespeichert"},
        {"ja", "テンプレート「Breakout_3R」を削除しますか?", "テンプレート「Fade」を保存できませんでした"},
        {"ar", "حذف القالب \"Breakout_3R\"؟", "لم يُحفظ القالب \"Fade\""},
    };
    // Declining still asks the question, which is all that is checked, and leaves the templates in
    // place for the rest of the pass.
    confirmAnswer = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        confirmTexts.clear();
        toasts.clear();
        open();
        // The stock templates must be in the file by now, or removing it below would fail.
        land();
        window->templateList()->setCurrentRow(0);
        window->onDelete();
        EXPECT_EQ(confirmTexts, QStringList{QString::fromUtf8(c.question)});
        const QString file = testing_support::TestSettings().fileName();
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QDir().mkpath(file));
        window->nameEdit()->setText(QStringLiteral("Fade"));
        window->onSave();
        land();
        ASSERT_EQ(toasts.size(), 1);
        EXPECT_TRUE(toasts[0].second.contains(QString::fromUtf8(c.failure))) << toasts[0].second.toStdString();
        // Clears the path so that the next language starts from an empty store whose file can be
        // written again.
        ASSERT_TRUE(QDir(file).removeRecursively());
    }
}

} // namespace
} // namespace veltrane
