// The chart's written readouts: the table dialog and its copied text, the Candle Autopsy
// of a loaded bar against the prints the chart took, the Price Dossier of a price, and
// the chart menu's entries that open them.
#include "ChartOwnerFixture.h"
#include "ui/Translate.h"
#include "PaintRecording.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartCrosshairReadout.h"
#include "charts/ChartReadoutDialog.h"
#include "charts/ChartReadouts.h"
#include "charts/SessionTemplates.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/TradeTick.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ChartOwnerFixture;
using testing_support::kChartNowMs;
using testing_support::kMinuteMs;

// Checks the chart's written readouts chiefly as whole text, so wording, order and number format
// are all pinned. Chart tests load bars through the snapshot store, feed prints under a clock the
// fixture controls, and only then open a dialog from the chart's parts, since a readout tells the
// state at opening. Narrower dossier tests fill PriceDossierInputs by hand and need no chart. The
// menu tests go through a context-menu event and read the dialog while it is modal. Theme,
// language and clock are shared state, so tests set them and put back what they changed.
constexpr int64_t kReadoutDayMs = 86'400'000;

// The autopsy as the chart opens it, filled but not run.
std::unique_ptr<ChartReadoutDialog> readoutAutopsyOf(ChartCanvasV3& c, int64_t barIndex)
{
    // Gives null when barIndex names no loaded bar, so a test that is unsure of the bar checks the
    // result before reading it.
    return makeCandleAutopsy({c.parts().workspaceBuild, c.parts().identity, c.parts().liveFeed.liveBar,
                              c.parts().liveFeed.prints(), c.isLive(), c.parts().clocks.wallMs()},
                             barIndex, &c);
}

// The dossier as the chart opens it, filled but not run.
std::unique_ptr<ChartReadoutDialog> readoutDossierOf(ChartCanvasV3& c, double price)
{
    // Gives null without loaded bars, or for a price that is zero, negative or not a number.
    return makePriceDossier(priceDossierInputs(c.parts().workspaceBuild, c.parts().identity,
                                               c.parts().liveFeed.lastPrice, c.parts().liveFeed.prints(),
                                               c.parts().ownerInputs.levels, c.parts().drawingPainter.summaries(),
                                               c.parts().overlays.market),
                            price, &c);
}
// Thu 05 Mar 2026 14:27 UTC (09:27 ET): the closed bar the autopsy tests take apart.
constexpr int64_t kAutopsyBarMs = kChartNowMs - 3 * kMinuteMs;

// Trailing fields may be left out and are then 0. That is how tests write a bar without an
// aggressor split.
struct ReadoutTestBar {
    int64_t ms = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    double close = 0;
    double volume = 0;
    double buy = 0;
    double sell = 0;
};

// Times written in seconds, as the backend does.
QByteArray readoutHistoryBody(const QList<ReadoutTestBar>& bars)
{
    QJsonArray out;
    // The division drops anything below a second, so bar times have to be whole seconds.
    for (const ReadoutTestBar& bar : bars)
        out.append(QJsonObject{{QStringLiteral("time"), double(bar.ms / 1000)},
                               {QStringLiteral("open"), bar.open},
                               {QStringLiteral("high"), bar.high},
                               {QStringLiteral("low"), bar.low},
                               {QStringLiteral("close"), bar.close},
                               {QStringLiteral("volume"), bar.volume},
                               {QStringLiteral("buy_volume"), bar.buy},
                               {QStringLiteral("sell_volume"), bar.sell}});
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), out}}).toJson(QJsonDocument::Compact);
}

TradeTick readoutPrint(double price, double size, bool buy)
{
    // No time is set on the tick. The chart stamps prints by its own clock as they arrive, which
    // is why printsAt moves that clock.
    TradeTick tick;
    tick.symbol = QStringLiteral("ES");
    tick.price = price;
    tick.size = size;
    tick.isBuy = buy;
    return tick;
}

QStringList readoutLines(const ChartReadoutDialog& dialog)
{
    // Entry 0 is the header, so entry n is table row n - 1 as long as no row's text holds a line
    // break. The text ends in a line break, so the last entry is empty.
    return dialog.readoutText().split(QLatin1Char('\n'));
}

// The value cell of the field line with that label; null when there is none.
const QTableWidgetItem* readoutFieldValue(const ChartReadoutDialog& dialog, const QString& label)
{
    const QTableWidget* table = dialog.table();
    // In a table of several columns, section and note rows span the full width. Asking for a span
    // of 1 keeps the section PRICE apart from the field PRICE. The first match wins.
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->columnSpan(row, 0) == 1 && table->item(row, 0)->text() == label)
            return table->item(row, 1);
    return nullptr;
}

int readoutFieldCount(const ChartReadoutDialog& dialog, const QString& label)
{
    // Counting shows a line that is missing or written twice, which a lookup of the first match
    // would hide.
    int count = 0;
    const QTableWidget* table = dialog.table();
    for (int row = 0; row < table->rowCount(); ++row)
        count += table->columnSpan(row, 0) == 1 && table->item(row, 0)->text() == label ? 1 : 0;
    return count;
}

QRgb readoutColour(const QTableWidgetItem* item)
{
    // A missing cell gives 0, fully transparent. The tones are opaque, so a comparison with one
    // fails instead of crashing on a null item.
    return item ? item->foreground().color().rgba() : 0;
}

// The three bars the autopsy tests load: 14:26, 14:27 and the running 14:28 (UTC).
QList<ReadoutTestBar> autopsyBars()
{
    // Buy and sell add up to the volume in each bar: 5 + 3 = 8, 7 + 3 = 10 and 6 + 6 = 12. The
    // middle bar runs from 4999.75 to 5001.50, a range of 1.75 or 7 ticks of 0.25.
    return {
        {kAutopsyBarMs - kMinuteMs, 4999.5, 5000.5, 4999.25, 5000.25, 8, 5, 3},
        {kAutopsyBarMs, 5000.25, 5001.5, 4999.75, 5001.0, 10, 7, 3},
        {kAutopsyBarMs + kMinuteMs, 5001.0, 5001.75, 5000.5, 5001.25, 12, 6, 6},
    };
}

// The leading space matters: this text follows the LEDGER sentence on the same line.
const QString kAutopsyFootTail = QStringLiteral(
    " Print times are stamped when the trade reached this terminal, not by the exchange (the tape carries no "
    "timestamp), so a print within a few tens of milliseconds of a bar boundary can land on either side of it. "
    "Prints the feed tagged with no aggressor never reach this ledger, so a bar can legitimately reconcile short.");
const QString kAutopsyClosedNote = QStringLiteral(
    "FINGERPRINT · FNV-1a over symbol · timeframe · bar time and every value printed above it, exactly as printed. "
    "This bar is closed, so it will print these same digits every time — and a re-seed that revises it changes "
    "them.");

// Adds bars and timed prints to the chart fixture. printsAt is public because lambdas stored in
// test tables call it through a ChartReadoutTest reference, which protected access would not
// allow.
class ChartReadoutTest : public ChartOwnerFixture {
protected:
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        // Some tests compare against literal colours, which hold for this theme mode alone, so it
        // is set for each test after the base fixture is up.
        setThemeMode(0);
    }

    ChartCanvasV3& chartWith(const QString& timeframe, const QList<ReadoutTestBar>& bars)
    {
        ChartCanvasV3& c = makeChart();
        c.setTimeframe(timeframe);
        // The store key comes from the chart's own timeframe, so setTimeframe has to run first.
        // Otherwise the bars would be filed under a timeframe the chart is not showing.
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                readoutHistoryBody(bars));
        // Callers read barCount and open readouts as soon as this returns, so settling belongs to
        // the loading.
        settle();
        return c;
    }

public:
    // One batch reaching the chart at `ms`.
    void printsAt(int64_t ms, const QList<TradeTick>& batch)
    {
        // Every print of a batch gets this one time. The clock then goes back to kChartNowMs,
        // because a readout opened later reads the wall clock too.
        clockMs = ms;
        chart->setLastTrades(batch);
        clockMs = kChartNowMs;
    }
};

// -- the dialog --

TEST_F(ChartReadoutTest, DialogCopiesEveryLineAsTabSeparatedText)
{
    ChartReadoutDialog dialog(QStringLiteral("Title"),
                              {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    dialog.addSection(QStringLiteral("SECTION"));
    dialog.addNote(QStringLiteral("a note"));
    dialog.addField(QStringLiteral("LABEL"), QStringLiteral("value"), ReadoutTone::Up);
    // This row is two cells short and the next has one too many. Short rows are filled with empty
    // cells and the fifth value is dropped.
    dialog.addRow({QStringLiteral("r1"), QStringLiteral("x")}, ReadoutTone::Down);
    dialog.addRow({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                   QStringLiteral("5")},
                  ReadoutTone::Plain);
    dialog.setFootnote(QStringLiteral("foot\nnote"));

    // Sections and notes are written without tabs, while fields and rows are padded to the four
    // columns, so LABEL ends in two empty cells. The line break inside the footnote is kept, and
    // one more closes the text.
    const QString expected = QStringLiteral("A\tB\tC\tD\nSECTION\na note\nLABEL\tvalue\t\t\nr1\tx\t\t\n1\t2\t3\t4\n"
                                            "foot\nnote\n");
    EXPECT_EQ(dialog.readoutText(), expected);
    EXPECT_EQ(dialog.table()->rowCount(), 5);
    // Cells hidden under a span must exist too, so code that walks the table does not meet a null
    // item.
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NE(dialog.table()->item(row, column), nullptr) << "no cell is missing: " << row << "," << column;
    EXPECT_EQ(dialog.table()->columnSpan(2, 1), 3) << "a field's value spans to the last column";

    // Clearing first means that text left on the clipboard by another test cannot pass for a copy.
    QApplication::clipboard()->clear();
    QPushButton* copy = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Copy"))
            copy = button;
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
}

TEST_F(ChartReadoutTest, DialogOfOneColumnWritesFieldsAsLabelAndValue)
{
    // No headers and a single header both give one column, so there is always somewhere to write.
    for (const QStringList& headers : {QStringList(), QStringList{QStringLiteral("ONLY")}}) {
        ChartReadoutDialog dialog(QStringLiteral("T"), headers);
        EXPECT_EQ(dialog.columnCount(), 1);
        dialog.addSection(QStringLiteral("S"));
        dialog.addField(QStringLiteral("OPEN"), QStringLiteral("5000.25"), ReadoutTone::Accent);
        // With one column just the first value of a row fits; the second has to vanish, not wrap
        // or join.
        dialog.addRow({QStringLiteral("a"), QStringLiteral("dropped")}, ReadoutTone::Plain);
        dialog.setFootnote(QStringLiteral("f"));
        EXPECT_EQ(dialog.table()->item(1, 0)->text(), QStringLiteral("OPEN  5000.25"));
        // In a wider table the label stays muted. Here label and value share a cell, so the tone
        // colours both.
        EXPECT_EQ(readoutColour(dialog.table()->item(1, 0)), uiPalette().accent.rgba()) << "label and value in the tone";
        // Without headers the header line is still written, empty, so the text begins with a line
        // break.
        const QString header = headers.isEmpty() ? QString() : headers.first();
        EXPECT_EQ(dialog.readoutText(), header + QStringLiteral("\nS\nOPEN  5000.25\na\nf\n"));
        EXPECT_FALSE(dialog.readoutText().contains(QLatin1Char('\t')));
    }
}

TEST_F(ChartReadoutTest, DialogWithoutLinesCopiesHeaderAndFootnote)
{
    ChartReadoutDialog dialog(QStringLiteral("T"), {QStringLiteral("X"), QStringLiteral("Y")});
    dialog.setFootnote(QStringLiteral("only this"));
    EXPECT_EQ(dialog.readoutText(), QStringLiteral("X\tY\nonly this\n"));
}

TEST_F(ChartReadoutTest, DialogColoursValuesByTone)
{
    struct Case {
        const char* name;
        // An int instead of the enum lets the table hold 6 and -1, which match no tone and must
        // fall back to the plain colour.
        int tone;
        QRgb colour;
    };
    const Case cases[] = {
        {"plain", 0, 0xFFF0F0F0}, {"muted", 1, 0xFFA0A5AA}, {"dim", 2, 0xFF707780},   {"accent", 3, 0xFFFF6B35},
        {"up", 4, 0xFF3B82F6},    {"down", 5, 0xFFEF4444},  {"six", 6, 0xFFF0F0F0},   {"negative", -1, 0xFFF0F0F0},
    };
    for (const Case& c : cases) {
        ChartReadoutDialog dialog(QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        dialog.addField(QStringLiteral("L"), QStringLiteral("v"), static_cast<ReadoutTone>(c.tone));
        dialog.addRow({QStringLiteral("first"), QStringLiteral("1"), QStringLiteral("2")},
                      static_cast<ReadoutTone>(c.tone));
        // The tone reaches the values alone. A field's label and a row's first cell keep their own
        // greys whatever tone is passed.
        EXPECT_EQ(readoutColour(dialog.table()->item(0, 0)), 0xFFA0A5AAu) << c.name << ": labels are muted";
        EXPECT_EQ(readoutColour(dialog.table()->item(0, 1)), c.colour) << c.name;
        EXPECT_EQ(readoutColour(dialog.table()->item(1, 0)), 0xFFD0D0D0u) << c.name << ": a row's first cell";
        EXPECT_EQ(readoutColour(dialog.table()->item(1, 2)), c.colour) << c.name;
        EXPECT_EQ(dialog.table()->item(1, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << c.name;
    }
}

TEST_F(ChartReadoutTest, DialogSizesColumnsAtTheFirstShowOnly)
{
    ChartReadoutDialog dialog(QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                                   QStringLiteral("D")});
    dialog.addField(QStringLiteral("L"), QStringLiteral("v"), ReadoutTone::Plain);
    // The dialog is made narrow on purpose. Its viewport falls below kMinSizingWidth, so the
    // column widths come from 620 and not from the real width: 620 * 3 / 10 = 186 and 620 / 5 =
    // 124.
    dialog.resize(320, 300);
    // Updates stay off until the first show. A dialog that did not turn them on again there would
    // open with a table that does not paint.
    EXPECT_FALSE(dialog.table()->updatesEnabled()) << "no repaints while lines are appended";
    dialog.show();
    QCoreApplication::processEvents();
    ASSERT_LT(dialog.table()->viewport()->width(), ChartReadoutDialog::kMinSizingWidth);
    EXPECT_TRUE(dialog.table()->updatesEnabled());
    EXPECT_EQ(dialog.table()->columnWidth(0), 186) << "3/10 of 620";
    EXPECT_EQ(dialog.table()->columnWidth(1), 124) << "620 / 5";
    EXPECT_EQ(dialog.table()->columnWidth(2), 124);

    // A width no sizing rule would give stands in for a column dragged by the user. The second
    // show must not size the columns again.
    dialog.table()->setColumnWidth(0, 50);
    dialog.hide();
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.table()->columnWidth(0), 50) << "the user's width stays";
}

TEST_F(ChartReadoutTest, DialogRendersTitleLinesFootnoteAndButtons)
{
    ChartReadoutDialog dialog(QStringLiteral("Readout Title"), {QStringLiteral("ITEM"), QStringLiteral("VALUE")});
    dialog.addSection(QStringLiteral("THE SECTION"));
    dialog.addField(QStringLiteral("FIELD"), QStringLiteral("42.25"), ReadoutTone::Up);
    dialog.setFootnote(QStringLiteral("The footnote."));
    dialog.show();
    QCoreApplication::processEvents();

    // The check is on text that was really painted, which also covers the title, the footnote and
    // the buttons outside the table.
    const QString painted = testing_support::paintedTexts(dialog).join(QLatin1Char('\n'));
    for (const char* text : {"Readout Title", "ITEM", "VALUE", "THE SECTION", "FIELD", "42.25", "The footnote.",
                             "Copy", "Close"})
        EXPECT_TRUE(painted.contains(QString::fromLatin1(text))) << text;

    const QImage title = dialog.titleLabel()->grab().toImage();
    int accentPixels = 0;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 0; x < title.width(); ++x) {
            const QColor pixel = title.pixelColor(x, y);
            // The bounds are loose around the accent, 255, 107, 53, because smoothed glyph edges
            // blend it with the background.
            accentPixels += pixel.red() > 200 && pixel.green() > 70 && pixel.green() < 140 && pixel.blue() < 90;
        }
    EXPECT_GT(accentPixels, 0) << "the title is drawn in the accent colour";
}

// -- Candle Autopsy --

TEST_F(ChartReadoutTest, AutopsyOfAClosedBarReadsItsValuesPrintsAndReconciliation)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    ASSERT_EQ(c.barCount(), 3);
    // A climax flag on the bar would change the CLIMAX line and with it the fingerprint, so the
    // premise is asserted before the long comparison.
    ASSERT_EQ(c.barAt(1)[chart_slot::kFlag], 0.0) << "no climax tier on three bars";
    printsAt(kAutopsyBarMs + 10'000, {readoutPrint(5000.5, 3, true), readoutPrint(5000.75, 2, false)});
    printsAt(kAutopsyBarMs + 40'000, {readoutPrint(5001.0, 1.5, true)});
    // 65 seconds after the bar's start falls into the next bar. This print counts among the 4 in
    // the ledger but not among the 3 held for the bar.
    printsAt(kAutopsyBarMs + 65'000, {readoutPrint(5001.25, 1, true)});

    const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, 1);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Candle Autopsy — ES · 1M"));

    // The hash is rebuilt here from its plain input: symbol, timeframe, bar time in seconds, then
    // each label and value as printed. Even the two spaces before "(7 ticks)" are part of it, so a
    // change of format changes the digits.
    const QString fingerprintText = QStringLiteral(
        "ES|1M|%1|OPEN=5000.25|HIGH=5001.50|LOW=4999.75|CLOSE=5001.00|RANGE=1.75  (7 ticks)|VOLUME=10|BUY VOL=7|"
        "SELL VOL=3|DELTA=+4|CLIMAX=none|STATE=closed")
                                        .arg(kAutopsyBarMs / 1000);
    // Padding to 16 digits keeps leading zeros, which would otherwise shorten the text for small
    // hashes.
    const QString hex = QStringLiteral("%1").arg(fnv1a64(fingerprintText), 16, 16, QLatin1Char('0')).toUpper();
    // The prints held add up to 3 + 2 + 1.5 = 6.50 against a volume of 10, hence 65.0% and
    // PARTIAL. The delta is 7 - 3 = +4.
    const QString expected =
        QStringLiteral("TIME\tPRICE\tSIZE\tSIDE\n"
                       "BAR  ·  05 Mar  09:27:00 ET\n"
                       "OPEN\t5000.25\t\t\n"
                       "HIGH\t5001.50\t\t\n"
                       "LOW\t4999.75\t\t\n"
                       "CLOSE\t5001.00\t\t\n"
                       "RANGE\t1.75  (7 ticks)\t\t\n"
                       "VOLUME\t10\t\t\n"
                       "BUY VOL\t7\t\t\n"
                       "SELL VOL\t3\t\t\n"
                       "DELTA\t+4\t\t\n"
                       "CLIMAX\tnone\t\t\n"
                       "STATE\tclosed\t\t\n"
                       "FINGERPRINT\t%1\t\t\n"
                       "PRINTS  ·  3 held\n"
                       "09:27:10.000 ET\t5000.50\t3\tBUY\n"
                       "09:27:10.000 ET\t5000.75\t2\tSELL\n"
                       "09:27:40.000 ET\t5001.00\t1.50\tBUY\n"
                       "CHECKSUM · Σ size 6.50 of bar volume 10 — PARTIAL (65.0% covered)\n")
            .arg(hex)
        + kAutopsyClosedNote + QStringLiteral("\nLEDGER · 4 prints held, oldest 05 Mar  09:27:10 ET.") + kAutopsyFootTail
        + QLatin1Char('\n');
    EXPECT_EQ(dialog->readoutText(), expected);

    // The close of 5001.00 is above the open of 5000.25, so it takes the positive colour.
    EXPECT_EQ(readoutColour(readoutFieldValue(*dialog, QStringLiteral("CLOSE"))), uiPalette().positive.rgba());
    EXPECT_EQ(readoutColour(readoutFieldValue(*dialog, QStringLiteral("SELL VOL"))), uiPalette().negative.rgba());
    EXPECT_EQ(readoutColour(readoutFieldValue(*dialog, QStringLiteral("STATE"))), uiPalette().textMuted.rgba());
    // Row 0 is the BAR section, rows 1 to 12 are fields, row 13 is the PRINTS section, and the
    // prints start at row 14. Row 15 is thus the second print.
    EXPECT_EQ(readoutColour(dialog->table()->item(15, 1)), uiPalette().negative.rgba()) << "the sell print";
}

// The autopsy reads in the language shown, its dates too; its fingerprint is taken over
// the English lines, so a bar gives the same digits in every language.
TEST_F(ChartReadoutTest, TheAutopsyReadsInTheLanguageShown)
{
    // The language is set for the whole process. The guard puts English back even when an ASSERT
    // leaves the test early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    printsAt(kAutopsyBarMs + 10'000, {readoutPrint(5000.5, 3, true), readoutPrint(5000.75, 2, false)});
    printsAt(kAutopsyBarMs + 40'000, {readoutPrint(5001.0, 1.5, true)});
    // Taken while English is shown. The temporary dialog lives to the end of this statement, and
    // the text is copied out before it goes.
    const QString english = readoutFieldValue(*readoutAutopsyOf(c, 1), QStringLiteral("FINGERPRINT"))->text();
    // The lines are a sample of each kind: header, bar date, range, state, print count, a sell
    // print and the checksum. Numbers and clock times stay the same in every language, while words
    // and date order change.
    const struct {
        const char* language;
        const char* title;
        std::vector<const char*> lines;
    } cases[] = {
        {"de",
         "Kerzen-Autopsie — ES · 1M",
         {"ZEIT\tPREIS\tGRÖSSE\tRICHTUNG", "KERZE  ·  05. März  09:27:00 ET", "SPANNE\t1.75  (7 Ticks)\t\t",
          "STATUS\tabgeschlossen\t\t", "PRINTS  ·  3 gespeichert", "09:27:10.000 ET\t5000.75\t2\tVERKAUF",
          "PRÜFSUMME · Σ Größe 6.50 von Bar-Volumen 10 — TEILWEISE (65.0% abgedeckt)"}},
        {"ja",
         "ローソク足の解剖 — ES · 1M",
         {"時刻\t価格\t数量\t売買", "足  ·  3月05日  09:27:00 ET", "レンジ\t1.75  (7 ティック)\t\t", "状態\t確定\t\t",
          "約定一覧  ·  保持 3 件", "09:27:10.000 ET\t5000.75\t2\t売り",
          "チェックサム · Σ 数量 6.50 / 足の出来高 10 — 一部 (65.0% をカバー)"}},
        {"ar",
         "تشريح الشمعة — ES · 1M",
         {"الوقت\tالسعر\tالحجم\tالجهة", "الشمعة  ·  05 مارس  09:27:00 ET", "النطاق\t1.75  (7 تكات)\t\t",
          "الحالة\tمغلقة\t\t", "الصفقات  ·  3 محفوظة", "09:27:10.000 ET\t5000.75\t2\tبيع",
          "المجموع الاختباري · Σ الحجم 6.50 من حجم الشمعة 10 — جزئي (تغطية 65.0%)"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, 1);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(k.title));
        const QString text = dialog->readoutText();
        const QStringList shown = text.split(QLatin1Char('\n'));
        for (const char* line : k.lines)
            EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line;
        // The English digits are looked for in the whole text, so the translated label beside them
        // does not matter.
        EXPECT_TRUE(text.contains(english)) << "the fingerprint";
    }
}

// The range's ticks are a count: each language says it in its number form.
TEST_F(ChartReadoutTest, TheAutopsyRangeCountsItsTicksInTheLanguagesNumberForm)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Low and open are 5000, so the high sets the count at 0.25 a tick: 5002.75 gives 11 ticks and
    // 5025.00 gives 100. Arabic needs five rows because 1, 2, 3 to 10, 11 to 99 and 100 each take
    // another form, and the form for 2 carries no digit.
    const struct {
        const char* language;
        double high;
        const char* range;
    } cases[] = {
        {"en", 5000.25, "0.25  (1 tick)"},   {"en", 5000.50, "0.50  (2 ticks)"},
        {"de", 5000.25, "0.25  (1 Tick)"},   {"de", 5003.00, "3.00  (12 Ticks)"},
        {"ar", 5000.25, "0.25  (1 تك)"},     {"ar", 5000.50, "0.50  (تكّان)"},
        {"ar", 5001.25, "1.25  (5 تكات)"},
        {"ar", 5002.75, "2.75  (11 تكًا)"},  {"ar", 5025.00, "25.00  (100 تك)"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.language) + " " + k.range);
        setLanguage(QString::fromLatin1(k.language));
        // A new chart is loaded for each row, since the high under test is part of the bar itself.
        ChartCanvasV3& c = chartWith(QStringLiteral("1m"), {{kAutopsyBarMs - kMinuteMs, 4999.5, 5000.5, 4999.25, 5000.25, 8, 5, 3},
                                                            {kAutopsyBarMs, 5000.0, k.high, 5000.0, 5000.0, 10, 7, 3}});
        const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, 1);
        ASSERT_NE(dialog, nullptr);
        const QStringList shown = dialog->readoutText().split(QLatin1Char('\n'));
        // The label in front of the range is translated, so the search is for the value anywhere
        // in a line.
        const bool found = std::any_of(shown.begin(), shown.end(), [&](const QString& line) {
            return line.contains(QString::fromUtf8(k.range));
        });
        EXPECT_TRUE(found) << dialog->readoutText().toStdString();
    }
}

TEST_F(ChartReadoutTest, AutopsyFingerprintHoldsForAClosedBarAndMovesWithAFormingOne)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    // A dialog that fails to open yields an empty text, which the check for 16 digits below turns
    // into a failure.
    const auto fingerprint = [&c](int64_t index) {
        const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, index);
        return dialog ? readoutFieldValue(*dialog, QStringLiteral("FINGERPRINT"))->text() : QString();
    };
    const QString closed = fingerprint(1);
    // Both fingerprints are taken before the new print, as the point is to compare them with the
    // ones after it.
    const QString forming = fingerprint(2);
    ASSERT_EQ(closed.size(), 16);

    std::unique_ptr<ChartReadoutDialog> last = readoutAutopsyOf(c, 2);
    EXPECT_EQ(readoutFieldValue(*last, QStringLiteral("STATE"))->text(), QStringLiteral("forming — not final"));
    EXPECT_EQ(readoutColour(readoutFieldValue(*last, QStringLiteral("STATE"))), uiPalette().accent.rgba());
    EXPECT_TRUE(last->footnoteLabel()->text().contains(QStringLiteral("This bar is still forming")));
    last.reset();

    // 90 seconds after the start of bar 1 is inside bar 2, which runs from 60 to 120. One print
    // therefore tests both bars: it must move the forming one and leave the closed one alone.
    printsAt(kAutopsyBarMs + 90'000, {readoutPrint(5001.5, 2, true)});
    EXPECT_EQ(fingerprint(1), closed) << "a closed bar prints the same digits";
    EXPECT_NE(fingerprint(2), forming) << "the forming bar took a print";
}

TEST_F(ChartReadoutTest, AutopsyReconcilesThePrintSumAgainstTheBarVolume)
{
    struct Case {
        const char* name;
        qsizetype prints;
        double sum;
        double volume;
        const char* line;
    };
    // The tolerance goes with the volume: 5.000004 is off by less than a millionth of 5 and still
    // reconciles, although it prints as 5.00 for not being whole. 5 of 5.1 is 98.04%, shown as
    // 98.0%. A volume of 0 and a count of 0 have their own wording, so no share is worked out for
    // them.
    const Case cases[] = {
        {"equal", 2, 5, 5, "Σ size 5 = bar volume 5 — RECONCILED"},
        {"half", 2, 5, 10, "Σ size 5 of bar volume 10 — PARTIAL (50.0% covered)"},
        {"more than the bar", 2, 5, 4,
         "Σ size 5 vs bar volume 4 — AHEAD OF THE BAR (prints the bar's last re-seed had not counted yet)"},
        {"within a millionth", 2, 5, 5.000004, "Σ size 5 = bar volume 5.00 — RECONCILED"},
        {"a tenth short", 2, 5, 5.1, "Σ size 5 of bar volume 5.10 — PARTIAL (98.0% covered)"},
        {"no volume", 1, 2, 0, "Σ size 2 · the bar reports no volume, so there is nothing to reconcile against"},
        {"no prints", 0, 0, 10, "no prints held — nothing to reconcile"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(autopsyReconciliationText(c.prints, c.sum, c.volume), QString::fromUtf8(c.line)) << c.name;
}

TEST_F(ChartReadoutTest, AutopsySaysWhyABarHasNoPrints)
{
    struct Case {
        const char* name;
        std::function<void(ChartReadoutTest&)> feed;
        QString note;
        QString ledger;
    };
    // The three notes depend on where the oldest held print lies: there is none, it is older than
    // the bar, or it is newer than the bar's end. In the second row the prints fall 30 seconds
    // before the bar and 30 seconds after its end, so the window is covered but empty.
    const Case cases[] = {
        {"nothing reached the chart", [](ChartReadoutTest&) {},
         QStringLiteral("No prints have reached this chart yet. I fill the ledger from the live tape while the chart "
                        "is open, and it stays empty until the first trade lands."),
         QStringLiteral("LEDGER · empty.")},
        {"the ledger covers the bar",
         [](ChartReadoutTest& t) {
             t.printsAt(kAutopsyBarMs - 30'000, {readoutPrint(5000, 1, true)});
             t.printsAt(kAutopsyBarMs + 90'000, {readoutPrint(5001, 1, false)});
         },
         QStringLiteral("The ledger covers this window but holds no print inside it — nothing traded here while the "
                        "chart was listening."),
         QStringLiteral("LEDGER · 2 prints held, oldest 05 Mar  09:26:30 ET.")},
        {"the bar's prints rolled off",
         [](ChartReadoutTest& t) {
             t.printsAt(kAutopsyBarMs + 30'000, {readoutPrint(5000.5, 1, true)});
             // Exactly kMaxRecentPrints later prints fill the ledger and push out the one print
             // that belonged to the bar.
             QList<TradeTick> later(kMaxRecentPrints, readoutPrint(5001, 1, true));
             t.printsAt(kAutopsyBarMs + 150'000, later);
         },
         QStringLiteral("This bar closed before the oldest print I still hold (05 Mar  09:29:30 ET). I keep the last "
                        "16384 prints per chart and I do not reconstruct the ones that rolled off — a rebuilt tape "
                        "is not a tape."),
         QStringLiteral("LEDGER · 16384 prints held, oldest 05 Mar  09:29:30 ET.")},
    };
    for (const Case& c : cases) {
        // Each row starts with a fresh chart, so prints from the row before do not show up in its
        // ledger.
        chartWith(QStringLiteral("1m"), autopsyBars());
        c.feed(*this);
        const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(*chart, 1);
        ASSERT_NE(dialog, nullptr) << c.name;
        const QStringList lines = readoutLines(*dialog);
        // The heading is found first and the lines after it are read by offset, which pins the
        // order: heading, reason, checksum.
        const qsizetype section = lines.indexOf(QStringLiteral("PRINTS  ·  none held for this bar"));
        ASSERT_GE(section, 0) << c.name;
        EXPECT_EQ(lines.value(section + 1), c.note) << c.name;
        EXPECT_EQ(lines.value(section + 2), QStringLiteral("CHECKSUM · no prints held — nothing to reconcile")) << c.name;
        // The line break before and the space after show that the ledger sentence starts its own
        // line and runs on into the fixed tail.
        EXPECT_TRUE(dialog->footnoteLabel()->text().contains(QLatin1Char('\n') + c.ledger + QLatin1Char(' ')))
            << c.name;
    }
}

TEST_F(ChartReadoutTest, AutopsyShowsTheLast2000PrintsAndSumsThemAll)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    // All 2500 prints carry the same time, so their order in the batch is what tells old from new.
    // Prices differ between the two groups to show which of them was cut.
    QList<TradeTick> batch(500, readoutPrint(4999.0, 1, false));
    batch.append(QList<TradeTick>(2000, readoutPrint(5000.0, 1, true)));
    printsAt(kAutopsyBarMs + 30'000, batch);

    const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, 1);
    const QStringList lines = readoutLines(*dialog);
    const qsizetype section = lines.indexOf(QStringLiteral("PRINTS  ·  2500 held"));
    ASSERT_GE(section, 0);
    EXPECT_EQ(lines.value(section + 1), QStringLiteral("Showing the last 2000 of 2500 prints (nearest the close). The "
                                                       "checksum below counts all 2500."));
    // One BAR section, 12 fields, the PRINTS heading with its note, then the capped rows: 1 + 12 +
    // 2 + 2000 = 2015.
    EXPECT_EQ(dialog->table()->rowCount(), 1 + 12 + 2 + kAutopsyMaxPrintRows);
    EXPECT_EQ(lines.filter(QStringLiteral("\t4999.00\t")).size(), 0) << "the oldest 500 are left out";
    EXPECT_EQ(lines.filter(QStringLiteral("\t5000.00\t1\tBUY")).size(), kAutopsyMaxPrintRows);
    // The sum is 2500 and not 2000, so the cut applies to the rows shown and not to the checksum.
    EXPECT_TRUE(dialog->footnoteLabel()->text().startsWith(
        QStringLiteral("CHECKSUM · Σ size 2500 vs bar volume 10 — AHEAD OF THE BAR")));
}

TEST_F(ChartReadoutTest, AutopsyDeltaFollowsTheAggressorSplit)
{
    struct Case {
        const char* name;
        double volume, buy, sell;
        int deltaLines;
        const char* delta;
        QRgb colour;
        bool split;
    };
    // With volume but no split, the delta is called unknown instead of a misleading 0, and the BUY
    // VOL line is left out. With no volume the DELTA line goes as well. An even split is a true 0,
    // written without a sign and muted.
    const Case cases[] = {
        {"buyers ahead", 10, 7, 3, 1, "+4", 0xFF3B82F6, true},
        {"even", 6, 3, 3, 1, "0", 0xFFA0A5AA, true},
        {"sellers ahead", 7, 2, 5, 1, "-3", 0xFFEF4444, true},
        {"no split", 10, 0, 0, 1, "unknown — this feed carries no aggressor split for the bar", 0xFFA0A5AA, false},
        {"no volume", 0, 0, 0, 0, "", 0, false},
    };
    // Each row becomes one bar, and bar i belongs to row i. With five rows they start 10 to 6
    // minutes before kAutopsyBarMs.
    QList<ReadoutTestBar> bars;
    for (int i = 0; i < int(std::size(cases)); ++i)
        bars.append({kAutopsyBarMs - (10 - i) * kMinuteMs, 5000, 5001, 4999, 5000.5, cases[i].volume, cases[i].buy,
                     cases[i].sell});
    // A last bar follows them, so none of the bars under test is the newest, which could still be
    // forming.
    bars.append({kAutopsyBarMs, 5000, 5001, 4999, 5000.5, 1, 1, 0});
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), bars);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& k = cases[i];
        const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, i);
        ASSERT_EQ(readoutFieldCount(*dialog, QStringLiteral("DELTA")), k.deltaLines) << k.name;
        EXPECT_EQ(readoutFieldCount(*dialog, QStringLiteral("BUY VOL")), k.split ? 1 : 0) << k.name;
        // Without a DELTA line the lookup below would give null, so the row ends here.
        if (k.deltaLines == 0)
            continue;
        const QTableWidgetItem* delta = readoutFieldValue(*dialog, QStringLiteral("DELTA"));
        EXPECT_EQ(delta->text(), QString::fromUtf8(k.delta)) << k.name;
        EXPECT_EQ(readoutColour(delta), k.colour) << k.name;
    }
}

TEST_F(ChartReadoutTest, AutopsyFormatsQuantitiesWithDecimalsOnlyWhenFractional)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole means whole within a small tolerance: 2.0000000001 prints as 2, and 0.1 + 0.2 - 0.3,
    // which is not quite 0 in binary, prints as 0 and not as 0.00. Anything else gets two
    // decimals.
    for (const Case& c : {Case{1.5, "1.50"}, Case{2, "2"}, Case{2.0000000001, "2"}, Case{-3, "-3"},
                          Case{0.1 + 0.2 - 0.3, "0"}, Case{12.345, "12.35"}})
        EXPECT_EQ(formatQuantity(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST_F(ChartReadoutTest, AutopsyDatesDailyBarsByWeekdayAndShowsHeikinAshiOpenWithoutARawOne)
{
    const int64_t monday = kChartNowMs - 3 * kReadoutDayMs;
    // The second bar has a raw open of 0, which stands for a missing one. Its OPEN line then has
    // to fall back to the open the chart draws.
    ChartCanvasV3& c = chartWith(QStringLiteral("1D"), {{monday, 5000, 5010, 4990, 5005, 100},
                                                        {monday + kReadoutDayMs, 0, 5012, 4995, 5008, 90},
                                                        {monday + 2 * kReadoutDayMs, 5008, 5015, 5001, 5011, 80}});
    EXPECT_EQ(readoutLines(*readoutAutopsyOf(c, 0)).value(1), QStringLiteral("BAR  ·  Mon 02 Mar 2026 ET"));

    const double heikinAshiOpen = c.barAt(1)[chart_slot::kOpen];
    // A drawn open of 0 would make the comparison below prove nothing.
    ASSERT_GT(heikinAshiOpen, 0);
    EXPECT_EQ(readoutFieldValue(*readoutAutopsyOf(c, 1), QStringLiteral("OPEN"))->text(),
              formatPriceForSymbol(heikinAshiOpen, QStringLiteral("ES")));

    ChartCanvasV3& intraday = chartWith(QStringLiteral("1m"), autopsyBars());
    // An intraday bar shows its clock time, without the weekday and year a daily bar has.
    EXPECT_EQ(readoutLines(*readoutAutopsyOf(intraday, 0)).value(1), QStringLiteral("BAR  ·  05 Mar  09:26:00 ET"));
}

TEST_F(ChartReadoutTest, AutopsyOfTheNewestVolumeBarSortsNoPrints)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("VOL"), autopsyBars());
    // A duration of 0 marks a series without clock-bound bars. An older bar ends where the next
    // begins, but the newest has no such end.
    ASSERT_EQ(c.parts().identity.timeframeMs, 0);
    c.steer().liveFeed.clearBar();
    // This print comes 10 seconds after bar 2 opened. The missing rows are thus a refusal to sort
    // it, not the sign of an empty ledger.
    printsAt(kAutopsyBarMs + 70'000, {readoutPrint(5001, 1, true)});

    const std::unique_ptr<ChartReadoutDialog> dialog = readoutAutopsyOf(c, 2);
    const QStringList lines = readoutLines(*dialog);
    // The heading stands bare, without a count, because even "none held" would be a claim about
    // the bar.
    const qsizetype section = lines.indexOf(QStringLiteral("PRINTS"));
    ASSERT_GE(section, 0);
    EXPECT_EQ(lines.value(section + 1),
              QStringLiteral("This is the newest bar of a series that rolls on traded volume rather than the clock, so "
                             "I have no honest end time to sort prints against. I would rather show you nothing than "
                             "guess the boundary."));
    EXPECT_EQ(lines.value(section + 2), QStringLiteral("CHECKSUM · no prints held — nothing to reconcile"));
    EXPECT_EQ(readoutFieldValue(*dialog, QStringLiteral("STATE"))->text(), QStringLiteral("closed"));
}

TEST_F(ChartReadoutTest, AutopsyOpensNothingWithoutThatBar)
{
    ChartCanvasV3& empty = makeChart();
    EXPECT_EQ(readoutAutopsyOf(empty, 0), nullptr);
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    // Three bars are loaded, so 3 is one past the end and -1 is the value for no bar. Index 2, the
    // last one, still opens.
    EXPECT_EQ(readoutAutopsyOf(c, 3), nullptr);
    EXPECT_EQ(readoutAutopsyOf(c, -1), nullptr);
    EXPECT_NE(readoutAutopsyOf(c, 2), nullptr);
}

// -- Price Dossier --

ChartV2Bar dossierTestBar(int64_t ms, double low, double high, double volume)
{
    ChartV2Bar bar{};
    bar.time = ms / 1000;
    // The ha_ fields repeat the raw ones, so a test does not depend on which of the two is read.
    bar.open = bar.ha_open = low;
    bar.high = bar.ha_high = high;
    bar.low = bar.ha_low = low;
    bar.close = bar.ha_close = high;
    bar.volume = volume;
    return bar;
}

const QString kDossierFootnote = QStringLiteral(
    "BASIS · Sessions are this instrument's regular-hours runs — the same segmentation the chart's session overlays "
    "use — over the bars this chart has loaded, and nothing older. Trade outside those hours is counted separately "
    "in the OUTSIDE RTH row rather than dropped.\nMEASURED vs MODELLED, because the difference matters when you quote "
    "one of these numbers: VOLUME is measured — the real volume of the whole BARS that traded through this price, "
    "not volume-at-price, because this series carries no per-price ladder. The POC and value area are MODELLED off "
    "that same missing ladder: each bar's volume spread evenly across its own true high-low on a tick grid, then the "
    "70% area, exactly as the chart draws its session overlays. Where volume sat, not a count of it.\nHeld-vs-broke "
    "comes from the tape's own touch engine, which only grades levels you drew, and a rate under five decided tests "
    "is withheld rather than printed. Anything with no real source here is left out rather than guessed.");
const QString kDossierSessionNote = QStringLiteral(
    "The POC and value area in the READ column are MODELLED, not measured: with no per-price volume ladder on this "
    "series I spread each bar's volume evenly across its own true high-low on a tick grid and read the 70% area off "
    "that — the identical calculation the chart's session overlays draw, so this and the lines on your screen always "
    "agree. It is a model of where volume sat, not a count of it. The VOLUME column is not modelled: it is the real "
    "volume of the whole bars that traded through this price.");

LevelObject dossierLevel(int64_t id, int32_t kind, double price1, double price2 = 0)
{
    // Kind 0 is printed as a LEVEL at price1 and kind 1 as a ZONE between the two prices. The id
    // ties a level to its touch summary.
    LevelObject level;
    level.id = id;
    level.symbol = QStringLiteral("ES");
    level.kind = kind;
    level.price1 = price1;
    level.price2 = price2;
    return level;
}

TEST_F(ChartReadoutTest, DossierReadsLevelsReferenceLevelsSessionsAndPrintsAtAPrice)
{
    // Exactly one day before kChartNowMs, so also at 09:30 ET, in the session before.
    const int64_t wednesday = kChartNowMs - kReadoutDayMs;
    const int64_t overnight = kChartNowMs - 34'200'000; // Thu 00:00 ET
    // At 5000.50 the session's first bar, 5000 to 5001, and its second, 5000.5 to 5002, traded
    // through the price, giving 100 + 300 = 400. The third starts at 5001.5 and adds to the
    // session's range but not to that volume. The midnight bar holds the price too and goes to
    // OUTSIDE RTH with its 50. Wednesday's bar lies far above and yields no session row.
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), {{wednesday, 5010, 5012, 5010, 5011, 80},
                                                        {overnight, 5000, 5000.5, 4999, 5000.25, 50},
                                                        {kChartNowMs, 5000.25, 5001, 5000, 5000.75, 100},
                                                        {kChartNowMs + kMinuteMs, 5001, 5002, 5000.5, 5001.75, 300},
                                                        {kChartNowMs + 2 * kMinuteMs, 5002, 5003, 5001.5, 5002.5, 100}});
    ASSERT_EQ(c.barCount(), 5);
    // The band is two ticks, 0.50. Level 7 is one tick away and zone 8 ends two ticks below, so
    // both are listed. Level 9 is far off. Level 10 sits on the price itself but is of kind 2,
    // which the dossier does not list.
    c.setLevels({dossierLevel(7, 0, 5000.75), dossierLevel(8, 1, 5000.0, 4999.0), dossierLevel(9, 0, 5010),
                 dossierLevel(10, 2, 5000.5, 5000.5)});
    LevelTouchSummary scored;
    // 5 held out of 5 + 1 decided is 83%. The last touch, 30 minutes after 09:30, prints as 10:00,
    // and the window three days back gives 02 Mar.
    scored.touchCount = 6;
    scored.respectedCount = 5;
    scored.brokenCount = 1;
    scored.lastTouchMs = kChartNowMs + 30 * kMinuteMs;
    scored.backfilledFromMs = kChartNowMs - 3 * kReadoutDayMs;
    c.setLevelSummaries({{7, scored}});
    // In each of the two lists the first entry is within the band and the second is not, so a
    // missing distance check would add a line to the text.
    c.setPeriodLevels({ChartPeriodLevel{5000.5, QByteArray("PW POC"), 0}, ChartPeriodLevel{5020, QByteArray("CW VAL"), 1}});
    c.setGexLevels({DorizarGexLevel{5000.25, QStringLiteral("Call Wall"), 0}, DorizarGexLevel{4990, QStringLiteral("Put Wall"), 1}});
    // 330 minutes after 09:30 is 15:00. The last print of the batch sets the last price, 5001.50,
    // four ticks above the dossier's. The largest print in the band is the 9 at 5000.75; the one
    // at 5001.50 is out of reach.
    printsAt(kChartNowMs + 330 * kMinuteMs,
             {readoutPrint(5000.5, 3, true), readoutPrint(5000.75, 9, false), readoutPrint(5001.5, 1, true)});

    const std::unique_ptr<ChartReadoutDialog> dialog = readoutDossierOf(c, 5000.5);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Price Dossier — ES · 5000.50"));
    // The price counts as at the POC although that prints as 5000.52: the two are compared within
    // a tolerance, not for equality.
    const QString expected =
        QStringLiteral("ITEM\tRANGE / TIME\tVOLUME\tREAD\n"
                       "PRICE\n"
                       "PRICE\t5000.50\t\t\n"
                       "MATCH BAND\t±2 ticks  (±0.50)\t\t\n"
                       "VS LAST\t1.00  (4 ticks below last 5001.50)\t\t\n"
                       "LOADED\t5 bars · 04 Mar 09:30 ET → 05 Mar 09:32 ET\t\t\n"
                       "LEVELS HERE\n"
                       "LEVEL 5000.75\t05 Mar 10:00 ET\t—\t6 tests · 5 held · 1 broke · 83% held\n"
                       "Scored since 02 Mar 2026 09:30 ET — I never claim history before the window the backfill "
                       "actually fetched.\n"
                       "ZONE 4999.00-5000.00\t—\t—\tnot scored yet\n"
                       "REFERENCE LEVELS HERE\n"
                       "PW POC\t5000.50\t—\tserver profile over the tick tape\n"
                       "Call Wall\t5000.25\t—\toptions positioning\n"
                       "RTH SESSIONS THAT TRADED HERE  ·  1\n")
        + kDossierSessionNote
        + QStringLiteral("\nThu 05 Mar ET\t5000.00-5003.00\t400\tAT MODELLED POC 5000.52\n"
                         "OUTSIDE RTH\t1 bars\t50\tovernight trade at this price\n"
                         "LARGEST PRINT HELD HERE\n"
                         "SELL\t05 Mar 15:00:00.000 ET\t9\t5000.75\n")
        + kDossierFootnote + QLatin1Char('\n');
    EXPECT_EQ(dialog->readoutText(), expected);

    const QTableWidget* table = dialog->table();
    // Row numbers count sections and notes as well: LEVELS HERE is row 5, the scored level row 6,
    // its note row 7 and the zone row 8.
    EXPECT_EQ(readoutColour(table->item(8, 3)), 0xFFA0A5AAu) << "an unscored level is muted";
    EXPECT_EQ(readoutColour(table->item(10, 3)), 0xFFFF6B35u) << "reference levels in the accent";
    EXPECT_EQ(readoutColour(table->item(17, 3)), 0xFFEF4444u) << "the largest print was a sell";
    EXPECT_EQ(readoutColour(readoutFieldValue(*dialog, QStringLiteral("VS LAST"))), 0xFFEF4444u) << "below last";
}

// The shell hands the levels store's touch summaries to the chart by setLevelSummaries and
// the harness by setLevelTouchLayer: the dossier reads the summaries the drawings show.
TEST_F(ChartReadoutTest, DossierScoresALevelFromTheSummariesItsOwnerHandsTheChart)
{
    struct Case {
        const char* name;
        // A pointer to member lets one body test both setters, which share a signature.
        void (ChartCanvasV3::*hand)(const QHash<int64_t, LevelTouchSummary>&);
    };
    const Case cases[] = {
        {"level summaries", &ChartCanvasV3::setLevelSummaries},
        {"level-touch layer", &ChartCanvasV3::setLevelTouchLayer},
    };
    for (const Case& c : cases) {
        ChartCanvasV3& chart = chartWith(QStringLiteral("1m"), {{kChartNowMs, 5000, 5001, 4999, 5000.5, 100}});
        ASSERT_EQ(chart.barCount(), 1) << c.name;
        chart.setLevels({dossierLevel(7, 0, 5000.75)});
        // The last touch time is left unset, and the expected line shows a dash in its place.
        LevelTouchSummary scored;
        scored.touchCount = 6;
        scored.respectedCount = 5;
        scored.brokenCount = 1;
        (chart.*c.hand)({{7, scored}});

        const std::unique_ptr<ChartReadoutDialog> dialog = readoutDossierOf(chart, 5000.75);
        ASSERT_NE(dialog, nullptr) << c.name;
        const QStringList lines = readoutLines(*dialog);
        EXPECT_TRUE(lines.contains(QStringLiteral("LEVEL 5000.75\t—\t—\t6 tests · 5 held · 1 broke · 83% held")))
            << c.name << "\n" << dialog->readoutText().toStdString();
        // The summary is also read where the drawings take it from, so the dossier and the drawn
        // levels cannot part ways unnoticed.
        EXPECT_EQ(chart.parts().drawingPainter.summaries().value(7).touchCount, 6)
            << c.name << ": the drawings read the same";
    }
}

TEST_F(ChartReadoutTest, DossierGradesALevelOnlyFromFiveDecidedTests)
{
    struct Case {
        const char* name;
        bool scored;
        int touches, held, broke;
        const char* read;
    };
    // Decided means held plus broke, not tests: two tests with neither result give no rate at all.
    // Four decided show a dash and the reason, while 4 of 5 is the first rate quoted, at 80%. A
    // summary without touches reads differently from no summary.
    const Case cases[] = {
        {"four decided", true, 4, 3, 1, "4 tests · 3 held · 1 broke · —% held (4 decided; I do not quote a rate under 5)"},
        {"five decided", true, 5, 4, 1, "5 tests · 4 held · 1 broke · 80% held"},
        {"none decided", true, 2, 0, 0, "2 tests · 0 held · 0 broke"},
        {"no touches", true, 0, 0, 0, "no resolved tests yet"},
        {"no summary", false, 0, 0, 0, "not scored yet"},
    };
    for (const Case& c : cases) {
        PriceDossierInputs in;
        in.symbol = QStringLiteral("ES");
        in.tickSize = 0.25;
        const std::vector<ChartV2Bar> bars{dossierTestBar(kChartNowMs, 99, 101, 10)};
        in.bars = bars;
        in.levels = {dossierLevel(3, 0, 100.25)};
        // Without an entry for id 3 the level counts as not scored, which is the last row's case.
        if (c.scored) {
            LevelTouchSummary s;
            s.touchCount = c.touches;
            s.respectedCount = c.held;
            s.brokenCount = c.broke;
            in.touchSummaries.insert(3, s);
        }
        const std::unique_ptr<ChartReadoutDialog> dialog = makePriceDossier(in, 100, nullptr);
        const QStringList lines = readoutLines(*dialog);
        EXPECT_TRUE(lines.contains(QStringLiteral("LEVEL 100.25\t—\t—\t") + QString::fromUtf8(c.read)))
            << c.name << "\n" << dialog->readoutText().toStdString();
    }
}

TEST_F(ChartReadoutTest, DossierCountsAZoneUpToTwoTicksOutsideIt)
{
    struct Case {
        double price;
        bool here;
    };
    // Two ticks of 0.25 widen the zone from 100 to 101 into 99.5 to 101.5, both ends included. One
    // tick further, at 99.25 and 101.75, it is no longer here.
    for (const Case& c : {Case{100.5, true}, Case{101.5, true}, Case{101.75, false}, Case{99.5, true},
                          Case{99.25, false}}) {
        PriceDossierInputs in;
        in.symbol = QStringLiteral("ES");
        in.tickSize = 0.25;
        const std::vector<ChartV2Bar> bars{dossierTestBar(kChartNowMs, 90, 110, 10)};
        in.bars = bars;
        // The upper price is given first, but the line prints the lower one first.
        in.levels = {dossierLevel(4, 1, 101, 100)};
        const QStringList lines = readoutLines(*makePriceDossier(in, c.price, nullptr));
        EXPECT_EQ(lines.contains(QStringLiteral("ZONE 100.00-101.00\t—\t—\tnot scored yet")), c.here) << c.price;
        // The heading says "none" exactly when the zone is not listed, so an empty section still
        // explains itself.
        EXPECT_EQ(lines.contains(QStringLiteral("LEVELS HERE  ·  none")), !c.here) << c.price;
    }
}

TEST_F(ChartReadoutTest, DossierWithoutATickSizeMatchesATenThousandthOfThePrice)
{
    PriceDossierInputs in;
    in.symbol = QStringLiteral("XYZ");
    in.tickSize = 0;
    in.lastPrice = 100.5;
    const std::vector<ChartV2Bar> bars{dossierTestBar(kChartNowMs, 90, 110, 10)};
    in.bars = bars;
    // A ten-thousandth of 100 is 0.01, so 100.009 matches and 100.011 does not. Without a tick
    // size there is no band to state in ticks, so the MATCH BAND line is left out and VS LAST
    // gives the bare difference.
    in.gexLevels = {DorizarGexLevel{100.009, QStringLiteral("in"), 0}, DorizarGexLevel{100.011, QStringLiteral("out"), 0}};
    const std::unique_ptr<ChartReadoutDialog> dialog = makePriceDossier(in, 100, nullptr);
    EXPECT_EQ(readoutFieldCount(*dialog, QStringLiteral("MATCH BAND")), 0);
    EXPECT_EQ(readoutFieldValue(*dialog, QStringLiteral("VS LAST"))->text(), QStringLiteral("0.50"));
    const QStringList lines = readoutLines(*dialog);
    EXPECT_EQ(lines.filter(QStringLiteral("\toptions positioning")),
              QStringList{QStringLiteral("in\t100.01\t—\toptions positioning")});
}

TEST_F(ChartReadoutTest, DossierPlacesAPriceAgainstTheModelledValueArea)
{
    // One bar of 320 spread over 256 bins of 1/256: the area runs from 100 to 100 + 180/256.
    const std::vector<ChartV2Bar> bars{dossierTestBar(kChartNowMs, 100, 101, 320)};
    std::vector<double> scratch;
    // Each of the 256 bins gets 320 / 256 = 1.25, and 70% of 320 is 224. That takes 179.2 bins, so
    // 180, and the top is 100 + 180 / 256 = 100.703125. Steps of 1/256 are exact in binary, which
    // is why the edges can be compared with EXPECT_EQ.
    const DossierValueArea model = modelDossierSession(bars, 0, 0, 100, 101, 0, scratch);
    ASSERT_TRUE(model.hasValueArea);
    EXPECT_EQ(model.bins, 256);
    EXPECT_EQ(model.val, 100.0);
    EXPECT_EQ(model.vah, 100.703125);

    struct Case {
        double price;
        const char* read;
    };
    // The upper edge itself still counts as inside. All bins are equal, and the POC is the first
    // of them, which runs from 100 to about 100.004 and so holds 100.002.
    for (const Case& c : {Case{100.703125, "in modelled value  100.00-100.70"}, Case{100.72, "above modelled VAH 100.70"},
                          Case{100.002, "AT MODELLED POC 100.00"}}) {
        PriceDossierInputs in;
        in.symbol = QStringLiteral("XYZ");
        in.bars = bars;
        const QStringList lines = readoutLines(*makePriceDossier(in, c.price, nullptr));
        EXPECT_TRUE(lines.contains(QStringLiteral("Thu 05 Mar ET\t100.00-101.00\t320\t") + QString::fromLatin1(c.read)))
            << c.price;
    }
}

TEST_F(ChartReadoutTest, DossierBinsASessionOneTickApartWithinLimits)
{
    struct Case {
        double low, high, tick;
        int bins;
    };
    // One bin per tick plus one: 10 / 0.25 + 1 = 41. The first range would give 4 and is raised to
    // 32, the second would give 5001 and is cut to 2048. With no tick size the count is 256.
    for (const Case& c : {Case{5000, 5000.75, 0.25, 32}, Case{5000, 6250, 0.25, 2048}, Case{5000, 5010, 0.25, 41},
                          Case{5000, 5010, 0, 256}})
        EXPECT_EQ(dossierBinCount(c.low, c.high, c.tick), c.bins) << c.high << " tick " << c.tick;
}

TEST_F(ChartReadoutTest, DossierShowsTheTwelveNewestOfFifteenSessions)
{
    std::vector<ChartV2Bar> bars;
    // Fifteen weekdays from Mon 09 Feb 2026, one regular-hours bar each (14:30 UTC).
    for (int day = 0, added = 0; added < 15; ++day) {
        // Day 0 is a Monday, so remainders 5 and 6 are the weekend. `day` runs on while `added`
        // waits, which makes the fifteenth bar fall on day 18, Friday 27 Feb.
        if (day % 7 >= 5)
            continue;
        // The volume grows by one a session, so a row can be told by it: the newest has 10 + 14 =
        // 24.
        bars.push_back(dossierTestBar(1770647400000 + day * kReadoutDayMs, 100, 101, 10 + added));
        ++added;
    }
    PriceDossierInputs in;
    in.symbol = QStringLiteral("XYZ");
    in.tickSize = 0.01;
    in.bars = bars;
    const std::unique_ptr<ChartReadoutDialog> dialog = makePriceDossier(in, 100.5, nullptr);
    const QStringList lines = readoutLines(*dialog);
    // The heading counts all fifteen sessions, though fewer rows follow.
    const qsizetype section = lines.indexOf(QStringLiteral("RTH SESSIONS THAT TRADED HERE  ·  15"));
    ASSERT_GE(section, 0) << dialog->readoutText().toStdString();
    EXPECT_EQ(lines.value(section + 1), kDossierSessionNote);
    EXPECT_TRUE(lines.value(section + 2).startsWith(QStringLiteral("Fri 27 Feb ET\t100.00-101.00\t24\t")))
        << "newest first";
    // After the heading come the note at +1 and twelve rows at +2 to +13, so the remark on the cut
    // stands at +14.
    EXPECT_EQ(lines.value(section + 14),
              QStringLiteral("Showing the 12 most recent of 15 — scroll further back to load more history."));
    EXPECT_FALSE(dialog->readoutText().contains(QStringLiteral("OUTSIDE RTH\t")));
}

TEST_F(ChartReadoutTest, DossierOfA24HourInstrumentRunsByCalendarDay)
{
    const int64_t saturday = 1772877600000; // Sat 07 Mar 2026 10:00 UTC
    // The bars start at 10:00 and 23:00 UTC on Saturday and at 01:00 UTC on Sunday, so they make
    // two UTC days.
    const std::vector<ChartV2Bar> bars{dossierTestBar(saturday, 100, 101, 5),
                                       dossierTestBar(saturday + 13 * 3'600'000, 100, 101, 6),
                                       dossierTestBar(saturday + 15 * 3'600'000, 100, 101, 7)};
    PriceDossierInputs in;
    in.symbol = QStringLiteral("BTC-PERP");
    in.tickSize = 0.5;
    in.bars = bars;
    // This template is what makes the weekend count as a session. The check for no OUTSIDE RTH
    // line below confirms that no bar was left out.
    in.sessionTemplate = &kCryptoSessionTemplate;
    const QStringList lines = readoutLines(*makePriceDossier(in, 100.5, nullptr));
    EXPECT_TRUE(lines.contains(QStringLiteral("RTH SESSIONS THAT TRADED HERE  ·  2")));
    // The second day's run starts at 01:00 UTC, still Saturday evening in the display zone.
    int rows = 0;
    for (const QString& line : lines)
        rows += line.startsWith(QStringLiteral("Sat 07 Mar ET\t")) ? 1 : 0;
    // Both runs carry the same date in the display zone, so they are counted instead of looked up:
    // a single match would not show that the days were kept apart.
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("OUTSIDE RTH\t")));
}

TEST_F(ChartReadoutTest, DossierKeepsTheFirstOfEqualClustersAndTheOlderOfEqualPrints)
{
    const std::vector<ChartV2Bar> bars{dossierTestBar(kChartNowMs, 99, 101, 10),
                                       dossierTestBar(kChartNowMs + kMinuteMs, 99, 101, 10)};
    // The first two clusters weigh 14 each, 10 + 4 and 4 + 10, and the earlier one in the list is
    // kept. The third weighs 100 but sits at 120, outside the band, so distance has to be checked
    // before weight.
    const std::vector<ChartV2SwingLevel> clusters{{0, 100.0, 10, 4, 0}, {1, 100.25, 4, 10, 1}, {1, 120.0, 50, 50, 1}};
    PriceDossierInputs in;
    in.symbol = QStringLiteral("ES");
    in.tickSize = 0.25;
    in.bars = bars;
    in.clusters = clusters;
    // The same trap for prints: two of size 7 where the older has to win, and one of 70 at 130.0
    // that is too far away to count.
    in.prints = {ChartPrint{kChartNowMs + 1000, 100.25, 7, false}, ChartPrint{kChartNowMs + 2000, 100.0, 7, true},
                 ChartPrint{kChartNowMs + 3000, 130.0, 70, true}};
    const QStringList lines = readoutLines(*makePriceDossier(in, 100, nullptr));
    const qsizetype cluster = lines.indexOf(QStringLiteral("HEAVIEST CLUSTER HERE"));
    ASSERT_GE(cluster, 0);
    EXPECT_EQ(lines.value(cluster + 1), QStringLiteral("BUY-DOMINANT\t05 Mar 09:30 ET\t14\tbuy 10 · sell 4"));
    const qsizetype print = lines.indexOf(QStringLiteral("LARGEST PRINT HELD HERE"));
    ASSERT_GE(print, 0);
    EXPECT_EQ(lines.value(print + 1), QStringLiteral("SELL\t05 Mar 09:30:01.000 ET\t7\t100.25"));
}

TEST_F(ChartReadoutTest, DossierOpensNothingWithoutAPriceOrBars)
{
    ChartCanvasV3& empty = makeChart();
    EXPECT_EQ(readoutDossierOf(empty, 5000), nullptr);
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    EXPECT_EQ(readoutDossierOf(c, 0), nullptr);
    EXPECT_EQ(readoutDossierOf(c, -1), nullptr);
    // Comparisons with NaN come out false, so a plain check for a price of 0 or less would let it
    // through.
    EXPECT_EQ(readoutDossierOf(c, std::numeric_limits<double>::quiet_NaN()), nullptr);
    EXPECT_NE(readoutDossierOf(c, 5000), nullptr);
}

TEST_F(ChartReadoutTest, ReadoutDialogsRenderTheirKeyTexts)
{
    ChartCanvasV3& c = chartWith(QStringLiteral("1m"), autopsyBars());
    // One print serves both dialogs: it lies inside bar 1 and exactly at the price the dossier is
    // asked for.
    printsAt(kAutopsyBarMs + 10'000, {readoutPrint(5000.5, 3, true)});
    struct Case {
        const char* name;
        // Each dialog is opened inside the loop, one after the other, and closed before the next
        // is shown.
        std::function<std::unique_ptr<ChartReadoutDialog>()> open;
        QStringList texts;
    };
    const Case cases[] = {
        {"autopsy", [&c] { return readoutAutopsyOf(c, 1); },
         {QStringLiteral("Candle Autopsy — ES · 1M"), QStringLiteral("BAR  ·  05 Mar  09:27:00 ET"),
          QStringLiteral("FINGERPRINT"), QStringLiteral("PRINTS  ·  1 held"), QStringLiteral("09:27:10.000 ET"),
          QStringLiteral("SIDE")}},
        {"dossier", [&c] { return readoutDossierOf(c, 5000.5); },
         {QStringLiteral("Price Dossier — ES · 5000.50"), QStringLiteral("MATCH BAND"),
          QStringLiteral("LEVELS HERE  ·  none"), QStringLiteral("LARGEST PRINT HELD HERE"), QStringLiteral("READ")}},
    };
    for (const Case& k : cases) {
        const std::unique_ptr<ChartReadoutDialog> dialog = k.open();
        ASSERT_NE(dialog, nullptr) << k.name;
        dialog->show();
        QCoreApplication::processEvents();
        const QString painted = testing_support::paintedTexts(*dialog).join(QLatin1Char('\n'));
        for (const QString& text : k.texts)
            EXPECT_TRUE(painted.contains(text)) << k.name << ": " << text.toStdString();
        dialog->close();
    }
}

// -- the chart menu --

class ChartReadoutMenuTest : public ChartReadoutTest {
protected:
    ChartCanvasV3& shownChart()
    {
        // The chart has to be shown at a real size, because the menu tests work out their pointer
        // positions from its plot geometry.
        ChartCanvasV3& c = makeShownRasterChart(QSize(572, 400));
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(testing_support::BarSeries{});
        // Callers read plotGeometry and priceAtY as soon as this returns, so the frames that lay
        // the chart out have to be done by then.
        settleFrames(c);
        return c;
    }

    static QStringList actionTexts(const QMenu& menu)
    {
        QStringList out;
        for (QAction* action : menu.actions())
            out << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return out;
    }

    // Right-clicks at pos, picks `entry` and reads the readout dialog it opened.
    struct Opened {
        QStringList menu;
        QString title;
        QStringList lines;
    };
    // Everything is gathered into `seen` while sendEvent is still running, since the menu and the
    // dialog each run an event loop inside it. If the entry or the dialog is not found, the
    // matching fields stay empty and the caller's comparisons fail.
    Opened chooseFromMenu(ChartCanvasV3& c, const QPoint& pos, const QString& entry)
    {
        Opened seen;
        // Queued before the event is sent, because sendEvent does not come back while the menu is
        // open. The timer fires in the menu's own loop, when the menu is the active popup.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen.menu = actionTexts(*menu);
            QAction* picked = nullptr;
            for (QAction* action : menu->actions())
                if (action->text() == entry)
                    picked = action;
            if (!picked) {
                // An open menu would hold up the test for good, so it is closed even though there
                // is nothing to pick.
                menu->close();
                return;
            }
            // Armed before the key press: Return may open the modal dialog inside keyClick, and
            // code after that would not run until the dialog is closed.
            readWhenModal(seen, 50);
            // The entry is made current and then confirmed with Return, the way a user picks it,
            // so the menu closes and hands back the choice itself.
            menu->setActiveAction(picked);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, c.mapToGlobal(pos));
        QApplication::sendEvent(&c, &event);
        return seen;
    }

    // Looks for the modal dialog from a zero timer and arms another when it is not up yet.
    // Starting with 50 tries left it looks at most 51 times, so a dialog that fails to open does
    // not keep it going for ever.
    static void readWhenModal(Opened& seen, int triesLeft)
    {
        QTimer::singleShot(0, [&seen, triesLeft] {
            auto* dialog = qobject_cast<ChartReadoutDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                if (triesLeft > 0)
                    readWhenModal(seen, triesLeft - 1);
                return;
            }
            seen.title = dialog->windowTitle();
            seen.lines = readoutLines(*dialog);
            // Title and lines are read first, because rejecting ends the modal loop that keeps the
            // dialog alive.
            dialog->reject();
        });
    }
};

TEST_F(ChartReadoutMenuTest, MenuOffersTheReadoutsOfThePointersBarAndPrice)
{
    ChartCanvasV3& c = shownChart();
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    const QPoint inside(int(plot.left + plot.width / 2), int(plot.top + plot.height / 2));
    const double price = c.priceAtY(float(inside.y()));
    // Without a price and a bar at this point the rows below would fail for want of data, so both
    // are checked before the menu is built.
    ASSERT_GT(price, 0);
    ASSERT_GE(ChartCrosshairReadout::barAtX(ChartAxesFrame::of(c.parts(), c.rect()), float(inside.x())), 0);
    const QString dossierText = QStringLiteral("Price Dossier at %1…").arg(formatPriceForSymbol(price, c.symbol()));

    struct Case {
        const char* name;
        QPoint pos;
        QStringList entries;
    };
    // The price axis, 20 pixels right of the plot, has a price but no bar. The time axis, 8 pixels
    // below it, has a bar but no price. Each offers just the entry it can fill, and a point
    // outside the chart offers neither.
    const Case cases[] = {
        {"over the plot", inside, {QStringLiteral("Autopsy This Bar…"), dossierText}},
        {"over the price axis", QPoint(int(plot.left + plot.width) + 20, inside.y()), {dossierText}},
        {"over the time axis", QPoint(inside.x(), int(plot.top + plot.height) + 8),
         {QStringLiteral("Autopsy This Bar…")}},
        {"outside", QPoint(-5, -5), {}},
    };
    for (const Case& k : cases) {
        QMenu menu;
        // Filled directly and not shown, so no event loop has to be steered here.
        c.buildContextMenu(menu, k.pos);
        QStringList readouts;
        // The chart's menu holds many other entries, so the two kinds under test are picked out by
        // how their text begins.
        for (const QString& text : actionTexts(menu)) {
            if (text.startsWith(QStringLiteral("Autopsy")) || text.startsWith(QStringLiteral("Price Dossier")))
                readouts << text;
        }
        EXPECT_EQ(readouts, k.entries) << k.name;
    }
}

TEST_F(ChartReadoutMenuTest, MenuEntriesOpenTheAutopsyAndTheDossier)
{
    ChartCanvasV3& c = shownChart();
    const ChartPlotGeometry plot = c.parts().plotGeometry;
    const QPoint inside(int(plot.left + plot.width / 2), int(plot.top + plot.height / 2));
    // Bar and price are read from the same point that is clicked later, so the dialogs can be
    // checked against what the chart itself finds there.
    const int64_t bar = ChartCrosshairReadout::barAtX(ChartAxesFrame::of(c.parts(), c.rect()), float(inside.x()));
    const double price = c.priceAtY(float(inside.y()));
    const QString priceText = formatPriceForSymbol(price, c.symbol());

    const Opened autopsy = chooseFromMenu(c, inside, QStringLiteral("Autopsy This Bar…"));
    EXPECT_TRUE(autopsy.menu.contains(QStringLiteral("Copy Snapshot\tF8"))) << "the chart's own menu";
    EXPECT_EQ(autopsy.title, QStringLiteral("Candle Autopsy — ES · 1M"));
    // The bar's time slot holds seconds, while the display function takes milliseconds.
    const int64_t barMs = c.barAt(bar)[chart_slot::kTime] * 1000;
    EXPECT_EQ(autopsy.lines.value(1),
              QStringLiteral("BAR  ·  ") + displayTimeText(barMs, QStringLiteral("dd MMM  HH:mm:ss")));

    const Opened dossier = chooseFromMenu(c, inside, QStringLiteral("Price Dossier at %1…").arg(priceText));
    EXPECT_EQ(dossier.title, QStringLiteral("Price Dossier — ES · ") + priceText);
    EXPECT_EQ(dossier.lines.value(2), QStringLiteral("PRICE\t") + priceText + QStringLiteral("\t\t"));
}

} // namespace
} // namespace veltrane
