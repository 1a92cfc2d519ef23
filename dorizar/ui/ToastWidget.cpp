#include "ui/ToastWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

struct ToastLevelLook {
    const char* colour;
    const char* glyph;
    int lifetimeMs;
};

constexpr std::array<ToastLevelLook, 4> kToastLevelLooks{{
    {"#a0a5aa", "i", 4000},
    {"#3b82f6", "F", 4000},
    {"#ff6b35", "!", 7000},
    {"#ef4444", "X", 7000},
}};

constexpr int kToastWidth = 320;
// The height of a toast whose text fits in two lines, and the most a long one grows to:
// some thirty lines, past which the rest is in its tooltip and the message log.
constexpr int kToastHeight = 64;
constexpr int kToastMaxHeight = 480;
constexpr int kToastKeyWidth = 30;

constexpr auto kToastStyleSheet =
    "QWidget#toastBox { background:#0a0a0c; border:1px solid #1a1a1e; }"
    "QLabel#key { background:%1; color:#020202; font-weight:700;  "
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;  font-size:13pt; "
    "qproperty-alignment:AlignCenter; }"
    "QLabel#title { color:#f0f0f0; font-weight:600;  font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;  "
    "font-size:9pt; }"
    "QLabel#msg { color:#d0d0d0;  font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif;  font-size:9pt; }";

const ToastLevelLook& toastLook(int level)
{
    return kToastLevelLooks[level >= 0 && level < int(kToastLevelLooks.size()) ? level : 0];
}

QString toastStyleSheet(int level)
{
    return QString::fromLatin1(kToastStyleSheet).arg(ToastWidget::keyColour(level));
}

QLabel* addToastLabel(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString ToastWidget::keyColour(int level)
{
    return QLatin1String(toastLook(level).colour);
}

QString ToastWidget::keyGlyph(int level)
{
    return QLatin1String(toastLook(level).glyph);
}

int ToastWidget::levelLifetimeMs(int level)
{
    return toastLook(level).lifetimeMs;
}

bool ToastWidget::sameLook(int level, int otherLevel)
{
    return &toastLook(level) == &toastLook(otherLevel);
}

ToastWidget::ToastWidget(int level, const QString& title, const QString& message, QWidget* parent,
                         double lifetimeScale)
    : QWidget(parent), level_(level), lifetime_(new QTimer(this))
{
    setAttribute(Qt::WA_StyledBackground);
    // The panel and its border cover every pixel (paintEvent), so what lies under a toast, a
    // whole desk of panels, is not repainted when it shows or the stack moves.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("toastBox"));
    setStyleSheet(toastStyleSheet(level));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 10, 0);
    row->setSpacing(8);
    key_ = addToastLabel(this, "key", keyGlyph(level));
    key_->setFixedWidth(kToastKeyWidth);
    row->addWidget(key_);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 6, 0, 6);
    text->setSpacing(2);
    title_ = addToastLabel(this, "title", title);
    text->addWidget(title_);
    message_ = addToastLabel(this, "msg", message);
    message_->setWordWrap(true);
    text->addWidget(message_);
    row->addLayout(text);

    fitHeightToText();
    lifetime_->setSingleShot(true);
    connect(lifetime_, &QTimer::timeout, this, &ToastWidget::onExpired);
    startLifetime(lifetimeScale);
}

void ToastWidget::fitHeightToText()
{
    // Measured with the style sheet's fonts, at the toast's one width.
    ensurePolished();
    const int wanted = layout()->totalHeightForWidth(kToastWidth);
    setFixedSize(kToastWidth, std::clamp(wanted, kToastHeight, kToastMaxHeight));
    const bool cut = wanted > kToastMaxHeight;
    message_->setToolTip(cut ? message_->text() : QString());
    // A cut message loses its end, not its first lines under the title.
    message_->setAlignment(Qt::AlignLeft | (cut ? Qt::AlignTop : Qt::AlignVCenter));
}

void ToastWidget::refill(int level, const QString& title, const QString& message, double lifetimeScale)
{
    // Parsing and polishing a style sheet costs more than the rest of a toast.
    if (!sameLook(level, level_))
        setStyleSheet(toastStyleSheet(level));
    level_ = level;
    key_->setText(keyGlyph(level));
    title_->setText(title);
    message_->setText(message);
    fitHeightToText();
    dismissed_ = false;
    startLifetime(lifetimeScale);
}

bool ToastWidget::layOutLabelAhead(int index)
{
    const std::array<QLabel*, 3> labels{key_, title_, message_};
    if (index < 0 || index >= int(labels.size()))
        return false;
    QLabel* label = labels[size_t(index)];
    ensurePolished();
    (void)label->sizeHint();
    if (label->wordWrap())
        (void)label->heightForWidth(kToastWidth);
    return true;
}

void ToastWidget::startLifetime(double lifetimeScale)
{
    const double scale = std::isfinite(lifetimeScale) && lifetimeScale > 0.0 ? lifetimeScale : 1.0;
    lifetime_->setInterval(std::max(1, int(std::lround(levelLifetimeMs(level_) * scale))));
    lifetime_->start();
}

int ToastWidget::lifetimeMs() const
{
    return lifetime_->interval();
}

void ToastWidget::onExpired()
{
    dismiss();
}

void ToastWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dismiss();
    QWidget::mousePressEvent(event);
}

void ToastWidget::paintEvent(QPaintEvent*)
{
    // What the styled background would draw; an opaque widget draws its own.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void ToastWidget::dismiss()
{
    if (dismissed_)
        return;
    dismissed_ = true;
    lifetime_->stop();
    hide();
    emit dismissed();
}

} // namespace veltrane
