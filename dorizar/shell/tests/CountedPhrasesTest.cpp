// Texts that count something, read at the counts where languages part: French takes 0 and 1
// as one, German 1 alone, Japanese has one form, Arabic six (0, 1, 2, 3 to 10, 11 to 99, and
// past a hundred by the last two digits).
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/JournalWindow.h"
#include "panels/quant/WindTunnelReport.h"
#include "ui/Translate.h"
#include "voice/ShipWatch.h"
#include "voice/SpokenNumbers.h"

#include "ShellTestApp.h"

#include <QScopeGuard>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

constexpr int kCounts[] = {0, 1, 2, 3, 11, 100, 102};

struct CountedSite {
    const char* name;
    std::function<QString(int)> text;
    std::vector<int> counts;
    // Per language, the text at each of `counts`; `within` when the site's text holds it.
    struct Language {
        const char* code;
        std::vector<const char*> texts;
    };
    std::vector<Language> languages;
    bool within = false;
};

// A footprint bar's minutes, as the ladder's menu and the wind tunnel's footer both say them.
const CountedSite::Language kMinutes[] = {
    {"ar", {"0 دقيقة", "دقيقة واحدة", "دقيقتان", "3 دقائق", "11 دقيقةً", "100 دقيقة", "102 دقيقة"}},
    {"fr", {"0 minute", "1 minute", "2 minutes", "3 minutes", "11 minutes", "100 minutes", "102 minutes"}},
    {"de", {"0 Minuten", "1 Minute", "2 Minuten", "3 Minuten", "11 Minuten", "100 Minuten", "102 Minuten"}},
    {"ja", {"0 分", "1 分", "2 分", "3 分", "11 分", "100 分", "102 分"}},
};

std::vector<CountedSite> countedSites()
{
    const std::vector<int> counts(std::begin(kCounts), std::end(kCounts));
    const std::vector<CountedSite::Language> minutes(std::begin(kMinutes), std::end(kMinutes));
    auto watch = std::make_shared<ShipWatch>();
    auto release = std::make_shared<int>(0);
    return {
        {"the ladder's footprint bars", [](int n) { return footprintMinutesChoiceText(n); }, counts, minutes},
        // Fifteen bars of n * 4 seconds are n minutes.
        {"the wind tunnel's horizon", [](int n) { return windTunnelFooterText(n * 4); }, counts, minutes, true},
        {"the study legend's hidden panes",
         [](int n) { return hiddenStudyPanesText(n, QStringLiteral("R")); },
         counts,
         {{"ar",
           {"+0 لوحة مؤشرات غير معروضة - R", "+1 مؤشر غير معروض - R", "+لوحتا مؤشرات غير معروضتين - R",
            "+3 لوحات مؤشرات غير معروضة - R", "+11 لوحةً للمؤشرات غير معروضة - R",
            "+100 لوحة مؤشرات غير معروضة - R", "+102 لوحة مؤشرات غير معروضة - R"}},
          {"fr",
           {"+0 indicateur non affiché - R", "+1 indicateur non affiché - R", "+2 volets d'indicateurs non affichés - R",
            "+3 volets d'indicateurs non affichés - R", "+11 volets d'indicateurs non affichés - R",
            "+100 volets d'indicateurs non affichés - R", "+102 volets d'indicateurs non affichés - R"}},
          {"de",
           {"+0 Indikatorbereiche nicht angezeigt - R", "+1 Indikator nicht angezeigt - R",
            "+2 Indikatorbereiche nicht angezeigt - R", "+3 Indikatorbereiche nicht angezeigt - R",
            "+11 Indikatorbereiche nicht angezeigt - R", "+100 Indikatorbereiche nicht angezeigt - R",
            "+102 Indikatorbereiche nicht angezeigt - R"}},
          {"ja",
           {"+0 インジケーター・ペイン非表示 - R", "+1 インジケーター・ペイン非表示 - R",
            "+2 インジケーター・ペイン非表示 - R", "+3 インジケーター・ペイン非表示 - R",
            "+11 インジケーター・ペイン非表示 - R", "+100 インジケーター・ペイン非表示 - R",
            "+102 インジケーター・ペイン非表示 - R"}}}},
        {"the journal's export line",
         [](int n) { return journalExportedText(n, QStringLiteral("f.csv")); },
         counts,
         {{"ar",
           {"صُدّرت 0 صفقة → f.csv", "صُدّرت صفقة واحدة → f.csv", "صُدّرت صفقتان → f.csv", "صُدّرت 3 صفقات → f.csv",
            "صُدّرت 11 صفقةً → f.csv", "صُدّرت 100 صفقة → f.csv", "صُدّرت 102 صفقة → f.csv"}},
          {"fr",
           {"0 trade exporté → f.csv", "1 trade exporté → f.csv", "2 trades exportés → f.csv", "3 trades exportés → f.csv",
            "11 trades exportés → f.csv", "100 trades exportés → f.csv", "102 trades exportés → f.csv"}},
          {"de",
           {"0 Trades exportiert → f.csv", "1 Trade exportiert → f.csv", "2 Trades exportiert → f.csv",
            "3 Trades exportiert → f.csv", "11 Trades exportiert → f.csv", "100 Trades exportiert → f.csv",
            "102 Trades exportiert → f.csv"}},
          {"ja",
           {"0 件のトレードをエクスポートしました → f.csv", "1 件のトレードをエクスポートしました → f.csv",
            "2 件のトレードをエクスポートしました → f.csv", "3 件のトレードをエクスポートしました → f.csv",
            "11 件のトレードをエクスポートしました → f.csv", "100 件のトレードをエクスポートしました → f.csv",
            "102 件のトレードをエクスポートしました → f.csv"}}}},
        // The squawk says the count in words; Arabic's one and two are said in the noun.
        {"the spoken tick offset",
         [](int n) { return spokenTicks(n); },
         counts,
         {{"ar", {"دون تغيير", "زائد تكة واحدة", "زائد تكتان", "زائد 3 تكات", "زائد 11 تكةً", "زائد 100 تكة", "زائد 102 تكة"}},
          {"fr", {"inchangé", "plus 1 tick", "plus 2 ticks", "plus 3 ticks", "plus 11 ticks", "plus 100 ticks", "plus 102 ticks"}},
          {"de", {"unverändert", "plus 1 Tick", "plus 2 Ticks", "plus 3 Ticks", "plus 11 Ticks", "plus 100 Ticks", "plus 102 Ticks"}},
          {"ja",
           {"変わらず", "プラス 1 ティック", "プラス 2 ティック", "プラス 3 ティック", "プラス 11 ティック", "プラス 100 ティック",
            "プラス 102 ティック"}}}},
        // The countdown speaks of two to six minutes; after "in" Arabic's dual is genitive.
        {"the ship's release countdown",
         [watch, release](int n) {
             return watch->econCountdownLine(QStringLiteral("release-%1").arg(++*release), QStringLiteral("CPI"),
                                             n * 60 - 30);
         },
         {2, 3},
         {{"ar", {"تنبيه. CPI خلال دقيقتين.", "تنبيه. CPI خلال 3 دقائق."}},
          {"fr", {"Attention. CPI dans 2 minutes.", "Attention. CPI dans 3 minutes."}},
          {"de", {"Achtung. CPI in 2 Minuten.", "Achtung. CPI in 3 Minuten."}},
          {"ja", {"ご注意。2 分 後に CPI。", "ご注意。3 分 後に CPI。"}}}},
    };
}

class CountedPhrasesTest : public ShellFixture {};

TEST_F(CountedPhrasesTest, EachSiteReadsItsCountInTheLanguagesNumberForm)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const CountedSite& site : countedSites()) {
        for (const CountedSite::Language& language : site.languages) {
            setLanguage(QString::fromLatin1(language.code));
            ASSERT_EQ(language.texts.size(), site.counts.size()) << site.name << " " << language.code;
            for (std::size_t i = 0; i < site.counts.size(); ++i) {
                const QString text = site.text(site.counts[i]);
                const QString expected = QString::fromUtf8(language.texts[i]);
                EXPECT_TRUE(site.within ? text.contains(expected) : text == expected)
                    << site.name << ", " << language.code << " at " << site.counts[i] << ": " << text.toStdString();
            }
        }
    }
}

} // namespace
} // namespace veltrane
