// The options chain panel against the backend stand-in over real sockets: what the first
// show fetches and shows, the model's cells, the overlay states, expiry pins and the
// answers the window refuses.
#include "panels/gamma/OptionsChainWindow.h"

#include "engine/EngineError.h"
#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "panels/gamma/OptionsChainSnapshot.h"
#include "ui/PanelDataState.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "GammaTestApp.h"
#include "IsolatedHomeFixture.h"
#include "StandinPanelFixture.h"

#include <QApplication>
#include <QBrush>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Widgets need a QApplication before any test of this program creates a core one.
class ChainWidgetAppEnvironment : public ::testing::Environment {
public:
    // GoogleTest runs the SetUp of registered environments before the first test starts, so the
    // application object exists by the time a test body or fixture builds a widget.
    void SetUp() override { testing_support::gammaTestApp(); }
};
// Registration happens while the globals are initialised, which puts it ahead of the test run.
// GoogleTest takes ownership of the environment and deletes it, so this pointer must not be
// deleted here; it exists just to give the call a place to run.
[[maybe_unused]] ::testing::Environment* const kChainWidgetEnv =
    ::testing::AddGlobalTestEnvironment(new ChainWidgetAppEnvironment);

// An upper limit and not a sleep: the waits below return as soon as their condition holds, so a
// passing run does not spend this time.
constexpr int kChainWaitMs = 8000;
// The path without its query. It selects the queue that replies are put in and the recorded
// requests that are read back, while the recorded targets still carry their query, such as
// "?symbol=ES".
const char* const kChainPath = "/api/panels/options-chain";

// Holds just the values that differ from strike to strike in these tests. The other fields of an
// entry are fixed in chainEntry.
struct ChainStrike {
    double strike;
    double callIv;
    double putIv;
};

// The fixed values are chosen for the model test and must change together with it: 2500000 has to
// read "2.5M", 1234 "1.2K", 7 stays "7", and the put volume of 0 has to read as a dash.
QJsonObject chainEntry(const ChainStrike& s)
{
    return {{"strike", s.strike},      {"call_bid", 10.0},  {"call_ask", 10.5},  {"call_last", 10.2},
            {"call_volume", 2500000}, {"call_oi", 1234},   {"call_iv", s.callIv}, {"call_delta", 0.5},
            {"call_gamma", 0.0123},   {"call_theta", -1.5}, {"call_vega", 2.25},  {"put_bid", 9.0},
            {"put_ask", 9.5},         {"put_last", 9.2},   {"put_volume", 0},     {"put_oi", 7},
            {"put_iv", s.putIv},      {"put_delta", -0.5}, {"put_gamma", 0.0121}, {"put_theta", -1.4},
            {"put_vega", 2.2}};
}

// The arguments are written as given, with no sorting and no range check, so a test can build an
// awkward answer: selected is an index into expiries, and 7 with five expiries is a selection that
// points at nothing.
QJsonObject chainAnswer(const char* underlying, double price, const std::vector<ChainStrike>& strikes,
                        const QStringList& expiries, int selected)
{
    QJsonArray entries;
    for (const ChainStrike& s : strikes)
        entries.append(chainEntry(s));
    // The timestamp is a constant, so two calls with equal arguments give equal JSON. A test that
    // waits for the store's bytes to change has to put in another last_updated_ms itself.
    QJsonObject answer{{"underlying_price", price},
                       {"expiries", QJsonArray::fromStringList(expiries)},
                       {"selected_expiry", selected},
                       {"entries", entries},
                       {"last_updated_ms", 1'781'000'000'000LL}};
    // A null name leaves the key out of the object altogether; it is not written as a JSON null or
    // as an empty string.
    if (underlying != nullptr)
        answer.insert("underlying", underlying);
    return answer;
}

const QStringList kTwoExpiries{QStringLiteral("2026-12-18"), QStringLiteral("2027-01-15")};

// "es", strikes descending, spot 5825 on a strike whose IVs are both 18.5.
QJsonObject esAnswer(int selected = 0, const QStringList& expiries = kTwoExpiries)
{
    // The input runs from high to low so that an ascending table can only come from sorting in the
    // code under test. The three strikes also carry different IVs, which lets a cell check tell
    // one row from another.
    return chainAnswer("es", 5825.0, {{5850, 17.0, 17.4}, {5825, 18.5, 18.5}, {5800, 19.0, 19.6}}, expiries,
                       selected);
}

// Gives the bytes for tests that hand a chain straight to the store or the engine, with no HTTP
// reply in between.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A delay keeps the request unanswered for that many milliseconds, which gives a test time to
// change something while the fetch is still under way.
standin::HttpReply okReply(const QJsonObject& body, int delayMs = 0)
{
    standin::HttpReply reply = standin::HttpReply::json(200, body);
    reply.delayMs = delayMs;
    return reply;
}

class OptionsChainWindowTest : public testing_support::StandinPanelFixture {
protected:
    OptionsChainWindowTest() { sessionToken.reset(); }

    // The base fixture comes first. The snapshot store is a process-wide singleton, so a chain
    // filed by an earlier test would otherwise be found by the next window shown.
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        SnapshotStore::instance().clear();
        setThemeMode(0);
        // Day counts in the labels are relative to this clock. Fixed at 15 December 2026, 15:00
        // UTC, it makes 2026-12-18 read "(3d)" and 2027-01-15 read "(31d)" on whatever day the
        // tests run.
        setDepthClockMs(QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch());
    }

    // The window goes first, while the store and the base fixture it worked with are still up.
    // Clearing the store or stopping the fixture under a live window could still send it events.
    void TearDown() override
    {
        window.reset();
        SnapshotStore::instance().clear();
        setDepthClockMs(0);
        StandinPanelFixture::TearDown();
    }

    // Replaces the window of an earlier call, so a reference from that call is dead afterwards.
    // The window is returned unshown, which leaves the test free to queue replies or set the
    // symbol before the first fetch.
    OptionsChainWindow& makeWindow()
    {
        window = std::make_unique<OptionsChainWindow>(nullptr, nullptr);
        window->resize(900, 500);
        return *window;
    }

    // The name must be the object name of a QLabel inside the current window, as the pointer is
    // used without a check.
    QString text(const char* name) const { return window->findChild<QLabel*>(QLatin1String(name))->text(); }

    QList<standin::HttpRequest> chainRequests() const { return backend->recorder().requests(QLatin1String(kChainPath)); }
    // The count covers the whole recording, including the request made by the first show. After
    // showOnEs the next request is therefore number 2, found at index 1.
    bool waitForRequests(qsizetype n) const
    {
        return QTest::qWaitFor([&] { return chainRequests().size() >= n; }, kChainWaitMs);
    }
    // Searches the log from its beginning, so a line already written satisfies it at once. Where
    // the same message can occur twice, the tests remember the log size and pass it to logged as
    // the starting point.
    bool waitForLog(const std::string& line) const
    {
        return QTest::qWaitFor([&] { return logged(line); }, kChainWaitMs);
    }
    // Both halves are needed: the row count alone could match old rows while a new build is still
    // on its way. If the count already matches and no build is pending it returns at once, so it
    // shows something new only when the table held another number of rows before.
    bool waitForRows(int rows) const
    {
        return QTest::qWaitFor([&] { return window->model()->rowCount() == rows && window->pendingToken() == 0; },
                               kChainWaitMs);
    }

    // Shows the window on the ES answer for the server's expiry.
    void showOnEs()
    {
        // The reply has to be queued before the window is shown, because showing it is what sends
        // the request.
        backend->queueReply(QLatin1String(kChainPath), okReply(esAnswer()));
        makeWindow().show();
        // A failed ASSERT leaves this helper and not the test that called it, so the test body
        // carries on after a failure here.
        ASSERT_TRUE(waitForRows(3));
    }

    std::unique_ptr<OptionsChainWindow> window;
};

TEST_F(OptionsChainWindowTest, FirstShowFetchesFilesAndShowsTheChainAscending)
{
    backend->queueReply(QLatin1String(kChainPath), okReply(esAnswer()));
    // The spy has to be connected before the show; a signal sent earlier would not be counted.
    QSignalSpy ingested(&SnapshotStore::instance(), &SnapshotStore::optionsChainIngested);
    makeWindow();
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::NoFeed) << "hidden at start: no feed yet";
    EXPECT_TRUE(chainRequests().isEmpty()) << "nothing is fetched before the first show";

    window->show();
    ASSERT_TRUE(waitForRows(3));
    const QList<standin::HttpRequest> requests = chainRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().target, QByteArray("/api/panels/options-chain?symbol=ES"));
    // One answer is filed once, and under the upper-case "ES" although the body names the
    // underlying "es".
    ASSERT_EQ(ingested.size(), 1);
    EXPECT_EQ(ingested.first().first().toString(), QStringLiteral("ES"));

    std::vector<double> strikes;
    // Reads the raw number behind the cell instead of its formatted text, so the order is compared
    // as doubles.
    for (int row = 0; row < window->model()->rowCount(); ++row)
        strikes.push_back(window->model()->index(row, OptionsChainModel::kStrikeColumn).data(Qt::UserRole + 1).toDouble());
    EXPECT_EQ(strikes, (std::vector<double>{5800, 5825, 5850}));
    EXPECT_EQ(text("optionsChainTitle"), QStringLiteral("Options Chain - ES"));
    EXPECT_EQ(text("optionsChainSpot"), QStringLiteral("5825.00"));
    // Spot 5825 falls on the 5825 strike, whose call and put IVs are both 18.5, so their mean is
    // 18.5 as well. A strike with unequal IVs is checked further down.
    EXPECT_EQ(text("optionsChainAtmIv"), QStringLiteral("18.5%"));
    EXPECT_EQ(text("optionsChainExpiry"), QStringLiteral("2026-12-18 (3d)  \u25BE"));
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Hidden);
    EXPECT_TRUE(logged("OptionsChainWindow::rebuildWorkspace — sym=ES rows=3"));
}

// -- the model --

struct ChainCellCase {
    const char* name;
    int column;
    QString display;
};

// Feeds the engine's result straight into the model, without window, store or sockets, so a
// failure here points at the engine's rows or the model's roles. Row 0 is the 5800 strike after
// sorting, although the answer lists it last.
TEST(OptionsChainModelTest, CellsHeadersColoursAndTheAtmRow)
{
    setThemeMode(0);
    OptionsChainModel model;
    model.setRows(OptionsChainV2Workspace::computeFromJson(QStringLiteral("ES"), compact(esAnswer())));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 19);
    // A cell has no children. Qt asks a flat table model to report no columns below a valid
    // parent, or views and proxies may take it for a tree.
    EXPECT_EQ(model.columnCount(model.index(0, 0)), 0);

    // All of these read row 0, strike 5800. Column 9 is the middle and the sides mirror each
    // other, so call column n pairs with put column 18 - n: call IV in 4 with put IV in 14, gamma
    // in 6 and 12. A count of 0 shows a dash, not "0".
    const std::vector<ChainCellCase> cells = {
        {"call volume", 0, QStringLiteral("2.5M")}, {"call OI", 1, QStringLiteral("1.2K")},
        {"call bid", 2, QStringLiteral("10.00")},   {"call IV", 4, QStringLiteral("19.0%")},
        {"call delta", 5, QStringLiteral("0.500")}, {"call gamma", 6, QStringLiteral("0.0123")},
        {"strike", 9, QStringLiteral("5800.00")},   {"put gamma", 12, QStringLiteral("0.0121")},
        {"put IV", 14, QStringLiteral("19.6%")},    {"put OI", 17, QStringLiteral("7")},
        {"zero count", 18, QStringLiteral("\u2014")},
    };
    for (const ChainCellCase& c : cells)
        EXPECT_EQ(model.index(0, c.column).data().toString(), c.display) << c.name;

    // The list reads the same from both ends around "Strike", matching the mirrored columns. A
    // column added on one side needs its partner on the other.
    const QStringList headers{"Volm", "OI", "Bid", "Ask", "IV", "Δ", "Γ", "Θ", "V", "Strike",
                              "V",    "Θ",  "Γ",   "Δ",   "IV", "Ask", "Bid", "OI", "Volm"};
    for (int column = 0; column < 19; ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), headers[column]) << column;
    EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());

    // Spot 5825 is the strike of row 1, so that row gets the background and its neighbours do not.
    // UserRole + 2 tells the side: -1 for 5800 below the spot, 1 for 5850 above it.
    EXPECT_EQ(model.atmRow(), 1);
    EXPECT_EQ(model.index(1, 3).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(46, 40, 22));
    EXPECT_FALSE(model.index(0, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(model.index(0, 3).data(Qt::UserRole + 2).toInt(), -1);
    EXPECT_EQ(model.index(2, 3).data(Qt::UserRole + 2).toInt(), 1);
    // 130 is Qt::AlignRight (2) combined with Qt::AlignVCenter (128).
    EXPECT_EQ(model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), 130);
    // The display role shortens this count to "2.5M"; this role keeps the exact 2500000, so
    // sorting or comparing by it loses nothing to rounding.
    EXPECT_EQ(model.index(0, 0).data(Qt::UserRole + 1).toUInt(), 2500000u);
    EXPECT_EQ(model.index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(0x3b, 0x82, 0xf6));
    EXPECT_EQ(model.index(0, 9).data(Qt::ForegroundRole).value<QColor>(), QColor(240, 240, 240));
    EXPECT_EQ(model.index(0, 18).data(Qt::ForegroundRole).value<QColor>(), QColor(0xef, 0x44, 0x44));
    EXPECT_FALSE(model.index(3, 0).data().isValid()) << "past the last row";

    // A spot of 0 counts as no spot. There is then no at-the-money row, the side role gives 0
    // instead of -1 or 1, and the background disappears, while the rows themselves stay.
    QJsonObject noSpot = esAnswer();
    noSpot.insert("underlying_price", 0);
    model.setRows(OptionsChainV2Workspace::computeFromJson(QStringLiteral("ES"), compact(noSpot)));
    EXPECT_EQ(model.atmRow(), -1);
    EXPECT_EQ(model.index(1, 0).data(Qt::UserRole + 2).toInt(), 0);
    EXPECT_FALSE(model.index(1, 0).data(Qt::BackgroundRole).isValid());
    model.setRows(std::nullopt);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(OptionsChainSnapshotTest, RequestPathsExpiriesAndLabels)
{
    // The symbol is put in upper case and both values are percent-encoded. Left as they are, the
    // "&" in "A&B+C" would start a new query parameter and the "+" could be read as a space.
    EXPECT_EQ(optionsChainPath(QStringLiteral("es")), QStringLiteral("/api/panels/options-chain?symbol=ES"));
    EXPECT_EQ(optionsChainPath(QStringLiteral("A&B+C"), QStringLiteral("2027-01-15 x=1")),
              QStringLiteral("/api/panels/options-chain?symbol=A%26B%2BC&expiry=2027-01-15%20x%3D1"));
    // A control byte is refused, not encoded.
    EXPECT_TRUE(optionsChainPath(QStringLiteral("E\nS")).isEmpty());
    EXPECT_TRUE(optionsChainPath(QStringLiteral("ES"), QStringLiteral("2027-01-15\r")).isEmpty());

    struct ExpiryCase {
        const char* name;
        const char* body;
        QStringList expiries;
        QString selected;
        int skipped;
    };
    // The index refers to the list as the server sent it, before entries are dropped: with ["",
    // "2027-01-15"] and index 1 the second entry is selected, although it is first in the kept
    // list. If the indexed entry itself is dropped, nothing is selected. An empty string is left
    // out without being counted, whereas one with control bytes adds to skipped.
    const std::vector<ExpiryCase> cases = {
        {"missing index selects the first", R"({"expiries":["2026-12-18","2027-01-15"]})", kTwoExpiries,
         "2026-12-18", 0},
        {"index out of range selects none", R"({"expiries":["a","b","c","d","e"],"selected_expiry":7})",
         {"a", "b", "c", "d", "e"}, {}, 0},
        {"fractional index selects none", R"({"expiries":["a","b"],"selected_expiry":0.5})", {"a", "b"}, {}, 0},
        {"empty strings skipped", R"({"expiries":["","2027-01-15"],"selected_expiry":1})",
         {"2027-01-15"}, "2027-01-15", 0},
        {"control bytes never kept", R"({"expiries":["2026-12-18\r\nX: y","2027-01-15"],"selected_expiry":0})",
         {"2027-01-15"}, {}, 1},
        {"not an object", R"([1,2])", {}, {}, 0},
    };
    for (const ExpiryCase& c : cases) {
        const OptionsChainExpiries read = readOptionsChainExpiries(QByteArray(c.body));
        EXPECT_EQ(read.expiries, c.expiries) << c.name;
        EXPECT_EQ(read.selected, c.selected) << c.name;
        EXPECT_EQ(read.skipped, c.skipped) << c.name;
    }

    // The 18th reads 3 although its midnight is just 2 days and 9 hours away, so cutting the
    // elapsed time down to whole days would give a wrong label. A past date gives a negative
    // count, and a date that cannot exist, such as month 13, gives "--".
    const qint64 now = QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch();
    EXPECT_EQ(optionsExpiryLabel(QStringLiteral("2026-12-18"), now), QStringLiteral("2026-12-18 (3d)"));
    EXPECT_EQ(optionsExpiryLabel(QStringLiteral("2026-12-14"), now), QStringLiteral("2026-12-14 (-1d)"));
    EXPECT_EQ(optionsExpiryLabel(QStringLiteral("2026-13-01"), now), QStringLiteral("--"));
    EXPECT_EQ(optionsExpiryLabelForSecs(0, now), QStringLiteral("--"));
    // The symbol named in the answer wins over the one asked for. The second argument is used when
    // the answer's name is empty, and both come out in upper case.
    EXPECT_EQ(optionsChainAnswerSymbol(R"({"underlying":"es"})", QStringLiteral("x")), QStringLiteral("ES"));
    EXPECT_EQ(optionsChainAnswerSymbol(R"({"underlying":""})", QStringLiteral("spy")), QStringLiteral("SPY"));
}

// -- states --

TEST_F(OptionsChainWindowTest, EmptyEntriesAreNotFiledAndTheOverlayOffersTheBrokers)
{
    backend->queueReply(QLatin1String(kChainPath), okReply(chainAnswer("ES", 5825, {}, kTwoExpiries, 0)));
    QSignalSpy ingested(&SnapshotStore::instance(), &SnapshotStore::optionsChainIngested);
    makeWindow().show();
    // The checks below are about things that must not have happened, so they mean something only
    // once the answer has been handled. This log line is the sign of that, since no rows and no
    // signal will come.
    ASSERT_TRUE(waitForLog("OptionsChainWindow: chain for ES has no entries (symbol not covered by the options "
                           "vendor, or warming up)"));
    EXPECT_TRUE(ingested.isEmpty());
    EXPECT_TRUE(SnapshotStore::instance().optionsChainJson(QStringLiteral("ES")).isEmpty());
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::NoFeed);
    EXPECT_EQ(text("optionsChainOverlayTitle"), QStringLiteral("No live options feed"));
    EXPECT_EQ(text("optionsChainSpot"), QStringLiteral("--"));

    // Offscreen, the notice covers the table: its dark veil, with the button's blue on it.
    const QImage shot = window->grab().toImage();
    auto* overlay = window->findChild<QWidget*>(QStringLiteral("optionsChainOverlay"));
    // The point is mapped from the overlay to the window because the image is of the whole window.
    // The image is measured in device pixels, hence the factor devicePixelRatio on a scaled
    // screen.
    const QPoint corner = overlay->mapTo(window.get(), QPoint(6, 6));
    const QColor veil = shot.pixelColor(corner * shot.devicePixelRatio());
    // Asks for darkness and not for one exact colour: the three channels together must stay below
    // 120, an average of 40 each.
    EXPECT_LT(veil.red() + veil.green() + veil.blue(), 3 * 40) << veil.name().toStdString();
    auto* openButton = window->findChild<QPushButton*>(QStringLiteral("optionsChainOverlayButton"));
    const QColor blue = shot.pixelColor(openButton->mapTo(window.get(), QPoint(3, 3)) * shot.devicePixelRatio());
    EXPECT_EQ(blue, QColor(0x3b, 0x82, 0xf6));

    QSignalSpy opened(window.get(), &OptionsChainWindow::openBrokerConnectionsRequested);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("optionsChainOverlayButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isVisible());
    button->click();
    EXPECT_EQ(opened.size(), 1);
    // The event is sent directly and handled before sendEvent returns, so the menu can be looked
    // up on the next line. Its action is the second way to the same signal, which takes the count
    // from 1 to 2.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), window->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(window.get(), &menuEvent);
    auto* menu = window->findChild<QMenu*>(QStringLiteral("optionsChainContextMenu"));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Connect options broker"))
            action->trigger();
    }
    EXPECT_EQ(opened.size(), 2);
    menu->close();
}

// The notice's title and its wrapped message are whole at a dock's size, in a language
// written left to right and in one written right to left.
TEST_F(OptionsChainWindowTest, TheNoFeedNoticeShowsItsTitleAndMessageWhole)
{
    struct Case {
        const char* language;
        QSize size;
    };
    const Case cases[] = {
        {"en", QSize(460, 330)}, {"ar", QSize(460, 330)}, {"ar", QSize(360, 300)}, {"de", QSize(380, 300)},
    };
    // The language outlives this test's window, so it must be put back for the tests that follow.
    // The guard also does this when an ASSERT leaves the loop early.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << ' ' << c.size.width() << 'x' << c.size.height());
        setLanguage(QString::fromLatin1(c.language));
        backend->queueReply(QLatin1String(kChainPath), okReply(chainAnswer("ES", 5825, {}, kTwoExpiries, 0)));
        makeWindow();
        // The size is set after makeWindow, which applies its own 900 by 500, and before the show,
        // so the first layout already has the narrow width.
        window->resize(c.size);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->overlay() == OptionsChainWindow::Overlay::NoFeed; }, kChainWaitMs));
        // Lets pending layout events run, so that the label geometry measured below is final.
        QApplication::processEvents();
        auto* overlay = window->findChild<QWidget*>(QStringLiteral("optionsChainOverlay"));
        for (const char* name : {"optionsChainOverlayTitle", "optionsChainOverlayBody"}) {
            SCOPED_TRACE(name);
            auto* label = window->findChild<QLabel*>(QLatin1String(name));
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(overlay->rect().contains(QRect(label->mapTo(overlay, QPoint(0, 0)), label->size())));
            // The height of a wrapped label depends on the width it was given, so it is asked for
            // that width. An unwrapped label has one line, so its size hint is enough, and its
            // width is checked too because it cannot break onto a second line.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << label->text().toStdString();
            if (!label->wordWrap())
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        }
        window.reset();
    }
}

TEST_F(OptionsChainWindowTest, PickingAnExpiryLoadsItPrivatelyAndAnAnswerForTheOldOneEndsTheSwitch)
{
    showOnEs();
    // Kept to notice the next write to the store: the test later waits until the stored bytes
    // differ from these.
    const QByteArray shared = SnapshotStore::instance().optionsChainJson(QStringLiteral("ES"));

    // The menu lists both expiries with the current one checked.
    auto* label = window->findChild<QLabel*>(QStringLiteral("optionsChainExpiry"));
    QTest::mouseClick(label, Qt::LeftButton);
    auto* menu = window->findChild<QMenu*>(QStringLiteral("optionsChainExpiryMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("2026-12-18 (3d)"));
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    EXPECT_EQ(menu->actions().at(1)->text(), QStringLiteral("2027-01-15 (31d)"));

    // A reply that ignores the expiry names the other listed one: refused, and the switch
    // ends saying so.
    QJsonObject ignoresExpiry = esAnswer(0);
    // Without another timestamp this answer would equal the first one byte for byte, and the wait
    // for a changed store below could not see it arrive.
    ignoresExpiry.insert("last_updated_ms", 1'781'000'005'000LL);
    backend->queueReply(QLatin1String(kChainPath), okReply(ignoresExpiry));
    menu->actions().at(1)->trigger();
    menu->close();
    // These checks run before the event loop gets a turn, so the reply cannot have been handled
    // yet. The loading notice, the new label and the empty table are thus set by the pick itself,
    // which keeps the old expiry's rows from standing under the new date.
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Loading);
    EXPECT_EQ(text("optionsChainOverlayTitle"), QStringLiteral("Loading chain..."));
    EXPECT_EQ(text("optionsChainOverlayBody"), QStringLiteral("Fetching ES for the 2027-01-15 expiration."));
    EXPECT_EQ(text("optionsChainExpiry"), QStringLiteral("2027-01-15 (31d)  \u25BE"));
    EXPECT_EQ(window->model()->rowCount(), 0);
    ASSERT_TRUE(waitForRequests(2));
    EXPECT_EQ(chainRequests().at(1).target,
              QByteArray("/api/panels/options-chain?symbol=ES&expiry=2027-01-15"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return SnapshotStore::instance().optionsChainJson("ES") != shared; },
                                kChainWaitMs))
        << "the refused answer still reaches the store for the other panels";
    // One more turn of the event loop, so that work queued around the store's change is done
    // before the window's state is read.
    QTest::qWait(0);
    EXPECT_FALSE(window->switchPending());
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Failed);
    EXPECT_EQ(text("optionsChainOverlayTitle"), QStringLiteral("Chain not loaded"));
    EXPECT_EQ(text("optionsChainOverlayBody"), QStringLiteral("Could not load ES for the 2027-01-15 expiration: the "
                                                              "server answered with the 2026-12-18 expiration."));
    EXPECT_EQ(text("optionsChainExpiry"), QStringLiteral("2027-01-15 (31d)  \u25BE"));
    EXPECT_EQ(window->model()->rowCount(), 0) << "the other expiry's chain is not shown for the pin";
    EXPECT_EQ(window->pendingToken(), 0u);

    // The pinned expiry's own answer is shown and kept from the store.
    const QByteArray beforePinned = SnapshotStore::instance().optionsChainJson("ES");
    // Index 1 selects the pinned 2027-01-15, so this answer is accepted. Spot 5830 is the strike
    // with IVs 21.0 and 22.0, giving (21 + 22) / 2 = 21.5 for the header. Two rows instead of
    // three make the new chain easy to recognise.
    backend->queueReply(QLatin1String(kChainPath),
                        okReply(chainAnswer("ES", 5830, {{5830, 21.0, 22.0}, {5840, 20, 20}}, kTwoExpiries, 1)));
    window->refresh();
    ASSERT_TRUE(waitForRows(2));
    EXPECT_FALSE(window->switchPending());
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Hidden);
    EXPECT_EQ(window->currentExpiry(), QStringLiteral("2027-01-15"));
    EXPECT_EQ(text("optionsChainExpiry"), QStringLiteral("2027-01-15 (31d)  \u25BE"));
    EXPECT_EQ(text("optionsChainAtmIv"), QStringLiteral("21.5%"));
    EXPECT_EQ(SnapshotStore::instance().optionsChainJson("ES"), beforePinned);

    // The current expiry again does nothing.
    const qsizetype asked = chainRequests().size();
    window->chooseExpiry(QStringLiteral("2027-01-15"));
    EXPECT_FALSE(window->switchPending());
    EXPECT_EQ(window->model()->rowCount(), 2);
    EXPECT_EQ(chainRequests().size(), asked);
}

// The stand-in's own chain, as scripts/run serves it: every expiry it lists loads.
TEST_F(OptionsChainWindowTest, EveryExpiryOfTheStandinsChainLoadsWhenPicked)
{
    makeWindow().setSymbol(QStringLiteral("SPY"));
    window->show();
    // Safe against passing too early: a pick sets switchPending and empties the table at once, so
    // the rows of the previous expiry cannot satisfy it. A switch that fails leaves no rows and
    // ends in a timeout.
    const auto settled = [this] {
        return QTest::qWaitFor([&] { return !window->switchPending() && window->pendingToken() == 0
                                            && window->model()->rowCount() > 0; },
                               kChainWaitMs);
    };
    ASSERT_TRUE(settled());
    const QStringList expiries = window->expiries();
    ASSERT_GE(expiries.size(), 2);
    // The first expiry is left for last, because picking the expiry already shown does nothing.
    // After the loop another one is current, so going back to the first is a real switch.
    for (const QString& expiry : expiries.mid(1)) {
        SCOPED_TRACE(expiry.toStdString());
        window->chooseExpiry(expiry);
        ASSERT_TRUE(settled());
        EXPECT_EQ(window->currentExpiry(), expiry);
        EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Hidden);
    }
    window->chooseExpiry(expiries.first());
    ASSERT_TRUE(settled());
    EXPECT_EQ(window->currentExpiry(), expiries.first());
}

TEST_F(OptionsChainWindowTest, APinTheServerNoLongerListsFallsBackToItsChoice)
{
    showOnEs();
    // This list lacks 2027-01-15, which is what makes the difference: while the pinned date is
    // still listed, an answer for another expiry is refused. Once it is gone from the list, the
    // pin is cleared and the server's choice is shown.
    backend->queueReply(QLatin1String(kChainPath),
                        okReply(esAnswer(0, {QStringLiteral("2026-12-18"), QStringLiteral("2027-02-19")})));
    window->chooseExpiry(QStringLiteral("2027-01-15"));
    ASSERT_TRUE(waitForLog("OptionsChainWindow: expiry 2027-01-15 no longer offered for ES — falling back to the "
                           "server's selected expiry 2026-12-18"));
    ASSERT_TRUE(waitForRows(3));
    EXPECT_TRUE(window->pinnedExpiry(QStringLiteral("ES")).isEmpty());
    EXPECT_EQ(window->currentExpiry(), QStringLiteral("2026-12-18"));
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Hidden);
    EXPECT_TRUE(QJsonDocument::fromJson(SnapshotStore::instance().optionsChainJson("ES"))
                    .object()
                    .value("expiries")
                    .toArray()
                    .contains(QStringLiteral("2027-02-19")))
        << "the fallback answer is shared through the store";
}

// Inline and pool builds alike: a build for the old symbol never lands after a switch.
class OptionsChainBuildModeTest : public OptionsChainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OptionsChainBuildModeTest, ABuildFromBeforeASymbolChangeIsDropped)
{
    WorkspaceBuildService service(GetParam());
    // With the chain already in the store, the show can start a build at once, without waiting for
    // the network.
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("ES"), compact(esAnswer())));
    // Replies are handed out in the order they were queued. The show's own ES request takes this
    // one and is held for 200 ms, so it is still open when the symbol changes; the NQ request gets
    // the next. NQ has two rows against three for ES, so the table shows whose build landed.
    backend->queueReply(QLatin1String(kChainPath), okReply(esAnswer(), 200));
    backend->queueReply(QLatin1String(kChainPath),
                        okReply(chainAnswer("NQ", 21000, {{20900, 20, 20}, {21000, 19, 19}}, kTwoExpiries, 0)));
    makeWindow();
    window->setBuildService(&service);
    window->show();  // the stored ES chain is submitted here
    // A token other than 0 means a result is still to come. This holds in the inline mode too, so
    // the result is not applied inside show() there either.
    ASSERT_NE(window->pendingToken(), 0u);
    window->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window->pendingToken(), 0u) << "the change forgets the ES build";
    ASSERT_TRUE(waitForLog("OptionsChainWindow::rebuildWorkspace — sym=NQ rows=2"));
    // Lets the remaining jobs end and their results be delivered before looking for a trace of ES.
    // Checked sooner, a missing log line could simply mean that the old build was not finished.
    service.waitForJobs();
    QTest::qWait(0);
    EXPECT_FALSE(logged("sym=ES rows=")) << logText();
    EXPECT_EQ(window->model()->rowCount(), 2);
    EXPECT_EQ(text("optionsChainTitle"), QStringLiteral("Options Chain - NQ"));
}

// The generator turns the flag into a readable test name: true gives "Inline" and false gives
// "Pool".
INSTANTIATE_TEST_SUITE_P(Modes, OptionsChainBuildModeTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Inline" : "Pool"; });

// -- bad answers --

struct ChainRefusalCase {
    // One damaged field per case: entryPatch overwrites keys of the first entry, and reason is the
    // part of the engine's message that must appear in the log.
    const char* name;
    QJsonObject entryPatch;
    std::string reason;
};

TEST_F(OptionsChainWindowTest, AnEngineRefusalEmptiesTheTableAndSaysWhy)
{
    // 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit count can hold. The
    // values are well-formed JSON, so the store takes the chain and the refusal comes from the
    // engine.
    const std::vector<ChainRefusalCase> cases = {
        {"fractional count", {{"call_oi", 12.5}}, "expected u32"},
        {"negative count", {{"put_volume", -1}}, "expected u32"},
        {"count past 32 bits", {{"call_volume", 4294967296.0}}, "expected u32"},
        {"null field", {{"call_bid", QJsonValue::Null}}, "null"},
    };
    showOnEs();
    for (const ChainRefusalCase& c : cases) {
        QJsonObject answer = esAnswer();
        QJsonArray entries = answer.value("entries").toArray();
        QJsonObject first = entries.first().toObject();
        for (auto it = c.entryPatch.begin(); it != c.entryPatch.end(); ++it)
            first.insert(it.key(), it.value());
        // Qt's JSON values are copies, so changing first touches neither the array nor the answer.
        // Both have to be written back, from the inside out.
        entries.replace(0, first);
        answer.insert("entries", entries);
        // The cases produce nearly the same messages, so only the text logged from here on may
        // count for this one.
        const std::size_t from = logText().size();
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("ES"), compact(answer))) << c.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->rowCount() == 0; }, kChainWaitMs)) << c.name;
        const std::string log = logText().substr(from);
        EXPECT_NE(log.find("OptionsChainWindow::rebuildWorkspace — compute failed for ES: EngineError("), std::string::npos)
            << c.name;
        EXPECT_NE(log.find("OptionsChainV2Workspace::computeFromJson: options_chain_v2: JSON parse failed: "),
                  std::string::npos)
            << c.name;
        EXPECT_NE(log.find(c.reason), std::string::npos) << c.name << log;
        EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::NoFeed) << c.name;
        EXPECT_EQ(text("optionsChainSpot"), QStringLiteral("--")) << c.name;
        // The next good chain brings the rows back.
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("ES"), compact(esAnswer())));
        // Refills the table, which the next case needs: its wait for 0 rows would pass at once on
        // a table that was already empty.
        ASSERT_TRUE(waitForRows(3)) << c.name;
    }
}

TEST_F(OptionsChainWindowTest, NoSelectedExpiryAndNoSpotShowDashes)
{
    // Index 7 lies past the five expiries, so none is selected and the label shows dashes. The
    // rows still load, since a chain needs neither a selected expiry nor a spot to be shown.
    QJsonObject answer = esAnswer(7, {"2026-12-18", "2027-01-15", "2027-02-19", "2027-03-19", "2027-06-18"});
    answer.insert("underlying_price", 0);
    backend->queueReply(QLatin1String(kChainPath), okReply(answer));
    makeWindow().show();
    ASSERT_TRUE(waitForRows(3));
    EXPECT_EQ(text("optionsChainExpiry"), QStringLiteral("--  \u25BE"));
    EXPECT_EQ(text("optionsChainAtmIv"), QStringLiteral("--"));
    // A spot of 0 in a loaded chain is printed as a number, unlike the "--" shown when there is no
    // chain. The ATM IV has no row to come from and stays "--".
    EXPECT_EQ(text("optionsChainSpot"), QStringLiteral("0.00"));
    EXPECT_EQ(window->model()->atmRow(), -1);
}

TEST_F(OptionsChainWindowTest, AFailedFetchEndsThePendingSwitchAndKeepsTheRows)
{
    showOnEs();
    backend->queueReply(QLatin1String(kChainPath), standin::HttpReply::error(404, QStringLiteral("gone")));
    window->chooseExpiry(QStringLiteral("2027-01-15"));
    ASSERT_TRUE(window->switchPending());
    ASSERT_TRUE(waitForLog("OptionsChainWindow: chain fetch failed for ES: "));
    EXPECT_FALSE(window->switchPending());
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Failed);
    EXPECT_TRUE(text("optionsChainOverlayBody").startsWith(QStringLiteral("Could not load ES for the 2027-01-15 "
                                                                          "expiration: ")));

    // Rows already shown stay through a failure.
    backend->queueReply(QLatin1String(kChainPath), okReply(esAnswer(1)));
    window->refresh();
    ASSERT_TRUE(waitForRows(3));
    EXPECT_EQ(window->currentExpiry(), QStringLiteral("2027-01-15"));
    backend->queueReply(QLatin1String(kChainPath), standin::HttpReply::error(404, QStringLiteral("gone")));
    // The first failure logged the same words, so the search starts after them. With no switch
    // pending this time, the failure leaves the three rows in place.
    const std::size_t from = logText().size();
    window->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged("chain fetch failed for ES", from); }, kChainWaitMs));
    EXPECT_EQ(window->model()->rowCount(), 3);
}

// The expiry still current is the way back from a failed switch.
TEST_F(OptionsChainWindowTest, AfterAFailedSwitchTheCurrentExpiryCanBePickedAgain)
{
    showOnEs();
    backend->queueReply(QLatin1String(kChainPath), standin::HttpReply::error(404, QStringLiteral("gone")));
    window->chooseExpiry(QStringLiteral("2027-01-15"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->overlay() == OptionsChainWindow::Overlay::Failed; },
                                kChainWaitMs));
    // The current expiry is the last one that loaded, not the last one picked, so the failed pick
    // has not moved it.
    ASSERT_EQ(window->currentExpiry(), QStringLiteral("2026-12-18"));

    backend->queueReply(QLatin1String(kChainPath), okReply(esAnswer(0)));
    const qsizetype asked = chainRequests().size();
    // Picking the current expiry normally does nothing. After a failed switch it has to send a
    // request, as the table was emptied and nothing else would refill it; the request now names
    // the date explicitly.
    window->chooseExpiry(QStringLiteral("2026-12-18"));
    ASSERT_TRUE(waitForRequests(asked + 1));
    EXPECT_EQ(chainRequests().last().target, QByteArray("/api/panels/options-chain?symbol=ES&expiry=2026-12-18"));
    ASSERT_TRUE(waitForRows(3));
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::Hidden);
}

TEST_F(OptionsChainWindowTest, ASymbolChangeWhileHiddenWaitsForTheNextShow)
{
    showOnEs();
    window->hide();
    const qsizetype asked = chainRequests().size();
    window->setSymbol(QStringLiteral("NQ"));
    // The old symbol's rows and title go at once even while hidden; only the fetch waits. The next
    // show therefore cannot flash the ES chain under the NQ name.
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_EQ(window->overlay(), OptionsChainWindow::Overlay::NoFeed);
    EXPECT_EQ(text("optionsChainTitle"), QStringLiteral("Options Chain - NQ"));
    EXPECT_EQ(chainRequests().size(), asked) << "hidden: nothing is fetched";
    backend->queueReply(QLatin1String(kChainPath),
                        okReply(chainAnswer("NQ", 21000, {{20900, 20, 20}, {21000, 19, 19}}, kTwoExpiries, 0)));
    window->show();
    ASSERT_TRUE(waitForRows(2));
    EXPECT_EQ(chainRequests().last().target, QByteArray("/api/panels/options-chain?symbol=NQ"));
}

// The frame's words through an answer, a failure with rows held, and a failure on a symbol
// that never answered.
TEST_F(OptionsChainWindowTest, TheChainReportsItsDataStateThroughAnswersAndFailures)
{
    showOnEs();
    EXPECT_EQ(window->dataState(), PanelDataState::Live);
    EXPECT_EQ(text("optionsChainStatus"), QStringLiteral("LIVE"));

    // The clock is moved 90 seconds on before the refresh, so the failure comes later than the
    // last good answer by the panel's own clock.
    const qint64 answeredMs = depthClockMs();
    setDepthClockMs(answeredMs + 90'000);
    backend->queueReply(QLatin1String(kChainPath), standin::HttpReply::error(404, QStringLiteral("gone")));
    window->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->dataState() == PanelDataState::Stale; }, kChainWaitMs));
    EXPECT_TRUE(text("optionsChainStatus").startsWith(QStringLiteral("STALE — "))) << text("optionsChainStatus").toStdString();
    EXPECT_EQ(window->model()->rowCount(), 3) << "the rows held stay";

    backend->queueReply(QLatin1String(kChainPath), standin::HttpReply::error(404, QStringLiteral("gone")));
    // The same 404 gives a different state here: with ES rows held it meant Stale, but NQ has had
    // no answer, so there is nothing to keep and the state is Offline.
    window->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->dataState() == PanelDataState::Offline; }, kChainWaitMs));
    EXPECT_TRUE(text("optionsChainStatus").startsWith(QStringLiteral("OFFLINE — ")));
}

// The frame's words as each answer leaves them, before the worker's build of it arrives.
class StatusAfterAnswer : public OptionsChainWindow {
public:
    // One entry per handled answer, in order, so both the number of answers and the wording at
    // each can be checked.
    QStringList seen;

protected:
    void afterAnswer() override
    {
        // The base version must run first, since it leaves the status text that is to be recorded.
        // Reading it before would give the words from ahead of the answer.
        OptionsChainWindow::afterAnswer();
        seen << statusText();
    }
};

// The first answer never reads "NO DATA" while its chain is built (it flashed before the
// rows came); an answer whose chain has no rows still says so once built.
TEST_F(OptionsChainWindowTest, TheFirstAnswerShowsNoNoDataWhileItsChainIsBuilt)
{
    backend->queueReply(QLatin1String(kChainPath), okReply(esAnswer()));
    // A local window is used because the fixture's own is a plain OptionsChainWindow without the
    // recording. It is destroyed at the end of the test, before TearDown clears the store.
    StatusAfterAnswer chain;
    chain.resize(900, 500);
    chain.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chain.model()->rowCount() == 3 && chain.pendingToken() == 0; },
                                kChainWaitMs));
    // Waiting for the rows first ensures that the answer and its build are both done. The recorded
    // text is from the moment in between, which the final statusText could not show.
    ASSERT_EQ(chain.seen.size(), 1);
    EXPECT_EQ(chain.seen.first(), QStringLiteral("LIVE"));
    EXPECT_EQ(chain.statusText(), QStringLiteral("LIVE"));
}

} // namespace
} // namespace veltrane
