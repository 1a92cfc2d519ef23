#pragma once

#include <QString>
#include <QStringList>

namespace veltrane {

// The captions of the panels a duza opens, upper-case English, in opening order; the
// onboarding chooser shows them as the duza's preview. Empty for any other id.
QStringList duzaTileLabels(const QString& duzaId);

} // namespace veltrane
