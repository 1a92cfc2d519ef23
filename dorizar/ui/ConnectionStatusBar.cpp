#include "ui/ConnectionStatusBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <initializer_list>

namespace veltrane {

namespace {

QString toneColor(int tone)
{
    switch (tone) {
    case 1:
        return QStringLiteral("#22c55e");
    case 2:
        return QStringLiteral("#f59e0b");
    default:
        return QStringLiteral("#ef4444");
    }
}

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.contains(QLatin1String(word)); });
}

} // namespace

int connectionTone(const QString& state)
{
    const QString lower = state.toLower();
    if (containsAny(lower, {"offline", "disconnect", "error"}))
        return 3;
    if (containsAny(lower, {"live", "connected"}))
        return 1;
    if (containsAny(lower, {"connect", "listen"}))
        return 2;
    return 3;
}

ConnectionStatusBar::ConnectionStatusBar(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this))
{
    row_->setContentsMargins(0, 0, 6, 0);
    row_->setSpacing(4);
}

ConnectionStatusBar::Pill& ConnectionStatusBar::pillFor(const QString& key, const QString& label)
{
    const auto found = pills_.find(key);
    if (found != pills_.end())
        return *found;
    Pill pill;
    pill.dot = new QFrame(this);
    pill.dot->setFixedSize(8, 8);
    pill.label = new QLabel(label.toUpper(), this);
    pill.label->setContentsMargins(3, 0, 8, 0);
    row_->addWidget(pill.dot);
    row_->addWidget(pill.label);
    return *pills_.insert(key, pill);
}

void ConnectionStatusBar::setStatus(const QString& key, const QString& label, const QString& state)
{
    Pill& pill = pillFor(key, label);
    pill.tone = connectionTone(state);
    pill.dot->setStyleSheet(QStringLiteral("QFrame{background:%1;border:none;}").arg(toneColor(pill.tone)));
    const QString tip = QStringLiteral("%1 — %2").arg(label, state);
    pill.dot->setToolTip(tip);
    pill.label->setToolTip(tip);
}

int ConnectionStatusBar::tone(const QString& key) const
{
    return pills_.value(key).tone;
}

} // namespace veltrane
