/*
 * Shows the cover for a hit daily loss limit. The card is built once, in the overlay's
 * constructor, with its value labels empty; showFigures fills them later by looking each label up
 * by object name, so the names in the building and the updating code must agree, and the style
 * sheet hangs on such names too. The buttons only run callbacks: flatten and adjust leave the
 * overlay as signals, while view-only just hides it. coverParent brings the overlay up, and a
 * single-shot timer can take it down again.
 */
#include "zorevav/RiskLockoutOverlay.h"
#include "ui/dense/DenseFormats.h"

#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace veltrane {
namespace {

constexpr int kCardMaxWidth = 560;

// A null name leaves the label without an object name; only labels that are styled by id or looked
// up later need one.
QLabel* styledLabel(const QString& text, const char* name, int pointSize, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    label->setFont(uiFont(pointSize, bold));
    return label;
}

// A value label is 11 pt bold, a caption 9 pt plain. The rlRole property is set before the widget
// is first styled, because a style sheet rule on a property is not evaluated again by itself when
// the property changes later.
QLabel* roleLabel(const QString& text, const char* name, bool value, QWidget* parent)
{
    QLabel* label = styledLabel(text, name, value ? 11 : 9, value, parent);
    label->setProperty("rlRole", value ? QStringLiteral("value") : QStringLiteral("label"));
    return label;
}

// The card is the context object of the connection, so the callback is dropped together with the
// card. An empty callback leaves the button without effect, where calling it would throw
// std::bad_function_call.
void addAction(QHBoxLayout* row, const char* text, const char* name, QWidget* card, std::function<void()> action)
{
    auto* button = new QPushButton(QString::fromUtf8(text), card);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    QObject::connect(button, &QPushButton::clicked, card, [action = std::move(action)] {
        if (action)
            action();
    });
    row->addWidget(button);
}

// The palette is read once, when the card is built. All ten colours go into a single arg() call,
// which fills the places in one pass and reads %10 as place ten, not as %1 followed by a zero.
QString cardStyleSheet()
{
    const UiPalette& p = uiPalette();
    const QString danger = p.negativeDim.name();
    return QStringLiteral(
               "#risk-lockout-card { background:%1; border:1px solid %2; border-radius:0; }"
               "#risk-lockout-card QLabel { background:transparent; }"
               "#rl-head { color:%3; letter-spacing:1px; }"
               "#rl-tag { color:%3; background:%2; padding:2px 8px; }"
               "#rl-rule { color:%4; background:%4; border:none; max-height:1px; }"
               "QLabel[rlRole=\"label\"] { color:%5; }"
               "QLabel[rlRole=\"value\"] { color:%3; }"
               "#risk-lock-pnl { color:%6; }"
               "#risk-lockout-card QPushButton { border:none; border-radius:0; padding:8px 16px; "
               "font-weight:600; background:%7; color:%3; }"
               "#rl-flatten { background:%2; }"
               "#rl-flatten:hover { background:%8; }"
               "#rl-view:hover, #rl-adjust:hover { background:%9; }"
               "#rl-adjust { color:%10; }")
        .arg(p.panelBackground.name(), danger, p.textPrimary.name(), p.border.name(), p.textMuted.name(),
             p.negative.name(), p.raisedBackground.name(), p.negativeDim.lighter(130).name(),
             p.raisedBackground.lighter(130).name(), p.accent.name());
}

// A name that matches no label is skipped silently, so a renamed label shows up as an empty cell,
// not as an error.
void setValue(QWidget* card, const char* name, const QString& text)
{
    if (auto* label = card->findChild<QLabel*>(QLatin1String(name)))
        label->setText(text);
}

} // namespace

QString riskLockoutPnlText(double pnl)
{
    return dense::moneyText(pnl, {2, true});
}

// The minus sign is fixed text, so the limit is passed as a positive amount: 500 becomes -$500.00.
QString riskLockoutLimitText(double limit)
{
    return QStringLiteral("-$%1").arg(QString::number(limit, 'f', 2));
}

// Values below 1 mean that no breach time is stored. Otherwise the epoch milliseconds are turned
// into New York time, with daylight saving taken from the zone data: 60000 is 00:01 UTC and reads
// 19:01 ET.
QString riskLockoutBreachText(qint64 breachedAtMs)
{
    if (breachedAtMs < 1)
        return QStringLiteral("--");
    const QTimeZone newYork("America/New_York");
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(breachedAtMs);
    return (newYork.isValid() ? moment.toTimeZone(newYork) : moment.toLocalTime())
        .toString(QStringLiteral("HH:mm 'ET'"));
}

// "5" gives 5000 ms. "abc", "1.5", "-3" and even "00" give the 30 s default, because only the
// exact text "0" switches hiding off. The size is compared before multiplying, so a count above
// 2147483 seconds becomes INT_MAX instead of overflowing.
std::optional<int> unattendedHideDelayMs(const QString& envText)
{
    constexpr int kDefaultMs = 30000;
    if (envText.isEmpty() || envText == QLatin1String("0"))
        return std::nullopt;
    bool ok = false;
    const qlonglong seconds = envText.toLongLong(&ok, 10);
    if (!ok || seconds < 1)
        return kDefaultMs;
    // QTimer takes an int; a day-long wait is as good as a longer one.
    return seconds > INT_MAX / 1000 ? INT_MAX : static_cast<int>(seconds * 1000);
}

// The card belongs to its parent, and its labels and buttons belong to the card. The four figures
// stay empty until updateRiskLockoutCard is called.
QWidget* buildRiskLockoutCard(QWidget* parent, std::function<void()> flatten, std::function<void()> dismiss,
                              std::function<void()> adjust)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QLatin1String(kRiskLockoutCardName));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setMaximumWidth(kCardMaxWidth);
    card->setStyleSheet(cardStyleSheet());
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(12);

    auto* head = new QHBoxLayout;
    head->addWidget(styledLabel(QStringLiteral("DAILY LOSS LIMIT"), "rl-head", 11, true, card));
    head->addStretch();
    head->addWidget(styledLabel(QStringLiteral("LOCKED"), "rl-tag", 9, true, card));
    layout->addLayout(head);

    auto* rule = new QFrame(card);
    rule->setObjectName(QStringLiteral("rl-rule"));
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(4);
    // Column 4 holds no widget; it takes the spare width so that the two caption and value pairs
    // stay together at the left.
    grid->setColumnStretch(4, 1);
    grid->addWidget(roleLabel(QStringLiteral("SESSION P&L"), nullptr, false, card), 0, 0);
    grid->addWidget(roleLabel(QString(), "risk-lock-pnl", true, card), 0, 1);
    grid->addWidget(roleLabel(QStringLiteral("BREACHED"), nullptr, false, card), 0, 2);
    grid->addWidget(roleLabel(QString(), "risk-lock-when", true, card), 0, 3);
    grid->addWidget(roleLabel(QStringLiteral("DAILY LIMIT"), nullptr, false, card), 1, 0);
    grid->addWidget(roleLabel(QString(), "risk-lock-limit", true, card), 1, 1);
    grid->addWidget(roleLabel(QStringLiteral("ENTRIES UNLOCK"), nullptr, false, card), 1, 2);
    grid->addWidget(roleLabel(QString(), "risk-lock-until", true, card), 1, 3);
    layout->addLayout(grid);

    QLabel* note = roleLabel(translate(QStringLiteral(
                                 "The lock is one-way for today: raising the limit or disabling the lockout does not "
                                 "release it. Cancels, exits and F2 FLATTEN ALL stay available. Every ladder starts "
                                 "SAFE next session.")),
                             nullptr, false, card);
    // Without wrapping, this long sentence would set the width hint of the whole card.
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    addAction(actions, "FLATTEN EVERYTHING", "rl-flatten", card, std::move(flatten));
    addAction(actions, "CONTINUE VIEW-ONLY", "rl-view", card, std::move(dismiss));
    addAction(actions, "ADJUST LIMIT", "rl-adjust", card, std::move(adjust));
    actions->addStretch();
    layout->addLayout(actions);
    return card;
}

// Can be called again with new figures; a null card is ignored. The texts are set first because
// the width worked out at the end depends on them.
void updateRiskLockoutCard(QWidget* card, double dayPnl, double limit, qint64 breachedAtMs)
{
    if (!card)
        return;
    setValue(card, "risk-lock-pnl", riskLockoutPnlText(dayPnl));
    setValue(card, "risk-lock-limit", riskLockoutLimitText(limit));
    setValue(card, "risk-lock-until", QStringLiteral("18:00 ET · new session"));
    setValue(card, "risk-lock-when", riskLockoutBreachText(breachedAtMs));
    // 560 px is the card's width, but never at the cost of clipped figures or buttons:
    // a wide font gets the room its texts need.
    card->ensurePolished(); // the style sheet's fonts and border decide the widths
    // A hint of 480 px keeps the limit at 560, one of 610 raises it to 610. It is worked out anew
    // on each call, so shorter figures bring it back down.
    card->setMaximumWidth(std::max(kCardMaxWidth, card->sizeHint().width()));
}

RiskLockoutOverlay::RiskLockoutOverlay(QWidget* parent) : QWidget(parent)
{
    setObjectName(QLatin1String(kRiskLockoutOverlayName));
    // A plain QWidget subclass does not paint a style sheet background without this attribute, and
    // the backdrop would be missing. Its alpha of 205 out of 255 leaves the window behind faintly
    // visible.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#risk-lockout-overlay { background:rgba(8,8,12,205); }"));
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Flatten and adjust do not hide the overlay; whoever handles those signals decides whether it
    // stays up. The stretches around the card keep it centred.
    card_ = buildRiskLockoutCard(
        this, [this] { emit flattenRequested(); }, [this] { hide(); }, [this] { emit adjustLimitRequested(); });
    row->addWidget(card_);
    row->addStretch();
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, &QWidget::hide);
}

void RiskLockoutOverlay::showFigures(double sessionPnl, double limit, qint64 breachedAtMs)
{
    updateRiskLockoutCard(findChild<QWidget*>(QLatin1String(kRiskLockoutCardName)), sessionPnl, limit, breachedAtMs);
}

// The parent's size is taken at the moment of the call, so call this again after the parent is
// resized. raise() is needed because siblings created later would otherwise lie on top.
void RiskLockoutOverlay::coverParent()
{
    if (QWidget* host = parentWidget())
        setGeometry(host->rect());
    raise();
    show();
}

} // namespace veltrane
