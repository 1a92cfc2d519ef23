#pragma once

// The building blocks screenshot modes share: the size parameter, the grab, the pixel
// census and its verdict line ("<tag>: PASS whitefrac=… nonbgfrac=… (WxH) -> path").

#include <QImage>
#include <QList>
#include <QPair>
#include <QRgb>
#include <QSize>
#include <QString>

#include <cstdio>
#include <optional>

class QWidget;

namespace veltrane {

inline constexpr QRgb kShotBackground = qRgb(10, 10, 13);

struct ShotCensus {
    double whiteFraction = 1.0; // pixels with red, green and blue all 231 or more
    double inkFraction = 0.0;   // pixels with a channel 9 or more away from the background
};

// Over every pixel; an empty image gives white 1.0 and ink 0.
ShotCensus shotCensus(const QImage& image, QRgb background = kShotBackground);

// The panel shot's quicker census: every second pixel of every second row against the
// pixel at (2, 2). 0 for a null image or one under 4 pixels either way.
double sampledInkFraction(const QImage& image);
inline constexpr double kSampledInkFloor = 0.02; // below it a picture is blank

// The top-colour census: red, green and blue cut to their top five bits (alpha ignored),
// the share of the most common cut colour (1.0 for an empty image) and how many there are.
struct TopColourCensus {
    double topColourFraction = 1.0;
    int distinctColours = 0;
};
TopColourCensus topColourCensus(const QImage& image);
inline constexpr double kTopColourCeiling = 0.92; // above it a picture is blank

// True when one cut colour covers more than `share` of the pixels (or the image is empty).
bool oneColourCovers(const QImage& image, double share = kTopColourCeiling);

struct ShotVerdict {
    bool saved = false;
    bool blank = false; // ink below the threshold
    bool white = false; // white above the threshold
    bool passed() const { return saved && !blank && !white; }
};

ShotVerdict judgeShot(bool saved, const ShotCensus& census, double minInk = 0.02, double maxWhite = 0.85);

// "<selector>_SIZE" as "<width>x<height>"; anything else keeps `fallback`.
QSize shotSizeParameter(const char* selector, QSize fallback);

// VELTRANE_THEME equal to "light", exactly.
bool shotWantsLightTheme();

// The colour a grab starts from, so that what the widget leaves unpainted is defined.
inline constexpr QRgb kGrabFill = qRgb(10, 10, 12);

// The widget rendered at its full size over kGrabFill, as 32-bit ARGB.
QImage grabShot(QWidget* widget);

// A second picture's path: `suffix` inserted before a final ".png" (any case), or `suffix`
// and ".png" appended when the path has no such ending; empty for an empty path.
QString derivedShotPath(const QString& path, const QString& suffix);

// Prints the verdict's lines for `tag` and returns the shot's exit code (0 passed, else 1).
int reportShot(const char* tag, const ShotVerdict& verdict, const ShotCensus& census, QSize size,
               const QString& path, std::FILE* out = stderr);

// What a picture holds by the mode's own count, for the content conditions of
// tools/shotcheck: one line "shotcontent: <file name> <key>=<value> ...". Ink alone cannot
// tell a chart from its empty frame; the mode that drew it can.
void reportShotContent(const QString& path, const QList<QPair<QString, QString>>& facts, std::FILE* out = stderr);

// "<key>>=<number>" (the fact at least that number) or "<key>=<word>" (the fact exactly it).
struct ShotContentCondition {
    QString key;
    bool atLeast = false;
    QString value;
};
std::optional<ShotContentCondition> parseShotContentCondition(const QString& text);

// Empty when the last content line `report` (a mode's output) holds for the picture named
// `fileName` meets every condition; else why not.
QString judgeShotContent(const QString& report, const QString& fileName, const QList<ShotContentCondition>& needs);

} // namespace veltrane
