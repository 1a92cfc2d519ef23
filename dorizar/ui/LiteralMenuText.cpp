#include "ui/LiteralMenuText.h"

#include "ui/Translate.h"

namespace veltrane {

QString translateMenuText(const QString& text)
{
    if (!text.contains(QLatin1String("&&")))
        return translate(text);
    if (const QString row = translateOrEmpty(text); !row.isEmpty())
        return row;
    // A text with a mnemonic of its own was written for the menu: its row is the only one.
    if (!QString(text).remove(QLatin1String("&&")).contains(QLatin1Char('&'))) {
        QString literal = text;
        literal.replace(QLatin1String("&&"), QLatin1String("&"));
        if (const QString row = translateOrEmpty(literal); !row.isEmpty())
            return literalMenuText(row);
    }
    return translate(text);
}

} // namespace veltrane
