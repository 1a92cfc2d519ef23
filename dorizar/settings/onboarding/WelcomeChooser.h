#pragma once

// The first-launch chooser: a painted 520 x 380 panel laid over the main window that asks
// what the user trades, which markets, for stocks the trading style, which extras belong
// on the duza, and shows the result with the theme and language. It reports through the
// callbacks it was given and never deletes itself.

#include "settings/onboarding/WelcomePicks.h"

#include <QList>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>

class QPainter;
class QTimer;
class QToolButton;

namespace veltrane {

// `font` when `text` fits in `width` pixels; else the same font with no letter spacing and
// smaller, down to 7 points, the largest that fits (7 points when none does).
QFont fontFittingWidth(QFont font, const QString& text, int width);

class WelcomeChooser : public QWidget {
public:
    using ThemeCallback = std::function<void(bool light)>;
    using PicksCallback =
        std::function<void(const QList<QString>& instruments, const QList<QString>& symbols, const QString& style)>;
    using SpokenLineCallback = std::function<void(const QString& line)>;

    enum Step { Welcome = 0, Trade = 1, Markets = 2, Style = 3, Extras = 4, Review = 5 };

    // Hit codes besides the tile indices 0 to 5.
    static constexpr int kHitNone = -1;
    static constexpr int kHitDark = -2;
    static constexpr int kHitLight = -3;
    static constexpr int kHitBack = -4;
    static constexpr int kHitContinue = -5;
    // Language pill k answers kHitLanguage - k.
    static constexpr int kHitLanguage = -10;
    static constexpr int kLanguagePillCount = 10;
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 380;
    static constexpr int kTickMs = 16;

    WelcomeChooser(QWidget* host, ThemeCallback onTheme, PicksCallback onPicks, SpokenLineCallback onSpokenLine);
    ~WelcomeChooser() override;

    // A creator may place the chooser on a step (and in extras-only mode) and then enter it.
    int step() const { return step_; }
    void setStep(int step) { step_ = step; }
    bool extrasOnly() const { return extrasOnly_; }
    void setExtrasOnly(bool extrasOnly) { extrasOnly_ = extrasOnly; }

    void enterStep();
    // The continue action: the continue button and Return.
    void advance();
    // A tile click or digit key.
    void pickTile(int index);
    // Stores what belongs to the chooser and reports the picks (empty when skipped).
    void finish(bool skipped);
    int tileCount() const;
    int hitTest(const QPoint& point) const;
    WelcomePicks collectPicks() const;

    // The state the painting and the tests read.
    int kind() const { return kind_; }
    bool isPicked(int kindIndex) const { return picked_.at(kindIndex); }
    const QSet<int>& marketPicks(int kindIndex) const { return sets_.at(kindIndex); }
    const QSet<int>& stylePicks(int kindIndex) const { return sets_.at(kInstrumentKindCount + kindIndex); }
    const QSet<int>& extrasPicks() const { return sets_.at(kExtrasSet); }
    QRect tileRect(int index) const { return index >= 0 && index < 6 ? tiles_.at(index) : QRect(); }
    QRect continueRect() const { return continue_; }
    QRect backRect() const { return back_; }
    QRect darkRect() const { return dark_; }
    QRect lightRect() const { return light_; }
    QRect languageRect(int k) const { return k >= 0 && k < kLanguagePillCount ? languages_.at(k) : QRect(); }
    QToolButton* skipButton() const { return skip_; }
    bool isAnimating() const;
    double fadeA() const { return fadeA_; }
    double fadeB() const { return fadeB_; }
    double clock() const { return clock_; }
    double glowOf(int code) const;
    // Test seam: runs that many animation ticks at once.
    void advanceAnimation(int ticks);
    double pressFlashOf(int code) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kExtrasSet = 2 * kInstrumentKindCount;

    void back();
    void startAnimation();
    void relayout();
    void tick();
    void preselect(const QString& list);
    void replayClick(const QString& token);
    // The rectangle a hit code stands for; null when it has none now.
    QRect rectOfHit(int code) const;
    bool kindHasStyles() const;

    void paintBackdrop(QPainter& painter) const;
    void paintHeader(QPainter& painter) const;
    void paintTitles(QPainter& painter) const;
    void paintTradeTiles(QPainter& painter) const;
    void paintListTiles(QPainter& painter) const;
    void paintReview(QPainter& painter) const;
    void paintContinue(QPainter& painter) const;
    void paintWelcome(QPainter& painter) const;
    void paintPressFlashes(QPainter& painter) const;
    void paintTile(QPainter& painter, const QRect& rect, const QString& label, bool picked, double glow, double fade,
                   int number) const;

    ThemeCallback onTheme_;
    PicksCallback onPicks_;
    SpokenLineCallback onSpokenLine_;

    std::array<QRect, 6> tiles_{};
    QRect continue_;
    QRect back_;
    QRect dark_;
    QRect light_;
    std::array<QRect, kLanguagePillCount> languages_{};

    std::array<bool, kInstrumentKindCount> picked_{};
    // 0-4 markets of each kind, 5-9 styles of each kind, 10 the extras.
    std::array<QSet<int>, kExtrasSet + 1> sets_{};
    bool extrasOnly_ = false;
    int step_ = Welcome;
    int lastSpokenStep_ = -1;
    int kind_ = -1;
    int hovered_ = kHitNone;
    double fadeA_ = 1.0;
    double fadeB_ = 1.0;
    double clock_ = 0.0;
    std::map<int, double> hoverGlow_;
    std::map<int, double> pressFlash_;
    bool screenshotMode_ = false;
    QTimer* animation_ = nullptr;
    QPixmap logo_;
    QToolButton* skip_ = nullptr;
};

} // namespace veltrane
