// The overlays on their own, painted on an image: each working order's badge as a target
// on its row (at the edge when its price is beyond the rows, on a free row beside another
// badge), the stale book's dimming by age, and the refusal banner only with a text.
#include "dom/DomOverlays.h"
#include "dom/DomPalette.h"
#include "dom/DomRowGrid.h"

#include "DomRowGridFixture.h"
#include "DomTestSupport.h"

#include <QImage>
#include <QPainter>

#include <optional>

namespace veltrane {
namespace {

constexpr int kOverlaysWidth = 600;
constexpr int kOverlaysHeight = 900;
constexpr int64_t kOverlaysNow = 1'000'000;

// What the overlays read, with a grid on the frame's rows.
struct DomOverlaysRig {
    DomOverlaysRig()
    {
        testing_support::domTestApp();
        grid = esRowGrid(layout.rows);
        grid.setRowGeometry(layout.rowsTop, layout.rowH);
        targets.bidColumn = QRectF(layout.bid.x, layout.rowsTop, layout.bid.w, layout.rows * layout.rowH);
        targets.askColumn = QRectF(layout.ask.x, layout.rowsTop, layout.ask.w, layout.rows * layout.rowH);
    }

    QImage paint(std::vector<DomOrderMarker>& markers, QColor ground = Qt::black) const
    {
        QImage image(kOverlaysWidth, kOverlaysHeight, QImage::Format_ARGB32);
        image.fill(ground);
        const DomOverlays::Inputs in{layout, grid,  detector, orders,        drag,        pointer, targets, symbol,
                                     now,    0,     lastBookMs, hasBook,      false,       0,       4500,    kOverlaysWidth,
                                     banner};
        QPainter painter(&image);
        DomOverlays::paint(painter, in, markers);
        return image;
    }

    DomFrameLayout layout = computeDomFrameLayout(kOverlaysWidth, kOverlaysHeight, {});
    DomRowGrid grid;
    DomFlowDetector detector;
    DomOrderMarks orders;
    DomOrderDrag drag;
    DomPointerState pointer;
    DomPressTargets targets;
    QString symbol = QStringLiteral("ES");
    int64_t now = kOverlaysNow;
    int64_t lastBookMs = kOverlaysNow;
    bool hasBook = true;
    QString banner;
};

PaperOrder overlaysOrder(uint64_t id, bool buy, double price, const char* kind = "LMT")
{
    PaperOrder order;
    order.id = id;
    order.symbol = QStringLiteral("ES");
    order.buy = buy;
    order.qty = 1;
    order.price = price;
    order.kind = QString::fromLatin1(kind);
    return order;
}

TEST(DomOverlaysTest, EachWorkingOrdersBadgeIsATargetOnItsRow)
{
    DomOverlaysRig rig;
    const double far = 4500.0 + 0.25 * (rig.layout.rows + 20);
    rig.orders.setWorkingOrders({overlaysOrder(1, true, 4499.0), overlaysOrder(2, true, 4499.0, "STP"),
                                 overlaysOrder(3, false, far), overlaysOrder(4, false, 4501.0)},
                                kOverlaysNow);
    std::vector<DomOrderMarker> markers{{QRectF(1, 1, 1, 1), 99}};
    rig.paint(markers);

    const auto badgeTop = [&](int row) { return double(rig.layout.rowsTop + float(row) * rig.layout.rowH + 1); };
    const int row = rig.grid.rowForPrice(4499.0);
    ASSERT_GE(row, 0);
    struct Expected {
        uint64_t id;
        double top;
    };
    // The second badge on a row takes the free row beside it, away from the middle; a price
    // beyond the top row marks the top edge.
    const int nudged = row < rig.layout.rows / 2 ? row - 1 : row + 1;
    const Expected expected[] = {
        {1, badgeTop(row)}, {2, badgeTop(nudged)}, {3, badgeTop(0)}, {4, badgeTop(rig.grid.rowForPrice(4501.0))}};
    ASSERT_EQ(markers.size(), std::size(expected)) << "the last frame's targets are replaced";
    for (size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(markers[i].orderId, expected[i].id) << i;
        EXPECT_DOUBLE_EQ(markers[i].rect.top(), expected[i].top) << "order " << expected[i].id;
        EXPECT_GT(markers[i].rect.width(), 0) << "order " << expected[i].id;
    }
    EXPECT_LT(markers[0].rect.right(), rig.layout.price.x) << "a buy badge keeps left of the prices";
    EXPECT_GT(markers[3].rect.left(), rig.layout.price.right()) << "a sell badge keeps right of them";
}

// The colour a shade over the ground comes out as.
QRgb overlaysShadeOver(QColor ground, uint32_t argb, int alpha)
{
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(ground);
    QPainter painter(&pixel);
    painter.fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(withAlpha(argb, alpha)));
    painter.end();
    return pixel.pixel(0, 0);
}

TEST(DomOverlaysTest, AStaleBookDarkensTheRowsWithAge)
{
    constexpr uint32_t kShade = 0xFF0A0A0C;
    struct Case {
        const char* name;
        int64_t ageMs;
        bool hasBook;
        std::optional<int> alpha; // none: the rows are left as they are
    };
    const Case cases[] = {
        {"a fresh book", 5000, true, std::nullopt},
        {"just stale", 5001, true, 0},
        {"halfway", 17500, true, 70},
        {"fully dark after 30 s", 30000, true, 140},
        {"and no darker later", 90000, true, 140},
        {"no book at all", 90000, false, std::nullopt},
    };
    for (const Case& c : cases) {
        DomOverlaysRig rig;
        rig.lastBookMs = kOverlaysNow - c.ageMs;
        rig.hasBook = c.hasBook;
        std::vector<DomOrderMarker> markers;
        const QImage image = rig.paint(markers, Qt::white);
        const QRgb pixel = image.pixel(kOverlaysWidth / 2, int(rig.layout.rowsTop + 2.5 * rig.layout.rowH));
        const QRgb expected = c.alpha ? overlaysShadeOver(Qt::white, kShade, *c.alpha) : QColor(Qt::white).rgb();
        EXPECT_EQ(pixel, expected) << c.name;
    }
}

TEST(DomOverlaysTest, TheRefusalBannerShowsOnlyWithAText)
{
    for (const bool refused : {true, false}) {
        DomOverlaysRig rig;
        rig.banner = refused ? QStringLiteral("Book too old to trade") : QString();
        std::vector<DomOrderMarker> markers;
        const QImage image = rig.paint(markers);
        const int y = int(rig.layout.rowsTop + 26 - 10);
        EXPECT_EQ(image.pixel(kOverlaysWidth / 2, y) == overlaysShadeOver(Qt::black, DomPalette::bannerBg, 216), refused)
            << refused;
    }
}

} // namespace
} // namespace veltrane
