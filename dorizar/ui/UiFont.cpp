#include "ui/UiFont.h"

#include "ui/Translate.h"
#include "ui/UiPrefs.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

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

QFont deskFont(bool b612MonoAvailable)
{
    QFont font(b612MonoAvailable ? QStringLiteral("B612 Mono") : QStringLiteral("IBM Plex Mono"));
    font.setPointSize(std::max(8, static_cast<int>(std::lround(uiTextScale() * 10.0))));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (!isArabic(currentLanguage()))
        font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace veltrane
