// The Reg SHO, short volume and fails-to-deliver panels against the backend stand-in over a
// real socket: how they read their answers, flash moved rows, paint, and hand a clicked row's
// symbol on (only a plain ticker).
#include "panels/sectors/FtdWindow.h"
#include "panels/sectors/RegShoWindow.h"
#include "panels/sectors/ShortVolumeWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::RecordingDevice;

// Renders a panel at its current size into a recording device, so a test must resize the panel
// first if it depends on what fits.
template <class Panel>
PaintRecord renderedOf(Panel& panel)
{
    RecordingDevice device(panel.size());
    panel.render(&device);
    return device.record();
}

// Each row gets the same value under the key the caller names, so one helper can serve panels that
// read different fields.
QJsonArray symbolRows(const QStringList& symbols, const char* key, double value)
{
    QJsonArray rows;
    for (const QString& symbol : symbols)
        rows.append(QJsonObject{{"symbol", symbol}, {"name", symbol + " Corp"}, {key, value}});
    return rows;
}

// Drives real panels through three steps: build() supplies the first answer, answer() each later
// one, and clickAt() reports what a press hands on. Replies are queued before the call that sends
// the request, and each helper waits or paints before it returns, so tests can check the panel
// directly afterwards.
class ShortSidePanelTest : public testing_support::StandinPanelFixture {
protected:
    // Builds the panel after queueing its first answer (each asks at construction).
    template <class Panel>
    std::unique_ptr<Panel> build(const QString& route, const standin::HttpReply& reply, QSize size)
    {
        backend->queueReply(route, reply);
        auto panel = std::make_unique<Panel>(nullptr);
        panel->resize(size);
        // Any status other than the connecting text ends the wait, so failures can be built as
        // well. This is an EXPECT because a gtest ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->statusText() != QStringLiteral("Connecting…"); }, 5000));
        return panel;
    }

    template <class Panel>
    void answer(Panel& panel, const QString& route, const standin::HttpReply& reply)
    {
        // The panel's type depends on the template parameter, so the member call needs the
        // template keyword to parse. The spies are made anew on each call and therefore count only
        // this refresh.
        auto* fetcher = panel.template findChild<PanelDataFetcher*>();
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
        backend->queueReply(route, reply);
        panel.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000));
    }

    // Paints, then presses at the point; the symbols the panel handed on.
    template <class Panel>
    QStringList clickAt(Panel& panel, QPoint at)
    {
        // The spy lives for a single click, so symbols from earlier clicks are not mixed in.
        QSignalSpy activated(&panel, &Panel::symbolActivated);
        // Row hit areas are filled by painting, so the panel has to paint with its current rows
        // before the press.
        panel.grab();
        QTest::mouseClick(&panel, Qt::LeftButton, {}, at);
        QStringList symbols;
        for (const QList<QVariant>& call : activated)
            symbols.append(call.at(0).toString());
        return symbols;
    }
};

TEST_F(ShortSidePanelTest, TriggerShowsTheTimeAfterTheDate)
{
    struct Case {
        const char* trigger;
        const char* shown;
    };
    // The cases fit taking at most five characters after the space: "09:41:07" becomes "09:41",
    // and the shorter "0941" stays whole. Text without a space gives an empty result, even if it
    // is itself a time.
    for (const Case& c : {Case{"2024-05-14 09:41:07", "09:41"}, Case{"09:41:07", ""}, Case{"2024-05-14 09:41", "09:41"},
                          Case{"2024-05-14 0941", "0941"}, Case{"", ""}}) {
        SCOPED_TRACE(c.trigger);
        EXPECT_EQ(RegShoWindow::formatTrigger(QString::fromLatin1(c.trigger)), QString::fromLatin1(c.shown));
    }
}

TEST_F(ShortSidePanelTest, RegShoListsBothHalvesAndCountsWhatDoesNotFit)
{
    const QString route = QStringLiteral("/api/panels/regsho");
    QJsonArray threshold = symbolRows({"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG"}, "x", 0);
    // A row without a symbol is dropped, which leaves seven of the eight elements.
    threshold.append(QJsonObject{{"name", "no symbol"}});
    QJsonArray ssr{QJsonObject{{"symbol", "SSR1"}, {"name", "Tripped Inc"}, {"trigger", "2024-05-14 09:41:07"}}};
    auto panel = build<RegShoWindow>(
        route, standin::HttpReply::json(200, {{"threshold", threshold}, {"ssr", ssr}}), QSize(320, 280));
    EXPECT_EQ(panel->statusText(), QStringLiteral("LIVE"));
    EXPECT_EQ(panel->thresholdRows().size(), 7u);
    // At 320 by 280 the upper half shows five of its seven rows, so the last line counts 7 - 5 = 2
    // more and FFF, the sixth, is not painted. The heading still gives the full count.
    const PaintRecord record = testing_support::paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(QStringLiteral("THRESHOLD · forced buy-in (7)")));
    EXPECT_TRUE(record.has(QStringLiteral("+2 more…")));
    EXPECT_TRUE(record.has(QStringLiteral("SSR · Rule 201 uptick (1)")));
    EXPECT_TRUE(record.has(QStringLiteral("09:41")));
    EXPECT_FALSE(record.has(QStringLiteral("FFF")));

    // The first row starts at y 48, and five rows of 17 px bring the "more" line to 48 + 85 = 133.
    // The added 5 px puts each press inside its line. These positions depend on the panel size
    // chosen above.
    EXPECT_EQ(clickAt(*panel, QPoint(300, 48 + 5)), QStringList{"AAA"});
    EXPECT_EQ(clickAt(*panel, QPoint(100, 173 + 5)), QStringList{"SSR1"});
    EXPECT_TRUE(clickAt(*panel, QPoint(100, 133 + 5)).isEmpty());  // the "+2 more…" line

    // An object with neither list is a valid empty answer, not a failure, and it clears the
    // earlier rows. The 404 that follows therefore finds nothing held and reads OFFLINE.
    answer(*panel, route, standin::HttpReply::json(200, QJsonObject{}));
    EXPECT_EQ(panel->statusText(), QStringLiteral("NONE"));
    EXPECT_TRUE(testing_support::paintOf(*panel, panel->size()).has(QStringLiteral("No threshold / SSR names today")));
    answer(*panel, route, standin::HttpReply::error(404, QStringLiteral("gone")));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("OFFLINE — ")));
}

// Symbols from the backend become the active symbol: blanks, control bytes and overlong
// texts are not handed on.
TEST_F(ShortSidePanelTest, OnlyPlainTickersAreHandedOn)
{
    struct Case {
        QString symbol;
        bool handedOn;
    };
    // The last two cases mark the length limit: 16 characters are refused and 15 pass. U+200B is
    // an invisible character outside the control range, and it is refused too, while a dot or an
    // equals sign is accepted.
    const Case cases[] = {{"BRK.B", true},
                          {"ES=F", true},
                          {"AB CD", false},
                          {QStringLiteral("AB\u0001"), false},
                          {QStringLiteral("AB\u200b"), false},
                          {"ABCDEFGHIJKLMNOP", false},
                          {"ABCDEFGHIJKLMNO", true}};
    const QString route = QStringLiteral("/api/panels/short-volume");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.symbol.toStdString());
        QJsonArray rows{QJsonObject{{"symbol", c.symbol}, {"short_pct", 40}, {"total_vol", 100}}};
        auto panel = build<ShortVolumeWindow>(route, standin::HttpReply::json(200, {{"rows", rows}}), QSize(380, 240));
        // Each case presses the same point. The accepted symbols show that it hits the first row,
        // so an empty result comes from the symbol and not from a missed click.
        const QStringList handed = clickAt(*panel, QPoint(200, 61 + 5));
        EXPECT_EQ(handed, c.handedOn ? QStringList{c.symbol} : QStringList{});
    }
}

TEST_F(ShortSidePanelTest, ShortVolumeHeatFlashAndRows)
{
    const QString route = QStringLiteral("/api/panels/short-volume");
    // Only the short percentage of AAA varies, so a flash can be traced to that one figure. BBB
    // has a total volume of zero and CCC leaves out its volumes, so both must be readable without
    // them.
    auto rowsOf = [](double aPct) {
        return QJsonArray{QJsonObject{{"symbol", "AAA"}, {"short_pct", aPct}, {"exempt_pct", 1.0},
                                      {"short_vol", 500}, {"total_vol", 1000}},
                          QJsonObject{{"symbol", "BBB"}, {"short_pct", 35.0}, {"exempt_pct", 0.5},
                                      {"short_vol", 0}, {"total_vol", 0}},
                          QJsonObject{{"symbol", "CCC"}, {"short_pct", 50.0}}};
    };
    auto panel = build<ShortVolumeWindow>(
        route, standin::HttpReply::json(200, {{"date", "20240514"}, {"rows", rowsOf(41.0)}}), QSize(900, 240));
    EXPECT_EQ(panel->flashEndMs("AAA"), 0);
    PaintRecord record = renderedOf(*panel);
    // A date of eight digits is painted with dashes. The later answer sends one that already has
    // dashes, and it is painted as it is.
    EXPECT_TRUE(record.hasContaining(QStringLiteral("consolidated short volume 2024-05-14")));
    // A high short share takes the negative colour and a low one the positive: 50.0% against
    // 35.0%.
    EXPECT_EQ(record.find(QStringLiteral("50.0%"))->pen, uiPalette().negative);
    EXPECT_EQ(record.find(QStringLiteral("35.0%"))->pen, uiPalette().positive);
    EXPECT_EQ(record.find(QStringLiteral("1.0%"))->pen, uiPalette().accent);
    EXPECT_TRUE(record.has(QStringLiteral("500")));

    // The step from 41.0 to 41.05 is too small to flash. The one after it, from 41.05 to 41.2, is
    // about 0.15 and does.
    answer(*panel, route, standin::HttpReply::json(200, {{"date", "20240514"}, {"rows", rowsOf(41.05)}}));
    EXPECT_EQ(panel->flashEndMs("AAA"), 0);
    answer(*panel, route, standin::HttpReply::json(200, {{"date", "2024-05-15"}, {"rows", rowsOf(41.2)}}));
    EXPECT_GT(panel->flashEndMs("AAA"), 0);
    EXPECT_EQ(panel->flashDirection("AAA"), -1);  // rising short: the down colour
    EXPECT_TRUE(renderedOf(*panel).hasContaining(QStringLiteral("consolidated short volume 2024-05-15")));

    // An empty list is a good answer that removes the rows, so the bad body after it reads OFFLINE
    // and the message is painted in the panel.
    answer(*panel, route, standin::HttpReply::json(200, QJsonObject{{"rows", QJsonArray{}}}));
    EXPECT_EQ(panel->statusText(), QStringLiteral("NO DATA"));
    answer(*panel, route, testing_support::rawJsonReply("nope"));
    EXPECT_EQ(panel->statusText(), QStringLiteral("OFFLINE — bad json"));
    EXPECT_TRUE(renderedOf(*panel).has(QStringLiteral("OFFLINE — bad json")));
}

TEST_F(ShortSidePanelTest, ShortVolumeAt240PxPaintsNineRows)
{
    QStringList symbols;
    // Twelve symbols are more than fit, so the height and not the data limits the number of rows.
    for (int i = 0; i < 12; ++i)
        symbols.append(QStringLiteral("S%1").arg(i));
    auto panel = build<ShortVolumeWindow>(QStringLiteral("/api/panels/short-volume"),
                                          standin::HttpReply::json(200, {{"rows", symbolRows(symbols, "short_pct", 40)}}),
                                          QSize(380, 240));
    panel->grab();
    // With the first row at 61 and the ninth at 205, rows are 18 px high. A tenth would run from
    // 223 to 241, past the 240 px height.
    ASSERT_EQ(panel->rowHits().size(), 9u);
    EXPECT_EQ(panel->rowHits().back().rect.top(), 205);
}

TEST_F(ShortSidePanelTest, FtdPeriodText)
{
    struct Case {
        const char* period;
        const char* shown;
    };
    // The letter picks the half of the month, a for H1 and b for H2. Anything that does not match
    // comes back unchanged: months 00 and 13, a missing letter, or two spaces.
    for (const Case& c : {Case{"202403 a", "Mar '24 H1"}, Case{"202403 b", "Mar '24 H2"}, Case{"202400 a", "202400 a"},
                          Case{"202413 a", "202413 a"}, Case{"202403", "202403"}, Case{"202403  a", "202403  a"}}) {
        SCOPED_TRACE(c.period);
        EXPECT_EQ(FtdWindow::formatPeriod(QString::fromLatin1(c.period)), QString::fromUtf8(c.shown));
    }
}

TEST_F(ShortSidePanelTest, FtdRowsFlashAndMarkStickyFails)
{
    const QString route = QStringLiteral("/api/panels/ftd");
    // The three rows differ in their gaps: BBB has a fractional day count and a dashed date, while
    // CCC has no date, and neither has a dollar figure.
    auto rowsOf = [](double fails) {
        return QJsonArray{QJsonObject{{"symbol", "AAA"}, {"fails", fails}, {"dollar_fails", 2.5e6}, {"days", 5},
                                      {"last_date", "20240314"}},
                          QJsonObject{{"symbol", "BBB"}, {"fails", 100.0}, {"days", 3.5}, {"last_date", "2024-03-13"}},
                          QJsonObject{{"symbol", "CCC"}, {"fails", 50.0}, {"days", 4}}};
    };
    auto panel = build<FtdWindow>(route, standin::HttpReply::json(200, {{"period", "202403 a"}, {"rows", rowsOf(10000)}}),
                                  QSize(700, 240));
    // A day count of 3.5 is not rounded or cut to 3; it reads as 0.
    EXPECT_EQ(panel->rows()[1].days, 0);
    PaintRecord record = renderedOf(*panel);
    EXPECT_TRUE(record.has(QStringLiteral("fails-to-deliver - Mar '24 H1 - click to chart")));
    // Eight digits are shortened to month and day, while a date already written with dashes is
    // painted whole.
    EXPECT_TRUE(record.has(QStringLiteral("03/14")));
    EXPECT_TRUE(record.has(QStringLiteral("2024-03-13")));
    EXPECT_TRUE(record.has(QStringLiteral("$2.5M")));
    EXPECT_TRUE(record.has(QStringLiteral("-")));
    // The lookup matches whole texts, so "5" finds the day count of AAA and not part of another
    // number. The mark for sticky fails begins between 4 and 5 days.
    EXPECT_EQ(record.find(QStringLiteral("5"))->pen, uiPalette().accent);
    EXPECT_EQ(record.find(QStringLiteral("4"))->pen, uiPalette().textMuted);

    // A move of half a share stays still. The next answer falls by 1.5, from 10000.5 to 9999, and
    // flashes.
    answer(*panel, route, standin::HttpReply::json(200, {{"period", "202403 a"}, {"rows", rowsOf(10000.5)}}));
    EXPECT_EQ(panel->flashEndMs("AAA"), 0);
    answer(*panel, route, standin::HttpReply::json(200, {{"period", "202403 a"}, {"rows", rowsOf(9999)}}));
    EXPECT_GT(panel->flashEndMs("AAA"), 0);
    EXPECT_EQ(panel->flashDirection("AAA"), 1);  // falling fails: the up colour

    EXPECT_EQ(clickAt(*panel, QPoint(300, 59 + 5)), QStringList{"AAA"});
    // The point at y 10 lies above the rows, so no symbol is handed on.
    EXPECT_TRUE(clickAt(*panel, QPoint(300, 10)).isEmpty());

    // Three rows are held when the request fails, so the status is STALE and the rows remain.
    answer(*panel, route, standin::HttpReply::error(404, QStringLiteral("gone")));
    EXPECT_TRUE(panel->statusText().startsWith(QStringLiteral("STALE — ")));
    EXPECT_EQ(panel->rows().size(), 3u);
}

// What each flashing table asks for and keeps: its route, its answer's own field, its row
// fields, and the figure whose move past the table's threshold flashes a row.
TEST_F(ShortSidePanelTest, EachFlashTableReadsItsRouteFieldsAndFlashesItsFigure)
{
    // One entry describes a table completely, so a further table needs only a new entry. The
    // figure must name a numeric field of row, since the moves are added to that field's value.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SymbolFlashTable>()> make;
        const char* route;
        QJsonObject answerFields;
        QJsonObject row;  // beside "symbol"
        const char* figure;
        double below;  // a move the threshold keeps still
        double above;  // a move past it
        std::function<void(const SymbolFlashTable&)> kept;
    };
    const Case cases[] = {
        {"fails to deliver", [] { return std::make_unique<FtdWindow>(); }, "/api/panels/ftd",
         QJsonObject{{"period", "202403 a"}, {"as_of_ms", 1709251200000.0}},
         QJsonObject{{"name", "Alpha Corp"}, {"fails", 1000.0}, {"dollar_fails", 25000.0}, {"days", 6},
                     {"last_date", "2024-03-08"}},
         "fails", 0.4, 0.6,
         [](const SymbolFlashTable& table) {
             // The cast is valid because this entry's make function builds exactly this type; the
             // two must be changed together.
             const auto& panel = static_cast<const FtdWindow&>(table);
             EXPECT_EQ(panel.period(), QStringLiteral("202403 a"));
             // The time travels as a JSON double, which holds whole numbers up to 2^53 exactly, so
             // it can be compared without a tolerance.
             EXPECT_EQ(panel.asOfMs(), 1709251200000);
             // The answer carries two elements, and the one without a symbol must not become a
             // row. Stopping here also guards the access to the first row below.
             ASSERT_EQ(panel.rows().size(), 1u);
             EXPECT_EQ(panel.rows()[0].name, QStringLiteral("Alpha Corp"));
             EXPECT_EQ(panel.rows()[0].dollarFails, 25000.0);
             EXPECT_EQ(panel.rows()[0].days, 6);
             EXPECT_EQ(panel.rows()[0].lastDate, QStringLiteral("2024-03-08"));
         }},
        {"short volume", [] { return std::make_unique<ShortVolumeWindow>(); }, "/api/panels/short-volume",
         QJsonObject{{"date", "20240308"}},
         QJsonObject{{"short_pct", 40.0}, {"exempt_pct", 1.5}, {"short_vol", 4000.0}, {"total_vol", 10000.0}},
         "short_pct", 0.04, 0.06,
         [](const SymbolFlashTable& table) {
             const auto& panel = static_cast<const ShortVolumeWindow&>(table);
             EXPECT_EQ(panel.fileDate(), QStringLiteral("20240308"));
             ASSERT_EQ(panel.rows().size(), 1u);
             EXPECT_EQ(panel.rows()[0].exemptPct, 1.5);
             EXPECT_EQ(panel.rows()[0].shortVolume, 4000.0);
             EXPECT_EQ(panel.rows()[0].totalVolume, 10000.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString route = QString::fromLatin1(c.route);
        // The move is added to the entry's base figure, not to the previous answer, so the caller
        // has to pass the running total.
        const auto answerWith = [&](double move) {
            QJsonObject row = c.row;
            row.insert(QStringLiteral("symbol"), QStringLiteral("AAA"));
            row.insert(QLatin1String(c.figure), c.row.value(QLatin1String(c.figure)).toDouble() + move);
            QJsonObject answer = c.answerFields;
            answer.insert(QStringLiteral("rows"), QJsonArray{row, QJsonObject{{"name", "no symbol"}}});
            return testing_support::rawJsonReply(QJsonDocument(answer).toJson(QJsonDocument::Compact));
        };
        backend->queueReply(route, answerWith(0));
        const std::unique_ptr<SymbolFlashTable> panel = c.make();
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, 5000))
            << panel->statusText().toStdString();
        // Counted before the first refresh, this shows that construction sent exactly one request.
        EXPECT_EQ(requestCount(route), 1);
        c.kept(*panel);

        // The first step must stay under the threshold and must come before any flash, because an
        // end time of 0 proves nothing afterwards.
        answer(*panel, route, answerWith(c.below));
        EXPECT_EQ(panel->flashEndMs(QStringLiteral("AAA")), 0);
        // Passing the sum makes the step since the last answer equal to the larger move. For fails
        // the figures run 1000, 1000.4 and 1001, a last step of 0.6; for short volume 40, 40.04
        // and 40.10, a last step of 0.06.
        answer(*panel, route, answerWith(c.below + c.above));
        EXPECT_GT(panel->flashEndMs(QStringLiteral("AAA")), 0);
        // Both figures have risen, and in both tables a rise takes the down direction.
        EXPECT_EQ(panel->flashDirection(QStringLiteral("AAA")), -1);
    }
}

// What each flashing table paints from one answer: its title, its own headings, its row's
// cells in its own formats, and its date in its footer.
TEST_F(ShortSidePanelTest, EachFlashTablePaintsItsHeadingsCellsAndDate)
{
    // The painted texts must each match a whole drawn text, while the footer need only occur
    // within a longer one.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SymbolFlashTable>()> make;
        const char* route;
        QJsonObject answer;
        std::vector<const char*> painted;
        const char* footer;  // within the legend line
    };
    // The same eight-digit date is shown differently by the two tables: "03/08" in a cell for
    // fails to deliver, and "2024-03-08" in the footer for short volume.
    const Case cases[] = {
        {"fails to deliver", [] { return std::make_unique<FtdWindow>(); }, "/api/panels/ftd",
         QJsonObject{{"period", "202403 b"},
                     {"rows", QJsonArray{QJsonObject{{"symbol", "AAA"}, {"fails", 1500.0}, {"dollar_fails", 25000.0},
                                                     {"days", 6}, {"last_date", "20240308"}}}}},
         {"FTD PRESSURE", "TOP SETTLEMENT FAILS", "Symbol", "$Fails", "Days", "Last", "AAA", "6", "03/08",
          "FAIL-PILE PROFILE"},
         "fails-to-deliver - Mar '24 H2"},
        {"short volume", [] { return std::make_unique<ShortVolumeWindow>(); }, "/api/panels/short-volume",
         QJsonObject{{"date", "20240308"},
                     {"rows", QJsonArray{QJsonObject{{"symbol", "BBB"}, {"short_pct", 41.3}, {"exempt_pct", 1.5},
                                                     {"short_vol", 4000.0}, {"total_vol", 10000.0}}}}},
         {"SHORT SALE HEAT MAP", "SHORT % OF CONSOLIDATED VOLUME", "Symbol", "Short%", "TotVol", "Exmpt%", "BBB",
          "41.3%", "1.5%"},
         "consolidated short volume 2024-03-08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend->queueReply(QString::fromLatin1(c.route),
                            testing_support::rawJsonReply(QJsonDocument(c.answer).toJson(QJsonDocument::Compact)));
        const std::unique_ptr<SymbolFlashTable> panel = c.make();
        // The recording takes its size from the panel, so the size must be set before rendering.
        panel->resize(900, 240);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->statusText() == QStringLiteral("LIVE"); }, 5000))
            << panel->statusText().toStdString();
        const PaintRecord record = renderedOf(*panel);
        // All texts are looked up in one recording, so they must appear together in a single
        // paint.
        for (const char* text : c.painted)
            EXPECT_TRUE(record.has(QString::fromUtf8(text))) << text;
        EXPECT_TRUE(record.hasContaining(QString::fromUtf8(c.footer))) << c.footer;
    }
}

TEST_F(ShortSidePanelTest, StandinAnswersFillEachPanel)
{
    signInWithStandinToken(QStringLiteral("demo"), QStringLiteral("pro"));
    RegShoWindow regsho;
    ShortVolumeWindow shortVolume;
    FtdWindow ftd;
    // The three panels fetch independently, so the wait ends only when all of them are live at
    // once. On a timeout the three statuses show which one lagged.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return regsho.statusText() == QStringLiteral("LIVE") && shortVolume.statusText() == QStringLiteral("LIVE") &&
                   ftd.statusText() == QStringLiteral("LIVE");
        },
        5000))
        << regsho.statusText().toStdString() << " / " << shortVolume.statusText().toStdString() << " / "
        << ftd.statusText().toStdString();
    // formatTrigger() returns an empty text when there is no time after a date, so a result that
    // is not empty shows the trigger had the expected form.
    for (const auto& row : regsho.ssrRows())
        EXPECT_FALSE(RegShoWindow::formatTrigger(row.trigger).isEmpty()) << row.trigger.toStdString();
    EXPECT_FALSE(shortVolume.fileDate().isEmpty());
    // formatPeriod() hands back what it cannot read, so a changed text proves that the period was
    // understood.
    EXPECT_NE(FtdWindow::formatPeriod(ftd.period()), ftd.period());
}

} // namespace
} // namespace veltrane
