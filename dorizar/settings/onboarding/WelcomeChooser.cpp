/*
 * Runs a hand-painted series of questions. step_ decides which rectangles relayout() fills, what
 * hitTest() can find and what paintEvent() draws, so advance(), back() and pickTile() change it
 * and then call enterStep(), which lays out again and restarts the fades. The picks live in
 * picked_, kind_ and sets_. The timer's tick() moves the fades, glows and flashes that the const
 * paint methods read. finish() turns the picks into lists, saves them and hands them to onPicks_;
 * a skip takes the same path with empty lists.
 */
#include "settings/onboarding/WelcomeChooser.h"

#include "settings/onboarding/DuzaTileLabels.h"
#include "settings/onboarding/OnboardingWidgets.h"
#include "ui/ArabicLabelDirection.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/SplashPixmap.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"
#include "voice/VoicePacks.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace veltrane {

// Returns the font untouched when the text fits. Otherwise it first drops the letter spacing at
// the same size, then goes down by half points: an 8 pt font is tried at 8, 7.5 and 7. At 7 pt it
// gives up and returns that size, so a very long text can still be wider than the room.
QFont fontFittingWidth(QFont font, const QString& text, int width)
{
    if (QFontMetrics(font).horizontalAdvance(text) <= width)
        return font;
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.0);
    for (double size = font.pointSizeF(); size >= 7.0; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= width)
            return font;
    }
    font.setPointSizeF(7.0);
    return font;
}

namespace {

// Added to fadeA_ on each tick: 16 ticks reach 0.985, so the 17th completes the fade. The slower
// fadeB_ needs 27 ticks.
constexpr double kFadeAStep = 0.061538461538461535; // full after about 260 ms
constexpr double kFadeBStep = 0.0380952380952381;   // about 420 ms
// The share of the remaining distance a hover glow covers per tick. From 0 it reads 0.224, 0.398,
// 0.533 and is at about 0.92 after ten ticks.
constexpr double kGlowSmoothing = 0.224;
constexpr double kFlashDecay = 0.035555555555555556; // about 450 ms
constexpr int kWelcomeHoldMs = 1500;
// Later than kWelcomeHoldMs, so the first replayed click meets the Trade tiles and not the Welcome
// screen. The third click comes at 1700 + 2 * 420 = 2540 ms.
constexpr int kClickReplayFirstMs = 1700;
constexpr int kClickReplayStepMs = 420;
constexpr int kAutoConfirmMs = 60;
constexpr double kScreenshotClock = 3.1;

const char* const kLanguageSpokenLine = "English it is. I will speak it from here.";

// The words handed to onSpokenLine_ when a step opens. They are not passed through translate(),
// and enterStep() reads them as Latin-1, so keep them to plain characters. A step without a line
// gives an empty text, and the callback is still called with it.
const char* spokenLineOf(int step)
{
    switch (step) {
    case WelcomeChooser::Welcome:
        return "Welcome to Veltrane Zorevav. I am Tavrin, the voice on this duza. Please select your language, and I "
               "will speak it from here.";
    case WelcomeChooser::Trade:
        return "What do you trade? Pick one to start. You can add more after.";
    case WelcomeChooser::Markets:
    case WelcomeChooser::Style:
        return "Now pick as many as you watch. This orders your market board.";
    case WelcomeChooser::Extras:
        return "What should be on your duza? Pick none and you get a clean chart. You can add these any time.";
    case WelcomeChooser::Review:
        return "That is your duza. Everything here is something you chose.";
    default:
        return "";
    }
}

// Cubic ease-out: fast at first, slow at the end, so 0.5 already gives 0.875. The clamp lets
// callers pass staggered values such as (fadeB_ - 0.12 * k) / 0.55 without a check, as a tile
// whose turn has not come simply gets 0.
double ease(double p)
{
    const double t = 1.0 - std::clamp(p, 0.0, 1.0);
    return 1.0 - t * t * t;
}

// Caps the alpha at the fade and does not multiply the two. At 0.5 an opaque colour drops to 127,
// while a colour whose alpha is 100 keeps it.
QColor faded(QColor color, double f)
{
    color.setAlpha(std::min(color.alpha(), int(255.0 * std::max(0.0, f))));
    return color;
}

// Replaces whatever alpha the colour had, unlike faded().
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(std::clamp(alpha, 0, 255));
    return color;
}

QFont spacedFont(int pointSize, int weight, double spacing)
{
    QFont font = panelFont(pointSize, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// A 1 px outline on the rectangle's outermost pixels, crisp under antialiasing.
void outlineRect(QPainter& painter, const QRect& rect, const QColor& color)
{
    QPen pen(color, 1.0);
    pen.setCapStyle(Qt::SquareCap);
    pen.setJoinStyle(Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5));
}

// The drawText of this file's own would hide the painter's forms of ui/PaintedText.h from
// the code after it, here and in the files built in one unit with this one.
using veltrane::drawText;

void drawText(QPainter& painter, const QRect& rect, int flags, const QFont& font, const QColor& color,
              const QString& text)
{
    painter.setFont(font);
    painter.setPen(color);
    // Takes the address of flags, so it has to be built before flags goes into the draw call. The
    // text drawn is the one it returns, not the argument. Font and pen are set on the painter
    // before it is built.
    const PaintedTextDirection direction(painter, text, &flags);
    drawText(painter, rect, flags, direction.text());
}

// A label in the room of its rectangle, whole: the font as given when the text fits, else
// drawn smaller until it does.
void drawFittedText(QPainter& painter, const QRect& rect, int flags, const QFont& font, const QColor& color,
                    const QString& text, int margin = 4)
{
    // The margin counts on both sides: a 100 px rectangle with the default 4 leaves 92 px for the
    // text.
    drawText(painter, rect, flags, fontFittingWidth(font, text, rect.width() - 2 * margin), color, text);
}

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;

// The label for display only; collectPicks() hands over the untranslated market text. The index is
// not checked, so it must lie within kind.markets.
QString marketLabel(const InstrumentKind& kind, int index)
{
    const QString label = QString::fromUtf8(kind.markets[index]);
    return kind.translateMarkets ? translate(label) : label;
}

bool sameWord(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

WelcomeChooser::WelcomeChooser(QWidget* host, ThemeCallback onTheme, PicksCallback onPicks,
                               SpokenLineCallback onSpokenLine)
    : QWidget(host), onTheme_(std::move(onTheme)), onPicks_(std::move(onPicks)),
      onSpokenLine_(std::move(onSpokenLine))
{
    // kNarrationExtra is in the set from the start, so finishing without touching the extras saves
    // it as picked. A click on its tile takes it out.
    sets_[kExtrasSet] = {kNarrationExtra};
    setAutoFillBackground(false);
    setMouseTracking(true);
    setObjectName(QStringLiteral("welcomeChooser"));

    skip_ = makeSkipButton(this, translate(QStringLiteral("Keep the full duza - you can rearrange everything later")));
    connect(skip_, &QToolButton::clicked, this, [this] { finish(true); });

    // Digits count from 1 and tiles from 0. A digit beyond the tiles of the current step does
    // nothing, because pickTile() checks the index against tileCount().
    for (int digit = 1; digit <= 6; ++digit) {
        auto* shortcut = new QShortcut(QKeySequence(QString::number(digit)), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, digit] { pickTile(digit - 1); });
    }
    auto* ret = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(ret, &QShortcut::activated, this, [this] { advance(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { finish(true); });

    // Has to exist before enterStep() below, which starts it.
    animation_ = new QTimer(this);
    animation_->setInterval(kTickMs);
    connect(animation_, &QTimer::timeout, this, [this] { tick(); });

    const QString preselection = qEnvironmentVariable("VELTRANE_WELCOME_PRESELECT");
    // Either variable turns the mode on. It starts the clock at a fixed value and lets tick() stop
    // the timer once the fades are full, so the picture comes to rest.
    screenshotMode_ = !qEnvironmentVariableIsEmpty("VELTRANE_PANELSHOT") || !preselection.isEmpty();
    if (screenshotMode_)
        clock_ = kScreenshotClock;
    // preselect() takes the place of enterStep() here: enterStep() would set the finished fades
    // back to 0, start the timer and speak the line of the step.
    if (preselection.isEmpty())
        enterStep();
    else
        preselect(preselection);

    logo_ = QPixmap(QLatin1String(kSplashLogoResource));

    const QStringList clicks = qEnvironmentVariable("VELTRANE_WELCOME_CLICK").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < clicks.size(); ++i) {
        const QString token = clicks.at(i).trimmed();
        // The timers have this object as their context, so those still pending are dropped when
        // the chooser is destroyed.
        QTimer::singleShot(kClickReplayFirstMs + kClickReplayStepMs * i, this, [this, token] { replayClick(token); });
    }
    // Being set is enough, even with an empty value. The timer makes finish() and its callback run
    // after the constructor has returned.
    if (qEnvironmentVariableIsSet("VELTRANE_WELCOME_AUTOCONFIRM"))
        QTimer::singleShot(kAutoConfirmMs, this, [this] { finish(false); });
    if (step_ == Welcome) {
        QTimer::singleShot(kWelcomeHoldMs, this, [this] {
            // A click on the continue area or the Return key may have left Welcome before the time
            // was up; without this check the timer would throw the user back to Trade.
            if (step_ != Welcome)
                return;
            step_ = Trade;
            enterStep();
        });
    }
    resize(kWidth, kHeight);
    // A widget that is not shown yet gets its resize event later, so the rectangles are worked out
    // here for the final size. The call inside enterStep() still used the size from before
    // resize().
    relayout();
}

WelcomeChooser::~WelcomeChooser() = default;

// kind_ is -1 while no kind is chosen, and that counts as having no styles.
bool WelcomeChooser::kindHasStyles() const
{
    return kind_ >= 0 && instrumentKinds()[kind_].hasStyles();
}

// How many tiles the current step offers. Markets and Style give 0 without a chosen kind, and the
// other methods rely on this: a tile index that passes a check against the count proves that kind_
// can be used as an index too.
int WelcomeChooser::tileCount() const
{
    switch (step_) {
    case Trade:
        return kInstrumentKindCount;
    case Markets:
        return kind_ >= 0 ? int(instrumentKinds()[kind_].markets.size()) : 0;
    case Style:
        return kind_ >= 0 ? int(instrumentKinds()[kind_].styles.size()) : 0;
    case Extras:
        return kWelcomeExtraCount;
    default:
        return 0;
    }
}

bool WelcomeChooser::isAnimating() const
{
    return animation_->isActive();
}

void WelcomeChooser::startAnimation()
{
    if (!animation_->isActive())
        animation_->start();
}

// Called after step_ has changed, because the layout and the spoken line both follow it. Entering
// the same step again replays the fade but stays silent. Only the last spoken step is remembered,
// so going from Extras back to Markets speaks the Markets line again.
void WelcomeChooser::enterStep()
{
    fadeA_ = 0.0;
    fadeB_ = 0.0;
    if (onSpokenLine_ && step_ != lastSpokenStep_) {
        lastSpokenStep_ = step_;
        onSpokenLine_(QString::fromLatin1(spokenLineOf(step_)));
    }
    relayout();
    startAnimation();
    update();
}

// The way forward for Return and the continue button: Welcome, Trade, Markets, Style, Extras,
// Review, then finish(). Trade is left through pickTile() and not from here.
void WelcomeChooser::advance()
{
    switch (step_) {
    case Welcome:
        step_ = Trade;
        break;
    case Trade:
        // A kind is picked by its tile.
        return;
    case Markets:
        // Style is left out for a kind without styles; back() makes the same choice on the way
        // from Extras.
        step_ = kindHasStyles() ? Style : Extras;
        break;
    case Style:
        step_ = Extras;
        break;
    case Extras:
        // With extrasOnly_ set, Extras is the last step and leads straight to finish().
        if (extrasOnly_) {
            finish(false);
            return;
        }
        step_ = Review;
        break;
    case Review:
        finish(false);
        return;
    default:
        return;
    }
    enterStep();
}

void WelcomeChooser::back()
{
    switch (step_) {
    case Markets:
        // Leaving Markets backwards takes the kind out of the picks. Its ticked markets and styles
        // stay in sets_, so they are there again when the kind is picked once more, and until then
        // collectPicks() passes over them.
        if (kind_ >= 0)
            picked_[kind_] = false;
        kind_ = -1;
        step_ = Trade;
        break;
    case Style:
        step_ = Markets;
        break;
    case Extras:
        // Nothing lies before Extras in this mode; returning here also avoids replaying the fade.
        if (extrasOnly_)
            return;
        step_ = kindHasStyles() ? Style : Markets;
        break;
    case Review:
        step_ = Extras;
        break;
    // Trade has no earlier step to go to, so it stays and enterStep() just fades it in again.
    default:
        break;
    }
    enterStep();
}

// A Trade tile chooses the kind and moves on at once, while the tiles of the other steps switch on
// and off and wait for advance().
void WelcomeChooser::pickTile(int index)
{
    if (index < 0 || index >= tileCount())
        return;
    QSet<int>* set = nullptr;
    switch (step_) {
    case Trade:
        picked_[index] = true;
        kind_ = index;
        step_ = Markets;
        enterStep();
        return;
    case Markets:
        // sets_ holds the markets by kind first, then the styles by kind, then the extras. For
        // kind 2 the markets are in sets_[2] and the styles in sets_[kInstrumentKindCount + 2].
        // preselect(), collectPicks() and the paint methods count on the same order.
        set = &sets_[kind_];
        break;
    case Style:
        set = &sets_[kInstrumentKindCount + kind_];
        break;
    case Extras:
        set = &sets_[kExtrasSet];
        break;
    default:
        return;
    }
    // remove() returns false when the index was not in the set, so one call both tests and
    // unticks, and the insert is the other half of the toggle.
    if (!set->remove(index))
        set->insert(index);
    update();
}

// Turns a point into a code: 0 and up is a tile, the kHit constants are the other controls.
// relayout() leaves the rectangles of controls that the step does not show null, and null ones are
// skipped here, so a control from another step cannot be hit.
int WelcomeChooser::hitTest(const QPoint& point) const
{
    const int tiles = std::min(tileCount(), 6);
    for (int i = 0; i < tiles; ++i) {
        if (!tiles_[i].isNull() && tiles_[i].contains(point))
            return i;
    }
    if (!dark_.isNull() && dark_.contains(point))
        return kHitDark;
    if (!light_.isNull() && light_.contains(point))
        return kHitLight;
    for (int k = 0; k < kLanguagePillCount; ++k) {
        // Language codes run downwards from kHitLanguage: pill 3 is kHitLanguage - 3, and
        // subtracting the code from kHitLanguage gives 3 again. No other code may lie at or below
        // kHitLanguage, since mousePressEvent() takes that whole range for languages.
        if (!languages_[k].isNull() && languages_[k].contains(point))
            return kHitLanguage - k;
    }
    // back_ is laid out on the Welcome step as well, but no header is painted there, so its area
    // must not react.
    if (step_ != Welcome && !back_.isNull() && back_.contains(point))
        return kHitBack;
    if (!continue_.isNull() && continue_.contains(point))
        return kHitContinue;
    return kHitNone;
}

// The reverse of hitTest(). Whatever is not a tile or one of the named cases is read as a
// language, so kHitNone must not be passed in. mousePressEvent() keeps to this by returning before
// it stores a flash for kHitNone.
QRect WelcomeChooser::rectOfHit(int code) const
{
    if (code >= 0)
        return tileRect(code);
    switch (code) {
    case kHitDark:
        return dark_;
    case kHitLight:
        return light_;
    case kHitBack:
        return back_;
    case kHitContinue:
        return continue_;
    default:
        return languageRect(kHitLanguage - code);
    }
}

// Reads the picks in table order, not in the order of the clicks. Kinds that are not picked are
// left out even when their sets still hold something. paintReview() uses the same result, so the
// card shows what finish() will hand over.
WelcomePicks WelcomeChooser::collectPicks() const
{
    WelcomePicks picks;
    const auto kinds = instrumentKinds();
    for (int i = 0; i < kInstrumentKindCount; ++i) {
        if (!picked_[i])
            continue;
        const InstrumentKind& kind = kinds[i];
        picks.instruments << QString::fromLatin1(kind.id);
        for (int j = 0; j < int(kind.markets.size()); ++j) {
            if (sets_[i].contains(j))
                picks.symbols << QString::fromLatin1(kind.markets[j]);
        }
        for (int j = 0; j < int(kind.styles.size()); ++j) {
            // There is room for one style, so the last ticked one wins: with 0 and 2 ticked, the
            // style is number 2, in lower case.
            if (sets_[kInstrumentKindCount + i].contains(j))
                picks.style = QString::fromLatin1(kind.styles[j]).toLower();
        }
    }
    // Two picked kinds may list the same market; the first mention keeps its place.
    picks.symbols.removeDuplicates();
    return picks;
}

void WelcomeChooser::finish(bool skipped)
{
    const WelcomePicks picks = skipped ? WelcomePicks{} : collectPicks();
    // A skip passes nullopt, which differs from an empty set: the set means that the user finished
    // with no extra ticked.
    saveExtras(skipped ? std::nullopt : std::optional<QSet<int>>(sets_[kExtrasSet]));
    // In the extras-only mode no market was asked for, so saving here would overwrite the stored
    // lists with empty ones.
    if (!extrasOnly_)
        savePickLists(picks.instruments, picks.symbols);
    // Runs last, when the extras and the lists are already saved, and also after a skip, then with
    // empty values.
    if (onPicks_)
        onPicks_(picks.instruments, picks.symbols, picks.style);
}

// tick() removes entries that have faded out, so a missing code means no glow.
double WelcomeChooser::glowOf(int code) const
{
    const auto it = hoverGlow_.find(code);
    return it == hoverGlow_.end() ? 0.0 : it->second;
}

double WelcomeChooser::pressFlashOf(int code) const
{
    const auto it = pressFlash_.find(code);
    return it == pressFlash_.end() ? 0.0 : it->second;
}

// Ticks whatever the comma-separated words name and opens the matching step. The words are
// compared without regard to case but are not trimmed, so a space after a comma keeps a word from
// matching. A market that several kinds list is ticked in all of them.
void WelcomeChooser::preselect(const QString& list)
{
    const QStringList words = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto listed = [&words](const char* word) {
        return std::any_of(words.begin(), words.end(), [word](const QString& w) { return sameWord(w, word); });
    };
    const auto kinds = instrumentKinds();
    for (int i = 0; i < kInstrumentKindCount; ++i) {
        const InstrumentKind& kind = kinds[i];
        if (listed(kind.id)) {
            picked_[i] = true;
            // With several kinds named, the last one in table order becomes the current kind, and
            // the others stay picked.
            kind_ = i;
        }
        for (int j = 0; j < int(kind.markets.size()); ++j) {
            if (listed(kind.markets[j]))
                sets_[i].insert(j);
        }
        for (int j = 0; j < int(kind.styles.size()); ++j) {
            if (listed(kind.styles[j]))
                sets_[kInstrumentKindCount + i].insert(j);
        }
    }
    const auto extras = welcomeExtras();
    for (int j = 0; j < kWelcomeExtraCount; ++j) {
        if (listed(extras[j].id))
            sets_[kExtrasSet].insert(j);
    }
    // The last word may name the step to open. Without one, a kind with no ticked market opens
    // Markets, and a kind with one opens Style or, if it has no styles, Review. If no kind was
    // named either, step_ stays as it was.
    const QString last = words.isEmpty() ? QString() : words.last();
    if (sameWord(last, "review")) {
        step_ = Review;
    } else if (sameWord(last, "extras")) {
        step_ = Extras;
    } else if (kind_ >= 0) {
        if (sets_[kind_].isEmpty())
            step_ = Markets;
        else
            step_ = kindHasStyles() ? Style : Review;
    }
    // Full from the start, so the first paint shows the finished picture without a tick.
    fadeA_ = 1.0;
    fadeB_ = 1.0;
}

// Clicks the middle of a tile, or of the continue button for "n", through mousePressEvent(), so
// hit test, flash and action run as for a real click. Tiles count from 0 here, unlike the digit
// keys. A token that is not a number reads as 0.
void WelcomeChooser::replayClick(const QString& token)
{
    QRect target;
    if (token == QLatin1String("n")) {
        target = continue_;
    } else {
        const int index = token.toInt();
        if (index < 0 || index > 5)
            return;
        target = tiles_[index];
    }
    // The current step does not show this control, so the token is dropped.
    if (target.isNull())
        return;
    const QPointF local = QRectF(target).center();
    QMouseEvent press(QEvent::MouseButtonPress, local, mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    mousePressEvent(&press);
}

void WelcomeChooser::mousePressEvent(QMouseEvent* event)
{
    const int code = hitTest(event->position().toPoint());
    if (code == kHitNone)
        return;
    // Set before the action, as the action may change the step; tick() counts it down and then
    // removes it.
    pressFlash_[code] = 1.0;
    startAnimation();
    // The whole range of languages is handled before the switch, whose default would otherwise
    // take these negative results for tiles.
    if (code <= kHitLanguage) {
        const QString language = QString::fromLatin1(supportedLanguages()[kHitLanguage - code].code);
        setLanguage(language);
        voicepacks::Manager::instance().ensurePack(language);
        update();
        if (onSpokenLine_)
            onSpokenLine_(QString::fromLatin1(kLanguageSpokenLine));
        return;
    }
    switch (code) {
    case kHitContinue:
        advance();
        break;
    case kHitBack:
        back();
        break;
    case kHitDark:
    case kHitLight:
        // The callback gets true for light. The colours are read from uiPalette() on each paint,
        // so a repaint is enough to follow a new theme.
        if (onTheme_)
            onTheme_(code == kHitLight);
        update();
        break;
    default:
        pickTile(code);
        break;
    }
}

void WelcomeChooser::mouseMoveEvent(QMouseEvent* event)
{
    const int code = hitTest(event->position().toPoint());
    if (code == hovered_)
        return;
    hovered_ = code;
    // The glow starts at 0 and tick() raises it. The entry of the control just left stays in the
    // map, so its glow fades out and does not vanish at once. A control entered again before that
    // goes on from its present glow.
    if (code != kHitNone && !hoverGlow_.count(code))
        hoverGlow_[code] = 0.0;
    startAnimation();
    update();
}

void WelcomeChooser::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    hovered_ = kHitNone;
    update();
}

void WelcomeChooser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Works out the rectangles that painting and hit testing share, from the size and the step. All of
// them are cleared first, so those of the previous step cannot linger.
void WelcomeChooser::relayout()
{
    const int w = width();
    const int h = height();
    const int iw = w - 36;
    // Two columns with 18 px margins and a 10 px gap. At a width of 646, iw is 610 and half is
    // 300: the second column starts at 328 and ends at 628, 18 px from the edge.
    const int half = (w - 46) / 2;
    tiles_.fill(QRect());
    dark_ = light_ = QRect();
    languages_.fill(QRect());

    if (step_ == Trade) {
        // Centres a block of 292 px, whose first 86 px are for the titles: a height of 492 puts
        // the first tiles at 100 + 86 = 186. When the window is lower than the block, the block
        // starts at 0.
        const int top = std::max(0, (h - 292) / 2) + 86;
        tiles_[0] = QRect(18, top, half, 46);
        tiles_[1] = QRect(half + 28, top, half, 46);
        tiles_[2] = QRect(18, top + 56, half, 46);
        tiles_[3] = QRect(half + 28, top + 56, half, 46);
        // The fifth tile takes the full width. A further kind would need its own rectangle here,
        // since hitTest() skips null ones.
        tiles_[4] = QRect(18, top + 112, iw, 46);
    } else if (step_ == Extras) {
        const int top = std::max(0, (h - 248) / 2) + 86;
        tiles_[0] = QRect(18, top, half, 52);
        tiles_[1] = QRect(half + 28, top, half, 52);
        tiles_[2] = QRect(18, top + 62, half, 52);
        tiles_[3] = QRect(half + 28, top + 62, half, 52);
    } else if (step_ == Markets || step_ == Style) {
        const int n = std::min(tileCount(), 6);
        // Without tiles, columns would be 0 and the next line would divide by it.
        if (n > 0) {
            const int columns = std::min(n, 3);
            // Three columns at most, 10 px apart. Five tiles in an iw of 610 give 3 columns of
            // (610 - 30 + 10) / 3 = 196 px and (5 + 2) / 3 = 2 rows of 34 px; tile 4 lands in the
            // second row, second column.
            const int tw = (iw - 10 * columns + 10) / columns;
            const int rows = (n + columns - 1) / columns;
            const int th = rows == 1 ? 40 : 34;
            const int top = std::max(0, (h - (th + 10) * rows - 124) / 2) + 86;
            for (int k = 0; k < n; ++k)
                tiles_[k] = QRect(18 + (k % columns) * (tw + 10), top + (k / columns) * (th + 10), tw, th);
        }
    } else if (step_ == Review) {
        // The theme row sits one row above the two rows of language pills, 4 px apart like
        // the language rows, so neither covers the other; the card still ends 18 px above the
        // theme row and keeps room for a line of panel chips.
        dark_ = QRect(104, h - 126, 74, 20);
        light_ = QRect(184, h - 126, 74, 20);
        // Five pills to a row, 80 px from one to the next: pill 6 sits at x = 184, y = h - 78.
        for (int k = 0; k < kLanguagePillCount; ++k)
            languages_[k] = QRect(104 + (k % 5) * 80, h - 102 + (k / 5) * 24, 74, 20);
    }

    // The skip button grows with its translated text and the continue button gives way: a text of
    // 60 px makes skip 82 wide, and continue_ ends 10 px before it.
    const int skipWidth = skip_ ? std::max(62, QFontMetrics(skip_->font()).horizontalAdvance(skip_->text()) + 22) : 62;
    continue_ = QRect(18, h - 38, iw - skipWidth - 10, 26);
    if (skip_)
        skip_->setGeometry(w - 18 - skipWidth, h - 38, skipWidth, 26);
    const int backWidth = QFontMetrics(panelFont(8, 600)).horizontalAdvance(translate(QStringLiteral("< BACK"))) + 10;
    back_ = QRect(18, 14, std::max(52, backWidth), 16);
}

// One frame of the animation. It touches no picks and no step, so running it more often or less
// often changes the picture and nothing else.
void WelcomeChooser::tick()
{
    fadeA_ = std::min(1.0, fadeA_ + kFadeAStep);
    fadeB_ = std::min(1.0, fadeB_ + kFadeBStep);
    clock_ += 0.016;
    for (auto it = hoverGlow_.begin(); it != hoverGlow_.end();) {
        const double target = it->first == hovered_ ? 1.0 : 0.0;
        it->second += (target - it->second) * kGlowSmoothing;
        // A glow that fades out only gets nearer to 0 and never reaches it, so it is dropped below
        // 0.004, about 22 ticks after a full glow. erase() returns the next entry, which is why
        // the loop advances only in the other branch.
        if (target == 0.0 && it->second < 0.004)
            it = hoverGlow_.erase(it);
        else
            ++it;
    }
    if (hovered_ != kHitNone && !hoverGlow_.count(hovered_))
        hoverGlow_[hovered_] = 0.0;
    for (auto it = pressFlash_.begin(); it != pressFlash_.end();) {
        it->second -= kFlashDecay;
        if (it->second <= 0.0)
            it = pressFlash_.erase(it);
        else
            ++it;
    }
    // Outside screenshot mode the timer runs on after the fades, because the backdrop keeps moving
    // with clock_.
    if (screenshotMode_ && fadeA_ >= 1.0 && fadeB_ >= 1.0)
        animation_->stop();
    update();
}

// Steps the animation at once, without waiting for the timer.
void WelcomeChooser::advanceAnimation(int ticks)
{
    for (int i = 0; i < ticks; ++i)
        tick();
}

// The order is the stacking: background and backdrop at the bottom, the controls of the step above
// them, and the press flashes last, so no tile covers them. Welcome has neither header nor
// continue button.
void WelcomeChooser::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect(), palette.panelBackground);
    paintBackdrop(painter);
    outlineRect(painter, rect(), palette.border);
    if (step_ == Welcome) {
        paintWelcome(painter);
    } else {
        paintHeader(painter);
        paintTitles(painter);
        if (step_ == Trade)
            paintTradeTiles(painter);
        else if (step_ == Review)
            paintReview(painter);
        else
            paintListTiles(painter);
        paintContinue(painter);
    }
    paintPressFlashes(painter);
}

void WelcomeChooser::paintBackdrop(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const int w = width();
    const int h = height();
    const QColor line = withAlpha(palette.border, 9);
    for (int x = 28; x < w; x += 28)
        painter.fillRect(QRect(x, 0, 1, h), line);
    const double a = std::fmod(clock_, 11.0);
    // The band of light crosses the widget once in 11 units of clock_. It reaches from x0 - 130 to
    // x0 + 65, so it starts at -220 to -25 and ends beyond w + 40. Both places are out of sight,
    // so the jump back to the start does not show.
    const int x0 = int(a / 11.0 * (w + 260)) - 90;
    for (int j = 0; j <= 12; ++j) {
        // Brightest in the middle strip, with alpha 13; strip 3 gets 3, and the outermost strips
        // round down to 0.
        const double edge = 1.0 - std::abs(j - 6) / 6.5;
        painter.fillRect(QRect(x0 - 130 + 15 * j, 0, 15, h), withAlpha(palette.accent, int(edge * edge * 13)));
    }
    // The top line breathes between alpha 26 and 60, once in 5 units of clock_.
    const int pulse = int((std::sin(clock_ * 1.25663706) * 0.5 + 0.5) * 34 + 26);
    painter.fillRect(QRect(0, 0, w, 1), withAlpha(palette.accent, pulse));
}

void WelcomeChooser::paintHeader(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const int w = width();
    // A kind without styles has one step fewer. The caps in the counter and the bar keep a later
    // step from going past that total, such as 5 of 4.
    const int total = kindHasStyles() ? 5 : 4;
    const int counter = std::min(total, std::max(1, step_));
    painter.fillRect(QRect(0, 0, w, 2), palette.hairline);
    // The bar grows into the share of the current step along with the fade. With step_ at 2 of 4
    // and a width of 600 it runs from 150 to 300.
    const int progress = int(w * (std::min(total - 1, step_ - 1) + ease(fadeA_)) / total);
    painter.fillRect(QRect(0, 0, progress, 2), palette.accent);
    const QFont font = spacedFont(8, 600, 1.2);
    drawText(painter, QRect(18, 14, w - 36, 14), kRight, font, palette.accent,
             translate(QStringLiteral("STEP %1 OF %2")).arg(QString::number(counter), QString::number(total)));
    drawText(painter, back_, kLeft, font, palette.textDim, translate(QStringLiteral("< BACK")));
}

void WelcomeChooser::paintTitles(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const int iw = width() - 36;
    // The titles slide in from the right: x starts at 44 and settles at 18.
    const int x = 18 + int((1.0 - ease(fadeA_)) * 26);
    QString title;
    QString subtitle;
    const InstrumentKind* kind = kind_ >= 0 ? &instrumentKinds()[kind_] : nullptr;
    switch (step_) {
    case Trade:
        title = translate(QStringLiteral("What do you trade?"));
        subtitle = translate(QStringLiteral("Pick one to start - you can add more after."));
        break;
    case Markets:
        title = kind ? translate(QString::fromLatin1(kind->marketsHeading)) : QString();
        subtitle = translate(QStringLiteral("Pick as many as you watch."));
        break;
    case Style:
        title = kind ? translate(QString::fromLatin1(kind->styleHeading)) : QString();
        subtitle = translate(QStringLiteral("This orders your market board."));
        break;
    case Extras:
        title = translate(QStringLiteral("What should be on it?"));
        subtitle = translate(QStringLiteral("Pick none and you get a clean chart - add these any time."));
        break;
    case Review:
        title = translate(QStringLiteral("Your duza"));
        subtitle = translate(QStringLiteral("Press 1-4 to add another market, or open it."));
        break;
    default:
        return;
    }
    // Both step down in size to stay on the card: the line is a sentence, long in German
    // and French.
    drawFittedText(painter, QRect(x, 34, iw, 22), kLeft, panelFont(15, 600), palette.textPrimary, title, 0);
    drawFittedText(painter, QRect(x, 58, iw, 14), kLeft, panelFont(9, 400), palette.textMuted, subtitle, 0);
}

// Draws one tile or pill. A number of 0 leaves out the digit in the corner, and an empty label
// leaves the middle free for callers that draw two lines themselves. While the fade is 0 nothing
// is drawn.
void WelcomeChooser::paintTile(QPainter& painter, const QRect& rect, const QString& label, bool picked, double glow,
                               double fade, int number) const
{
    if (rect.isNull() || fade <= 0.0)
        return;
    const UiPalette& palette = uiPalette();
    // A full glow lifts the tile by 2 px, and a fade of 0.5 holds it 5 px below its place.
    const QRect r = rect.translated(0, -int(2.0 * glow) + int(10.0 * (1.0 - fade)));
    const QColor fill = picked ? dense::lerpColor(palette.accentPressed, palette.accent, 0.35 * glow)
                               : dense::lerpColor(palette.raisedBackground, palette.hairline, glow);
    painter.fillRect(r, faded(fill, fade));
    outlineRect(painter, r, faded(picked ? palette.accent : dense::lerpColor(palette.border, palette.accent, glow), fade));
    if (number > 0)
        drawText(painter, r.adjusted(5, 2, -5, 0), Qt::AlignLeft | Qt::AlignTop, panelFont(7, 600),
                 faded(picked ? palette.accent : palette.textDim, fade), QString::number(number));
    if (!label.isEmpty())
        drawFittedText(painter, r, Qt::AlignCenter, spacedFont(10, 600, 0.6),
                 faded(picked ? palette.textPrimary : dense::lerpColor(palette.textSecondary, palette.textPrimary, glow),
                       fade),
                 label);
}

void WelcomeChooser::paintTradeTiles(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const auto kinds = instrumentKinds();
    for (int k = 0; k < kInstrumentKindCount; ++k) {
        // The tiles come in one after the other: tile 3 starts when fadeB_ reaches 0.36 and is
        // complete at 0.91.
        const double e = ease((fadeB_ - 0.12 * k) / 0.55);
        if (e <= 0.0)
            continue;
        paintTile(painter, tiles_[k], QString(), picked_[k], glowOf(k), e, k + 1);
        const int d = int((1.0 - e) * 10);
        const int alpha = int(255 * e);
        const bool lit = picked_[k] || hovered_ == k;
        // The two lines sit above and below the middle of the tile and follow its 10 px slide
        // through d.
        drawFittedText(painter, tiles_[k].translated(0, d - 7), Qt::AlignCenter, spacedFont(12, 600, 0.8),
                       withAlpha(lit ? palette.textPrimary : palette.textSecondary, alpha),
                       translate(QString::fromLatin1(kinds[k].label)));
        drawFittedText(painter, tiles_[k].translated(0, d + 11), Qt::AlignCenter, panelFont(9, 400),
                       withAlpha(palette.textDim, alpha), translate(QString::fromLatin1(kinds[k].subLabel)));
    }
}

void WelcomeChooser::paintListTiles(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const int count = std::min(tileCount(), 6);
    for (int k = 0; k < count; ++k) {
        // Tighter than on the Trade step: the sixth tile starts at 0.35 and is complete at 0.85.
        const double e = ease((fadeB_ - 0.07 * k) * 2.0);
        if (step_ == Extras) {
            paintTile(painter, tiles_[k], QString(), sets_[kExtrasSet].contains(k), glowOf(k), e, k + 1);
            if (e <= 0.0)
                continue;
            const WelcomeExtra& extra = welcomeExtras()[k];
            const int d = int((1.0 - e) * 10);
            const int alpha = int(255 * e);
            const bool lit = sets_[kExtrasSet].contains(k) || hovered_ == k;
            drawFittedText(painter, tiles_[k].translated(0, d - 8), Qt::AlignCenter, spacedFont(12, 600, 0.8),
                           withAlpha(lit ? palette.textPrimary : palette.textSecondary, alpha),
                           translate(QString::fromLatin1(extra.id)));
            drawFittedText(painter, tiles_[k].translated(0, d + 10), Qt::AlignCenter, panelFont(9, 400),
                           withAlpha(palette.textDim, alpha), translate(QString::fromLatin1(extra.subLabel)));
            continue;
        }
        // Reached only on Markets and Style, where the count is 0 without a kind, so kind_ is a
        // valid index here.
        const InstrumentKind& kind = instrumentKinds()[kind_];
        const bool markets = step_ == Markets;
        const QString label = markets ? marketLabel(kind, k) : translate(QString::fromLatin1(kind.styles[k]));
        const bool picked = markets ? sets_[kind_].contains(k) : sets_[kInstrumentKindCount + kind_].contains(k);
        paintTile(painter, tiles_[k], label, picked, glowOf(k), e, k + 1);
    }
}

void WelcomeChooser::paintReview(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const int iw = width() - 36;
    const WelcomePicks picks = collectPicks();
    const QString preset = duzaPresetForInstruments(picks.instruments);
    const QString symbol = firstChartSymbol(picks.symbols);

    // With the theme row at height - 126, the card is height - 236 tall and ends at height - 144.
    // On a low window it keeps at least 90 px.
    const int h = std::max(90, dark_.isNull() ? height() - 188 : dark_.top() - 110);
    const QRect card(18, 92, iw, h);
    painter.fillRect(card, palette.raisedBackground);
    outlineRect(painter, card, palette.border);
    const QRect strip(card.left(), card.top(), card.width(), 30);
    painter.fillRect(strip, palette.accent);
    const QRect stripText = strip.adjusted(12, 0, -12, 0);
    drawText(painter, stripText, kLeft, spacedFont(11, 600, 1.4), palette.appBackground, translate(duzaLabel(preset)));
    if (!symbol.isEmpty())
        drawText(painter, stripText, kRight, spacedFont(9, 600, 0.8), palette.appBackground,
                 translate(QStringLiteral("OPENS ON")) + QStringLiteral("  ") + symbol);

    // One row of chips from x = 124; a row longer than the card ends in a chip cut short with
    // an ellipsis, so the trader sees there is more.
    const QFont chipFont = panelFont(9, 600);
    const QFontMetrics chipMetrics(chipFont);
    const auto chipRow = [&](int y, const QStringList& items) {
        const int end = card.right() - 12;
        const auto chipWidth = [&](const QString& text) { return chipMetrics.horizontalAdvance(text) + 16; };
        // The chips that fit whole; when some do not, as many as leave room for the cut one.
        std::vector<int> lefts;
        int x = 124;
        for (const QString& item : items) {
            // Chips are 16 px wider than their text and 6 px apart. With an end of 400 and three
            // texts of 84 px, chips start at 124 and 230; the third would run from 336 to 436, so
            // it does not count as whole.
            if (x + chipWidth(item) > end)
                break;
            lefts.push_back(x);
            x += chipWidth(item) + 6;
        }
        const qsizetype whole = qsizetype(lefts.size());
        const bool cut = whole < items.size();
        const QString ellipsis(QChar(0x2026));
        qsizetype shownWhole = whole;
        // Gives up whole chips until a chip with just an ellipsis fits behind the last one. In the
        // example above, a 26 px ellipsis chip would end at 362, so both whole chips stay.
        while (cut && shownWhole > 0 &&
               lefts[size_t(shownWhole - 1)] + chipWidth(items[shownWhole - 1]) + 6 + chipWidth(ellipsis) > end)
            --shownWhole;
        painter.setFont(chipFont);
        const auto drawChip = [&](int left, const QString& text) {
            const QRect chip(left, y + 2, chipWidth(text), 10);
            painter.fillRect(chip, palette.panelBackground);
            outlineRect(painter, chip, palette.border);
            painter.setPen(palette.textPrimary);
            int flags = Qt::AlignCenter;
            const PaintedTextDirection direction(painter, text, &flags);
            drawText(painter, chip, flags, direction.text());
        };
        for (qsizetype k = 0; k < shownWhole; ++k)
            drawChip(lefts[size_t(k)], items[k]);
        if (!cut)
            return;
        const int left = shownWhole > 0 ? lefts[size_t(shownWhole - 1)] + chipWidth(items[shownWhole - 1]) + 6 : 124;
        // The first item that is not shown whole fills the rest of the row, less the chip's own 16
        // px: 400 - 336 - 16 = 48 px of text in the example.
        const QString elided = chipMetrics.elidedText(items[shownWhole], Qt::ElideRight, end - left - 16);
        // When the room holds no letter of the item, the chip shows the ellipsis alone.
        drawChip(left, elided.size() > 1 ? elided : ellipsis);
    };
    const QFont rowFont = panelFont(9, 400);
    int y = card.top() + 44;
    const auto kinds = instrumentKinds();
    for (int i = 0; i < kInstrumentKindCount; ++i) {
        if (!picked_[i])
            continue;
        const InstrumentKind& kind = kinds[i];
        QStringList items;
        for (int j = 0; j < int(kind.markets.size()); ++j) {
            if (sets_[i].contains(j))
                items << marketLabel(kind, j);
        }
        for (int j = 0; j < int(kind.styles.size()); ++j) {
            if (sets_[kInstrumentKindCount + i].contains(j))
                items << translate(QString::fromLatin1(kind.styles[j]));
        }
        drawFittedText(painter, QRect(32, y, 86, 14), kLeft, rowFont, palette.accent,
                       translate(QString::fromLatin1(kind.label)), 0);
        // A picked kind with nothing ticked is listed as "everything", not left blank.
        if (items.isEmpty())
            drawText(painter, QRect(124, y, iw - 120, 14), kLeft, rowFont, palette.textMuted,
                     translate(QStringLiteral("everything")));
        else
            chipRow(y, items);
        y += 22;
    }
    if (!sets_[kExtrasSet].isEmpty()) {
        QStringList items;
        for (int j = 0; j < kWelcomeExtraCount; ++j) {
            if (sets_[kExtrasSet].contains(j))
                items << translate(QString::fromLatin1(welcomeExtras()[j].id));
        }
        drawFittedText(painter, QRect(32, y, 86, 14), kLeft, rowFont, palette.accent, translate(QStringLiteral("ON IT")), 0);
        chipRow(y, items);
        y += 22;
    }
    if (picks.instruments.isEmpty()) {
        painter.setFont(rowFont);
        painter.setPen(palette.textMuted);
        const QString none = translate(QStringLiteral("No markets picked. The full opening duza will open."));
        int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const PaintedTextDirection direction(painter, none, &flags);
        drawText(painter, card.adjusted(14, 44, -14, -14), flags, direction.text());
    }

    const QStringList captions = duzaTileLabels(preset);
    if (!captions.isEmpty()) {
        // The panel list starts at 184 or below the rows, whichever is lower: one row leaves y at
        // 158 and gives 184, two rows leave it at 180 and give 186.
        const int top = std::max(y + 6, card.top() + 92);
        // The number is that of the captions, not of the chips the layout returns.
        drawText(painter, QRect(32, top, iw - 28, 14), kLeft, panelFont(8, 600), palette.textMuted,
                 translate(QStringLiteral("%1 PANELS OPEN")).arg(captions.size()));
        const QFont captionFont = spacedFont(8, 600, 0.4);
        painter.setFont(captionFont);
        const QList<DuzaTileChip> chips = layoutDuzaTileChips(captions, QFontMetrics(captionFont), card, 32, top + 16);
        for (int i = 0; i < chips.size(); ++i) {
            const DuzaTileChip& chip = chips.at(i);
            // The chips appear in turn: chip 10 starts at a fadeB_ of 0.55 and is complete at 1.
            const double e = ease((fadeB_ - 0.055 * i) / 0.45);
            const QRect r = chip.rect.translated(0, int((1.0 - e) * 6));
            const int alpha = int(255 * e);
            painter.fillRect(r, withAlpha(chip.overflow ? palette.raisedBackground : palette.panelBackground, alpha));
            outlineRect(painter, r,
                        chip.overflow ? withAlpha(palette.border, alpha)
                                      : withAlpha(palette.accentPressed, int(255 * e * 0.85)));
            painter.setPen(withAlpha(chip.overflow ? palette.textMuted : palette.textPrimary, alpha));
            int flags = Qt::AlignCenter;
            const PaintedTextDirection direction(painter, chip.text, &flags);
            drawText(painter, r, flags, direction.text());
        }
    }

    const bool light = isLightTheme();
    drawText(painter, QRect(18, dark_.top(), 80, dark_.height()), kLeft, rowFont, palette.textMuted,
             translate(QStringLiteral("Appearance")));
    // These pills and the languages below pass a fade of 1, so they stand still while the chips
    // come in, and a number of 0, as no digit key picks them.
    paintTile(painter, dark_, translate(QStringLiteral("DARK")), !light, glowOf(kHitDark), 1.0, 0);
    paintTile(painter, light_, translate(QStringLiteral("LIGHT")), light, glowOf(kHitLight), 1.0, 0);
    drawText(painter, QRect(18, languages_[0].top(), 80, languages_[0].height()), kLeft, rowFont, palette.textMuted,
             translate(QStringLiteral("Language")));
    const QString language = currentLanguage();
    const auto languages = supportedLanguages();
    // Uses the same kHitLanguage - k codes as hitTest(); otherwise the glow would show on another
    // pill.
    for (int k = 0; k < kLanguagePillCount; ++k)
        paintTile(painter, languages_[k], QString::fromUtf8(languages[k].label),
                  language == QLatin1String(languages[k].code), glowOf(kHitLanguage - k), 1.0, 0);
}

void WelcomeChooser::paintContinue(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const double g = glowOf(kHitContinue);
    QColor text;
    // Drawn like a plain tile on the Trade step, where advance() does nothing and a tile has to be
    // picked.
    if (step_ == Trade) {
        painter.fillRect(continue_, dense::lerpColor(palette.raisedBackground, palette.hairline, g));
        outlineRect(painter, continue_, dense::lerpColor(palette.border, palette.accent, g));
        text = dense::lerpColor(palette.textDim, palette.textSecondary, g);
    } else {
        painter.fillRect(continue_, dense::lerpColor(palette.accent, palette.accentHover, g));
        outlineRect(painter, continue_, palette.accentHover);
        text = palette.appBackground;
    }
    drawText(painter, continue_, Qt::AlignCenter, panelFont(9, 600), text,
             translate(step_ == Review ? QStringLiteral("OPEN MY DUZA") : QStringLiteral("CONTINUE")));
}

void WelcomeChooser::paintPressFlashes(QPainter& painter) const
{
    const QColor accent = uiPalette().accent;
    for (const auto& [code, value] : pressFlash_) {
        const QRect r = rectOfHit(code);
        // The step may have changed since the click, and a control that is no longer laid out has
        // nothing to flash around.
        if (r.isNull())
            continue;
        const double c = std::clamp(value, 0.0, 1.0);
        // The outline moves outwards as it fades: at half its value it lies 4 px outside the
        // control with alpha 85.
        const int d = int((1.0 - c) * 9);
        outlineRect(painter, r.adjusted(-d, -d, d, d), withAlpha(accent, int(170 * c)));
    }
}

void WelcomeChooser::paintWelcome(QPainter& painter) const
{
    const UiPalette& palette = uiPalette();
    const int cx = width() / 2;
    const int cy = height() / 2;
    const double breath = std::sin(clock_ * 1.570796325);

    // Without a logo the ring and the name are still drawn.
    if (!logo_.isNull()) {
        const double e = ease(fadeB_ / 0.55);
        // Grows from 80 to 96 px during the fade, then swells and shrinks by about 1 percent, once
        // in 4 units of clock_.
        const int side = int((0.16 * e + 0.84) * 96 * (0.011 * breath * e + 1));
        const QPixmap scaled = logo_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.save();
        painter.setOpacity(e);
        painter.drawPixmap(cx - scaled.width() / 2, cy - scaled.height() / 2 - 26, scaled);
        painter.restore();
    }

    const double ring = ease((fadeB_ - 0.3) / 0.55);
    if (ring > 0.0) {
        // Centred on cy - 26, the same point as the logo.
        const QRect square(cx - 68, cy - 94, 136, 136);
        QPen pen(palette.accent, 2.0);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: 1440 is twelve o'clock, and the negative span
        // draws clockwise, up to the full circle of 5760.
        painter.drawArc(square, 1440, -int(ring * 360 * 16));
        if (ring >= 1.0) {
            pen.setColor(palette.accentHover);
            painter.setPen(pen);
            // Once the ring is closed, a brighter arc of 544 / 16 = 34 degrees circles over it
            // clockwise, by 62 degrees per unit of clock_.
            painter.drawArc(square, 1440 - int(std::fmod(clock_ * 62, 360.0) * 16), -544);
        }
    }

    const double word = ease((fadeB_ - 0.52) / 0.48);
    if (word > 0.0) {
        QFont font(QStringLiteral("Cinzel"));
        font.setPointSize(19);
        font.setWeight(QFont::Bold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 5);
        drawText(painter, QRect(0, cy + 50, width(), 30), Qt::AlignCenter, font,
                 withAlpha(palette.textPrimary, int(255 * word)), QStringLiteral("VELTRANE"));
        // The line under the name spreads from the middle to 150 px along with the fade of the
        // word.
        const int d = int(150 * word);
        painter.fillRect(QRect(cx - d / 2, cy + 82, d, 1), withAlpha(palette.accent, int(200 * word)));
    }
}

} // namespace veltrane
