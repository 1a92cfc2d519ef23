/*
 * Builds prompts from shared pieces: a styled modal frame with the text on top, an optional input,
 * and a button box wired to accept and reject. The blocking input functions create a widget and
 * pass it through buildDialog, which runs the dialog and calls back to read the input before both
 * are destroyed. confirm and info also block, on a dialog of their own on the stack. ask,
 * askDouble, askNumber and tell instead open a heap dialog that deletes itself, and those that
 * expect an answer get it through a callback. confirm and ask consult one shared hook before they
 * build anything.
 */
#include "ui/Prompt.h"

#include "ui/ApplicationStyle.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrane::prompt {

namespace {

constexpr int kPromptMinimumWidth = 340;
constexpr int kPromptMarginLeft = 16;
constexpr int kPromptMarginTop = 14;
constexpr int kPromptMarginRight = 16;
constexpr int kPromptMarginBottom = 12;
constexpr int kPromptSpacing = 8;
constexpr int kPromptDecimals = 2;

ConfirmHook& confirmHook()
{
    // Created empty on first use, and empty means that the real dialog is shown. It is returned by
    // reference so that setConfirmHookForTests replaces the very object that confirm and ask look
    // at.
    static ConfirmHook hook;
    return hook;
}

// The frame every prompt shares: styled, modal, the word-wrapped text on top.
QVBoxLayout* setUpPromptDialog(QDialog& dialog, const QString& title, const QString& text, QLabel** textLabel = nullptr)
{
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.setStyleSheet(dialogStyleSheet());
    dialog.setMinimumWidth(kPromptMinimumWidth);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(kPromptMarginLeft, kPromptMarginTop, kPromptMarginRight, kPromptMarginBottom);
    layout->setSpacing(kPromptSpacing);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    // Handed out for callers that go on to set the label's text format, such as confirm and
    // buildMessage.
    if (textLabel)
        *textLabel = label;
    return layout;
}

QDialogButtonBox* addPromptButtons(QDialog& dialog, QVBoxLayout* layout, QDialogButtonBox::StandardButtons buttons)
{
    auto* box = new QDialogButtonBox(buttons, &dialog);
    // The button box just reports the role of the pressed button; these two connections are what
    // ends the dialog with a result.
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

void reportAccepted(bool* ok, bool accepted)
{
    if (ok)
        *ok = accepted;
}

// A NaN or infinite bound would leave the spin box without a usable range.
double finiteBound(double bound, double fallback)
{
    return std::isfinite(bound) ? bound : fallback;
}

} // namespace

bool buildDialog(QWidget* parent, const QString& title, const QString& label, QWidget* input,
                 Qt::WindowFlags flags, const std::function<void()>& onAccept)
{
    // Lives on the stack, so everything parented to it is destroyed when this function returns.
    QDialog dialog(parent, flags);
    QVBoxLayout* layout = setUpPromptDialog(dialog, title, label);
    if (input) {
        // Ownership passes to the dialog here: the input must come from new, and no caller may use
        // or delete it after buildDialog returns.
        input->setParent(&dialog);
        layout->addWidget(input);
    }
    addPromptButtons(dialog, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (input)
        input->setFocus();
    // exec() blocks in a nested event loop; Escape and the window's close button count as
    // rejected, just like Cancel.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Read while the dialog, and the input with it, still lives.
    if (accepted && onAccept)
        onAccept();
    return accepted;
}

QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode /*echo*/,
                const QString& text, bool* ok, Qt::WindowFlags flags)
{
    auto* edit = new QLineEdit(text);
    edit->selectAll();
    // Filled by the callback alone, so cancelling an edit of "abc" gives an empty string. `ok` is
    // what tells that apart from an empty text that was accepted.
    QString result;
    // Capturing by reference works because buildDialog runs the lambda before it returns, while
    // the edit still exists.
    const bool accepted = buildDialog(parent, title, label, edit, flags, [&] { result = edit->text(); });
    reportAccepted(ok, accepted);
    return result;
}

double getDouble(QWidget* parent, const QString& title, const QString& label, double value, double minimum,
                 double maximum, int /*decimals*/, bool* ok, Qt::WindowFlags flags, double step)
{
    // lowest() and not min(): for a double, min() is the smallest positive normal value and would
    // shut out zero and the negatives.
    minimum = finiteBound(minimum, std::numeric_limits<double>::lowest());
    maximum = finiteBound(maximum, std::numeric_limits<double>::max());
    // A non-finite start would be clamped to a bound and accepted unseen as a real answer.
    double result = std::isfinite(value) ? value : std::clamp(0.0, std::min(minimum, maximum), maximum);
    auto* box = new QDoubleSpinBox;
    // Decimals, then range, then value: the box rounds to its decimals and clamps to its range.
    // Set before the range, a value of 250 would be cut to the box's default maximum of 99.99.
    box->setDecimals(kPromptDecimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(std::isfinite(step) ? step : 1.0);
    box->setValue(result);
    // `ok` may be null, so the outcome is kept here for the choice below. A start of 1.239 comes
    // back as 1.239 on Cancel, but as 1.24 when OK is pressed on the untouched box.
    bool accepted = false;
    const double answer = getNumber(parent, title, label, box, &accepted, flags);
    reportAccepted(ok, accepted);
    // Cancelled: the start as it was given, not as the box rounded it.
    return accepted ? answer : result;
}

double getNumber(QWidget* parent, const QString& title, const QString& label, QDoubleSpinBox* box, bool* ok,
                 Qt::WindowFlags flags)
{
    // Read before the dialog runs, because the box is gone afterwards. This is the start as the
    // box already rounded and clamped it, and Cancel returns it. The box must not be null and must
    // come from new.
    double result = box->value();
    box->selectAll();
    const bool accepted = buildDialog(parent, title, label, box, flags, [&] { result = box->value(); });
    reportAccepted(ok, accepted);
    return result;
}

int getInt(QWidget* parent, const QString& title, const QString& label, int value, int minimum, int maximum, int step,
           bool* ok, Qt::WindowFlags flags)
{
    auto* box = new QSpinBox;
    // The range goes before the value, which would otherwise be clamped to the spin box's default
    // of 0 to 99.
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    box->selectAll();
    // Cancel returns the caller's number even when it lies outside the range: for 500 in 1..100
    // the box shows 100, OK answers 100 and Cancel answers 500.
    int result = value;
    const bool accepted = buildDialog(parent, title, label, box, flags, [&] { result = box->value(); });
    reportAccepted(ok, accepted);
    return result;
}

QString getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                int /*current*/, bool /*editable*/, bool* ok, Qt::WindowFlags flags)
{
    auto* combo = new QComboBox;
    combo->setEditable(false);
    combo->addItems(items);
    combo->setCurrentIndex(items.isEmpty() ? -1 : 0);
    // value(0) gives an empty string for an empty list, where an index access would be out of
    // bounds.
    QString result = items.value(0);
    const bool accepted = buildDialog(parent, title, label, combo, flags, [&] { result = combo->currentText(); });
    reportAccepted(ok, accepted);
    return result;
}

namespace {

// OK and Cancel as confirm() words and orders them.
void addConfirmButtons(QDialog& dialog, QVBoxLayout* layout, const QString& okText, const QString& cancelText)
{
    QDialogButtonBox* box = addPromptButtons(dialog, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    if (!okText.isEmpty())
        ok->setText(okText);
    if (!cancelText.isEmpty())
        cancel->setText(cancelText);
    // A stray Enter must not do what the dialog warns about.
    ok->setAutoDefault(false);
    // Dialog buttons are auto-default unless told otherwise, so both settings are cleared on OK
    // before Cancel becomes the default.
    ok->setDefault(false);
    cancel->setDefault(true);
    // The focused button is also the one that Space presses, so that key cancels too.
    cancel->setFocus();
}

} // namespace

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& okText,
             const QString& cancelText, Qt::WindowFlags flags)
{
    // The hook replaces the dialog entirely: it sees the title and text, while the parent, the
    // button texts and the flags go unused.
    if (confirmHook())
        return confirmHook()(title, text);
    QDialog dialog(parent, flags);
    QLabel* question = nullptr;
    QVBoxLayout* layout = setUpPromptDialog(dialog, title, text, &question);
    // Questions quote names from files and the user; never read them as markup.
    question->setTextFormat(Qt::PlainText);
    addConfirmButtons(dialog, layout, okText, cancelText);
    return dialog.exec() == QDialog::Accepted;
}

void ask(QWidget* parent, const QString& title, const QString& text, std::function<void(bool accepted)> answered,
         const QString& okText, const QString& cancelText)
{
    // With a hook, `answered` runs before ask returns; with the dialog it runs later from the
    // event loop. Callers have to cope with both orders.
    if (confirmHook()) {
        answered(confirmHook()(title, text));
        return;
    }
    auto* dialog = new QDialog(parent);
    // No one else keeps this pointer: the dialog frees itself and its child widgets once it
    // closes, or goes earlier with its parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLabel* question = nullptr;
    QVBoxLayout* layout = setUpPromptDialog(*dialog, title, text, &question);
    question->setTextFormat(Qt::PlainText);
    addConfirmButtons(*dialog, layout, okText, cancelText);
    // accepted and rejected come from an answer only, never from the dialog's deletion.
    QObject::connect(dialog, &QDialog::accepted, dialog, [answered] { answered(true); });
    // Each connection holds its own copy of the callback, since the parameter is gone by the time
    // an answer arrives.
    QObject::connect(dialog, &QDialog::rejected, dialog, [answered] { answered(false); });
    dialog->open();
}

void askDouble(QWidget* parent, const QString& title, const QString& label, double value, double minimum,
               double maximum, double step, std::function<void(double value)> answered)
{
    minimum = finiteBound(minimum, std::numeric_limits<double>::lowest());
    maximum = finiteBound(maximum, std::numeric_limits<double>::max());
    auto* box = new QDoubleSpinBox;
    box->setDecimals(kPromptDecimals);
    box->setRange(minimum, maximum);
    box->setSingleStep(std::isfinite(step) ? step : 1.0);
    // A non-finite start becomes the allowed number nearest to zero: 5..10 gives 5 and -3..3 gives
    // 0. std::min keeps the lower limit from exceeding the upper one, which std::clamp requires.
    box->setValue(std::isfinite(value) ? value : std::clamp(0.0, std::min(minimum, maximum), maximum));
    askNumber(parent, title, label, box, std::move(answered));
}

void askNumber(QWidget* parent, const QString& title, const QString& label, QDoubleSpinBox* box,
               std::function<void(double value)> answered)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QVBoxLayout* layout = setUpPromptDialog(*dialog, title, label);
    // The dialog owns the box from here on, so the pointer captured below is still valid when
    // accepted is emitted.
    box->setParent(dialog);
    box->selectAll();
    layout->addWidget(box);
    addPromptButtons(*dialog, layout, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->setFocus();
    // An answer only, never the dialog's deletion with its parent.
    QObject::connect(dialog, &QDialog::accepted, dialog, [box, answered] { answered(box->value()); });
    dialog->open();
}

void info(QWidget* parent, const QString& title, const QString& text)
{
    // The explicit fourth argument selects the other overload; without it this function would call
    // itself.
    info(parent, title, text, Qt::WindowFlags());
}

namespace {

// Takes the dialog by reference and neither shows nor owns it, so that info can run it from the
// stack and tell can open it from the heap.
void buildMessage(QDialog& dialog, const QString& title, const QString& text)
{
    QLabel* label = nullptr;
    QVBoxLayout* layout = setUpPromptDialog(dialog, title, text, &label);
    // Messages quote file names and errors from outside; never read them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addPromptButtons(dialog, layout, QDialogButtonBox::Ok);
}

} // namespace

void info(QWidget* parent, const QString& title, const QString& text, Qt::WindowFlags flags)
{
    QDialog dialog(parent, flags);
    buildMessage(dialog, title, text);
    dialog.exec();
}

void tell(QWidget* parent, const QString& title, const QString& text)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    buildMessage(*dialog, title, text);
    dialog->open();
}

void setConfirmHookForTests(ConfirmHook hook)
{
    // Replaces the hook for the whole process until the next call, so a test that sets one has to
    // pass an empty hook when it is done.
    confirmHook() = std::move(hook);
}

} // namespace veltrane::prompt
