/*
 * Checks that texts on widgets, menus and dialogs follow the chosen language and can find their
 * way back to English. The fixture stores German as the language and resets the translation state,
 * after which the tests retranslate single widgets, whole trees or menus and read the texts back.
 * The walk records a text's English form as a property on the widget, so a later switch starts
 * from English and not from what is shown. Texts marked as composed, rich text and texts with no
 * translation must come through unchanged. The last test covers the translator that does this work
 * when a popup or dialog opens.
 */
#include "ui/RetranslateWidget.h"

#include "services/SettingsBehind.h"

#include "ui/PopupMenuTranslator.h"
#include "ui/Translate.h"

#include "ScopedSettingsStore.h"
#include "services/tests/LogTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

// Creates the one application object a process may have, unless another test has already done so.
// Widgets cannot be constructed before it exists.
void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // must be static. As locals they would dangle once this function returned.
    static int argc = 1;
    static char name[] = "dorizar_ui_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    new QApplication(argc, argv);
}

// German in force, from a store of this test's own.
class RetranslateWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters. The application comes first, then the test's own store, then the
        // language key written to it. The reset is last, so that the next translation picks up the
        // new key and not a language remembered from an earlier test.
        ensureApp();
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        settings_.emplace(temp_.filePath(QStringLiteral("config")));
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("de"));
        detail::resetTranslationStateForTesting();
    }

    // Runs before the members are destroyed, so the store is still in place when the key is
    // removed. The reset then keeps German from carrying over into the next test.
    void TearDown() override
    {
        testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
        detail::resetTranslationStateForTesting();
    }

    // Members are destroyed in reverse order of declaration, so this one has to stay above the
    // store that uses its folder.
    QTemporaryDir temp_;
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes
};

TEST_F(RetranslateWidgetTest, EachKindOfTextFollowsTheLanguageInForce)
{
    // Each case pairs a maker with a reader. The reader casts without a check, so the two must
    // name the same widget type.
    struct Case {
        const char* name;
        std::function<QWidget*(const QString&)> make;
        std::function<QString(QWidget*)> read;
    };
    const std::vector<Case> cases = {
        {"label", [](const QString& t) { return new QLabel(t); },
         [](QWidget* w) { return static_cast<QLabel*>(w)->text(); }},
        {"button", [](const QString& t) { return new QPushButton(t); },
         [](QWidget* w) { return static_cast<QPushButton*>(w)->text(); }},
        {"group box title", [](const QString& t) { return new QGroupBox(t); },
         [](QWidget* w) { return static_cast<QGroupBox*>(w)->title(); }},
        {"line edit placeholder",
         [](const QString& t) {
             auto* edit = new QLineEdit;
             edit->setPlaceholderText(t);
             return edit;
         },
         [](QWidget* w) { return static_cast<QLineEdit*>(w)->placeholderText(); }},
        {"tab text",
         [](const QString& t) {
             auto* tabs = new QTabWidget;
             tabs->addTab(new QWidget, t);
             return tabs;
         },
         [](QWidget* w) { return static_cast<QTabWidget*>(w)->tabText(0); }},
        {"tab tooltip",
         [](const QString& t) {
             auto* tabs = new QTabWidget;
             tabs->addTab(new QWidget, QStringLiteral("x"));
             tabs->setTabToolTip(0, t);
             return tabs;
         },
         [](QWidget* w) { return static_cast<QTabWidget*>(w)->tabToolTip(0); }},
        {"widget tooltip",
         [](const QString& t) {
             auto* widget = new QWidget;
             widget->setToolTip(t);
             return widget;
         },
         [](QWidget* w) { return w->toolTip(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first widget holds a phrase the tables know and the second a plain number, so every
        // kind of text is tested both for being translated and for being left alone.
        const std::unique_ptr<QWidget> english(c.make(QStringLiteral("Alpaca error")));
        const std::unique_ptr<QWidget> unknown(c.make(QStringLiteral("4512.25")));

        retranslateWidget(english.get());
        retranslateWidget(unknown.get());

        EXPECT_EQ(c.read(english.get()), QStringLiteral("Alpaca-Fehler"));
        EXPECT_EQ(c.read(unknown.get()), QStringLiteral("4512.25")) << "text no table knows stays";
    }
}

TEST_F(RetranslateWidgetTest, TextShownInAnotherLanguageIsMappedBackThroughEnglish)
{
    // The label begins with German text and no recorded English, so the walk has to look the
    // phrase up in reverse to find what it means.
    QLabel label(QStringLiteral("Alpaca-Fehler"));
    // Written straight to the store, past the setter, so the reset is needed before the change
    // takes effect.
    testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QStringLiteral("en"));
    detail::resetTranslationStateForTesting();

    retranslateWidget(&label);
    // A null widget is accepted and does nothing.
    retranslateWidget(nullptr);

    EXPECT_EQ(label.text(), QStringLiteral("Alpaca error"));
}

// Needed for literals with characters such as the ellipsis or an accented letter, which Latin-1
// conversion would turn into several wrong characters.
QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

// A small window built in English, each text read back by name.
struct EnglishWindowFixture {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    QLabel* label = nullptr;
    QPushButton* button = nullptr;
    QGroupBox* group = nullptr;
    QLineEdit* edit = nullptr;
    QTabWidget* tabs = nullptr;
    QLabel* bracket = nullptr;
    QLabel* shortLabel = nullptr;
    QLabel* rich = nullptr;
    QLabel* picture = nullptr;
    QLabel* empty = nullptr;
    QLabel* price = nullptr;

    EnglishWindowFixture()
    {
        // Adding a widget to this layout makes it a child of the root. The root therefore owns
        // everything, and the plain pointers are valid for as long as the fixture lives.
        auto* layout = new QVBoxLayout(root.get());
        label = new QLabel(QStringLiteral("Alpaca error"));
        button = new QPushButton(QStringLiteral("Flatten"));
        button->setToolTip(QStringLiteral("Group rows"));
        group = new QGroupBox(QStringLiteral("Expectancy at levels"));
        edit = new QLineEdit;
        edit->setPlaceholderText(u8("Columns…"));
        tabs = new QTabWidget;
        tabs->addTab(new QWidget, QStringLiteral("Group rows"));
        // A tab without a title, to show that an empty text is neither changed nor recorded.
        tabs->addTab(new QWidget, QString());
        bracket = new QLabel(QStringLiteral("[ SAVE ]"));
        shortLabel = new QLabel(QStringLiteral("Buy"));
        // Uses a phrase that does have a translation, so if it stays the same the rich text format
        // must be the reason.
        rich = new QLabel(QStringLiteral("Flatten"));
        rich->setTextFormat(Qt::RichText);
        picture = new QLabel;
        QPixmap pixmap(4, 4);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);
        empty = new QLabel;
        price = new QLabel(QStringLiteral("4512.25"));
        for (QWidget* w : std::initializer_list<QWidget*>{label, button, group, edit, tabs, bracket, shortLabel, rich,
                                                          picture, empty, price})
            layout->addWidget(w);
    }
};

// Switches through the real setter, as the terminal's language choice does.
void switchLanguage(const char* code)
{
    setLanguage(QString::fromLatin1(code));
}

TEST_F(RetranslateWidgetTest, TreeWalkTakesEveryKindFromEnglishToTheLanguageInForceAndBack)
{
    EnglishWindowFixture window;
    struct Case {
        const char* name;
        std::function<QString()> read;
        const char* en;
        const char* de;
        const char* es;
    };
    // The readers capture the window by reference and fetch the text anew at each call, so one
    // table serves all four walks.
    const std::vector<Case> cases = {
        {"label", [&] { return window.label->text(); }, "Alpaca error", "Alpaca-Fehler", "Error de Alpaca"},
        {"button", [&] { return window.button->text(); }, "Flatten", "Glattstellen", "Cerrar posición"},
        {"button tooltip", [&] { return window.button->toolTip(); }, "Group rows", "Zeilen gruppieren", "Agrupar filas"},
        {"group box", [&] { return window.group->title(); }, "Expectancy at levels", "Erwartungswert an Levels",
         "Expectativa en niveles"},
        {"placeholder", [&] { return window.edit->placeholderText(); }, "Columns…", "Spalten…", "Columnas…"},
        {"tab title", [&] { return window.tabs->tabText(0); }, "Group rows", "Zeilen gruppieren", "Agrupar filas"},
        {"empty tab title", [&] { return window.tabs->tabText(1); }, "", "", ""},
        {"bracketed label", [&] { return window.bracket->text(); }, "[ SAVE ]", "[ SPEICHERN ]", "[ GUARDAR ]"},
        {"short label", [&] { return window.shortLabel->text(); }, "Buy", "Kauf", "Compra"},
        {"rich text label untouched", [&] { return window.rich->text(); }, "Flatten", "Flatten", "Flatten"},
        {"picture label untouched", [&] { return window.picture->text(); }, "", "", ""},
        {"empty label", [&] { return window.empty->text(); }, "", "", ""},
        {"text no table knows", [&] { return window.price->text(); }, "4512.25", "4512.25", "4512.25"},
    };
    // The expected column is passed as a pointer to a member of Case, so the same loop can compare
    // against en, de or es.
    const auto check = [&](const char* language, const char* Case::*expected) {
        SCOPED_TRACE(language);
        switchLanguage(language);
        retranslateWidgetTree(window.root.get());
        for (const Case& c : cases)
            EXPECT_EQ(c.read(), u8(c.*expected)) << c.name;
    };
    // The walks run over one and the same window. Going from German to Spanish works only if the
    // English source is still known, and the last walk shows that nothing was lost on the way
    // round.
    check("en", &Case::en);
    check("de", &Case::de);
    check("es", &Case::es);
    check("en", &Case::en);
    // Setting any text on a QLabel, even an empty one, discards its pixmap, so the walk must not
    // touch this label.
    EXPECT_FALSE(window.picture->pixmap().isNull());
    // Recording an empty text as the English source would tie the widget to it, and a text given
    // later would not be taken up.
    EXPECT_FALSE(window.empty->property(i18nprop::kEnglish).isValid());
    EXPECT_FALSE(window.tabs->property("i18nTab1").isValid());
}

TEST_F(RetranslateWidgetTest, TextGivenAfterAnEmptyFirstWalkIsTakenAsEnglishLater)
{
    QWidget root;
    auto* label = new QLabel(&root);
    // This walk meets the label while it is still empty and must leave no record. The text set
    // afterwards is then treated as the first one and turned into German.
    retranslateWidgetTree(&root);
    EXPECT_FALSE(label->property(i18nprop::kEnglish).isValid());

    label->setText(QStringLiteral("Alpaca error"));
    retranslateWidgetTree(&root);
    waitForSettingsBehind();
    EXPECT_EQ(label->text(), QStringLiteral("Alpaca-Fehler"));
    EXPECT_EQ(label->property(i18nprop::kEnglish).toString(), QStringLiteral("Alpaca error"));
}

// A text joined from translated parts is no phrase: the walk keeps it as shown, and looks
// nothing up for it, while the tooltip beside it still follows the language.
TEST_F(RetranslateWidgetTest, ComposedTextsAreLeftAsShownAndRecordNoMiss)
{
    const QString missFile = temp_.filePath(QStringLiteral("misses.txt"));
    // The variable is set only for this scope and names a file for phrases that were looked up
    // without success. The reset follows so that the new setting is taken into account.
    const testing_support::ScopedEnv misses(kMissFileEnvVar, missFile.toStdString());
    detail::resetTranslationStateForTesting();
    QWidget root;
    // A translated phrase plus a number: no table holds the joined text, so looking it up would be
    // recorded as a miss.
    const QString composed = translate(QStringLiteral("Alpaca error")) + QStringLiteral(" 42");
    auto* label = new QLabel(composed, &root);
    label->setToolTip(QStringLiteral("Alpaca error"));
    // The label marks its text and the button marks its tooltip. The unmarked half of each must
    // still be translated, which shows that the two marks are independent.
    markComposedText(label);
    auto* button = new QPushButton(QStringLiteral("Alpaca error"), &root);
    button->setToolTip(composed);
    markComposedTip(button);

    retranslateWidgetTree(&root);
    EXPECT_EQ(label->text(), composed);
    EXPECT_EQ(label->toolTip(), QStringLiteral("Alpaca-Fehler")) << "only the text was composed";
    EXPECT_EQ(button->text(), QStringLiteral("Alpaca-Fehler"));
    EXPECT_EQ(button->toolTip(), composed);
    // The file must not exist at all, so this holds for every text in the tree and not just for
    // the two marked ones.
    EXPECT_FALSE(QFile::exists(missFile)) << "a composed text was looked up";
}

TEST_F(RetranslateWidgetTest, SenseKeyChoosesTheTranslationAndSurvivesEveryWalk)
{
    QWidget root;
    auto* label = new QLabel(&root);
    auto* button = new QPushButton(&root);
    // One English word can need different translations. With the sense given, High becomes Hohe
    // Relevanz, while the plain word becomes Hoch. The text is shown in the language in force at
    // once, without waiting for a walk.
    setSenseText(label, QStringLiteral("High"), QStringLiteral("High importance"));
    setSenseText(button, QStringLiteral("High"), QStringLiteral("no such sense"));
    setSenseText(nullptr, QStringLiteral("High"), QStringLiteral("High importance"));
    EXPECT_EQ(label->text(), QStringLiteral("Hohe Relevanz"));
    EXPECT_EQ(button->text(), QStringLiteral("Hoch")) << "an unknown sense falls back to the text";

    switchLanguage("es");
    // The sense has to be remembered on the widget, since the walk is given only the tree. The
    // label gets Alta from its sense, and the button again falls back to the plain word.
    retranslateWidgetTree(&root);
    EXPECT_EQ(label->text(), QStringLiteral("Alta"));
    EXPECT_EQ(button->text(), u8("Máximo"));

    switchLanguage("en");
    retranslateWidget(label);
    EXPECT_EQ(label->text(), QStringLiteral("High"));
    EXPECT_EQ(senseText(label), QStringLiteral("High"));
    // A widget that was never given a sense answers with an empty string.
    EXPECT_TRUE(senseText(&root).isEmpty());
}

TEST_F(RetranslateWidgetTest, RetranslateTextAnswersEmptyWhenNothingShouldChange)
{
    struct Case {
        const char* name;
        const char* language;
        const char* text;
        const char* expected;
    };
    // An empty answer means leave the text as it is. Tag is both an English phrase and a German
    // word, so Spanish treats it as the English one and gives Etiqueta, while German returns Tag
    // itself. In the bracketed cases only the inner phrase is looked up, and the brackets and
    // spaces are put back around it.
    const std::vector<Case> cases = {
        {"blank", "de", "   ", ""},
        {"English to German", "de", "Alpaca error", "Alpaca-Fehler"},
        {"German to Spanish", "es", "Alpaca-Fehler", "Error de Alpaca"},
        {"German back to English", "en", "Alpaca-Fehler", "Alpaca error"},
        {"an English label another language writes for another phrase", "es", "Tag", "Etiqueta"},
        {"a word shown in the language in force keeps its sense", "de", "Tag", "Tag"},
        {"English already in force", "en", "Alpaca error", ""},
        {"unknown text", "de", "4512.25", ""},
        {"bracketed", "de", "[ Alpaca error ]", "[ Alpaca-Fehler ]"},
        {"bracketed unknown", "de", "[ 4512.25 ]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switchLanguage(c.language);
        EXPECT_EQ(retranslateText(u8(c.text)), u8(c.expected));
    }
    // The plain form does not take the brackets off, so it looks for the whole string, finds
    // nothing and answers empty.
    switchLanguage("de");
    EXPECT_TRUE(retranslatePlainText(QStringLiteral("[ Alpaca error ]")).isEmpty()) << "the plain form takes it whole";
}

TEST_F(RetranslateWidgetTest, MenuActionsKeepShortcutsAndShowLiteralAmpersands)
{
    QMenu menu;
    // In a menu a single ampersand marks the mnemonic letter. It is dropped for the lookup and
    // does not return, so after the switch back to English the text is Group rows without it.
    QAction* label = menu.addAction(QStringLiteral("&Group rows"));
    QAction* shortcut = menu.addAction(u8("Columns…\tCtrl+K"));
    // A doubled ampersand stands for a literal one. The phrase is looked up as Backup & Export,
    // the ampersand in the translation is doubled again for display, and the part from the tab
    // onwards, the shortcut, is carried over untouched.
    QAction* ampersand = menu.addAction(QStringLiteral("&Backup && Export\tCtrl+E"));
    QAction* price = menu.addAction(QStringLiteral("7412.25"));
    QAction* owned = menu.addAction(QStringLiteral("Glattstellen"));
    // An action that already carries an English source is left to whoever set it, so its text must
    // not change here.
    owned->setProperty(i18nprop::kEnglish, QStringLiteral("Flatten"));
    QAction* dynamic = menu.addAction(QStringLiteral("Flatten"));
    // Marks a text that changes at run time. It stays as it is although the phrase has a
    // translation.
    dynamic->setProperty(i18nprop::kDynamic, true);
    QAction* tipped = menu.addAction(QStringLiteral("Flatten"));
    tipped->setToolTip(QStringLiteral("Alpaca error"));
    // A separator is an action with no text, and the walk has to pass over it.
    menu.addSeparator();

    retranslateMenuActions(&menu);
    retranslateMenuActions(nullptr);

    EXPECT_EQ(label->text(), QStringLiteral("Zeilen gruppieren"));
    EXPECT_EQ(shortcut->text(), u8("Spalten…\tCtrl+K"));
    EXPECT_EQ(ampersand->text(), QStringLiteral("Sichern && Exportieren\tCtrl+E"));
    EXPECT_EQ(price->text(), QStringLiteral("7412.25"));
    EXPECT_EQ(owned->text(), QStringLiteral("Glattstellen")) << "the menu bar owns it";
    EXPECT_EQ(dynamic->text(), QStringLiteral("Flatten"));
    EXPECT_EQ(tipped->toolTip(), QStringLiteral("Alpaca-Fehler"));

    // The second pass works on texts the first one changed, so it shows that both text and tooltip
    // can be led back to English.
    switchLanguage("en");
    retranslateMenuActions(&menu);
    EXPECT_EQ(label->text(), QStringLiteral("Group rows"));
    EXPECT_EQ(ampersand->text(), QStringLiteral("Backup && Export\tCtrl+E"));
    EXPECT_EQ(tipped->toolTip(), QStringLiteral("Alpaca error"));
}

TEST_F(RetranslateWidgetTest, PopupTranslatorTurnsMenusInEveryLanguageAndDialogsOnlyOutsideEnglish)
{
    QObject host;
    installPopupMenuTranslator(&host);
    // Installing twice on the same object must leave a single translator child, so callers do not
    // have to keep track.
    installPopupMenuTranslator(&host);
    EXPECT_EQ(host.findChildren<PopupMenuTranslator*>().size(), 1);

    switchLanguage("en");
    QMenu menu;
    // The menu is built with German text while English is in force, so the translator has work to
    // do even in English.
    QAction* german = menu.addAction(QStringLiteral("Zeilen gruppieren"));
    installPopupMenuTranslator(&menu);
    // popup() shows the menu and returns, where exec() would block the test. The text must already
    // be right at that point, so the translation has to happen as the menu is shown.
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(german->text(), QStringLiteral("Group rows")) << "English in force still turns menus";
    menu.hide();

    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("Alpaca error"), &dialog);
    installPopupMenuTranslator(&dialog);
    dialog.show();
    EXPECT_EQ(label->text(), QStringLiteral("Alpaca error"));
    dialog.hide();

    switchLanguage("de");
    // The same dialog and menu are opened a second time after the switch. The translator was
    // installed only once on each, so it has to act on every opening and not just on the first.
    dialog.show();
    EXPECT_EQ(label->text(), QStringLiteral("Alpaca-Fehler"));
    dialog.hide();
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(german->text(), QStringLiteral("Zeilen gruppieren"));
    menu.hide();
}

} // namespace
} // namespace veltrane
