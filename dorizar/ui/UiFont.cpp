#include "ui/UiFont.h"

#include <QStringList>

namespace veltrane {

QFont uiFont(double pointSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("Segoe UI"),
                      QStringLiteral("Arial")});
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

} // namespace veltrane
