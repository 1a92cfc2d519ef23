// A new user's first screen, on a real X server: the terminal in a home of its own, the
// backend stand-in on loopback, the browser sign-in through BROWSER, then the opening
// layout checked from a grab of the screen, a quit, and a second start that is still
// signed in and brings the same workspace back.

#include "app/ActivationChannel.h"
#include "dom/DomPalette.h"
#include "ui/ChartTheme.h"

#include "AppTestSupport.h"
#include "TestPaths.h"

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace veltrane {
namespace {

constexpr int kStartTimeoutMs = 60000;
constexpr QSize kScreen{1920, 1080};

// Filled 2 x 2 blocks of `colour` in `region`: candle bodies are blocks, text and one-pixel
// lines of the same colour are not.
int solidBlocks(const QImage& image, const QRect& region, QRgb colour)
{
    const QRect r = region.intersected(image.rect().adjusted(0, 0, -1, -1));
    int blocks = 0;
    for (int y = r.top(); y < r.bottom(); y += 2) {
        for (int x = r.left(); x < r.right(); x += 2) {
            blocks += image.pixel(x, y) == colour && image.pixel(x + 1, y) == colour && image.pixel(x, y + 1) == colour
                && image.pixel(x + 1, y + 1) == colour;
        }
    }
    return blocks;
}

// Candles of both directions in the chart's plot, in the house theme's body colours.
bool candlesDrawn(const QImage& image, const QRect& plot)
{
    constexpr int kMinBlocks = 20;
    const ChartTheme& theme = defaultChartTheme();
    return solidBlocks(image, plot, QRgb(theme.up)) >= kMinBlocks
        && solidBlocks(image, plot, QRgb(theme.down)) >= kMinBlocks;
}

// The ladder's current-price row (a block of its light background) with the price's dark
// digits inside it.
bool priceRowDrawn(const QImage& image, const QRect& ladder)
{
    constexpr int kMinRun = 40;
    constexpr int kMinHeight = 8;
    constexpr int kMinInk = 12;
    const QRgb background = QRgb(DomPalette::currentPriceBg);
    const QRect r = ladder.intersected(image.rect());
    const auto isBackground = [&](int x, int y) { return r.contains(x, y) && image.pixel(x, y) == background; };
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int run = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            run = isBackground(x, y) ? run + 1 : 0;
            if (run != kMinRun)
                continue;
            // The row's block: as wide as the run goes on, as high as the lines below stay
            // mostly light (the digits and a marker at the edge take the rest).
            const int left = x - kMinRun + 1;
            int right = x;
            while (isBackground(right + 1, y))
                ++right;
            const auto lightLine = [&](int line) {
                int light = 0;
                for (int bx = left; bx <= right; ++bx)
                    light += isBackground(bx, line) ? 1 : 0;
                return light * 4 >= right - left + 1;
            };
            int bottom = y;
            while (bottom < r.bottom() && lightLine(bottom + 1))
                ++bottom;
            if (bottom - y + 1 < kMinHeight)
                continue;
            int ink = 0;
            for (int by = y; by <= bottom; ++by) {
                for (int bx = left; bx <= right; ++bx) {
                    const QColor c = QColor::fromRgb(image.pixel(bx, by));
                    ink += std::max({c.red(), c.green(), c.blue()}) < 0x50 ? 1 : 0;
                }
            }
            if (ink >= kMinInk)
                return true;
        }
    }
    return false;
}

// A point inside the sign-in button: the first solid block of its colour, hundreds of
// pixels wide and tens high. Lines in that colour (a focused dock's edge) are one or two
// pixels high, and text in it is never that wide.
std::optional<QPoint> signInButtonPoint(const QImage& image)
{
    const QRgb orange = QColor(0xff, 0x6b, 0x35).rgb();
    constexpr int kMinWidth = 200;
    constexpr int kMinHeight = 24;
    const auto orangeAt = [&](int x, int y) { return image.valid(x, y) && image.pixel(x, y) == orange; };
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = orangeAt(x, y) ? run + 1 : 0;
            if (run != kMinWidth)
                continue;
            // The block's left margin holds no text: test a column just inside it.
            const int edge = x - kMinWidth + 4;
            bool solid = true;
            for (int dy = 1; dy < kMinHeight && solid; ++dy)
                solid = orangeAt(edge, y + dy);
            if (solid)
                return QPoint(x, y + kMinHeight / 2);
        }
    }
    return std::nullopt;
}

class FirstScreenScenario : public ::testing::Test {
protected:
    FirstScreenScenario() { testing_support::testApp(); }

    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "import", "curl"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("run"))));
        ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("run")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        startDisplay();
        startStandin();
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("eula/acceptedVersion"), 5);
        // The guided tour's chooser would cover the layout this test reads; the tour has
        // its own tests, here it counts as taken.
        settings.setValue(QStringLiteral("prefs/first_voyage_v1"), QStringLiteral("done"));
        // The extras chooser of the second start would cover the chart the scenario looks at.
        settings.setValue(QStringLiteral("prefs/extras_asked"), true);
        // The VIX's public services stay off the network: refused on loopback.
        settings.setValue(QStringLiteral("marketdata/vix_chart_host"), QStringLiteral("http://127.0.0.1:9"));
        settings.setValue(QStringLiteral("marketdata/vix_quote_host"), QStringLiteral("http://127.0.0.1:9"));
    }

    void TearDown() override
    {
        for (QProcess* process : {&terminal_, &standin_, &xvfb_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    QString path(const QString& relative) const { return home_.filePath(relative); }
    QString settingsFile() const { return path(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf")); }
    QString logText() const
    {
        QFile file(path(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar/logs/dorizar.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    bool waitForLog(const QString& line, int timeoutMs = kStartTimeoutMs)
    {
        return QTest::qWaitFor([&] { return logText().contains(line); }, timeoutMs);
    }

    void startDisplay()
    {
        // -displayfd picks a free display and writes its number to standard output.
        xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                             QStringLiteral("0"),
                                             QStringLiteral("%1x%2x24").arg(kScreen.width()).arg(kScreen.height()),
                                             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(xvfb_.waitForStarted(5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return xvfb_.canReadLine(); }, 10000)) << "Xvfb gave no display";
        display_ = QLatin1Char(':') + QString::fromLatin1(xvfb_.readLine().trimmed());
    }

    void startStandin()
    {
        standin_.setProcessChannelMode(QProcess::MergedChannels);
        standin_.start(testing_support::besideTestProgram(VELTRANE_STANDIN_EXE),
                       {QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(standin_.waitForStarted(5000));
        static const QRegularExpression listening(
            QStringLiteral("^veltrane-backend-standin listening http=(\\S+) ws=(\\S+)"));
        QRegularExpressionMatch match;
        QByteArray seen;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                while (standin_.canReadLine()) {
                    const QByteArray line = standin_.readLine();
                    seen += line;
                    match = listening.match(QString::fromUtf8(line));
                    if (match.hasMatch())
                        return true;
                }
                return false;
            },
            10000))
            << seen.toStdString();
        httpUrl_ = match.captured(1);
        wsUrl_ = match.captured(2);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VELTRANE_BACKEND_URL"), httpUrl_);
        env.insert(QStringLiteral("VELTRANE_API_URL"), httpUrl_);
        env.insert(QStringLiteral("VELTRANE_WEB_URL"), httpUrl_);
        env.insert(QStringLiteral("VELTRANE_WS_URL"), wsUrl_);
        env.insert(QStringLiteral("VELTRANE_NO_SELF_UPDATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("VELTRANE_LOCALE"), QStringLiteral("en"));
        env.insert(QStringLiteral("BROWSER"), testing_support::besideTestProgram(VELTRANE_STANDIN_BROWSER));
        return env;
    }

    void startTerminal()
    {
        terminal_.setProcessEnvironment(environment());
        terminal_.setProcessChannelMode(QProcess::MergedChannels);
        terminal_.start(testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
        ASSERT_TRUE(terminal_.waitForStarted(5000));
    }

    // Runs an X tool on the test display; its standard output, or nothing when it failed.
    std::optional<QByteArray> x11(const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(env);
        tool.start(program, arguments);
        if (!tool.waitForFinished(20000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput();
    }

    // True once the stand-in has answered a plain request, which it does after every
    // request it already held.
    bool backendAnswers()
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--fail"),
                                            QStringLiteral("--max-time"), QStringLiteral("30"),
                                            QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                            httpUrl_ + QStringLiteral("/api/panels/market-status")});
        return curl.waitForFinished(35000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }

    bool windowShown(const QString& title)
    {
        const auto ids = x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), title});
        return ids && !ids->trimmed().isEmpty();
    }

    QImage grab()
    {
        const QString file = path(QStringLiteral("screen-%1.png").arg(++grabs_));
        if (!x11(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}))
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    void quitTerminal()
    {
        ASSERT_TRUE(signalRunningInstance(path(QStringLiteral("run/veltrane-desktop-activate")), "quit\n", 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminal_.state() == QProcess::NotRunning; }, 30000))
            << terminal_.readAll().toStdString();
        EXPECT_EQ(terminal_.exitCode(), 0) << terminal_.readAll().toStdString();
    }

    // The opening layout: the chart's plot high in the left column, right of its study
    // legend and left of its price axis; the ladder across the centre.
    struct Painted {
        bool candles = false;
        bool price = false;
    };
    static Painted paintedAreas(const QImage& screen)
    {
        const int w = screen.width();
        const int h = screen.height();
        return {candlesDrawn(screen, QRect(w * 14 / 100, h * 16 / 100, w * 9 / 100, h * 32 / 100)),
                priceRowDrawn(screen, QRect(w * 27 / 100, h * 10 / 100, w * 46 / 100, h * 80 / 100))};
    }
    // Waits for both to be drawn; the last grab's findings either way.
    Painted waitForPaintedLayout(int timeoutMs)
    {
        Painted last;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const QImage screen = grab();
                if (screen.isNull())
                    return false;
                last = paintedAreas(screen);
                return last.candles && last.price;
            },
            timeoutMs));
        return last;
    }

    // The main window's size as the X server has it; empty when it cannot be read.
    QSize mainWindowSize()
    {
        const auto geometry = x11(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QLatin1String(kMainTitle), QStringLiteral("getwindowgeometry")});
        static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        const QRegularExpressionMatch match = size.match(geometry ? QString::fromUtf8(*geometry) : QString());
        return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
    }

    static constexpr char kGateTitle[] = "^Sign in to Veltrane$";
    static constexpr char kMainTitle[] = "^Veltrane Dorizar$";

    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/first-screen-XXXXXX")};
    QProcess xvfb_;
    QProcess standin_;
    QProcess terminal_;
    QString display_;
    QString httpUrl_;
    QString wsUrl_;
    int grabs_ = 0;
};

TEST_F(FirstScreenScenario, BrowserSignInLandsOnAPaintedOpeningLayoutThatComesBackSignedIn)
{
    startTerminal();
    const QString gate = QLatin1String(kGateTitle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(gate); }, kStartTimeoutMs))
        << "no sign-in gate\n" << logText().toStdString();

    // Click the gate's sign-in button, as a user does, once the start-up has settled.
    ASSERT_TRUE(waitForLog(QStringLiteral("clean boot: dirty-boot sentinel cleared"))) << logText().toStdString();
    std::optional<QPoint> button;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (button = signInButtonPoint(grab())).has_value(); }, 10000));
    ASSERT_TRUE(x11(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(button->x()),
                                                QString::number(button->y()), QStringLiteral("click"),
                                                QStringLiteral("1")}));
    ASSERT_TRUE(waitForLog(QStringLiteral("AuthManager: signed in via browser handoff"))) << logText().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !windowShown(gate); }, 10000)) << "the gate stayed after sign-in";

    const Painted painted = waitForPaintedLayout(30000);
    EXPECT_TRUE(painted.candles) << "no candles in the chart's plot; grabs in " << home_.path().toStdString();
    EXPECT_TRUE(painted.price) << "no price in the ladder's rows; grabs in " << home_.path().toStdString();
    const QSize window = mainWindowSize();
    EXPECT_EQ(window, kScreen) << "the main window is " << window.width() << "x" << window.height()
                               << ", not the whole screen";

    quitTerminal();
    {
        const QSettings settings(settingsFile(), QSettings::IniFormat);
        const QStringList open = settings.value(QStringLiteral("workspace/open_panels")).toStringList();
        const QStringList visible = settings.value(QStringLiteral("workspace/open_panels_visible")).toStringList();
        EXPECT_TRUE(open.contains(QStringLiteral("domV2"))) << open.join(u',').toStdString();
        EXPECT_TRUE(visible.contains(QStringLiteral("domV2"))) << visible.join(u',').toStdString();
        EXPECT_FALSE(settings.value(QStringLiteral("shell/dockState")).toByteArray().isEmpty());
    }

    // Second start: still signed in, no gate, the same layout painted again. The stand-in
    // answers one request at a time: what the first start left with it (a model download
    // the quit cut short) is answered before the second start is timed.
    ASSERT_TRUE(backendAnswers()) << "the stand-in did not answer after the first start";
    QElapsedTimer sinceStart;
    sinceStart.start();
    startTerminal();
    ASSERT_TRUE(waitForLog(QStringLiteral("AuthManager: Veltrane token loaded from keychain")))
        << logText().toStdString();
    const Painted again = waitForPaintedLayout(30000);
    const qint64 paintedAfterMs = sinceStart.elapsed();
    EXPECT_TRUE(again.candles) << "grabs in " << home_.path().toStdString();
    EXPECT_TRUE(again.price) << "grabs in " << home_.path().toStdString();
    EXPECT_FALSE(windowShown(gate));
    std::printf("first-screen: opening layout painted %lld ms after the process started (signed in)\n",
                static_cast<long long>(paintedAfterMs));
    quitTerminal();
}

} // namespace
} // namespace veltrane
