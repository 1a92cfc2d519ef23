#pragma once

// Small modal dialogs in the terminal's dark chrome. The input functions take QInputDialog's
// arguments in the same order. Title and label are shown as given: callers translate.
// Each runs a nested event loop on the GUI thread; `ok`, when given, receives whether the
// dialog was accepted.

#include <QLineEdit>
#include <QString>
#include <QStringList>

#include <functional>

class QDoubleSpinBox;
class QWidget;

namespace veltrane::prompt {

// The text as edited; empty when cancelled, whatever it started with. The echo mode is
// accepted and not applied: the text always shows.
QString getText(QWidget* parent, const QString& title, const QString& label,
                QLineEdit::EchoMode echo = QLineEdit::Normal, const QString& text = QString(), bool* ok = nullptr,
                Qt::WindowFlags flags = Qt::WindowFlags());

// A number in minimum..maximum shown with two decimals (the decimals argument is not applied);
// the starting value when cancelled. Non-finite arguments never come back as the answer.
double getDouble(QWidget* parent, const QString& title, const QString& label, double value = 0,
                 double minimum = -2147483647, double maximum = 2147483647, int decimals = 1, bool* ok = nullptr,
                 Qt::WindowFlags flags = Qt::WindowFlags(), double step = 1);

// getDouble()'s question over a box the caller set up (a price box on its instrument's tick):
// the prompt takes the box and answers its value, or the starting value when cancelled.
double getNumber(QWidget* parent, const QString& title, const QString& label, QDoubleSpinBox* box,
                 bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

// An integer in minimum..maximum; the starting value when cancelled.
int getInt(QWidget* parent, const QString& title, const QString& label, int value = 0, int minimum = -2147483647,
           int maximum = 2147483647, int step = 1, bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

// A choice from a fixed list, the first item selected (current and editable are accepted and
// not applied). Cancelled: the first item, or empty for an empty list.
QString getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                int current = 0, bool editable = true, bool* ok = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

// OK and Cancel, Cancel the default with the focus so that Enter cancels; true only when OK
// was pressed. An empty button text keeps the standard one.
bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& okText = QString(),
             const QString& cancelText = QString(), Qt::WindowFlags flags = Qt::WindowFlags());

// confirm()'s question without a nested loop: a dialog of `parent`, modal to its window and
// deleted once answered, returns at once; `answered` hears OK (true) or Cancel (false) once,
// while `parent` lives. Deleted with its parent, it answers nothing, and nothing is deleted twice.
void ask(QWidget* parent, const QString& title, const QString& text, std::function<void(bool accepted)> answered,
         const QString& okText = QString(), const QString& cancelText = QString());

// getDouble()'s question the same way: `answered` hears the number on OK, nothing on Cancel.
void askDouble(QWidget* parent, const QString& title, const QString& label, double value, double minimum,
               double maximum, double step, std::function<void(double value)> answered);

// askDouble()'s question over a box the caller set up; the prompt takes the box.
void askNumber(QWidget* parent, const QString& title, const QString& label, QDoubleSpinBox* box,
               std::function<void(double value)> answered);

// A message with one OK button; its text, shown as plain text, can be selected with the mouse.
void info(QWidget* parent, const QString& title, const QString& text);
void info(QWidget* parent, const QString& title, const QString& text, Qt::WindowFlags flags);
// info()'s message without a nested loop: opened modal to `parent`'s window and deleted once
// closed, it returns at once.
void tell(QWidget* parent, const QString& title, const QString& text);

// The shared body of the input functions: the label, `input` re-parented below it, OK and
// Cancel; `onAccept` runs only when the dialog was accepted. True when accepted.
bool buildDialog(QWidget* parent, const QString& title, const QString& label, QWidget* input,
                 Qt::WindowFlags flags, const std::function<void()>& onAccept);

// Tests answer confirm() through this hook instead of a modal dialog; an empty hook restores the dialog.
using ConfirmHook = std::function<bool(const QString& title, const QString& text)>;
void setConfirmHookForTests(ConfirmHook hook);

} // namespace veltrane::prompt
