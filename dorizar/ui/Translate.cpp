/*
 * Turns English phrases into the current language by looking them up in per-language phrase
 * tables, and falls back to the English when no row is found. The language comes from an
 * environment variable, then the stored setting, then English, and lookups ask for it afresh, so a
 * change takes effect on the next call. Variants build on the same lookup for texts with a number,
 * a dash, a second sense, a count or a date, and reverse tables lead from a shown text back to its
 * English. Environment and settings reads, aliases and recorded misses sit in one unlocked state
 * object, so aliases have to be registered before the texts that rely on them are looked up.
 */
#include "ui/Translate.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <array>
#include <optional>
#include "services/PlaceholderFill.h"
#include "services/SettingsBehind.h"
#include "services/TraderText.h"

namespace veltrane {

namespace {

// The order matters beyond display: the reverse table is filled in this order, so a translation
// shared by two languages keeps the English of the earlier one.
constexpr std::array<SupportedLanguage, 10> kSupportedLanguages{{
    {"en", "EN"},
    {"es", "ES"},
    {"zh", "中文"},
    {"ko", "한국어"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"ja", "日本語"},
    {"pt", "Português"},
    {"it", "Italiano"},
    {"ar", "العربية"},
}};

// Its mere presence in the settings stops the language from being seeded from the system; the
// value is not read here.
constexpr const char* kEulaAcceptedVersionKey = "eula/acceptedVersion";
constexpr QStringView kDashSeparator = u" \u2014 ";
constexpr QStringView kNumberSlot = u"%1";

// Once-per-run reads and the GUI thread's lookup side tables.
struct TranslationState {
    // An unset optional means not read yet, while an empty string means read and found empty, so
    // an absent variable is not queried again.
    std::optional<QString> localeVariable;
    std::optional<QString> stored;
    std::optional<bool> missFileWanted;
    QSet<QString> missed;
    // Maps a display string to the English phrase whose row translates it.
    QHash<QString, QString> aliases;
    // Keyed by table address, so a table must stay in place and unchanged once its set is built.
    QHash<const PhraseTable*, QSet<QString>> translationSets;
};

TranslationState& state()
{
    // A function-local static is built on first use, so calls made during another file's static
    // initialisation find it ready.
    static TranslationState instance;
    return instance;
}

bool isSupported(const QString& code)
{
    for (const SupportedLanguage& language : kSupportedLanguages) {
        if (code == QLatin1String(language.code))
            return true;
    }
    return false;
}

const QString& localeVariable()
{
    // The reference points into the state object; don't hold it across
    // resetTranslationStateForTesting, which destroys the string.
    std::optional<QString>& value = state().localeVariable;
    if (!value)
        value = qEnvironmentVariable(kLocaleEnvVar);
    return *value;
}

bool missFileWanted()
{
    std::optional<bool>& wanted = state().missFileWanted;
    if (!wanted)
        wanted = !qEnvironmentVariable(kMissFileEnvVar).isEmpty();
    return *wanted;
}

// A text that was translated already passes through as no miss.
const QSet<QString>& translationsOf(const PhraseTable& table)
{
    auto& sets = state().translationSets;
    auto it = sets.find(&table);
    if (it == sets.end()) {
        const QList<QString> values = table.values();
        it = sets.insert(&table, QSet<QString>(values.cbegin(), values.cend()));
    }
    return *it;
}

// Steps shared by translate and translateOrEmpty; a null string when nothing is found.
QString lookUp(const PhraseTable& table, const QString& phrase)
{
    // A row that exists ends the search even if its value is empty; the alias path is tried only
    // when the phrase has no row at all.
    const auto hit = table.constFind(phrase);
    if (hit != table.cend())
        return *hit;
    return translateCaseFolded(table, phrase);
}

// Arabic needs shaping; every other language draws faster without it.
void applyFontStrategyForLanguage()
{
    // Without a QApplication (a console tool or a test) there is no application font to change.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    const QFont::StyleStrategy wanted =
        isArabic(currentLanguage()) ? QFont::PreferDefault : QFont::PreferNoShaping;
    QFont font = QApplication::font();
    // Setting the application font makes widgets recompute their fonts and layout, so an unchanged
    // strategy stops here.
    if (font.styleStrategy() == wanted)
        return;
    font.setStyleStrategy(wanted);
    QApplication::setFont(font);
}

// The keys a count's number forms are looked up under, after the plural: "%1 speeches (two)".
constexpr const char* kCountFormKeys[] = {" (zero)", " (one)", " (two)", " (few)", " (many)", ""};

// A count's form row ("خطابان") stands for no English a window shows.
bool isCountFormKey(const QString& key)
{
    // Both the percent sign and the suffix are required: "%1 speeches (two)" is a form key, while
    // a plain label that happens to end in "(one)" still counts as English.
    static const QRegularExpression form(QStringLiteral(" \\((zero|one|two|few|many)\\)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return key.contains(u'%') && form.match(key).hasMatch();
}

// Translation -> English over all nine tables; the first language and entry met wins.
// Each translation of the table to its English, where no earlier row claimed it.
void addReverseRows(const PhraseTable& table, QHash<QString, QString>& reverse)
{
    // Rows already in the map are never overwritten, so the caller decides precedence by the order
    // in which it passes tables.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!reverse.contains(it.value()) && !isCountFormKey(it.key()))
            reverse.insert(it.value(), it.key());
    }
}

QHash<QString, QString> buildEnglishReverseTable()
{
    QHash<QString, QString> reverse;
    for (const SupportedLanguage& language : kSupportedLanguages) {
        if (const PhraseTable* table = phraseTable(QLatin1String(language.code)))
            addReverseRows(*table, reverse);
    }
    return reverse;
}

QString escapeMissLine(const QString& phrase)
{
    // Backslashes are doubled first; done second, that step would also double the one in each "\n"
    // just written. The result keeps a phrase on one line and can be undone without ambiguity.
    QString line = phrase;
    line.replace(u'\\', QStringLiteral("\\\\"));
    line.replace(u'\n', QStringLiteral("\\n"));
    return line;
}

// A format that is itself a phrase ("MMM d"), a locale of the language and ASCII digits.
template <typename Value>
QString formatForLanguage(const Value& value, const QString& format)
{
    // English uses the format as given. For other languages the format is looked up as a phrase,
    // so a row can reorder day and month, and the locale supplies the month and day names.
    const QString language = currentLanguage();
    if (language == QLatin1String("en"))
        return value.toString(format);
    return toLatinDigits(QLocale(language).toString(value, translate(format)));
}

}  // namespace

std::span<const SupportedLanguage> supportedLanguages()
{
    return kSupportedLanguages;
}

QString currentLanguage()
{
    // An unsupported or empty override is ignored and the stored setting decides.
    const QString& forced = localeVariable();
    if (!forced.isEmpty() && isSupported(forced))
        return forced;
    const QString stored = storedLanguage();
    if (!stored.isEmpty())
        return stored;
    return QStringLiteral("en");
}

QString storedLanguage()
{
    // Read once and then kept, so a change to the setting that bypasses setLanguage is not seen
    // during this run.
    std::optional<QString>& stored = state().stored;
    if (!stored)
        stored = settingValue(QLatin1String(kLanguageSettingKey)).toString();
    return *stored;
}

void setLanguage(const QString& code)
{
    if (!isSupported(code))
        return;
    // The cached value must change before the font step, which reads currentLanguage. While a
    // supported override is set in the environment, the choice is stored but currentLanguage still
    // returns the override. Texts already on screen are not refreshed here.
    state().stored = code;
    writeSettingBehind(QLatin1String(kLanguageSettingKey), code);
    applyFontStrategyForLanguage();
}

QString seedLanguageFromSystem()
{
    return detail::seedLanguageFrom(QLocale::system().uiLanguages());
}

QString languageCodeForLocale(const QString& localeName)
{
    if (localeName.isEmpty())
        return {};
    // Region is dropped, so "de-CH" gives "de". A name QLocale can't recognise becomes the C
    // locale and ends in the default branch, as does English; both return an empty string.
    const QLocale locale(localeName);
    switch (locale.language()) {
    case QLocale::Arabic: return QStringLiteral("ar");
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Italian: return QStringLiteral("it");
    case QLocale::Japanese: return QStringLiteral("ja");
    case QLocale::Korean: return QStringLiteral("ko");
    case QLocale::Portuguese: return QStringLiteral("pt");
    case QLocale::Spanish: return QStringLiteral("es");
    case QLocale::Chinese:
        // The Chinese table is simplified script; traditional locales stay in English.
        return locale.script() == QLocale::SimplifiedHanScript ? QStringLiteral("zh") : QString();
    default: return {};
    }
}

bool isArabic(const QString& code)
{
    return code == QLatin1String("ar");
}

namespace {
// A text without a letter (placeholders, digits, marks) reads the same in every language:
// the phrase census lists no row for it, so it is no miss either.
bool hasLetter(const QString& phrase)
{
    return std::any_of(phrase.cbegin(), phrase.cend(), [](QChar c) { return c.isLetter(); });
}
} // namespace

QString translate(const QString& phrase)
{
    // A language without a table gets the phrase back unchanged and records no miss.
    const PhraseTable* table = phraseTable(currentLanguage());
    if (table == nullptr)
        return phrase;
    // An empty translation is treated like a missing one, so a blank row shows the English rather
    // than nothing.
    const QString found = lookUp(*table, phrase);
    if (!found.isEmpty())
        return found;
    // A row that only repeats the English is no translation: the miss census weighs it
    // against the exemption file like any other miss.
    if (hasLetter(phrase) && missFileWanted() && !translationsOf(*table).contains(phrase))
        recordTranslationMiss(phrase);
    return phrase;
}

QString translateUtf8(const char* phrase)
{
    return translate(QString::fromUtf8(phrase));
}

QString translateOrEmpty(const QString& phrase)
{
    // Unlike translate, this records no miss, which lets callers probe for optional rows and
    // patterns before settling on a fallback.
    const PhraseTable* table = phraseTable(currentLanguage());
    if (table == nullptr)
        return {};
    return lookUp(*table, phrase);
}

QString translateOrKeep(const QString& phrase)
{
    const QString translated = translateOrEmpty(phrase);
    return translated.isEmpty() ? phrase : translated;
}

QString translateWithNumber(const QString& text)
{
    // A row for the exact text wins over the pattern, so a particular number can have its own
    // wording.
    const QString whole = translateOrEmpty(text);
    if (!whole.isEmpty())
        return whole;
    // Takes the first run of digits with its commas and dots as one number: "reply larger than 64
    // MiB" is looked up as "reply larger than %1 MiB", and "1,250.5" stays whole. Later numbers
    // remain literal in the pattern.
    static const QRegularExpression number(QStringLiteral("\\d[\\d,.]*"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return text;
    QString pattern = text;
    pattern.replace(match.capturedStart(), match.capturedLength(), kNumberSlot.toString());
    QString translated = translateOrEmpty(pattern);
    if (translated.isEmpty())
        return text;
    // The number goes back exactly as it was written, with its original separators.
    return translated.replace(kNumberSlot.toString(), match.captured());
}

QString translateDashPair(const QString& text)
{
    const QString whole = translateOrEmpty(text);
    if (!whole.isEmpty())
        return whole;
    const QString separator = kDashSeparator.toString();
    // Splits at the first separator; further dashes stay in the right part.
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return text;
    const QString left = text.left(at);
    // The right side is often a reason with a size in it ("reply larger than 64 MiB").
    const QString right = translateWithNumber(text.mid(at + separator.size()));
    // A row for the left part with an open slot, "left — %1", is preferred because it lets the
    // language place the reason itself. Without one, the halves are translated separately and
    // joined by the same dash, and a half with no row stays in English.
    QString pattern = translateOrEmpty(left + separator + kNumberSlot.toString());
    if (!pattern.isEmpty())
        return pattern.replace(kNumberSlot.toString(), right);
    const QString leftTranslated = translateOrEmpty(left);
    return (leftTranslated.isEmpty() ? left : leftTranslated) + separator + right;
}

QString translateKeyed(const QString& text, const QString& senseKey)
{
    // English returns early because the sense key is a lookup key, not a text to show.
    if (currentLanguage() == QLatin1String("en"))
        return text;
    const QString keyed = translateOrEmpty(senseKey);
    if (!keyed.isEmpty())
        return keyed;
    // The fallback is the plain text's row, so a miss is recorded under the text and not under the
    // sense key.
    return translate(text);
}

QString shortAge(qint64 count, char unit)
{
    // For a count of 5 and unit 'm' the key is "%1m (age)", which keeps the age apart from other
    // uses of "%1m"; in English the result is "5m".
    const QString english = QStringLiteral("%1") + QLatin1Char(unit);
    return translateKeyed(english, english + QStringLiteral(" (age)")).arg(count);
}

PluralForm pluralForm(const QString& code, qint64 count)
{
    // The sign doesn't affect the form: -1 takes the same form as 1.
    const qint64 n = count < 0 ? -count : count;
    if (code == QLatin1String("ar")) {
        // Arabic goes by the last two digits once past two: 103 gives 3 and is Few, 111 gives 11
        // and is Many, while 100, 101 and 102 give 0, 1 and 2 and are Other.
        const qint64 lastTwo = n % 100;
        return n == 0               ? PluralForm::Zero
               : n == 1             ? PluralForm::One
               : n == 2             ? PluralForm::Two
               : lastTwo >= 3 && lastTwo <= 10 ? PluralForm::Few
               : lastTwo >= 11      ? PluralForm::Many
                                    : PluralForm::Other;
    }
    if (code == QLatin1String("ja") || code == QLatin1String("ko") || code == QLatin1String("zh"))
        return PluralForm::Other;
    // Zero takes the singular here, unlike in the languages handled by the last line.
    if (code == QLatin1String("fr") || code == QLatin1String("pt"))
        return n <= 1 ? PluralForm::One : PluralForm::Other;
    return n == 1 ? PluralForm::One : PluralForm::Other;
}

QString countedForm(const QString& singular, const QString& plural, qint64 count, const QString& pluralKey)
{
    // Returns the text with its placeholders unfilled. For Arabic and a count of 2, the key "%1
    // speeches" is looked up as "%1 speeches (two)"; if that row is missing, or the form is Other,
    // the plural's own row is used. A One form without a row falls back to the translated
    // singular. The form number indexes kCountFormKeys, so the order of PluralForm and of that
    // array must stay in step.
    const QString language = currentLanguage();
    const PluralForm form = pluralForm(language, count);
    const QString key = pluralKey.isEmpty() ? plural : pluralKey;
    QString text;
    if (language == QLatin1String("en"))
        text = form == PluralForm::One ? singular : plural;
    else if (form != PluralForm::Other)
        text = translateOrEmpty(key + QLatin1String(kCountFormKeys[int(form)]));
    if (text.isEmpty())
        text = form == PluralForm::One ? translate(singular) : translateKeyed(plural, key);
    return text;
}

QString translateCount(const QString& singular, const QString& plural, qint64 count, const QString& pluralKey)
{
    // The one and two forms of some languages say the number in the word (خطابان).
    return fillPlaceholders(countedForm(singular, plural, count, pluralKey), {QString::number(count)});
}

QString translateCountFilled(const QString& singular, const QString& plural, qint64 count, const QStringList& values,
                             const QString& pluralKey)
{
    // Here count only selects the form; the caller supplies what is shown, including the number
    // itself if the text needs it.
    return fillPlaceholders(countedForm(singular, plural, count, pluralKey), values);
}

namespace {
// The counted texts the broker session and the services hand up read their forms from the tables.
[[maybe_unused]] const bool kCountedFormsHandedDown = (setCountedFormReader(&countedForm), true);
} // namespace

QString translateCounted(const QString& text, qint64 count)
{
    // For texts with a single English wording: both forms are the same in English, but other
    // languages can still have rows per number form.
    return translateCount(text, text, count);
}

void registerCaseFoldedAlias(const QString& displayString, const QString& englishPhrase)
{
    // An alias to itself would add nothing, since lookUp has already tried the exact phrase.
    // Registering a display string again replaces its earlier phrase.
    if (displayString.isEmpty() || englishPhrase.isEmpty() || displayString == englishPhrase)
        return;
    state().aliases.insert(displayString, englishPhrase);
}

QString translateCaseFolded(const PhraseTable& table, const QString& displayString)
{
    // With "OPEN ORDERS" registered for "Open orders", the row of "Open orders" is found and its
    // translation put in upper case. Aliases are not chained: the English phrase must itself be a
    // row of the table.
    const auto& aliases = state().aliases;
    const auto alias = aliases.constFind(displayString);
    if (alias == aliases.cend())
        return {};
    const auto translation = table.constFind(*alias);
    if (translation == table.cend())
        return {};
    return translation->toUpper();
}

QString englishFor(const QString& translated)
{
    // Built on the first call from all the tables and kept for the rest of the process; a text
    // that is no translation gives an empty string.
    static const QHash<QString, QString> reverse = buildEnglishReverseTable();
    return reverse.value(translated);
}

QString englishOfShownText(const QString& shown)
{
    // The current language's own rows come first, because the same word can translate different
    // English phrases in two languages and the shared reverse table keeps just one of them.
    const QString language = currentLanguage();
    const PhraseTable* table = phraseTable(language);
    if (table == nullptr)
        return englishFor(shown);
    static QHash<QString, QHash<QString, QString>> reverseByLanguage;
    auto own = reverseByLanguage.find(language);
    if (own == reverseByLanguage.end()) {
        QHash<QString, QString> reverse;
        addReverseRows(*table, reverse);
        own = reverseByLanguage.insert(language, reverse);
    }
    const QString english = own->value(shown);
    if (!english.isEmpty())
        return english;
    // A shown text can be English already, for instance a key looked up while another language was
    // active; it is then its own answer.
    if (table->contains(shown))
        return shown;
    // Last resort for text left over from another language, such as a label drawn before a switch.
    return englishFor(shown);
}

void recordTranslationMiss(const QString& phrase)
{
    // Each phrase is handled once per run. It is marked before the file is opened, so a failed
    // open is not retried for that phrase.
    QSet<QString>& missed = state().missed;
    if (missed.contains(phrase))
        return;
    missed.insert(phrase);
    const QString path = qEnvironmentVariable(kMissFileEnvVar);
    if (path.isEmpty())
        return;
    // Append mode keeps the lines of earlier runs, so the file can hold the same phrase more than
    // once across runs.
    QFile file(path);
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write(escapeMissLine(phrase).toUtf8() + '\n');
}

QString localizedDate(const QDate& date, const QString& format)
{
    return formatForLanguage(date, format);
}

LocalizedDateFormatter::LocalizedDateFormatter(const QString& format)
{
    // The language is fixed at construction, so a formatter kept across setLanguage goes on in the
    // old one. In exchange, formatting many dates costs one format lookup and one locale.
    const QString language = currentLanguage();
    if (language == QLatin1String("en")) {
        format_ = format;
        return;
    }
    format_ = translate(format);
    locale_.emplace(language);
}

QString LocalizedDateFormatter::operator()(const QDate& date) const
{
    // An empty locale_ marks the English case, where format_ is the untranslated format.
    if (!locale_)
        return date.toString(format_);
    return toLatinDigits(locale_->toString(date, format_));
}

QString localizedDateTime(const QDateTime& dateTime, const QString& format)
{
    return formatForLanguage(dateTime, format);
}

QString toLatinDigits(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Some decimal digits lie outside the 16-bit range and take two units, so a surrogate pair
        // is read as one code point; a lone surrogate is copied as it is.
        char32_t code = text.at(i).unicode();
        qsizetype width = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            width = 2;
        }
        // Any script's decimal digit becomes its ASCII counterpart, so "٢٠٢٤" becomes "2024".
        // Other characters, including the locale's own separators, pass through.
        if (code >= 128 && QChar::category(code) == QChar::Number_DecimalDigit)
            result.append(QChar(u'0' + QChar::digitValue(code)));
        else
            result.append(QStringView(text).mid(i, width));
        // Skips the second half of a pair; the loop's own increment covers the first.
        i += width - 1;
    }
    return result;
}

bool unwrapBracketLabel(const QString& text, QString* inner)
{
    // The brackets and their spaces take four characters, so a longer text is needed for a
    // non-empty label and the two marks can't overlap. "[ Buy ]" has seven and yields the three of
    // "Buy".
    if (text.size() <= 4)
        return false;
    if (!text.startsWith(QLatin1String("[ ")) || !text.endsWith(QLatin1String(" ]")))
        return false;
    // Callers that just want the test may pass null; on false, inner is left untouched.
    if (inner != nullptr)
        *inner = text.mid(2, text.size() - 4);
    return true;
}

namespace detail {

QString seedLanguageFrom(const QStringList& uiLanguages)
{
    const SettingsBatch settings;
    // Either key shows that the settings were used before. Someone who accepted the agreement but
    // never chose a language therefore stays in English instead of being switched by a later
    // start.
    if (settings.contains(QLatin1String(kLanguageSettingKey))
        || settings.contains(QLatin1String(kEulaAcceptedVersionKey)))
        return {};
    if (uiLanguages.isEmpty())
        return {};
    // Only the first entry: a user whose first choice is unsupported keeps English.
    const QString code = languageCodeForLocale(uiLanguages.first());
    if (code.isEmpty())
        return {};
    // Stores the seed as a normal choice, so the next call finds the language key and returns
    // empty.
    setLanguage(code);
    return code;
}

void resetTranslationStateForTesting()
{
    // Drops the cached environment and setting reads, the misses and the aliases, so a test must
    // register its aliases again. The reverse tables are function-local statics and survive.
    state() = TranslationState{};
}

}  // namespace detail

}  // namespace veltrane
