/*
 * Checks a symbol search against known queries, and checks that the sound files exist while
 * playback is refused in a headless run. The search checks reach the catalogue through a lookup
 * object, so the same list of queries can be run on a different search. Both runs count failures
 * in a CheckReporter, print a summary and return the count.
 */
#include "selftest/SymbolSearchAudioModes.h"

#include "audio/SoundEngine.h"
#include "marketdata/SymbolCatalog.h"
#include "selftest/CheckReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace veltrane {

int runSymbolSearchTestMode(std::FILE* out)
{
    // The lookup argument selects the overload below, with the built-in search and display name as
    // its default members. Passing out alone would call this function again without end.
    return runSymbolSearchTestMode(SymbolCatalogueLookup{}, out);
}

int runSymbolSearchTestMode(const SymbolCatalogueLookup& catalogue, std::FILE* out)
{
    CheckReporter r(QStringLiteral("symsearch"), out);
    // These local names hide the catalogue functions of the same name, so the calls below go to
    // the lookup passed in. The empty-query check still takes its expected size from the built-in
    // symbolCatalog, so another lookup must return that many entries too.
    const auto& searchSymbolCatalog = catalogue.search;
    const auto& symbolDisplayName = catalogue.displayName;
    const auto finds = [&searchSymbolCatalog](const char* query, const char* symbol) {
        return searchSymbolCatalog(QString::fromUtf8(query)).contains(QLatin1String(symbol));
    };
    r.check(finds("apple", "AAPL"), QStringLiteral("name 'apple' -> AAPL"));
    r.check(finds("nasdaq", "NQ"), QStringLiteral("name 'nasdaq' -> NQ"));
    r.check(finds("gold", "GC"), QStringLiteral("name 'gold' -> GC"));
    const QStringList es = searchSymbolCatalog(QStringLiteral("es"));
    r.check(!es.isEmpty() && es.first() == QLatin1String("ES"), QStringLiteral("prefix 'es' ranks ES first"));
    r.check(finds("nfx", "NFLX"), QStringLiteral("fuzzy 'nfx' -> NFLX"));
    r.check(searchSymbolCatalog(QStringLiteral("qzxj")).isEmpty(), QStringLiteral("nonsense 'qzxj' -> empty"));
    r.check(searchSymbolCatalog(QString()).size() == symbolCatalog().size(), QStringLiteral("empty query -> full universe"));
    r.check(symbolDisplayName(QStringLiteral("ES")) == QLatin1String("E-mini S&P 500"), QStringLiteral("description ES"));
    r.check(symbolDisplayName(QStringLiteral("nope")).isEmpty(), QStringLiteral("unknown ticker -> empty description"));
    r.note(QStringLiteral("symsearch: %1 (%2 failure(s))")
               .arg(r.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                    QString::number(r.failures())));
    return r.failures();
}

int runAudioWireMode(const QString& selectorValue, std::FILE* out)
{
    // Set before this function first asks for the sound engine, since the later checks expect the
    // headless guard to be active.
    qputenv("VELTRANE_SILENT", "1");
    QStringList lines;
    CheckReporter r(QStringLiteral("audiowire"), out);
    SoundEngine& sound = SoundEngine::instance();
    const QString bed = sound.engineRoomBedPath();
    std::fprintf(out, "audiowire: engineroom bed path = %s\n", bed.toUtf8().constData());
    std::fflush(out);
    // lines is declared before the reporter and so outlives it, which matters because the reporter
    // is handed its address. The two path lines are printed straight to out and don't pass through
    // the reporter.
    r.keepLinesIn(&lines);
    r.check(!bed.isEmpty(), QStringLiteral("bed-path-nonempty"));
    r.check(bed.endsWith(QLatin1String("audio/ambient/engineroom.mp3")), QStringLiteral("bed-path-shape"));
    r.check(QFileInfo(bed).isFile(), QStringLiteral("bed-file-exists"));
    const QString bootVoice = QCoreApplication::applicationDirPath() + QStringLiteral("/audio/voice/01-online.mp3");
    std::fprintf(out, "audiowire: boot voice path = %s\n", bootVoice.toUtf8().constData());
    std::fflush(out);
    r.check(QFileInfo(bootVoice).isFile(), QStringLiteral("boot-voice-file-exists"));
    r.check(isHeadlessAudioRun(), QStringLiteral("headless-guard-active"));
    r.check(!sound.playClip(QStringLiteral("voice/01-online.mp3"), 1.0), QStringLiteral("playClip-noop-headless"));
    r.check(!sound.playClip(QStringLiteral("voice/__does_not_exist__.mp3"), 1.0), QStringLiteral("playClip-missing-rejected"));
    sound.startEngineRoomBed();
    r.check(!sound.isEngineRoomPlaying(), QStringLiteral("bed-noop-headless"));
    r.note(QStringLiteral("audiowire: %1 (%2 failure(s))")
               .arg(r.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                    QString::number(r.failures())));
    // Truncate replaces an earlier report. A file that can't be opened is passed over and leaves
    // the failure count as it is.
    if (!selectorValue.isEmpty() && selectorValue != QLatin1String("1")) {
        QFile file(selectorValue);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return r.failures();
}

} // namespace veltrane
