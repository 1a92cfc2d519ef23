#include "shell/MenuLabelKey.h"

namespace veltrane {

QString menuTextWithoutMarks(const QString& text)
{
    constexpr QChar placeholder(0x0001);
    QString plain = text;
    plain.replace(QStringLiteral("&&"), QString(placeholder));
    plain.remove(u'&');
    plain.replace(placeholder, u'&');
    return plain;
}

QString menuLabelKey(const QString& text)
{
    QString key = menuTextWithoutMarks(text);
    const qsizetype paren = key.indexOf(u'(');
    if (paren > 0)
        key.truncate(paren);
    return key.trimmed().toLower();
}

} // namespace veltrane
