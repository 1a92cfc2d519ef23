/*
 * Chooses the typefaces for text and charts and hands them out as shared references. The first
 * accessor call fills a set of slots, from embedded fonts or from installed families, and later
 * calls read the same set, so fonts installed afterwards are not picked up. That first call needs
 * a running QGuiApplication, because the font database depends on it. Apart from the UI slot a
 * slot may be null, and the mono accessors step through fallbacks until they reach one that is
 * filled.
 */
#include "Typefaces.h"

#include <QFile>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

namespace veltrane {
namespace {

constexpr int kRegular = 400;
constexpr int kBold = 700;

// The id belongs to the object, not the family: two calls for one family give two ids. The counter
// is atomic so that threads cannot draw the same one.
TypefaceRef makeTypeface(const QString& family, int weight)
{
    static std::atomic<std::uint32_t> nextId{1};
    return std::make_shared<const Typeface>(Typeface{nextId.fetch_add(1), family, weight});
}

// Only a family that is really installed counts: a substitute would not have the
// metrics the chart labels were laid out for.
TypefaceRef firstInstalled(const QStringList& candidates, int weight)
{
    const QStringList installed = QFontDatabase::families();
    // Candidate order decides, not database order, and the result carries the database's spelling
    // of the name.
    for (const QString& name : candidates) {
        for (const QString& family : installed) {
            if (family.compare(name, Qt::CaseInsensitive) == 0)
                return makeTypeface(family, weight);
        }
    }
    return nullptr;
}

// Some faces record a regular weight class under a "Bold" style name (B612 Mono Bold);
// the style name is what the face was drawn as.
int faceWeight(const QRawFont& raw)
{
    const int recorded = int(raw.weight());
    const bool namedBold = raw.styleName().contains(QLatin1String("Bold"), Qt::CaseInsensitive);
    // A "Bold" face recorded as 400 becomes 700, while an "ExtraBold" at 800 keeps its 800.
    return namedBold ? std::max(recorded, kBold) : recorded;
}

// In the pairs, index 0 is regular and 1 is bold, so a bool can serve as the index.
struct Slots {
    TypefaceRef chartSans[2];
    TypefaceRef b612[2];
    TypefaceRef ui;
    TypefaceRef cjk[4]; // index 2 x korean + bold
};

// The weight applies to the system fallback only; an embedded face reports its own.
TypefaceRef cjkSlot(const QString& resource, const QString& systemFamily, int weight)
{
    if (TypefaceRef face = loadTypefaceFromResource(resource))
        return face;
    // No embedded face: the system's Noto CJK family serves the same role.
    return firstInstalled({systemFamily}, weight);
}

Slots buildSlots()
{
    Slots s;
    const QStringList chartFamilies{"Tahoma", "Verdana", "Segoe UI", "Arial"};
    const QStringList monoFamilies{"B612 Mono", "IBM Plex Mono", "Cascadia Mono", "Consolas",
                                   "Lucida Console"};
    s.chartSans[0] = firstInstalled(chartFamilies, kRegular);
    s.chartSans[1] = firstInstalled(chartFamilies, kBold);

    s.b612[0] = loadTypefaceFromResource(":/fonts/B612Mono-Regular.ttf");
    if (!s.b612[0])
        s.b612[0] = firstInstalled(monoFamilies, kRegular);
    s.b612[1] = loadTypefaceFromResource(":/fonts/B612Mono-Bold.ttf");
    if (!s.b612[1])
        s.b612[1] = firstInstalled(monoFamilies, kBold);

    // The system's general font backs this slot, so it is never null and can end the mono fallback
    // chain.
    s.ui = firstInstalled({"Segoe UI", "Arial", "Tahoma", "Verdana", "Calibri"}, kRegular);
    if (!s.ui)
        s.ui = makeTypeface(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), kRegular);

    const std::array<const char*, 4> resources{
        ":/fonts/VeltraneCJK-SC-Regular.ttf", ":/fonts/VeltraneCJK-SC-Bold.ttf",
        ":/fonts/VeltraneCJK-KR-Regular.ttf", ":/fonts/VeltraneCJK-KR-Bold.ttf"};
    // The order of the resources must match the index formula in cjkTypeface: 0 and 1 are SC, 2
    // and 3 KR, odd ones bold.
    for (int i = 0; i < 4; ++i) {
        const bool korean = i >= 2;
        s.cjk[i] = cjkSlot(QString::fromLatin1(resources[i]),
                           korean ? QStringLiteral("Noto Sans CJK KR") : QStringLiteral("Noto Sans CJK SC"),
                           i % 2 ? kBold : kRegular);
    }
    return s;
}

const Slots& typefaceSlots()
{
    static const Slots instance = buildSlots(); // magic statics: one-time, thread-safe
    return instance;
}

bool monoFontIsB612()
{
    // Read once per run; a later change of the variable has no effect.
    static const bool b612 =
        qEnvironmentVariable("VELTRANE_MONO_FONT").compare("b612", Qt::CaseInsensitive) == 0;
    return b612;
}

// Tries the chart sans unless B612 is asked for, then the B612 slot. A missing bold falls back to
// the regular chain, which ends at the UI face, so the recursion goes one level deep.
TypefaceRef monoTypefaceOf(bool bold)
{
    const Slots& s = typefaceSlots();
    if (!monoFontIsB612() && s.chartSans[bold])
        return s.chartSans[bold];
    if (s.b612[bold])
        return s.b612[bold];
    return bold ? monoTypeface() : s.ui;
}

} // namespace

TypefaceRef monoTypeface() { return monoTypefaceOf(false); }

TypefaceRef monoTypefaceBold() { return monoTypefaceOf(true); }

// Prefers the chart sans whatever VELTRANE_MONO_FONT says, unlike monoTypeface.
TypefaceRef monoTypefaceFor(bool bold)
{
    if (const TypefaceRef& sans = typefaceSlots().chartSans[bold])
        return sans;
    return bold ? monoTypefaceBold() : monoTypeface();
}

TypefaceRef uiTypeface() { return typefaceSlots().ui; }

TypefaceRef chartSansTypeface(bool bold) { return typefaceSlots().chartSans[bold]; }

// May be another monospaced family, such as Consolas, when the embedded face did not load.
TypefaceRef b612Typeface(bool bold) { return typefaceSlots().b612[bold]; }

TypefaceRef cjkTypeface(bool korean, bool bold) { return typefaceSlots().cjk[2 * int(korean) + int(bold)]; }

// Returns null on any failure. Each success registers the bytes again and takes a new id, so
// callers should keep the result.
TypefaceRef loadTypefaceFromResource(const QString& resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return nullptr;
    // Checked before registering: the font database keeps an entry even for bytes it rejects.
    const QRawFont raw(bytes, 12.0);
    if (!raw.isValid())
        return nullptr;
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0)
        return nullptr;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return nullptr;
    // The typeface stores just the family name, which resolves only while the registration above
    // stands.
    return makeTypeface(families.first(), faceWeight(raw));
}

} // namespace veltrane
