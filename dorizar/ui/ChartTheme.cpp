/*
 * Builds, stores and identifies chart colour themes. Each theme starts as a default-built
 * ChartTheme, the house look, and a preset or a JSON object then overwrites only some of its
 * fields. Field tables pair a JSON key with a member pointer, so writing, reading and
 * fingerprinting share one list of fields. A file passes through a size check, the JSON parser and
 * the field readers in turn, and a failure at any stage becomes an error text instead of a
 * half-filled theme.
 */
#include "ui/ChartTheme.h"

#include "ui/UiPalette.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <bit>

namespace veltrane {

namespace {

// Ties a JSON key to a ChartTheme colour through a member pointer, so that one loop can read,
// write or hash the field on any theme object.
struct ColourField {
    const char* key;
    uint32_t ChartTheme::*member;
};

// Separate from ColourField because alphas are one byte wide: they are plain numbers in JSON and
// add one byte, not four, to the fingerprint.
struct AlphaField {
    const char* key;
    uint8_t ChartTheme::*member;
};

// Record order: the fingerprint and the JSON form walk these tables.
constexpr ColourField kBaseColours[] = {
    {"bg", &ChartTheme::bg},
    {"bgPanel", &ChartTheme::bgPanel},
    {"fg", &ChartTheme::fg},
    {"fgSecondary", &ChartTheme::fgSecondary},
    {"fgMuted", &ChartTheme::fgMuted},
    {"fgDimmed", &ChartTheme::fgDimmed},
    {"borderStrong", &ChartTheme::borderStrong},
    {"accent", &ChartTheme::accent},
    {"gridLine", &ChartTheme::gridLine},
    {"gridMinor", &ChartTheme::gridMinor},
    {"axisSpine", &ChartTheme::axisSpine},
    {"zoneNeutral", &ChartTheme::zoneNeutral},
    {"up", &ChartTheme::up},
    {"upBorder", &ChartTheme::upBorder},
    {"down", &ChartTheme::down},
    {"downBorder", &ChartTheme::downBorder},
    {"doji", &ChartTheme::doji},
    {"dojiBorder", &ChartTheme::dojiBorder},
    {"haNeutralUpFill", &ChartTheme::haNeutralUpFill},
    {"haNeutralUpWick", &ChartTheme::haNeutralUpWick},
    {"haNeutralDownFill", &ChartTheme::haNeutralDownFill},
    {"haNeutralDownWick", &ChartTheme::haNeutralDownWick},
};

// Kept apart from kBaseColours because the climax array is hashed between the two tables. A colour
// added to ChartTheme needs a row in a table, or it is neither saved nor loaded, and a change to
// it leaves the fingerprint as it was.
constexpr ColourField kBubbleColours[] = {
    {"bubbleBuyFill", &ChartTheme::bubbleBuyFill},
    {"bubbleBuyRim", &ChartTheme::bubbleBuyRim},
    {"bubbleSellFill", &ChartTheme::bubbleSellFill},
    {"bubbleSellRim", &ChartTheme::bubbleSellRim},
};

// Stands alone because the fingerprint takes it last, after the ramp; the reader, the writer and
// the fingerprint each name it explicitly.
constexpr ColourField kHeatRefLine = {"heatRefLine", &ChartTheme::heatRefLine};

constexpr AlphaField kAlphas[] = {
    {"bubbleHaloOuterA", &ChartTheme::bubbleHaloOuterA},
    {"bubbleHaloInnerA", &ChartTheme::bubbleHaloInnerA},
    {"bubbleRimA", &ChartTheme::bubbleRimA},
    {"bubbleFillA", &ChartTheme::bubbleFillA},
    {"bubbleLabelA", &ChartTheme::bubbleLabelA},
    {"ethShadeAlpha", &ChartTheme::ethShadeAlpha},
};

constexpr char kThemeNotJsonText[] = "Not a chart-theme JSON file: %1";
constexpr char kThemeNotObjectText[] = "top level is not an object";
constexpr char kThemeFieldRefusedText[] = "A color value failed to parse (expected #AARRGGBB)";
constexpr char kThemeUnreadableText[] = "Could not read %1";
constexpr char kThemeTooLargeText[] = "Chart theme too large: %1 bytes (at most %2)";

constexpr uint64_t kFingerprintStart = 0x14650FB0739D0383ull;
constexpr uint64_t kFnvPrime = 0x100000001B3ull;
// Both counts must match the array sizes in ChartTheme: the readers index fixed arrays of 7 and 4
// with them, so a larger count would run past the end.
constexpr int kClimaxLevels = 7;
constexpr int kRampStops = 4;

QString key(const char* name) { return QString::fromLatin1(name); }

// Accepts ASCII digits and letters only, so digits of other scripts are refused; -1 marks any
// other character.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Running hash: each byte is XORed in before the multiplication, so the result depends on the
// order of the bytes as well as on their values.
class Fingerprint {
public:
    void byte(uint8_t b)
    {
        hash_ ^= b;
        hash_ *= kFnvPrime;
    }
    // Lowest byte first.
    void word(uint32_t w)
    {
        // Shifting instead of copying memory gives the same byte order on any machine: 0xFF3B82F6
        // goes in as F6, 82, 3B, FF.
        for (int shift = 0; shift < 32; shift += 8)
            byte(uint8_t(w >> shift));
    }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = kFingerprintStart;
};

// A whole JSON number within [lo, hi]; -1 otherwise.
int wholeNumberIn(const QJsonValue& value, int lo, int hi)
{
    if (!value.isDouble())
        return -1;
    // toInt gives its default for a number with a fraction, so 12.5 becomes -1 and is refused.
    // Since -1 is the failure mark, lo must not be negative.
    const int n = value.toInt(-1);
    return n >= lo && n <= hi ? n : -1;
}

// Absent keeps the current value; present must parse.
bool readColour(const QJsonObject& object, const ColourField& field, ChartTheme& theme)
{
    const auto found = object.constFind(key(field.key));
    if (found == object.constEnd())
        return true;
    // The type is tested first, so a number or null under a colour key is refused and not taken
    // for an empty text.
    return found->isString() && parseThemeColor(found->toString(), theme.*field.member);
}

// Reads all tiers or none: the array must hold exactly seven colour texts, and an absent key keeps
// the tiers the theme has.
bool readClimax(const QJsonObject& object, ChartTheme& theme)
{
    const auto found = object.constFind(QStringLiteral("climax"));
    if (found == object.constEnd())
        return true;
    if (!found->isArray())
        return false;
    const QJsonArray array = found->toArray();
    if (array.size() != kClimaxLevels)
        return false;
    // Filled apart from the theme, so a bad entry halfway through leaves theme.climax untouched.
    std::array<uint32_t, 7> climax{};
    for (int i = 0; i < kClimaxLevels; ++i) {
        if (!array.at(i).isString() || !parseThemeColor(array.at(i).toString(), climax[size_t(i)]))
            return false;
    }
    theme.climax = climax;
    return true;
}

bool readAlpha(const QJsonObject& object, const AlphaField& field, ChartTheme& theme)
{
    const auto found = object.constFind(key(field.key));
    if (found == object.constEnd())
        return true;
    const int alpha = wholeNumberIn(*found, 0, 255);
    if (alpha < 0)
        return false;
    theme.*field.member = uint8_t(alpha);
    return true;
}

// All four members must be present: a missing one reads as an undefined value, which is not a
// number and fails the checks.
bool readRampStop(const QJsonValue& value, HeatRampStop& stop)
{
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    const QJsonValue p = object.value(QStringLiteral("p"));
    // Written as a negated range test so that a NaN, for which every comparison is false, is
    // refused as well.
    if (!p.isDouble() || !(p.toDouble() >= 0.0 && p.toDouble() <= 1.0))
        return false;
    const int r = wholeNumberIn(object.value(QStringLiteral("r")), 0, 255);
    const int g = wholeNumberIn(object.value(QStringLiteral("g")), 0, 255);
    const int b = wholeNumberIn(object.value(QStringLiteral("b")), 0, 255);
    if (r < 0 || g < 0 || b < 0)
        return false;
    stop = HeatRampStop{float(p.toDouble()), uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

// Enforces the ramp's rules on user input: four stops, positions rising strictly, the first at 0
// and the last at 1.
bool readHeatRamp(const QJsonObject& object, ChartTheme& theme)
{
    const auto found = object.constFind(QStringLiteral("heatRamp"));
    if (found == object.constEnd())
        return true;
    if (!found->isArray())
        return false;
    const QJsonArray array = found->toArray();
    if (array.size() != kRampStops)
        return false;
    std::array<HeatRampStop, 4> ramp{};
    for (int i = 0; i < kRampStops; ++i) {
        if (!readRampStop(array.at(i), ramp[size_t(i)]))
            return false;
        // Compared after narrowing to float, so two positions that differ only beyond float
        // precision count as equal and are refused.
        if (i > 0 && !(ramp[size_t(i)].p > ramp[size_t(i - 1)].p))
            return false;
    }
    // Exact comparison works here because 0 and 1 are exact in float; a ramp over 0.1 to 1 is
    // refused and not stretched.
    if (ramp.front().p != 0.0f || ramp.back().p != 1.0f)
        return false;
    theme.heatRamp = ramp;
    return true;
}

// Sets only the id and name; all colours stay at the house values until the caller overrides them.
ChartTheme preset(const char* id, const char* name)
{
    ChartTheme theme;
    theme.id = key(id);
    theme.name = key(name);
    return theme;
}

ChartTheme preset(const ChartThemePreset& named)
{
    return preset(named.id, named.name);
}

} // namespace

// The local static is built on the first call and lives until the process ends, so callers may
// keep the reference.
const ChartTheme& defaultChartTheme()
{
    static const ChartTheme house;
    return house;
}

// Fields not assigned here, such as zoneNeutral, the climax tiers, the bubble colours and the heat
// ramp, keep their house values.
ChartTheme lightChartTheme()
{
    ChartTheme t = preset("veltrane-light", "Veltrane Light");
    t.bg = 0xFFFFFFFF;
    t.bgPanel = 0xFFFFFFFF;
    t.fg = 0xFF1A1F28;
    t.fgSecondary = 0xFF3A424E;
    t.fgMuted = 0xFF667287;
    t.fgDimmed = 0xFF8B95A6;
    t.borderStrong = 0xFFD8DEE6;
    t.accent = 0xFFB8410F;
    t.gridLine = 0x30909090;
    t.gridMinor = 0x18909090;
    t.axisSpine = 0xFFD8DEE6;
    t.up = 0xFF1D4ED8;
    t.upBorder = 0xFF2F66E0;
    t.down = 0xFFB91C1C;
    t.downBorder = 0xFF8F1616;
    t.doji = 0xFF667287;
    t.dojiBorder = 0xFF8B95A6;
    t.haNeutralUpFill = 0xFFDCE2EA;
    t.haNeutralUpWick = 0xFFC3CBD6;
    t.haNeutralDownFill = 0xFFCED5DF;
    t.haNeutralDownWick = 0xFFB5BEC9;
    return t;
}

std::optional<ChartTheme> chartThemeForId(const QString& id)
{
    // Tested before the id, so even an unknown id gives a theme while the light interface is on.
    if (isLightTheme())
        return lightChartTheme();
    // Binds by position: reordering kChartThemePresets would attach these colours to another id,
    // and adding or removing an entry stops this line from compiling.
    const auto& [house, classic, monochrome, crt] = kChartThemePresets;
    if (id == QLatin1String(house.id))
        return defaultChartTheme();
    if (id == QLatin1String(classic.id)) {
        // Differs from the house theme only in its two up colours, so a change to any other house
        // default shows here too.
        ChartTheme t = preset(classic);
        t.up = 0xFF16A34A;
        t.upBorder = 0xFF4ADE80;
        return t;
    }
    if (id == QLatin1String(monochrome.id)) {
        ChartTheme t = preset(monochrome);
        t.up = 0xFF0E1014;
        t.upBorder = 0xFFE8E8E8;
        t.down = 0xFFB8B8C0;
        t.downBorder = 0xFFE8E8E8;
        t.doji = 0xFF909098;
        t.dojiBorder = 0xFFB0B0B8;
        return t;
    }
    if (id == QLatin1String(crt.id)) {
        // Partly inherited: bg, borderStrong, accent and dojiBorder are among the fields that stay
        // at the house values.
        ChartTheme t = preset(crt);
        t.bgPanel = 0xFF0B0700;
        t.fg = 0xFFFFC46B;
        t.fgSecondary = 0xFFE5A84D;
        t.fgMuted = 0xFFB07E33;
        t.fgDimmed = 0xFF7A5A28;
        t.gridLine = 0x2EFF9E3D;
        t.gridMinor = 0x16FF9E3D;
        t.axisSpine = 0xFF241703;
        t.up = 0xFFFFB454;
        t.upBorder = 0xFFFFD08A;
        t.down = 0xFF8A4A12;
        t.downBorder = 0xFFB86A1E;
        t.doji = 0xFFC89858;
        return t;
    }
    return std::nullopt;
}

// Writes every field, even those equal to the house theme, so a saved theme keeps its look if the
// defaults change later. QJsonObject sorts its keys, so the insertion order does not affect the
// text.
QJsonObject chartThemeToJson(const ChartTheme& theme)
{
    QJsonObject object;
    object.insert(QStringLiteral("schema"), 1);
    object.insert(QStringLiteral("id"), theme.id);
    object.insert(QStringLiteral("name"), theme.name);
    for (const ColourField& field : kBaseColours)
        object.insert(key(field.key), colorToThemeText(theme.*field.member));
    QJsonArray climax;
    for (const uint32_t colour : theme.climax)
        climax.append(colorToThemeText(colour));
    object.insert(QStringLiteral("climax"), climax);
    for (const ColourField& field : kBubbleColours)
        object.insert(key(field.key), colorToThemeText(theme.*field.member));
    for (const AlphaField& field : kAlphas)
        object.insert(key(field.key), int(theme.*field.member));
    QJsonArray ramp;
    // A float widens to double exactly, so a position reads back as the same float and the
    // fingerprint survives a save and load.
    for (const HeatRampStop& stop : theme.heatRamp)
        ramp.append(QJsonObject{{QStringLiteral("p"), double(stop.p)},
                                {QStringLiteral("r"), int(stop.r)},
                                {QStringLiteral("g"), int(stop.g)},
                                {QStringLiteral("b"), int(stop.b)}});
    object.insert(QStringLiteral("heatRamp"), ramp);
    object.insert(key(kHeatRefLine.key), colorToThemeText(theme.heatRefLine));
    return object;
}

// Works on a local theme that is returned only when every reader succeeds, so a caller never gets
// a mix of old and new fields.
std::optional<ChartTheme> chartThemeFromJson(const QJsonObject& object)
{
    ChartTheme theme;
    // An id that is not a string counts as absent and keeps the house id; unlike a bad colour, it
    // does not refuse the theme. The name is treated alike.
    if (const QJsonValue id = object.value(QStringLiteral("id")); id.isString())
        theme.id = id.toString();
    if (const QJsonValue name = object.value(QStringLiteral("name")); name.isString())
        theme.name = name.toString();
    for (const ColourField& field : kBaseColours) {
        if (!readColour(object, field, theme))
            return std::nullopt;
    }
    for (const ColourField& field : kBubbleColours) {
        if (!readColour(object, field, theme))
            return std::nullopt;
    }
    if (!readColour(object, kHeatRefLine, theme) || !readClimax(object, theme))
        return std::nullopt;
    for (const AlphaField& field : kAlphas) {
        if (!readAlpha(object, field, theme))
            return std::nullopt;
    }
    if (!readHeatRamp(object, theme))
        return std::nullopt;
    return theme;
}

namespace {

// For failures before there is a top-level object: both theme and object stay empty.
ChartThemeRead chartThemeReadError(const QString& error)
{
    return ChartThemeRead{std::nullopt, error, QJsonObject()};
}

QString chartThemeTooLarge(qint64 size)
{
    return QString::fromLatin1(kThemeTooLargeText).arg(QString::number(size), QString::number(kMaxChartThemeJsonBytes));
}

} // namespace

ChartThemeRead chartThemeFromJsonText(const QByteArray& text)
{
    // Checked before parsing so that oversized text costs no parse; exactly 1048576 bytes still
    // passes.
    if (text.size() > kMaxChartThemeJsonBytes)
        return chartThemeReadError(chartThemeTooLarge(text.size()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return chartThemeReadError(QString::fromLatin1(kThemeNotJsonText).arg(parseError.errorString()));
    if (!document.isObject())
        return chartThemeReadError(QString::fromLatin1(kThemeNotJsonText).arg(QLatin1String(kThemeNotObjectText)));
    QJsonObject object = document.object();
    std::optional<ChartTheme> theme = chartThemeFromJson(object);
    // Unlike the earlier failures, this one hands back the parsed object, so the caller can still
    // look at its own keys.
    if (!theme)
        return ChartThemeRead{std::nullopt, QString::fromLatin1(kThemeFieldRefusedText), std::move(object)};
    return ChartThemeRead{std::move(theme), QString(), std::move(object)};
}

ChartThemeRead readChartThemeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return chartThemeReadError(QString::fromLatin1(kThemeUnreadableText).arg(path));
    // Checked before reading, so a huge file is never loaded; the read is bounded too, as
    // a device may not know its size.
    if (file.size() > kMaxChartThemeJsonBytes)
        return chartThemeReadError(chartThemeTooLarge(file.size()));
    // The extra byte reveals a file longer than the limit: the text is then 1048577 bytes and
    // chartThemeFromJsonText refuses it, where a cut-off text would pass for a complete one.
    const QByteArray text = file.read(kMaxChartThemeJsonBytes + 1);
    // read returns just the bytes, with no failure mark, so without this check a read error would
    // be reported as bad JSON.
    if (file.error() != QFileDevice::NoError)
        return chartThemeReadError(QString::fromLatin1(kThemeUnreadableText).arg(path));
    return chartThemeFromJsonText(text);
}

// Hashes 170 bytes in a fixed order: 88 base, 28 climax, 16 bubble, 6 alpha, 28 ramp and 4 for
// heatRefLine. Moving a table row or a loop changes the fingerprint of every theme.
uint64_t chartThemeFingerprint(const ChartTheme& theme)
{
    Fingerprint hash;
    for (const ColourField& field : kBaseColours)
        hash.word(theme.*field.member);
    for (const uint32_t colour : theme.climax)
        hash.word(colour);
    for (const ColourField& field : kBubbleColours)
        hash.word(theme.*field.member);
    for (const AlphaField& field : kAlphas)
        hash.byte(theme.*field.member);
    for (const HeatRampStop& stop : theme.heatRamp) {
        // Hashes the float's bits, so any change of position counts, however small.
        hash.word(std::bit_cast<uint32_t>(stop.p));
        hash.byte(stop.r);
        hash.byte(stop.g);
        hash.byte(stop.b);
    }
    hash.word(theme.heatRefLine);
    return hash.value();
}

QString colorToThemeText(uint32_t argb)
{
    // Zero padding keeps eight digits when the alpha is small: transparent black becomes
    // #00000000, where a shorter text would be refused or misread by parseThemeColor.
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

bool parseThemeColor(const QString& text, uint32_t& out)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Short forms such as #FFF are refused; with at most eight digits of four bits each, value
    // cannot overflow.
    if (digits.size() != 6 && digits.size() != 8)
        return false;
    uint32_t value = 0;
    for (const QChar c : digits) {
        const int nibble = hexDigit(c);
        if (nibble < 0)
            return false;
        value = (value << 4) | uint32_t(nibble);
    }
    // Six digits carry no alpha and become opaque: #3B82F6 gives 0xFF3B82F6. out is written only
    // here, after every digit has passed.
    out = digits.size() == 6 ? (0xFF000000u | value) : value;
    return true;
}

uint32_t blendThemeColors(uint32_t a, uint32_t b)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t ca = (a >> shift) & 0xFF;
        const uint32_t cb = (b >> shift) & 0xFF;
        // The weighted sum is at most 1275, so the quotient stays within 255 and cannot spill into
        // the next channel. Division rounds down: 0x3B and 0x02 give (177 + 4) / 5 = 36, or 0x24.
        result |= ((3 * ca + 2 * cb) / 5) << shift;
    }
    return result;
}

} // namespace veltrane
