#include "ui/ArabicLabelDirection.h"

#include "ui/Translate.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>

namespace veltrane {

namespace {

// A label or a button keeps its text to itself; a container would pass its direction on to
// the widgets inside it, so only these two are turned.
bool shownText(const QWidget* widget, QString* text)
{
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        *text = label->text();
        return true;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        *text = button->text();
        return true;
    }
    return false;
}

// Marks a widget this filter turned, so that it alone is turned back.
constexpr char kTurnedProperty[] = "veltraneArabicTurned";

} // namespace

ArabicLabelDirection::ArabicLabelDirection(QObject* parent) : QObject(parent) {}

bool ArabicLabelDirection::apply(QWidget* widget)
{
    QString text;
    if (widget == nullptr || !shownText(widget, &text))
        return false;
    const bool turned = widget->property(kTurnedProperty).toBool();
    // A direction the code set on purpose is the widget's own.
    if (widget->testAttribute(Qt::WA_SetLayoutDirection) && !turned)
        return false;
    // The first strong letter decides, as the bidirectional algorithm does for a paragraph.
    if (isArabic(currentLanguage()) && text.isRightToLeft()) {
        if (!turned || widget->layoutDirection() != Qt::RightToLeft) {
            widget->setLayoutDirection(Qt::RightToLeft);
            widget->setProperty(kTurnedProperty, true);
        }
        return true;
    }
    if (turned) {
        widget->setProperty(kTurnedProperty, QVariant());
        widget->unsetLayoutDirection();
    }
    return false;
}

bool ArabicLabelDirection::eventFilter(QObject* watched, QEvent* event)
{
    // A text can change without an event of its own; it is laid out when painted. Outside
    // Arabic only the widgets turned while it was shown are looked at, to turn them back.
    if ((event->type() == QEvent::Paint || event->type() == QEvent::Polish) && watched->isWidgetType() &&
        (anyTurned_ || isArabic(currentLanguage())))
        anyTurned_ = apply(static_cast<QWidget*>(watched)) || anyTurned_;
    return QObject::eventFilter(watched, event);
}

QString isolatedFigures(const QString& text)
{
    bool rightToLeft = false;
    for (const QChar c : text) {
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirR || direction == QChar::DirAL) {
            rightToLeft = true;
            break;
        }
    }
    if (!rightToLeft)
        return text;
    // A sign, a currency mark, the digits with their separators, then a percent or a short
    // Latin unit; a sign or digit glued to a word is part of that word.
    static const QRegularExpression figure(QStringLiteral(
        "(?<![\\p{L}\\p{N}.,])[+\\-\u2212\u00b1]?[$\u20ac\u00a3\u00a5]?\\d+(?:[.,:/\\-]\\d+)*(?:%|[A-Za-z]{1,3}(?![\\p{L}\\p{N}]))?"));
    QString out;
    out.reserve(text.size() + 8);
    qsizetype from = 0;
    for (auto it = figure.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += QChar(0x2066);
        out += match.capturedView();
        out += QChar(0x2069);
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

QFont joinedLetters(const QFont& font)
{
    // The desk's face skips shaping outside Arabic, and spacing pulls the letters apart.
    QFont joined = font;
    joined.setLetterSpacing(QFont::PercentageSpacing, 100.0);
    joined.setStyleStrategy(QFont::StyleStrategy(joined.styleStrategy() & ~QFont::PreferNoShaping));
    return joined;
}

PaintedTextDirection::PaintedTextDirection(QPainter& painter, const QString& text, int* flags)
    : painter_(painter), direction_(painter.layoutDirection()), font_(painter.font()), text_(isolatedFigures(text))
{
    if (!text.isRightToLeft())
        return;
    turned_ = true;
    painter.setLayoutDirection(Qt::RightToLeft);
    if (flags != nullptr)
        *flags |= Qt::AlignAbsolute;
    painter.setFont(joinedLetters(font_));
}

PaintedTextDirection::~PaintedTextDirection()
{
    if (!turned_)
        return;
    painter_.setLayoutDirection(direction_);
    painter_.setFont(font_);
}

} // namespace veltrane
