// The full-window cover the daily-loss lockout shows over the main window: a dimmed
// backdrop with one centred card that states the session P&L, the limit and when
// trading unlocks, and offers flatten, view-only and adjust-limit.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace veltrane {

inline constexpr const char* kRiskLockoutOverlayName = "risk-lockout-overlay";
inline constexpr const char* kRiskLockoutCardName = "risk-lockout-card";
inline constexpr const char* kUnattendedEnvVar = "VELTRANE_UNATTENDED";

// "-$512.50" / "+$0.00".
QString riskLockoutPnlText(double pnl);
// "-$500.00".
QString riskLockoutLimitText(double limit);
// The breach moment on the exchange clock as "HH:mm ET"; "--" when none was stored.
QString riskLockoutBreachText(qint64 breachedAtMs);

// How long an unattended run leaves the overlay up: the variable's whole seconds, or 30 s
// for any other non-empty text but "0"; none when it is unset, empty or "0".
std::optional<int> unattendedHideDelayMs(const QString& envText);

// The lockout card, named "risk-lockout-card"; the three buttons call the callbacks.
QWidget* buildRiskLockoutCard(QWidget* parent, std::function<void()> flatten, std::function<void()> dismiss,
                              std::function<void()> adjust);
// Fills the card's value labels.
void updateRiskLockoutCard(QWidget* card, double dayPnl, double limit, qint64 breachedAtMs);

class RiskLockoutOverlay : public QWidget {
    Q_OBJECT
public:
    explicit RiskLockoutOverlay(QWidget* parent);

    QWidget* card() const { return card_; }
    void showFigures(double sessionPnl, double limit, qint64 breachedAtMs);
    // Covers the whole parent and comes to the front.
    void coverParent();
    // A later call replaces the pending one; the timer dies with the overlay.
    void hideAfter(int ms) { hideTimer_.start(ms); }
    const QTimer& hideTimer() const { return hideTimer_; }

signals:
    void flattenRequested();
    void adjustLimitRequested();

private:
    QWidget* card_ = nullptr;
    QTimer hideTimer_;
};

} // namespace veltrane
