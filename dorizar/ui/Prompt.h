#pragma once

// The styled modal prompts. The title and label are shown as given: callers translate.

#include <QLineEdit>
#include <QString>

class QWidget;

namespace veltrane::prompt {

// A line of text; *ok (when given) is true only when OK was pressed.
QString getText(QWidget* parent, const QString& title, const QString& label,
                QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr,
                Qt::WindowFlags flags = Qt::WindowFlags());

// A message with one OK button.
void info(QWidget* parent, const QString& title, const QString& text);

// A question with OK and Cancel; true only when OK was pressed.
bool confirm(QWidget* parent, const QString& title, const QString& text);

} // namespace veltrane::prompt
