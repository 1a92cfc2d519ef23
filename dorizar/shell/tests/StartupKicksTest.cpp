/*
 * Drives a shell window through its start-up and checks what it schedules, says, saves and
 * restores. Tests of the first fixture use a window that skips its own start-up, pin its hooks,
 * then call completeStartup or deferStartupKicks by hand; delayed work lands in a list that a test
 * runs when it chooses. Toasts, requested clips and log lines serve as evidence. Sound, settings,
 * language and environment are shared by the whole process, so they are set before the call and
 * put back after it. The last fixture lets windows start by themselves, to check a risk lockout
 * across restarts.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "audio/SoundEngine.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolBus.h"
#include "services/AuthManager.h"
#include "services/KeychainBackend.h"
#include "services/SessionToken.h"
#include "shell/ShellContextState.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/StatusChip.h"
#include "shell/ShellStartupState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelHelpers.h"
#include "services/SettingsBehind.h"
#include "ui/PerfOverlay.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "voice/AsrEngine.h"
#include "voice/AsrModelSync.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/MarketOverview.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "voice/ExchangeCalendar.h"
#include "voice/SpokenLines.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceEngine.h"
#include "voice/WakeWord.h"
#include "zorevav/RiskLockoutOverlay.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "ScopedSettingsStore.h"
#include "ShellTestSupport.h"
#include "SilentWav.h"
#include "StreamServerFixture.h"

#include <DockWidget.h>

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

using testing_support::newYork;

// Pins dates at which holiday rules are easy to get wrong. 4 July 2026 is a Saturday, so Friday 3
// July is the holiday; 25 December 2022 is a Sunday, so Monday the 26th is, and the Sunday itself
// is not. New Year's Day 2022 fell on a Saturday and is not moved: neither 31 December 2021 nor 3
// January 2022 counts. Good Friday follows Easter, hence 3 April 2026 but 26 March 2027.
TEST(ExchangeCalendarTest, HolidaysOfTheKeptCalendar)
{
    struct Case {
        int year, month, day;
        bool holiday;
    };
    const std::vector<Case> cases = {
        {2026, 1, 1, true},   {2026, 1, 19, true},  {2026, 2, 16, true},  {2026, 4, 3, true},
        {2026, 5, 25, true},  {2026, 6, 19, true},  {2026, 7, 3, true},   {2026, 9, 7, true},
        {2026, 11, 26, true}, {2026, 12, 25, true}, {2026, 7, 10, false}, {2021, 12, 31, false},
        {2022, 1, 3, false},  {2022, 12, 25, false}, {2022, 12, 26, true}, {2023, 1, 2, true},
        {2020, 6, 19, false}, {2021, 6, 18, true},  {2027, 3, 26, true},  {2029, 3, 30, true},
        {2024, 3, 29, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isExchangeHoliday(c.year, c.month, c.day), c.holiday) << c.year << '-' << c.month << '-' << c.day;
    // The arguments are date, weekday (5 is Friday, 6 Saturday), hour and minute. The results are
    // 0 for regular hours, 1 before them, 2 after them, 3 for the weekend and 4 for a holiday,
    // which wins over the hour. An edge belongs to the later phase: 9:29 is still 1, 9:30 already
    // 0, and 16:00 already 2.
    EXPECT_EQ(usSessionPhase(2026, 4, 3, 5, 10, 0), 4);
    EXPECT_EQ(usSessionPhase(2026, 7, 10, 5, 9, 29), 1);
    EXPECT_EQ(usSessionPhase(2026, 7, 10, 5, 9, 30), 0);
    EXPECT_EQ(usSessionPhase(2026, 7, 10, 5, 16, 0), 2);
    EXPECT_EQ(usSessionPhase(2026, 7, 4, 6, 10, 0), 3);
}

// -- the shell's post-restore step and deferred start-up --

class StartupKicksTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because pin dereferences the shell it provides. The variables
        // are cleared so that values in the environment of the machine running the tests cannot
        // change a result.
        SkippedStartupShellFixture::SetUp();
        qunsetenv(PerfOverlay::kShowEnvVar);
        qunsetenv("VELTRANE_DORIZAR_SYMBOL");
        qunsetenv("VELTRANE_FIX_TEST");
        ASSERT_TRUE(audioDir.isValid());
        SoundEngine& sound = SoundEngine::instance();
        sound.setMuted(false);
        sound.setAudioDir(audioDir.path());
        sound.clearRequestedVoiceClips();
        setLanguage(QStringLiteral("en"));
        pin(*shell);
    }

    void TearDown() override
    {
        // The recorder captures this fixture, and the toast manager outlives it, so it is taken
        // out before the fixture goes. The audio directory is reset for the same reason: the
        // temporary one is deleted with the fixture.
        ToastManager::instance().setRecorder({});
        SoundEngine::instance().setAudioDir(QString());
        setLanguage(QStringLiteral("en"));
        qunsetenv("VELTRANE_DORIZAR_SYMBOL");
        SkippedStartupShellFixture::TearDown();
    }

    // Counts over the whole log so far, so tests compare with a count taken earlier instead of
    // expecting an absolute number. The search resumes one character past each hit, which lets it
    // move on and end at npos.
    static std::size_t autoSavedLineCount()
    {
        std::size_t count = 0;
        const std::string log = logText();
        for (std::size_t at = log.find("Workspace auto-saved"); at != std::string::npos;
             at = log.find("Workspace auto-saved", at + 1))
            ++count;
        return count;
    }

    // Greeting clock on Tuesday 2026-03-17 10:00 New York (RTH); delayed kicks are kept.
    void pin(MainShellWindow& target)
    {
        // The hooks live in the window's own start-up state, so each new window must be pinned
        // again before its start-up is driven. The lists are emptied at the same time, so toasts
        // and kicks counted later belong to the new window, and no callback of the former one is
        // left to run.
        toasts.clear();
        kicks.clear();
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        target.startupState->bootGreetingClock = [] { return newYork(2026, 3, 17, 10, 0); };
        target.startupState->scheduleStartupKick = [this](int delayMs, std::function<void()> kick) {
            kicks.emplace_back(delayMs, std::move(kick));
        };
    }

    void writeAudioFile(const QString& relativePath)
    {
        const QString path = audioDir.filePath(relativePath);
        // QFile does not create missing folders, so the path is made first. The three bytes are no
        // playable clip; they only make a file present.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ID3");
    }

    // Keeps the order of scheduling, not of time: the 14000 kick is listed before the 8000 one.
    std::vector<int> kickDelays() const
    {
        std::vector<int> delays;
        for (const auto& kick : kicks)
            delays.push_back(kick.first);
        return delays;
    }

    QTemporaryDir audioDir;
    QList<std::pair<int, QString>> toasts;
    std::vector<std::pair<int, std::function<void()>>> kicks;
};

TEST_F(StartupKicksTest, KicksAreStaggeredAndEachReachesItsVoiceObject)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("voice/show_status"), true);
    settings.setValue(QStringLiteral("audio/market_ticker"), true);
    auto* asr = new AsrEngine(shell.get());
    auto* wake = new WakeWord(shell.get());
    auto* assistant = new VoiceAssistant(shell.get());
    shell->asrEngine = asr;
    shell->wakeWord = wake;
    shell->voiceAssistant = assistant;
    SoundEngine& sound = SoundEngine::instance();
    // Mixed without a device and with a bed of its own, so that the bed and the ticker really start.
    QTemporaryDir audio;
    ASSERT_TRUE(QDir().mkpath(audio.filePath(QStringLiteral("ambient"))));
    ASSERT_TRUE(testing_support::writeSilentWav(audio.filePath(QStringLiteral("ambient/engineroom.mp3")), 4410));
    sound.setAudioDir(audio.path());
    sound.setDevicelessMix(true);

    shell->deferStartupKicks();
    EXPECT_EQ(kickDelays(), (std::vector<int>{3000, 5000, 6000, 7000, 14000, 8000}));
    EXPECT_EQ(asr->helperStartRequests(), 0) << "nothing heavy before its time";
    EXPECT_FALSE(logged("LlmEngine: warmUp"));
    for (const auto& kick : kicks)
        kick.second();

    EXPECT_EQ(asr->helperStartRequests(), 1);
    EXPECT_EQ(wake->preferenceApplications(), 1);
    // A headless run starts no helper, but the warm-up was asked for.
    EXPECT_TRUE(logged("LlmEngine: warmUp skipped (headless/harness run — LLM helper not spawned)"));
    EXPECT_TRUE(sound.isEngineRoomPlaying());
    EXPECT_TRUE(sound.settingsLoaded());
    EXPECT_TRUE(sound.isMarketTickerRunning());
    // The engine is process-wide and the temporary directory ends with this test, so both settings
    // are taken back here.
    sound.setDevicelessMix(false);
    sound.setAudioDir(QString());
    EXPECT_TRUE(std::any_of(toasts.begin(), toasts.end(), [](const auto& t) { return t.second.startsWith("Voice"); }));
}

TEST_F(StartupKicksTest, VoiceOffAndGreetingOffLeaveOnlyTheSoundBeds)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("voice/enabled"), false);
    settings.setValue(QStringLiteral("voice/boot_greeting"), false);
    // With voice and greeting off, the kicks at 5000, 6000, 7000 and 14000 seen in the test above
    // are not scheduled; only 3000 and 8000 stay.
    shell->deferStartupKicks();
    ASSERT_EQ(kickDelays(), (std::vector<int>{3000, 8000}));
    EXPECT_TRUE(SoundEngine::instance().requestedVoiceClips().isEmpty()) << "no greeting";
    // Settings are written behind the caller. Without the wait, the key could be missing merely
    // because its write had not landed yet, and the next check would prove nothing.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("voice/boot_welcome_last")));
    // Missing voice objects and model syncs are skipped without a word.
    kicks[0].second();
    kicks[1].second();
}

TEST_F(StartupKicksTest, ASecondRequestOnlyLogs)
{
    shell->deferStartupKicks();
    // Log offset and kick count are taken after the first request, so the checks see only what the
    // second one adds: its entry line, no closing line and no further kick.
    const std::size_t from = logText().size();
    const std::size_t kicksBefore = kicks.size();
    shell->deferStartupKicks();
    EXPECT_TRUE(logged("deferStartupKicks: enter (alreadyDone=true)", from));
    EXPECT_FALSE(logged("deferStartupKicks: done", from));
    EXPECT_EQ(kicks.size(), kicksBefore);
}

TEST_F(StartupKicksTest, GreetingPlaysItsClipOrFallsBackOnlyInEnglish)
{
    struct Case {
        const char* name;
        const char* language;
        bool clipPresent;
        bool muted;
        QStringList played;
        const char* logLine;  // nullptr: neither fallback line
    };
    // Tuesday 10:00 with no clip remembered: RTH's entry for Julian day 2461117 is clip 1.
    // Offscreen is a silent run: no clip plays, present or not, so English always falls back.
    const QString greeting = QStringLiteral("voice/frag/boot_welcome_2.mp3");
    const QString online = QStringLiteral("voice/01-online.mp3");
    const std::vector<Case> cases = {
        {"clip present", "en", true, false, {greeting, online},
         "boot welcome: clip boot_welcome_2 did not play — falling back to voice/01-online.mp3"},
        {"English fallback", "en", false, false, {greeting, online},
         "boot welcome: clip boot_welcome_2 did not play — falling back to voice/01-online.mp3"},
        {"German stays silent", "de", false, false, {QStringLiteral("voice/frag/de_boot_welcome_2.mp3")},
         "boot welcome: clip boot_welcome_2 did not play — staying silent rather than greeting in English"},
        {"muted", "en", false, true, {}, nullptr},
    };
    writeAudioFile(QStringLiteral("voice/01-online.mp3"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old window goes before the settings are cleared, so anything it saves on its way out
        // is wiped as well. Each case needs a fresh window, because deferStartupKicks does its
        // work once per window.
        shell.reset();
        testing_support::TestSettings().clear();
        testing_support::TestSettings().setValue(QStringLiteral("voice/boot_welcome_last"), -1);  // not the first start
        QFile::remove(audioDir.filePath(QStringLiteral("voice/frag/boot_welcome_2.mp3")));
        if (c.clipPresent)
            writeAudioFile(QStringLiteral("voice/frag/boot_welcome_2.mp3"));
        setLanguage(QString::fromLatin1(c.language));
        SoundEngine& sound = SoundEngine::instance();
        sound.setMuted(c.muted);
        sound.clearRequestedVoiceClips();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        pin(*shell);
        const std::size_t from = logText().size();

        shell->deferStartupKicks();
        // Muting matters only while the greeting is requested, inside deferStartupKicks. The
        // process-wide engine is unmuted straight after, before a check can end the test.
        sound.setMuted(false);

        QStringList played;
        for (const SoundEngine::VoiceClip& clip : sound.requestedVoiceClips()) {
            played << clip.path;
            EXPECT_EQ(clip.volume, 1.0);
        }
        EXPECT_EQ(played, c.played);
        EXPECT_TRUE(logged("boot welcome: clip boot_welcome_2 \"All systems nominal. The ship is yours.\" (phase RTH)",
                           from));
        EXPECT_EQ(logged("did not play", from), c.logLine != nullptr);
        if (c.logLine) {
            EXPECT_TRUE(logged(c.logLine, from));
        }
        waitForSettingsBehind();
        // The pick is remembered in all four cases, the muted and the silent ones included: the
        // rotation follows the clip chosen, not the clip heard.
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("voice/boot_welcome_last")).toInt(), 1);
    }
}

// The pick depends on the clock, the stored index and the main symbol. A bucket moves on from the
// stored index and wraps at its end: pre-market goes from 7 to 8, and from 3 to 6. An index the
// bucket cannot use leaves the pick to the date: 10 in regular hours gives 1. Weekend and holiday
// clips leave the stored index as it was (2 stays 2, 9 stays 9), and the first start stores -1,
// which marks the profile as started without naming a clip.
TEST_F(StartupKicksTest, BootWelcomeFollowsTheBucketAndRemembersOnlyRotatedPicks)
{
    struct Case {
        const char* name;
        QDateTime clock;
        int stored;  // -2: nothing stored, the very first start
        const char* clip;
        const char* bucket;
        int storedAfter;
        const char* mainSymbol = "";
    };
    // Julian day 2461117 (Tuesday 2026-03-17) seeds a pick without a usable last one.
    const std::vector<Case> cases = {
        {"first start ever", newYork(2026, 3, 17, 10, 0), -2, "boot_first_run", "RTH", -1},
        {"pre-market after clip 7", newYork(2026, 3, 17, 8, 0), 7, "brief_preopen_3", "PRE", 8},
        {"pre-market wraps after clip 3", newYork(2026, 3, 17, 8, 0), 3, "brief_preopen_1", "PRE", 6},
        {"regular hours after an evening clip: the date picks", newYork(2026, 3, 17, 10, 0), 10, "boot_welcome_2",
         "RTH", 1},
        {"evening after clip 10", newYork(2026, 3, 17, 17, 0), 10, "boot_welcome_1", "EVENING", 0},
        {"night is generic", newYork(2026, 3, 17, 21, 0), 0, "boot_welcome_2", "GENERIC", 1},
        {"Friday 17:00 is the weekend", newYork(2026, 3, 13, 17, 0), 2, "brief_weekend_1", "WEEKEND", 2},
        {"Christmas keeps the rotation", newYork(2025, 12, 25, 11, 0), 9, "brief_holiday_1", "HOLIDAY", 9},
        {"a perpetual's Saturday is no weekend", newYork(2026, 3, 14, 12, 0), 0, "boot_welcome_2", "GENERIC", 1,
         "BTC-PERP"},
        {"a perpetual's Christmas is no holiday", newYork(2025, 12, 25, 11, 0), 9, "boot_welcome_4", "GENERIC", 3,
         "ETH-PERP"},
        {"a future's Saturday is the weekend", newYork(2026, 3, 14, 12, 0), 2, "brief_weekend_1", "WEEKEND", 2, "ES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        testing_support::TestSettings().clear();
        // -2 stands for an absent key, which is the very first start; -1 is a stored value and
        // already means a later one. The read at the end uses -2 as its default, so a key that was
        // not written cannot pass for an index.
        if (c.stored != -2)
            testing_support::TestSettings().setValue(QStringLiteral("voice/boot_welcome_last"), c.stored);
        SoundEngine::instance().clearRequestedVoiceClips();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        pin(*shell);
        // The market on the main chart decides whether the exchange calendar applies: a -PERP
        // symbol gets the generic bucket on a Saturday and at Christmas, while ES still gets the
        // weekend clip. It must be set before deferStartupKicks, which picks the clip at once.
        if (*c.mainSymbol) {
            shell->onAddChartCanvasV3Panel();
            ASSERT_NE(shell->chartCanvas, nullptr);
            shell->chartCanvas->setSymbol(QString::fromLatin1(c.mainSymbol));
        }
        const QDateTime clock = c.clock;
        shell->startupState->bootGreetingClock = [clock] { return clock; };
        const std::size_t from = logText().size();

        shell->deferStartupKicks();

        const QList<SoundEngine::VoiceClip> clips = SoundEngine::instance().requestedVoiceClips();
        ASSERT_FALSE(clips.isEmpty());
        EXPECT_EQ(clips.first().path, QStringLiteral("voice/frag/%1.mp3").arg(QLatin1String(c.clip)));
        // The space after the clip name keeps boot_welcome_1 from matching a longer name that
        // begins the same way.
        EXPECT_TRUE(logged(QStringLiteral("boot welcome: clip %1 ").arg(QLatin1String(c.clip)).toStdString(), from));
        EXPECT_TRUE(logged(QStringLiteral("(phase %1)").arg(QLatin1String(c.bucket)).toStdString(), from));
        waitForSettingsBehind();
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("voice/boot_welcome_last"), -2).toInt(), c.storedAfter);
    }
}

TEST_F(StartupKicksTest, OnWatchGreetingOffersTheOverviewAndSaysItIsOnWatchWhileNarrating)
{
    struct Case {
        const char* name;
        bool narration;
        bool forced;
    };
    const std::vector<Case> cases = {
        {"narration on", true, false},
        {"narration off", false, false},
        {"forced briefing", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("squawk/shipwatch_enabled"), c.narration);
        settings.setValue(QStringLiteral("voice/boot_briefing_forced"), c.forced);
        testing_support::SquawkTestRig rig;
        const std::size_t from = logText().size();

        // The opening is taken on both sides of the call and the spoken line may match either, in
        // case its text changes in between.
        const QString before = marketOverviewOpening();
        shell->onWatchGreeting();
        const QString after = marketOverviewOpening();

        const QStringList spoken = rig.drain();
        ASSERT_EQ(spoken.size(), 1);
        QString rest;
        // A forced briefing speaks the opening alone. Otherwise the offer follows, and the
        // on-watch line is added only when narration is on, so with narration off the line is
        // opening plus offer.
        if (!c.forced)
            rest = QLatin1Char(' ') + overviewOfferLine() + (c.narration ? QLatin1Char(' ') + onWatchLine() : QString());
        EXPECT_TRUE(spoken.front() == before + rest || spoken.front() == after + rest) << spoken.front().toStdString();
        EXPECT_EQ(logged("startup greet+offer: \"", from), !c.forced);
        EXPECT_EQ(logged("market overview: \"", from), c.forced);
    }
}

TEST_F(StartupKicksTest, AGreetingNoClipVoiceCanSayInTheLanguageStaysSilent)
{
    // Outside English only the clip voice may speak the greeting; the test voice has no clips.
    setLanguage(QStringLiteral("de"));
    testing_support::SquawkTestRig rig;
    const std::size_t from = logText().size();

    shell->onWatchGreeting();

    EXPECT_TRUE(rig.drain().isEmpty());
    EXPECT_TRUE(logged("startup greet+offer: no clips in \"de\" for the greeting — staying silent", from));
    EXPECT_TRUE(logged("startup greet+offer: \"\" (blocked=false)", from));
}

TEST_F(StartupKicksTest, VoiceStatusToastCountsTheClipsOfTheBrandedVoice)
{
    QTemporaryDir manifestDir;
    ASSERT_TRUE(manifestDir.isValid());
    // Rewrites the one manifest file for each voice it builds and closes it before loading, so the
    // content is on disk when loadManifestFrom reads the folder. It checks with EXPECT because
    // GoogleTest's ASSERT macros need a function returning void.
    const auto clipVoice = [&](const QByteArray& manifest) {
        QFile file(manifestDir.filePath(QStringLiteral("_manifest.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(manifest);
        file.close();
        auto* voice = new ConcatTtsVoice;
        voice->loadManifestFrom({manifestDir.path()});
        return voice;
    };
    struct Case {
        const char* name;
        std::function<TtsVoice*()> voice;
        int level;
        const char* title;
        const char* logLine;
    };
    // A clip count of -1 means the active voice is not the clip voice at all, whereas 0 is the
    // clip voice with an empty manifest. Both warn; only the voice with clips gets the Info level.
    const std::vector<Case> cases = {
        {"another voice", [] { return new testing_support::RecordingTtsVoice; }, ToastManager::Warning,
         "Voice: non-branded voice active (ship voice not selected)", "voice-status toast: clips=-1 active="},
        {"three clips", [&] { return clipVoice(R"({"a":"Stop","b":"Target","c":"Long"})"); }, ToastManager::Info,
         "Voice: Ship voice — 3 clips loaded", "voice-status toast: clips=3 active=\"Ship voice — branded"},
        {"no clips", [&] { return clipVoice("{}"); }, ToastManager::Warning, "Voice: branded vocab NOT loaded (0 clips)",
         "voice-status toast: clips=0 active="},
    };
    SquawkEngine& squawk = SquawkEngine::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        squawk.setVoice(c.voice());
        const std::size_t from = logText().size();

        shell->voiceClipStatusToast();

        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts[0].first, c.level);
        EXPECT_EQ(toasts[0].second, ToastManager::recordText(QString::fromUtf8(c.title), squawk.voiceStatus()));
        EXPECT_TRUE(logged(c.logLine, from));
    }
    squawk.setVoice(nullptr);
}

// The toast's title is the shell's own text: it reads in the language shown, as its body does.
TEST_F(StartupKicksTest, VoiceStatusToastTitleReadsInTheLanguageShown)
{
    const struct {
        const char* language;
        const char* title;
    } cases[] = {
        {"de", "Sprache: Stimme ohne Marke aktiv (Schiffsstimme nicht gewählt)"},
        {"ja", "音声: ブランド外の音声を使用中（シップボイス未選択）"},
        {"ar", "الصوت: صوت بلا علامة نشط (لم يُختر صوت السفينة)"},
    };
    SquawkEngine& squawk = SquawkEngine::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        toasts.clear();
        squawk.setVoice(new testing_support::RecordingTtsVoice);

        shell->voiceClipStatusToast();

        ASSERT_EQ(toasts.size(), 1);
        EXPECT_EQ(toasts[0].second, ToastManager::recordText(QString::fromUtf8(c.title), squawk.voiceStatus()));
    }
    squawk.setVoice(nullptr);
}

TEST_F(StartupKicksTest, GreetingFragmentsCarryTheLanguagePrefixOutsideEnglish)
{
    EXPECT_EQ(voiceFragmentPath(QStringLiteral("boot_welcome_1")), QStringLiteral("voice/frag/boot_welcome_1.mp3"));
    setLanguage(QStringLiteral("de"));
    EXPECT_EQ(voiceFragmentPath(QStringLiteral("boot_welcome_1")), QStringLiteral("voice/frag/de_boot_welcome_1.mp3"));
}

TEST_F(StartupKicksTest, ProfilesOfTheFourLeadingSymbolsArePrefetched)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandinUnpointed());
    shell->chartFetcher->setBaseUrlProvider([&backend] { return backend.standin().httpUrl(); });
    shell->chartFetcher->setTokenProvider([] { return QString(); });
    shell->deferStartupKicks();

    QStringList asked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Rebuilt on each poll; appending without the clear would count the same request again
            // and reach four too early.
            asked.clear();
            for (const standin::HttpRequest& request : backend.requestsTo(QStringLiteral("/api/chart")))
                asked << request.queryItem(QStringLiteral("symbol"));
            return asked.size() >= 4;
        },
        5000));
    // Requests may arrive in any order, so they are sorted. Waiting for at least four and
    // comparing the whole list also catches a duplicate or an extra symbol that has arrived by
    // then.
    asked.sort();
    EXPECT_EQ(asked, (QStringList{"AAPL", "ES", "NQ", "SPY"}));
}

// The hosted models' checks wait for their kick; the refused address answers at once, so
// the log tells whether the check ran.
TEST_F(StartupKicksTest, HostedModelChecksWaitForTheirKick)
{
    const testing_support::ScopedEnv backendUrl("VELTRANE_BACKEND_URL", "http://backend.invalid");
    shell->asrModelSync = new AsrModelSync(shell.get());
    constexpr char kChecked[] = "AsrModelSync: manifest unavailable (backend address is neither https nor loopback)";
    const std::size_t from = logText().size();
    shell->deferStartupKicks();
    EXPECT_FALSE(logged(kChecked, from)) << "checked before the desk's own data";
    // Calling front on an empty vector is undefined, so the list is checked first. The first kick
    // scheduled, at 3000, is the one that runs the model check.
    ASSERT_FALSE(kicks.empty());
    ASSERT_EQ(kicks.front().first, 3000);
    kicks.front().second();
    EXPECT_TRUE(logged(kChecked, from));
}

TEST_F(StartupKicksTest, WorkspaceNoticesInTheirOrder)
{
    // Gives one window all three reasons for a notice; they must come out in the order layout
    // reset, backup, fixed start.
    shell->tornWriteOutcome = TornWriteOutcome::ResetToDefault;
    shell->backupFromVersion = 2;
    shell->handoverBackupMade = true;
    shell->deferStartupKicks();
    ASSERT_EQ(toasts.size(), 3);
    EXPECT_EQ(toasts[0].first, ToastManager::Warning);
    EXPECT_EQ(toasts[0].second, QString::fromUtf8("Workspace reset — The last exit was interrupted before your layout "
                                                  "was safely saved, so I loaded the default layout."));
    EXPECT_EQ(toasts[1].first, ToastManager::Info);
    EXPECT_TRUE(toasts[1].second.startsWith("Previous workspace backed up — "));
    EXPECT_TRUE(toasts[2].second.startsWith("The terminal now opens on a fixed duza — Same layout every launch."));

    // A second window is needed because deferStartupKicks acts once per window. It carries only
    // the healed outcome, so just one toast is due, at Info level, where a reset gives a Warning.
    shell.reset();
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    pin(*shell);
    shell->tornWriteOutcome = TornWriteOutcome::Healed;
    shell->deferStartupKicks();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, ToastManager::Info);
    EXPECT_EQ(toasts[0].second, QString::fromUtf8("Workspace recovered — The last exit was interrupted, so I restored "
                                                  "your previous saved layout."));
}

TEST_F(StartupKicksTest, ThreeHeartbeatsLightTheEngineChipAndCountOnTheOverlay)
{
    EngineHandle engine;
    EventDispatcher dispatcher;
    shell = std::make_unique<MainShellWindow>(&engine, &dispatcher, nullptr, true);
    pin(*shell);
    shell->completeStartup();
    for (int i = 0; i < 3; ++i)
        engine.heartbeat();
    ASSERT_TRUE(testing_support::waitFor([&] { return shell->heartbeatCount == 3; }));
    ASSERT_TRUE(shell->stripState->engineCaptionLabel);
    EXPECT_EQ(shell->stripState->engineCaptionLabel->text(), translate(QStringLiteral("ENGINE %1")).arg(3));
    EXPECT_EQ(shell->stripState->engineCaptionLabel->text(), QStringLiteral("ENGINE 3"));
    EXPECT_EQ(shell->stripState->engineChip->styleSheet(),
              QStringLiteral("QFrame{background:%1;border:none;}").arg(statusChipColor(StatusChipState::Live)));
    ASSERT_TRUE(shell->startupState->perfOverlay);
    EXPECT_EQ(shell->startupState->perfOverlay->heartbeats(), 3);
    // The overlay counts while hidden: SetUp cleared the variable that would show it.
    EXPECT_FALSE(shell->startupState->perfOverlay->isVisible());
}

// Lets the auto-saves handed to the workspace's commit thread land and report.
void settleBackgroundSaves(MainShellWindow& shell)
{
    // The order matters. The commit has to end first, because its report is posted to this thread;
    // sendPostedEvents delivers what is already posted and waits for nothing. Without the second
    // step the log line and the stored hash would lag behind the commit.
    shell.workspaceState->commitThread.waitForDone();
    QCoreApplication::sendPostedEvents();
}

TEST_F(StartupKicksTest, AutoSaveLogsOnlyTicksThatCommittedAChange)
{
    shell->completeStartup();
    ASSERT_NE(shell->startupState->workspaceAutoSaveTimer, nullptr);
    EXPECT_EQ(shell->startupState->workspaceAutoSaveTimer->interval(), 30000);
    EXPECT_TRUE(shell->startupState->workspaceAutoSaveTimer->isActive());

    const std::size_t before = autoSavedLineCount();
    onWorkspaceAutoSaveTick(shell.get());
    settleBackgroundSaves(*shell);
    EXPECT_EQ(autoSavedLineCount(), before) << "nothing is saved before the workspace is ready";

    shell->workspaceReady = true;
    onWorkspaceAutoSaveTick(shell.get());
    settleBackgroundSaves(*shell);
    EXPECT_EQ(autoSavedLineCount(), before + 1) << "the first commit";
    onWorkspaceAutoSaveTick(shell.get());
    settleBackgroundSaves(*shell);
    EXPECT_EQ(autoSavedLineCount(), before + 1) << "unchanged: not written, not logged";
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    onWorkspaceAutoSaveTick(shell.get());
    settleBackgroundSaves(*shell);
    EXPECT_EQ(autoSavedLineCount(), before + 2) << "changed: committed and logged";
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("workspace/bus_symbol")).toString(), QStringLiteral("CL"));
}

TEST_F(StartupKicksTest, AnAutoSaveThatCouldNotBeWrittenIsNotLoggedAsSaved)
{
    shell->completeStartup();
    shell->workspaceReady = true;
    // A settings folder that is a plain file: nothing can be written under it.
    QTemporaryDir blocked;
    ASSERT_TRUE(blocked.isValid());
    const QString notAFolder = blocked.filePath(QStringLiteral("store"));
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Ends before `blocked`: the shell's later writes go back to the test's own store.
    const testing_support::ScopedSettingsStore unwritable(notAFolder);

    const std::size_t from = logText().size();
    onWorkspaceAutoSaveTick(shell.get());
    settleBackgroundSaves(*shell);
    EXPECT_FALSE(logged("Workspace auto-saved", from));
    EXPECT_TRUE(logged("workspace: commit failed", from));
    // The hash marks the last workspace that was committed. Leaving it empty after a failure keeps
    // the unchanged workspace from being skipped at the next tick.
    EXPECT_TRUE(shell->lastWorkspaceHash.isEmpty()) << "the next tick tries again";
}

// The store's three syncs are the commit thread's: the tick only takes the workspace, and
// its line comes when the commit has landed.
TEST_F(StartupKicksTest, AnAutoSaveCommitsOnTheCommitThreadAndReportsWhenItLanded)
{
    shell->completeStartup();
    shell->workspaceReady = true;
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    const std::size_t before = autoSavedLineCount();

    onWorkspaceAutoSaveTick(shell.get());
    // Checked before events are delivered: the tick has handed the save on, but its report cannot
    // be logged until this thread processes events.
    EXPECT_EQ(autoSavedLineCount(), before) << "the tick does not wait for the store";
    settleBackgroundSaves(*shell);
    EXPECT_EQ(autoSavedLineCount(), before + 1);
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("workspace/bus_symbol")).toString(), QStringLiteral("CL"));
    EXPECT_FALSE(shell->lastWorkspaceHash.isEmpty());
}

// A save that must land now (quit, a workspace file) waits for an auto-save on its way, so
// the store ends with the newer workspace, and a window that goes lets its last one land.
TEST_F(StartupKicksTest, SavesAfterAnAutoSaveOnItsWayEndWithTheNewestWorkspace)
{
    shell->completeStartup();
    shell->workspaceReady = true;
    shell->symbolBus->setSymbol(QStringLiteral("CL"));
    // Hands over an auto-save with CL; the symbol then changes to NQ and is saved directly. The
    // direct save must come last in the store: if it did not wait, the older CL commit could land
    // after it.
    onWorkspaceAutoSaveTick(shell.get());
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    ASSERT_TRUE(shell->saveWorkspace(true));
    // Taken before events are delivered, while the auto-save's late report could still overwrite
    // it; the comparison below shows that it does not.
    const QByteArray newest = shell->lastWorkspaceHash;
    settleBackgroundSaves(*shell);
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("workspace/bus_symbol")).toString(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->lastWorkspaceHash, newest) << "the older auto-save's report keeps the newer hash";

    shell->symbolBus->setSymbol(QStringLiteral("GC"));
    onWorkspaceAutoSaveTick(shell.get());
    // No settling here: destroying the window must itself wait for the commit thread, or GC might
    // not be in the store when it is read.
    shell.reset();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("workspace/bus_symbol")).toString(), QStringLiteral("GC"))
        << "the auto-save on its way when the window went";
}

TEST_F(StartupKicksTest, StartSymbolFromTheEnvironmentIsTrimmed)
{
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"padded", " NQ ", "NQ"},
        // Nothing chose a market: the bus starts on the opening desk's.
        {"set but empty", "", "ES"},
        {"unset", nullptr, "ES"},
    };
    for (const Case& c : cases) {
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        pin(*shell);
        ASSERT_TRUE(shell->symbolBus->symbol().isEmpty());
        if (c.value)
            qputenv("VELTRANE_DORIZAR_SYMBOL", c.value);
        else
            qunsetenv("VELTRANE_DORIZAR_SYMBOL");
        shell->completeStartup();
        EXPECT_EQ(shell->symbolBus->symbol(), QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST_F(StartupKicksTest, VoiceDockIsIntroducedOncePerProfileAndNeverOverAnOpeningLayout)
{
    struct Case {
        const char* name;
        bool introducedBefore;
        bool openingLayout;
        bool raised;
    };
    const std::vector<Case> cases = {
        {"first start", false, false, true},
        {"seen before", true, false, false},
        {"opening layout", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        testing_support::TestSettings().clear();
        if (c.introducedBefore)
            testing_support::TestSettings().setValue(QStringLiteral("voice/dock_introduced_v1"), true);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        pin(*shell);
        shell->onAddVoicePanel();
        ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("voice"));
        ASSERT_NE(dock, nullptr);
        // Closed first, so that an open dock afterwards can only come from the introduction in
        // completeStartup.
        dock->toggleView(false);
        shell->openingLayoutActive = c.openingLayout;

        shell->completeStartup();
        EXPECT_EQ(!dock->isClosed(), c.raised);
        waitForSettingsBehind();
        // The flag records an introduction that took place. Under an opening layout the dock stays
        // closed and the flag stays false, so the introduction is still owed to a later start.
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("voice/dock_introduced_v1"), false).toBool(),
                  c.raised || c.introducedBefore);
    }
}

TEST_F(StartupKicksTest, PhraseTableAndHotWordsAreReadyAtTheNextTurn)
{
    VoiceEngine voice;
    voice.setCommandSource([] { return QList<PhraseCommand>{{"view.panel.footprint", "View: Footprint", "View", {}}}; });
    voice.setSymbols({QStringLiteral("ES")});
    auto* asr = new AsrEngine(shell.get());
    // A word the vocabulary does not contain, so that its absence later shows the list was
    // replaced and not extended.
    asr->setHotwords({QStringLiteral("buy")});
    shell->voiceEngine = &voice;
    shell->asrEngine = asr;
    shell->completeStartup();
    EXPECT_EQ(voice.phraseTableBuilds(), 0) << "not inside the constructor";
    QCoreApplication::processEvents();
    EXPECT_EQ(voice.phraseTableBuilds(), 1);
    // The command titled "View: Footprint" becomes the phrase "open footprint"; asking for the
    // phrases must not trigger a second build.
    EXPECT_TRUE(voice.phrases().contains(QStringLiteral("open footprint")));
    EXPECT_EQ(voice.phraseTableBuilds(), 1) << "a clean table is not built again";
    const QStringList words = asr->hotwords();
    EXPECT_EQ(words, voice.hotwords()) << "the vocabulary replaces the list";
    EXPECT_FALSE(words.contains(QStringLiteral("buy")));
    EXPECT_TRUE(words.contains(QStringLiteral("nasdaq")));
    // The engine is a local that ends before the window does, so the window must not keep its
    // address.
    shell->voiceEngine = nullptr;
}

// -- a tripped lockout survives a restart --

class StartupLockoutKeychain final : public KeychainBackend {
public:
    // Answers each request with "not found", whatever the operation, so no real keychain is read
    // or written. The zero timer delivers the answer from the event loop, after start has
    // returned; done is moved into the lambda because the parameter is gone by then.
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done({kKeychainEntryNotFound, QStringLiteral("not found"), {}}); });
    }
};

TEST_F(StartupKicksTest, SymbolSurfacesAreRefetchedOnlyWhenAFreshTokenFindsThemOwed)
{
    StartupLockoutKeychain keychain;
    setKeychainBackend(&keychain);
    struct Case {
        const char* name;
        bool signedIn;
        bool owed;
        int refetches;
    };
    const std::vector<Case> cases = {
        {"fresh token, owed", true, true, 1},
        {"fresh token, already refetched", true, false, 0},
        {"no fresh token", false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        pin(*shell);
        shell->authManager = new AuthManager(shell.get());
        if (c.signedIn)
            shell->authManager->signInWithTokens(QStringLiteral("a.b.c"), QString(), 0, QStringLiteral("pro"));
        shell->contextState->refetchOwed = c.owed;
        const int before = shell->contextState->surfaceRefetches;
        shell->deferStartupKicks();
        EXPECT_EQ(shell->contextState->surfaceRefetches - before, c.refetches);
    }
    // The order matters: the window, parent of the sign-in manager, goes while the keychain object
    // is still installed. Only then is the process-wide backend pointer withdrawn, before the
    // local it points to ends.
    shell->authManager = nullptr;
    shell.reset();
    setKeychainBackend(nullptr);
    // The sign-in is process-wide: later tests' requests would carry its token.
    setSessionToken(QString());
}

class StartupLockoutRestartTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Keychain and stream address are in place before a window exists, because startShell lets
        // the window do its whole start-up.
        setKeychainBackend(&keychain);
        qputenv("VELTRANE_WS_URL", stream.baseUrl().toUtf8());
    }
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        qunsetenv("VELTRANE_WS_URL");
        ShellFixture::TearDown();
    }

    // A whole start, the lockout's clock pinned before the deferred work runs.
    std::unique_ptr<MainShellWindow> startShell(const QDateTime& at)
    {
        // The last argument is false here, unlike for the windows of the first fixture, so this
        // one starts up by itself once the event loop runs. The hooks are set between construction
        // and the first event processing; set later, the lockout could be judged by the real time.
        // Delayed kicks are dropped, not recorded.
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
        shell->orderState->riskClock = [at] { return at; };
        shell->startupState->scheduleStartupKick = [](int, std::function<void()>) {};
        // EXPECT because the function returns a value; after a timeout the window is returned all
        // the same and the caller's checks go on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return shell->startupKicksDone; }, 5000));
        return shell;
    }

    StartupLockoutKeychain keychain;
    test::StreamServer stream;
};

TEST_F(StartupLockoutRestartTest, ATrippedLossLimitIsStillTrippedAfterARestartThatDay)
{
    const QDateTime tripAt = newYork(2026, 3, 17, 11, 0);
    {
        auto shell = startShell(tripAt);
        ASSERT_FALSE(shell->riskLocked);
        // A loss of 650 is enough to trip the limit here. The end of the block destroys the
        // window, so the restart below can know of the lockout only from what was stored.
        shell->checkDailyLossLimit(-650.0, 0.0);
        ASSERT_TRUE(shell->riskLocked);
    }
    waitForSettingsBehind();
    ASSERT_EQ(testing_support::TestSettings().value(QStringLiteral("risk/lockout_trade_day")).toString(), QStringLiteral("2026-03-17"));

    // One hour on is 12:00 on the same day, still before 18:00, so the lockout has to be restored
    // from the settings and its overlay shown again.
    auto restarted = startShell(tripAt.addSecs(3600));
    testing_support::landFilesBehind();
    EXPECT_TRUE(restarted->riskLocked) << "the same trade day keeps its lockout";
    ASSERT_NE(restarted->orderState->riskLockoutOverlay, nullptr);
    EXPECT_FALSE(restarted->orderState->riskLockoutOverlay->isHidden());
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("risk/lockout_trade_day")).toString(), QStringLiteral("2026-03-17"));
    restarted.reset();

    // After 18:00 New York the trade day has turned: the next start clears the lockout.
    auto nextDay = startShell(newYork(2026, 3, 17, 19, 0));
    EXPECT_FALSE(nextDay->riskLocked);
    waitForSettingsBehind();
    // Both keys must be gone, not just the lock in memory, or a later start could still find the
    // old lockout.
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("risk/lockout_trade_day")));
    EXPECT_FALSE(testing_support::TestSettings().contains(QStringLiteral("risk/lockout_breached_at_ms")));
}

} // namespace
} // namespace veltrane
