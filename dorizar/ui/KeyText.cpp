/*
 * Parses typed text as native key notation and prints it back as portable, so differently typed
 * spellings compare equal.
 */
#include "ui/KeyText.h"

#include <QKeySequence>

namespace veltrane {

QString portableKeyText(const QString& typed)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return {};
    const QKeySequence sequence(trimmed, QKeySequence::NativeText);
    return sequence.isEmpty() ? QString() : sequence.toString(QKeySequence::PortableText);
}

} // namespace veltrane
