// The five static splash designs the in-process splash paints, and the pieces the
// child splash window shares with them.
#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace veltrane {

// Other values paint as Classic.
enum class SplashVariant : int { Classic = 0, Enhanced = 1, Side = 2, Minimal = 3, Skyline = 4 };

inline constexpr int kSplashWidth = 600;
inline constexpr int kSplashHeight = 360;
inline constexpr auto kSplashLogoResource = ":/pro/logo.png";
inline constexpr auto kSplashSkylineResource = ":/skyline.jpg";

// The pictures a design draws; a null image is missing and its step draws nothing
// (the skyline falls back to the plain background).
struct SplashImages {
    QImage logo;
    QImage skyline;
};

// The logo and skyline from the resources, loaded once.
const SplashImages& splashResourceImages();

// "Tahoma", "Verdana", "Segoe UI", "Arial" at the point size and CSS weight.
QFont splashFont(int pointSize, int weight);
QFont splashFont(int pointSize);

// "v<version>" and the short notice that follows it.
QString splashVersionLine(const QString& version);

// The part of a picture of `source` size that, scaled up or down to cover `target`
// with its aspect ratio kept, stays visible when centre-cropped.
QRectF coverSourceRect(const QSizeF& source, const QSizeF& target);

// 600 x 360, transparent outside the design; the phosphor grain goes on top when the
// effect is on.
QPixmap paintSplashPixmap(const QString& version, int variant, const QString& status, double progress);
QPixmap paintSplashPixmap(const QString& version, int variant, const QString& status, double progress,
                          const SplashImages& images);

} // namespace veltrane
