// The alerts table: status texts and colours by the clock, the basis column, the fire log
// across restarts and the row operations.
#include "AlertsTestSupport.h"

#include "services/SettingsBehind.h"

#include "alerts/AlertsModel.h"
#include "ui/Translate.h"

#include <QColor>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>

#include <array>

namespace veltrane {
namespace {

using namespace alerts_test;

// Drives the alerts table as a view would, reading cells by column and role, and as the alert
// engine would, reporting fires, bar counts and book status. Most tests put one entry in a fresh
// model, set the clock or the status tables, and compare the resulting text, colour and tooltip.
// Status depends on the entry and the clock, the basis on the bar or book tables. Fires go to a
// log kept in the settings, which a second model reads back.
class AlertsModelTest : public AlertsFixture {
protected:
    // The model holding `entry` alone, as row 0.
    AlertsModel& holding(const AlertEntry& entry)
    {
        // The previous model is destroyed here, so a reference returned by an earlier call must
        // not be used after the next one.
        model_ = std::make_unique<AlertsModel>();
        model_->addAlert(entry);
        return *model_;
    }
    // Reads row 0. A cell without a value turns into an empty string, so tests that must tell
    // "nothing" from "empty" ask the model directly.
    QString cell(int column, int role = Qt::DisplayRole) const
    {
        return model_->data(model_->index(0, column), role).toString();
    }
    QString statusColor() const
    {
        // HexRgb leaves out the alpha channel and toUpper settles the letter case, so the result
        // compares directly with text such as "#F59E0B".
        return model_->data(model_->index(0, 5), Qt::ForegroundRole).value<QColor>().name(QColor::HexRgb).toUpper();
    }
    QString basisColor() const
    {
        return model_->data(model_->index(0, 3), Qt::ForegroundRole).value<QColor>().name(QColor::HexRgb).toUpper();
    }

    std::unique_ptr<AlertsModel> model_;
};

// The starting point for most tests: armed, not fired, without cooldown. The fixed id lets tests
// update the row or attach a confirmation count to it.
AlertEntry esAlert()
{
    AlertEntry entry = alertOn("ES", AlertEntry::Above, 5012.25);
    entry.id = QStringLiteral("es-1");
    return entry;
}

TEST_F(AlertsModelTest, StatusTextAndColourFollowTheEntryAndTheClock)
{
    AlertEntry oneShot = esAlert();
    oneShot.fired = true;
    oneShot.firedAtMs = kAlertsTenAm;
    oneShot.firedPrice = 5012.25;
    // The copies each drop one detail of the fired entry, its price or its time, to show that the
    // status text leaves out what is not known.
    AlertEntry firedNoPrice = oneShot;
    firedNoPrice.firedPrice = 0;
    AlertEntry firedNever = oneShot;
    firedNever.firedAtMs = 0;
    // A cooldown entry does not stay fired. Its last fire is only remembered, so the text starts
    // with "last" and the colour tells whether it may fire again.
    AlertEntry cooling = esAlert();
    cooling.cooldown_secs = 60;
    cooling.firedAtMs = kAlertsTenAm;
    cooling.firedPrice = 5012.25;
    cooling.next_eligible_ms = kAlertsTenAm + 60000;
    AlertEntry coolingOff = cooling;
    coolingOff.armed = false;
    AlertEntry disarmed = esAlert();
    disarmed.armed = false;
    AlertEntry snoozed = esAlert();
    // Minutes are rounded up: 299 s is just under five minutes and reads "5m", and a single
    // remaining millisecond reads "1m", so the text never says zero while the snooze still runs.
    snoozed.next_eligible_ms = kAlertsTenAm + 299000;
    AlertEntry snoozed60 = esAlert();
    snoozed60.next_eligible_ms = kAlertsTenAm + 60000;
    AlertEntry snoozed1 = esAlert();
    snoozed1.next_eligible_ms = kAlertsTenAm + 1;
    // Has a cooldown under way but no recorded fire time, so there is no "last" text to show. The
    // remaining time appears instead, rounded up from 1500 ms to 2 s.
    AlertEntry restored = esAlert();
    restored.cooldown_secs = 30;
    restored.next_eligible_ms = kAlertsTenAm + 1500;

    struct Case {
        const char* name;
        AlertEntry entry;
        int64_t nowMs;
        const char* status;
        const char* colour;
    };
    // The two cooling rows mark the boundary: at 59999 ms the entry is still waiting (amber), at
    // exactly 60000 ms it is eligible again (green), with the same text. Disarmed entries are grey
    // even during a cooldown.
    const Case cases[] = {
        {"one-shot fired", oneShot, kAlertsTenAm, "FIRED 10:00:00 @ 5012.25", "#FF8A4D"},
        {"fired without a price", firedNoPrice, kAlertsTenAm, "FIRED 10:00:00", "#FF8A4D"},
        {"fired without a time", firedNever, kAlertsTenAm, "FIRED", "#FF8A4D"},
        {"cooling down", cooling, kAlertsTenAm + 59999, "last 10:00:00 @ 5012.25", "#F59E0B"},
        {"cooled down", cooling, kAlertsTenAm + 60000, "last 10:00:00 @ 5012.25", "#22C55E"},
        {"cooldown entry disarmed", coolingOff, kAlertsTenAm, "last 10:00:00 @ 5012.25", "#707780"},
        {"disarmed", disarmed, kAlertsTenAm, "disabled", "#707780"},
        {"snoozed 299 s", snoozed, kAlertsTenAm, "snoozed 5m", "#F59E0B"},
        {"snoozed 60 s", snoozed60, kAlertsTenAm, "snoozed 1m", "#F59E0B"},
        {"snoozed 1 ms", snoozed1, kAlertsTenAm, "snoozed 1m", "#F59E0B"},
        {"restored cooldown", restored, kAlertsTenAm, "re-arms in 2s", "#F59E0B"},
        {"watching", esAlert(), kAlertsTenAm, "armed", "#22C55E"},
    };
    for (const Case& c : cases) {
        // The status is worked out from this clock and not from the system time, so it is set for
        // each case before the cells are read.
        setDepthClockMs(c.nowMs);
        holding(c.entry);
        EXPECT_EQ(cell(5), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(statusColor(), QLatin1String(c.colour)) << c.name;
    }
}

// The status cell is built at run time (a clock, a count of minutes or seconds); it reads
// in the language shown.
TEST_F(AlertsModelTest, TheStatusReadsInTheLanguageShown)
{
    // The language applies to the whole process. The guard puts English back however the test
    // ends, since the other tests compare English text.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    AlertEntry fired = esAlert();
    fired.fired = true;
    fired.firedAtMs = kAlertsTenAm;
    fired.firedPrice = 5012.25;
    AlertEntry disarmed = esAlert();
    disarmed.armed = false;
    AlertEntry snoozed = esAlert();
    snoozed.next_eligible_ms = kAlertsTenAm + 299000;
    AlertEntry cooling = esAlert();
    cooling.cooldown_secs = 30;
    cooling.next_eligible_ms = kAlertsTenAm + 1500;
    // The order matches the status texts of each language row below, which are looked up by the
    // same index.
    const AlertEntry entries[] = {fired, disarmed, snoozed, cooling, esAlert()};
    AlertEntry rule = esAlert();
    rule.timeframe = QStringLiteral("5m");
    rule.conditions = {priceCondition(0, 5000)};
    rule.conditions.push_back(priceCondition(1, 30));
    // Turning the second condition into an RSI makes the rule depend on 5m bars, so the basis
    // column speaks of bars and not of the last price.
    rule.conditions.back().field = AlertCondition::Rsi14;
    const struct {
        const char* language;
        std::array<const char*, 5> statuses;
        const char* unavailable;
        const char* noBars;
        const char* lastPrice;
        const char* bookNoData;
    } cases[] = {
        {"de", {"AUSGELÖST 10:00:00 @ 5012.25", "deaktiviert", "pausiert 5 min", "wieder scharf in 2 s", "scharf"},
         "5m · nicht verfügbar", "5m · keine Bars", "letzter Kurs", "Dealer-Buch · keine Daten"},
        {"ja", {"発動 10:00:00 @ 5012.25", "無効", "スヌーズ 5分", "2秒後に再有効", "有効"}, "5m · 利用不可", "5m · 足なし",
         "直近価格", "ディーラーの板 · データなし"},
        {"ar", {"انطلق 10:00:00 @ 5012.25", "معطّل", "مؤجَّل 5 د", "يُعاد تفعيله بعد 2 ث", "مفعّل"}, "5m · غير متاح",
         "5m · لا شموع", "آخر سعر", "دفتر المتعاملين · لا بيانات"},
    };
    AlertEntry book = esAlert();
    book.book_metric = 2;
    setDepthClockMs(kAlertsTenAm);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        for (std::size_t i = 0; i < std::size(entries); ++i) {
            holding(entries[i]);
            EXPECT_EQ(cell(5), QString::fromUtf8(c.statuses[i])) << i;
        }
        holding(rule);
        const QString bars = alertBarKey(QStringLiteral("ES"), QStringLiteral("5m"));
        // A count of -1 means that no such series exists, and 0 that it exists but has no bars
        // yet; the two have different texts.
        model_->setBarCounts({{bars, -1}});
        EXPECT_EQ(cell(3), QString::fromUtf8(c.unavailable));
        model_->setBarCounts({{bars, 0}});
        EXPECT_EQ(cell(3), QString::fromUtf8(c.noBars));
        holding(esAlert());
        EXPECT_EQ(cell(3), QString::fromUtf8(c.lastPrice));
        holding(book);
        // An empty status table means that no payload has arrived for the symbol, which differs
        // from one that arrived and went stale.
        model_->setBookStatus({}, {});
        EXPECT_EQ(cell(3), QString::fromUtf8(c.bookNoData));
    }
}

// The explanations are whole templates filled at run time (a symbol, an age, a bar count, a
// threshold); each reads in the language shown, and so does the last fire's line.
TEST_F(AlertsModelTest, TheExplanationsAndTheLastFireReadInTheLanguageShown)
{
    // Also covers the early exit of the paragraph check below, which ends the test while another
    // language is still set.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    AlertEntry wall = esAlert();
    wall.book_metric = 2;
    wall.threshold = 10;
    AlertEntry rule = esAlert();
    rule.timeframe = QStringLiteral("5m");
    rule.conditions = {priceCondition(0, 5000)};
    rule.conditions.push_back(priceCondition(1, 30));
    rule.conditions.back().field = AlertCondition::Rsi14;
    const struct {
        const char* language;
        const char* metric;
        const char* threshold;
        // The three paragraphs of the rule's explanation: the first whole, the others' openings.
        std::array<const char*, 3> explanation;
        const char* noPayload;
        const char* barsLoaded;
        const char* lastFire;
    } cases[] = {
        {"de", "Call Wall verschiebt sich", ">= 10.00 Pkt.",
         {"Löst aus, wenn sich die Call Wall von ES um mindestens 10.00 Punkte von ihrer letzten Lage entfernt.",
          "Ich löse erst aus, wenn der neue Wert 2 Gamma-Aktualisierungen in Folge gehalten hat",
          "Sind die Gamma-Daten älter als 5 Minuten, halte ich an"},
         "Für ES ist noch keine Dealer-Buch-Lieferung eingetroffen, daher wird dieser Alarm NICHT ausgewertet. Aus "
         "einem fehlenden Buch wird nichts abgeleitet.",
         "Die Indikatorbedingungen werden auf 5m-Bars für ES berechnet (120 geladen).",
         "Zuletzt ausgelöst: ES >= 5012.25 @ 5012.25 um 10:00:00  ·  1 protokolliert"},
        {"ja", "コールウォール移動", "10.00 pt 以上",
         {"ES のコールウォールが前回の位置から 10.00 pt 以上動いたときに発動します。",
          "新しい値が連続 2 回のガンマ更新で続いてはじめて発動します。", "ガンマデータが 5 分より古いときは"},
         "ES のディーラーの板データがまだ届いていないため、このアラートは評価されていません。届いていない板からは何も推"
         "測しません。",
         "インジケーター条件は ES の 5m 足で計算しています（120 本読み込み済み）。",
         "最後の発動: ES >= 5012.25 @ 5012.25（10:00:00）  ·  記録 1 件"},
        {"ar", "تحرّك جدار كول", "10.00 نقاط أو أكثر",
         {"ينطلق حين يتحرك جدار كول لـ ES بما لا يقل عن 10.00 نقاط عن موضعه الأخير.",
          "لا أنطلق إلا بعد أن تثبت القراءة الجديدة عبر تحديثَي غاما متتاليين", "إن كان عمر بيانات غاما أكثر من 5 دقائق"},
         "لم تصل أي بيانات من دفتر المتعاملين لـ ES، لذا لا يُقيَّم هذا التنبيه. لا يُستنتج شيء من دفتر غائب.",
         "تُحسب شروط المؤشر على شموع 5m لـ ES (محمّل 120).", "آخر انطلاق: ES >= 5012.25 @ 5012.25 عند 10:00:00  ·  مسجّل 1"},
    };
    setDepthClockMs(kAlertsTenAm);
    // Fires once, before any language is chosen. The log holds the parts of the fire and the
    // sentence is built when asked for, so this one record can be read in each language in turn.
    AlertsModel fired;
    fired.addAlert(esAlert());
    fired.markFired(0, 5012.25, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // The model is rebuilt after the language change, so its cells are produced for the
        // language just set.
        holding(wall);
        model_->setBookStatus({}, {});
        EXPECT_EQ(cell(1), QString::fromUtf8(c.metric));
        EXPECT_EQ(cell(2), QString::fromUtf8(c.threshold));
        const QStringList paragraphs = cell(0, Qt::ToolTipRole).split(QStringLiteral("\n\n"));
        // Must stop the test when it fails, because the next lines read paragraphs 0 to 2 by
        // position. The blank lines between paragraphs have to survive translation for this split
        // to work.
        ASSERT_EQ(paragraphs.size(), 3);
        EXPECT_EQ(paragraphs.at(0), QString::fromUtf8(c.explanation[0]));
        // The later paragraphs are compared only by their opening words; the first one is compared
        // whole, because the symbol and the threshold are filled in there.
        EXPECT_TRUE(paragraphs.at(1).startsWith(QString::fromUtf8(c.explanation[1]))) << paragraphs.at(1).toStdString();
        EXPECT_TRUE(paragraphs.at(2).startsWith(QString::fromUtf8(c.explanation[2]))) << paragraphs.at(2).toStdString();
        EXPECT_EQ(cell(3, Qt::ToolTipRole), QString::fromUtf8(c.noPayload));

        holding(rule);
        model_->setBarCounts({{alertBarKey(QStringLiteral("ES"), QStringLiteral("5m")), 120}});
        // The tooltip names the timeframe, the symbol and the count of 120 in an order that each
        // language chooses for itself.
        EXPECT_EQ(cell(3, Qt::ToolTipRole), QString::fromUtf8(c.barsLoaded));

        EXPECT_EQ(fired.lastFireSummary(), QString::fromUtf8(c.lastFire));
    }
}

TEST_F(AlertsModelTest, ColumnsShowTheRuleInItsWords)
{
    AlertEntry entry = esAlert();
    // The creation time is shown in the display zone: the instant that a fire text gives as
    // 10:00:00 appears in this column as 05:00.
    entry.created = QDateTime::fromMSecsSinceEpoch(kAlertsTenAm, Qt::UTC);
    entry.note = QStringLiteral("VAH");
    holding(entry);
    EXPECT_EQ(cell(0), QStringLiteral("ES"));
    EXPECT_EQ(cell(1), QStringLiteral(">="));
    EXPECT_EQ(cell(2), QStringLiteral("5012.25"));
    EXPECT_EQ(cell(3), QStringLiteral("last price"));
    EXPECT_EQ(cell(6), QStringLiteral("2026-03-05 05:00")) << "exchange time is the default display zone";
    EXPECT_EQ(cell(7), QStringLiteral("VAH"));
    // The armed column carries a check box and no text, so its display value must be invalid and
    // not merely empty.
    EXPECT_FALSE(model_->data(model_->index(0, 4), Qt::DisplayRole).isValid());
    EXPECT_EQ(model_->data(model_->index(0, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(model_->data(model_->index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model_->headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Status"));
    EXPECT_FALSE(model_->headerData(5, Qt::Vertical, Qt::DisplayRole).isValid());
    // Only the armed column can be toggled, and no cell text is open to typing, as the threshold
    // column shows.
    EXPECT_TRUE(model_->flags(model_->index(0, 4)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model_->flags(model_->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(cell(3, Qt::ToolTipRole).startsWith(QStringLiteral("Compared against the last trade price")));

    AlertEntry book = esAlert();
    book.book_metric = 2;
    book.threshold = 10;
    // What the last fire reported is kept apart from the rule itself and appears as the tooltip of
    // the status cell.
    book.firedDetail = QStringLiteral("CALL WALL moved");
    holding(book);
    EXPECT_EQ(cell(1), QStringLiteral("call wall moves"));
    EXPECT_EQ(cell(2), QStringLiteral(">= 10.00 pts"));
    // The tooltip on the symbol must be the same text as the vocabulary function gives, so the
    // wording exists in one place.
    EXPECT_EQ(cell(0, Qt::ToolTipRole), bookRuleExplanation(book));
    EXPECT_EQ(cell(5, Qt::ToolTipRole), QStringLiteral("CALL WALL moved"));
}

TEST_F(AlertsModelTest, OnlyTheCheckBoxEdits)
{
    holding(esAlert());
    QSignalSpy changes(model_.get(), &QAbstractItemModel::dataChanged);
    // The right column with the wrong role, then the right role on the wrong column: both are
    // refused, and neither may signal a change.
    EXPECT_FALSE(model_->setData(model_->index(0, 4), Qt::Unchecked, Qt::DisplayRole));
    EXPECT_FALSE(model_->setData(model_->index(0, 2), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(model_->setData(model_->index(0, 4), Qt::Unchecked, Qt::CheckStateRole));
    // The edit reaches the stored entry and signals once, so that a view repaints without a reset
    // of the table.
    EXPECT_FALSE(model_->entries()[0].armed);
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AlertsModelTest, BookBasisSaysWhetherThePayloadIsUsable)
{
    AlertEntry book = esAlert();
    book.book_metric = 2;
    struct Case {
        const char* name;
        bool hasStatus;
        AlertBookStatus status;
        const char* basis;
        const char* colour;
        const char* tooltip;
    };
    // In the status pairs the first number is the state, 2 for stale and 1 for fresh, and the
    // second is the time of the payload. The state decides text and colour, while the time only
    // feeds the tooltip: 7 * 60000 ms gives "7 minutes old" and 42000 ms gives "42s old". A time
    // of 0 counts as no stamp, and a stamp ahead of the clock gives no age at all.
    const Case cases[] = {
        {"no payload", false, {}, "dealer book · no data", "#F59E0B",
         "No dealer-book payload has arrived for ES, so this alert is NOT being evaluated. Nothing is inferred from "
         "an absent book."},
        {"stale without a stamp", true, {2, 0}, "dealer book · stale", "#F59E0B",
         "The ES gamma payload carries no usable as-of stamp, so this alert is HOLDING rather than firing off a book "
         "of unknown age."},
        {"stale by 7 minutes", true, {2, kAlertsTenAm - 7 * 60000}, "dealer book · stale", "#F59E0B",
         "The ES gamma payload is 7 minutes old — past the 5-minute window — so this alert is HOLDING rather than "
         "firing off walls that are no longer being published."},
        {"fresh", true, {1, kAlertsTenAm - 42000}, "dealer book", "#A0A5AA",
         "Evaluated against the ES dealer book, 42s old. A change must hold across 2 consecutive updates before it "
         "fires."},
        {"fresh from the future", true, {1, kAlertsTenAm + 5000}, "dealer book", "#A0A5AA",
         "Evaluated against the ES dealer book."},
    };
    for (const Case& c : cases) {
        holding(book);
        QHash<QString, AlertBookStatus> status;
        // The first case leaves the table empty on purpose, since a missing symbol is what "no
        // data" stands for.
        if (c.hasStatus)
            status.insert(QStringLiteral("ES"), c.status);
        model_->setBookStatus(status, {});
        EXPECT_EQ(cell(3), QString::fromUtf8(c.basis)) << c.name;
        EXPECT_EQ(basisColor(), QLatin1String(c.colour)) << c.name;
        EXPECT_EQ(cell(3, Qt::ToolTipRole), QString::fromUtf8(c.tooltip)) << c.name;
    }
    holding(book);
    // The second table counts confirmations by alert id, not by symbol. With one of the two needed
    // updates seen, the status reads "confirming 1/2" in place of "armed".
    model_->setBookStatus({{QStringLiteral("ES"), {1, kAlertsTenAm}}}, {{QStringLiteral("es-1"), 1}});
    EXPECT_EQ(cell(5), QStringLiteral("confirming 1/2"));
}

TEST_F(AlertsModelTest, IndicatorBasisSaysWhetherBarsAreLoaded)
{
    AlertEntry rule = esAlert();
    rule.timeframe = QStringLiteral("5m");
    rule.conditions = {priceCondition(0, 5000)};
    rule.conditions.push_back(priceCondition(1, 30));
    rule.conditions.back().field = AlertCondition::Rsi14;
    // Has no bars either, yet shows the plain timeframe in the neutral colour: nothing is loaded
    // for a disarmed alert, so missing bars are no cause for a warning.
    AlertEntry disarmed = rule;
    disarmed.armed = false;
    struct Case {
        const char* name;
        AlertEntry entry;
        int bars;
        const char* basis;
        const char* colour;
        const char* tooltip;
    };
    const Case cases[] = {
        {"no series", rule, -1, "5m · unavailable", "#F59E0B",
         "No intraday series exists for ES — its bare ticker resolves to a different instrument on the per-symbol "
         "chart route. This alert is NOT being evaluated. Switch it to 1D to run it."},
        {"no bars yet", rule, 0, "5m · no bars", "#F59E0B",
         "No 5m bars loaded for ES yet — this alert is NOT being evaluated, and it will never fall back to a "
         "different timeframe."},
        {"bars loaded", rule, 120, "5m", "#A0A5AA", "Indicator conditions are computed on 5m bars for ES (120 loaded)."},
        {"disarmed", disarmed, 0, "5m", "#A0A5AA",
         "Indicator conditions would be computed on 5m bars. Nothing is fetched for it while the alert is not armed."},
    };
    for (const Case& c : cases) {
        holding(c.entry);
        QSignalSpy changes(model_.get(), &QAbstractItemModel::dataChanged);
        // The key must be built by the same function that the model uses, or the count would not
        // be found for this row.
        const QHash<QString, int> counts{{alertBarKey(QStringLiteral("ES"), QStringLiteral("5m")), c.bars}};
        model_->setBarCounts(counts);
        // The second call passes the same table. Only a real change may signal, otherwise each
        // refresh of the counts would repaint the rows for nothing.
        model_->setBarCounts(counts);
        EXPECT_EQ(changes.count(), 1) << c.name << ": an equal table signals nothing";
        EXPECT_EQ(cell(3), QString::fromUtf8(c.basis)) << c.name;
        EXPECT_EQ(basisColor(), QLatin1String(c.colour)) << c.name;
        EXPECT_EQ(cell(3, Qt::ToolTipRole), QString::fromUtf8(c.tooltip)) << c.name;
    }
}

TEST_F(AlertsModelTest, FiresAreLoggedAndSummarised)
{
    AlertsModel& model = holding(esAlert());
    EXPECT_TRUE(model.lastFireSummary().isEmpty());
    // Created after the row was added, so it counts only what the fires cause.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.markFired(0, 5012.25, {});
    // The row has no cooldown, so this fire also leaves the entry in the fired state, checked
    // next.
    EXPECT_EQ(model.lastFireSummary(), QStringLiteral("Last fire: ES >= 5012.25 @ 5012.25 at 10:00:00  ·  1 logged"));
    EXPECT_TRUE(model.entries()[0].fired);
    EXPECT_EQ(changes.count(), 1);

    // Already fired: the fire is stamped and logged, the row does not signal.
    setDepthClockMs(kAlertsTenAm + 5000);
    // A second fire without a price: the time moves on by five seconds, while both the entry and
    // the new log record take over 5012.25 from the first fire.
    model.markFired(0, 0, QStringLiteral("again"));
    EXPECT_EQ(model.entries()[0].firedAtMs, kAlertsTenAm + 5000);
    EXPECT_EQ(model.entries()[0].firedPrice, 5012.25) << "price 0 keeps the earlier one";
    EXPECT_EQ(model.fireLog().last().price, 5012.25);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model.lastFireSummary(),
              QStringLiteral("Last fire: ES >= 5012.25 @ 5012.25 — again at 10:00:05  ·  2 logged"));

    // With the two fires above this makes 201, one more than the log keeps. The very first record
    // drops out, so the "again" fire is now the oldest.
    for (int i = 0; i < 199; ++i)
        model.markFired(0, 5013, {});
    EXPECT_EQ(model.fireLog().size(), 200) << "201 fires keep the newest 200";
    EXPECT_EQ(model.fireLog().first().detail, QStringLiteral("again"));

    // Shares only the stored settings with the first model, so the records it shows must have been
    // saved and loaded.
    AlertsModel reopened;
    EXPECT_EQ(reopened.fireLog().size(), 200) << "the log outlives the model";
}

// With a cooldown the entry stays unfired and gets the earliest time for its next fire: 30 s after
// 10:00:00 is the clock value plus 30000 ms. The fire time is still stored for the status text.
TEST_F(AlertsModelTest, CooldownFireRearmsInsteadOfFiring)
{
    AlertEntry entry = esAlert();
    entry.cooldown_secs = 30;
    AlertsModel& model = holding(entry);
    model.markFired(0, 5012.5, {});
    EXPECT_FALSE(model.entries()[0].fired);
    EXPECT_EQ(model.entries()[0].next_eligible_ms, kAlertsTenAm + 30000);
    EXPECT_EQ(model.entries()[0].firedAtMs, kAlertsTenAm);
}

TEST_F(AlertsModelTest, SavedFireLogIsReadTolerantly)
{
    QJsonArray records;
    // The text numbers each record, so the outcome shows which ones were kept: of 250 the newest
    // 200 remain, from 51 to 250.
    for (int i = 1; i <= 250; ++i)
        records.append(QJsonObject{{"symbol", "ES"}, {"what", QString::number(i)}, {"whenMs", double(i)}});
    // This record has no time and the next one a negative time. Both are dropped; if either were
    // kept, the last entry would not be 250.
    records.append(QJsonObject{{"what", "no time"}});
    records.append(QJsonObject{{"what", "negative"}, {"whenMs", -3}});
    testing_support::TestSettings().setValue(QLatin1String(kAlertFireLogKey), QJsonDocument(records).toJson(QJsonDocument::Compact));
    AlertsModel model;
    ASSERT_EQ(model.fireLog().size(), 200);
    EXPECT_EQ(model.fireLog().first().what, QStringLiteral("51"));
    EXPECT_EQ(model.fireLog().last().what, QStringLiteral("250"));

    // Stored text that is not JSON, or JSON that is an object and not an array, gives an empty log
    // and must not stop the model from opening.
    for (const char* stored : {"", "garbage", "{}"}) {
        testing_support::TestSettings().setValue(QLatin1String(kAlertFireLogKey), QByteArray(stored));
        EXPECT_TRUE(AlertsModel().fireLog().isEmpty()) << stored;
    }
}

// External fires come from outside the table and have no row of their own, yet they share its log
// and its summary line.
TEST_F(AlertsModelTest, ExternalFiresJoinTheLog)
{
    AlertsModel model;
    QSignalSpy fired(&model, &AlertsModel::externalAlertFired);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Text of spaces only counts as no text: nothing is logged and nothing is signalled.
    model.noteExternalFire(QStringLiteral("TSLA"), QStringLiteral("   "));
    EXPECT_TRUE(model.fireLog().isEmpty());
    EXPECT_EQ(fired.count(), 0);
    model.noteExternalFire(QStringLiteral("TSLA"), QStringLiteral("RVOL spike"));
    ASSERT_EQ(model.fireLog().size(), 1);
    EXPECT_EQ(model.fireLog()[0].whenMs, kAlertsTenAm);
    EXPECT_EQ(fired.count(), 1);
    // One fire gives one reset, while the rejected call before it gave none.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.lastFireSummary(), QStringLiteral("Last fire: RVOL spike at 10:00:00  ·  1 logged"));
    EXPECT_EQ(AlertsModel().fireLog().size(), 1) << "saved at once";
}

// A "%N" in a fire's own text is kept as written, not filled with the count.
TEST_F(AlertsModelTest, SummaryKeepsPercentSignsOfTheFireText)
{
    AlertsModel model;
    // QString::arg fills the lowest numbered marker it finds. If the fire text went in before the
    // count, the count of 1 would land in its %1 and the line would read "RVOL 1 of %2".
    model.noteExternalFire(QStringLiteral("TSLA"), QStringLiteral("RVOL %1 of %2"));
    waitForSettingsBehind();
    EXPECT_EQ(model.lastFireSummary(), QStringLiteral("Last fire: RVOL %1 of %2 at 10:00:00  ·  1 logged"));
}

TEST_F(AlertsModelTest, UpdateReplacesByIdAndClearsACooldownEntry)
{
    AlertEntry entry = esAlert();
    entry.created = QDateTime::fromMSecsSinceEpoch(kAlertsTenAm - 1000, Qt::UTC);
    AlertsModel& model = holding(entry);
    AlertEntry edited = entry;
    // Rows are found by id alone, so an edit with an unknown id is refused and not added as a new
    // row.
    edited.id = QStringLiteral("gone");
    EXPECT_FALSE(model.updateAlert(edited));

    edited = entry;
    // An edit may come without a creation time; the row then keeps the one it had.
    edited.created = QDateTime();
    edited.threshold = 5020;
    edited.cooldown_secs = 60;
    // An entry with a cooldown never stays fired, so the update clears this flag and the pending
    // wait below. The edited alert can fire at once under its new threshold of 5020.
    edited.fired = true;
    edited.next_eligible_ms = kAlertsTenAm + 5000;
    ASSERT_TRUE(model.updateAlert(edited));
    const AlertEntry& row = model.entries()[0];
    EXPECT_EQ(row.threshold, 5020);
    EXPECT_EQ(row.created, entry.created);
    EXPECT_FALSE(row.fired);
    EXPECT_EQ(row.next_eligible_ms, 0);
}

TEST_F(AlertsModelTest, RowOperationsOutsideTheListDoNothing)
{
    AlertsModel& model = holding(esAlert());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    // With a single row, 1 is the first index past the end and -1 lies before the start; the calls
    // below repeat this for arming and firing.
    model.removeAlert(1);
    model.removeAlert(-1);
    model.setArmed(3, false);
    model.markFired(-1, 1, {});
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(removals.count(), 0);
    waitForSettingsBehind();
    // A fire for a row that does not exist leaves no record either, so the log cannot name an
    // alert the table lacks.
    EXPECT_TRUE(model.fireLog().isEmpty());
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::DisplayRole).isValid());
}

TEST_F(AlertsModelTest, ArmedBookSymbolsListWatchingBookRules)
{
    AlertsModel model;
    AlertEntry book = esAlert();
    book.book_metric = 1;
    // The same entry is altered and added three times. Only this first one is armed, unfired and
    // on the book; SPX has already fired and NQ is disarmed.
    model.addAlert(book);
    book.symbol = QStringLiteral("SPX");
    book.fired = true;
    model.addAlert(book);
    book.symbol = QStringLiteral("NQ");
    book.fired = false;
    book.armed = false;
    model.addAlert(book);
    // Armed and unfired, but a price alert, so its symbol needs no dealer-book data and stays out
    // of the set.
    model.addAlert(alertOn("CL", 0, 70));
    EXPECT_EQ(model.armedBookSymbols(), (QSet<QString>{QStringLiteral("ES")}));
    // The symbol goes into the key as written, without a change of case, and an empty timeframe
    // becomes the default 1D.
    EXPECT_EQ(alertBarKey(QStringLiteral("es"), QString()), QStringLiteral("es|1D"));
}

} // namespace
} // namespace veltrane
