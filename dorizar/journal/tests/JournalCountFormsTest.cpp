// The journal's counted texts at the counts where languages part: German takes one form for 1,
// Arabic its one, two, few (3 to 10) and many (11 to 99) forms, 100 the plural's row.
#include "journal/DebriefMirror.h"
#include "journal/JournalCountTexts.h"
#include "ui/Translate.h"

#include <QDateTime>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

struct CountedText {
    const char* name;
    std::function<QString(int)> text;
    std::vector<int> counts;
    // Per language, a part of the text at each of `counts`.
    std::vector<std::pair<const char*, std::vector<const char*>>> languages;
};

const std::vector<int> kGermanAndArabic = {1, 2, 5, 11, 100};
const std::vector<int> kOfACount = {1, 2, 3, 11, 100};

// The debrief's line of the trades that carry a playbook setup: none of `trades` closed trades do.
QString playbookLine(int trades)
{
    QList<JournalTrade> closed;
    for (int i = 0; i < trades; ++i) {
        JournalTrade t;
        t.symbol = QStringLiteral("ES");
        t.direction = 1;
        t.openMs = QDateTime(QDate(2030, 5, 1 + i % 10), QTime(10, 0)).toMSecsSinceEpoch();
        t.closeMs = t.openMs + 60'000;
        t.netPnl = 50.0;
        closed << t;
    }
    const QStringList lines = buildMonthMirror(closed, {}, QDate(2030, 5, 14)).lines;
    return lines.filter(QStringLiteral("0 ")).join(QLatin1Char('\n'));
}

const std::vector<CountedText>& countedTexts()
{
    static const std::vector<CountedText> texts = {
        {"the stopped backup's open positions",
         [](int n) { return backupsStoppedWhileOpenText(QStringLiteral("2.1 GB"), n); }, kGermanAndArabic,
         {{"de", {"du hast 1 offene Position —", "du hast 2 offene Positionen —", "du hast 5 offene Positionen —",
                  "du hast 11 offene Positionen —", "du hast 100 offene Positionen —"}},
          {"ar", {"ولديك مركز واحد مفتوح —", "ولديك مركزان مفتوحان —", "ولديك 5 مراكز مفتوحة —",
                  "ولديك 11 مركزًا مفتوحًا —", "ولديك 100 مركز مفتوح —"}}}},
        {"the debrief's trades with a playbook setup", playbookLine, kOfACount,
         {{"de", {"0 von 1 Trade trägt ein Playbook-Setup.", "0 von 2 Trades tragen", "0 von 3 Trades tragen",
                  "0 von 11 Trades tragen", "0 von 100 Trades tragen"}},
          {"ar", {"0 من صفقة واحدة تحمل", "0 من صفقتين تحملان", "0 من 3 صفقات تحمل", "0 من 11 صفقةً تحمل",
                  "0 من 100 صفقة تحمل"}}}},
        {"the CSV file's rows", [](int n) { return csvFileRowsText(QStringLiteral("f%1.csv"), n); }, kGermanAndArabic,
         {{"de", {"f%1.csv  (1 Zeile)", "f%1.csv  (2 Zeilen)", "f%1.csv  (5 Zeilen)", "f%1.csv  (11 Zeilen)",
                  "f%1.csv  (100 Zeilen)"}},
          {"ar", {"f%1.csv  (صف واحد)", "f%1.csv  (صفان)", "f%1.csv  (5 صفوف)", "f%1.csv  (11 صفًا)",
                  "f%1.csv  (100 صف)"}}}},
        {"the CSV preview's round trips", previewRoundTripsText, kGermanAndArabic,
         {{"de", {"→ 1 Round-Trip", "→ 2 Round-Trips", "→ 5 Round-Trips", "→ 11 Round-Trips", "→ 100 Round-Trips"}},
          {"ar", {"← صفقة كاملة واحدة", "← صفقتان كاملتان", "← 5 صفقات كاملة", "← 11 صفقةً كاملة",
                  "← 100 صفقة كاملة"}}}},
        {"the backup schedule's days",
         [](int n) { return backupScheduleText(6, 10, n, QStringLiteral("384.0 MB"), QStringLiteral("96.0 MB")); },
         kGermanAndArabic,
         {{"de", {"älter als 1 Tag oder 384.0 MB", "älter als 2 Tage oder", "älter als 5 Tage oder",
                  "älter als 11 Tage oder", "älter als 100 Tage oder"}},
          {"ar", {"كل 6 س · الاحتفاظ بـ 10 · حذف ما تجاوز يومًا واحدًا أو 384.0 MB", "حذف ما تجاوز يومين أو",
                  "حذف ما تجاوز 5 أيام أو", "حذف ما تجاوز 11 يومًا أو", "حذف ما تجاوز 100 يوم أو"}}}},
        {"an archive's saved levels, their armed ones kept", [](int n) { return archiveSavedText(0, n, 1, 0); },
         kGermanAndArabic,
         {{"de", {"· 1 gespeichertes Niveau (1 scharf) ·", "· 2 gespeicherte Niveaus (1 scharf) ·",
                  "· 5 gespeicherte Niveaus (1 scharf) ·", "· 11 gespeicherte Niveaus (1 scharf) ·",
                  "· 100 gespeicherte Niveaus (1 scharf) ·"}},
          {"ar", {"· مستوى محفوظ واحد (1 مفعّل) ·", "· مستويان محفوظان (1 مفعّل) ·", "· 5 مستويات محفوظة (1 مفعّل) ·",
                  "· 11 مستوىً محفوظًا (1 مفعّل) ·", "· 100 مستوى محفوظ (1 مفعّل) ·"}}}},
        {"an archive's saved playbooks", [](int n) { return archiveSavedText(n, 0, 0, 0); }, kGermanAndArabic,
         {{"de", {"1 gespeichertes Playbook ·", "2 gespeicherte Playbooks ·", "5 gespeicherte Playbooks ·",
                  "11 gespeicherte Playbooks ·", "100 gespeicherte Playbooks ·"}},
          {"ar", {"دليل لعب محفوظ واحد ·", "دليلا لعب محفوظان ·", "5 أدلة لعب محفوظة ·", "11 دليلَ لعب محفوظًا ·",
                  "100 دليل لعب محفوظ ·"}}}},
        {"the level touches a restore would lose", levelTouchesText, kGermanAndArabic,
         {{"de", {"1 Niveau-Berührung", "2 Niveau-Berührungen", "5 Niveau-Berührungen", "11 Niveau-Berührungen",
                  "100 Niveau-Berührungen"}},
          {"ar", {"لمسة مستوى واحدة", "لمستا مستوى", "5 لمسات مستوى", "11 لمسةَ مستوى", "100 لمسة مستوى"}}}},
    };
    return texts;
}

TEST(JournalCountFormsTest, EachTextReadsItsCountInTheLanguagesNumberForm)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const CountedText& site : countedTexts()) {
        for (const auto& [code, parts] : site.languages) {
            setLanguage(QString::fromLatin1(code));
            ASSERT_EQ(parts.size(), site.counts.size()) << site.name;
            for (std::size_t i = 0; i < site.counts.size(); ++i) {
                const QString shown = site.text(site.counts[i]);
                EXPECT_TRUE(shown.contains(QString::fromUtf8(parts[i])))
                    << site.name << ", " << code << " at " << site.counts[i] << ": " << shown.toStdString();
            }
        }
    }
}

// The STOPPED notices are the trader's too: each reads in the language shown.
TEST(JournalCountFormsTest, TheStoppedNoticesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QString size = QStringLiteral("2.1 GB");
    for (const char* code : {"de", "ja", "ar"}) {
        setLanguage(QString::fromLatin1(code));
        for (const QString& notice : {backupsStoppedText(size), backupsStoppedByRunText(size)}) {
            EXPECT_FALSE(notice.contains(QStringLiteral("Automatic"))) << code << ": " << notice.toStdString();
            EXPECT_TRUE(notice.contains(size)) << code;
        }
    }
}

} // namespace
} // namespace veltrane
