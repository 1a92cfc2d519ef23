// A new user's first screen, on a real X server: the terminal in a home of its own, the
// backend stand-in on loopback, the browser sign-in through BROWSER, then the opening
// layout checked from a grab of the screen, a quit, and a second start that is still
// signed in and brings the same workspace back.
//
// The screen is read straight from the X server, and only the parts the checks look at:
// a grab is then a few milliseconds, so the time printed is the start's and not the
// grabbing tool's.

#include "app/ActivationChannel.h"
#include "dom/DomPalette.h"
#include "ui/ChartTheme.h"
#include "ui/PhraseTables.h"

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

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

constexpr int kStartTimeoutMs = 60000;
// The layout paints once the stand-in has answered its history; a loaded machine takes its time.
constexpr int kPaintedTimeoutMs = 60000;
constexpr QSize kScreen{1920, 1080};

// Filled 2 x 2 blocks of `colour` in `region`, at every pixel: candle bodies are blocks, text
// and one-pixel lines of the same colour are not. A body two pixels wide lands on odd columns
// as often as on even ones, so the blocks are not read on a grid.
int solidBlocks(const QImage& image, const QRect& region, QRgb colour)
{
    const QRect r = region.intersected(image.rect().adjusted(0, 0, -1, -1));
    int blocks = 0;
    for (int y = r.top(); y < r.bottom(); ++y) {
        for (int x = r.left(); x < r.right(); ++x) {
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
            // A level line of a pixel or two may cross the row (a VWAP or POC at the
            // current price); the block goes on below it.
            constexpr int kMaxCrossingLine = 2;
            const auto nextLightLine = [&](int from) {
                for (int line = from + 1; line <= std::min(from + 1 + kMaxCrossingLine, r.bottom()); ++line) {
                    if (lightLine(line))
                        return line;
                }
                return -1;
            };
            int bottom = y;
            for (int next = nextLightLine(bottom); next >= 0; next = nextLightLine(bottom))
                bottom = next;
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

// Reads parts of an X server's root window into images, over a connection of its own.
class XScreenReader {
public:
    explicit XScreenReader(const QString& display)
        : connection_(xcb_connect(display.toLatin1().constData(), nullptr), &xcb_disconnect)
    {
        if (xcb_connection_has_error(connection_.get()))
            return;
        const xcb_setup_t* setup = xcb_get_setup(connection_.get());
        screen_ = xcb_setup_roots_iterator(setup).data;
        // The images are read as 32-bit pixels of 8-bit red, green and blue, the lowest
        // byte first: what Xvfb's 24-bit screens hand out.
        little32_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST && screen_ && screen_->root_depth == 24;
        bool found = false;
        for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format))
            found = found || (format.data->depth == 24 && format.data->bits_per_pixel == 32);
        little32_ = little32_ && found;
    }

    bool usable() const { return screen_ && little32_; }
    QSize size() const { return screen_ ? QSize(screen_->width_in_pixels, screen_->height_in_pixels) : QSize(); }

    // The screen's pixels in `area`; a null image when the server did not answer.
    QImage grab(const QRect& area) const
    {
        if (!usable() || area.isEmpty())
            return {};
        xcb_generic_error_t* error = nullptr;
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection_.get(),
                                xcb_get_image(connection_.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                                              static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                                              static_cast<uint16_t>(area.width()),
                                              static_cast<uint16_t>(area.height()), ~0u),
                                &error),
            &std::free);
        std::free(error);
        const qsizetype bytes = qsizetype(area.width()) * area.height() * 4;
        if (!reply || xcb_get_image_data_length(reply.get()) < bytes)
            return {};
        QImage image(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            std::memcpy(image.scanLine(y), xcb_get_image_data(reply.get()) + qsizetype(y) * area.width() * 4,
                        std::size_t(area.width()) * 4);
        return image;
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection_;
    xcb_screen_t* screen_ = nullptr;
    bool little32_ = false;
};

class FirstScreenScenario : public ::testing::Test {
protected:
    FirstScreenScenario() { testing_support::testApp(); }

    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "curl"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/setup installs it)";
        }
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("run"))));
        ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("run")),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        startDisplay();
        screen_ = std::make_unique<XScreenReader>(display_);
        ASSERT_TRUE(screen_->usable()) << "the test display " << display_.toStdString() << " cannot be read";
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
        // A failure's message names the grabs and the log in the home: they stay for it.
        if (HasFailure())
            home_.setAutoRemove(false);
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
        // English unless a run per language asks for another (scripts/i18n-misses); a miss
        // file set for this test (VELTRANE_I18N_MISSES) passes on to the terminal.
        env.insert(QStringLiteral("VELTRANE_LOCALE"), locale());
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

    // True once the stand-in has answered a plain request. Its market answers share a few
    // reply threads, so this says that what it already held no longer takes them all, not
    // that every earlier request has been answered.
    bool backendAnswers()
    {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("--silent"), QStringLiteral("--fail"),
                                            QStringLiteral("--max-time"), QStringLiteral("30"),
                                            QStringLiteral("--output"), QStringLiteral("/dev/null"),
                                            httpUrl_ + QStringLiteral("/api/panels/market-status")});
        return curl.waitForFinished(35000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    }

    // The whole-name pattern xdotool finds a window by, in the language the terminal runs in:
    // a translated gate keeps its translated title.
    static QString shownTitlePattern(const char* english)
    {
        const PhraseTable* table = phraseTable(locale());
        const QString title = QString::fromUtf8(english);
        const QString shown = table ? table->value(title, title) : title;
        QString pattern = QStringLiteral("^");
        for (const QChar c : shown) {
            if (QStringView(u".^$*+?()[]{}|\\").contains(c))
                pattern += QLatin1Char('\\');
            pattern += c;
        }
        return pattern + QLatin1Char('$');
    }

    bool windowShown(const QString& title)
    {
        const auto ids = x11(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), title});
        return ids && !ids->trimmed().isEmpty();
    }

    // The whole screen, kept beside the home's files for a failure's message.
    QImage grab()
    {
        const QImage screen = screen_->grab(QRect(QPoint(0, 0), screen_->size()));
        if (!screen.isNull())
            screen.save(path(QStringLiteral("screen-%1.png").arg(++grabs_)));
        return screen;
    }

    void quitTerminal()
    {
        ASSERT_TRUE(signalRunningInstance(path(QStringLiteral("run/veltrane-desktop-activate")), "quit\n", 2000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminal_.state() == QProcess::NotRunning; }, 30000))
            << terminal_.readAll().toStdString();
        EXPECT_EQ(terminal_.exitCode(), 0) << terminal_.readAll().toStdString();
    }

    // A first start: the gate shown, its sign-in button clicked as a user does once the
    // start-up has settled, the browser's hand-off taken and the gate gone.
    void startAndSignIn()
    {
        startTerminal();
        if (HasFatalFailure())
            return;
        const QString gate = shownTitlePattern(kGateTitle);
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(gate); }, kStartTimeoutMs))
            << "no sign-in gate\n" << logText().toStdString();
        ASSERT_TRUE(waitForLog(QStringLiteral("clean boot: dirty-boot sentinel cleared"))) << logText().toStdString();
        std::optional<QPoint> button;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (button = signInButtonPoint(grab())).has_value(); }, 10000));
        ASSERT_TRUE(x11(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(button->x()),
                                                    QString::number(button->y()), QStringLiteral("click"),
                                                    QStringLiteral("1")}));
        ASSERT_TRUE(waitForLog(QStringLiteral("AuthManager: signed in via browser handoff")))
            << logText().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !windowShown(gate); }, 10000)) << "the gate stayed after sign-in";
    }

    // Keys typed into the shown window whose name matches `title`, given the focus first (no
    // window manager runs to give it).
    // The search waits for the window (--sync): on a loaded machine a window just painted
    // can still miss its title or its mapped state for a moment, and a search that finds
    // nothing sends no keys.
    bool typeKeys(const QString& title, const QString& keys)
    {
        return x11(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--limit"), QStringLiteral("1"), QStringLiteral("--name"), title,
                    QStringLiteral("windowfocus"),
                    QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys})
            .has_value();
    }

    // The opening layout: the chart's plot high in the left column, right of its study
    // legend and left of its price axis; the ladder across the centre.
    static QRect chartPlotArea(const QSize& screen)
    {
        return {screen.width() * 14 / 100, screen.height() * 16 / 100, screen.width() * 9 / 100,
                screen.height() * 32 / 100};
    }
    static QRect ladderArea(const QSize& screen)
    {
        return {screen.width() * 27 / 100, screen.height() * 10 / 100, screen.width() * 46 / 100,
                screen.height() * 80 / 100};
    }
    struct Painted {
        bool candles = false;
        bool price = false;
        // Since the timer the caller gave started, when the last grab had been read.
        qint64 grabbedAtMs = -1;
    };
    // Waits for both to be drawn; the last grab's findings either way. Each look reads the
    // two areas from the server; the painted time is when both had been read, before they
    // are examined.
    Painted waitForPaintedLayout(int timeoutMs, const QElapsedTimer& clock)
    {
        Painted last;
        const QSize size = screen_->size();
        const QRect chart = chartPlotArea(size);
        const QRect ladder = ladderArea(size);
        QImage chartImage;
        QImage ladderImage;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                chartImage = screen_->grab(chart);
                ladderImage = screen_->grab(ladder);
                if (chartImage.isNull() || ladderImage.isNull())
                    return false;
                last.grabbedAtMs = clock.elapsed();
                last.candles = candlesDrawn(chartImage, chartImage.rect());
                last.price = priceRowDrawn(ladderImage, ladderImage.rect());
                return layoutUp(last);
            },
            timeoutMs));
        // The last look's areas, for a failure's message.
        chartImage.save(path(QStringLiteral("chart-%1.png").arg(++grabs_)));
        ladderImage.save(path(QStringLiteral("ladder-%1.png").arg(grabs_)));
        return last;
    }

    // A first start signed in, and the opening layout it paints, timed from the sign-in.
    Painted signInToThePaintedLayout()
    {
        startAndSignIn();
        if (HasFatalFailure())
            return {};
        QElapsedTimer sinceSignIn;
        sinceSignIn.start();
        return waitForPaintedLayout(kPaintedTimeoutMs, sinceSignIn);
    }

    // The main window's size as the X server has it; empty when it cannot be read. Every
    // untitled top-level (a toast, a popup) carries the application's name too, and one that
    // closes during the search fails it: the largest of the shown windows is the main one.
    QSize mainWindowSize()
    {
        const auto geometry = x11(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                   QLatin1String(kMainTitle), QStringLiteral("getwindowgeometry"), QStringLiteral("%@")});
        static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        QSize largest;
        auto matches = size.globalMatch(geometry ? QString::fromUtf8(*geometry) : QString());
        while (matches.hasNext()) {
            const QRegularExpressionMatch match = matches.next();
            const QSize found(match.captured(1).toInt(), match.captured(2).toInt());
            if (!largest.isValid() || found.width() * found.height() > largest.width() * largest.height())
                largest = found;
        }
        return largest;
    }
    // The main window's size once a read succeeds and matches, or the last one read.
    QSize mainWindowSizeSettled(const QSize& expected)
    {
        QSize window;
        static_cast<void>(QTest::qWaitFor([&] { return (window = mainWindowSize()) == expected; }, 10000));
        return window;
    }

    static QString locale() { return qEnvironmentVariable("VELTRANE_FIRST_SCREEN_LOCALE", QStringLiteral("en")); }
    // A run that records another language's misses needs the layout up, not its candles:
    // the English run holds the painting to account, and a language whose longer texts
    // cover the sampled plot (the trend card in Arabic) is a question of fit of its own.
    static bool recordingMisses() { return qEnvironmentVariableIsSet("VELTRANE_I18N_MISSES"); }
    static bool layoutUp(const Painted& painted) { return painted.price && (painted.candles || recordingMisses()); }

    static constexpr char kGateTitle[] = "Sign in to Veltrane";
    static constexpr char kMainTitle[] = "^Veltrane Dorizar$";

    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/first-screen-XXXXXX")};
    QProcess xvfb_;
    QProcess standin_;
    QProcess terminal_;
    QString display_;
    QString httpUrl_;
    QString wsUrl_;
    std::unique_ptr<XScreenReader> screen_;
    int grabs_ = 0;
};

// The ladder's price row as the scenario reads it, on drawn rows: a dark ladder with one
// light row of `height` lines holding dark digits, crossed by a level line when asked.
struct PriceRowCase {
    const char* name;
    int height;
    int crossingLines; // an orange level line this many pixels high through the middle
    bool digits;
    bool expected;
};

class FirstScreenPriceRow : public ::testing::TestWithParam<PriceRowCase> {};

TEST_P(FirstScreenPriceRow, FindsTheCurrentPriceRowOnlyWhereItIsDrawn)
{
    const PriceRowCase& row = GetParam();
    QImage ladder(400, 200, QImage::Format_RGB32);
    ladder.fill(QColor(0x0e, 0x0e, 0x13));
    const int top = 90;
    for (int y = top; y < top + row.height; ++y) {
        for (int x = 100; x < 300; ++x)
            ladder.setPixel(x, y, QRgb(DomPalette::currentPriceBg));
    }
    const int middle = top + row.height / 2;
    for (int y = middle; y < middle + row.crossingLines; ++y) {
        for (int x = 0; x < ladder.width(); ++x)
            ladder.setPixel(x, y, QColor(0xff, 0x8a, 0x00).rgb());
    }
    if (row.digits) {
        for (int x = 180; x < 220; x += 3) {
            for (int y = top + 2; y < top + row.height - 2; y += 2)
                ladder.setPixel(x, y, QColor(0x10, 0x10, 0x10).rgb());
        }
    }
    EXPECT_EQ(priceRowDrawn(ladder, ladder.rect()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, FirstScreenPriceRow,
                         ::testing::Values(PriceRowCase{"plain", 13, 0, true, true},
                                           PriceRowCase{"crossedByAOnePixelLine", 13, 1, true, true},
                                           PriceRowCase{"crossedByATwoPixelLine", 13, 2, true, true},
                                           PriceRowCase{"splitByABand", 13, 4, true, false},
                                           PriceRowCase{"withoutDigits", 13, 0, false, false},
                                           PriceRowCase{"tooLowForARow", 6, 0, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The chart's candles as the scenario reads them: a dark plot with a row of bodies of both
// colours, `width` pixels wide, beginning on column `firstColumn`.
struct CandleRowCase {
    const char* name;
    int width;
    int firstColumn;
    bool expected;
};

class FirstScreenCandles : public ::testing::TestWithParam<CandleRowCase> {};

TEST_P(FirstScreenCandles, FindsCandleBodiesOnlyWhereTheyAreDrawn)
{
    const CandleRowCase& row = GetParam();
    const ChartTheme& theme = defaultChartTheme();
    QImage plot(200, 100, QImage::Format_RGB32);
    plot.fill(QColor(0x09, 0x09, 0x0a));
    // Twelve bodies, six of each colour, four pixels apart: each a few ticks tall.
    for (int candle = 0; candle < 12; ++candle) {
        const QRgb colour = QRgb(candle % 2 ? theme.down : theme.up);
        const int left = row.firstColumn + candle * (row.width + 4);
        for (int y = 40; y < 50; ++y) {
            for (int x = left; x < left + row.width; ++x)
                plot.setPixel(x, y, colour);
        }
    }
    EXPECT_EQ(candlesDrawn(plot, plot.rect()), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Bodies, FirstScreenCandles,
                         ::testing::Values(CandleRowCase{"twoWideOnEvenColumns", 2, 10, true},
                                           CandleRowCase{"twoWideOnOddColumns", 2, 11, true},
                                           CandleRowCase{"wide", 5, 11, true},
                                           CandleRowCase{"oneWideLines", 1, 11, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstScreenScenario, BrowserSignInLandsOnAPaintedOpeningLayoutThatComesBackSignedIn)
{
    const QString gate = shownTitlePattern(kGateTitle);
    const Painted painted = signInToThePaintedLayout();
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(painted.candles || recordingMisses())
        << "no candles in the chart's plot; grabs in " << home_.path().toStdString();
    EXPECT_TRUE(painted.price) << "no price in the ladder's rows; grabs in " << home_.path().toStdString();
    const QSize window = mainWindowSizeSettled(kScreen);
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

    // Second start: still signed in, no gate, the same layout painted again. What the first
    // start left with the stand-in (a model download the quit cut short) no longer holds
    // all its reply threads when the second start is timed.
    ASSERT_TRUE(backendAnswers()) << "the stand-in did not answer after the first start";
    QElapsedTimer sinceStart;
    sinceStart.start();
    startTerminal();
    ASSERT_TRUE(waitForLog(QStringLiteral("AuthManager: Veltrane token loaded from keychain")))
        << logText().toStdString();
    const Painted again = waitForPaintedLayout(kPaintedTimeoutMs, sinceStart);
    const qint64 paintedAfterMs = again.grabbedAtMs;
    EXPECT_TRUE(again.candles || recordingMisses()) << "grabs in " << home_.path().toStdString();
    EXPECT_TRUE(again.price) << "grabs in " << home_.path().toStdString();
    EXPECT_FALSE(windowShown(gate));
    std::printf("first-screen: opening layout painted %lld ms after the process started (signed in)\n",
                static_cast<long long>(paintedAfterMs));
    quitTerminal();
}

// The windows a trader opens first, by their keys, on the painted layout: Preferences (a
// dialog of its own, closed again with Escape), the order ticket (a dock of the opening
// layout already, raised) and the journal board (a dock kept in the workspace). A run per
// language (scripts/i18n-misses) records what they show untranslated.
TEST_F(FirstScreenScenario, TheWindowsATraderOpensFirstOpenByTheirKeys)
{
    const Painted painted = signInToThePaintedLayout();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(layoutUp(painted)) << "grabs in " << home_.path().toStdString();
    const QString main = QString::fromLatin1(kMainTitle);

    const QString preferences = shownTitlePattern("Preferences");
    ASSERT_TRUE(typeKeys(main, QStringLiteral("ctrl+comma")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return windowShown(preferences); }, 20000))
        << "Ctrl+, opened no Preferences\n" << logText().toStdString();
    // A dialog just mapped may not take the focus yet: Escape again until it closes.
    const auto closedByEscape = [&] {
        if (!windowShown(preferences))
            return true;
        static_cast<void>(typeKeys(preferences, QStringLiteral("Escape")));
        return false;
    };
    ASSERT_TRUE(QTest::qWaitFor(closedByEscape, 20000)) << "Escape left Preferences open";

    ASSERT_TRUE(typeKeys(main, QStringLiteral("ctrl+alt+j")));
    ASSERT_TRUE(typeKeys(main, QStringLiteral("ctrl+shift+o")));
    // The keys are on the terminal's display connection before the quit that its
    // activation channel takes after them.
    quitTerminal();
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    const QStringList visible = settings.value(QStringLiteral("workspace/open_panels_visible")).toStringList();
    EXPECT_TRUE(visible.contains(QStringLiteral("journal"))) << "Ctrl+Alt+J: " << visible.join(u',').toStdString();
}

} // namespace
} // namespace veltrane
