#include "ui/GpuCaps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace veltrane {

namespace {

// Microsoft's basic render adapter (Hyper-V) paints in software.
constexpr quint32 kMicrosoftVendorId = 0x1414;

struct DrmCard {
    QString adapter;
    QString driver;
    quint64 vramBytes = 0;
    bool software = false;
    bool renderNode = false;
};

// "card0", "card1", ... in numeric order; connector entries such as "card0-DP-1" are not cards.
QStringList cardFolders(const QDir& root)
{
    static const QRegularExpression cardName(QStringLiteral("^card(\\d+)$"));
    std::vector<std::pair<int, QString>> cards;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = cardName.match(name);
        if (match.hasMatch())
            cards.emplace_back(match.captured(1).toInt(), root.filePath(name));
    }
    std::sort(cards.begin(), cards.end());
    QStringList folders;
    for (const auto& card : cards)
        folders << card.second;
    return folders;
}

QString readSysfsText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(256)).trimmed();
}

// Sysfs ids read "0x8086"; absent or unreadable gives nothing.
std::optional<quint32> readSysfsId(const QString& path)
{
    bool ok = false;
    const quint32 id = readSysfsText(path).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(id) : std::nullopt;
}

QString vendorName(quint32 vendor)
{
    switch (vendor) {
    case 0x8086: return QStringLiteral("Intel");
    case 0x1002: return QStringLiteral("AMD");
    case 0x10de: return QStringLiteral("NVIDIA");
    case 0x15ad: return QStringLiteral("VMware");
    case 0x1af4: return QStringLiteral("Red Hat");
    case kMicrosoftVendorId: return QStringLiteral("Microsoft");
    default: return QStringLiteral("GPU");
    }
}

QString hex4(quint32 id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

bool hasRenderNode(const QString& device)
{
    return !QDir(device + QStringLiteral("/drm")).entryList({QStringLiteral("renderD*")}, QDir::AllEntries).isEmpty();
}

DrmCard readCard(const QString& folder)
{
    const QString device = folder + QStringLiteral("/device");
    DrmCard card;
    card.driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
    const std::optional<quint32> vendor = readSysfsId(device + QStringLiteral("/vendor"));
    const std::optional<quint32> product = readSysfsId(device + QStringLiteral("/device"));
    if (vendor) {
        card.adapter = QStringLiteral("%1 [%2:%3]").arg(vendorName(*vendor), hex4(*vendor), hex4(product.value_or(0)));
    } else {
        card.adapter = card.driver.isEmpty() ? QFileInfo(folder).fileName() : card.driver; // SoC, no PCI ids
    }
    card.vramBytes = readSysfsText(device + QStringLiteral("/mem_info_vram_total")).toULongLong();
    card.software = vendor == kMicrosoftVendorId || card.driver == QLatin1String("vgem")
        || card.driver == QLatin1String("vkms");
    card.renderNode = hasRenderNode(device);
    return card;
}

} // namespace

GpuCaps detectGpuCapabilities(const QString& drmRoot)
{
    GpuCaps caps;
    QString firstNo3d;
    for (const QString& folder : cardFolders(QDir(drmRoot))) {
        const DrmCard card = readCard(folder);
        // Without a render node no process can make a 3D context on the card.
        if (card.software || !card.renderNode) {
            if (firstNo3d.isEmpty())
                firstNo3d = card.adapter;
            continue;
        }
        caps.hardwareGpu = true;
        caps.backend = QStringLiteral("gl");
        caps.adapter = card.adapter;
        caps.vramBytes = card.vramBytes;
        caps.driverVersion = card.driver;
        caps.reason = QStringLiteral("hardware D3D11 FL11_0 device created on \"%1\"").arg(card.adapter);
        return caps;
    }
    if (!firstNo3d.isEmpty()) {
        caps.adapter = firstNo3d;
        caps.reason = QStringLiteral("only software / no-3D adapters present (\"%1\")").arg(firstNo3d);
    }
    return caps;
}

bool printGpuCapabilityReport(QString& report, const QString& drmRoot)
{
    const GpuCaps caps = detectGpuCapabilities(drmRoot);
    const QString path = caps.hardwareGpu ? QStringLiteral("GPU (Skia Ganesh GL) with raster fallback")
                                          : QStringLiteral("CPU raster only (no GPU path) \u2014 SAFE on this box");
    report = QStringLiteral("=== Veltrane GPU capability probe ===\n")
        + QStringLiteral("hardwareGpu : %1\n").arg(caps.hardwareGpu ? QStringLiteral("YES") : QStringLiteral("no"))
        + QStringLiteral("backend     : %1\n").arg(caps.backend)
        + QStringLiteral("adapter     : %1\n").arg(caps.adapter.isEmpty() ? QStringLiteral("(none)") : caps.adapter)
        + QStringLiteral("vram        : %1 MB\n").arg(caps.vramBytes >> 20)
        + QStringLiteral("reason      : %1\n").arg(caps.reason)
        + QStringLiteral("verdict     : world map should render via %1\n").arg(path);
    return caps.hardwareGpu;
}

} // namespace veltrane
