#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <string>

namespace veltrane {
namespace {

// Each language addresses the trader one way, the way its trading software does: du in
// German, tú in Spanish, 您 in Chinese, vous in French, tu in Italian, você in Portuguese. A
// pattern below names the other way.
struct OtherRegister {
    const char* code;
    const char* pattern;
    // The formal words of German and Italian are told apart by their capital.
    bool caseSensitive;
};

constexpr OtherRegister kOtherRegisters[] = {
    // Sie, Ihnen, Ihr(e) in the middle of a sentence are the formal you; "Sie" opening a
    // sentence may be "they".
    {"de", R"((?<=\p{Ll} |\p{Ll}, )(Sie|Ihnen|Ihre?[mnrs]?)\b)", true},
    {"es", R"(\b(usted|ustedes|elija|pulse|revise|cámbielo|inténtelo|asegúrese|le pregunto|con su usuario)\b)", false},
    {"zh", R"(你)", false},
    {"fr", R"(\b(tu|toi|ton|ta|tes)\b)", false},
    {"it", R"((?<=\p{Ll} )(Lei|Suo|Sua|Suoi|Sue)\b)", true},
    {"pt", R"(\b(tu|teu|tua|teus|tuas|contigo)\b)", false},
};

QRegularExpression registerPattern(const OtherRegister& language)
{
    return QRegularExpression(QString::fromUtf8(language.pattern),
                              language.caseSensitive ? QRegularExpression::UseUnicodePropertiesOption
                                                     : QRegularExpression::UseUnicodePropertiesOption |
                                                           QRegularExpression::CaseInsensitiveOption);
}

QStringList rowsInTheOtherRegister(const PhraseTable& table, const OtherRegister& language)
{
    const QRegularExpression other = registerPattern(language);
    EXPECT_TRUE(other.isValid()) << language.pattern << ": " << other.errorString().toStdString();
    QStringList rows;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (other.match(it.value()).hasMatch())
            rows << it.key().left(80) + QStringLiteral(" => ") + it.value().left(100);
    }
    return rows;
}

TEST(PhraseRegisterTest, EveryRowOfALanguageAddressesTheTraderOneWay)
{
    for (const OtherRegister& language : kOtherRegisters) {
        const PhraseTable* table = phraseTable(QString::fromLatin1(language.code));
        ASSERT_NE(table, nullptr);
        const QStringList rows = rowsInTheOtherRegister(*table, language);
        EXPECT_TRUE(rows.isEmpty()) << language.code << ": " << rows.size() << " rows in the other register\n  "
                                    << rows.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST(PhraseRegisterTest, ARowOfTheOtherRegisterIsNamed)
{
    const struct {
        const char* code;
        const char* translation;
        bool other;
    } cases[] = {
        {"de", "Bitte lesen Sie die folgende Vereinbarung.", true},
        {"de", "Nie Ihre Logdatei, Ihre Positionen.", true},
        {"de", "Sie laufen auseinander.", false},  // they
        {"de", "Ihre Ansage abspielen", false},    // her line
        {"de", "Bitte lies die folgende Vereinbarung.", false},
        {"es", "No uso el puerto %1. Elija uno entre %2 y %3.", true},
        {"es", "No uso el puerto %1. Elige uno entre %2 y %3.", false},
        {"zh", "你的中位间隔", true},
        {"zh", "您的中位间隔", false},
        {"fr", "ton écart médian %3 min", true},
        {"fr", "Tu peux fermer ce panneau.", true},
        {"fr", "votre écart médian %3 min", false},
        {"it", "Se vuole, La aiuto: il Suo ultimo trade", true},
        {"it", "il tuo ultimo trade", false},
        {"pt", "o teu último trade", true},
        {"pt", "o seu último trade", false},
    };
    for (const auto& c : cases) {
        const OtherRegister* language = nullptr;
        for (const OtherRegister& candidate : kOtherRegisters) {
            if (QLatin1String(candidate.code) == QLatin1String(c.code))
                language = &candidate;
        }
        ASSERT_NE(language, nullptr);
        const PhraseTable table{{QStringLiteral("English"), QString::fromUtf8(c.translation)}};
        EXPECT_EQ(rowsInTheOtherRegister(table, *language).size(), c.other ? 1 : 0) << c.code << ": " << c.translation;
    }
}

// Words that stand side by side on one screen take one form: "Kauf" beside "Verkauf", not
// beside "Verkaufen". The second phrase of a pair reads as the first with its side word swapped.
struct SideWords {
    const char* code;
    std::initializer_list<std::pair<const char*, const char*>> swaps;
};

struct PairedPhrases {
    const char* first;
    const char* second;
    std::initializer_list<SideWords> languages;
};

const std::initializer_list<SideWords> kBuySell = {
    {"de", {{"Kauf", "Verkauf"}, {"Buy", "Sell"}}},
    {"es", {{"compra", "venta"}}},
    {"fr", {{"d'achat", "de vente"}, {"achat", "vente"}}},
    {"it", {{"acquisto", "vendita"}}},
    {"pt", {{"compra", "venda"}}},
    {"ja", {{"買い", "売り"}}},
    {"ko", {{"매수", "매도"}}},
    {"zh", {{"买入", "卖出"}}},
    {"ar", {{"شراء", "بيع"}}},
};

TEST(PhraseRegisterTest, PhrasesShownSideBySideTakeOneForm)
{
    const PairedPhrases pairs[] = {
        {"Buy", "Sell", kBuySell},
        {"Buy stop @ %1", "Sell stop @ %1", kBuySell},
        {"Buy limit @ %1", "Sell limit @ %1", kBuySell},
        {"(buy stop)", "(sell stop)", kBuySell},
        {"Bubble buy fill", "Bubble sell fill", kBuySell},
        {"High", "Low",
         {{"de", {{"Hoch", "Tief"}}},
          {"es", {{"Máximo", "Mínimo"}}},
          {"fr", {{"haut", "bas"}}},
          {"it", {{"Massimo", "Minimo"}}},
          {"pt", {{"Máxima", "Mínima"}}},
          {"ja", {{"高値", "安値"}}},
          {"ko", {{"고가", "저가"}}},
          {"zh", {{"最高", "最低"}}},
          {"ar", {{"الأعلى", "الأدنى"}}}}},
        {"Bid", "Ask",
         {{"de", {{"Bid", "Ask"}}},
          {"es", {{"Bid", "Ask"}}},
          {"fr", {{"Bid", "Ask"}}},
          {"it", {{"Bid", "Ask"}}},
          {"pt", {{"Bid", "Ask"}}},
          {"ja", {{"買い気配", "売り気配"}}},
          {"ko", {{"매수호가", "매도호가"}}},
          {"zh", {{"买价", "卖价"}}},
          {"ar", {{"الطلب", "العرض"}}}}},
    };
    for (const PairedPhrases& pair : pairs) {
        for (const SideWords& language : pair.languages) {
            const PhraseTable* table = phraseTable(QString::fromLatin1(language.code));
            ASSERT_NE(table, nullptr);
            // A phrase a language keeps as it is has no entry and shows its English.
            const QString first = table->value(QString::fromUtf8(pair.first), QString::fromUtf8(pair.first));
            const QString second = table->value(QString::fromUtf8(pair.second), QString::fromUtf8(pair.second));
            bool matched = false;
            for (const auto& [from, to] : language.swaps) {
                QString swapped = first;
                swapped.replace(QString::fromUtf8(from), QString::fromUtf8(to), Qt::CaseInsensitive);
                matched = matched || (swapped != first && swapped.compare(second, Qt::CaseInsensitive) == 0);
            }
            EXPECT_TRUE(matched) << language.code << ", " << pair.first << ": \"" << first.toStdString() << "\" beside \""
                                 << second.toStdString() << "\"";
        }
    }
}

} // namespace
} // namespace veltrane
