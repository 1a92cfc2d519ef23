#include "selftest/PanelShotMode.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrane {
namespace {

QApplication& panelShotTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    static int argc = 1;
    static char name[] = "dorizar_selftest_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after widgets crashes at process exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class SymbolSlotPanel : public QWidget {
    Q_OBJECT
public:
    QString symbol;
    QByteArray fetched;
public slots:
    void onSymbolChanged(const QString& text) { symbol = text; }
    void onFetched(const QByteArray& body) { fetched = body; }
};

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
    bool offerPicture = true;
    Q_INVOKABLE QImage shotSurfaceImage() const
    {
        if (!offerPicture)
            return {};
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::magenta);
        return image;
    }
};

class FakeChartCanvasV3 : public QWidget {
    Q_OBJECT
public:
    int gexCalls = 0;
    bool gex = true;
    int visibleBars = 0;
    qint64 crosshairMs = 0;
    QString alertLines;
public slots:
    void setGexEnabled(bool on)
    {
        ++gexCalls;
        gex = on;
    }
    void setShotVisibleBars(int bars) { visibleBars = bars; }
    void setShotCrosshairTime(qint64 ms) { crosshairMs = ms; }
    void setShotAlertLines(const QString& lines) { alertLines = lines; }
};

QStringList tracedStages(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList stages;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            stages.append(QString::fromUtf8(line.mid(line.indexOf(' ') + 1)));
    }
    return stages;
}

TEST(PanelShotModeTest, SymbolGoesToOnSymbolChangedFirstThenSetSymbol)
{
    panelShotTestApp();
    SymbolSlotPanel both;
    SetSymbolPanel setterOnly;
    QWidget neither;
    EXPECT_TRUE(invokeSetSymbol(QStringLiteral("NQ"), &both));
    EXPECT_EQ(both.symbol, QStringLiteral("NQ"));
    EXPECT_TRUE(invokeSetSymbol(QStringLiteral("ES"), &setterOnly));
    EXPECT_EQ(setterOnly.symbol, QStringLiteral("ES"));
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
    panelshotTrace(QString(), QStringLiteral("nowhere"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last newline
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        bool stamped = false;
        EXPECT_GT(parts.value(0).toLongLong(&stamped), 1700000000000LL) << lines[i].toStdString();
        EXPECT_TRUE(stamped);
    }
    EXPECT_EQ(tracedStages(path), (QStringList{QStringLiteral("engine-ctor"), QStringLiteral("fetchers=2+bars")}));
}

TEST(PanelShotModeTest, GrabTakesAWindowDescendantsOwnSurfaceBeforeTheWidget)
{
    panelShotTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QWidget panel;
    panel.resize(120, 80);
    auto* surface = new SurfaceWindow;
    auto* layout = new QVBoxLayout(&panel);
    layout->addWidget(surface);

    const QImage own = panelshotGrab(&panel, trace);
    EXPECT_EQ(own.size(), QSize(40, 30));
    EXPECT_EQ(own.pixelColor(5, 5), QColor(Qt::magenta));
    QStringList stages = tracedStages(trace);
    EXPECT_TRUE(stages.contains(QStringLiteral("try QWidget -> no-invoke"))) << stages.join('\n').toStdString();
    EXPECT_TRUE(stages.contains(QStringLiteral("try veltrane::SurfaceWindow -> ok"))) << stages.join('\n').toStdString();
    EXPECT_EQ(stages.last(), QStringLiteral("own-pixels"));

    QFile::remove(trace);
    surface->offerPicture = false;
    const QImage widget = panelshotGrab(&panel, trace);
    EXPECT_EQ(widget.size(), QSize(120, 80));
    stages = tracedStages(trace);
    EXPECT_TRUE(stages.contains(QStringLiteral("try veltrane::SurfaceWindow -> null-image")));
    EXPECT_FALSE(stages.contains(QStringLiteral("own-pixels")));
    EXPECT_EQ(stages.mid(stages.size() - 2), (QStringList{QStringLiteral("grab-done"), QStringLiteral("toimage-done")}));
}

TEST(PanelShotModeTest, ChartHooksReachTheFirstChartDescendantOnlyWhenAVariableIsSet)
{
    panelShotTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString trace = dir.filePath(QStringLiteral("trace.txt"));
    QWidget panel;
    auto* chart = new FakeChartCanvasV3;
    chart->setParent(&panel);

    panelshotSetupChart(&panel, trace);
    EXPECT_EQ(chart->gexCalls, 0);
    EXPECT_TRUE(tracedStages(trace).isEmpty());

    qputenv("VELTRANE_PANELSHOT_CHART_GEX", "0");
    qputenv("VELTRANE_PANELSHOT_CHART_BARS", "120");
    qputenv("VELTRANE_PANELSHOT_CHART_CROSSHAIR_MS", "1719705600000");
    qputenv("VELTRANE_PANELSHOT_CHART_LINES", "5300,5310");
    panelshotSetupChart(&panel, trace);
    QWidget noChart;
    panelshotSetupChart(&noChart, trace);
    for (const char* name : {"VELTRANE_PANELSHOT_CHART_GEX", "VELTRANE_PANELSHOT_CHART_BARS",
                             "VELTRANE_PANELSHOT_CHART_CROSSHAIR_MS", "VELTRANE_PANELSHOT_CHART_LINES"})
        qunsetenv(name);

    EXPECT_EQ(chart->gexCalls, 1);
    EXPECT_FALSE(chart->gex);
    EXPECT_EQ(chart->visibleBars, 120);
    EXPECT_EQ(chart->crosshairMs, 1719705600000LL);
    EXPECT_EQ(chart->alertLines, QStringLiteral("5300,5310"));
    EXPECT_EQ(tracedStages(trace),
              (QStringList{QStringLiteral("shot-chart-hooks-applied"), QStringLiteral("shot-chart-hooks-no-chart")}));
}

} // namespace
} // namespace veltrane

#include "PanelShotModeTest.moc"
