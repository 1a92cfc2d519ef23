#include "ui/PhraseTables.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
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
    // The formal imperatives ("ejecute", "Marque", "inténtelo") are read from the verbs below.
    {"es", R"(\b(usted|ustedes|le pregunto|con su usuario)\b)", false},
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

// Spanish addresses the trader with tú, so its imperatives are tú's ("ejecuta", "define",
// "marca"). The formal one takes the other vowel: an -ar verb ends in -e ("ejecute", "marque"
// with its spelling kept), an -er or -ir verb in -a ("defina"), a pronoun may follow
// ("inténtelo"). The verbs are those the table itself uses: its infinitives, gerunds and
// participles. A word is read as a command where a command stands: opening a clause, or after
// "o", "y" or "no", with more words after it. A word the table uses after an article, or as
// a label of its own, is a noun ("el ajuste", "Cobre"); one with a stressed last vowel is a
// past tense ("guardé").
class SpanishImperatives {
public:
    explicit SpanishImperatives(const PhraseTable& table)
    {
        static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression participle(QStringLiteral("^(\\w{3,})(ando|ados?|adas?|iendo|idos?|idas?)$"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression infinitive(QStringLiteral("^\\w{3,}(ar|er|ir)$"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
        const QSet<QString> determiners{QStringLiteral("el"),   QStringLiteral("la"),    QStringLiteral("los"),
                                        QStringLiteral("las"),  QStringLiteral("un"),    QStringLiteral("una"),
                                        QStringLiteral("del"),  QStringLiteral("al"),    QStringLiteral("este"),
                                        QStringLiteral("esta"), QStringLiteral("su"),    QStringLiteral("sus"),
                                        QStringLiteral("tu"),   QStringLiteral("tus"),   QStringLiteral("cada"),
                                        QStringLiteral("otro"), QStringLiteral("otra"),  QStringLiteral("sin"),
                                        QStringLiteral("de")};
        for (const QString& text : table) {
            QString previous;
            for (auto it = word.globalMatch(text); it.hasNext();) {
                const QString w = plain(it.next().captured());
                if (infinitive.match(w).hasMatch())
                    verbs_.insert(w);
                if (const QRegularExpressionMatch m = participle.match(w); m.hasMatch()) {
                    const QString ending = m.captured(2);
                    if (ending.startsWith(u'a'))
                        verbs_.insert(m.captured(1) + QStringLiteral("ar"));
                    else
                        verbs_ << m.captured(1) + QStringLiteral("er") << m.captured(1) + QStringLiteral("ir");
                }
                if (determiners.contains(previous)) {
                    nouns_.insert(w);
                    if (w.endsWith(u's'))
                        nouns_.insert(w.chopped(1));
                }
                previous = w;
            }
            if (word.match(text).captured() == text)
                nouns_.insert(plain(text));
        }
    }

    // The formal imperatives in `text`.
    QStringList formalIn(const QString& text) const
    {
        static const QRegularExpression command(
            QStringLiteral("(?:^|[.;:!?¡¿(\\n—]\\s*|\\b(?:o|y|no)\\s+)(\\w+)(?= ([\\w«\"'/]+))"),
            QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        for (auto it = command.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            const QString shown = match.captured(1);
            // "Desfase de entrada": a word the preposition follows names a thing, unless a
            // pronoun is joined on ("Inténtelo de nuevo").
            const QString next = match.captured(2).toLower();
            if ((next == QLatin1String("de") || next == QLatin1String("del")) && plain(shown) == shown.toLower())
                continue;
            if (isFormal(shown))
                found << shown;
        }
        return found;
    }

private:
    static QString plain(const QString& text)
    {
        QString folded;
        for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
            if (c.category() != QChar::Mark_NonSpacing)
                folded += c.toLower();
        }
        return folded;
    }

    bool isFormal(const QString& shown) const
    {
        static const QSet<QString> functionWords{QStringLiteral("entre"), QStringLiteral("sobre"),
                                                 QStringLiteral("este"),  QStringLiteral("ese"),
                                                 QStringLiteral("que"),   QStringLiteral("nada")};
        const QString w = plain(shown);
        if (functionWords.contains(w) || QStringLiteral("éáíóú").contains(shown.back().toLower()))
            return false;
        QStringList forms{w};
        // A stress mark ahead of the last syllables says a pronoun is joined on.
        if (w != shown.toLower()) {
            for (const char* pronoun : {"selo", "sela", "los", "las", "les", "lo", "la", "le", "se", "me", "nos"}) {
                if (w.endsWith(QLatin1String(pronoun)))
                    forms << w.chopped(int(qstrlen(pronoun)));
            }
        }
        for (QString form : forms) {
            if (nouns_.contains(form))
                continue;
            if (form.endsWith(QLatin1String("en")) || form.endsWith(QLatin1String("an")))
                form.chop(1);  // ustedes
            if (form.endsWith(u'e')) {
                const QString stem = form.chopped(1);
                const QString candidates[] = {stem + QStringLiteral("ar"),
                                              stem.endsWith(QLatin1String("qu")) ? stem.chopped(2) + QStringLiteral("car") : QString(),
                                              stem.endsWith(QLatin1String("gu")) ? stem.chopped(2) + QStringLiteral("gar") : QString(),
                                              stem.endsWith(u'c') ? stem.chopped(1) + QStringLiteral("zar") : QString()};
                for (const QString& verb : candidates) {
                    if (!verb.isEmpty() && verbs_.contains(verb))
                        return true;
                }
            }
            if (form.endsWith(u'a')) {
                const QString stem = form.chopped(1);
                if (verbs_.contains(stem + QStringLiteral("er")) || verbs_.contains(stem + QStringLiteral("ir")))
                    return true;
            }
        }
        return false;
    }

    QSet<QString> verbs_;
    QSet<QString> nouns_;
};

TEST(PhraseRegisterTest, SpanishCommandsUseTheFormOfTu)
{
    const PhraseTable* table = phraseTable(QStringLiteral("es"));
    ASSERT_NE(table, nullptr);
    const SpanishImperatives imperatives(*table);
    QStringList rows;
    for (auto it = table->cbegin(); it != table->cend(); ++it) {
        const QStringList formal = imperatives.formalIn(it.value());
        if (!formal.isEmpty())
            rows << formal.join(u',') + QStringLiteral(": ") + it.value().left(100);
    }
    EXPECT_TRUE(rows.isEmpty()) << rows.size() << " rows command with usted\n  "
                                << rows.join(QStringLiteral("\n  ")).toStdString();

    const struct {
        const char* text;
        const char* formal;
    } cases[] = {
        {"Modelo no encontrado (ejecute el script o defina la carpeta)", "ejecute,defina"},
        {"Marque «Acepto» arriba para continuar.", "Marque"},
        {"No se pudo guardar. Inténtelo de nuevo más tarde.", "Inténtelo"},
        {"Modelo no encontrado (ejecuta el script o define la carpeta)", ""},
        {"Marca «Acepto» arriba para continuar.", ""},
        {"Entre sesiones", ""},
        {"guardé una copia y empecé sin ninguna.", ""},
        {"Desfase de entrada", ""},
    };
    PhraseTable withCases = *table;
    withCases.insert(QStringLiteral("probe"), QStringLiteral("ejecutar definir marcar intentar"));
    const SpanishImperatives reader(withCases);
    for (const auto& c : cases)
        EXPECT_EQ(reader.formalIn(QString::fromUtf8(c.text)).join(u','), QString::fromUtf8(c.formal)) << c.text;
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
        {"es", "Sigue usted conectado.", true},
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
