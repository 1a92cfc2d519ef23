#pragma once

#include "ui/UiFont.h"

#include <QFont>
#include <QStringList>

namespace veltrane {

// weight on the CSS scale: 400 normal, 700 bold.
inline QFont panelFont(int pointSize, int weight)
{
    QFont font;
    font.setFamilies(uiFontFamilies());
    font.setPointSize(pointSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace veltrane
