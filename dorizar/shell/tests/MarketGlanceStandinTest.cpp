// The small always-on views of a started terminal against the backend stand-in: the
// quote tile opened from its add-panel slot takes the stream's books and the bar feed's
// history, the index ticker takes the stream's prints through the trade bus, and the
// feed strip follows the drained prints, the stream's round trips and the session clock.
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "panels/framework/AliveLayerWidget.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/framework/SymbolQuoteWindow.h"
#include "services/KeychainBackend.h"
#include "services/SessionToken.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellStatusStripState.h"
#include "ui/Fnv1a64.h"
#include "ui/SkiaText.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "ShellTestSupport.h"

#include <QDateTime>
#include <QPainter>
#include <QTimer>

#include <memory>
#include <vector>

namespace veltrane {
namespace {


constexpr int kGlanceWaitMs = 60000;

// Holds nothing: the terminal starts signed out.
class GlanceKeychain final : public KeychainBackend {
public:
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done({kKeychainEntryNotFound, QStringLiteral("not found"), {}}); });
    }
};

// Whether the render holds the text as the tile draws it, on the tile's background.
bool tileShowsText(const QImage& shot, const QString& text, float x, float baseline, float size, const QColor& colour)
{
    QImage reference(shot.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor background(0x0a, 0x0a, 0x0e);
    reference.fill(background);
    {
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        SkFont font;
        font.typeface = monoTypeface();
        font.size = size;
        const QByteArray utf8 = text.toUtf8();
        drawSkText(&painter, utf8.constData(), x, baseline, font, colour);
    }
    int glyphPixels = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int px = 0; px < shot.width(); ++px) {
            if (reference.pixel(px, y) == background.rgba())
                continue;
            ++glyphPixels;
            if (shot.pixel(px, y) != reference.pixel(px, y))
                return false;
        }
    }
    return glyphPixels > 0;
}

class MarketGlanceStandinTest : public testing_support::ShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        setKeychainBackend(&keychain);
        setSessionToken(QString());
        standin::StandinOptions options;
        options.printsPerSecond = 20;
        ASSERT_TRUE(startStandinForTerminal(options));
    }
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        ShellFixture::TearDown();
    }

    GlanceKeychain keychain;
    EngineHandle engine;
};

TEST_F(MarketGlanceStandinTest, QuoteTickerAndFeedStripFollowTheLiveStream)
{
    auto shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, false);
    ASSERT_TRUE(shell->streamClient);

    // The quote tile, as Add Panel opens it, on the bus symbol the stream's book follows.
    shell->onAddSymbolQuotePanel();
    SymbolQuoteWindow* tile = shell->marketDockState->symbolQuoteWindow;
    ASSERT_NE(tile, nullptr);
    ASSERT_EQ(tile->symbol, QStringLiteral("ES"));
    const uint64_t series = fnv1aHashUtf8(QStringLiteral("ES"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return tile->bid > 0 && tile->ask > tile->bid && !engine.getRecentBars(2, series).empty(); },
        kGlanceWaitMs))
        << "a book of the stream and the bar feed's history";

    tile->resize(360, 260);
    QImage shot(tile->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    tile->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const UiPalette& palette = uiPalette();
    const double last = engine.getRecentBars(2, series).back().close;
    EXPECT_TRUE(tileShowsText(shot, QString::asprintf("%.2f", last), 10.0f, 66.0f, 28.0f, palette.textPrimary))
        << "the last price of the bars";
    // Books keep coming, so the last one is seconds old at most: drawn fully opaque.
    const FeedState state = tile->feedStatusAt(depthClockMs()).state;
    EXPECT_TRUE(state == FeedState::Live || state == FeedState::Degraded);
    EXPECT_TRUE(tileShowsText(shot, QString::asprintf("%.2f", tile->bid), 34.0f, 106.0f, 13.0f, palette.positive))
        << "the book's best bid";

    // The ticker's live price of ES comes from the stream's prints.
    IndexMarqueeWidget* ticker = shell->stripState->indexMarquee;
    ASSERT_NE(ticker, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticker->livePrice.value(QStringLiteral("ES")) > 0; }, kGlanceWaitMs));
    const IndexMarqueeWidget::Cell cell = ticker->cellFor(QStringLiteral("ES"), QDateTime::currentMSecsSinceEpoch());
    EXPECT_TRUE(cell.hasData);
    EXPECT_DOUBLE_EQ(cell.last, ticker->livePrice.value(QStringLiteral("ES")));

    // The feed strip: the rate of the drained prints, the stream's round trip, the session.
    AliveLayerWidget* strip = shell->aliveLayer;
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->targetLevel > 0 && strip->level > 0; }, kGlanceWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->rttMs >= 0; }, kGlanceWaitMs)) << "a measured round trip";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->phase.isEmpty(); }, kGlanceWaitMs)) << "the session clock ticked";
    EXPECT_TRUE(QStringList({"CLOSED", "PRE", "RTH AM", "LUNCH", "RTH PM", "LAST HOUR", "POST", "GLOBEX"})
                    .contains(strip->phase))
        << strip->phase.toStdString();
    shell.reset();
}

} // namespace
} // namespace veltrane
