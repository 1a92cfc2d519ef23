// What the news panel tests read of a painted panel, and how they fire its poll.
#pragma once

#include "PaintRecording.h"
#include "StandinPanelFixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace veltrane::testing_support {

// The pen a text was first drawn in; invalid when it was not drawn.
inline QColor penOf(const PaintRecord& picture, const QString& text)
{
    const PaintedText* drawn = picture.find(text);
    return drawn ? drawn->pen : QColor();
}
inline QColor penOf(const PaintRecord& picture, const char* text)
{
    return penOf(picture, QString::fromUtf8(text));
}

// Fires a poll timer by hand, as its timeout would.
inline void fireTimer(QTimer* timer)
{
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

} // namespace veltrane::testing_support
