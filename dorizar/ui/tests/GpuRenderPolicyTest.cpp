/*
 * Checks how graphics hardware is detected and how the choice between GL and raster follows from
 * it. FakeDrmTree turns FakeCard rows into a folder shaped like /sys/class/drm, and its root is
 * handed to detection, the capability report or the policy in place of the real one. Guard reasons
 * are tested on their own from a hand-built environment and platform name; they reach
 * makeGpuRenderPolicy as an optional that overrides detection when set. Two tests look at the real
 * process instead, which runs on the offscreen platform.
 */
#include "ui/GpuCaps.h"
#include "ui/GpuRenderPolicy.h"

#include "GpuTestSupport.h"
#include "StyleTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <utility>

namespace veltrane {
namespace {

// One entry of the fake tree. `device` is used only when `vendor` is set, `driver` is needed for
// each card, and `vramTotal` is a byte count as text, or null for no memory file.
struct FakeCard {
    const char* name;   // "card0", or a connector such as "card0-HDMI-A-1"
    const char* vendor; // "0x8086"; null: no PCI ids (a platform device)
    const char* device;
    const char* driver;
    bool renderNode;
    const char* vramTotal = nullptr;
};

// A /sys/class/drm look-alike: card folders whose device holds the ids, the driver link,
// the render node and the amdgpu memory file.
class FakeDrmTree {
public:
    explicit FakeDrmTree(std::initializer_list<FakeCard> cards)
    {
        // Created even for an empty list, so that a folder without cards and a missing folder
        // remain two different cases.
        QDir(dir_.path()).mkpath(QStringLiteral("drm"));
        for (const FakeCard& card : cards)
            add(card);
    }

    QString root() const { return dir_.path() + QStringLiteral("/drm"); }
    QString missingRoot() const { return dir_.path() + QStringLiteral("/no-drm-here"); }

private:
    // Returns void because ASSERT_TRUE leaves the function with a plain return, which a
    // constructor does not allow. A failure ends only this card's setup; the constructor goes on
    // with the next one.
    void add(const FakeCard& card)
    {
        const QString device = root() + QLatin1Char('/') + QLatin1String(card.name) + QStringLiteral("/device");
        ASSERT_TRUE(QDir().mkpath(device));
        if (card.vendor) {
            write(device + QStringLiteral("/vendor"), card.vendor);
            write(device + QStringLiteral("/device"), card.device);
        }
        // The driver's name exists only as the last part of the link target, for example "i915".
        // The target lies outside root(), so it cannot be taken for a card, and mkpath accepts an
        // existing folder, so two nvidia entries can share one.
        const QString driver = dir_.path() + QStringLiteral("/drivers/") + QLatin1String(card.driver);
        ASSERT_TRUE(QDir().mkpath(driver));
        ASSERT_TRUE(QFile::link(driver, device + QStringLiteral("/driver")));
        if (card.renderNode) {
            // The same node name serves all cards, because each one has its own device folder.
            ASSERT_TRUE(QDir().mkpath(device + QStringLiteral("/drm/renderD128")));
        }
        if (card.vramTotal)
            write(device + QStringLiteral("/mem_info_vram_total"), card.vramTotal);
    }

    static void write(const QString& path, const char* text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(text) + '\n');
    }

    QTemporaryDir dir_;
};

const FakeCard kIntel{"card0", "0x8086", "0x9bc4", "i915", true};
// Without PCI ids there is no vendor or device to show, so the adapter is expected under its
// driver's name.
const FakeCard kSimpleDrm{"card0", nullptr, nullptr, "simple-framebuffer", false};

constexpr auto kIntelAdapter = "Intel [8086:9bc4]";

// The initializer_list only refers to its cards. They live as long as the `cases` table that is
// initialised with them in braces, so a row must not be copied out to outlive that table.
struct DetectionCase {
    const char* name;
    std::initializer_list<FakeCard> cards;
    bool missingFolder;
    GpuCaps expected;
};

// Expected result for a usable card. `vram` stays 0 for a card without a memory file.
GpuCaps hardware(const QString& adapter, const QString& driver, quint64 vram = 0)
{
    GpuCaps caps;
    caps.hardwareGpu = true;
    caps.adapter = adapter;
    caps.backend = QStringLiteral("gl");
    caps.reason = QStringLiteral("hardware D3D11 FL11_0 device created on \"%1\"").arg(adapter);
    caps.vramBytes = vram;
    caps.driverVersion = driver;
    return caps;
}

// Expected result when cards exist but none can be used: the adapter is named in the reason, while
// the other fields, the driver version among them, keep their defaults.
GpuCaps no3d(const QString& adapter)
{
    GpuCaps caps;
    caps.adapter = adapter;
    caps.reason = QStringLiteral("only software / no-3D adapters present (\"%1\")").arg(adapter);
    return caps;
}

void expectCaps(const GpuCaps& actual, const GpuCaps& expected)
{
    EXPECT_EQ(actual.hardwareGpu, expected.hardwareGpu);
    EXPECT_EQ(actual.adapter, expected.adapter);
    EXPECT_EQ(actual.backend, expected.backend);
    EXPECT_EQ(actual.reason, expected.reason);
    EXPECT_EQ(actual.vramBytes, expected.vramBytes);
    EXPECT_EQ(actual.driverVersion, expected.driverVersion);
}

TEST(GpuCapsTest, DetectionPicksTheFirstCardThatCanRender3d)
{
    // The ordering row has card2 and card10 both usable: sorted as text, card10 would come first
    // and NVIDIA would win, but numeric order gives Intel. The connector card0-HDMI-A-1 would win
    // as well if it counted as a card. The Microsoft, vgem and vkms entries have render nodes, so
    // the node alone does not qualify a card.
    const DetectionCase cases[] = {
        {"no DRM folder at all", {}, true, GpuCaps{}},
        {"DRM folder without cards", {}, false, GpuCaps{}},
        {"one Intel card with a render node", {kIntel}, false, hardware(kIntelAdapter, QStringLiteral("i915"))},
        {"only a boot framebuffer without render node",
         {kSimpleDrm},
         false,
         no3d(QStringLiteral("simple-framebuffer"))},
        {"Microsoft basic render adapter is never tried",
         {{"card0", "0x1414", "0x008e", "hyperv_drm", true}},
         false,
         no3d(QStringLiteral("Microsoft [1414:008e]"))},
        {"virtual vgem is skipped, AMD with its video memory is taken",
         {{"card0", nullptr, nullptr, "vgem", true}, {"card1", "0x1002", "0x73bf", "amdgpu", true, "17163091968"}},
         false,
         hardware(QStringLiteral("AMD [1002:73bf]"), QStringLiteral("amdgpu"), 17163091968ull)},
        {"cards in numeric order and connectors are not cards",
         {kSimpleDrm,
          {"card0-HDMI-A-1", "0x10de", "0x2484", "nvidia", true},
          {"card10", "0x10de", "0x2484", "nvidia", true},
          {"card2", "0x8086", "0x9bc4", "i915", true}},
         false,
         hardware(kIntelAdapter, QStringLiteral("i915"))},
        {"the first no-3D adapter is the one named",
         {{"card0", "0x1a03", "0x2000", "ast", false}, {"card1", nullptr, nullptr, "vkms", true}},
         false,
         no3d(QStringLiteral("GPU [1a03:2000]"))},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeDrmTree tree(c.cards);
        expectCaps(detectGpuCapabilities(c.missingFolder ? tree.missingRoot() : tree.root()), c.expected);
    }
}

// The return value tells whether a hardware GPU was found. The memory is shown in units of 1048576
// bytes, so 17163091968 becomes 16368 MB.
TEST(GpuCapsTest, CapabilityReportNamesThePathTheWorldMapTakes)
{
    const FakeDrmTree amd({{"card0", "0x1002", "0x73bf", "amdgpu", true, "17163091968"}});
    QString report;
    EXPECT_TRUE(printGpuCapabilityReport(report, amd.root()));
    EXPECT_EQ(report, QStringLiteral("=== Veltrane GPU capability probe ===\n"
                                     "hardwareGpu : YES\n"
                                     "backend     : gl\n"
                                     "adapter     : AMD [1002:73bf]\n"
                                     "vram        : 16368 MB\n"
                                     "reason      : hardware D3D11 FL11_0 device created on \"AMD [1002:73bf]\"\n"
                                     "verdict     : world map should render via GPU (Skia Ganesh GL) "
                                     "with raster fallback\n"));

    const FakeDrmTree empty({});
    // `report` still holds the first text, so the exact comparison below also shows that a call
    // replaces it and does not append.
    EXPECT_FALSE(printGpuCapabilityReport(report, empty.root()));
    EXPECT_EQ(report, QStringLiteral("=== Veltrane GPU capability probe ===\n"
                                     "hardwareGpu : no\n"
                                     "backend     : raster\n"
                                     "adapter     : (none)\n"
                                     "vram        : 0 MB\n"
                                     "reason      : no hardware GPU detected\n"
                                     "verdict     : world map should render via CPU raster only (no GPU path) "
                                     "\u2014 SAFE on this box\n"));
}

// Variables and platform name go in, and the reason of the first guard that applies comes out;
// nullopt means that no guard holds.
struct GuardCase {
    const char* name;
    std::initializer_list<std::pair<const char*, const char*>> environment;
    const char* platformName;
    std::optional<QString> expected;
};

TEST(GpuRenderPolicyTest, RasterGuardsApplyInOrder)
{
    const QString killSwitch = QStringLiteral("VELTRANE_FORCE_RASTER=1 kill-switch");
    const QString offscreen = QStringLiteral("offscreen Qt platform (render harness)");
    // The rows that set two guards at once fix the order: kill-switch, then offscreen, then
    // harness variable. The kill-switch counts by being present, so "" and "0" trigger it too. The
    // offscreen request is matched regardless of case and with options after the colon, while
    // harness names need the exact VELTRANE_ start and SHOT end.
    const GuardCase cases[] = {
        {"nothing set on a desktop platform", {{"QT_QPA_PLATFORM", "xcb"}}, "xcb", std::nullopt},
        {"kill-switch with an empty value", {{"VELTRANE_FORCE_RASTER", ""}}, "xcb", killSwitch},
        {"kill-switch beats the offscreen platform", {{"VELTRANE_FORCE_RASTER", "0"}}, "offscreen", killSwitch},
        {"offscreen asked for in any case", {{"QT_QPA_PLATFORM", "Offscreen:fontengine=freetype"}}, "", offscreen},
        {"offscreen platform of the application", {}, "offscreen", offscreen},
        {"offscreen beats a harness variable", {{"VELTRANE_CHARTV3SHOT", "x.png"}}, "offscreen", offscreen},
        {"screenshot harness variable", {{"VELTRANE_CHARTV3SHOT", "x.png"}}, "xcb",
         QStringLiteral("VELTRANE_CHARTV3SHOT harness env set")},
        {"harness names are case-sensitive",
         {{"VELTRANE_chartshot", "1"}, {"veltrane_SHOT", "1"}},
         "xcb",
         std::nullopt},
        {"a name must end with SHOT", {{"VELTRANE_SHOTS", "1"}, {"VELTRANE_SELFTEST", "1"}}, "xcb", std::nullopt},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty and not as a copy of the process environment, so variables set on the host
        // cannot trigger a guard.
        QProcessEnvironment environment;
        for (const auto& [name, value] : c.environment)
            environment.insert(QLatin1String(name), QLatin1String(value));
        EXPECT_EQ(rasterGuardReason(environment, QLatin1String(c.platformName)), c.expected);
    }
}

TEST(GpuRenderPolicyTest, ThisTestProcessIsGuardedByItsOffscreenPlatform)
{
    test::styleTestApp();
    // The kill-switch ranks above the offscreen platform, so a value inherited from the shell
    // would change the reason expected below.
    const testing_support::ScopedEnv force("VELTRANE_FORCE_RASTER", std::nullopt);
    QString reason;
    EXPECT_TRUE(rasterGuard(&reason));
    EXPECT_EQ(reason, QStringLiteral("offscreen Qt platform (render harness)"));
    // The reason is optional for the caller; the answer must be the same without it.
    EXPECT_TRUE(rasterGuard());
}

struct PolicyCase {
    const char* name;
    std::optional<QString> guard;
    std::initializer_list<FakeCard> cards;
    bool glCandidate;
    const char* adapter;
    const char* summary;
};

// The first row has a usable Intel card and a guard. Its empty adapter shows that the guard
// replaces the detection result as a whole and not only the final choice.
TEST(GpuRenderPolicyTest, PolicyFollowsTheGuardElseTheDetectionAndLogsItsSummary)
{
    test::styleTestApp();
    const PolicyCase cases[] = {
        {"kill-switch forces raster over a real GPU",
         QStringLiteral("VELTRANE_FORCE_RASTER=1 kill-switch"),
         {kIntel},
         false,
         "",
         "raster (guard: VELTRANE_FORCE_RASTER=1 kill-switch)"},
        {"hardware GPU is a GL candidate",
         std::nullopt,
         {kIntel},
         true,
         kIntelAdapter,
         "gl candidate (hardware D3D11 FL11_0 device created on \"Intel [8086:9bc4]\")"},
        {"no card stays raster", std::nullopt, {}, false, "", "raster (no hardware GPU detected)"},
    };
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Opened before the policy is made, since making it writes the summary line. Each row gets
        // its own fresh file, so a line from an earlier row cannot satisfy the check.
        const test::ScopedTestLog log;
        const FakeDrmTree tree(c.cards);
        const GpuRenderPolicy policy = makeGpuRenderPolicy(c.guard, tree.root());
        EXPECT_EQ(policy.glCandidate, c.glCandidate);
        // In these rows the two flags agree: a guard clears hardwareGpu as well, even with a real
        // card in the tree.
        EXPECT_EQ(policy.hardwareGpu, c.glCandidate);
        EXPECT_EQ(policy.backend, QLatin1String(c.glCandidate ? "gl" : "raster"));
        EXPECT_EQ(policy.adapter, QLatin1String(c.adapter));
        EXPECT_EQ(policy.summary, QString::fromUtf8(c.summary));
        EXPECT_TRUE(log.has(std::string("gpu policy: ") + c.summary));
    }
}

TEST(GpuRenderPolicyTest, ProcessPolicyIsComputedOnce)
{
    test::styleTestApp();
    const GpuRenderPolicy& first = gpuRenderPolicy();
    // Equal addresses mean that both calls return the same object and not two equal ones.
    EXPECT_EQ(&first, &gpuRenderPolicy());
    EXPECT_FALSE(first.glCandidate); // the test platform is offscreen
    // Only the start is compared, because the reason after it depends on the environment the tests
    // were started in.
    EXPECT_TRUE(first.summary.startsWith(QLatin1String("raster (guard: ")));
}

} // namespace
} // namespace veltrane
