#pragma once

namespace veltrane {

// The GPU self-test child: makes a GL context on an offscreen surface, refuses a software
// renderer, paints an antialiased oval through a stencil clip into a 64 x 64 framebuffer
// and exits 0; any failure prints a "GPUPROBE_FAIL ..." line and exits 2. Every step
// leaves its name in the stage file first, so the parent can tell where a hang happened.
// Needs the application object; ends the process without tearing GL down, since a faulty
// driver may hang in its teardown.
[[noreturn]] void runGpuProbeChild();

} // namespace veltrane
