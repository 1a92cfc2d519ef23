/*
 * Checks how interface text, counted phrases and dates are put into the language in force, and how
 * that language is picked, stored and seeded. The language is taken from an environment variable,
 * then from the stored setting, then English, and the answer is kept for the run. A test therefore
 * writes the variable or the store first and calls detail::resetTranslationStateForTesting() after
 * it; runIn() does both for a stored language. setLanguage() and seedLanguageFrom() save behind
 * the caller, so waitForSettingsBehind() must come before the store is read. Phrases without a
 * translation go to a file named by a second variable, and the tests compare that file's whole
 * content.
 */
#include "ui/Translate.h"

#include "services/SettingsBehind.h"

#include "ui/PhraseTables.h"

#include "ScopedSettingsStore.h"
#include "StyleTestSupport.h"
#include "services/tests/LogTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace veltrane {
namespace {

using test::q;
using testing_support::ScopedEnv;

// Its presence marks an installation as launched before: the seeding test sets it and then expects
// no language to be stored. clearStore() removes it as well, or a later case would not count as a
// first launch.
constexpr const char* kEulaKey = "eula/acceptedVersion";

// Members are destroyed in reverse order: the two environment variables first, then the settings
// store, then the folder the store lives in. Keep temp_ declared first.
class TranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder for its settings and miss file.
        ASSERT_TRUE(temp_.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // QStandardPaths and a QSettings made without arguments build their locations from these
        // two names, so they are set before the store is opened.
        QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
        QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
        // A store of this test's own: test processes run side by side.
        settings_.emplace(temp_.filePath(QStringLiteral("config")));
        // Emptied before the reset, so that the first read of the new run finds no language and no
        // sign of an earlier launch.
        clearStore();
        detail::resetTranslationStateForTesting();
    }

    void TearDown() override
    {
        // The language kept for the run belongs to the process, not to the fixture. Without this,
        // a test that ended in German would hand German to the next one.
        clearStore();
        detail::resetTranslationStateForTesting();
    }

    static void clearStore()
    {
        testing_support::TestSettings settings;
        settings.remove(QLatin1String(kLanguageSettingKey));
        settings.remove(QLatin1String(kEulaKey));
        settings.sync();
    }

    // Starts a fresh run in `code`, as a user who picked it.
    static void runIn(const char* code)
    {
        // Writes the key directly instead of calling setLanguage(), which refuses unsupported
        // codes; that is how a test can run in "xx". The temporary settings object ends with this
        // statement, before the reset. The locale variable must be unset, since a supported value
        // there would beat the stored code.
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), q(code));
        detail::resetTranslationStateForTesting();
    }

    // Reads the store afresh at each call, unlike storedLanguage(), which keeps its first answer
    // for the run. An absent key and an empty value both give an empty string, so tests for
    // absence use contains().
    static QString storedSetting() { return testing_support::TestSettings().value(QLatin1String(kLanguageSettingKey)).toString(); }

    // Gives the path without creating the file, so its existence later shows that a miss was
    // written.
    QString missFile() const { return temp_.filePath(QStringLiteral("misses.txt")); }

    // A file that can't be opened gives a marker text, so a failed comparison tells a missing file
    // from an empty one. It is opened without QIODevice::Text, so line ends are compared as they
    // were written.
    static QString readAll(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<unreadable>");
        return QString::fromUtf8(file.readAll());
    }

    QTemporaryDir temp_;
    // An optional, because the store can start only in SetUp, once the folder is known to be
    // valid.
    std::optional<testing_support::ScopedSettingsStore> settings_; // ends before the folder goes
    // Both variables are unset for the length of a test. A supported language inherited from the
    // developer's shell would override the codes runIn() stores, and an inherited miss file would
    // break the checks that nothing is written.
    ScopedEnv locale_{kLocaleEnvVar, std::nullopt};
    ScopedEnv misses_{kMissFileEnvVar, std::nullopt};
};

TEST_F(TranslateTest, SupportedLanguagesInPickerOrder)
{
    const auto languages = supportedLanguages();
    // Fatal on purpose: the indexes 2 and 9 below would read past the end of a shorter list.
    ASSERT_EQ(languages.size(), 10u);
    QStringList codes;
    for (const SupportedLanguage& language : languages)
        codes << q(language.code);
    EXPECT_EQ(codes.join(u','), QStringLiteral("en,es,zh,ko,de,fr,ja,pt,it,ar"));
    EXPECT_EQ(q(languages[2].label), q("中文"));
    EXPECT_EQ(q(languages[9].label), q("العربية"));
}

// The variable counts if it holds an exact supported code; otherwise the stored value is used, and
// English when there is none. With "FR" in the variable and "de" stored, "FR" fails the exact
// match and the answer is "de". The stored value is handed back without a check, so callers of
// currentLanguage() can receive an unsupported code such as "xx".
TEST_F(TranslateTest, LanguageInForce)
{
    const struct {
        const char* name;
        const char* localeVariable;  // nullptr: unset
        const char* stored;          // nullptr: no key
        const char* expected;
    } cases[] = {
        {"variable beats stored", "fr", "de", "fr"},
        {"upper-case variable ignored", "FR", "de", "de"},
        {"unsupported variable ignored", "xx", nullptr, "en"},
        {"empty variable ignored", "", "ja", "ja"},
        {"stored value returned unchecked", nullptr, "xx", "xx"},
        {"nothing set", nullptr, nullptr, "en"},
    };
    for (const auto& c : cases) {
        const ScopedEnv locale(kLocaleEnvVar,
                               c.localeVariable ? std::optional<std::string>(c.localeVariable) : std::nullopt);
        // Each case needs an empty store: the "de" stored for the second case would otherwise
        // answer the third, which stores nothing and expects "en". The reset comes after the
        // write, because the language is read once per run.
        clearStore();
        if (c.stored != nullptr)
            testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), q(c.stored));
        detail::resetTranslationStateForTesting();
        EXPECT_EQ(currentLanguage(), q(c.expected)) << c.name;
    }
}

// currentLanguage() gives "xx" here, so the fallback has to happen in the lookup and in the date
// code: both must treat a language without a table as English.
TEST_F(TranslateTest, UnsupportedStoredLanguageGivesEnglishText)
{
    runIn("xx");
    EXPECT_EQ(translate(q("Flatten")), q("Flatten"));
    EXPECT_EQ(localizedDate(QDate(2024, 6, 30), q("MMM d")), q("Jun 30"));
}

// The first answer holds until the next reset. "fr" stays in force although the variable now says
// "de", so a change from outside can't leave a window half in one language and half in another.
TEST_F(TranslateTest, LocaleVariableAndStoreAreReadOncePerRun)
{
    const ScopedEnv locale(kLocaleEnvVar, "fr");
    EXPECT_EQ(currentLanguage(), q("fr"));
    qputenv(kLocaleEnvVar, "de");
    EXPECT_EQ(currentLanguage(), q("fr"));

    qunsetenv(kLocaleEnvVar);
    detail::resetTranslationStateForTesting();
    // An empty answer is kept like any other: this call finds nothing stored, and the "it" written
    // next goes unseen by the second call.
    EXPECT_EQ(storedLanguage(), QString());
    testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), q("it"));
    EXPECT_EQ(storedLanguage(), QString());
}

// Codes must match exactly: another case, a region tag or an empty string is ignored. A supported
// code changes the store and the language in force at once, with no reset between setLanguage()
// and translate().
TEST_F(TranslateTest, SetLanguageStoresOnlySupportedCodes)
{
    for (const char* ignored : {"zz", "DE", "", "zh-TW", "en-US"}) {
        setLanguage(q(ignored));
        // Waiting matters although nothing should be written: a wrong write still on its way would
        // arrive after the check and go unnoticed.
        waitForSettingsBehind();
        EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kLanguageSettingKey))) << ignored;
    }
    setLanguage(q("de"));
    waitForSettingsBehind();
    EXPECT_EQ(storedSetting(), q("de"));
    EXPECT_EQ(storedLanguage(), q("de"));
    EXPECT_EQ(translate(q("Flatten")), q("Glattstellen"));

    // A refused code leaves the earlier choice as it was, both in the store and in force.
    setLanguage(q("Fr"));
    waitForSettingsBehind();
    EXPECT_EQ(storedSetting(), q("de"));
    EXPECT_EQ(currentLanguage(), q("de"));

    // English is stored as "en" rather than by removing the key, so the choice stays on record,
    // and seeding leaves a store with a language key alone.
    setLanguage(q("en"));
    waitForSettingsBehind();
    EXPECT_EQ(storedSetting(), q("en"));
    EXPECT_EQ(translate(q("Flatten")), q("Flatten"));
}

// Arabic letters change shape with their neighbours, so the application font must allow shaping
// there, while Japanese gets the font strategy that skips it. Going back to Arabic at the end
// shows that the strategy is set again at each change, not just the first time.
TEST_F(TranslateTest, SetLanguageAllowsShapingOnlyForArabic)
{
    // Qt allows one application object per process. The test makes its own if none exists and
    // releases it on leaving; an object made by another test is used as it is.
    std::unique_ptr<QApplication> ownApp;
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");  // no display on the build machines
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
        // are static rather than locals of this block.
        static int argc = 1;
        static char name[] = "dorizar_ui_tests";
        static char* argv[] = {name, nullptr};
        ownApp = std::make_unique<QApplication>(argc, argv);
    }
    // A plain QCoreApplication has no application font to check, and a second application object
    // can't be made beside it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        GTEST_SKIP() << "another test holds a non-widget application object";

    setLanguage(q("ar"));
    EXPECT_EQ(QApplication::font().styleStrategy(), QFont::PreferDefault);
    setLanguage(q("ja"));
    EXPECT_EQ(QApplication::font().styleStrategy(), QFont::PreferNoShaping);
    setLanguage(q("ar"));
    EXPECT_EQ(QApplication::font().styleStrategy(), QFont::PreferDefault);
}

// Just the first system language decides. With "zh-Hant-TW" before "de-DE" the result is empty,
// not "de": the user's first language is unsupported, and the app stays English rather than take
// the second. An English first entry also stores nothing. A language key or the key of an earlier
// launch stops seeding altogether.
TEST_F(TranslateTest, SeedLanguageFromTheFirstSystemLanguageOnFirstLaunch)
{
    const struct {
        const char* name;
        QStringList uiLanguages;
        const char* presetKey;  // set before seeding, nullptr for a fresh store
        const char* expected;
        const char* storedAfter;  // nullptr: key absent
    } cases[] = {
        {"first entry supported", {"fr-FR", "de-DE"}, nullptr, "fr", "fr"},
        {"simplified Chinese", {"zh-Hans-CN"}, nullptr, "zh", "zh"},
        {"traditional Chinese first", {"zh-Hant-TW", "de-DE"}, nullptr, "", nullptr},
        {"English first", {"en-US", "de-DE"}, nullptr, "", nullptr},
        {"empty list", {}, nullptr, "", nullptr},
        {"language already chosen", {"fr-FR"}, kLanguageSettingKey, "", "it"},
        {"launched before", {"fr-FR"}, kEulaKey, "", nullptr},
    };
    for (const auto& c : cases) {
        clearStore();
        // The same value goes under either key. Under the language key it must still read "it"
        // afterwards, which shows that seeding did not overwrite a choice with "fr".
        if (c.presetKey != nullptr)
            testing_support::TestSettings().setValue(QLatin1String(c.presetKey), QStringLiteral("it"));
        detail::resetTranslationStateForTesting();
        EXPECT_EQ(detail::seedLanguageFrom(c.uiLanguages), q(c.expected)) << c.name;
        waitForSettingsBehind();
        // Opened after the wait, so it sees what seeding wrote. Absence is checked with
        // contains(), since storedSetting() would return the same empty string for a key stored
        // empty.
        testing_support::TestSettings settings;
        if (c.storedAfter == nullptr)
            EXPECT_FALSE(settings.contains(QLatin1String(kLanguageSettingKey))) << c.name;
        else
            EXPECT_EQ(storedSetting(), q(c.storedAfter)) << c.name;
    }
}

// Both '_' and '-' are accepted before the region. Plain "zh" and "zh_CN" give the Chinese table,
// while "zh_TW" and "zh-Hant" give nothing. English and unsupported locales both give an empty
// code, so a caller can't tell them apart by the result. isArabic() compares exactly, as
// setLanguage() does.
TEST_F(TranslateTest, LanguageCodeForLocale)
{
    const struct {
        const char* locale;
        const char* expected;
    } cases[] = {
        {"ar_EG", "ar"}, {"fr-CA", "fr"}, {"de", "de"},    {"it_IT", "it"},   {"ja-JP", "ja"},
        {"ko_KR", "ko"}, {"pt-BR", "pt"}, {"es_MX", "es"}, {"zh_CN", "zh"},   {"zh", "zh"},
        {"zh_TW", ""},   {"zh-Hant", ""}, {"en_US", ""},   {"ru_RU", ""},     {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(languageCodeForLocale(q(c.locale)), q(c.expected)) << c.locale;
    EXPECT_TRUE(isArabic(q("ar")));
    EXPECT_FALSE(isArabic(q("AR")));
}

// The lookup is case-sensitive: "group rows" is no row although "Group rows" is. translate()
// answers a miss with the text itself and translateOrEmpty() with an empty string, which lets a
// caller notice the miss. English has nothing to look up, so there translateOrEmpty() is empty
// even for a known phrase. Null text and a null pointer give an empty string.
TEST_F(TranslateTest, TranslateLooksUpTheLanguageInForce)
{
    runIn("de");
    EXPECT_EQ(translate(q("Group rows")), q("Zeilen gruppieren"));
    EXPECT_EQ(translateUtf8("Columns…"), q("Spalten…"));
    EXPECT_EQ(translate(q("group rows")), q("group rows"));
    EXPECT_EQ(translate(q("Not a phrase")), q("Not a phrase"));
    EXPECT_EQ(translate(QString()), QString());
    EXPECT_EQ(translateUtf8(nullptr), QString());
    EXPECT_EQ(translateOrEmpty(q("Group rows")), q("Zeilen gruppieren"));
    EXPECT_EQ(translateOrEmpty(q("Not a phrase")), QString());

    runIn("en");
    EXPECT_EQ(translate(q("Group rows")), q("Group rows"));
    EXPECT_EQ(translateOrEmpty(q("Group rows")), QString());
}

TEST_F(TranslateTest, TranslateOrKeepGivesTheTranslationElseTheTextAndRecordsNoMiss)
{
    // The variable is set so that a recorded miss would create the file; without it the check
    // after the loop would prove nothing.
    const ScopedEnv misses(kMissFileEnvVar, missFile().toStdString());
    struct Case {
        const char* language;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"de", "Group rows", "Zeilen gruppieren"},
        {"de", "Brent crude (data label)", "Brent crude (data label)"},
        {"de", "", ""},
        {"en", "Group rows", "Group rows"},
        {"xx", "Group rows", "Group rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        runIn(c.language);
        EXPECT_EQ(translateOrKeep(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected));
    }
    EXPECT_FALSE(QFile::exists(missFile())) << "a kept text is no miss";
}

// Each missed phrase is written once, in the order first met, one to a line. A line break inside a
// phrase is written as a backslash and an n, and a backslash is doubled, so the two can be told
// apart when read back. translateOrEmpty() and translateWithNumber() add nothing. The file is read
// while the run goes on, so a miss must be on disk when translate() returns.
TEST_F(TranslateTest, MissesAreWrittenOncePerRunOnOneLine)
{
    const ScopedEnv misses(kMissFileEnvVar, missFile().toStdString());
    runIn("de");
    translate(q("Not a phrase"));
    translate(q("Not a phrase"));
    translate(q("Zeilen gruppieren"));  // already German: no miss
    translate(q("Group rows"));         // a hit
    translate(QString());
    translateOrEmpty(q("Only asked, never recorded"));
    translateWithNumber(q("3 apples"));
    translate(q("line one\nline two"));
    translate(q("back\\slash"));
    EXPECT_EQ(readAll(missFile()), q("Not a phrase\nline one\\nline two\nback\\\\slash\n"));
}

// A text without a letter has no row to miss (the phrase census lists none for it); one
// letter makes it a text again.
TEST_F(TranslateTest, ATextWithoutALetterIsNoMiss)
{
    const ScopedEnv misses(kMissFileEnvVar, missFile().toStdString());
    runIn("de");
    for (const char* text : {"%1 - %2 %3 %4.", "%1 / %2", "12:30", "—", "+%1%"})
        EXPECT_EQ(translate(QString::fromUtf8(text)), QString::fromUtf8(text));
    // The file is compared whole, so this one line also shows that none of the texts in the loop
    // was recorded.
    translate(q("%1 lots"));
    EXPECT_EQ(readAll(missFile()), q("%1 lots\n"));
}

// A row that repeats the English (German writes "OK" as English does) is no translation:
// the phrase and its upper-case heading are recorded, and the miss census weighs them
// against the exemption file.
TEST_F(TranslateTest, ARowThatRepeatsTheEnglishIsStillAMiss)
{
    const ScopedEnv misses(kMissFileEnvVar, missFile().toStdString());
    runIn("de");
    // Guards the premise: if the German row for "OK" came to differ from the English, the test
    // stops here with a clear reason instead of failing on the miss file.
    ASSERT_TRUE(phrasesKeptAsIs(q("de")).contains(q("OK")));
    EXPECT_EQ(translate(q("OK")), q("OK"));
    EXPECT_EQ(translate(q("Group rows")), q("Zeilen gruppieren"));
    EXPECT_EQ(readAll(missFile()), q("OK\n"));
}

// Recording needs both a language other than English and the variable. Each half of the test
// leaves out one of the two.
TEST_F(TranslateTest, NoMissesInEnglishOrWithoutTheVariable)
{
    runIn("de");
    translate(q("Not a phrase"));
    EXPECT_FALSE(QFile::exists(missFile()));

    const ScopedEnv misses(kMissFileEnvVar, missFile().toStdString());
    runIn("en");
    translate(q("Not a phrase"));
    EXPECT_FALSE(QFile::exists(missFile()));
}

// QFile does not create folders, so the first attempt to open the miss file fails and translate()
// still returns its text. The phrase counts as dealt with for this run, so meeting it again writes
// nothing even though the folder now exists. A new phrase does try again, and its line is the
// file's first.
TEST_F(TranslateTest, UnopenableMissFileIsSkippedAndNotRetried)
{
    const QString folder = temp_.filePath(QStringLiteral("later"));
    const QString path = folder + QStringLiteral("/misses.txt");
    const ScopedEnv misses(kMissFileEnvVar, path.toStdString());
    runIn("de");
    EXPECT_EQ(translate(q("Not a phrase")), q("Not a phrase"));
    ASSERT_TRUE(QDir().mkpath(folder));
    translate(q("Not a phrase"));
    EXPECT_FALSE(QFile::exists(path));
    translate(q("Another miss"));
    EXPECT_EQ(readAll(path), q("Another miss\n"));
}

// The number is taken out, the rest is looked up as a template, and the number is put back as it
// was written: "1,234.5" is one number and keeps its English separators in German, and Arabic
// keeps the ASCII digits. Without a template or a number the text comes back unchanged, unless it
// is itself a phrase, as "Flatten" is.
TEST_F(TranslateTest, TranslateWithNumber)
{
    const struct {
        const char* name;
        const char* code;
        const char* text;
        const char* expected;
    } cases[] = {
        {"template fills", "de", "12 bars", "12 Bars"},
        {"grouped number kept whole", "de", "1,234.5 bars", "1,234.5 Bars"},
        {"number stays ASCII in Arabic", "ar", "250 bars", "250 شمعة"},
        {"whole phrase first", "de", "Flatten", "Glattstellen"},
        {"no template", "de", "3 apples", "3 apples"},
        {"no number", "de", "some bars", "some bars"},
        {"English", "en", "12 bars", "12 bars"},
    };
    for (const auto& c : cases) {
        runIn(c.code);
        EXPECT_EQ(translateWithNumber(q(c.text)), q(c.expected)) << c.name;
    }
}

// The separator is an em dash with a space on each side. A template for the whole pair goes before
// joining the translated halves, and a half without a row stays as it is: "Unknown — Flatten"
// becomes "Unknown — Glattstellen".
TEST_F(TranslateTest, TranslateDashPair)
{
    const struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"template with raw detail", "Alpaca error — 429 Too Many Requests", "Alpaca-Fehler — 429 Too Many Requests"},
        {"template with translated detail", "Alpaca error — Flatten", "Alpaca-Fehler — Glattstellen"},
        {"halves joined", "Group rows — Flatten", "Zeilen gruppieren — Glattstellen"},
        {"unknown left half kept", "Unknown — Flatten", "Unknown — Glattstellen"},
        {"plain hyphen is no separator", "Group rows - Flatten", "Group rows - Flatten"},
        {"whole phrase", "Flatten", "Glattstellen"},
    };
    runIn("de");
    for (const auto& c : cases)
        EXPECT_EQ(translateDashPair(q(c.text)), q(c.expected)) << c.name;

    // The Chinese template words the error differently from the bare "Alpaca error".
    runIn("zh");
    EXPECT_EQ(translateDashPair(q("Alpaca error — 429")), q("Alpaca 报错 — 429"));
    EXPECT_EQ(translateDashPair(q("Alpaca error")), q("Alpaca 错误"));
}

// The second argument is the key and the first is the phrase to show. English shows the phrase, so
// the key's bracketed note stays off the screen. In another language a row found under the key
// wins, which is why "Unused" comes back as the translation of "Group rows".
TEST_F(TranslateTest, TranslateKeyedFallsBackToThePhrase)
{
    runIn("en");
    EXPECT_EQ(translateKeyed(q("Flatten"), q("Flatten (position)")), q("Flatten"));
    runIn("de");
    EXPECT_EQ(translateKeyed(q("Flatten"), q("Flatten (position)")), q("Glattstellen"));
    EXPECT_EQ(translateKeyed(q("Unused"), q("Group rows")), q("Zeilen gruppieren"));
}

// Each language's number forms over the counts where they part: French and Portuguese take 0
// as one, Arabic's last two digits decide past a hundred (102 is no dual, 103 a few).
TEST_F(TranslateTest, EachLanguageGivesACountItsNumberForm)
{
    using F = PluralForm;
    // In Arabic 0, 1 and 2 have forms of their own. Beyond them the last two digits decide: 3 to
    // 10 take Few, 11 to 99 Many, and 00 to 02 Other. So 111 ends in 11 and is Many, and 1000 ends
    // in 00 and is Other. A negative count is read without its sign: -3 is Few.
    const struct {
        const char* code;
        qint64 count;
        PluralForm form;
    } cases[] = {
        {"en", 0, F::Other}, {"en", 1, F::One},    {"en", 2, F::Other},  {"de", 0, F::Other},
        {"de", 1, F::One},   {"es", 1, F::One},    {"it", 21, F::Other}, {"fr", 0, F::One},
        {"fr", 1, F::One},   {"fr", 2, F::Other},  {"pt", 0, F::One},    {"pt", 2, F::Other},
        {"ja", 1, F::Other}, {"ko", 1, F::Other},  {"zh", 1, F::Other},  {"ar", 0, F::Zero},
        {"ar", 1, F::One},   {"ar", 2, F::Two},    {"ar", 3, F::Few},    {"ar", 10, F::Few},
        {"ar", 11, F::Many}, {"ar", 29, F::Many},  {"ar", 99, F::Many},  {"ar", 100, F::Other},
        {"ar", 101, F::Other}, {"ar", 102, F::Other}, {"ar", 103, F::Few}, {"ar", 111, F::Many},
        {"ar", 1000, F::Other}, {"ar", -3, F::Few},
    };
    // Cast to int so that a failure prints the form as a number.
    for (const auto& c : cases)
        EXPECT_EQ(int(pluralForm(q(c.code), c.count)), int(c.form)) << c.code << " " << c.count;
}

// A counted phrase reads in the number form of its count, through the tables' rows: 29
// speeches take the Arabic singular's accusative, not the plural of 3 to 10.
TEST_F(TranslateTest, ACountedPhraseTakesTheRowOfItsNumberForm)
{
    // 105 ends in 05 and takes the Arabic row of 3 to 10; 129 ends in 29 and takes the row of 11
    // to 99. The rows for 1 and 2 hold no placeholder, because the word itself states the count,
    // so no digit may be added to them.
    const struct {
        const char* code;
        qint64 count;
        const char* shown;
    } cases[] = {
        {"en", 1, "1 speech"},       {"en", 0, "0 speeches"},      {"en", 29, "29 speeches"},
        {"de", 1, "1 Rede"},         {"de", 29, "29 Reden"},       {"es", 1, "1 discurso"},
        {"it", 2, "2 discorsi"},     {"pt", 0, "0 discurso"},      {"ja", 1, "講演 1 件"},
        {"ar", 0, "0 خطاب"},         {"ar", 1, "خطاب واحد"},       {"ar", 2, "خطابان"},
        {"ar", 3, "3 خطابات"},       {"ar", 10, "10 خطابات"},      {"ar", 11, "11 خطابًا"},
        {"ar", 29, "29 خطابًا"},     {"ar", 100, "100 خطاب"},      {"ar", 102, "102 خطاب"},
        {"ar", 105, "105 خطابات"},   {"ar", 129, "129 خطابًا"},
    };
    for (const auto& c : cases) {
        runIn(c.code);
        EXPECT_EQ(translateCount(q("%1 speech"), q("%1 speeches"), c.count), q(c.shown)) << c.code << " " << c.count;
    }
    // A language whose one form is the singular's row, and French, whose zero is one too.
    runIn("fr");
    EXPECT_EQ(translateCount(q("%1 tick"), q("%1 ticks"), 0), q("0 tick"));
    runIn("ar");
    EXPECT_EQ(translateCount(q("%1 scratch"), q("%1 scratches"), 29), q("29 تعادلًا"));
    // A form's row is no English the walks could put back on screen.
    EXPECT_TRUE(englishFor(q("خطابان")).isEmpty());
    EXPECT_TRUE(englishOfShownText(q("خطابان")).isEmpty());
}

// A count that is not the first placeholder takes its form from the whole, and Arabic's one
// and two forms say the whole in the word while the part keeps its place.
TEST_F(TranslateTest, ACountOfAWholeTakesItsFormAndEachOtherValueKeepsItsPlace)
{
    // Passed as both singular and plural, since the English wording is the same for every count.
    const QString carried = q("%1 of %2 trades carry a playbook setup.");
    const struct {
        const char* code;
        qint64 whole;
        const char* shown;
    } cases[] = {
        {"en", 1, "1 of 1 trades carry a playbook setup."},
        {"de", 1, "1 von 1 Trade trägt ein Playbook-Setup."},
        {"de", 11, "1 von 11 Trades tragen ein Playbook-Setup."},
        {"ar", 1, "1 من صفقة واحدة تحمل إعدادًا من دليل اللعب."},
        {"ar", 2, "1 من صفقتين تحملان إعدادًا من دليل اللعب."},
        {"ar", 3, "1 من 3 صفقات تحمل إعدادًا من دليل اللعب."},
        {"ar", 11, "1 من 11 صفقةً تحمل إعدادًا من دليل اللعب."},
        {"ar", 100, "1 من 100 صفقة تحمل إعدادًا من دليل اللعب."},
    };
    for (const auto& c : cases) {
        runIn(c.code);
        // The whole picks the form, and the list fills the placeholders by position: the part is
        // %1 and the whole %2. For Arabic with a whole of 2 the form has no %2, so the second
        // value goes unused while "1" still lands in its place.
        EXPECT_EQ(translateCountFilled(carried, carried, c.whole, {q("1"), QString::number(c.whole)}), q(c.shown))
            << c.code << " " << c.whole;
    }
    // A value holding a placeholder is not filled again, whichever placeholders the form holds.
    runIn("ar");
    // The file name holds "%2" itself. Filling one placeholder after the other would turn
    // "a%2.csv" into "a2.csv", so the values have to go in together.
    EXPECT_EQ(translateCountFilled(q("%1  (%2 rows)"), q("%1  (%2 rows)"), 2, {q("a%2.csv"), q("2")}), q("a%2.csv  (صفان)"));
}

// A heading in capitals is found through the phrase it was made from, and the translation is put
// in capitals too: "ROWS BY GROUP" leads to "Group rows" and on to "ZEILEN GRUPPIEREN". The miss
// before registration does not stick. An alias of an unknown phrase, of itself or with an empty
// name gives no translation and does no harm to other lookups.
TEST_F(TranslateTest, CaseFoldedAliases)
{
    runIn("de");
    EXPECT_EQ(translate(q("ROWS BY GROUP")), q("ROWS BY GROUP"));
    registerCaseFoldedAlias(q("ROWS BY GROUP"), q("Group rows"));
    registerCaseFoldedAlias(q("ORPHAN TITLE"), q("Not a phrase"));
    registerCaseFoldedAlias(q("ROWS"), q("ROWS"));
    registerCaseFoldedAlias(QString(), q("Flatten"));
    EXPECT_EQ(translate(q("ROWS BY GROUP")), q("ZEILEN GRUPPIEREN"));
    EXPECT_EQ(translateOrEmpty(q("ORPHAN TITLE")), QString());
    EXPECT_EQ(translate(q("ROWS")), q("ROWS"));
    EXPECT_EQ(translate(q("FLATTEN")), q("GLATTSTELLEN"));  // the table's own upper-case form

    // Registering a heading again replaces its phrase, so the last registration counts.
    registerCaseFoldedAlias(q("ROWS BY GROUP"), q("Flatten"));
    EXPECT_EQ(translate(q("ROWS BY GROUP")), q("GLATTSTELLEN"));
}

// No language is set here, so the search does not depend on the one in force: German, Chinese and
// "Compra" are all traced back. A text that is already English gives an empty string, which tells
// the caller that there is nothing to undo.
TEST_F(TranslateTest, EnglishForReversesAnyLanguage)
{
    EXPECT_EQ(englishFor(q("Zeilen gruppieren")), q("Group rows"));
    EXPECT_EQ(englishFor(q("交易(&T)")), q("&Zorevav"));
    EXPECT_EQ(englishFor(q("Compra")), q("Buy"));
    EXPECT_EQ(englishFor(q("Group rows")), QString());
    EXPECT_EQ(englishFor(QString()), QString());
}

// The format is given in its English form and stands for a layout: "MMM d" becomes day before
// month in German, and month and day with their signs in Chinese.
TEST_F(TranslateTest, LocalizedDates)
{
    const QDate date(2024, 6, 30);
    const QDateTime instant(date, QTime(14, 5), Qt::UTC);

    runIn("en");
    EXPECT_EQ(localizedDate(date, q("MMM d")), q("Jun 30"));
    runIn("zh");
    EXPECT_EQ(localizedDate(date, q("MMM d")), q("6月30日"));
    EXPECT_EQ(localizedDateTime(instant, q("MMM d, yyyy")), q("2024年6月30日"));
    runIn("de");
    // The short month name comes from Qt's locale data, so it is taken from QLocale instead of
    // being spelled out. The next line fixes the part this code decides: the day first, with its
    // full stop.
    EXPECT_EQ(localizedDate(date, q("MMM d")), QLocale(q("de")).toString(date, q("d. MMM")));
    EXPECT_TRUE(localizedDate(date, q("MMM d")).startsWith(q("30. ")));
}

TEST_F(TranslateTest, DateFormatterWritesWhatLocalizedDateWritesInEveryLanguage)
{
    const QDate dates[] = {QDate(2024, 6, 30), QDate(1999, 1, 1), QDate(2031, 12, 9)};
    for (const char* language : {"en", "de", "zh", "ar"}) {
        runIn(language);
        for (const char* format : {"MMM d", "MMM yyyy", "MMM d, yyyy"}) {
            // Made after runIn(), so that it works in this round's language. One formatter writes
            // all the dates, which shows that nothing of one date is carried into the next.
            const LocalizedDateFormatter formatter(q(format));
            for (const QDate& date : dates)
                EXPECT_EQ(formatter(date), localizedDate(date, q(format))) << language << " " << format;
        }
    }
}

TEST_F(TranslateTest, ArabicDatesUseAsciiDigits)
{
    const QDate date(2024, 6, 30);
    const QString native = QLocale(q("ar")).toString(date, q("d MMM yyyy"));
    // Guards the premise: if Qt's Arabic locale wrote ASCII digits itself, the checks below would
    // pass without any conversion.
    ASSERT_FALSE(native.contains(q("30"))) << "the Arabic locale is expected to write native digits";

    runIn("ar");
    const QString shown = localizedDate(date, q("MMM d, yyyy"));
    EXPECT_TRUE(shown.startsWith(q("30 "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(q(" 2024"))) << shown.toStdString();
    EXPECT_EQ(shown, toLatinDigits(native));
}

// Conversion goes by a character's decimal digit value, whatever its script. The superscript two
// is not a decimal digit and stays. The two digits outside the basic plane take two QChars each,
// so the text must be read by code point: four QChars go in and "09" comes out.
TEST_F(TranslateTest, ToLatinDigits)
{
    const struct {
        const char* name;
        QString text;
        QString expected;
    } cases[] = {
        {"Arabic-Indic", q("٣٠ يونيو"), q("30 يونيو")},
        {"Extended Arabic-Indic", q("۱۲:۰۵"), q("12:05")},
        {"Devanagari", q("२०२४"), q("2024")},
        {"outside the basic plane", QString::fromUcs4(U"\U0001D7D8\U0001D7E1"), q("09")},
        {"superscript is no decimal digit", q("m²"), q("m²")},
        {"ASCII and CJK untouched", q("2024年6月"), q("2024年6月")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toLatinDigits(c.text), c.expected) << c.name;
}

// The label needs "[ " before and " ]" after, with at least one character between them. "[  ]" has
// both but nothing inside; in "[ ]" one space would have to serve both ends. On refusal the output
// string stays empty.
TEST_F(TranslateTest, UnwrapBracketLabel)
{
    const struct {
        const char* text;
        bool expected;
        const char* inner;
    } cases[] = {
        {"[ SAVE ]", true, "SAVE"}, {"[ a ]", true, "a"},     {"[  ]", false, ""},
        {"[ ]", false, ""},         {"[SAVE]", false, ""},    {"SAVE", false, ""},
        {"[ SAVE", false, ""},      {"", false, ""},
    };
    for (const auto& c : cases) {
        QString inner;
        EXPECT_EQ(unwrapBracketLabel(q(c.text), &inner), c.expected) << c.text;
        EXPECT_EQ(inner, q(c.inner)) << c.text;
    }
    // The output pointer may be left out by a caller that just wants to know whether the text is
    // such a label.
    EXPECT_TRUE(unwrapBracketLabel(q("[ SAVE ]")));
}

}  // namespace
}  // namespace veltrane
