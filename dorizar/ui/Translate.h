// Runtime translation: the English text is the key; the language in force picks the table.
// GUI thread only.
#pragma once

#include "ui/PhraseTables.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace veltrane {

inline constexpr const char* kLanguageSettingKey = "prefs/language";
inline constexpr const char* kLocaleEnvVar = "VELTRANE_LOCALE";
inline constexpr const char* kMissFileEnvVar = "VELTRANE_I18N_MISSES";

struct SupportedLanguage {
    const char* code;   // two lower-case ASCII letters
    const char* label;  // UTF-8, for language pickers
};

// The ten languages in picker order; "en" first.
std::span<const SupportedLanguage> supportedLanguages();

QString currentLanguage();
QString storedLanguage();
void setLanguage(const QString& code);
QString seedLanguageFromSystem();
QString languageCodeForLocale(const QString& localeName);
bool isArabic(const QString& code);

QString translate(const QString& phrase);
QString translateUtf8(const char* phrase);
QString translateOrEmpty(const QString& phrase);
// For texts that may have no translation, such as labels that come with the data: the
// translation when there is one, else the text as it is. Unlike `translate`, a miss is
// not recorded.
QString translateOrKeep(const QString& phrase);
QString translateWithNumber(const QString& text);
QString translateDashPair(const QString& text);
QString translateKeyed(const QString& text, const QString& senseKey);
// An age in its unit (`unit` one of 's', 'm', 'h', 'd'): "12s", "3m" in English, "12 s", "3 min",
// "12秒" in the language shown.
QString shortAge(qint64 count, char unit);

// The forms a language gives a noun after a count. English, German, Spanish and Italian take
// one for 1; French and Portuguese for 0 and 1; Japanese, Korean and Chinese have one form;
// Arabic has six: 0, 1, 2, a few (3 to 10), many (11 to 99) and the rest (100, 101, 102 …),
// the last two digits deciding past a hundred.
enum class PluralForm { Zero, One, Two, Few, Many, Other };
PluralForm pluralForm(const QString& code, qint64 count);
// A counted phrase filled with its count ("%1 speech", "%1 speeches"): in English the
// singular for 1 and the plural otherwise; in the language shown the row its form keys on the
// plural ("%1 speeches (few)"), else the singular's row for one, else the plural's row. Where
// the count can be 0 the singular carries the count too: French and Portuguese take 0 as one.
// `pluralKey` is the plural's keyed row where one English count serves two senses ("%1 minutes
// (time to go)", Arabic's dual after a preposition): the forms key on it.
QString translateCount(const QString& singular, const QString& plural, qint64 count, const QString& pluralKey = {});
// translateCount for a phrase holding values beside its count, or whose count is not %1 ("%1 of
// %2 sessions", the noun going with the whole): the form for `count`, each placeholder filled with
// its own value of `values` (the count among them), so a one or two form may leave out the count
// its word says ("%1 من جلستين") and keep the others.
QString translateCountFilled(const QString& singular, const QString& plural, qint64 count, const QStringList& values,
                             const QString& pluralKey = {});
// translateCount's text before the count goes in, for a caller that says the count its own
// way (in words); a form may leave the count out ("تكتان").
QString countedForm(const QString& singular, const QString& plural, qint64 count, const QString& pluralKey = {});
// A counted text English writes once for every count ("%1 row(s) skipped"), in the language's
// number form: translateCount with the text as both.
QString translateCounted(const QString& text, qint64 count);

void registerCaseFoldedAlias(const QString& displayString, const QString& englishPhrase);
QString translateCaseFolded(const PhraseTable& table, const QString& displayString);
// The English a translation in any language stands for; the first language's wins.
QString englishFor(const QString& translated);
// The English of a text shown in the language in force: its own translation's English, else
// the text itself when it is an English phrase with a row, else `englishFor`. A text two
// phrases share across languages ("Tag" is German for day and English for a label) is read
// in the language on screen first.
QString englishOfShownText(const QString& shown);

void recordTranslationMiss(const QString& phrase);

QString localizedDate(const QDate& date, const QString& format);

// localizedDate for many dates in one format: the language, its locale and the translated
// format are taken once, at construction.
class LocalizedDateFormatter {
public:
    explicit LocalizedDateFormatter(const QString& format);
    QString operator()(const QDate& date) const;

private:
    QString format_;
    std::optional<QLocale> locale_;  // empty in English
};
QString localizedDateTime(const QDateTime& dateTime, const QString& format);
QString toLatinDigits(const QString& text);

// "[ SAVE ]" -> true, inner "SAVE".
bool unwrapBracketLabel(const QString& text, QString* inner = nullptr);

namespace detail {
// Seeding from a given list of user-interface languages (first entry only).
QString seedLanguageFrom(const QStringList& uiLanguages);
// Forgets the once-per-run reads (locale variable, stored language, miss switch, miss set, aliases)
// so that tests can start over; phrase tables stay built.
void resetTranslationStateForTesting();
}  // namespace detail

}  // namespace veltrane
