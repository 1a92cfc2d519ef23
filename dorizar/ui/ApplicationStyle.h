#pragma once

#include <QColor>
#include <QString>

#include <functional>

class QApplication;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace veltrane {

// Where the style's INFO lines go. The interface kit sits below the logger, so start-up
// points this at the process log; an empty sink means the log is closed (nothing is
// measured or formatted). Defaults to the log file at INFO.
using StyleLogSink = std::function<void(const QString& line)>;
void setStyleLogSink(StyleLogSink sink);

// Fusion (with the terminal's carets), the 9 pt font, the palette and the scaled style
// sheet for a whole application; VELTRANE_THEME=light switches to the light theme first.
void applyApplicationStyle(QApplication* app);

QString dialogStyleSheet();

// Colours a status dot by its state word: Connected/LIVE, Reconnecting/RECONNECTING,
// Disconnected/OFFLINE (exact case); anything else is grey.
void applyConnectionStatusChip(QWidget* widget, const QString& state);

// NAME  ● value row; statusDot and valueLabel (either may be null) receive the parts to update.
QWidget* makeStatusRow(const QString& name, QFrame** statusDot, QLabel** valueLabel);

QLabel* makeCapsLabel(const QString& text);
QLabel* makeHintLabel(const QString& text);
QWidget* makeFormRow(const QString& labelText, QWidget* field);

QString flatButtonStyleSheet(const QColor& background, const QColor& text);

// "[ TEXT ]"; primary buttons are accent-coloured.
QPushButton* makeBracketButton(const QString& text, bool primary = false);
// The label makeBracketButton shows for `text`, for callers that relabel such a button.
QString bracketButtonText(const QString& text);

} // namespace veltrane
