// The colour record the painted views (chart, chart grid, ladder, playbook, map) paint
// with: the house look, the built-in presets, the JSON form of a user's theme and a
// fingerprint by which a view notices a new theme and drops its cached frames.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace veltrane {

// One stop of the depth-heat colour ramp: position 0..1 and its colour.
struct HeatRampStop {
    float p = 0.0f;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    friend bool operator==(const HeatRampStop&, const HeatRampStop&) = default;
};

// Colours are packed ARGB (alpha in the top byte). Default construction gives the
// house theme.
struct ChartTheme {
    QString id = QStringLiteral("veltrane");
    QString name = QStringLiteral("Veltrane");
    uint32_t bg = 0xFF020202;
    uint32_t bgPanel = 0xFF0A0A0C;
    uint32_t fg = 0xFFF0F0F0;
    uint32_t fgSecondary = 0xFFD0D0D0;
    uint32_t fgMuted = 0xFFA0A5AA;
    uint32_t fgDimmed = 0xFF707780;
    uint32_t borderStrong = 0xFF2A2A32;
    uint32_t accent = 0xFFFF6B35;
    uint32_t gridLine = 0x30606060;
    uint32_t gridMinor = 0x18606060;
    uint32_t axisSpine = 0xFF202028;
    uint32_t zoneNeutral = 0xFFB89E66;
    uint32_t up = 0xFF3B82F6;
    uint32_t upBorder = 0xFF60A5FA;
    uint32_t down = 0xFFD03B3B;
    uint32_t downBorder = 0xFFF55656;
    uint32_t doji = 0xFFA0A5AA;
    uint32_t dojiBorder = 0xFFC0C5CA;
    uint32_t haNeutralUpFill = 0xFF323645;
    uint32_t haNeutralUpWick = 0xFF434954;
    uint32_t haNeutralDownFill = 0xFF424853;
    uint32_t haNeutralDownWick = 0xFF323645;
    // By climax tier; tier 0 (none) is transparent.
    std::array<uint32_t, 7> climax{0x00000000, 0xFF005680, 0xFF0080C0, 0xFF7DD5FF,
                                   0xFF800000, 0xFFFF0000, 0xFFFFB5DA};
    uint32_t bubbleBuyFill = 0xFF1870A0;
    uint32_t bubbleBuyRim = 0xFF0E2A52;
    uint32_t bubbleSellFill = 0xFFA02D46;
    uint32_t bubbleSellRim = 0xFF5E1426;
    uint8_t bubbleHaloOuterA = 8;
    uint8_t bubbleHaloInnerA = 22;
    uint8_t bubbleRimA = 95;
    uint8_t bubbleFillA = 70;
    uint8_t bubbleLabelA = 155;
    uint8_t ethShadeAlpha = 16;
    // Exactly four stops, positions strictly increasing from 0 to 1.
    std::array<HeatRampStop, 4> heatRamp{HeatRampStop{0.0f, 10, 46, 24}, HeatRampStop{0.5f, 24, 120, 58},
                                         HeatRampStop{0.8f, 46, 190, 92}, HeatRampStop{1.0f, 120, 255, 150}};
    uint32_t heatRefLine = 0xC07AF0A0;

    friend bool operator==(const ChartTheme&, const ChartTheme&) = default;
};

// The house theme, built once per process.
const ChartTheme& defaultChartTheme();

// The theme of the light interface: white ground, darker series colours.
ChartTheme lightChartTheme();

struct ChartThemePreset {
    const char* id;
    const char* name;
};
// The built-in themes in the order they are offered.
inline constexpr ChartThemePreset kChartThemePresets[] = {
    {"veltrane", "Veltrane"}, {"classic", "Classic"}, {"monochrome", "Monochrome"}, {"crt", "CRT Phosphor"}};

// "veltrane", "classic", "monochrome", "crt" (exact case); nothing for any other id.
// While the light interface is on every id gives the light theme.
std::optional<ChartTheme> chartThemeForId(const QString& id);

QJsonObject chartThemeToJson(const ChartTheme& theme);
// Starts from the house theme; absent keys keep it. Nothing when any present field is
// malformed, so the caller keeps the theme it had.
std::optional<ChartTheme> chartThemeFromJson(const QJsonObject& object);

// A theme's JSON is a few kilobytes; anything far larger is not a theme and is not read.
inline constexpr qint64 kMaxChartThemeJsonBytes = qint64(1) << 20;

// A theme read from JSON text or a file: the theme, or an error text saying why not.
// `object` is the top level whenever the text was a JSON object, even one whose fields
// were refused, so a caller can check keys of its own (a file's kind) first.
struct ChartThemeRead {
    std::optional<ChartTheme> theme;
    QString error;
    QJsonObject object;
};

// Parses the text and reads the object with chartThemeFromJson; oversized text, text that
// is not JSON, a top level that is not an object and a refused field each give an error.
ChartThemeRead chartThemeFromJsonText(const QByteArray& text);
// The same for a file; the file is left as it is whatever the result.
ChartThemeRead readChartThemeFile(const QString& path);

// FNV-1a over every colour, alpha and ramp byte (not the id or name): equal looks give
// equal fingerprints.
uint64_t chartThemeFingerprint(const ChartTheme& theme);

// "#AARRGGBB", upper case.
QString colorToThemeText(uint32_t argb);
// "#RRGGBB" or "#AARRGGBB" (the '#' optional, white space trimmed, 6 digits get alpha FF);
// false leaves `out` alone.
bool parseThemeColor(const QString& text, uint32_t& out);
// Per channel (3a + 2b) / 5, opaque.
uint32_t blendThemeColors(uint32_t a, uint32_t b);

} // namespace veltrane
