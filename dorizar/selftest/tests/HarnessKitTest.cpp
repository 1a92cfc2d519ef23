#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessTestPanels.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFormLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <cmath>

namespace veltrane {
namespace {

QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(HarnessFixturesTest, TickReplayFollowsTheCurveAndStartsWithABuy)
{
    const QJsonObject empty = parsed(tickReplayFixture(1000, 0, false, false));
    EXPECT_TRUE(empty.value("ticks").toArray().isEmpty());
    EXPECT_EQ(empty.value("to").toDouble(), 1050.0);
    EXPECT_EQ(empty.value("from").toDouble(), 950.0);

    const QByteArray bytes = tickReplayFixture(1'700'000'000'000, 500, true, false);
    EXPECT_EQ(bytes, tickReplayFixture(1'700'000'000'000, 500, true, false)); // byte-identical
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject reply = parsed(bytes);
    const QJsonArray ticks = reply.value("ticks").toArray();
    ASSERT_EQ(ticks.size(), 500);
    EXPECT_EQ(reply.value("symbol").toString(), "ES");
    EXPECT_TRUE(reply.value("truncated").toBool());
    EXPECT_FALSE(reply.value("clamped").toBool());
    EXPECT_EQ(reply.value("to").toDouble(), 1'700'000'000'000.0 + 20 * 500 + 50);
    // 7000 exactly at i = 0: at or above the opening 7000, so a buy.
    EXPECT_EQ(ticks[0]["p"].toDouble(), 7000.0);
    EXPECT_EQ(ticks[0]["side"].toString(), "b");
    EXPECT_EQ(ticks[3]["t"].toDouble(), (1'700'000'000'000.0 + 60) * 1000);
    EXPECT_EQ(ticks[3]["s"].toInt(), 22 % 9);
    for (qsizetype i = 1; i < ticks.size(); ++i) {
        const double price = ticks[i]["p"].toDouble();
        EXPECT_EQ(price * 4, std::round(price * 4)) << i;
        EXPECT_EQ(ticks[i]["side"].toString(), price >= ticks[i - 1]["p"].toDouble() ? "b" : "s") << i;
    }
    EXPECT_EQ(quarterRound(7000.125), 7000.25); // half away from zero
    EXPECT_EQ(quarterRound(-0.125), -0.25);
}

TEST(HarnessFixturesTest, OhlcBarsChainAndNeverCloseBelowTheFloor)
{
    const qint64 now = 1'700'000'123'456;
    const QJsonArray bars = parsed(ohlcFixtureJson(now)).value("ohlc").toArray();
    ASSERT_EQ(bars.size(), 64);
    EXPECT_EQ(bars[0]["time"].toDouble(), double((now / 60000) * 60 - 3780));
    EXPECT_EQ(bars[0]["open"].toDouble(), 6986.0);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        const QJsonObject bar = bars[i].toObject();
        EXPECT_GE(bar["close"].toDouble(), 6975.0) << i;
        EXPECT_GE(bar["high"].toDouble(), std::max(bar["open"].toDouble(), bar["close"].toDouble())) << i;
        EXPECT_LE(bar["low"].toDouble(), std::min(bar["open"].toDouble(), bar["close"].toDouble())) << i;
        if (i > 0) {
            EXPECT_EQ(bar["open"].toDouble(), bars[i - 1]["close"].toDouble()) << i;
            EXPECT_EQ(bar["time"].toDouble() - bars[i - 1]["time"].toDouble(), 60.0);
        }
    }
    EXPECT_EQ(ohlcFixtureJson(now), ohlcFixtureJson(now));
}

TEST(HarnessFixturesTest, DepthFixturesHoldTheirLevels)
{
    const QJsonObject replay = parsed(depthReplayFixture(5000, 3, 10, 20));
    const QJsonArray snapshots = replay.value("snapshots").toArray();
    ASSERT_EQ(snapshots.size(), 3);
    EXPECT_EQ(replay.value("from").toDouble(), 10.0);
    const QJsonObject second = snapshots[1].toObject();
    EXPECT_EQ(second["t"].toDouble(), 6000.0);
    const double mid = quarterRound(1.6 * std::sin(50.0 / 40.0) + 7000.0 + 0.0025 * 50);
    ASSERT_EQ(second["bids"].toArray().size(), 20);
    EXPECT_EQ(second["bids"][0]["price"].toDouble(), mid - 0.25);
    EXPECT_EQ(second["bids"][0]["size"].toDouble(), double((13 * 2) % 60 + 5));
    EXPECT_EQ(second["asks"][19]["price"].toDouble(), mid + 5.0);

    const QJsonObject linear = linearDepthBookFixture(100.0, 0.25, 100.25, QStringLiteral("NQ"));
    EXPECT_EQ(linear["symbol"].toString(), "NQ");
    EXPECT_EQ(linear["timestamp"].toInt(), 1);
    ASSERT_EQ(linear["bids"].toArray().size(), 40);
    EXPECT_EQ(linear["bids"][39]["price"].toDouble(), 100.0 - 39 * 0.25);
    EXPECT_EQ(linear["asks"][2]["size"].toDouble(), 32.0);

    const QJsonObject plain = seededDepthBookFixture(100.0, 0.25, 100.25, QStringLiteral("ES"), false);
    const QJsonObject variant = seededDepthBookFixture(100.0, 0.25, 100.25, QStringLiteral("ES"), true);
    EXPECT_EQ(plain, seededDepthBookFixture(100.0, 0.25, 100.25, QStringLiteral("ES"), false));
    EXPECT_NE(plain, variant);
    for (const QJsonObject& book : {plain, variant}) {
        for (const char* side : {"bids", "asks"}) {
            for (const QJsonValue& level : book[side].toArray()) {
                const double size = level["size"].toDouble();
                EXPECT_GE(size, 1.0);
                EXPECT_EQ(size, std::round(size));
                EXPECT_LE(size, 142.0 + 670.0 + 310.0);
            }
        }
    }
    // Whole-number prices carry the round-number bonus: never under 22 + 110.
    EXPECT_GE(plain["bids"][0]["size"].toDouble(), 132.0);
}

TEST(HarnessFixturesTest, TheDepthHeatFrameGrowsByItsStep)
{
    const QJsonObject frame = depthFixtureJson(5000.0, 2);
    const QJsonArray bids = frame["bids"].toArray();
    const QJsonArray asks = frame["asks"].toArray();
    ASSERT_EQ(bids.size(), 10);
    ASSERT_EQ(asks.size(), 10);
    EXPECT_EQ(bids[0]["price"].toDouble(), 4999.75);
    EXPECT_EQ(asks[9]["price"].toDouble(), 5002.5);
    EXPECT_EQ(asks[0]["size"].toDouble(), 120.0);
    EXPECT_EQ(bids[0]["size"].toDouble(), 100.0);
    EXPECT_EQ(asks[1]["size"].toDouble(), 123.0);
    EXPECT_EQ(bids[9]["size"].toDouble(), 100.0 + 9 * 3);
}

TEST(HarnessFixturesTest, BarSeriesAndSmallRecords)
{
    std::vector<EngineBar> bars;
    barSeriesFixture(bars, 1000, 10, 100.0, 1.0);
    ASSERT_EQ(bars.size(), 10u);
    EXPECT_EQ(bars[2].time, 1000 + 3600);
    EXPECT_DOUBLE_EQ(bars[2].open, 102.0 + 4 * std::sin(1.4));
    EXPECT_DOUBLE_EQ(bars[2].close, 103.0 - 2 * std::sin(1.4));
    EXPECT_DOUBLE_EQ(bars[2].high, std::max(bars[2].open, bars[2].close) + 2.5);
    EXPECT_DOUBLE_EQ(bars[2].volume, 400 * std::sin(0.9) + 1200 + 100);
    EXPECT_EQ(bars[2].aux1, 0.0);

    QJsonArray ticks;
    appendTickFixture(ticks, 1500, 7000.5);
    EXPECT_EQ(QJsonDocument(ticks).toJson(QJsonDocument::Compact), QByteArray(R"([{"p":7000.5,"s":2,"side":"b","t":1500000}])"));
    EXPECT_EQ(econEventsFixture(QDate(2026, 3, 4), "CPI", "high"),
              (QJsonObject{{"date", "2026-03-04"}, {"name", "CPI"}, {"importance", "high"}}));
}

TEST(HarnessMeasuresTest, PercentileAndDrift)
{
    EXPECT_EQ(percentileOfSorted({4.0}, 0.0), 4.0);
    EXPECT_EQ(percentileOfSorted({4.0}, 0.99), 4.0);
    EXPECT_EQ(percentileOfSorted({1, 2, 3, 4, 5}, 0.5), 3.0);
    EXPECT_EQ(percentileOfSorted({1, 2, 3, 4, 5}, 0.95), 5.0);
    EXPECT_EQ(percentileOfSorted({1, 2, 3, 4, 5}, 2.0), 5.0);
    EXPECT_EQ(percentileOfSorted({}, 0.5), 0.0);

    EXPECT_EQ(driftRatio({5, 50, 500}), 1.0);
    // Ten samples: b = 3, samples 2-4 against 8-10 (one-based).
    EXPECT_DOUBLE_EQ(driftRatio({1000, 2, 2, 2, 9, 9, 9, 4, 4, 4}), 2.0);
    EXPECT_EQ(driftRatio({1, 0, 0, 0, 7}), 1.0); // early mean 0
}

// The measure is the heap's: the program's own file pages, which the kernel drops and reads
// back under other work, leave it unchanged, and a swapped-out page still counts. A pass that
// measured nothing is no pass: a text without an Anonymous line reads 0.
TEST(HarnessMeasuresTest, MemoryIsTheAnonymousPagesSwappedOrNot)
{
    const auto rollup = [](int privateClean, int anonymous, int swap) {
        return QByteArray("55d0c0a00000-7ffd1a5f3000 ---p 00000000 00:00 0  [rollup]\n"
                          "Rss:               51200 kB\n"
                          "Private_Clean:      ") +
               QByteArray::number(privateClean) + " kB\nPrivate_Dirty:      3072 kB\nAnonymous:      " +
               QByteArray::number(anonymous) + " kB\nShared_Clean:      9000 kB\nSwap:      " +
               QByteArray::number(swap) + " kB\n";
    };
    struct Case {
        const char* name;
        QByteArray text;
        qint64 kb;
    } cases[] = {
        {"file pages resident", rollup(20480, 3000, 0), 3000},
        {"file pages dropped", rollup(40, 3000, 0), 3000},
        {"part swapped out", rollup(40, 2000, 1000), 3000},
        {"no anonymous line", "Rss: 100 kB\nSwap: 12 kB\n", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anonymousKbFromSmapsRollup(c.text), c.kb) << c.name;
    EXPECT_GT(processAnonymousKb(), 0);
}

// A soak whose memory could not be read measured nothing: it fails, never passes.
TEST(HarnessMeasuresTest, LeakVerdictNeedsAMeasurement)
{
    struct Case {
        qint64 base, end;
        bool leakExpected, passed;
        const char* line;
    };
    const Case cases[] = {
        {100000, 116384, false, true, "PASS L-B: base=100000KB end=116384KB grow=16384KB (want no-leak)"},
        {100000, 116385, false, false, "FAIL L-B: base=100000KB end=116385KB grow=16385KB (want no-leak)"},
        {100000, 116385, true, true, "PASS L-B: base=100000KB end=116385KB grow=16385KB (want LEAK-DETECTED)"},
        {100000, 101000, true, false, "FAIL L-B: base=100000KB end=101000KB grow=1000KB (want LEAK-DETECTED)"},
        {0, 0, false, false, "FAIL L-B: memory not measurable"},
        {0, 0, true, false, "FAIL L-B: memory not measurable"},
    };
    for (const Case& c : cases) {
        QStringList lines;
        int failures = 0;
        EXPECT_EQ(leakSoakCheck(lines, failures, QStringLiteral("L-B"), c.base, c.end, c.leakExpected), c.passed) << c.line;
        EXPECT_EQ(failures, c.passed ? 0 : 1) << c.line;
        EXPECT_EQ(lines, QStringList{QString::fromLatin1(c.line)});
    }
}

TEST(HarnessMeasuresTest, ComparersListOnlyMismatches)
{
    QStringList lines;
    expectEqual(lines, QStringLiteral("rows"), 3, 3);
    expectEqual(lines, QStringLiteral("rows"), 2, 3);
    const QJsonObject want{{"symbol", "ES"}, {"price", 7000.25}};
    expectRecordText(lines, want, 4, QStringLiteral("symbol"), QStringLiteral("ES"));
    expectRecordText(lines, want, 4, QStringLiteral("symbol"), QStringLiteral("NQ"));
    expectRecordText(lines, want, 4, QStringLiteral("side"), QStringLiteral("b")); // not expected
    expectRecordNumber(lines, want, 5, QStringLiteral("price"), 7000.2500000001);
    expectRecordNumber(lines, want, 5, QStringLiteral("price"), 7000.5);
    expectRecordNumber(lines, want, 5, QStringLiteral("price"), std::nan(""));
    EXPECT_EQ(lines, (QStringList{"rows: got 2 want 3", "[4].symbol: got NQ want ES", "[5].price: got 7000.5 want 7000.25",
                                  "[5].price: got nan want 7000.25"}));
}

TEST(HarnessMeasuresTest, StageMarkerWritesOnlyToAnOpenReport)
{
    const CapturedStream report;
    stageMarker(report.file(), "warm-up");
    stageMarker(report.file(), "soak");
    stageMarker(nullptr, "ignored");
    EXPECT_EQ(report.text(), QByteArray("warm-up\nsoak\n"));
}

TEST(HarnessTestPanelsTest, PanelsPaintWhatTheModesReadBack)
{
    testing_support::panelTestApp();
    TestPanel red;
    red.resize(60, 40);
    red.contentValue = 200;
    const QImage shot = renderWidgetToImage(&red);
    EXPECT_EQ(shot.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(redChannelAt10(shot), 200);
    EXPECT_EQ(qRed(shot.pixel(59, 39)), 200);

    GateTestPanel blank;
    blank.resize(30, 5);
    const QImage empty = renderWidgetToImage(&blank);
    EXPECT_EQ(empty.pixel(29, 4), 0xFF0A0A0C); // the fill shows through; the last column at (10, 10)
    EXPECT_EQ(redChannelAt10(empty), 10);

    SoakPanel soak;
    soak.resize(200, 420);
    soak.value = 3;
    const QImage rows = renderWidgetToImage(&soak);
    // Ink in the first and the last text row, the dark ground below the last.
    const auto inkIn = [&](int top, int bottom) {
        for (int y = top; y <= bottom; ++y) {
            for (int x = 8; x < 120; ++x) {
                if (qBlue(rows.pixel(x, y)) > 60)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inkIn(4, 14));
    EXPECT_TRUE(inkIn(394, 404));
    EXPECT_FALSE(inkIn(406, 419));
    EXPECT_EQ(rows.pixel(199, 419), 0xFF0A0A0C);
}

TEST(HarnessTestPanelsTest, PaintSpySeesPaintsOfTheTargetAndItsChildren)
{
    testing_support::panelTestApp();
    QWidget target;
    auto* child = new QLabel(QStringLiteral("x"), &target);
    target.resize(80, 40);
    PaintSpy spy;
    spy.watch(&target);
    target.show();
    QCoreApplication::processEvents();
    spy.painted = false;
    child->repaint();
    EXPECT_TRUE(spy.painted);
    spy.painted = false;
    QCoreApplication::processEvents();
    EXPECT_FALSE(spy.painted);
}

TEST(HarnessMeasuresTest, VisibleFormRowsCountsShownLabelsOnEveryPage)
{
    testing_support::panelTestApp();
    QTabWidget tabs;
    for (int page = 0; page < 2; ++page) {
        auto* root = new QWidget;
        auto* form = new QFormLayout(root);
        form->addRow(QStringLiteral("A"), new QLineEdit);
        form->addRow(QStringLiteral("B"), new QLineEdit);
        if (page == 1)
            form->labelForField(form->itemAt(1, QFormLayout::FieldRole)->widget())->hide();
        tabs.addTab(root, QStringLiteral("p%1").arg(page));
    }
    EXPECT_EQ(visibleFormRows(&tabs), 3);
    EXPECT_EQ(visibleFormRows(nullptr), 0);
}

} // namespace
} // namespace veltrane
