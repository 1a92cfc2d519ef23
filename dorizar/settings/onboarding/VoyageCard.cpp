/*
 * Paints one tour card by hand and keeps three real buttons on its bottom row. setStep() is the
 * entry: it stores the texts, wraps the body, sets the height from the number of lines and places
 * the buttons, and paintEvent() then draws from those stored fields. Clicks go straight to the
 * callbacks given to the constructor, so the card itself never moves to another step.
 */
#include "settings/onboarding/VoyageCard.h"

#include "settings/onboarding/OnboardingWidgets.h"
#include "ui/LineWrap.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>
#include <QEvent>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace veltrane {

namespace {

// The card's 340 px less the 12 px margins that paintEvent() leaves on both sides; change them
// together.
constexpr int kWrapWidth = 316;
constexpr int kLineHeight = 14;
constexpr int kButtonHeight = 22;

QFont headerFont()
{
    QFont font = panelFont(8, 600);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return font;
}

} // namespace

QStringList wrapToWidth(const QString& text, const QFontMetrics& metrics)
{
    return wrapLines(text, kWrapWidth, [&metrics](const QString& line) { return metrics.horizontalAdvance(line); });
}

VoyageCard::VoyageCard(QWidget* parent, std::function<void()> onAction, std::function<void()> onAdvance,
                       std::function<void()> onSkip)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    action_ = new QPushButton(this);
    advance_ = new QPushButton(this);
    for (QPushButton* button : {action_, advance_}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
    }
    connect(action_, &QPushButton::clicked, this, [onAction = std::move(onAction)] {
        // An empty callback is allowed and makes the click do nothing.
        if (onAction)
            onAction();
    });
    connect(advance_, &QPushButton::clicked, this, [onAdvance = std::move(onAdvance)] {
        if (onAdvance)
            onAdvance();
    });
    skip_ = makeSkipButton(this, translate(QStringLiteral("Close this for good - it does not come back")));
    connect(skip_, &QToolButton::clicked, this, [onSkip = std::move(onSkip)] {
        if (onSkip)
            onSkip();
    });
    hide();
}

void VoyageCard::setStep(const TourStop& stop, int stepNumber, int stepCount, const QString& symbol, bool actionAllowed,
                         bool last)
{
    title_ = stop.title;
    stepText_ = translate(QStringLiteral("STEP %1 OF %2")).arg(QString::number(stepNumber), QString::number(stepCount));
    showSymbolRow_ = stop.showSymbolRow;
    symbol_ = symbol.trimmed();
    // Measured in the font paintEvent() draws the body in; with another font the lines could run
    // past the margin.
    bodyLines_ = wrapToWidth(stop.body, QFontMetrics(panelFont(9, 400)));
    action_->setText(stop.actionLabel);
    action_->setVisible(actionAllowed && !stop.actionLabel.isEmpty());
    advance_->setText(translate(last ? QStringLiteral("DONE") : QStringLiteral("NEXT")));
    const int lines = int(bodyLines_.size());
    // Three lines without the symbol row give 100 + 42 = 142 px: the body fills 56 to 98 and the
    // buttons start at 108. The row moves the body down 18 px, hence 118.
    resize(kWidth, (showSymbolRow_ ? 118 : 100) + kLineHeight * lines);
    // Called outright because a step with the same height brings no resize event, while the labels
    // may still have changed width.
    layoutButtons();
    update();
}

void VoyageCard::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    if (showSymbolRow_)
        update();
}

void VoyageCard::layoutButtons()
{
    const int y = height() - 34;
    int x = 12;
    // isHidden() and not isVisible(): the card may itself be hidden while it is filled, and then
    // isVisible() is false for its children too.
    if (!action_->isHidden()) {
        const int w = std::max(88, action_->sizeHint().width());
        action_->setGeometry(12, y, w, kButtonHeight);
        // An action button 120 px wide puts the advance button at 138; without one it moves to the
        // left margin.
        x = 12 + w + 6;
    }
    advance_->setGeometry(x, y, std::max(64, advance_->sizeHint().width()), kButtonHeight);
    const int skipWidth = std::max(48, skip_->sizeHint().width());
    skip_->setGeometry(width() - skipWidth - 12, y, skipWidth, kButtonHeight);
}

bool VoyageCard::event(QEvent* event)
{
    // A button's text changed after the card was laid out (the language walk turns "NEXT"
    // into "WEITER"): the buttons take their new widths.
    if (event->type() == QEvent::LayoutRequest)
        layoutButtons();
    return QWidget::event(event);
}

void VoyageCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void VoyageCard::paintEvent(QPaintEvent* /*event*/)
{
    const UiPalette& palette = uiPalette();
    const int w = width();
    const int h = height();
    QPainter painter(this);
    painter.fillRect(rect(), palette.panelBackground);
    QPen border(palette.border, 1);
    border.setCapStyle(Qt::SquareCap);
    border.setJoinStyle(Qt::BevelJoin);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    // drawRect() with a 1 px pen covers one pixel more than its width and height, so the rectangle
    // shrinks to keep the right and bottom edges inside the card.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Painted after the border, whose left edge it covers.
    painter.fillRect(QRect(0, 0, 2, h), palette.accent);

    const QRect headerRow(12, 12, w - 24, 12);
    painter.setFont(headerFont());
    painter.setPen(palette.accent);
    drawText(painter, headerRow, Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("FIRST VOYAGE")));
    painter.setPen(palette.textDim);
    drawText(painter, headerRow, Qt::AlignRight | Qt::AlignVCenter, stepText_);
    painter.fillRect(QRect(12, 28, w - 24, 1), palette.hairline);

    painter.setFont(panelFont(12, 700));
    painter.setPen(palette.textPrimary);
    drawText(painter, QRect(12, 36, w - 24, 17), Qt::AlignLeft | Qt::AlignVCenter, title_);

    int y = 56;
    const QFont bodyFont = panelFont(9, 400);
    if (showSymbolRow_) {
        painter.setFont(bodyFont);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool none = symbol_.isEmpty();
        dense::drawLabelValueRow(painter, QRect(4, 56, w - 8, 15), QStringLiteral("SYMBOL"),
                                 none ? QStringLiteral("--") : symbol_, none ? palette.textDim : palette.textPrimary);
        y = 74;
    }
    painter.setFont(bodyFont);
    painter.setPen(palette.textSecondary);
    for (const QString& line : bodyLines_) {
        drawText(painter, QRect(12, y, w - 24, kLineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += kLineHeight;
    }
}

} // namespace veltrane
