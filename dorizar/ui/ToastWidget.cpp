#include "ui/ToastWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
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
constexpr int kToastHeight = 64;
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

ToastWidget::ToastWidget(int level, const QString& title, const QString& message, QWidget* parent,
                         double lifetimeScale)
    : QWidget(parent), level_(level), lifetime_(new QTimer(this))
{
    setFixedSize(kToastWidth, kToastHeight);
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("toastBox"));
    setStyleSheet(QString::fromLatin1(kToastStyleSheet).arg(keyColour(level)));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 10, 0);
    row->setSpacing(8);
    QLabel* key = addToastLabel(this, "key", keyGlyph(level));
    key->setFixedWidth(kToastKeyWidth);
    row->addWidget(key);
    auto* text = new QVBoxLayout;
    text->setContentsMargins(0, 6, 0, 6);
    text->setSpacing(2);
    text->addWidget(addToastLabel(this, "title", title));
    QLabel* body = addToastLabel(this, "msg", message);
    body->setWordWrap(true);
    text->addWidget(body);
    row->addLayout(text);

    const double scale = std::isfinite(lifetimeScale) && lifetimeScale > 0.0 ? lifetimeScale : 1.0;
    lifetime_->setSingleShot(true);
    lifetime_->setInterval(std::max(1, int(std::lround(levelLifetimeMs(level) * scale))));
    connect(lifetime_, &QTimer::timeout, this, &ToastWidget::onExpired);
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

void ToastWidget::dismiss()
{
    if (dismissed_)
        return;
    dismissed_ = true;
    lifetime_->stop();
    hide();
    deleteLater();
    emit dismissed();
}

} // namespace veltrane
