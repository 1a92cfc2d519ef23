#include "ui/TradeGlossary.h"

#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <string>

namespace veltrane {
namespace {

constexpr const char* kGlossaryCodes[] = {"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};

QString glossaryText(const char* text)
{
    return QString::fromUtf8(text);
}

std::string describedMisses(const QList<GlossaryMiss>& misses)
{
    std::string text;
    for (const GlossaryMiss& miss : misses)
        text += "  [" + miss.term.toStdString() + "] " + miss.english.left(90).toStdString() + " => " +
                miss.translation.left(90).toStdString() + "\n";
    return text;
}

// Every term has a word and valid patterns in each of the nine languages.
TEST(TradeGlossaryTest, EveryTermHasAWordInEveryLanguage)
{
    ASSERT_GE(tradeGlossary().size(), 21u);
    for (const GlossaryTerm& term : tradeGlossary()) {
        SCOPED_TRACE(term.term);
        EXPECT_TRUE(QRegularExpression(glossaryText(term.english)).isValid());
        QSet<QString> codes;
        for (const GlossaryWord& word : term.words) {
            codes.insert(glossaryText(word.code));
            EXPECT_FALSE(glossaryText(word.word).isEmpty());
            EXPECT_TRUE(QRegularExpression(glossaryText(word.forms)).isValid()) << word.code;
        }
        EXPECT_EQ(codes.size(), 9);
        for (const char* code : kGlossaryCodes)
            EXPECT_TRUE(codes.contains(glossaryText(code))) << code;
    }
}

// A form says one term: a literal form of one term that another term's forms also take would
// let a row say either with the same word ("仓位" for a position and for a size).
TEST(TradeGlossaryTest, EveryFormBelongsToOneTerm)
{
    static const QRegularExpression literal(QStringLiteral(R"(^[\p{L}\p{M}\s]+$)"));
    for (const char* code : kGlossaryCodes) {
        for (const GlossaryTerm& term : tradeGlossary()) {
            for (const GlossaryTerm& other : tradeGlossary()) {
                if (&term == &other)
                    continue;
                for (const GlossaryWord& word : term.words) {
                    if (qstrcmp(word.code, code) != 0)
                        continue;
                    for (const GlossaryWord& otherWord : other.words) {
                        if (qstrcmp(otherWord.code, code) != 0)
                            continue;
                        const QRegularExpression otherForms(
                            QStringLiteral("^(?:%1)$").arg(glossaryText(otherWord.forms)),
                            QRegularExpression::CaseInsensitiveOption);
                        for (const QString& form : glossaryFormAlternatives(glossaryText(word.forms))) {
                            if (literal.match(form).hasMatch())
                                EXPECT_FALSE(otherForms.match(form).hasMatch())
                                    << code << ": \"" << form.toStdString() << "\" is a form of [" << term.term
                                    << "] and of [" << other.term << "]";
                        }
                    }
                }
            }
        }
    }
}

// A row holding a term of the trade says it with the glossary's word, in every language.
TEST(TradeGlossaryTest, EveryRowHoldingATermUsesTheGlossaryWord)
{
    for (const char* code : kGlossaryCodes) {
        const PhraseTable* table = phraseTable(glossaryText(code));
        ASSERT_NE(table, nullptr) << code;
        const QList<GlossaryMiss> misses = glossaryMisses(*table, glossaryText(code));
        EXPECT_TRUE(misses.isEmpty()) << code << ": " << misses.size() << " rows say a term otherwise\n"
                                      << describedMisses(misses);
    }
}

struct Case {
    const char* code;
    const char* english;
    const char* translation;
    const char* term;  // empty: the row must pass
};

template <std::size_t N>
void expectGlossaryReading(const Case (&cases)[N])
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + ": " + c.english + " => " + c.translation);
        const PhraseTable table{{glossaryText(c.english), glossaryText(c.translation)}};
        const QList<GlossaryMiss> misses = glossaryMisses(table, glossaryText(c.code));
        if (*c.term == '\0') {
            EXPECT_TRUE(misses.isEmpty()) << describedMisses(misses);
            continue;
        }
        bool named = false;
        for (const GlossaryMiss& miss : misses)
            named = named || miss.term == glossaryText(c.term);
        EXPECT_TRUE(named) << "expected [" << c.term << "]\n" << describedMisses(misses);
    }
}

// The faults a trader met first: the opening price read as the verb, paper trading as paper,
// call and put as buy and sell, a scratch as discarded.
TEST(TradeGlossaryTest, AWrongWordForATermIsNamedAndAnotherSenseIsLeftAlone)
{
    const Case cases[] = {
        {"de", "Open: %1", "Öffnen: %1", "open"},
        {"de", "Open: %1", "Eröffnung: %1", ""},
        {"es", "PAPER", "PAPEL", "paper trading"},
        {"es", "PAPER", "SIMULADO", ""},
        {"ar", "call", "شراء", "call"},
        {"ar", "put", "بيع", "put"},
        {"ar", "put", "خيار بيع", ""},
        {"ar", "Bracket", "أمر مرفَق", ""},  // vowel marks aside
        {"fr", "Scratched that one.", "Celui-là, je l'ai effacé.", "scratch"},
        {"ja", "Size is on.", "オン。", "size"},
        {"ko", "Reset above the last price", "최종가 위에서 초기화", "last"},
        {"it", "WORKING ORDERS", "ORDINI IN ESSERE", "working order"},
        {"fr", "Gamma &Ladder", "&Échelle gamma", ""},  // an accelerator before the word
        // Other senses of the same English words.
        {"de", "Open", "Öffnen", ""},
        {"de", "Close", "Schließen", ""},
        {"es", "Ask the Ship", "Preguntar a la nave", ""},
        {"fr", "Click to talk: click once, speak a command, click again to stop.", "Cliquez pour parler.", ""},
        {"zh", "Area Fill", "区域填充", ""},
        {"ar", "%1 calls", "%1 تنبيهات صوتية", ""},
        {"ko", "Text size:", "글자 크기:", ""},
        {"pt", "Commercial &Paper Outstanding", "&Commercial paper em circulação", ""},
    };
    expectGlossaryReading(cases);
}

// Rows that say the word of a term in another sense, or a word of another term, fail: a form
// matches only as a word and holds only its own term's sense. Beside each, the trade's own
// reading passes.
TEST(TradeGlossaryTest, AWordOfAnotherSenseOrInsideAnotherWordIsNamed)
{
    const Case cases[] = {
        // The size readout of a fill, read as "switched on".
        {"zh", "Size is on.", "数量已开启。", "fill"},
        {"ko", "Size is on.", "수량 켜짐.", "fill"},
        {"ar", "Size is on.", "الحجم مفعّل.", "fill"},
        {"zh", "Size is on.", "数量已成交。", ""},
        {"de", "Size is on.", "Größe ausgeführt.", ""},
        // A scratch read as annulled: the accepted "null" and "nula" stand inside the verb.
        {"de", "Scratched that one.", "Die habe ich annulliert.", "scratch"},
        {"es", "Scratched that one.", "Esa quedó anulada.", "scratch"},
        {"de", "Scratched that one.", "Die ging plus minus null raus.", ""},
        {"es", "Scratched that one.", "Esa la cerré sin ganar ni perder.", ""},
        // Bid and ask read as buy and sell.
        {"ja", "Bid", "買い", "bid"},
        {"ja", "Ask", "売り", "ask"},
        {"ko", "Bid", "매수", "bid"},
        {"ko", "Ask", "매도", "ask"},
        {"ja", "%1% · ASK %2", "%1% · 売り %2", "ask"},
        {"ja", "%1% · ASK %2", "%1% · 売り気配 %2", ""},
        {"ko", "Bid", "매수호가", ""},
        // The verb for the prior close.
        {"pt", "PRIOR CLOSE · %1", "FECHAR ANT. · %1", "close"},
        {"pt", "PRIOR CLOSE · %1", "FECHAMENTO ANT. · %1", ""},
        {"de", "CLOSE (closing price)", "SCHLIESSEN", "close"},
        {"ja", "CLOSE (closing price)", "閉じる", "close"},
        {"ja", "CLOSE (closing price)", "終値", ""},
        // A liquidation for a stop.
        {"ko", "Stop", "청산", "stop"},
        {"zh", "Stop", "强平", "stop"},
        {"ko", "Stop", "손절", ""},
        {"zh", "Stop", "止损", ""},
        // A location for a position.
        {"ja", "Pos %1", "位置 %1", "position"},
        {"zh", "Pos %1", "位置 %1", "position"},
        {"ko", "Pos %1", "위치 %1", "position"},
        {"ar", "Pos %1", "الموقع %1", "position"},
        {"ja", "Pos %1", "建玉 %1", ""},
        {"de", "Pos %1", "Pos. %1", ""},
        // The open P&L of the status strip, read as the verb or a shop's hours.
        {"de", "OPEN %1", "ÖFFNEN %1", "open P&L"},
        {"fr", "OPEN %1", "OUVERT %1", "open P&L"},
        {"ar", "OPEN %1", "مفتوح %1", "open P&L"},
        {"ja", "OPEN %1", "含み %1", ""},
        {"fr", "OPEN %1", "LATENT %1", ""},
        // A working stop in transit, a bracket as parentheses.
        {"zh", "Working stop", "在途止损", "working order"},
        {"zh", "Working stop", "止损挂单", ""},
        {"zh", "Bracket", "括号", "bracket"},
        // Paper trading as made of paper.
        {"ar", "PAPER", "ورقي", "paper trading"},
        {"ar", "PAPER", "تجريبي", ""},
        // The trading session as a meeting, a stop as an endowment, drawdown in two words.
        {"de", "SESSION", "SITZUNG", "session"},
        {"de", "Session Levels", "Sitzungs-Level", "session"},
        {"de", "Session Levels", "Session-Level", ""},
        {"de", "Broker session", "Broker-Sitzung", ""},  // the connection's session
        {"zh", "Session Drawdown", "会话回撤", "session"},
        {"zh", "Session Drawdown", "时段回撤", ""},
        {"ar", "Stop", "الوقف", "stop"},
        {"ar", "Stop", "وقف الخسارة", ""},
        {"ar", "Buy stop @ %1", "وقف شراء @ %1", ""},
        {"ko", "MAX DRAWDOWN", "최대 손실폭", "drawdown"},
        {"ko", "MAX DRAWDOWN", "최대 낙폭", ""},
        {"fr", "OPEN P&L", "P&L OUVERT", "open P&L"},
        {"fr", "OPEN P&L", "P&L LATENT", ""},
        {"zh", "BRACKET", "括号单", "bracket"},
    };
    expectGlossaryReading(cases);
}

// In every language a row that says a term with a word of another sense fails: a word of
// another term, or a word that holds the form but means something else. A form stands only
// as a whole word, or in Chinese, Japanese and Korean as a whole term.
TEST(TradeGlossaryTest, AWrongSensePlantedInEveryLanguageIsNamed)
{
    const Case cases[] = {
        // A stopwatch, a base, a verb, another term's word, an expiry date, an editorial.
        {"de", "Stop", "Stoppuhr", "stop"},
        {"es", "Working orders", "Activar órdenes", "working order"},
        {"fr", "Session low", "Base de la séance", "low"},
        {"it", "Working orders", "Attivare ordini", "working order"},
        {"pt", "Working orders", "Ativar ordens", "working order"},
        {"ja", "Working orders", "有効期限", "working order"},
        {"ko", "Stop", "스톱워치", "stop"},
        {"zh", "OPEN %1", "持仓 %1", "open P&L"},
        {"zh", "Pos %1", "仓库 %1", "position"},
        {"zh", "Working stop", "止损挂单量", "working order"},
        {"ar", "Open: %1", "افتتاحية: %1", "open"},
        // Beside each, the trade's word passes.
        {"de", "Stop", "Stopp", ""},
        {"es", "Working orders", "Órdenes activas", ""},
        {"fr", "Session low", "Plus bas de la séance", ""},
        {"it", "Working orders", "Ordini attivi", ""},
        {"pt", "Working orders", "Ordens ativas", ""},
        {"ja", "Working orders", "有効注文", ""},
        {"ko", "Stop", "스톱", ""},
        {"zh", "OPEN %1", "浮动盈亏 %1", ""},
        {"zh", "Pos %1", "持仓 %1", ""},
        {"ar", "Open: %1", "الافتتاح: %1", ""},
    };
    expectGlossaryReading(cases);
}

// Words the check was never told of, each the plain word of another sense (a democracy, a
// trading volume, assets, a reset, a quantitative study): a form counts only in the trade's
// own phrase, so each is named; the trade's phrase beside it passes.
TEST(TradeGlossaryTest, APlainWordOfAnotherSenseIsNamedInEveryLanguage)
{
    const Case cases[] = {
        {"de", "PAPER", "DEMOKRATIE", "paper trading"},
        {"de", "P&L", "Gewinn", "P&L"},
        {"de", "Working orders", "Offene Fragen", "working order"},
        {"ja", "SESSION", "時間", "session"},
        {"ja", "Session high", "時間の高値", "session"},
        {"ja", "Working orders", "有効性", "working order"},
        {"zh", "Filled", "成交量", "fill"},
        {"zh", "Size", "仓位", "size"},
        {"ko", "Size", "크기", "size"},
        {"ko", "OPEN %1", "평가 보고서 %1", "open P&L"},
        {"ko", "Working orders", "대기업", "working order"},
        {"es", "Working orders", "Activos", "working order"},
        {"es", "P&L", "Ganancias", "P&L"},
        {"fr", "Scratched that one.", "Remise à zéro de celle-là.", "scratch"},
        {"fr", "Working orders", "Actifs", "working order"},
        {"it", "%1 scratch", "%1 numeri pari", "scratch"},
        {"it", "P&L", "Utile", "P&L"},
        {"pt", "Working orders", "Ativos", "working order"},
        {"pt", "P&L", "Lucro", "P&L"},
        {"ar", "Size", "التحليل الكمي", "size"},
        // The trade's own phrases.
        {"de", "PAPER", "DEMOKONTO", ""},
        {"de", "P&L", "Gewinn und Verlust", ""},
        {"ja", "SESSION", "取引時間", ""},
        {"ja", "Working orders", "有効注文", ""},
        {"zh", "Filled", "已成交", ""},
        {"zh", "Size", "手数", ""},
        {"ko", "Size", "수량", ""},
        {"ko", "Working orders", "대기 주문", ""},
        {"ko", "OPEN %1", "평가손익 %1", ""},
        {"es", "Working orders", "Órdenes activas", ""},
        {"fr", "Scratched that one.", "Celle-là, sortie à zéro.", ""},
        {"fr", "Working orders", "Ordres en cours", ""},
        {"it", "%1 scratch", "%1 in pari", ""},
        {"pt", "Working orders", "Ordens ativas", ""},
        {"ar", "Size", "الكمية", ""},
    };
    expectGlossaryReading(cases);
}

// The paper book is the demo account's orders and positions: a trader calls it the demo
// account, never a book of paper or a ledger.
TEST(TradeGlossaryTest, ThePaperBookReadsAsTheDemoAccount)
{
    const struct {
        const char* code;
        const char* account;
    } languages[] = {{"de", "Demokonto"}, {"es", "Cuenta simulada"}, {"fr", "Compte simulé"},
                     {"it", "Conto simulato"}, {"pt", "Conta simulada"}, {"ja", "模擬口座"},
                     {"ko", "모의 계좌"},      {"zh", "模拟账户"},      {"ar", "الحساب التجريبي"}};
    for (const auto& language : languages) {
        const PhraseTable* table = phraseTable(glossaryText(language.code));
        ASSERT_NE(table, nullptr);
        for (const char* english : {"Paper book", "Paper book not saved", "Paper book not attached"}) {
            const QString shown = table->value(glossaryText(english));
            EXPECT_TRUE(shown.contains(glossaryText(language.account), Qt::CaseInsensitive))
                << language.code << ": " << english << " => " << shown.toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
