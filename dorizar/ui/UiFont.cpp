#include "ui/UiFont.h"

#include <QStringList>

namespace veltrane {

const QStringList& uiFontFamilies()
{
    static const QStringList families{QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Segoe UI"),
                                      QStringLiteral("Arial")};
    return families;
}

QFont uiFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace veltrane
