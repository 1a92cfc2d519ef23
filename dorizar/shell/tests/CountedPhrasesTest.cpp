// Texts that count something, read at the counts where languages part: French takes 0 and 1
// as one, German 1 alone, Japanese has one form, Arabic six (0, 1, 2, 3 to 10, 11 to 99, and
// past a hundred by the last two digits).
#include "alerts/AlertVocabulary.h"
#include "audio/SoundLabWindow.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "journal/CsvImportDialog.h"
#include "journal/DebriefMirror.h"
#include "journal/ImportedFill.h"
#include "journal/JournalArchive.h"
#include "journal/JournalCountTexts.h"
#include "journal/JournalRecords.h"
#include "journal/JournalWindow.h"
#include "journal/TradeProvenance.h"
#include "panels/quant/WindTunnelReport.h"
#include "replay/EvalRun.h"
#include "shell/ShellCountTexts.h"
#include "ui/Translate.h"
#include "voice/ShipWatch.h"
#include "voice/SpokenNumbers.h"
#include "zorevav/WatchlistModel.h"
#include "zorevav/WatchlistWindow.h"

#include "ShellTestApp.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// Each value picks out a form. In Arabic 0, 1, 2, 3, 11 and 100 stand for the six forms, and 102
// is the trap: its last two digits are 02, which lies in neither 3 to 10 nor 11 to 99, so it reads
// like 100 and not like the dual of 2. The order is part of the data, since the tables that use
// this list give their texts by position.
constexpr int kCounts[] = {0, 1, 2, 3, 11, 100, 102};

// One row of the test's table: a text builder, the counts to call it with and the wording due at
// each. It is filled by position in braces, so the order of the members is fixed by the rows:
// moving or inserting one shifts the values of each row below.
struct CountedSite {
    // Printed in front of a failure and used for nothing else, so two rows may call the same
    // builder under different names, as the two archive rows do.
    const char* name;
    // Called once per language and count, after the language has been switched, so it has to build
    // its text at the moment of the call. A text captured when the table is made would stay in the
    // language of that moment. Two of the builders also change state they share with their later
    // calls: the ship's countdown and the watchlist.
    std::function<QString(int)> text;
    // Runs parallel to each language's `texts`: the text at index i belongs to the count at index
    // i. A row picks the counts its builder can show, such as {2, 3} for the countdown, and adding
    // one here means adding a text to each language of that row.
    std::vector<int> counts;
    // Per language, the text at each of `counts`; `within` when the site's text holds it.
    struct Language {
        // A plain ASCII code such as "ar" or "ja", read as Latin-1 and handed to setLanguage
        // before this language's texts are compared.
        const char* code;
        // UTF-8 literals, decoded with fromUtf8 when compared. The pointers stay valid because
        // string literals live as long as the program. Arabic vowel marks and typographic quotes
        // count as characters, so a text that merely looks the same on screen can still fail.
        std::vector<const char*> texts;
    };
    // The languages checked at this site, not a full list of those it is written in. The first
    // rows cover Arabic, French, German and Japanese, while the shell's rows keep to German and
    // Arabic, whose forms part at the counts they use.
    std::vector<Language> languages;
    // Left out by rows that compare the whole text, which then get false from this default. A row
    // that ends in `true` gives fragments instead, and such a fragment is only as strict as the
    // characters it spells out: words after the noun, as in "1 Panel konnte", pin the verb as well
    // as the number.
    bool within = false;
};

// A footprint bar's minutes, as the ladder's menu and the wind tunnel's footer both say them.
const CountedSite::Language kMinutes[] = {
    {"ar", {"0 دقيقة", "دقيقة واحدة", "دقيقتان", "3 دقائق", "11 دقيقةً", "100 دقيقة", "102 دقيقة"}},
    {"fr", {"0 minute", "1 minute", "2 minutes", "3 minutes", "11 minutes", "100 minutes", "102 minutes"}},
    {"de", {"0 Minuten", "1 Minute", "2 Minuten", "3 Minuten", "11 Minuten", "100 Minuten", "102 Minuten"}},
    {"ja", {"0 分", "1 分", "2 分", "3 分", "11 分", "100 分", "102 分"}},
};

// `trades` closed trades of May 2030, one a day over the first `days` days, each tagged 7.
QList<JournalTrade> mirrorTrades(int trades, int days)
{
    // Feeds the two mirror rows that count trades and the one that counts sessions. Each trade
    // wins the same amount and carries the same tag, so between calls the number of trades and the
    // number of days are all that vary.
    QList<JournalTrade> out;
    // The two arguments work apart: 5 trades over 1 day all fall on the 1st and make one session,
    // while 5 trades over 5 days fall on the 1st to the 5th and make five. With zero trades the
    // list comes back empty.
    for (int i = 0; i < trades; ++i) {
        // Starts from a fresh record each time, so fields not set here keep their defaults and
        // nothing carries over from the trade before.
        JournalTrade t;
        t.symbol = QStringLiteral("ES");
        t.direction = 1;
        // The remainder wraps the days round: 5 trades over 2 days open on the 1st, 2nd, 1st, 2nd
        // and 1st. `days` must lie from 1 to 31, as 0 would divide by zero and a larger value
        // would ask for a day the month lacks; the sessions row therefore stops at 11. The time is
        // local, and ten in the morning keeps open and close on one calendar day.
        t.openMs = QDateTime(QDate(2030, 5, 1 + i % days), QTime(10, 0)).toMSecsSinceEpoch();
        // Held for 60,000 milliseconds, one minute, so the trade closes on the day it opened and
        // counts towards a single session.
        t.closeMs = t.openMs + 60'000;
        t.netPnl = 50.0;
        // The id has to be the one mirrorLines gives its tag. With another number the trades would
        // point at a tag the mirror was not told of, and the line on the most used tag could not
        // name it.
        t.tagIds = {7};
        // Trades that share a day also share their open and close times, symbol and result. The
        // expected "100 Trades in 1 Session" therefore relies on the mirror counting records and
        // not merging equal ones.
        out << t;
    }
    return out;
}

// Gives the mirror's sentences as a list, because its callers pick them by place: the first is the
// month's headline with trades and sessions, the last names the most used tag. They read with
// value(), which yields an empty string when the index is out of range, so a missing sentence
// shows up as a failed comparison and not as a crash.
QStringList mirrorLines(int trades, int days)
{
    // The only tag on offer, and each trade carries it, so it wins at any number of trades and its
    // use count equals the trade count. Its name is not translated and appears inside each
    // language's own quotation marks.
    const QList<JournalTag> tags{JournalTag{7, QStringLiteral("Chased")}};
    // The date is a day in the middle of the month the trades belong to, and days on both sides of
    // it can hold trades: the row with 11 trades ends before it, yet the wanted month stays the
    // same.
    return buildMonthMirror(mirrorTrades(trades, days), tags, QDate(2030, 5, 14)).lines;
}

// `winners` green trades then `losers` red ones, each on a day of its own from May 2030.
QString mixedMirrorText(int winners, int losers)
{
    // Unlike mirrorTrades this mixes results and sets no tags, which lets four rows read different
    // sentences of the same report: green sessions, decided trades, winners against losers, and
    // holding times.
    QList<JournalTrade> trades;
    // Winners take the first indices. With five losers the totals for 1, 2, 5, 11 and 100 winners
    // are 6, 7, 10, 16 and 105, so the total needs a number form of its own. In Arabic 105 ends in
    // 05 and takes the form of 3 to 10, while 16 takes that of 11 to 99.
    for (int i = 0; i < winners + losers; ++i) {
        JournalTrade t;
        t.symbol = QStringLiteral("ES");
        t.direction = 1;
        // Adding days rolls over into the following months, where building the date from a day
        // number would turn invalid after the 31st. Index 31 falls on the first of the next month,
        // and 105 trades run well beyond it. The rows still expect all 105 in the text, so they
        // rely on the mirror counting the trades it is handed.
        t.openMs = QDateTime(QDate(2030, 5, 1).addDays(i), QTime(10, 0)).toMSecsSinceEpoch();
        // The same one-minute hold for winners and losers makes both averages exactly one minute
        // at each count, which is why the holding-time row can spell out "1 Min." and vary only
        // the numbers of trades.
        t.closeMs = t.openMs + 60'000;
        // No result is zero, so each trade is decided. As each has a day to itself, a green trade
        // is also a green session, and both ratios come out alike: 2 winners and 5 losers give 2
        // of 7 sessions and 2 of 7 trades.
        t.netPnl = i < winners ? 50.0 : -25.0;
        trades << t;
    }
    // No tags are passed, since none of the trades has one. The sentences are joined so that a row
    // can search the whole report for its fragment without knowing which line holds it; a fragment
    // itself must stay within one line, as the newline would break it.
    return buildMonthMirror(trades, {}, QDate(2030, 5, 14)).lines.join(QLatin1Char('\n'));
}

// An archive whose every count is `n`.
QString archiveText(int n)
{
    // Shared by two rows, one looking for the trips, fills and open positions and the other for
    // tags, groups, day cards and playbook steps. Fields not set below keep the manifest's
    // defaults.
    JournalArchiveManifest m;
    // One number in all seven fields makes each noun show the form for the same count, so at 2 the
    // Arabic text needs a dual for each of them. The price is that two counts swapped within the
    // text would go unnoticed here.
    m.closedTrades = m.fills = m.openTrips = m.tags = m.tagGroups = m.dayNotes = m.playbookLinks = n;
    // The description comes as several lines. Joining them lets both rows search the same text,
    // and each row is marked `within` because its fragment is only part of it.
    return describeArchive(m).join(QLatin1Char('\n'));
}

// Builds the table the test walks through. Rows with one count pass n straight on; rows with two
// either give both the same n, to see each noun inflected, or hold one still, as detach-all does
// with 3 panels or 2 monitors, to show that each number governs its own noun. It makes a watchlist
// window, so it is called from the test body and not while statics are initialised.
std::vector<CountedSite> countedSites()
{
    // A vector copy of the array, as each row owns its counts and the array itself cannot be
    // assigned to the member.
    const std::vector<int> counts(std::begin(kCounts), std::end(kCounts));
    // Used by two rows. The ladder's menu compares these texts whole and the wind tunnel's footer
    // looks for them within a longer line, so a change to the table alters what both must say.
    const std::vector<CountedSite::Language> minutes(std::begin(kMinutes), std::end(kMinutes));
    // One watch serves all calls of the countdown row. It is held by a shared pointer because
    // std::function copies its closure and each copy of the row must reach the same watch.
    auto watch = std::make_shared<ShipWatch>();
    // Numbers the releases. The counter sits on the heap since a lambda that is not `mutable`
    // cannot change a captured int, yet may change what a captured pointer points to; copies of
    // the lambda also go on counting together and cannot hand out the same number twice.
    auto release = std::make_shared<int>(0);
    // Leaves out zero and takes one count from each remaining Arabic form: 1, 2, 5 for 3 to 10, 11
    // for 11 to 99, and 100. German needs only the step from 1 to 2, and the rest confirm that its
    // plural holds. Rows on this list must give five texts per language.
    const std::vector<int> shellCounts{1, 2, 5, 11, 100};
    // Made before the test switches to its first language and reused for each count after that, so
    // the row also shows that the status text follows a language chosen after the window was
    // built. The shared pointer keeps the closure copyable, as std::function demands.
    auto watchlist = std::make_shared<WatchlistWindow>();
    // The rows are copied from the braces into the returned vector. The shared pointers inside the
    // lambdas are copied with them, so the watch, the counter and the window outlive this function
    // and go when the caller's table does.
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
             // Asks half a minute short of the count: 2 gives 90 seconds and 3 gives 150, and the
             // text must still say 2 and 3 minutes, so cutting the remainder off would fail. The
             // id is new on each call, release-1 to release-8 over four languages and two counts,
             // so the shared watch is not asked twice about one release.
             return watch->econCountdownLine(QStringLiteral("release-%1").arg(++*release), QStringLiteral("CPI"),
                                             n * 60 - 30);
         },
         {2, 3},
         {{"ar", {"تنبيه. CPI خلال دقيقتين.", "تنبيه. CPI خلال 3 دقائق."}},
          {"fr", {"Attention. CPI dans 2 minutes.", "Attention. CPI dans 3 minutes."}},
          {"de", {"Achtung. CPI in 2 Minuten.", "Achtung. CPI in 3 Minuten."}},
          {"ja", {"ご注意。2 分 後に CPI。", "ご注意。3 分 後に CPI。"}}}},

        // The shell's status lines and toasts, read at the counts where German and Arabic part.
        {"Flatten All's cancel-only symbols",
         [](int n) { return flattenBodyText(0, n); },
         shellCounts,
         {{"de",
           {"aktive Orders storniert bei 1 Symbol — keine offenen Positionen",
            "aktive Orders storniert bei 2 Symbolen — keine offenen Positionen",
            "aktive Orders storniert bei 5 Symbolen — keine offenen Positionen",
            "aktive Orders storniert bei 11 Symbolen — keine offenen Positionen",
            "aktive Orders storniert bei 100 Symbolen — keine offenen Positionen"}},
          {"ar",
           {"أُلغيت الأوامر العاملة على رمز واحد — لا مراكز مفتوحة", "أُلغيت الأوامر العاملة على رمزين — لا مراكز مفتوحة",
            "أُلغيت الأوامر العاملة على 5 رموز — لا مراكز مفتوحة", "أُلغيت الأوامر العاملة على 11 رمزًا — لا مراكز مفتوحة",
            "أُلغيت الأوامر العاملة على 100 رمز — لا مراكز مفتوحة"}}}},
        // Two counts in one line: each takes its own form.
        {"Flatten All's closes beside more cancelled symbols",
         [](int n) { return flattenBodyText(n, n); },
         shellCounts,
         {{"de",
           {"Schließ-Order für 1 Position übermittelt, aktive Orders storniert bei 1 weiteren; Fills bestätigen sich im Tape",
            "Schließ-Orders für 2 Positionen übermittelt, aktive Orders storniert bei 2 weiteren; Fills bestätigen sich im Tape",
            "Schließ-Orders für 5 Positionen übermittelt, aktive Orders storniert bei 5 weiteren; Fills bestätigen sich im Tape",
            "Schließ-Orders für 11 Positionen übermittelt, aktive Orders storniert bei 11 weiteren; Fills bestätigen sich im Tape",
            "Schließ-Orders für 100 Positionen übermittelt, aktive Orders storniert bei 100 weiteren; Fills bestätigen sich im Tape"}},
          {"ar",
           {"أُرسل أمر إغلاق لمركز واحد، أُلغيت الأوامر العاملة على رمز آخر؛ تتأكد التنفيذات على الشريط",
            "أُرسلت أوامر إغلاق لمركزين، أُلغيت الأوامر العاملة على رمزين آخرين؛ تتأكد التنفيذات على الشريط",
            "أُرسلت أوامر إغلاق لـ 5 مراكز، أُلغيت الأوامر العاملة على 5 رموز أخرى؛ تتأكد التنفيذات على الشريط",
            "أُرسلت أوامر إغلاق لـ 11 مركزًا، أُلغيت الأوامر العاملة على 11 رمزًا آخر؛ تتأكد التنفيذات على الشريط",
            "أُرسلت أوامر إغلاق لـ 100 مركز، أُلغيت الأوامر العاملة على 100 رمز آخر؛ تتأكد التنفيذات على الشريط"}}}},
        {"the lockout's cancelled broker orders",
         [](int n) { return lockoutCancelledText(n); },
         shellCounts,
         {{"de", {"1 aktive Broker-Order storniert, die Risiko hinzugefügt hätte.", "2 aktive Broker-Orders storniert, die",
                  "5 aktive Broker-Orders storniert, die", "11 aktive Broker-Orders storniert, die",
                  "100 aktive Broker-Orders storniert, die"}},
          {"ar", {"أُلغي أمر واحد قائم لدى الوسيط كان", "أُلغي أمران قائمان لدى الوسيط كانا", "أُلغيت 5 أوامر قائمة لدى الوسيط كانت",
                  "أُلغي 11 أمرًا قائمًا لدى الوسيط", "أُلغي 100 أمر قائم لدى الوسيط كان"}}},
         true},
        {"the lockout's trimmed exits",
         [](int n) { return lockoutTrimmedText(n); },
         shellCounts,
         {{"de", {"1 aktive Ausstiegsorder auf die offene Position gekürzt: voll ausgeführt hätte sie",
                  "2 aktive Ausstiegsorders auf die offene Position gekürzt: voll ausgeführt hätten sie",
                  "5 aktive Ausstiegsorders", "11 aktive Ausstiegsorders", "100 aktive Ausstiegsorders"}},
          {"ar", {"قُلّص أمر خروج قائم واحد", "قُلّص أمرا خروج قائمان", "قُلّصت 5 أوامر خروج قائمة", "قُلّص 11 أمرًا للخروج قائمًا",
                  "قُلّص 100 أمر خروج قائم"}}},
         true},
        {"the lockout's exits the broker was asked to trim",
         [](int n) { return lockoutBrokerTrimmedText(n); },
         shellCounts,
         {{"de", {"Den Broker gebeten, 1 aktive Ausstiegsorder auf", "Den Broker gebeten, 2 aktive Ausstiegsorders auf",
                  "Den Broker gebeten, 5 aktive Ausstiegsorders auf", "Den Broker gebeten, 11 aktive Ausstiegsorders auf",
                  "Den Broker gebeten, 100 aktive Ausstiegsorders auf"}},
          {"ar", {"تقليص أمر خروج قائم واحد", "تقليص أمرَي خروج قائمين", "تقليص 5 أوامر خروج قائمة", "تقليص 11 أمرًا للخروج قائمًا",
                  "تقليص 100 أمر خروج قائم"}}},
         true},
        {"the broker book's ended orders",
         [](int n) { return restoredOrdersEndedText(n); },
         shellCounts,
         {{"de", {"Broker-Buch geprüft — 1 Order von vor dem Neustart ist beim Broker", "Broker-Buch geprüft — 2 Orders von vor dem Neustart sind beim Broker",
                  "— 5 Orders von", "— 11 Orders von", "— 100 Orders von"}},
          {"ar", {"فُحص دفتر الوسيط — أمر واحد من قبل", "فُحص دفتر الوسيط — أمران من قبل إعادة التشغيل لم يعودا",
                  "فُحص دفتر الوسيط — 5 أوامر من قبل", "فُحص دفتر الوسيط — 11 أمرًا من قبل", "فُحص دفتر الوسيط — 100 أمر من قبل"}}},
         true},
        {"the position calc's refused count",
         [](int n) { return calcCountNotSentText(n); },
         shellCounts,
         {{"de", {"Positionsrechner: 1 Kontrakt — nichts an das Orderticket gesendet",
                  "Positionsrechner: 2 Kontrakte — nichts an das Orderticket gesendet",
                  "Positionsrechner: 5 Kontrakte — nichts an das Orderticket gesendet",
                  "Positionsrechner: 11 Kontrakte — nichts an das Orderticket gesendet",
                  "Positionsrechner: 100 Kontrakte — nichts an das Orderticket gesendet"}},
          {"ar", {"حاسبة المركز: عقد واحد — لم يُرسل شيء إلى تذكرة الأمر", "حاسبة المركز: عقدان — لم يُرسل شيء إلى تذكرة الأمر",
                  "حاسبة المركز: 5 عقود — لم يُرسل شيء إلى تذكرة الأمر", "حاسبة المركز: 11 عقدًا — لم يُرسل شيء إلى تذكرة الأمر",
                  "حاسبة المركز: 100 عقد — لم يُرسل شيء إلى تذكرة الأمر"}}}},
        // Detach-all's panels and monitors, the one count and the other apart.
        {"detach-all's panels",
         [](int n) { return detachedPanelsText(n, 2); },
         shellCounts,
         {{"de", {"1 Panel über 2 Monitore verteilt abgedockt", "2 Panels über 2 Monitore verteilt abgedockt",
                  "5 Panels über 2 Monitore verteilt abgedockt", "11 Panels über 2 Monitore verteilt abgedockt",
                  "100 Panels über 2 Monitore verteilt abgedockt"}},
          {"ar", {"فُصلت لوحة واحدة عبر شاشتين", "فُصلت لوحتان عبر شاشتين", "فُصلت 5 لوحات عبر شاشتين", "فُصلت 11 لوحةً عبر شاشتين",
                  "فُصلت 100 لوحة عبر شاشتين"}}}},
        {"detach-all's monitors",
         [](int n) { return detachedPanelsText(3, n); },
         shellCounts,
         {{"de", {"3 Panels über 1 Monitor verteilt abgedockt", "3 Panels über 2 Monitore verteilt abgedockt",
                  "3 Panels über 5 Monitore verteilt abgedockt", "3 Panels über 11 Monitore verteilt abgedockt",
                  "3 Panels über 100 Monitore verteilt abgedockt"}},
          {"ar", {"فُصلت 3 لوحات عبر شاشة واحدة", "فُصلت 3 لوحات عبر شاشتين", "فُصلت 3 لوحات عبر 5 شاشات", "فُصلت 3 لوحات عبر 11 شاشةً",
                  "فُصلت 3 لوحات عبر 100 شاشة"}}}},
        {"a wall layout's panels moved home",
         [](int n) { return wallFoldedPanelsText(n); },
         shellCounts,
         {{"de", {"1 Panel ins Hauptfenster verschoben, weil sein Monitor", "2 Panels ins Hauptfenster verschoben, weil ihr Monitor",
                  "5 Panels ins", "11 Panels ins", "100 Panels ins"}},
          {"ar", {"نُقلت لوحة واحدة إلى", "نُقلت لوحتان إلى النافذة الرئيسية لأن شاشتهما", "نُقلت 5 لوحات إلى", "نُقلت 11 لوحةً إلى",
                  "نُقلت 100 لوحة إلى"}}},
         true},
        {"a wall layout's panels it could not restore",
         [](int n) { return wallLostPanelsText(n); },
         shellCounts,
         {{"de", {"1 Panel konnte nicht wiederhergestellt werden — öffne es", "2 Panels konnten nicht wiederhergestellt werden — öffne sie",
                  "5 Panels konnten", "11 Panels konnten", "100 Panels konnten"}},
          {"ar", {"تعذّرت استعادة لوحة واحدة —", "تعذّرت استعادة لوحتين — أعد فتحهما", "تعذّرت استعادة 5 لوحات —",
                  "تعذّرت استعادة 11 لوحةً —", "تعذّرت استعادة 100 لوحة —"}}},
         true},
        {"the floating panels docked back",
         [](int n) { return floatsFoldedText(n); },
         shellCounts,
         {{"de", {"1 schwebendes Panel kam auf", "2 schwebende Panels kamen auf", "5 schwebende Panels kamen auf",
                  "11 schwebende Panels kamen auf", "100 schwebende Panels kamen auf"}},
          {"ar", {"عادت لوحة عائمة واحدة على", "عادت لوحتان عائمتان على", "عادت 5 لوحات عائمة على", "عادت 11 لوحةً عائمة على",
                  "عادت 100 لوحة عائمة على"}}},
         true},
        {"a workspace file's unreadable settings",
         [](int n) { return workspaceUnreadableText(n); },
         shellCounts,
         {{"de", {"1 Einstellung in der Datei konnte nicht gelesen werden und wurde übersprungen.",
                  "2 Einstellungen in der Datei konnten nicht gelesen werden und wurden übersprungen.",
                  "5 Einstellungen in der Datei konnten nicht gelesen werden und wurden übersprungen.",
                  "11 Einstellungen in der Datei konnten nicht gelesen werden und wurden übersprungen.",
                  "100 Einstellungen in der Datei konnten nicht gelesen werden und wurden übersprungen."}},
          {"ar", {"تعذّرت قراءة إعداد واحد في الملف فتُخطّي.", "تعذّرت قراءة إعدادين في الملف فتُخطّيا.",
                  "تعذّرت قراءة 5 إعدادات في الملف فتُخطّيت.", "تعذّرت قراءة 11 إعدادًا في الملف فتُخطّيت.",
                  "تعذّرت قراءة 100 إعداد في الملف فتُخطّي."}}}},
        // The cap stays as the row writes it; the refused count takes its form.
        {"a workspace's refused extra panels",
         [](int n) { return refusedExtrasText(n, 24); },
         shellCounts,
         {{"de", {"1 zusätzliches Panel nicht geöffnet: Ein Arbeitsbereich öffnet höchstens 24 zusätzliche Charts",
                  "2 zusätzliche Panels nicht geöffnet: Ein Arbeitsbereich öffnet höchstens 24 zusätzliche Charts",
                  "5 zusätzliche Panels nicht geöffnet:", "11 zusätzliche Panels nicht geöffnet:", "100 zusätzliche Panels nicht geöffnet:"}},
          {"ar", {"لم تُفتح لوحة إضافية واحدة: تفتح مساحة العمل 24", "لم تُفتح لوحتان إضافيتان: تفتح مساحة العمل 24",
                  "لم تُفتح 5 لوحات إضافية:", "لم تُفتح 11 لوحةً إضافية:", "لم تُفتح 100 لوحة إضافية:"}}},
         true},
        {"the ship voice's clips",
         [](int n) { return shipVoiceClipsText(n); },
         shellCounts,
         {{"de", {"Sprache: Schiffsstimme — 1 Clip geladen", "Sprache: Schiffsstimme — 2 Clips geladen",
                  "Sprache: Schiffsstimme — 5 Clips geladen", "Sprache: Schiffsstimme — 11 Clips geladen",
                  "Sprache: Schiffsstimme — 100 Clips geladen"}},
          {"ar", {"الصوت: صوت السفينة — حُمّل مقطع واحد", "الصوت: صوت السفينة — حُمّل مقطعان", "الصوت: صوت السفينة — حُمّلت 5 مقاطع",
                  "الصوت: صوت السفينة — حُمّل 11 مقطعًا", "الصوت: صوت السفينة — حُمّل 100 مقطع"}}}},
        // A "%1" in the file's name stays as it is.
        {"the journal's auto-import toast",
         [](int n) { return journalImportToastText(n, n, QStringLiteral("day%1.csv")); },
         shellCounts,
         {{"de", {"day%1.csv — 1 Ausführung, 1 Trade", "day%1.csv — 2 Ausführungen, 2 Trades", "day%1.csv — 5 Ausführungen, 5 Trades",
                  "day%1.csv — 11 Ausführungen, 11 Trades", "day%1.csv — 100 Ausführungen, 100 Trades"}},
          {"ar", {"day%1.csv — تنفيذ واحد، صفقة واحدة", "day%1.csv — تنفيذان، صفقتان", "day%1.csv — 5 تنفيذات، 5 صفقات",
                  "day%1.csv — 11 تنفيذًا، 11 صفقةً", "day%1.csv — 100 تنفيذ، 100 صفقة"}}}},
        {"the journal's trades with no fee data",
         [](int n) { return commissionProvenanceNote(0, n); },
         shellCounts,
         {{"de", {"Provisionen: keine Gebührendaten zu 1 Trade — diese Nettowerte sind brutto",
                  "Provisionen: keine Gebührendaten zu 2 Trades — diese Nettowerte sind brutto",
                  "Provisionen: keine Gebührendaten zu 5 Trades — diese Nettowerte sind brutto",
                  "Provisionen: keine Gebührendaten zu 11 Trades — diese Nettowerte sind brutto",
                  "Provisionen: keine Gebührendaten zu 100 Trades — diese Nettowerte sind brutto"}},
          {"ar", {"العمولات: لا بيانات رسوم لصفقة واحدة — صافيها إجمالي", "العمولات: لا بيانات رسوم لصفقتين — صافيهما إجمالي",
                  "العمولات: لا بيانات رسوم لـ 5 صفقات — صافيها إجمالي", "العمولات: لا بيانات رسوم لـ 11 صفقةً — صافيها إجمالي",
                  "العمولات: لا بيانات رسوم لـ 100 صفقة — صافيها إجمالي"}}}},
        {"the journal's estimated fees",
         [](int n) { return commissionProvenanceNote(n, 0); },
         shellCounts,
         {{"de", {"Provisionen: 1 Trade aus deinem Gebührenplan geschätzt", "Provisionen: 2 Trades aus deinem Gebührenplan geschätzt",
                  "Provisionen: 5 Trades aus deinem Gebührenplan geschätzt", "Provisionen: 11 Trades aus deinem Gebührenplan geschätzt",
                  "Provisionen: 100 Trades aus deinem Gebührenplan geschätzt"}},
          {"ar", {"العمولات: صفقة واحدة مقدّرة من جدول رسومك", "العمولات: صفقتان مقدّرتان من جدول رسومك",
                  "العمولات: 5 صفقات مقدّرة من جدول رسومك", "العمولات: 11 صفقةً مقدّرة من جدول رسومك",
                  "العمولات: 100 صفقة مقدّرة من جدول رسومك"}}}},
        {"the watchlist's symbols",
         [watchlist](int n) {
             // Builds the full list for each call instead of growing the previous one, so a call's
             // result depends on its own count alone.
             QList<WatchlistRow> rows;
             // Each row gets a symbol of its own, ZZ0 to ZZ99 at a count of 100, so the number
             // shown cannot hinge on how repeated symbols would be treated.
             for (int i = 0; i < n; ++i)
                 rows.append(WatchlistRow{QStringLiteral("ZZ%1").arg(i)});
             // Has to replace the earlier rows. The window is shared, and the second language
             // starts again at 1 straight after the first ended at 100; if rows were added on top,
             // the text would show a running total.
             watchlist->model()->setRows(rows);
             // Read directly after the rows are set, with no event loop run in between, so the
             // status must already reflect them. The row is marked `within` because the line may
             // say more than the count.
             return watchlist->statusText();
         },
         shellCounts,
         {{"de", {"1 Symbol", "2 Symbole", "5 Symbole", "11 Symbole", "100 Symbole"}},
          {"ar", {"رمز واحد", "رمزان", "5 رموز", "11 رمزًا", "100 رمز"}}},
         true},
        // The month's trades on one session, then one a day over as many sessions.
        {"the debrief mirror's trades",
         [](int n) { return mirrorLines(n, 1).value(0); },
         shellCounts,
         {{"de", {"Du hast diesen Monat 1 Trade in 1 Session geschlossen.", "Du hast diesen Monat 2 Trades in 1 Session geschlossen.",
                  "Du hast diesen Monat 5 Trades in 1 Session geschlossen.", "Du hast diesen Monat 11 Trades in 1 Session geschlossen.",
                  "Du hast diesen Monat 100 Trades in 1 Session geschlossen."}},
          {"ar", {"أغلقت هذا الشهر صفقة واحدة في جلسة واحدة.", "أغلقت هذا الشهر صفقتين في جلسة واحدة.",
                  "أغلقت هذا الشهر 5 صفقات في جلسة واحدة.", "أغلقت هذا الشهر 11 صفقةً في جلسة واحدة.",
                  "أغلقت هذا الشهر 100 صفقة في جلسة واحدة."}}}},
        {"the debrief mirror's sessions",
         [](int n) { return mirrorLines(n, n).value(0); },
         {2, 5, 11},
         {{"de", {"Du hast diesen Monat 2 Trades in 2 Sessions geschlossen.", "Du hast diesen Monat 5 Trades in 5 Sessions geschlossen.",
                  "Du hast diesen Monat 11 Trades in 11 Sessions geschlossen."}},
          {"ar", {"أغلقت هذا الشهر صفقتين في جلستين.", "أغلقت هذا الشهر 5 صفقات في 5 جلسات.", "أغلقت هذا الشهر 11 صفقةً في 11 جلسةً."}}}},
        {"the debrief mirror's most used tag",
         [](int n) { return mirrorLines(n, 1).value(mirrorLines(n, 1).size() - 1); },
         shellCounts,
         {{"de", {"Am häufigsten hast du den Tag „Chased“ verwendet — 1 Trade.", "Am häufigsten hast du den Tag „Chased“ verwendet — 2 Trades.",
                  "Am häufigsten hast du den Tag „Chased“ verwendet — 5 Trades.", "Am häufigsten hast du den Tag „Chased“ verwendet — 11 Trades.",
                  "Am häufigsten hast du den Tag „Chased“ verwendet — 100 Trades."}},
          {"ar", {"الوسم الذي لجأت إليه أكثر هو «Chased» — صفقة واحدة.", "الوسم الذي لجأت إليه أكثر هو «Chased» — صفقتان.",
                  "الوسم الذي لجأت إليه أكثر هو «Chased» — 5 صفقات.", "الوسم الذي لجأت إليه أكثر هو «Chased» — 11 صفقةً.",
                  "الوسم الذي لجأت إليه أكثر هو «Chased» — 100 صفقة."}}}},
        // Every session of the evaluation played flat, the target not reached.
        {"the evaluation's session limit",
         [](int n) {
             // Fresh rules for each call, with only the session limit changed; the profit target
             // stays at its default, which a run without fills does not reach.
             EvalAccountRules rules;
             // The limit equals the number of sessions played below, so the run uses up its last
             // session exactly when the loop ends and the result names that limit.
             rules.sessions = n;
             // A new run per count. Carrying one over would add the sessions of earlier counts and
             // languages to its total.
             EvalRun run(rules, 50.0);
             // Plays the sessions in full, because the result is only due once the last of them
             // has ended.
             for (int day = 0; day < n; ++day) {
                 // Session times are odd numbers and closing times even ones: 1 and 2 for the
                 // first session, 3 and 4 for the second, so time always moves forward. The date
                 // string stays the same throughout, so the expected 100 sessions rest on counting
                 // the begin and end pairs, not on distinct dates.
                 run.beginSession(QStringLiteral("2026-09-14"), 2 * day + 1);
                 // No fill comes between beginning and end, which leaves the account flat. At n =
                 // 5 the last call is made with time 10 and closes the fifth and final session.
                 run.endSession(2 * day + 2);
             }
             // The expected fragments end with a colon and a space because the sentence goes on;
             // the part that follows does not depend on the form tested here.
             return run.resultText();
         },
         shellCounts,
         {{"de", {"Ziel in 1 Session nicht erreicht: ", "Ziel in 2 Sessions nicht erreicht: ", "Ziel in 5 Sessions nicht erreicht: ",
                  "Ziel in 11 Sessions nicht erreicht: ", "Ziel in 100 Sessions nicht erreicht: "}},
          {"ar", {"لم يُبلغ الهدف في جلسة واحدة: ", "لم يُبلغ الهدف في جلستين: ", "لم يُبلغ الهدف في 5 جلسات: ",
                  "لم يُبلغ الهدف في 11 جلسةً: ", "لم يُبلغ الهدف في 100 جلسة: "}}},
         true},
        // The journal's backup and restore counts.
        {"the backup's wait for just-closed trades",
         [](int n) { return pendingClosesReasonText(n); },
         shellCounts,
         {{"de", {"1 gerade geschlossener Trade ist noch nicht in der Datenbank",
                  "2 gerade geschlossene Trades sind noch nicht in der Datenbank",
                  "5 gerade geschlossene Trades sind noch nicht in der Datenbank",
                  "11 gerade geschlossene Trades sind noch nicht in der Datenbank",
                  "100 gerade geschlossene Trades sind noch nicht in der Datenbank"}},
          {"ar", {"صفقة واحدة أُغلقت للتو لم تصل إلى قاعدة البيانات بعد", "صفقتان أُغلقتا للتو لم تصلا إلى قاعدة البيانات بعد",
                  "5 صفقات أُغلقت للتو لم تصل إلى قاعدة البيانات بعد", "11 صفقةً أُغلقت للتو لم تصل إلى قاعدة البيانات بعد",
                  "100 صفقة أُغلقت للتو لم تصل إلى قاعدة البيانات بعد"}}}},
        {"the backup dialog's just-closed warning",
         [](int n) { return pendingClosesWarningText(n); },
         shellCounts,
         {{"de", {"1 gerade geschlossener Trade ist noch nicht in der Datenbank — ein jetzt erstelltes Archiv würde ihn",
                  "2 gerade geschlossene Trades sind noch nicht in der Datenbank — ein jetzt erstelltes Archiv würde sie",
                  "5 gerade geschlossene Trades sind", "11 gerade geschlossene Trades sind",
                  "100 gerade geschlossene Trades sind"}},
          {"ar", {"صفقة واحدة أُغلقت للتو", "صفقتان أُغلقتا للتو لم تصلا إلى قاعدة البيانات بعد — أرشيف يُؤخذ الآن سيخلو منهما.",
                  "5 صفقات أُغلقت للتو", "11 صفقةً أُغلقت للتو", "100 صفقة أُغلقت للتو"}}},
         true},
        {"the backup standing down for open positions",
         [](int n) { return standDownText(n); },
         shellCounts,
         {{"de", {"Pausiert, solange 1 Position offen ist — neuer Versuch in Kürze.",
                  "Pausiert, solange 2 Positionen offen sind — neuer Versuch in Kürze.",
                  "Pausiert, solange 5 Positionen offen sind — neuer Versuch in Kürze.",
                  "Pausiert, solange 11 Positionen offen sind — neuer Versuch in Kürze.",
                  "Pausiert, solange 100 Positionen offen sind — neuer Versuch in Kürze."}},
          {"ar", {"متوقف ما دام مركز واحد مفتوحًا — إعادة المحاولة قريبًا.", "متوقف ما دام مركزان مفتوحين — إعادة المحاولة قريبًا.",
                  "متوقف ما دامت 5 مراكز مفتوحة — إعادة المحاولة قريبًا.", "متوقف ما دام 11 مركزًا مفتوحًا — إعادة المحاولة قريبًا.",
                  "متوقف ما دام 100 مركز مفتوحًا — إعادة المحاولة قريبًا."}}}},
        {"the backup dialog's closed trips and images",
         [](int n) { return bookSummaryText(n, n, QStringLiteral("3 MB"), QStringLiteral("9 MB")); },
         shellCounts,
         {{"de", {"1 geschlossener Round Trip · 1 Bild im Aufnahmeordner (3 MB) · Datenbank 9 MB",
                  "2 geschlossene Round Trips · 2 Bilder im Aufnahmeordner (3 MB) · Datenbank 9 MB",
                  "5 geschlossene Round Trips · 5 Bilder im Aufnahmeordner (3 MB) · Datenbank 9 MB",
                  "11 geschlossene Round Trips · 11 Bilder im Aufnahmeordner (3 MB) · Datenbank 9 MB",
                  "100 geschlossene Round Trips · 100 Bilder im Aufnahmeordner (3 MB) · Datenbank 9 MB"}},
          {"ar", {"صفقة ذهاب وإياب مغلقة واحدة · صورة واحدة في مجلد الالتقاط (3 MB) · قاعدة البيانات 9 MB",
                  "صفقتا ذهاب وإياب مغلقتان · صورتان في مجلد الالتقاط (3 MB) · قاعدة البيانات 9 MB",
                  "5 صفقات ذهاب وإياب مغلقة · 5 صور في مجلد الالتقاط (3 MB) · قاعدة البيانات 9 MB",
                  "11 صفقةً ذهاب وإياب مغلقة · 11 صورةً في مجلد الالتقاط (3 MB) · قاعدة البيانات 9 MB",
                  "100 صفقة ذهاب وإياب مغلقة · 100 صورة في مجلد الالتقاط (3 MB) · قاعدة البيانات 9 MB"}}}},
        {"the restore plan's book on this machine",
         [](int n) { return restoreMachineText(n, QStringLiteral("9 MB"), n); },
         shellCounts,
         {{"de", {"Auf diesem Rechner gerade: 1 geschlossener Round Trip, eine Datenbank von 9 MB und 1 Bild im Aufnahmeordner.",
                  "Auf diesem Rechner gerade: 2 geschlossene Round Trips, eine Datenbank von 9 MB und 2 Bilder im Aufnahmeordner.",
                  "Auf diesem Rechner gerade: 5 geschlossene Round Trips, eine Datenbank von 9 MB und 5 Bilder im Aufnahmeordner.",
                  "Auf diesem Rechner gerade: 11 geschlossene Round Trips, eine Datenbank von 9 MB und 11 Bilder im Aufnahmeordner.",
                  "Auf diesem Rechner gerade: 100 geschlossene Round Trips, eine Datenbank von 9 MB und 100 Bilder im Aufnahmeordner."}},
          {"ar", {"على هذا الجهاز الآن: صفقة ذهاب وإياب مغلقة واحدة، وقاعدة بيانات بحجم 9 MB، وصورة واحدة في مجلد اللقطات.",
                  "على هذا الجهاز الآن: صفقتا ذهاب وإياب مغلقتان، وقاعدة بيانات بحجم 9 MB، وصورتان في مجلد اللقطات.",
                  "على هذا الجهاز الآن: 5 صفقات ذهاب وإياب مغلقة، وقاعدة بيانات بحجم 9 MB، و5 صور في مجلد اللقطات.",
                  "على هذا الجهاز الآن: 11 صفقةً ذهاب وإياب مغلقة، وقاعدة بيانات بحجم 9 MB، و11 صورةً في مجلد اللقطات.",
                  "على هذا الجهاز الآن: 100 صفقة ذهاب وإياب مغلقة، وقاعدة بيانات بحجم 9 MB، و100 صورة في مجلد اللقطات."}}}},
        {"the restore plan's book in the archive",
         [](int n) { return restoreArchiveText(n, n); },
         shellCounts,
         {{"de", {"Im Archiv: 1 geschlossener Round Trip und 1 Bild — ", "Im Archiv: 2 geschlossene Round Trips und 2 Bilder — ",
                  "Im Archiv: 5 geschlossene Round Trips und 5 Bilder — ", "Im Archiv: 11 geschlossene Round Trips und 11 Bilder — ",
                  "Im Archiv: 100 geschlossene Round Trips und 100 Bilder — "}},
          {"ar", {"في الأرشيف: صفقة ذهاب وإياب مغلقة واحدة وصورة واحدة — ", "في الأرشيف: صفقتا ذهاب وإياب مغلقتان وصورتان — ",
                  "في الأرشيف: 5 صفقات ذهاب وإياب مغلقة و5 صور — ", "في الأرشيف: 11 صفقةً ذهاب وإياب مغلقة و11 صورةً — ",
                  "في الأرشيف: 100 صفقة ذهاب وإياب مغلقة و100 صورة — "}}},
         true},
        // The CSV import's result, preview and progress.
        {"the CSV import's result",
         [](int n) {
             // The result text is made from the summary alone, through a static function, so
             // neither a file nor an open dialog is needed.
             FillImportSummary summary;
             // All four parts of the sentence get the same number. In Arabic this also tests the
             // verbs, which change with the noun: the forms for 5 differ from those for 11.
             summary.applied = summary.duplicates = summary.roundTrips = summary.openPositions = n;
             // The call returns more than a text, and only its message is read. With open
             // positions above zero the message carries a further note, checked by the next row,
             // hence a fragment here and not the whole.
             return CsvImportDialog::importResultText(summary).message;
         },
         shellCounts,
         {{"de", {"1 Ausführung importiert · 1 Duplikat übersprungen · 1 Round Trip gebildet · 1 offene Position.",
                  "2 Ausführungen importiert · 2 Duplikate übersprungen · 2 Round Trips gebildet · 2 offene Positionen.",
                  "5 Ausführungen importiert · 5 Duplikate übersprungen · 5 Round Trips gebildet · 5 offene Positionen.",
                  "11 Ausführungen importiert · 11 Duplikate übersprungen · 11 Round Trips gebildet · 11 offene Positionen.",
                  "100 Ausführungen importiert · 100 Duplikate übersprungen · 100 Round Trips gebildet · 100 offene Positionen."}},
          {"ar", {"استُورد تنفيذ واحد · تُخطّي مكرر واحد · تكوّنت صفقة كاملة واحدة · مركز مفتوح واحد.",
                  "استُورد تنفيذان · تُخطّي مكرران · تكوّنت صفقتان كاملتان · مركزان مفتوحان.",
                  "استُوردت 5 تنفيذات · تُخطّيت 5 مكررات · تكوّنت 5 صفقات كاملة · 5 مراكز مفتوحة.",
                  "استُورد 11 تنفيذًا · تُخطّي 11 مكررًا · تكوّنت 11 صفقةً كاملة · 11 مركزًا مفتوحًا.",
                  "استُورد 100 تنفيذ · تُخطّي 100 مكرر · تكوّنت 100 صفقة كاملة · 100 مركز مفتوح."}}},
         true},
        {"the CSV import's positions left open",
         [](int n) {
             // Reads the other half of the same message: the note about positions left open, which
             // has its own noun, verb and pronoun.
             FillImportSummary summary;
             // Held at one so that the first sentence stays the same at each count and any change
             // in the text comes from the open positions. Duplicates keep their default.
             summary.applied = summary.roundTrips = 1;
             // The only number that varies here. At 1 the German note needs "1 Position wird",
             // from 2 on "Positionen werden".
             summary.openPositions = n;
             // The note stands beside the import sentence, so the row searches for it within the
             // message. Its fragments begin at "Hinweis:" or the Arabic equivalent, which keeps
             // them from matching the open positions already counted in the first sentence.
             return CsvImportDialog::importResultText(summary).message;
         },
         shellCounts,
         {{"de", {"Hinweis: 1 Position wird in dieser Datei nie glatt und wurde", "Hinweis: 2 Positionen werden in dieser Datei nie glatt",
                  "Hinweis: 5 Positionen werden", "Hinweis: 11 Positionen werden", "Hinweis: 100 Positionen werden"}},
          {"ar", {"ملاحظة: مركز واحد لا يُغلق أبدًا", "ملاحظة: مركزان لا يُغلقان أبدًا", "ملاحظة: 5 مراكز لا تُغلق أبدًا",
                  "ملاحظة: 11 مركزًا لا تُغلق أبدًا", "ملاحظة: 100 مركز لا تُغلق أبدًا"}}},
         true},
        {"the CSV preview's positions that never flatten",
         [](int n) { return neverFlatDroppedText(n); },
         shellCounts,
         {{"de", {"1 Position wird nie glatt — ", "2 Positionen werden nie glatt — ", "5 Positionen werden nie glatt — ",
                  "11 Positionen werden nie glatt — ", "100 Positionen werden nie glatt — "}},
          {"ar", {"مركز واحد لا يُغلق أبدًا — أُسقط", "مركزان لا يُغلقان أبدًا — أُسقطا", "5 مراكز لا تُغلق أبدًا — أُسقطت",
                  "11 مركزًا لا تُغلق أبدًا — أُسقطت", "100 مركز لا تُغلق أبدًا — أُسقطت"}}},
         true},
        {"the CSV preview's multiplier mismatches",
         [](int n) { return multiplierMismatchText(n); },
         shellCounts,
         {{"de", {"⚠ 1 Zeile: ", "⚠ 2 Zeilen: ", "⚠ 5 Zeilen: ", "⚠ 11 Zeilen: ", "⚠ 100 Zeilen: "}},
          {"ar", {"⚠ صف واحد: ", "⚠ صفّان: ", "⚠ 5 صفوف: ", "⚠ 11 صفًّا: ", "⚠ 100 صف: "}}},
         true},
        {"the CSV import's progress",
         [](int n) { return importingFillsText(n); },
         shellCounts,
         {{"de", {"1 Ausführung wird importiert…", "2 Ausführungen werden importiert…", "5 Ausführungen werden importiert…",
                  "11 Ausführungen werden importiert…", "100 Ausführungen werden importiert…"}},
          {"ar", {"جارٍ استيراد تنفيذ واحد…", "جارٍ استيراد تنفيذين…", "جارٍ استيراد 5 تنفيذات…", "جارٍ استيراد 11 تنفيذًا…",
                  "جارٍ استيراد 100 تنفيذ…"}}}},
        // The journal's archive list, analytics boards, blotter menu and debrief.
        {"an archive's book",
         archiveText,
         shellCounts,
         {{"de", {"1 geschlossener Round Trip · 1 Ausführung · 1 offene Position",
                  "2 geschlossene Round Trips · 2 Ausführungen · 2 offene Positionen",
                  "5 geschlossene Round Trips · 5 Ausführungen · 5 offene Positionen",
                  "11 geschlossene Round Trips · 11 Ausführungen · 11 offene Positionen",
                  "100 geschlossene Round Trips · 100 Ausführungen · 100 offene Positionen"}},
          {"ar", {"صفقة ذهاب وإياب مغلقة واحدة · تنفيذ واحد · مركز مفتوح واحد", "صفقتا ذهاب وإياب مغلقتان · تنفيذان · مركزان مفتوحان",
                  "5 صفقات ذهاب وإياب مغلقة · 5 تنفيذات · 5 مراكز مفتوحة", "11 صفقةً ذهاب وإياب مغلقة · 11 تنفيذًا · 11 مركزًا مفتوحًا",
                  "100 صفقة ذهاب وإياب مغلقة · 100 تنفيذ · 100 مركز مفتوح"}}},
         true},
        {"an archive's tags",
         archiveText,
         shellCounts,
         {{"de", {"1 Tag in 1 Gruppe · 1 Tageskarte · 1 Trade mit Playbook-Schritt",
                  "2 Tags in 2 Gruppen · 2 Tageskarten · 2 Trades mit Playbook-Schritt",
                  "5 Tags in 5 Gruppen · 5 Tageskarten · 5 Trades mit Playbook-Schritt",
                  "11 Tags in 11 Gruppen · 11 Tageskarten · 11 Trades mit Playbook-Schritt",
                  "100 Tags in 100 Gruppen · 100 Tageskarten · 100 Trades mit Playbook-Schritt"}},
          {"ar", {"وسم واحد في مجموعة واحدة · بطاقة يوم واحدة · صفقة واحدة مرتبطة بخطوة من دليل اللعب",
                  "وسمان في مجموعتين · بطاقتا يوم · صفقتان مرتبطتان بخطوة من دليل اللعب",
                  "5 وسوم في 5 مجموعات · 5 بطاقات يوم · 5 صفقات مرتبطة بخطوة من دليل اللعب",
                  "11 وسمًا في 11 مجموعةً · 11 بطاقةَ يوم · 11 صفقةً مرتبطة بخطوة من دليل اللعب",
                  "100 وسم في 100 مجموعة · 100 بطاقة يوم · 100 صفقة مرتبطة بخطوة من دليل اللعب"}}},
         true},
        {"the fill board's grading",
         [](int n) { return gradingFillsText(1, n); },
         shellCounts,
         {{"de", {"bewerte 1 von 1 Ausführung", "bewerte 1 von 2 Ausführungen", "bewerte 1 von 5 Ausführungen",
                  "bewerte 1 von 11 Ausführungen", "bewerte 1 von 100 Ausführungen"}},
          {"ar", {"تقييم 1 من تنفيذ واحد", "تقييم 1 من تنفيذين", "تقييم 1 من 5 تنفيذات", "تقييم 1 من 11 تنفيذًا", "تقييم 1 من 100 تنفيذ"}}}},
        {"the bracket board's replay",
         [](int n) { return replayingTradesText(1, n); },
         shellCounts,
         {{"de", {"spiele 1 von 1 Trade ab", "spiele 1 von 2 Trades ab", "spiele 1 von 5 Trades ab", "spiele 1 von 11 Trades ab",
                  "spiele 1 von 100 Trades ab"}},
          {"ar", {"إعادة تشغيل 1 من صفقة واحدة", "إعادة تشغيل 1 من صفقتين", "إعادة تشغيل 1 من 5 صفقات", "إعادة تشغيل 1 من 11 صفقةً",
                  "إعادة تشغيل 1 من 100 صفقة"}}}},
        {"the blotter menu's copy-tags tip",
         [](int n) { return applyTagsTipText(n, QStringLiteral("Chased, 100%")); },
         {1, 2, 5, 11, 100},
         {{"de", {"Auf diesen Trade anwenden: Chased, 100%", "Auf 2 Trades anwenden: Chased, 100%", "Auf 5 Trades anwenden: Chased, 100%",
                  "Auf 11 Trades anwenden: Chased, 100%", "Auf 100 Trades anwenden: Chased, 100%"}},
          {"ar", {"تطبيق على هذه الصفقة: Chased, 100%", "تطبيق على صفقتين: Chased, 100%", "تطبيق على 5 صفقات: Chased, 100%", "تطبيق على 11 صفقةً: Chased, 100%",
                  "تطبيق على 100 صفقة: Chased, 100%"}}},
         true},
        // Green sessions and trades out of five red ones more.
        {"the debrief mirror's green sessions",
         [](int n) { return mixedMirrorText(n, 5); },
         shellCounts,
         {{"de", {"1 dieser 6 Sessions endete im Plus.", "2 dieser 7 Sessions endeten im Plus.", "5 dieser 10 Sessions endeten im Plus.",
                  "11 dieser 16 Sessions endeten im Plus.", "100 dieser 105 Sessions endeten im Plus."}},
          {"ar", {"انتهت جلسة واحدة من أصل 6 جلسات رابحة.", "انتهت جلستان من أصل 7 جلسات رابحتين.", "انتهت 5 جلسات من أصل 10 جلسات رابحة.",
                  "انتهت 11 جلسةً من أصل 16 جلسةً رابحة.", "انتهت 100 من أصل 105 جلسات رابحة."}}},
         true},
        {"the debrief mirror's decided trades",
         [](int n) { return mixedMirrorText(n, 5); },
         shellCounts,
         {{"de", {"1 von 6 entschiedenen Trades schloss im Plus.", "2 von 7 entschiedenen Trades schlossen im Plus.",
                  "5 von 10 entschiedenen Trades schlossen im Plus.", "11 von 16 entschiedenen Trades schlossen im Plus.",
                  "100 von 105 entschiedenen Trades schlossen im Plus."}},
          {"ar", {"أُغلقت صفقة واحدة من أصل 6 صفقات محسومة رابحة.", "أُغلقت صفقتان من أصل 7 صفقات محسومة رابحتين.",
                  "أُغلقت 5 صفقات من أصل 10 صفقات محسومة رابحة.", "أُغلقت 11 صفقةً من أصل 16 صفقةً محسومة رابحة.",
                  "أُغلقت 100 من أصل 105 صفقات محسومة رابحة."}}},
         true},
        // Winners and losers are read from five of each up.
        {"the debrief mirror's winners and losers",
         [](int n) { return mixedMirrorText(n, n); },
         {5, 11, 100},
         {{"de", {"— 5 Gewinner, 5 Verlierer.", "— 11 Gewinner, 11 Verlierer.", "— 100 Gewinner, 100 Verlierer."}},
          {"ar", {"— 5 صفقات رابحة، 5 صفقات خاسرة.", "— 11 صفقةً رابحة، 11 صفقةً خاسرة.", "— 100 صفقة رابحة، 100 صفقة خاسرة."}},
          {"ja", {"（勝ちトレード 5 件、負けトレード 5 件）。", "（勝ちトレード 11 件、負けトレード 11 件）。",
                  "（勝ちトレード 100 件、負けトレード 100 件）。"}}},
         true},
        {"the debrief mirror's holds",
         [](int n) { return mixedMirrorText(n, n); },
         {5, 11, 100},
         {{"de", {"Deine 5 Gewinner hast du im Schnitt 1 Min. gehalten, deine 5 Verlierer 1 Min.",
                  "Deine 11 Gewinner hast du im Schnitt 1 Min. gehalten, deine 11 Verlierer 1 Min.",
                  "Deine 100 Gewinner hast du im Schnitt 1 Min. gehalten, deine 100 Verlierer 1 Min."}},
          {"ar", {"متوسط الاحتفاظ: 5 صفقات رابحة — 1 د، 5 صفقات خاسرة — 1 د.",
                  "متوسط الاحتفاظ: 11 صفقةً رابحة — 1 د، 11 صفقةً خاسرة — 1 د.",
                  "متوسط الاحتفاظ: 100 صفقة رابحة — 1 د، 100 صفقة خاسرة — 1 د."}}},
         true},
        // The evaluation's report, its refusals and its passing line.
        {"the evaluation report's sessions",
         [](int n) { return evalReportHeadText(QStringLiteral("50K 100%"), QStringLiteral("ES"), n); },
         shellCounts,
         {{"de", {"EVAL-BERICHT · 50K 100% · ES · 1 Session", "EVAL-BERICHT · 50K 100% · ES · 2 Sessions",
                  "EVAL-BERICHT · 50K 100% · ES · 5 Sessions", "EVAL-BERICHT · 50K 100% · ES · 11 Sessions",
                  "EVAL-BERICHT · 50K 100% · ES · 100 Sessions"}},
          {"ar", {"تقرير التقييم · 50K 100% · ES · جلسة واحدة", "تقرير التقييم · 50K 100% · ES · جلستين",
                  "تقرير التقييم · 50K 100% · ES · 5 جلسات", "تقرير التقييم · 50K 100% · ES · 11 جلسةً",
                  "تقرير التقييم · 50K 100% · ES · 100 جلسة"}}}},
        {"the evaluation report's contract limit",
         [](int n) { return evalMaxContractsText(n); },
         shellCounts,
         {{"de", {"max. 1 Kontrakt", "max. 2 Kontrakte", "max. 5 Kontrakte", "max. 11 Kontrakte", "max. 100 Kontrakte"}},
          {"ar", {"عقد واحد كحد أقصى", "عقدان كحد أقصى", "5 عقود كحد أقصى", "11 عقدًا كحد أقصى", "100 عقد كحد أقصى"}}}},
        {"the evaluation report's trading days",
         [](int n) { return evalMinDaysText(n); },
         shellCounts,
         {{"de", {"min. 1 Tag", "min. 2 Tage", "min. 5 Tage", "min. 11 Tage", "min. 100 Tage"}},
          {"ar", {"يوم واحد على الأقل", "يومان على الأقل", "5 أيام على الأقل", "11 يومًا على الأقل", "100 يوم على الأقل"}}}},
        {"the evaluation's contract refusal",
         [](int n) {
             // Starts from the default rules and changes the contract limit alone.
             EvalAccountRules rules;
             rules.maxContracts = n;
             EvalRun run(rules, 50.0);
             // The order below is asked about inside a session that has begun and has seen no
             // fills, so the position starts at zero.
             run.beginSession(QStringLiteral("2026-09-14"), 1);
             // Filled through the pointer passed below. If the order were let through without a
             // reason this would stay empty, and the comparison would fail.
             QString reason;
             // One contract more than the limit is the smallest order that must be refused. At n =
             // 5 it asks for 6, and the text has to name both: the limit with its noun and the 6
             // the order would lead to. The return value is dropped, as this row is about wording
             // and an expected reason already shows the refusal.
             run.allowsOrder(true, n + 1, 0, 0, &reason);
             // Compared as a whole, so the limit, the noun's form and the resulting size must all
             // be right at once.
             return reason;
         },
         shellCounts,
         {{"de", {"Max. 1 Kontrakt: diese Order könnte dich auf 2 bringen", "Max. 2 Kontrakte: diese Order könnte dich auf 3 bringen",
                  "Max. 5 Kontrakte: diese Order könnte dich auf 6 bringen", "Max. 11 Kontrakte: diese Order könnte dich auf 12 bringen",
                  "Max. 100 Kontrakte: diese Order könnte dich auf 101 bringen"}},
          {"ar", {"الحد الأقصى عقد واحد: هذا الأمر قد يوصلك إلى 2", "الحد الأقصى عقدان: هذا الأمر قد يوصلك إلى 3",
                  "الحد الأقصى 5 عقود: هذا الأمر قد يوصلك إلى 6", "الحد الأقصى 11 عقدًا: هذا الأمر قد يوصلك إلى 12",
                  "الحد الأقصى 100 عقد: هذا الأمر قد يوصلك إلى 101"}}}},
        // A point's gain a session, the target met at once, the run waits for its days.
        {"the evaluation's days traded",
         [](int n) {
             // Sets up the opposite ending to the session limit above: here the run passes, and
             // its result counts the days traded.
             EvalAccountRules rules;
             // One session more than will be played, so the limit cannot end the run first: at n =
             // 1 two are allowed and one is used.
             rules.sessions = n + 1;
             // Makes the day requirement the last condition to be met. Without it the run could
             // pass after the first winning session and would report one day at each count.
             rules.minZorevavDays = n;
             // Small enough for the first session's gain to cover, so that reaching the target
             // does not delay the pass and only the days decide when it comes.
             rules.profitTarget = 10.0;
             EvalRun run(rules, 50.0);
             // Trades on exactly as many days as the rules ask for, so the pass falls on the last
             // turn of the loop.
             for (int day = 0; day < n; ++day) {
                 // Four steps of time per session: begin, buy, sell and end are 1 to 4 on the
                 // first day and 5 to 8 on the second, so no two events share a time and none goes
                 // back.
                 run.beginSession(QStringLiteral("2026-09-14"), 4 * day + 1);
                 // A fill is what sets this apart from the flat sessions of the session-limit row:
                 // a day has to see trading to count as a trading day.
                 run.onFill(true, 1, 100.0, 4 * day + 2);
                 // Closes the same single contract one point higher, 101.0 against 100.0, so the
                 // session ends with a gain and no open position.
                 run.onFill(false, 1, 101.0, 4 * day + 3);
                 // Ending the session completes the day. After the nth call both the target and
                 // the required days are met and the result can be read.
                 run.endSession(4 * day + 4);
             }
             // The fragments start with the comma before the number, and this matters: ", 1
             // Handelstag" is not found in ", 11 Handelstage", while "1 Handelstag" would be.
             return run.resultText();
         },
         shellCounts,
         {{"de", {", 1 Handelstag", ", 2 Handelstage", ", 5 Handelstage", ", 11 Handelstage", ", 100 Handelstage"}},
          {"ar", {"، بعد يوم تداول واحد", "، بعد يومَي تداول", "، بعد 5 أيام تداول", "، بعد 11 يومَ تداول", "، بعد 100 يوم تداول"}}},
         true},
        // The dealer-book alerts' waits.
        {"a book alert's confirming readings",
         [](int n) { return bookRuleConfirmText(n); },
         shellCounts,
         {{"de", {"der neue Wert 1 Gamma-Aktualisierung in Folge gehalten", "der neue Wert 2 Gamma-Aktualisierungen in Folge gehalten",
                  "der neue Wert 5 Gamma-Aktualisierungen in Folge gehalten", "der neue Wert 11 Gamma-Aktualisierungen in Folge gehalten",
                  "der neue Wert 100 Gamma-Aktualisierungen in Folge gehalten"}},
          {"ar", {"عبر تحديث غاما واحد —", "عبر تحديثَي غاما متتاليين —", "عبر 5 تحديثات غاما متتالية —",
                  "عبر 11 تحديثًا لغاما متتاليًا —", "عبر 100 تحديث غاما متتالٍ —"}}},
         true},
        {"a book alert's stale age",
         [](int n) { return bookRuleStaleText(n); },
         shellCounts,
         {{"de", {"älter als 1 Minute,", "älter als 2 Minuten,", "älter als 5 Minuten,", "älter als 11 Minuten,", "älter als 100 Minuten,"}},
          {"ar", {"أكثر من دقيقة واحدة أتريّث", "أكثر من دقيقتين أتريّث", "أكثر من 5 دقائق أتريّث", "أكثر من 11 دقيقةً أتريّث",
                  "أكثر من 100 دقيقة أتريّث"}}},
         true},
        {"a book alert held on an old payload",
         [](int n) { return stalePayloadText(QStringLiteral("ES"), n, 5); },
         shellCounts,
         {{"de", {"für ES ist 1 Minute alt", "für ES ist 2 Minuten alt", "für ES ist 5 Minuten alt", "für ES ist 11 Minuten alt",
                  "für ES ist 100 Minuten alt"}},
          {"ar", {"عمرها دقيقة واحدة —", "عمرها دقيقتان —", "عمرها 5 دقائق —", "عمرها 11 دقيقةً —", "عمرها 100 دقيقة —"}}},
         true},
        // The sound lab's library, normalizing and manifest lines.
        {"the sound lab's scanned library",
         [](int n) { return soundLabScanDoneText(n, n == 100); },
         shellCounts,
         {{"de", {"1 Datei in der Bibliothek.", "2 Dateien in der Bibliothek.", "5 Dateien in der Bibliothek.",
                  "11 Dateien in der Bibliothek.", "100 Dateien in der Bibliothek"}},
          {"ar", {"ملف واحد في المكتبة.", "ملفان في المكتبة.", "5 ملفات في المكتبة.", "11 ملفًا في المكتبة.", "100 ملف في المكتبة"}}},
         true},
        {"the sound lab's normalizing cues",
         [](int n) { return soundLabNormalizingText(n); },
         shellCounts,
         {{"de", {"1 Ton wird normalisiert…", "2 Töne werden normalisiert…", "5 Töne werden normalisiert…",
                  "11 Töne werden normalisiert…", "100 Töne werden normalisiert…"}},
          {"ar", {"جارٍ تسوية صوت واحد…", "جارٍ تسوية صوتين…", "جارٍ تسوية 5 أصوات…", "جارٍ تسوية 11 صوتًا…", "جارٍ تسوية 100 صوت…"}}}},
        {"the sound lab's applied manifest",
         [](int n) { return soundLabManifestAppliedText(n, 3); },
         shellCounts,
         {{"de", {"Manifest übernommen: 1 Zuordnung geschrieben, 3 übersprungen/abgelehnt.",
                  "Manifest übernommen: 2 Zuordnungen geschrieben, 3 übersprungen/abgelehnt.",
                  "Manifest übernommen: 5 Zuordnungen geschrieben, 3 übersprungen/abgelehnt.",
                  "Manifest übernommen: 11 Zuordnungen geschrieben, 3 übersprungen/abgelehnt.",
                  "Manifest übernommen: 100 Zuordnungen geschrieben, 3 übersprungen/abgelehnt."}},
          {"ar", {"طُبّق البيان: كُتب ربط واحد، وتُخطّي/رُفض 3.", "طُبّق البيان: كُتب ربطان، وتُخطّي/رُفض 3.",
                  "طُبّق البيان: كُتبت 5 روابط، وتُخطّي/رُفض 3.", "طُبّق البيان: كُتب 11 ربطًا، وتُخطّي/رُفض 3.",
                  "طُبّق البيان: كُتب 100 ربط، وتُخطّي/رُفض 3."}}}},
        {"the sound lab's proposed mappings",
         [](int n) { return soundLabReviewText(n); },
         shellCounts,
         {{"de", {"1 vorgeschlagene Zuordnung. ", "2 vorgeschlagene Zuordnungen. ", "5 vorgeschlagene Zuordnungen. ",
                  "11 vorgeschlagene Zuordnungen. ", "100 vorgeschlagene Zuordnungen. "}},
          {"ar", {"تعيين مقترح واحد. ", "تعيينان مقترحان. ", "5 تعيينات مقترحة. ", "11 تعيينًا مقترحًا. ", "100 تعيين مقترح. "}}},
         true},
    };
}

// Adds nothing to the shell's fixture; it exists because TEST_F names the suite after a class, and
// this gives the test its own suite name while keeping the fixture's set-up.
class CountedPhrasesTest : public ShellFixture {};

// Walks each site through its languages and each language through the site's counts. A wrong text
// is recorded and the walk goes on, so one run lists the wrong wordings together; a row whose
// lists differ in length ends it at once.
TEST_F(CountedPhrasesTest, EachSiteReadsItsCountInTheLanguagesNumberForm)
{
    // Set before the first switch so that it also runs when the assertion below returns early. The
    // language is a setting shared by the whole process, and the table's last row ends in Arabic,
    // so without this a later test in the same process would begin in that language.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The table is a temporary kept alive by the loop until its end, and with it the shared watch
    // and watchlist window. Both are gone before the guard switches back to English.
    for (const CountedSite& site : countedSites()) {
        // Languages lie inside sites, so the language is switched again for each site. State
        // shared within a site therefore runs through all counts of one language before the next
        // begins.
        for (const CountedSite::Language& language : site.languages) {
            // Must come before the texts are built, as the builders take no language and use the
            // one currently set.
            setLanguage(QString::fromLatin1(language.code));
            // The loop below indexes both lists by the same i, and a missing text would make it
            // read past the end of `texts`. An assertion rather than an expectation, because it
            // has to leave the test before that happens.
            ASSERT_EQ(language.texts.size(), site.counts.size()) << site.name << " " << language.code;
            // Follows the order of the row's counts, which the countdown's numbering and the
            // watchlist's replaced rows tolerate, since both are prepared anew on each call.
            for (std::size_t i = 0; i < site.counts.size(); ++i) {
                // Calls the builder exactly once per check and keeps the text, so the comparison
                // and the failure message speak of the same result even where a call changes
                // state.
                const QString text = site.text(site.counts[i]);
                // Decoded as UTF-8, unlike the language code above: read as Latin-1, each Arabic
                // or Japanese character would fall apart into several and no such row could match.
                const QString expected = QString::fromUtf8(language.texts[i]);
                // Chooses between search and equality by row. Both compare character by character,
                // with no allowance for case, spacing or vowel marks. A failed EXPECT_TRUE would
                // report little more than false, so the message adds the site, the language, the
                // count and the text actually produced.
                EXPECT_TRUE(site.within ? text.contains(expected) : text == expected)
                    << site.name << ", " << language.code << " at " << site.counts[i] << ": " << text.toStdString();
            }
        }
    }
}

} // namespace
} // namespace veltrane
