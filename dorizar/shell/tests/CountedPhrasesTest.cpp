// Texts that count something, read at the counts where languages part: French takes 0 and 1
// as one, German 1 alone, Japanese has one form, Arabic six (0, 1, 2, 3 to 10, 11 to 99, and
// past a hundred by the last two digits).
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/JournalWindow.h"
#include "panels/briefings/MorningPacketWindow.h"
#include "panels/duzatools/BacktestWindow.h"
#include "panels/duzatools/CodexWindow.h"
#include "panels/duzatools/CommanderProfileWindow.h"
#include "panels/economy/BrazilFocusWindow.h"
#include "panels/economy/MacroSheetWindow.h"
#include "panels/fundamentals/CorporateBlueprintWindow.h"
#include "panels/fundamentals/PeerComparisonWindow.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/news/AwardTapeWindow.h"
#include "panels/news/FdaCatalystWindow.h"
#include "panels/ownership/AnalystRatingsWindow.h"
#include "panels/publicfeeds/DeribitOptionsWindow.h"
#include "panels/quant/BetaTrackerWindow.h"
#include "panels/quant/StatArbScannerWindow.h"
#include "panels/quant/WindTunnelReport.h"
#include "panels/quant/WindTunnelWindow.h"
#include "panels/rates/TreasuryAuctionsWindow.h"
#include "panels/statistics/RiskOfRuinWindow.h"
#include "panels/technicals/SqueezeWindow.h"
#include "panels/worldmap/WorldMapWindow.h"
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

// The panels' counted nouns, read where German parts one from many and Arabic's forms part.
std::vector<CountedSite> panelCountedSites()
{
    const std::vector<int> counts{1, 2, 5, 11, 100};
    return {
        {"the packet's untested levels", [](int n) { return scoredLevelsUntestedText(n); }, counts,
         {{"de",
           {"Dein 1 bewertetes Level — über Nacht nicht getestet",
            "Deine 2 bewerteten Level — keines über Nacht getestet",
            "Deine 5 bewerteten Level — keines über Nacht getestet",
            "Deine 11 bewerteten Level — keines über Nacht getestet",
            "Deine 100 bewerteten Level — keines über Nacht getestet"}},
          {"ar",
           {"مستواك المُقيَّم الوحيد — لم يُختبر ليلًا",
            "مستوياك المُقيَّمان — لم يُختبر أيٌّ منهما ليلًا",
            "مستوياتك المُقيَّمة 5 — لم يُختبر أيٌّ منها ليلًا",
            "مستوياتك المُقيَّمة 11 — لم يُختبر أيٌّ منها ليلًا",
            "مستوياتك المُقيَّمة 100 — لم يُختبر أيٌّ منها ليلًا"}}}},
        {"the packet's level tests", [](int n) { return levelTestsText(n); }, counts,
         {{"de",
           {"1 Test",
            "2 Tests",
            "5 Tests",
            "11 Tests",
            "100 Tests"}},
          {"ar",
           {"اختبار واحد",
            "اختباران",
            "5 اختبارات",
            "11 اختبارًا",
            "100 اختبار"}}}},
        {"the packet's levels not drawn", [](int n) { return moreLevelsText(n); }, counts,
         {{"de",
           {"+1 weiteres Level",
            "+2 weitere Level",
            "+5 weitere Level",
            "+11 weitere Level",
            "+100 weitere Level"}},
          {"ar",
           {"+مستوى واحد آخر",
            "+مستويان آخران",
            "+5 مستويات أخرى",
            "+11 مستوًى آخر",
            "+100 مستوى آخر"}}}},
        {"the packet's dead levels", [](int n) { return deadLevelsText(n); }, counts,
         {{"de",
           {"1 totes Level — Aufräumen",
            "2 tote Level — Aufräumen",
            "5 tote Level — Aufräumen",
            "11 tote Level — Aufräumen",
            "100 tote Level — Aufräumen"}},
          {"ar",
           {"مستوى ميت واحد — تنظيف",
            "مستويان ميتان — تنظيف",
            "5 مستويات ميتة — تنظيف",
            "11 مستوًى ميتًا — تنظيف",
            "100 مستوى ميت — تنظيف"}}}},
        {"the beta tracker's hidden symbols", [](int n) { return betaTrackerHiddenCaption(n, QStringLiteral("SPY")); }, counts,
         {{"de",
           {"Beta = OLS-Steigung; Alpha = ann. Achsenabschnitt; R2 = Güte; Hedge = Benchmark-Short pro $1 Long - 1 Symbol ausgeblendet: zu wenige gemeinsame Bars mit SPY",
            "Beta = OLS-Steigung; Alpha = ann. Achsenabschnitt; R2 = Güte; Hedge = Benchmark-Short pro $1 Long - 2 Symbole ausgeblendet: zu wenige gemeinsame Bars mit SPY",
            "Beta = OLS-Steigung; Alpha = ann. Achsenabschnitt; R2 = Güte; Hedge = Benchmark-Short pro $1 Long - 5 Symbole ausgeblendet: zu wenige gemeinsame Bars mit SPY",
            "Beta = OLS-Steigung; Alpha = ann. Achsenabschnitt; R2 = Güte; Hedge = Benchmark-Short pro $1 Long - 11 Symbole ausgeblendet: zu wenige gemeinsame Bars mit SPY",
            "Beta = OLS-Steigung; Alpha = ann. Achsenabschnitt; R2 = Güte; Hedge = Benchmark-Short pro $1 Long - 100 Symbole ausgeblendet: zu wenige gemeinsame Bars mit SPY"}},
          {"ar",
           {"بيتا = ميل OLS؛ ألفا = التقاطع السنوي؛ R2 = جودة الملاءمة؛ التحوّط = بيع المؤشر المرجعي لكل $1 شراء - أُخفي رمز واحد: شموع مشتركة قليلة جدًا مع SPY",
            "بيتا = ميل OLS؛ ألفا = التقاطع السنوي؛ R2 = جودة الملاءمة؛ التحوّط = بيع المؤشر المرجعي لكل $1 شراء - أُخفي رمزان: شموع مشتركة قليلة جدًا مع SPY",
            "بيتا = ميل OLS؛ ألفا = التقاطع السنوي؛ R2 = جودة الملاءمة؛ التحوّط = بيع المؤشر المرجعي لكل $1 شراء - أُخفيت 5 رموز: شموع مشتركة قليلة جدًا مع SPY",
            "بيتا = ميل OLS؛ ألفا = التقاطع السنوي؛ R2 = جودة الملاءمة؛ التحوّط = بيع المؤشر المرجعي لكل $1 شراء - أُخفي 11 رمزًا: شموع مشتركة قليلة جدًا مع SPY",
            "بيتا = ميل OLS؛ ألفا = التقاطع السنوي؛ R2 = جودة الملاءمة؛ التحوّط = بيع المؤشر المرجعي لكل $1 شراء - أُخفي 100 رمز: شموع مشتركة قليلة جدًا مع SPY"}}}},
        {"the stat-arb scanner's hidden pairs", [](int n) { return statArbHiddenCaption(n); }, counts,
         {{"de",
           {"100-Bar-Spread-Z / OU-Halbwertszeit / Log-Rendite-Korr. - 1 Paar ausgeblendet: Legs teilen zu wenige Bars",
            "100-Bar-Spread-Z / OU-Halbwertszeit / Log-Rendite-Korr. - 2 Paare ausgeblendet: Legs teilen zu wenige Bars",
            "100-Bar-Spread-Z / OU-Halbwertszeit / Log-Rendite-Korr. - 5 Paare ausgeblendet: Legs teilen zu wenige Bars",
            "100-Bar-Spread-Z / OU-Halbwertszeit / Log-Rendite-Korr. - 11 Paare ausgeblendet: Legs teilen zu wenige Bars",
            "100-Bar-Spread-Z / OU-Halbwertszeit / Log-Rendite-Korr. - 100 Paare ausgeblendet: Legs teilen zu wenige Bars"}},
          {"ar",
           {"Z الفارق لـ 100 شمعة / نصف عمر OU / ارتباط العوائد اللوغاريتمية - أُخفي زوج واحد: الساقان تشتركان في شموع قليلة جدًا",
            "Z الفارق لـ 100 شمعة / نصف عمر OU / ارتباط العوائد اللوغاريتمية - أُخفي زوجان: الساقان تشتركان في شموع قليلة جدًا",
            "Z الفارق لـ 100 شمعة / نصف عمر OU / ارتباط العوائد اللوغاريتمية - أُخفيت 5 أزواج: الساقان تشتركان في شموع قليلة جدًا",
            "Z الفارق لـ 100 شمعة / نصف عمر OU / ارتباط العوائد اللوغاريتمية - أُخفي 11 زوجًا: الساقان تشتركان في شموع قليلة جدًا",
            "Z الفارق لـ 100 شمعة / نصف عمر OU / ارتباط العوائد اللوغاريتمية - أُخفي 100 زوج: الساقان تشتركان في شموع قليلة جدًا"}}}},
        {"the blueprint's subsidiaries", [](int n) { return subsidiariesText(n); }, counts,
         {{"de",
           {"1 Tochtergesellschaft",
            "2 Tochtergesellschaften",
            "5 Tochtergesellschaften",
            "11 Tochtergesellschaften",
            "100 Tochtergesellschaften"}},
          {"ar",
           {"شركة تابعة واحدة",
            "شركتان تابعتان",
            "5 شركات تابعة",
            "11 شركةً تابعةً",
            "100 شركة تابعة"}}}},
        {"the peers' median row", [](int n) { return peerMedianText(n); }, counts,
         {{"de",
           {"von 1 Vergleichswert",
            "von 2 Vergleichswerten",
            "von 5 Vergleichswerten",
            "von 11 Vergleichswerten",
            "von 100 Vergleichswerten"}},
          {"ar",
           {"من نظير واحد",
            "من نظيرين",
            "من 5 نظراء",
            "من 11 نظيرًا",
            "من 100 نظير"}}}},
        {"the Deribit ladder's strikes", [](int n) { return deribitStrikesText(n); }, counts,
         {{"de",
           {"1 Strike",
            "2 Strikes",
            "5 Strikes",
            "11 Strikes",
            "100 Strikes"}},
          {"ar",
           {"سعر تنفيذ واحد",
            "سعرا تنفيذ",
            "5 أسعار تنفيذ",
            "11 سعرَ تنفيذ",
            "100 سعر تنفيذ"}}}},
        {"the Deribit ladder's legs", [](int n) { return deribitLegsText(n); }, counts,
         {{"de",
           {"1 Leg",
            "2 Legs",
            "5 Legs",
            "11 Legs",
            "100 Legs"}},
          {"ar",
           {"ساق واحدة",
            "ساقان",
            "5 سيقان",
            "11 ساقًا",
            "100 ساق"}}}},
        {"the term view's unread expiries", [](int n) { return unreadExpiriesText(n); }, counts,
         {{"de",
           {"1 Verfall ungelesen",
            "2 Verfälle ungelesen",
            "5 Verfälle ungelesen",
            "11 Verfälle ungelesen",
            "100 Verfälle ungelesen"}},
          {"ar",
           {"استحقاق واحد غير مقروء",
            "استحقاقان لم يُقرآ",
            "5 استحقاقات غير مقروءة",
            "11 استحقاقًا غير مقروء",
            "100 استحقاق غير مقروء"}}}},
        {"the FDA board's recalls", [](int n) { return fdaRecallsText(n); }, counts,
         {{"de",
           {"1 Rückruf",
            "2 Rückrufe",
            "5 Rückrufe",
            "11 Rückrufe",
            "100 Rückrufe"}},
          {"ar",
           {"عملية سحب واحدة",
            "عمليتا سحب",
            "5 عمليات سحب",
            "11 عمليةَ سحب",
            "100 عملية سحب"}}}},
        {"the commander card's streak", [](int n) { return cardStreakText(n); }, counts,
         {{"de",
           {"×1 Trade",
            "×2 Trades",
            "×5 Trades",
            "×11 Trades",
            "×100 Trades"}},
          {"ar",
           {"×صفقة واحدة",
            "×صفقتان",
            "×5 صفقات",
            "×11 صفقةً",
            "×100 صفقة"}}}},
        {"the ruin horizon", [](int n) { return ruinHorizonText(n); }, counts,
         {{"de",
           {"1 Trade",
            "2 Trades",
            "5 Trades",
            "11 Trades",
            "100 Trades"}},
          {"ar",
           {"صفقة واحدة",
            "صفقتان",
            "5 صفقات",
            "11 صفقةً",
            "100 صفقة"}}}},
        {"the analysts' consensus", [](int n) { return consensusAnalystsText(n); }, counts,
         {{"de",
           {"KONSENS — 1 Analyst",
            "KONSENS — 2 Analysten",
            "KONSENS — 5 Analysten",
            "KONSENS — 11 Analysten",
            "KONSENS — 100 Analysten"}},
          {"ar",
           {"الإجماع — محلل واحد",
            "الإجماع — محللان",
            "الإجماع — 5 محللين",
            "الإجماع — 11 محللًا",
            "الإجماع — 100 محلل"}}}},
        {"the wind tunnel's lookback", [](int n) { return lookbackWeeksText(n); }, counts,
         {{"de",
           {"1 Woche",
            "2 Wochen",
            "5 Wochen",
            "11 Wochen",
            "100 Wochen"}},
          {"ar",
           {"أسبوع واحد",
            "أسبوعان",
            "5 أسابيع",
            "11 أسبوعًا",
            "100 أسبوع"}}}},
        {"the gamma profile's strikes off the range", [](int n) { return strikesBeyondViewText(n); }, counts,
         {{"de",
           {"1 Strike außerhalb der Ansicht",
            "2 Strikes außerhalb der Ansicht",
            "5 Strikes außerhalb der Ansicht",
            "11 Strikes außerhalb der Ansicht",
            "100 Strikes außerhalb der Ansicht"}},
          {"ar",
           {"سعر تنفيذ واحد خارج العرض",
            "سعرا تنفيذ خارج العرض",
            "5 أسعار تنفيذ خارج العرض",
            "11 سعرَ تنفيذ خارج العرض",
            "100 سعر تنفيذ خارج العرض"}}}},
        {"the gamma profile's level visits", [](int n) { return levelVisitsText(n); }, counts,
         {{"de",
           {"· 1 Besuch",
            "· 2 Besuche",
            "· 5 Besuche",
            "· 11 Besuche",
            "· 100 Besuche"}},
          {"ar",
           {"· زيارة واحدة",
            "· زيارتان",
            "· 5 زيارات",
            "· 11 زيارةً",
            "· 100 زيارة"}}}},
        {"the squeeze run", [](int n) { return squeezeOnText(n); }, counts,
         {{"de",
           {"SQUEEZE AN · 1 Bar",
            "SQUEEZE AN · 2 Bars",
            "SQUEEZE AN · 5 Bars",
            "SQUEEZE AN · 11 Bars",
            "SQUEEZE AN · 100 Bars"}},
          {"ar",
           {"ضغط قائم · شمعة واحدة",
            "ضغط قائم · شمعتان",
            "ضغط قائم · 5 شموع",
            "ضغط قائم · 11 شمعةً",
            "ضغط قائم · 100 شمعة"}}}},
        {"the codex section's entries", [](int n) { return codexEntriesText(n); }, counts,
         {{"de",
           {"1 Eintrag — Pfeiltasten wählen ihn, Tippen filtert.",
            "2 Einträge — Pfeiltasten gehen sie durch, Tippen filtert.",
            "5 Einträge — Pfeiltasten gehen sie durch, Tippen filtert.",
            "11 Einträge — Pfeiltasten gehen sie durch, Tippen filtert.",
            "100 Einträge — Pfeiltasten gehen sie durch, Tippen filtert."}},
          {"ar",
           {"إدخال واحد — الأسهم تنتقل إليه، والكتابة تصفّيه.",
            "إدخالان — الأسهم تتنقل بينهما، والكتابة تصفّيهما.",
            "5 إدخالات — الأسهم تتنقل بينها، والكتابة تصفّيها.",
            "11 إدخالًا — الأسهم تتنقل بينها، والكتابة تصفّيها.",
            "100 إدخال — الأسهم تتنقل بينها، والكتابة تصفّيها."}}}},
        {"the world map's ships at the straits", [](int n) { return shipsNearStraitsText(n); }, counts,
         {{"de",
           {"1 Schiff nahe 7 Meerengen · Fracht",
            "2 Schiffe nahe 7 Meerengen · Fracht",
            "5 Schiffe nahe 7 Meerengen · Fracht",
            "11 Schiffe nahe 7 Meerengen · Fracht",
            "100 Schiffe nahe 7 Meerengen · Fracht"}},
          {"ar",
           {"سفينة واحدة قرب 7 مضائق · الشحن",
            "سفينتان قرب 7 مضائق · الشحن",
            "5 سفن قرب 7 مضائق · الشحن",
            "11 سفينةً قرب 7 مضائق · الشحن",
            "100 سفينة قرب 7 مضائق · الشحن"}}}},
        {"the world map's quakes", [](int n) { return quakesText(n, QStringLiteral("6.1"), QString()); }, counts,
         {{"de",
           {"1 Beben · max. M6.1",
            "2 Beben · max. M6.1",
            "5 Beben · max. M6.1",
            "11 Beben · max. M6.1",
            "100 Beben · max. M6.1"}},
          {"ar",
           {"زلزال واحد · الأقصى M6.1",
            "زلزالان · الأقصى M6.1",
            "5 زلازل · الأقصى M6.1",
            "11 زلزالًا · الأقصى M6.1",
            "100 زلزال · الأقصى M6.1"}}}},
        {"the world map's vessels", [](int n) { return vesselsText(n, 3); }, counts,
         {{"de",
           {"1 Schiff · 3 nahe Engpässen",
            "2 Schiffe · 3 nahe Engpässen",
            "5 Schiffe · 3 nahe Engpässen",
            "11 Schiffe · 3 nahe Engpässen",
            "100 Schiffe · 3 nahe Engpässen"}},
          {"ar",
           {"سفينة واحدة · 3 قرب نقاط الاختناق",
            "سفينتان · 3 قرب نقاط الاختناق",
            "5 سفن · 3 قرب نقاط الاختناق",
            "11 سفينةً · 3 قرب نقاط الاختناق",
            "100 سفينة · 3 قرب نقاط الاختناق"}}}},
        {"the world map's sanction regimes", [](int n) { return sanctionRegimesText(n, 2); }, counts,
         {{"de",
           {"1 Rechtsraum · 2 umfassend",
            "2 Rechtsräume · 2 umfassend",
            "5 Rechtsräume · 2 umfassend",
            "11 Rechtsräume · 2 umfassend",
            "100 Rechtsräume · 2 umfassend"}},
          {"ar",
           {"ولاية قضائية واحدة · 2 شاملة",
            "ولايتان قضائيتان · 2 شاملة",
            "5 ولايات قضائية · 2 شاملة",
            "11 ولايةً قضائيةً · 2 شاملة",
            "100 ولاية قضائية · 2 شاملة"}}}},
        {"the blueprint's other jurisdictions", [](int n) { return otherJurisdictionsText(n, n); }, counts,
         {{"de",
           {"+1 Rechtsraum · 1 Einheit",
            "+2 Rechtsräume · 2 Einheiten",
            "+5 Rechtsräume · 5 Einheiten",
            "+11 Rechtsräume · 11 Einheiten",
            "+100 Rechtsräume · 100 Einheiten"}},
          {"ar",
           {"+ولاية قضائية واحدة · كيان واحد",
            "+ولايتان قضائيتان · كيانان",
            "+5 ولايات قضائية · 5 كيانات",
            "+11 ولايةً قضائيةً · 11 كيانًا",
            "+100 ولاية قضائية · 100 كيان"}}}},
        {"the blueprint's employees", [](int n) { return employeesText(n); }, counts,
         {{"de",
           {"1 Beschäftigter",
            "2 Beschäftigte",
            "5 Beschäftigte",
            "11 Beschäftigte",
            "100 Beschäftigte"}},
          {"ar",
           {"موظف واحد",
            "موظفان",
            "5 موظفين",
            "11 موظفًا",
            "100 موظف"}}}},
        {"the backtest's result", [](int n) { return backtestDoneText(n, QStringLiteral("4.5")); }, counts,
         {{"de",
           {"Fertig — 1 Trade, 4.5% Rendite. Echter Lauf auf aufgezeichneten Daten.",
            "Fertig — 2 Trades, 4.5% Rendite. Echter Lauf auf aufgezeichneten Daten.",
            "Fertig — 5 Trades, 4.5% Rendite. Echter Lauf auf aufgezeichneten Daten.",
            "Fertig — 11 Trades, 4.5% Rendite. Echter Lauf auf aufgezeichneten Daten.",
            "Fertig — 100 Trades, 4.5% Rendite. Echter Lauf auf aufgezeichneten Daten."}},
          {"ar",
           {"اكتمل — صفقة واحدة، عائد 4.5%. تشغيل فعلي على بيانات مسجّلة.",
            "اكتمل — صفقتان، عائد 4.5%. تشغيل فعلي على بيانات مسجّلة.",
            "اكتمل — 5 صفقات، عائد 4.5%. تشغيل فعلي على بيانات مسجّلة.",
            "اكتمل — 11 صفقةً، عائد 4.5%. تشغيل فعلي على بيانات مسجّلة.",
            "اكتمل — 100 صفقة، عائد 4.5%. تشغيل فعلي على بيانات مسجّلة."}}}},
        {"the auctions' footer", [](int n) { return auctionsFooterText(n); }, counts,
         {{"de",
           {"B/C = Nachfrage · Ind% = Ausland · 1 Auktion/90 T",
            "B/C = Nachfrage · Ind% = Ausland · 2 Auktionen/90 T",
            "B/C = Nachfrage · Ind% = Ausland · 5 Auktionen/90 T",
            "B/C = Nachfrage · Ind% = Ausland · 11 Auktionen/90 T",
            "B/C = Nachfrage · Ind% = Ausland · 100 Auktionen/90 T"}},
          {"ar",
           {"B/C = الطلب · Ind% = الأجانب · مزاد واحد/90 يومًا",
            "B/C = الطلب · Ind% = الأجانب · مزادان/90 يومًا",
            "B/C = الطلب · Ind% = الأجانب · 5 مزادات/90 يومًا",
            "B/C = الطلب · Ind% = الأجانب · 11 مزادًا/90 يومًا",
            "B/C = الطلب · Ind% = الأجانب · 100 مزاد/90 يومًا"}}}},
        {"the macro sheet's series", [](int n) { return macroSeriesLine(n, QStringLiteral("FRED")); }, counts,
         {{"de",
           {"1 Reihe · FRED",
            "2 Reihen · FRED",
            "5 Reihen · FRED",
            "11 Reihen · FRED",
            "100 Reihen · FRED"}},
          {"ar",
           {"سلسلة واحدة · FRED",
            "سلسلتان · FRED",
            "5 سلاسل · FRED",
            "11 سلسلةً · FRED",
            "100 سلسلة · FRED"}}}},
        {"the Focus survey's forecasters", [](int n) { return forecastersText(n, QStringLiteral(" - Dec 2026")); }, counts,
         {{"de",
           {"~1 Prognostiker - Dec 2026",
            "~2 Prognostiker - Dec 2026",
            "~5 Prognostiker - Dec 2026",
            "~11 Prognostiker - Dec 2026",
            "~100 Prognostiker - Dec 2026"}},
          {"ar",
           {"~متنبئ واحد - Dec 2026",
            "~متنبئان - Dec 2026",
            "~5 متنبئين - Dec 2026",
            "~11 متنبئًا - Dec 2026",
            "~100 متنبئ - Dec 2026"}}}},
        {"the award tape's count", [](int n) { return awardSubtitle(QStringLiteral("%1 awards · largest $2.1M").arg(n)); }, counts,
         {{"de",
           {"1 Vergabe · größte $2.1M",
            "2 Vergaben · größte $2.1M",
            "5 Vergaben · größte $2.1M",
            "11 Vergaben · größte $2.1M",
            "100 Vergaben · größte $2.1M"}},
          {"ar",
           {"عقد واحد · الأكبر $2.1M",
            "عقدان · الأكبر $2.1M",
            "5 عقود · الأكبر $2.1M",
            "11 عقدًا · الأكبر $2.1M",
            "100 عقد · الأكبر $2.1M"}}}},
    };
}

void expectNumberForms(const std::vector<CountedSite>& sites)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const CountedSite& site : sites) {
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

class CountedPhrasesTest : public ShellFixture {};

TEST_F(CountedPhrasesTest, EachSiteReadsItsCountInTheLanguagesNumberForm)
{
    expectNumberForms(countedSites());
}

TEST_F(CountedPhrasesTest, EachPanelSiteReadsItsCountInTheLanguagesNumberForm)
{
    expectNumberForms(panelCountedSites());
}

} // namespace
} // namespace veltrane
