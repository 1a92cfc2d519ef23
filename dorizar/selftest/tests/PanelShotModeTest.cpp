/*
 * Exercises the pieces of the panel shot one by one: the calls it makes on panels by method name,
 * its frame paths and trace file, the choice of picture source, the chart hooks, the text census
 * with its verdict, and the wait for requests. Small widgets stand for real panels and record what
 * reached them. The trace file often serves as the witness, since its stages tell which way a grab
 * or a chart setup went. Environment variables are set by the test that needs them and cleared
 * before its checks.
 */
#include "selftest/PanelShotMode.h"

#include "SelftestTestApp.h"
#include "marketdata/ByodFetcher.h"
#include "selftest/ShotTextCensus.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {
namespace {

// Keeps what each slot received, so that a test can tell an argument that arrived from a call that
// merely returned true. Slots can be called by name through the meta-object, for which the class
// needs Q_OBJECT.
class SymbolSlotPanel : public QWidget {
    Q_OBJECT
public:
    QString symbol;
    QByteArray fetched;
public slots:
    void onSymbolChanged(const QString& text) { symbol = text; }
    void onFetched(const QByteArray& body) { fetched = body; }
};

// Has setSymbol but neither onSymbolChanged nor onFetched. It therefore stands for the second
// choice with symbols and for the refused case with fetched data.
class SetSymbolPanel : public QWidget {
    Q_OBJECT
public:
    QString symbol;
    Q_INVOKABLE void setSymbol(const QString& text) { symbol = text; }
};

// Paints its own surface, as an accelerated panel would.
class SurfaceWindow : public QWidget {
    Q_OBJECT
public:
    // Switched off by a test to get a panel that has the method but no picture to give.
    bool offerPicture = true;
    Q_INVOKABLE QImage shotSurfaceImage() const
    {
        if (!offerPicture)
            return {};
        // The size differs from that of the surrounding panel, so the size of a grab is enough to
        // tell which source was used.
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        return image;
    }
};

// The chart's screenshot staging: a child the harness finds by its name.
class FakeChartShotStaging : public QObject {
    Q_OBJECT
public:
    explicit FakeChartShotStaging(QObject* parent) : QObject(parent)
    {
        // The object name is what the lookup goes by, so it has to stay exactly as the harness
        // spells it.
        setObjectName(QStringLiteral("ChartShotStaging"));
    }
    int visibleBars = 0;
    qint64 crosshairMs = 0;
    QString alertLines;
public slots:
    void setShotVisibleBars(int bars) { visibleBars = bars; }
    void setShotCrosshairTime(qint64 ms) { crosshairMs = ms; }
    void setShotAlertLines(const QString& lines) { alertLines = lines; }
};

class FakeChartCanvasV3 : public QWidget {
    Q_OBJECT
public:
    // Counts the calls besides keeping the last value, because the value alone could not tell a
    // repeated call from a single one.
    int gexCalls = 0;
    bool gex = true;
    QString timeframe;
    // Created with the chart as its parent, which makes it a child that can be found and frees it
    // along with the chart.
    FakeChartShotStaging* staging = new FakeChartShotStaging(this);
public slots:
    void setGexEnabled(bool on)
    {
        ++gexCalls;
        gex = on;
    }
    void setTimeframe(const QString& id) { timeframe = id; }
};

// Returns the stages without their time stamps, so that they can be compared exactly. A file that
// cannot be opened gives an empty list, the same as a trace without lines.
QStringList tracedStages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList stages;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Cuts after the first space: "1719705600000 engine-ctor" gives "engine-ctor", and later
        // spaces in a stage stay. A line without a space is kept whole, since indexOf then gives
        // -1 and the cut starts at 0.
        if (!line.isEmpty())
            stages.append(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    }
    return stages;
}

TEST(PanelShotModeTest, SymbolGoesToOnSymbolChangedFirstThenSetSymbol)
{
    testing_support::selftestTestApp();
    SymbolSlotPanel both;
    SetSymbolPanel setterOnly;
    QWidget neither;
    EXPECT_TRUE(invokeSetSymbol(QStringLiteral("NQ"), &both));
    EXPECT_EQ(both.symbol, QStringLiteral("NQ"));
    EXPECT_TRUE(invokeSetSymbol(QStringLiteral("ES"), &setterOnly));
    EXPECT_EQ(setterOnly.symbol, QStringLiteral("ES"));
    // A widget without a fitting method and a null pointer both give false, so a caller can try a
    // panel without knowing its type.
    EXPECT_FALSE(invokeSetSymbol(QStringLiteral("ES"), &neither));
    EXPECT_FALSE(invokeSetSymbol(QStringLiteral("ES"), nullptr));

    EXPECT_TRUE(invokeOnFetched("{\"rows\":[]}", &both));
    EXPECT_EQ(both.fetched, QByteArray("{\"rows\":[]}"));
    EXPECT_FALSE(invokeOnFetched("{}", &setterOnly));
}

TEST(PanelShotModeTest, FramePathsReplaceTheSuffixWithANumberAndPng)
{
    struct Case {
        const char* output;
        int frame;
        const char* want;
    };
    // A dot in a folder name is not taken for a suffix: "/tmp/run.d/shot" gets its number at the
    // end. Numbers are padded to four digits and not cut, so 12 becomes 0012 and 10000 keeps its
    // five. The result is a png whatever the given suffix was.
    const Case cases[] = {
        {"shot.png", 1, "shot-0001.png"},
        {"/tmp/run.d/shot.png", 12, "/tmp/run.d/shot-0012.png"},
        {"/tmp/run.d/shot", 3, "/tmp/run.d/shot-0003.png"},
        {"frames/x.jpeg", 10000, "frames/x-10000.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelshotFramePath(QString::fromLatin1(c.output), c.frame), QString::fromLatin1(c.want)) << c.output;
}

TEST(PanelShotModeTest, TraceAppendsOneStampedLinePerStage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("trace.txt"));
    panelshotTrace(path, QStringLiteral("engine-ctor"));
    panelshotTrace(path, QStringLiteral("fetchers=2+bars"));
    // An empty path turns tracing off. The line count below shows that this stage did not end up
    // in the file of the earlier calls.
    panelshotTrace(QString(), QStringLiteral("nowhere"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last newline
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        bool stamped = false;
        // The stamp has to be in milliseconds since 1970, as a value in seconds would be about a
        // thousand times too small to pass. Asking for part 0 with value() gives an empty array,
        // not a crash, if the line is short.
        EXPECT_GT(parts.value(0).toLongLong(&stamped), 1700000000000LL) << lines[i].toStdString();
        EXPECT_TRUE(stamped);
    }
    EXPECT_EQ(tracedStages(path), (QStringList{QStringLiteral("engine-ctor"), QStringLiteral("fetchers=2+bars")}));
}

TEST(PanelShotModeTest, GrabTakesAWindowDescendantsOwnSurfaceBeforeTheWidget)
{
    testing_support::selftestTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QWidget panel;
    panel.resize(120, 80);
    auto* surface = new SurfaceWindow;
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(surface);

    // The grab tries the outer panel first, which has no such method, and then the widget inside
    // it, which answers with its own picture. The trace shows both attempts in their own words,
    // no-invoke and ok.
    const QImage own = panelshotGrab(&panel, trace);
    EXPECT_EQ(own.size(), QSize(40, 30));
    EXPECT_EQ(own.pixelColor(5, 5), QColor(Qt::magenta));
    QStringList stages = tracedStages(trace);
    EXPECT_TRUE(stages.contains(QStringLiteral("try QWidget -> no-invoke"))) << stages.join('\n').toStdString();
    EXPECT_TRUE(stages.contains(QStringLiteral("try veltrane::SurfaceWindow -> ok"))) << stages.join('\n').toStdString();
    EXPECT_EQ(stages.last(), QStringLiteral("own-pixels"));

    // The trace is appended to, so the old file has to go. Otherwise the own-pixels line of the
    // first grab would still be there and the check for its absence would fail.
    QFile::remove(trace);
    surface->offerPicture = false;
    // With a null image from the surface, the grab falls back to painting the whole panel, hence
    // 120 by 80 instead of 40 by 30.
    const QImage widget = panelshotGrab(&panel, trace);
    EXPECT_EQ(widget.size(), QSize(120, 80));
    stages = tracedStages(trace);
    EXPECT_TRUE(stages.contains(QStringLiteral("try veltrane::SurfaceWindow -> null-image")));
    EXPECT_FALSE(stages.contains(QStringLiteral("own-pixels")));
    EXPECT_EQ(stages.mid(stages.size() - 2), (QStringList{QStringLiteral("grab-done"), QStringLiteral("toimage-done")}));
}

TEST(PanelShotModeTest, ChartHooksReachTheFirstChartDescendantOnlyWhenAVariableIsSet)
{
    testing_support::selftestTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QWidget panel;
    auto* chart = new FakeChartCanvasV3;
    chart->setParent(&panel);

    // No variable is set yet, so the call must leave both the chart and the trace untouched. A
    // chart that nobody asked to stage keeps its own settings.
    panelshotSetupChart(&panel, trace);
    EXPECT_EQ(chart->gexCalls, 0);
    EXPECT_TRUE(tracedStages(trace).isEmpty());

    qputenv("VELTRANE_PANELSHOT_CHART_GEX", "0");
    qputenv("VELTRANE_PANELSHOT_CHART_BARS", "120");
    qputenv("VELTRANE_PANELSHOT_CHART_CROSSHAIR_MS", "1719705600000");
    qputenv("VELTRANE_PANELSHOT_CHART_LINES", "5300,5310");
    qputenv("VELTRANE_PANELSHOT_CHART_TIMEFRAME", "1h");
    // Both calls run under the same variables, one with a chart in the panel and one without. The
    // second has nothing to stage and says so in the trace.
    panelshotSetupChart(&panel, trace);
    QWidget noChart;
    panelshotSetupChart(&noChart, trace);
    // Cleared before the checks, so that a failed check cannot leave the variables set for later
    // tests.
    for (const char* name : {"VELTRANE_PANELSHOT_CHART_GEX", "VELTRANE_PANELSHOT_CHART_BARS",
                             "VELTRANE_PANELSHOT_CHART_CROSSHAIR_MS", "VELTRANE_PANELSHOT_CHART_LINES",
                             "VELTRANE_PANELSHOT_CHART_TIMEFRAME"})
        qunsetenv(name);

    EXPECT_EQ(chart->gexCalls, 1);
    EXPECT_FALSE(chart->gex);
    EXPECT_EQ(chart->staging->visibleBars, 120);
    EXPECT_EQ(chart->staging->crosshairMs, 1719705600000LL);
    EXPECT_EQ(chart->staging->alertLines, QStringLiteral("5300,5310"));
    EXPECT_EQ(chart->timeframe, QStringLiteral("1h"));
    // Exactly two stages are expected, which also confirms that the first call, made without
    // variables, added none.
    EXPECT_EQ(tracedStages(trace),
              (QStringList{QStringLiteral("shot-chart-hooks-applied"), QStringLiteral("shot-chart-hooks-no-chart")}));
}

// Paints its status line itself, twice, as a panel redrawing a header and a footer would.
class StatusPaintingPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Differs from the second text in its spaces alone. The census trims and joins them, so
        // both become "LIVE 12:00" and count as one.
        painter.drawText(QPointF(4, 14), QStringLiteral("  LIVE   12:00 "));
        painter.drawText(QPointF(4, 40), QStringLiteral("LIVE 12:00"));
    }
};

TEST(ShotTextCensusTest, TextsOfTheWholeTreeComeOnceEachInPaintingOrder)
{
    testing_support::selftestTestApp();
    StatusPaintingPanel panel;
    auto* layout = new QVBoxLayout(&panel);
    // The stretch pushes the label to the bottom, away from the two lines the panel paints itself.
    // Qt paints a parent before its children, so the panel's own text comes first in the list.
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("OFFLINE — Couldn't reach the data feed")));
    panel.resize(400, 200);

    const QStringList texts = shotPanelTexts(&panel);
    EXPECT_EQ(texts.count(QStringLiteral("LIVE 12:00")), 1) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("OFFLINE — Couldn't reach the data feed")));
    // A missing text has index -1 and would pass as the earlier one, so this comparison relies on
    // the two checks above it.
    EXPECT_LT(texts.indexOf(QStringLiteral("LIVE 12:00")), texts.indexOf(QStringLiteral("OFFLINE — Couldn't reach the data feed")));
    EXPECT_TRUE(shotPanelTexts(nullptr).isEmpty());
}

TEST(ShotTextCensusTest, StateFollowsWhatThePanelSaysReportsHowItsFetchesEndedAndItsInk)
{
    using Reported = PanelDataState;
    // The last three fields have defaults, so a row that leaves them out describes a panel with no
    // request out, no reported state and no impossible values.
    struct Case {
        const char* name;
        QStringList texts;
        int failed;
        bool blank;
        ShotPanelState expected;
        bool pending = false;
        Reported reported = Reported::Unreported;
        QStringList impossible = {};
    };
    // Rows with several signs at once fix their rank. Not built beats a failed fetch and a blank
    // picture; a failed fetch beats a request still out, impossible values and blankness; an
    // impossible value beats a placeholder. A loading text counts as no data once the fetches have
    // ended, but as pending while one is out. Text and report both count: a STALE line overrules a
    // report of live data, and a panel that paints yet reports nothing is judged to have no data.
    const Case cases[] = {
        {"live data", {QStringLiteral("CRUDE EXPORTS"), QStringLiteral("LIVE")}, 0, false, ShotPanelState::Content,
         false, Reported::Live},
        {"a panel that reports nothing though it paints", {QStringLiteral("CRUDE EXPORTS")}, 0, false,
         ShotPanelState::NoData},
        {"prose may say offline", {QStringLiteral("Works offline too")}, 0, false, ShotPanelState::Content, false,
         Reported::Live},
        {"a legend may say stale", {QStringLiteral("grey: stale after 5m")}, 0, false, ShotPanelState::Content, false,
         Reported::Live},
        {"a word holding a placeholder's letters", {QStringLiteral("Unloadings 4.2M")}, 0, false,
         ShotPanelState::Content, false, Reported::Live},
        {"stale is not data", {QStringLiteral("STALE — timeout")}, 0, false, ShotPanelState::NoData, false,
         Reported::Live},
        {"stale after a bad answer", {QStringLiteral("SCANNER"), QStringLiteral("STALE — bad json")}, 0, false,
         ShotPanelState::NoData, false, Reported::Live},
        {"no data", {QStringLiteral("ES"), QStringLiteral("NO DATA")}, 0, false, ShotPanelState::NoData, false,
         Reported::Live},
        {"a loading screen once the fetches ended", {QStringLiteral("Loading…")}, 0, false, ShotPanelState::NoData,
         false, Reported::Live},
        {"a loading badge", {QStringLiteral("LOADING 1M…")}, 0, false, ShotPanelState::NoData, false, Reported::Live},
        {"awaiting", {QStringLiteral("Awaiting OKX funding...")}, 0, false, ShotPanelState::NoData, false,
         Reported::Live},
        {"waiting for", {QStringLiteral("Waiting for the first print")}, 0, false, ShotPanelState::NoData, false,
         Reported::Live},
        {"reported empty though it paints", {QStringLiteral("TOP MOVERS")}, 0, false, ShotPanelState::NoData, false,
         Reported::Empty},
        {"reported stale", {QStringLiteral("TOP MOVERS")}, 0, false, ShotPanelState::NoData, false, Reported::Stale},
        {"reported loading", {}, 0, false, ShotPanelState::NoData, false, Reported::Loading},
        {"reported offline", {QStringLiteral("TOP MOVERS")}, 0, false, ShotPanelState::Offline, false,
         Reported::Offline},
        {"offline status", {QStringLiteral("OFFLINE — HTTP 404")}, 0, false, ShotPanelState::Offline},
        {"unreachable feed", {QStringLiteral("couldn't reach the data feed")}, 0, false, ShotPanelState::Offline},
        {"feed unavailable", {QStringLiteral("FEED UNAVAILABLE")}, 0, false, ShotPanelState::Offline},
        {"a failed fetch", {QStringLiteral("LOADING")}, 1, false, ShotPanelState::Offline},
        {"a failed fetch paints little", {}, 2, true, ShotPanelState::Offline},
        {"not built wins", {QStringLiteral("Hedge Tape — not built yet")}, 1, true, ShotPanelState::NotBuilt},
        {"blank though live", {}, 0, true, ShotPanelState::Blank, false, Reported::Live},
        {"a loading screen while a fetch is out", {QStringLiteral("Loading…")}, 0, false, ShotPanelState::Pending,
         true},
        {"a failure among the pending", {QStringLiteral("Loading…")}, 1, false, ShotPanelState::Offline, true},
        {"live data holding a sentinel", {QStringLiteral("RBA CASH RATE")}, 0, false, ShotPanelState::Impossible, false,
         Reported::Live, {QStringLiteral("\"-9999.00%\": a sentinel, not a figure")}},
        {"a placeholder beside an impossible value", {QStringLiteral("NO DATA")}, 0, false,
         ShotPanelState::Impossible, false, Reported::Live, {QStringLiteral("answer as_of=\"1970-01\": a date in 1970")}},
        {"offline before its values", {}, 1, false, ShotPanelState::Offline, false, Reported::Live,
         {QStringLiteral("answer value=-9999: a sentinel, not a figure")}},
    };
    // Words are weighed in context and not as loose letters. "Unloadings 4.2M" holds the letters
    // of loading and "Works offline too" the word offline, yet both stay content, while "OFFLINE —
    // HTTP 404" is a status.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The judged record takes its values in another order than the table lists them. Blank and
        // pending are both bool, so swapping those two would still compile.
        EXPECT_EQ(judgePanelState({c.blank, c.failed, c.pending, c.texts, c.reported, c.impossible}), c.expected);
    }
    EXPECT_STREQ(shotPanelStateName(ShotPanelState::NoData), "no-data");
    EXPECT_STREQ(shotPanelStateName(ShotPanelState::Impossible), "impossible");
    // Just the offending part is quoted, "JAN 1970" without the "OVERDUE" behind it, and the plain
    // percentage beside it raises nothing.
    EXPECT_EQ(shotImpossibleTexts({QStringLiteral("RBA"), QStringLiteral("JAN 1970 · OVERDUE"), QStringLiteral("4.10%")}, 2027),
              QStringList{QStringLiteral("\"JAN 1970\": a date in 1970")});
    // The placeholder is returned as the whole text it stands in, with its age of 12s, and not as
    // the matched words alone.
    EXPECT_EQ(shotPlaceholderText({QStringLiteral("ES"), QStringLiteral("NO DATA · 12s")}),
              QStringLiteral("NO DATA · 12s"));
}

// A panel reports its data state on itself or on a widget inside it; the first report in
// tree order is the panel's.
TEST(ShotTextCensusTest, ReportedDataStateIsFoundOnThePanelOrInsideIt)
{
    QObject panel;
    EXPECT_EQ(findReportedPanelDataState(&panel), PanelDataState::Unreported);
    auto* inner = new QObject(&panel);
    reportPanelDataState(inner, PanelDataState::Empty);
    EXPECT_EQ(findReportedPanelDataState(&panel), PanelDataState::Empty);
    // The panel's own report now wins over the inner one, although the inner one was made first:
    // place in the tree decides, not time.
    reportPanelDataState(&panel, PanelDataState::Live);
    EXPECT_EQ(findReportedPanelDataState(&panel), PanelDataState::Live);
    // Writes the property behind the report directly, with a number outside the known states. It
    // has to read as unreported and not be cast to a state that does not exist.
    panel.setProperty("veltranePanelDataState", 99);
    // Asks this object alone. The inner object still reports Empty, which does not show here.
    EXPECT_EQ(reportedPanelDataState(&panel), PanelDataState::Unreported);
    EXPECT_EQ(findReportedPanelDataState(nullptr), PanelDataState::Unreported);
}

// The shot waits for every request of the panel's tree, not only the backend fetchers': an
// outside feed's fetcher and a network manager of the panel's own hold it until answered.
TEST(PanelShotRequestsTest, ARequestOfAnyKindHoldsThePanelUntilItsAnswerCame)
{
    testing_support::selftestTestApp();
    using Send = std::function<void(QWidget& panel, const QUrl& url)>;
    // Both senders are made children of the panel. That puts their requests in the panel's tree,
    // where the check looks, and frees them with the panel.
    const std::pair<const char*, Send> sources[] = {
        {"an outside feed's fetcher",
         [](QWidget& panel, const QUrl& url) { (new ByodFetcher(&panel))->fetch(QStringLiteral("feed"), url); }},
        {"the panel's own network manager",
         [](QWidget& panel, const QUrl& url) { (new QNetworkAccessManager(&panel))->get(QNetworkRequest(url)); }},
    };
    for (const auto& [name, send] : sources) {
        SCOPED_TRACE(name);
        // A local server lets the test decide when the answer comes, so the time in between can be
        // looked at. Listening without a port number takes a free one, which is why the address
        // below is built from serverPort().
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        QSignalSpy connected(&server, &QTcpServer::newConnection);
        QWidget panel;
        // Taken before anything is sent, so the later true result must come from the request.
        EXPECT_FALSE(panelShotRequestsOut(&panel));
        send(panel, QUrl(QStringLiteral("http://127.0.0.1:%1/feed").arg(server.serverPort())));
        ASSERT_TRUE(connected.wait(5000));
        QTcpSocket* socket = server.nextPendingConnection();
        // The connection has been made but no byte of an answer written, so the request is surely
        // still out.
        EXPECT_TRUE(panelShotRequestsOut(&panel));
        // Found through the panel's tree, which works for both senders without knowing how each
        // one keeps its reply.
        QNetworkReply* reply = panel.findChild<QNetworkReply*>();
        ASSERT_NE(reply, nullptr);
        // The spy is attached before the answer is written, so the signal cannot pass unseen.
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The stated length of 2 matches the body "{}", so the reply is complete as soon as both
        // characters have arrived.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                      "Connection: close\r\n\r\n{}");
        ASSERT_TRUE(finished.wait(5000));
        // The hold must end with the finished signal itself, not at some later time when the reply
        // object is deleted.
        EXPECT_FALSE(panelShotRequestsOut(&panel));
    }
}

} // namespace
} // namespace veltrane

#include "PanelShotModeTest.moc"
