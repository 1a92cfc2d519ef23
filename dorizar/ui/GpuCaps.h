// What the graphics hardware can do, read without touching OpenGL: the parent process
// must never load a GL driver just to find out whether GL is safe.
#pragma once

#include <QString>
#include <QtGlobal>

namespace veltrane {

// Where the kernel lists its DRM devices.
inline constexpr auto kDrmClassPath = "/sys/class/drm";

struct GpuCaps {
    bool hardwareGpu = false;
    QString adapter;
    QString backend = QStringLiteral("raster");
    QString reason = QStringLiteral("no hardware GPU detected");
    quint64 vramBytes = 0; // dedicated video memory, when the driver tells
    QString driverVersion; // the kernel driver behind the adapter (i915, amdgpu, nvidia, ...)
};

// Walks card0, card1, ... under `drmRoot`. Virtual cards (vgem, vkms, Microsoft's basic
// adapter) are never tried; a card without a render node cannot run 3D; the first card
// with one is the hardware GPU.
GpuCaps detectGpuCapabilities(const QString& drmRoot = QLatin1String(kDrmClassPath));

// Fills `report` with the capability lines and returns whether a hardware GPU is there.
bool printGpuCapabilityReport(QString& report, const QString& drmRoot = QLatin1String(kDrmClassPath));

} // namespace veltrane
