/*
 * Runs a table of renderer names through isSoftwareRenderer and checks which ones count as drawing
 * in software.
 */
#include "ui/GpuGl.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

struct RendererCase {
    const char* renderer;
    bool software;
};

TEST(GpuGlTest, SoftwareRasterisersAreKnownByName)
{
    // One hardware name contains both Mesa and LLVM, so neither word alone may decide. An empty
    // name counts as hardware.
    const RendererCase cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa swrast", true},
        {"Software Rasterizer", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"Mesa Intel(R) UHD Graphics 630 (CFL GT2)", false},
        {"AMD Radeon RX 6800 (radeonsi, navi21, LLVM 15.0.6, DRM 3.49)", false},
        {"Apple M2 (Mesa)", false},
        {"NVIDIA GeForce RTX 3080/PCIe/SSE2", false},
        {"", false},
    };
    for (const RendererCase& c : cases) {
        SCOPED_TRACE(c.renderer);
        EXPECT_EQ(isSoftwareRenderer(QString::fromUtf8(c.renderer)), c.software);
    }
}

} // namespace
} // namespace veltrane
