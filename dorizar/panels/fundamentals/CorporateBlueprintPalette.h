// The corporate blueprint's own colours, process-wide so the theme switch reaches every open
// blueprint at once, and the small text helpers its map labels entities with.
#pragma once

#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QString>

#include <utility>

namespace veltrane {

struct CorporateBlueprintColors {
    QColor surface1{0x0d, 0x0d, 0x11};
    QColor surface2{0x10, 0x10, 0x14};
    QColor surface3{0x12, 0x12, 0x17};
    QColor shadow1{0, 0, 0, 130};
    QColor shadow2{0, 0, 0, 160};
    QColor shadow3{0, 0, 0, 170};
    QColor mentionsAccent{0x6e, 0xbe, 0x8c};
    QColor jurisdictionAccent{0x78, 0xaa, 0xdc};
    QColor profileAccent{0xc8, 0xaa, 0x6e};
    QColor identityAccent{0x96, 0x9b, 0xa5};
    QColor leiAccent{0xbe, 0x96, 0xdc};

    friend bool operator==(const CorporateBlueprintColors&, const CorporateBlueprintColors&) = default;
};

// The colours in force (GUI thread).
const CorporateBlueprintColors& corporateBlueprintColors();

// True installs the light set; false writes back the set in force at the first call.
void corporateBlueprintPalette(bool light);

// "Acme Holdings, LLC" -> {"Acme Holdings", "LLC"}; the form as the table writes it, empty
// when none of the known forms ends the name.
std::pair<QString, QString> splitLegalForm(const QString& name);

// "Cayman Islands" -> "KY"; an unknown name gives its first three characters upper-cased.
QString jurisdictionCode(const QString& name);

// Linear progress 0..1 of one element of a reveal that starts at startMs; 1 once done.
double revealPhase(const dense::RevealState& reveal, double startMs, double durationMs);

} // namespace veltrane
