#include "shell/MenuText.h"

#include <QRegularExpression>

namespace veltrane {

QString plainMenuText(const QString& menuText)
{
    constexpr QChar kLiteralAmpersand(0x0001);
    QString text = menuText;
    text.replace(QStringLiteral("&&"), QString(kLiteralAmpersand));
    text.remove(QLatin1Char('&'));
    text.replace(kLiteralAmpersand, QLatin1Char('&'));
    return text;
}

QString menuSlug(const QString& text)
{
    // Compiled once: the harvest slugs every entry of the Add Panel menu.
    static const QRegularExpression notSlugChar(QStringLiteral("[^a-z0-9]"));
    QString slug = text.toLower();
    slug.remove(notSlugChar);
    return slug;
}

QString menuLabelKey(const QString& text)
{
    QString key = plainMenuText(text);
    const qsizetype paren = key.indexOf(u'(');
    if (paren > 0)
        key.truncate(paren);
    return key.trimmed().toLower();
}

} // namespace veltrane
