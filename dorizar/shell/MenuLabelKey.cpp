#include "shell/MenuLabelKey.h"

namespace veltrane {

QString menuLabelKey(const QString& text)
{
    constexpr QChar placeholder(0x0001);
    QString key = text;
    key.replace(QStringLiteral("&&"), QString(placeholder));
    key.remove(u'&');
    key.replace(placeholder, u'&');
    const qsizetype paren = key.indexOf(u'(');
    if (paren > 0)
        key.truncate(paren);
    return key.trimmed().toLower();
}

} // namespace veltrane
