#pragma once

// The styled modal prompts. The title and label are shown as given: callers translate.

#include <QLineEdit>
#include <QString>

#include <functional>

class QWidget;

namespace veltrane::prompt {

// A line of text; *ok (when given) is true only when OK was pressed.
QString getText(QWidget* parent, const QString& title, const QString& label,
                QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr,
                Qt::WindowFlags flags = Qt::WindowFlags());

// An integer in minimum..maximum; the initial value when cancelled.
int getInt(QWidget* parent, const QString& title, const QString& label, int value, int minimum, int maximum,
           int step = 1, bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

// A message with one OK button.
void info(QWidget* parent, const QString& title, const QString& text);

// A question with OK and Cancel, Cancel the default; true only when OK was pressed. An
// empty button text keeps the standard one.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& okText = QString(),
             const QString& cancelText = QString(), Qt::WindowFlags flags = Qt::WindowFlags());

// Tests answer confirm() through this hook instead of a modal dialog; an empty hook restores the dialog.
using ConfirmHook = std::function<bool(const QString& title, const QString& text)>;
void setConfirmHookForTests(ConfirmHook hook);

} // namespace veltrane::prompt
