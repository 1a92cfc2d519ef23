/*
 * Builds GameFilmWindow objects and reads back what they show: header, title, labels, chart, paper
 * engine and rendered pixels. A test usually calls resetForWindow, which sets symbol and range
 * without loading a tape, then feeds the window by hand through its feed or paper engine. The
 * tests on GameFilmBackendTest call loadWindow instead and look at the requests that reach the
 * standin server and at its replies. The plain TEST cases call free helper functions and need no
 * window. Language, the depth clock and the symbol dialog hook are set through free or static
 * functions, so tests that change them put them back at the end.
 */
#include "replay/GameFilmWindow.h"
#include "ui/Translate.h"

#include "ReplayTestSupport.h"

#include "IsolatedHomeFixture.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "services/FileWriteBehind.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QScopeGuard>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

namespace veltrane {
namespace {

using testing_support::ReplayFeedLog;
using testing_support::replayTestApp;
using testing_support::replayWaitFor;

// 2024-03-05 14:30:00 UTC.
constexpr qint64 kFilmMarch5Ms = 1709649000000;

// The base gives each test a home of its own. The constructor body runs after the base is built
// and before the test body, so the Qt application is there before any widget is created.
class GameFilmWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    GameFilmWindowTest() { replayTestApp(); }
};

// The symbol goes in as lower case and must come out as ES. 14:30 UTC reads 09:30 because New York
// is five hours behind UTC on 5 March 2024, before summer time starts, and 15 * 60'000 ms puts the
// end at 09:45.
TEST_F(GameFilmWindowTest, TheHeaderShowsTheWindowInTheExchangeZoneWithItsContext)
{
    GameFilmWindow film(nullptr, false);
    film.resetForWindow(QStringLiteral("es"), kFilmMarch5Ms, kFilmMarch5Ms + 15 * 60'000, QStringLiteral("SIM DRILL"));
    EXPECT_EQ(film.headerText(), QStringLiteral("ES · 2024-03-05 09:30:00 → 09:45:00 ET  ·  SIM DRILL"))
        << "the window names the zone it reads in";
    EXPECT_EQ(film.tickSize(), 0.25);
    // The chart key carries a suffix, so it differs from the plain symbol ES that the feed is
    // asked for.
    EXPECT_EQ(film.chartSymbolKey(), QStringLiteral("ES.GF"));
}

// A tick guessed from the gaps between recorded levels would be wrong here: 2132.5 - 2132.37 gives
// 0.13, while the instrument's tick is 0.01. Both the symbol-wide lookup and the window's own
// value must stay at 0.01 after the book arrives.
TEST_F(GameFilmWindowTest, ARecordedBookNeverMovesTheInstrumentsTick)
{
    GameFilmWindow film(nullptr, false);
    film.resetForWindow(QStringLiteral("ETH-PERP"), kFilmMarch5Ms, kFilmMarch5Ms + 15 * 60'000, QString());
    // One stray level 0.13 under the best bid.
    const QJsonObject book{{QStringLiteral("bids"), QJsonArray{QJsonObject{{"price", 2132.5}, {"size", 3}},
                                                               QJsonObject{{"price", 2132.37}, {"size", 1}}}},
                           {QStringLiteral("asks"), QJsonArray{QJsonObject{{"price", 2133.0}, {"size", 2}}}}};
    // Emitting the feed's signal by hand delivers a book without any tape or request, so the
    // window sees just these three levels.
    emit film.feed()->depthSnapshot(QStringLiteral("ETH-PERP"), book, kFilmMarch5Ms + 1'000);
    EXPECT_DOUBLE_EQ(tickSizeForSymbol(QStringLiteral("ETH-PERP")), 0.01) << "the live desk's tick";
    EXPECT_DOUBLE_EQ(film.tickSize(), 0.01);
}

// Blind needs both a drill window and the request for it. The third case asks for blind on a game
// film and must be refused: no BLIND in the title, and the date still in the header.
TEST_F(GameFilmWindowTest, BlindHidesTheDateOnlyInVirAdo)
{
    struct Case {
        const char* name;
        bool drill;
        bool askBlind;
        bool blind;
        const char* title;
    };
    const Case cases[] = {{"vir ado blind", true, true, true, "Vir Ado · ES · BLIND"},
                          {"vir ado", true, false, false, "Vir Ado · ES"},
                          {"game film asked for blind", false, true, false, "Game Film · ES"}};
    for (const Case& c : cases) {
        // The dock is the film's parent and owns it, so the raw pointer needs no delete: each pass
        // destroys the dock and with it the film.
        QWidget dock;
        auto* film = new GameFilmWindow(nullptr, c.drill, &dock);
        // The mode is set before resetForWindow, so title and header are checked for a window that
        // was blind, or refused to be, from the start. blindMode() is read in between, which shows
        // that setBlindMode itself turns the request down.
        film->setBlindMode(c.askBlind);
        EXPECT_EQ(film->blindMode(), c.blind) << c.name;
        film->resetForWindow(QStringLiteral("ES"), kFilmMarch5Ms, kFilmMarch5Ms + 60'000, QString());
        EXPECT_EQ(film->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        // The comparison works both ways: a blind header must lack the date, and any other header
        // must contain it.
        EXPECT_EQ(film->headerText().contains(QStringLiteral("2024-03-05")), !c.blind) << c.name;
    }
}

// Saving a drill opens two modal boxes, a name prompt and then a message that tells where the
// drill went. The test answers both and keeps the title and text of the second, once per language.
TEST_F(GameFilmWindowTest, ASavedDrillIsToldInTheLanguageShown)
{
    // A failed ASSERT returns from the test at once, so the language is restored by a scope guard
    // and not by a last statement that would be skipped.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* title;
        const char* opening;
        const char* where;
    } cases[] = {
        {"de", "Drill speichern", "In der Vir-Ado-Bibliothek als „ES ", "Wähl es unter Journal ▸ Vir Ado"},
        {"ja", "訓練を保存", "Vir Ado ライブラリに「ES ", "トレード日誌 ▸ Vir Ado から選べます"},
        {"ar", "حفظ التمرين", "حُفظ في مكتبة Vir Ado باسم «ES ", "اختره من اليومية ▸ Vir Ado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        QWidget dock;
        auto* film = new GameFilmWindow(nullptr, true, &dock);
        film->resetForWindow(QStringLiteral("ES"), kFilmMarch5Ms, kFilmMarch5Ms + 60'000, QString());
        QString title;
        QString told;
        int asked = 0;
        // The handler runs once per modal box and tells the two apart only by the count in asked.
        // It must be in place before saveDrill, which would otherwise open a box that nobody
        // answers.
        testing_support::ModalDriver answer([&](QWidget* modal) {
            // The name prompt first, then the box that tells where the drill went.
            if (++asked == 2) {
                title = modal->windowTitle();
                // The box may hold several labels, so the one that names the drill is found by its
                // "ES " text. If none matches, told stays empty and the startsWith check below
                // fails.
                for (QLabel* label : modal->findChildren<QLabel*>())
                    if (label->text().contains(QLatin1String("ES ")))
                        told = label->text();
            }
            // Ok is pressed on both boxes, so each must contain a QDialogButtonBox with an Ok
            // button.
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        film->saveDrill();
        // The second box can come after saveDrill has returned, once the file work behind it is
        // done. Each round waits for that work and then delivers the posted events that report it.
        // The loop ends early once both boxes were seen, and after two rounds at the latest.
        for (int round = 0; round < 2 && asked < 2; ++round) {
            waitForFilesBehind();
            QCoreApplication::sendPostedEvents();
        }
        // Without a second box, title and told would be empty, so the test stops here with the
        // count instead of reporting misleading text mismatches.
        ASSERT_EQ(asked, 2);
        // The expected texts hold Japanese, Arabic and German characters and must be decoded as
        // UTF-8. The language codes are plain ASCII, so fromLatin1 is enough for them.
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.opening))) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.where))) << told.toStdString();
    }
}

// The language is set before the windows are built, so this covers new windows and says nothing
// about one that is already open when the language changes. Vir Ado stays as it is in each
// language, while the blind mark and the name of the game film are translated.
TEST_F(GameFilmWindowTest, TheFloatingTitleReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* blindDrill;
        const char* film;
    } cases[] = {
        {"de", "Vir Ado · ES · BLIND-DRILL", "Spielaufzeichnung · ES"},
        {"ja", "Vir Ado · ES · ブラインド", "振り返り映像 · ES"},
        {"ar", "Vir Ado · ES · أعمى", "شريط المراجعة · ES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        QWidget dock;
        auto* drill = new GameFilmWindow(nullptr, true, &dock);
        drill->setBlindMode(true);
        drill->resetForWindow(QStringLiteral("ES"), kFilmMarch5Ms, kFilmMarch5Ms + 60'000, QString());
        EXPECT_EQ(drill->windowTitle(), QString::fromUtf8(c.blindDrill));
        auto* film = new GameFilmWindow(nullptr, false, &dock);
        film->resetForWindow(QStringLiteral("ES"), kFilmMarch5Ms, kFilmMarch5Ms + 60'000, QString());
        EXPECT_EQ(film->windowTitle(), QString::fromUtf8(c.film));
    }
}

// A game film has no paper engine, no book name and no trading buttons, and code that handles both
// kinds of window must expect these null pointers. A drill window has an engine from construction
// on, before any window is set.
TEST_F(GameFilmWindowTest, AGameFilmHasNoSimControls)
{
    GameFilmWindow review(nullptr, false);
    EXPECT_EQ(review.paper(), nullptr);
    EXPECT_TRUE(review.simBook().isEmpty());
    EXPECT_EQ(review.buyMktButton, nullptr);
    EXPECT_EQ(review.runAgainButton, nullptr);
    GameFilmWindow drill(nullptr, true);
    ASSERT_NE(drill.paper(), nullptr);
    EXPECT_TRUE(drill.paper()->queueAwareLimits);
    GameFilmWindow second(nullptr, true);
    // Each Vir Ado window journals into a book of its own.
    EXPECT_TRUE(drill.simBook().startsWith(QStringLiteral("GF")));
    // mid(2) drops the GF prefix and leaves the number, so GF7 must be followed by GF8. This holds
    // only while no other drill window is created between the two.
    EXPECT_EQ(second.simBook().mid(2).toInt(), drill.simBook().mid(2).toInt() + 1);
}

// The hook takes the place of the symbol dialog and would always pick NQ. If the chart opened the
// dialog, asked would rise and the chart's symbol would change, so both are checked.
TEST_F(GameFilmWindowTest, TheFilmChartOffersNoOtherSymbol)
{
    int asked = 0;
    SymbolSearchDialog::setExecHookForTests([&asked](SymbolSearchDialog& dialog) {
        ++asked;
        dialog.pickedSymbol = QStringLiteral("NQ");
        return int(QDialog::Accepted);
    });
    for (const bool drill : {false, true}) {
        SCOPED_TRACE(drill ? "vir ado" : "game film");
        QWidget dock;
        auto* film = new GameFilmWindow(nullptr, drill, &dock);
        film->resetForWindow(QStringLiteral("ES"), kFilmMarch5Ms, kFilmMarch5Ms + 60'000, QString());
        ChartCanvasV3& chart = *film->chart();
        EXPECT_TRUE(chart.parts().roles.film);
        QMenu menu;
        // The menu is filled but never shown, so its entries can be read without a modal loop.
        chart.buildContextMenu(menu, QPoint(100, 100));
        QStringList entries;
        for (const QAction* action : menu.actions())
            entries << action->text();
        EXPECT_FALSE(entries.contains(QString::fromUtf8("Set Symbol…"))) << entries.join(QLatin1Char('|')).toStdString();
        // Leaving out the menu entry is not enough, as pickSymbol can be reached without the menu.
        // It is called directly and must do nothing on a film chart.
        chart.pickSymbol();
        EXPECT_EQ(chart.symbol(), film->chartSymbolKey());
    }
    EXPECT_EQ(asked, 0);
    // The hook is static and captures the local asked by reference, so it has to be cleared before
    // the test returns.
    SymbolSearchDialog::setExecHookForTests({});
}

// The first two lists differ in one gap, 1048 against 1050, and that moves the result from 1000 to
// 1100. The mean of the second list is 1048 and would round to 1000, so a plain mean does not fit,
// while the upper of its two middle values, 1050, does. Alternating gaps and fewer than four gaps
// give 0, meaning no step.
TEST(GameFilmHelpers, BookStepEstimate)
{
    struct Case {
        const char* name;
        QList<qint64> gaps;
        qint64 step;
    };
    const Case cases[] = {{"rounded down to the hundred", {1042, 1049, 1048, 1051}, 1000},
                          {"rounded up to the hundred", {1042, 1049, 1050, 1051}, 1100},
                          {"a second apart", {1000, 1000, 1000, 1000}, 1000},
                          {"quarter second, to the ten", {250, 250, 252, 248}, 250},
                          {"irregular", {100, 900, 100, 900, 100, 900}, 0},
                          {"too few gaps", {1000, 1000, 1000}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(bookStepEstimate(c.gaps), c.step) << c.name;
}

// Part seconds are cut and not rounded: 59999 ms still reads 0:59. Minutes run on past the hour,
// so 3600000 ms is 60:00, and a negative time reads 0:00.
TEST(GameFilmHelpers, FormatClock)
{
    const QPair<qint64, const char*> cases[] = {
        {999, "0:00"}, {59999, "0:59"}, {60000, "1:00"}, {3600000, "60:00"}, {-5000, "0:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatClock(ms), QString::fromLatin1(text)) << ms;
    // Kind 4 has no label and yields an empty string, so callers must cope with an empty result.
    EXPECT_TRUE(playbookNodeKindLabel(4).isEmpty());
    EXPECT_EQ(playbookNodeKindLabel(2), QStringLiteral("CONDITION"));
}

// Sightings of one price join while the gap is at most 5000 ms. For 10.5, 6000 - 1000 = 5000
// joins, but 11001 - 6000 = 5001 starts a new episode. The joined one keeps the largest size seen,
// 7 out of 3, 7 and 1, and not a sum over both sides.
TEST(GameFilmHelpers, BookEpisodesJoinWithinFiveSeconds)
{
    const QByteArray book = R"({"snapshots":[
        {"t":1000,"bids":[{"price":10.5,"size":3}],"asks":[{"price":11,"size":2}]},
        {"t":6000,"bids":[{"price":10.5,"size":7}],"asks":[{"price":10.5,"size":1}]},
        {"t":11001,"bids":[{"price":10.5,"size":1}],"asks":[]}]})";
    const QJsonArray episodes = buildBookEpisodes(book);
    // 10.5: 1000..6000 (joined, bid and ask alike), then a fresh one at 11001; 11: 1000..1000.
    ASSERT_EQ(episodes.size(), 3);
    QList<QList<qint64>> rows;
    for (const QJsonValue& value : episodes) {
        const QJsonObject e = value.toObject();
        // The price is scaled by ten, 10.5 to 105, so that a whole row can be compared as
        // integers.
        rows.append({qint64(e.value(QStringLiteral("p")).toDouble() * 10), e.value(QStringLiteral("s")).toInteger(),
                     e.value(QStringLiteral("t0")).toInteger(), e.value(QStringLiteral("t1")).toInteger()});
    }
    // The order in which episodes come back is not part of the check. Sorting compares price first
    // and then size, which puts {105, 1, ...} before {105, 7, ...}.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<QList<qint64>>{{105, 1, 11001, 11001}, {105, 7, 1000, 6000}, {110, 2, 1000, 1000}}));
}

// The book line is built at run time from what the film holds; it reads in the language shown.
TEST_F(GameFilmWindowTest, TheBookLineReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* tapeOnly;
        const char* stepped;
    } cases[] = {
        {"de", "TAPE-REPLAY — kein historisches Orderbuch · nur ausgeführter Flow",
         "HISTORISCHES ORDERBUCH · schrittweise Schnappschüsse · ausgeführter Flow live"},
        {"ja", "テープ・リプレイ — 過去の板なし · 約定フローのみ", "過去の板 · 段階的なスナップショット · 約定フローはライブ"},
        {"ar", "إعادة عرض الشريط — لا دفتر تاريخي · التدفق المنفّذ فقط", "الدفتر التاريخي · لقطات متدرجة · التدفق المنفّذ مباشر"},
    };
    const qint64 from = 1781100000000;
    // One snapshot is enough to switch the line from tape only to historical book, but it leaves
    // no gap to measure, so the expected texts name no step time.
    const QJsonArray snapshots{QJsonObject{{QStringLiteral("t"), double(from)},
                                           {QStringLiteral("bids"), QJsonArray{QJsonObject{{QStringLiteral("price"), 4999.75},
                                                                                           {QStringLiteral("size"), 10}}}},
                                           {QStringLiteral("asks"), QJsonArray{QJsonObject{{QStringLiteral("price"), 5000.0},
                                                                                           {QStringLiteral("size"), 12}}}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        GameFilmWindow film(nullptr, false);
        film.resetForWindow(QStringLiteral("ES"), from, from + 12'000, QString());
        EXPECT_EQ(film.bookModeLabel->text(), QString::fromUtf8(c.tapeOnly));
        // Print times are in microseconds, hence from * 1000. The first print is 100 ms into the
        // window and 110 prints 100 ms apart end at 11,000 ms, inside the 12,000 ms range.
        const QList<testing_support::ReplayTapePrint> prints =
            testing_support::replayEvenPrints(from * 1000 + 100'000, 110, 100'000);
        ASSERT_TRUE(film.feed()->loadFromJson(QStringLiteral("ES"),
                                              testing_support::replayTapeDocument(from, from + 12'000, prints)));
        ASSERT_TRUE(film.feed()->parseDepth(QStringLiteral("ES"),
                                            QJsonDocument(QJsonObject{{QStringLiteral("snapshots"), snapshots}}).toJson()));
        // The label is read without running the event loop, so it has to change while parseDepth
        // is still on the stack.
        EXPECT_EQ(film.bookModeLabel->text(), QString::fromUtf8(c.stepped));
    }
}

// Tape and book are parsed from local JSON, then played through the real button and the feed's own
// clock. The sizes grow from 10 to 21, so no two snapshots are the same.
TEST_F(GameFilmWindowTest, ARecordedBookPlaysOntoTheLadderAndNamesItsStep)
{
    GameFilmWindow film(nullptr, false);
    const qint64 from = 1781100000000;
    film.resetForWindow(QStringLiteral("ES"), from, from + 12'000, QString());
    QList<testing_support::ReplayTapePrint> prints = testing_support::replayEvenPrints(from * 1000 + 100'000, 110, 100'000);
    ASSERT_TRUE(film.feed()->loadFromJson(QStringLiteral("ES"), testing_support::replayTapeDocument(from, from + 12'000, prints)));
    QJsonArray snapshots;
    for (int i = 0; i < 12; ++i)
        snapshots.append(QJsonObject{{QStringLiteral("t"), double(from + i * 1000)},
                                     {QStringLiteral("bids"), QJsonArray{QJsonObject{{QStringLiteral("price"), 4999.75},
                                                                                     {QStringLiteral("size"), 10 + i}}}},
                                     {QStringLiteral("asks"), QJsonArray{QJsonObject{{QStringLiteral("price"), 5000.0},
                                                                                     {QStringLiteral("size"), 12}}}}});
    ASSERT_TRUE(film.feed()->parseDepth(QStringLiteral("ES"),
                                        QJsonDocument(QJsonObject{{QStringLiteral("snapshots"), snapshots}}).toJson()));
    EXPECT_TRUE(film.bookLoaded());
    EXPECT_TRUE(film.playButton->isEnabled());
    // At speed 4 the seven seconds of film waited for below take a little under two seconds.
    film.feed()->setSpeed(4);
    film.playButton->click();
    ASSERT_TRUE(replayWaitFor([&] { return film.feed()->positionMs() >= from + 7000; }));
    // The same button pauses. The position may be past the seven seconds by now, so the checks
    // below use lower bounds and not exact counts.
    film.playButton->click();
    EXPECT_EQ(film.feed()->state(), ReplayFeed::State::Paused);
    // Eight snapshots, at 0 to 7 s, are due by this position. Five already give four gaps of 1000
    // ms, the smallest number for which the BookStepEstimate cases expect a step.
    EXPECT_GE(film.bookSnapshotCount(), 5);
    const QString banner = film.bookModeLabel->text();
    EXPECT_TRUE(banner.contains(QStringLiteral("HISTORICAL BOOK"))) << qPrintable(banner);
    EXPECT_TRUE(banner.contains(QStringLiteral("book steps ~1.0 s"))) << qPrintable(banner);
    EXPECT_TRUE(film.stateLabel->text().contains(QStringLiteral("PAUSED")));
}

// An empty symbol fails inside loadWindow, so the labels can be read at once. The state label
// shows the message in upper case, while the overlay keeps the feed's own spelling.
TEST_F(GameFilmWindowTest, AFeedErrorShowsUpperCasedInRed)
{
    GameFilmWindow film(nullptr, false);
    film.loadWindow(QString(), 1000, 2000, QString());
    EXPECT_EQ(film.stateLabel->text(), QStringLiteral("REPLAY: INVALID WINDOW"));
    EXPECT_TRUE(film.stateLabel->styleSheet().contains(QStringLiteral("#ef4444")));
    EXPECT_FALSE(film.playButton->isEnabled());
    EXPECT_TRUE(film.noTapeOverlay->text().startsWith(QStringLiteral("TAPE LOAD FAILED\nreplay: invalid window")));
}

// A position of 2 must be closed in a single fill, either by the button or by destroying the
// window. The price is the last print less half a tick: 70.0 - 0.01 / 2 = 69.995 for CL and 5000 -
// 0.25 / 2 = 4999.875 for ES.
TEST_F(GameFilmWindowTest, FlattenClosesAtTheLastPrintWithTheSymbolsTick)
{
    setDepthClockMs(1781100000000);
    struct Case {
        const char* name;
        const char* symbol;
        double last;
        double closePrice;  // the last worsened by half the symbol's tick
        bool byButton;
    };
    const Case cases[] = {{"crude by the button", "CL", 70.0, 69.995, true},
                          {"crude when the window closes", "CL", 70.0, 69.995, false},
                          {"ES when the window closes", "ES", 5000.0, 4999.875, false}};
    for (const Case& c : cases) {
        // The film is held by a unique_ptr so that the test can choose the moment of its
        // destruction, which is what closes the position in two of the cases.
        auto film = std::make_unique<GameFilmWindow>(nullptr, true);
        film->resetForWindow(QString::fromLatin1(c.symbol), 1781099000000, 1781099600000, QString());
        PaperZorevavEngine* paper = film->paper();
        const QString symbol = QString::fromLatin1(c.symbol);
        // The market order rests until the first print, which fills it and sets the last price.
        paper->placeOrder(symbol, true, 2, 0.0, true, 0, 0, film->tickSize(), 0);
        paper->onReplayTrade(symbol, c.last, 1, true);
        ASSERT_EQ(paper->positionFor(symbol).qty, 2) << c.name;
        // The last print ages: a resting close would never fill.
        setDepthClockMs(1781100000000 + 60'000);
        QList<double> closes;
        // Connected after the entry has filled, so only the close is recorded. The list outlives
        // the window because film.reset() runs before the end of the pass.
        QObject::connect(paper, &PaperZorevavEngine::filled, paper,
                         [&closes](const QString&, bool buy, int qty, double price, const QString&, bool) {
                             if (!buy && qty == 2)
                                 closes.append(price);
                         });
        if (c.byButton) {
            film->flattenButton->click();
            EXPECT_EQ(paper->positionFor(symbol).qty, 0) << c.name;
        }
        // In the button case the position is already flat, so destroying the window must not send
        // a second close. The size check below covers that as well as a close that never came.
        film.reset();
        ASSERT_EQ(closes.size(), 1) << c.name;
        EXPECT_NEAR(closes.first(), c.closePrice, 1e-9) << c.name;
        // The next case needs its first print to be fresh again, so the clock goes back by the
        // minute it was moved.
        setDepthClockMs(1781100000000);
    }
    setDepthClockMs(0);
}

TEST_F(GameFilmWindowTest, TheVirAdoRenderShowsItsBanner)
{
    GameFilmWindow film(nullptr, true);
    film.resize(1000, 600);
    film.resetForWindow(QStringLiteral("ES"), kFilmMarch5Ms, kFilmMarch5Ms + 60'000, QString());
    // The window is never shown. grab() lays it out and paints it, so the banner's geometry is
    // read only after this call.
    const QImage image = film.grab().toImage();
    // isVisible() would be false for a window that was never shown, so the question is whether the
    // banner would be visible along with its parent.
    ASSERT_TRUE(film.simBanner->isVisibleTo(&film));
    EXPECT_TRUE(film.simBanner->text().contains(QStringLiteral("SIMULATED HISTORICAL SESSION")));
    const QRect banner = film.simBanner->geometry();
    ASSERT_GT(banner.width(), image.width() / 2) << "across the window";
    ASSERT_GT(banner.height(), 4);
    // Orange at both ends of the strip, its text in black across its middle.
    const QColor orange(0xff, 0x6b, 0x35);
    const int middle = banner.center().y();
    EXPECT_EQ(image.pixelColor(banner.left() + 2, middle), orange);
    EXPECT_EQ(image.pixelColor(banner.right() - 2, middle), orange);
    // Both ends start outside the image on the wrong side. If no dark pixel is found they stay
    // there and the checks below fail.
    int inkLeft = image.width();
    int inkRight = -1;
    for (int y = banner.top(); y <= banner.bottom(); ++y)
        for (int x = banner.left(); x <= banner.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // All three channels must be dark. The orange has a blue value of 0x35, which is 53
            // and under the limit on its own, but its red of 255 rules it out.
            if (pixel.red() < 60 && pixel.green() < 60 && pixel.blue() < 60) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
        }
    EXPECT_LT(inkLeft, banner.center().x());
    EXPECT_GT(inkRight, banner.center().x());
    EXPECT_GT(inkRight - inkLeft, banner.width() / 3) << "the banner's line of text";
}

// Adds the standin server, which records the requests it gets and can be given replies in advance
// for a path.
class GameFilmBackendTest : public testing_support::ReplayStandinTest {};

// The same window is loaded twice. Tape and book may be fetched again, but the episodes already
// held for this symbol and range must not be.
TEST_F(GameFilmBackendTest, BookEpisodesAreAskedOncePerWindow)
{
    GameFilmWindow film(nullptr, false);
    ReplayFeedLog log(*film.feed());
    const qint64 from = kStandinStartMs + 20 * 60'000;
    const qint64 to = from + 5 * 60'000;
    film.loadWindow(QStringLiteral("ES"), from, to, QString());
    ASSERT_TRUE(replayWaitFor([&] { return requests("/replay/depth/episodes").size() == 1; }));
    const standin::HttpRequest asked = requests("/replay/depth/episodes").first();
    EXPECT_EQ(asked.queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_EQ(asked.queryItem(QStringLiteral("from")), QString::number(from));
    EXPECT_EQ(asked.queryItem(QStringLiteral("to")), QString::number(to));
    EXPECT_EQ(asked.header("User-Agent"), QByteArray("veltrane-dorizar/gamefilm"));
    // A recorded request does not mean that its reply has been handled, so the episodes are waited
    // for separately.
    ASSERT_TRUE(replayWaitFor([&] { return film.bookEpisodeCount() > 0; }));
    EXPECT_TRUE(film.bookModeLabel->text().contains(QStringLiteral("HISTORICAL BOOK")));

    // Cleared so that the next wait is met by the second load and not by what the first one left
    // behind.
    log.depthLoadedCounts.clear();
    film.loadWindow(QStringLiteral("ES"), from, to, QString());
    ASSERT_TRUE(replayWaitFor([&] { return !log.depthLoadedCounts.isEmpty(); }));
    // Lets pending events run before the count, so that a second request already on its way can
    // still show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(requests("/replay/depth/episodes").size(), 1);
}

// Both ends of the window count as inside: an episode that ends exactly at from or starts exactly
// at to is kept, and one that misses by 1 ms is dropped. That leaves four of the six. The unknown
// key in each episode must not get it rejected.
TEST_F(GameFilmBackendTest, OnlyEpisodesOverlappingTheWindowSeedTheHeatmap)
{
    const qint64 from = kStandinStartMs + 20 * 60'000;
    const qint64 to = from + 5 * 60'000;
    auto episode = [](double t0, double t1) {
        return QJsonObject{{QStringLiteral("p"), 5000.25}, {QStringLiteral("s"), 40}, {QStringLiteral("t0"), t0},
                           {QStringLiteral("t1"), t1}, {QStringLiteral("extra"), 1}};
    };
    const QJsonArray episodes{episode(from - 9000, from - 1),  // ends before the window
                              episode(from - 9000, from),      // touches its start
                              episode(from + 1000, from + 2000),
                              episode(to, to + 5000),          // starts at its end
                              episode(to + 1, to + 5000),      // starts after it
                              episode(from + 1000, 1e300)};    // ends past the 64-bit range
    standin().queueReply(QStringLiteral("/replay/depth/episodes"),
                         standin::HttpReply::json(200, {{QStringLiteral("episodes"), episodes}}));
    GameFilmWindow film(nullptr, false);
    film.loadWindow(QStringLiteral("ES"), from, to, QString());
    // Waits for any episode and not for four, so that a wrong number shows up as a value below and
    // not as a timeout.
    ASSERT_TRUE(replayWaitFor([&] { return film.bookEpisodeCount() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(film.bookEpisodeCount(), 4);
}

// The refusal comes with status 200 and an error field, so it is the body and not the status that
// makes the load fail.
TEST_F(GameFilmBackendTest, ABackendRefusalShowsAsPlainText)
{
    standin().queueReply(QStringLiteral("/replay/ticks"),
                         standin::HttpReply::json(200, {{QStringLiteral("error"), QStringLiteral("<b>no</b> tape")}}));
    GameFilmWindow film(nullptr, false);
    const qint64 from = kStandinStartMs + 20 * 60'000;
    film.loadWindow(QStringLiteral("ES"), from, from + 60'000, QString());
    ASSERT_TRUE(replayWaitFor([&] { return film.feed()->state() == ReplayFeed::State::Error; }));
    EXPECT_EQ(film.stateLabel->text(), QStringLiteral("REPLAY: <B>NO</B> TAPE"));
    // By default a QLabel guesses its format, and text with tags such as these would be drawn as
    // rich text. Plain text shows the tags as the characters they are.
    EXPECT_EQ(film.stateLabel->textFormat(), Qt::PlainText);
    EXPECT_EQ(film.noTapeOverlay->text(), QStringLiteral("TAPE LOAD FAILED\nreplay: <b>no</b> tape"));
    EXPECT_EQ(film.noTapeOverlay->textFormat(), Qt::PlainText);
}

TEST_F(GameFilmBackendTest, ASymbolWithAControlByteAsksForNothing)
{
    // The integer division cuts the start to a whole minute: 125,000 / 60,000 is 2, which gives
    // 120,000.
    const qint64 from = (kStandinStartMs + 20 * 60'000) / 60'000 * 60'000;
    const qint64 to = from + 10 * 60'000;
    GameFilmWindow film(nullptr, false);
    film.loadWindow(QStringLiteral("E\x01S"), from, to, QString());
    EXPECT_EQ(film.stateLabel->text(), QStringLiteral("CONTROL CHARACTER IN SYMBOL"));
    // A window that does ask goes out after it; by its bars, anything sent before has arrived.
    film.fetchBars(from, to);
    // resetForWindow sets the new symbol without loading a tape, so the list of tape requests must
    // still be empty at the end.
    film.resetForWindow(QStringLiteral("ES"), from, to, QString());
    film.fetchBars(from, to);
    ASSERT_TRUE(replayWaitFor([&] { return film.barCount() > 0; }));
    const QList<standin::HttpRequest> asked = requests("/api/chart");
    // Both fetchBars calls used the same range, so a single request, and that for ES, shows that
    // the first call sent nothing.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_TRUE(requests("/replay/ticks").isEmpty());
}

} // namespace
} // namespace veltrane
