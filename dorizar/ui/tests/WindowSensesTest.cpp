#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

namespace veltrane {
namespace {

constexpr const char* kCodes[] = {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};

// Words the trading windows once showed in a sense they do not mean. `whole` for a word that
// is wrong only as the whole text (SICHER is fine inside GESICHERT).
struct WrongSense {
    const char* code;
    const char* english;
    const char* wrong;
    bool whole = false;
};

const WrongSense kWrongSenses[] = {
    // The journal's trade card names one trade, not commerce or the trade balance.
    {"ja", "TRADE (one trade)", "貿易"},
    {"zh", "TRADE (one trade)", "贸易"},
    {"ko", "TRADE (one trade)", "무역"},
    {"ar", "TRADE (one trade)", "التجارة"},
    {"de", "TRADE (one trade)", "HANDEL"},
    {"es", "TRADE (one trade)", "COMERCIO"},
    {"fr", "TRADE (one trade)", "COMMERCE"},
    {"it", "TRADE (one trade)", "COMMERCIO"},
    {"pt", "TRADE (one trade)", "COMÉRCIO"},
    // The Greeks' mark is a price, not the verb.
    {"de", "Mark (mark price)", "Markieren"},
    {"es", "Mark (mark price)", "Marcar"},
    {"fr", "Mark (mark price)", "Marquer"},
    {"it", "Mark (mark price)", "Segna"},
    {"pt", "Mark (mark price)", "Marcar"},
    // The gamma chart's walls are calls and puts, as its head and the ladder say.
    {"zh", "CALL %1 (call wall)", "看涨"},
    {"zh", "PUT %1 (put wall)", "看跌"},
    {"ar", "CALL %1 (call wall)", "خيار شراء"},
    // The journal's setups are trade setups; FLAT is no position.
    {"ar", "SETUPS", "الإعدادات", true},
    {"es", "FLAT", "PLANO"},
    {"fr", "FLAT", "À PLAT"},
    // German.
    {"de", "no commissions", "Kommission"},
    {"de", "Eff. Rails (a/s)", "Schienen"},
    {"de", "Autopsy This Bar…", "obduzieren"},
    {"de", "Chart", "Diagramm"},
    {"de", "BUY (order button)", "KAUF", true},
    {"de", "SELL (order button)", "VERKAUF", true},
    {"de", "BASE", "BASIS", true},
    {"de", "RATE (prints a second)", "SATZ"},
    {"de", "POLICY SPEECH STREAM", "STROM"},
    {"de", "Alert at %1 disarmed", "entschärft"},
    {"de", "SAFE", "SICHER", true},
    {"de", "bias — what the tape has to do", "der Tape"},
    // Japanese.
    {"ja", "OPT", "オプ", true},
    {"ja", "PRINTS (count of prints)", "約定一覧"},
    {"ja", "RATE (prints a second)", "レート"},
    {"ja", "HOLD", "保有"},
    // Chinese.
    {"zh", "EDGE", "优势", true},
    // Arabic.
    {"ar", "BASE", "الأساس", true},
    {"ar", "Eff. Rails (a/s)", "القضبان"},
    {"ar", "Stop (stop price)", "وقف الخسارة"},
};

// What a window shows for `english`: its row, or the English itself where the row keeps it.
QString shownText(const PhraseTable& table, const QString& code, const QString& english)
{
    return phrasesKeptAsIs(code).contains(english) ? english : table.value(english);
}

TEST(WindowSensesTest, AWrongSenseTheWindowsShowedDoesNotComeBack)
{
    for (const WrongSense& row : kWrongSenses) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(row.code));
        ASSERT_NE(table, nullptr) << row.code;
        const QString english = QString::fromUtf8(row.english);
        const QString text = shownText(*table, QString::fromLatin1(row.code), english);
        const QString wrong = QString::fromUtf8(row.wrong);
        EXPECT_FALSE(text.isEmpty()) << row.code << ": no row for " << row.english;
        const bool back = row.whole ? text == wrong : text.contains(wrong, Qt::CaseInsensitive);
        EXPECT_FALSE(back) << row.code << ": " << row.english << " reads " << text.toStdString();
    }
}

// A key whose plain English serves two senses has a row of its own in every language.
TEST(WindowSensesTest, EachKeyedSenseHasARowInEveryLanguage)
{
    const char* const keys[] = {"TRADE (one trade)",      "Mark (mark price)",        "Stop (stop price)",
                                "RATE (prints a second)", "PRINTS (count of prints)", "DAY (the day's debrief)",
                                "BUY (order button)",     "SELL (order button)"};
    for (const char* code : kCodes) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr) << code;
        for (const char* key : keys)
            EXPECT_FALSE(shownText(*table, QString::fromLatin1(code), QString::fromUtf8(key)).isEmpty())
                << code << ": no row for " << key;
    }
}

// The chart's studies are its indicators: one word for them on every window of a language.
TEST(WindowSensesTest, ALanguageNamesTheChartsStudiesWithOneWord)
{
    const struct {
        const char* code;
        const char* word;
        const char* otherWord;
    } terms[] = {{"de", "Indikator", "Studie"},
                 {"ja", "インジケーター", "スタディ"},
                 {"es", "indicador", "estudio"},
                 {"pt", "indicador", "estudo"},
                 {"it", "indicator", "studi"},
                 {"fr", "indicateur", "étude"}};
    // "Study" in the chart's sense; clinical trials are studies of another kind.
    const QRegularExpression chartStudy(QStringLiteral("\\bstud(y|ies)\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression trial(QStringLiteral("trial|clinical"), QRegularExpression::CaseInsensitiveOption);
    for (const auto& term : terms) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(term.code));
        ASSERT_NE(table, nullptr) << term.code;
        const QString word = QString::fromUtf8(term.word);
        const QString other = QString::fromUtf8(term.otherWord);
        EXPECT_TRUE(table->value(QStringLiteral("+ STUDY")).contains(word, Qt::CaseInsensitive)) << term.code;
        EXPECT_TRUE(table->value(QStringLiteral("INDICATORS")).contains(word, Qt::CaseInsensitive)) << term.code;
        for (auto it = table->cbegin(); it != table->cend(); ++it) {
            if (it.key().contains(chartStudy) && !it.key().contains(trial))
                EXPECT_FALSE(it.value().contains(other, Qt::CaseInsensitive))
                    << term.code << ": " << it.key().toStdString() << " reads " << it.value().toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
