/*
 * Builds the modal sign-in dialog and turns what the user does in it into signals; it performs no
 * sign-in itself. There are two ways in: the main button emits signInRequested, and the foldable
 * code panel emits manualCodeSubmitted with the pasted text. Results come back through setWaiting,
 * showError and setBusy, which redraw the widgets. Two independent flags, waiting_ and busy_,
 * together decide whether the main button can be pressed. The Quit button and a window close both
 * just emit quitRequested, leaving the decision to whoever is connected.
 */
#include "services/LoginGate.h"

#include "services/AuthManager.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {

// These literals may hold characters outside ASCII, such as the ellipsis and dash below, so they
// are decoded with fromUtf8 wherever they are shown.
constexpr char kGateTitle[] = "Sign in to Veltrane";
constexpr char kSignInCaption[] = "Sign in with your Veltrane account";
constexpr char kWaitingCaption[] = "Waiting for your browser…";
constexpr char kWaitingStatus[] = "A browser window opened — finish signing in there.";
constexpr char kCodeHelp[] =
    "If the browser can't hand back to the terminal, paste what it left you: the http://127.0.0.1… address it "
    "ended on, or a sign-in code I've issued you. The field is masked and the code is never logged.";

// The selector matches the object name set in the constructor; if the two differ, the background
// is not applied.
constexpr char kDialogStyle[] = "QDialog#loginGate{background:#0a0a0c;}";
constexpr char kEyebrowStyle[] =
    "background:transparent; font-size:10px; font-weight:700;letter-spacing:3px; color:#ff6b35;";
constexpr char kBrandStyle[] =
    "background:transparent; font-size:24px; font-weight:800;letter-spacing:4px; color:#f0f0f0;";
constexpr char kPromptStyle[] = "background:transparent; font-size:15px; color:#d0d0d0;";
constexpr char kSignInStyle[] =
    "QPushButton{background:#ff6b35; color:#100c00; border:none;border-radius:0; font-size:13px; "
    "font-weight:800;letter-spacing:0.04em;}QPushButton:hover{background:#ffbb33;}"
    "QPushButton:disabled{background:#26262e; color:#707780;}";
constexpr char kStatusStyle[] = "background:transparent; font-size:12px; color:#ff6b35;";
constexpr char kToggleStyle[] =
    "QPushButton{color:#707780; border:none; font-size:11px;background:transparent;}"
    "QPushButton:hover{color:#a0a5aa;}";
constexpr char kHelpStyle[] = "background:transparent; font-size:12px; color:#9aa0a6;";
constexpr char kCodeEditStyle[] =
    "QLineEdit{background:#14141a; color:#f0f0f0; border:1px solid #1a1a1e;border-radius:0; padding:6px 8px; "
    "font-size:12px;selection-background-color:#ff6b35; selection-color:#020202;}"
    "QLineEdit:focus{border:1px solid #ff6b35;}";
constexpr char kUseCodeStyle[] =
    "QPushButton{background:#14141a; color:#f0f0f0;border:1px solid #1a1a1e; border-radius:0; font-size:12px;"
    "font-weight:600; letter-spacing:0.04em; padding:0 14px;}"
    "QPushButton:hover{border:1px solid #ff6b35; color:#ff6b35;}"
    "QPushButton:disabled{background:#26262e; color:#707780;}";
constexpr char kQuitStyle[] =
    "QPushButton{color:#707780; border:none; font-size:11px;}QPushButton:hover{color:#a0a5aa;}";

QLabel* styledLabel(const char* text, const char* style, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setStyleSheet(QString::fromUtf8(style));
    return label;
}

QLabel* centredLabel(const char* text, const char* style, QWidget* parent)
{
    QLabel* label = styledLabel(text, style, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Return in the code field must never press a button.
QPushButton* gateButton(const char* text, const char* style, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    // A push button inside a QDialog is auto-default unless told otherwise, and Return in a line
    // edit would then click one.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromUtf8(style));
    return button;
}

QPushButton* flatButton(const char* text, const char* style, QWidget* parent)
{
    QPushButton* button = gateButton(text, style, parent);
    button->setFlat(true);
    return button;
}

} // namespace

LoginGate::LoginGate(QWidget* parent, GateTranslator translator) : QDialog(parent), translator_(translator)
{
    setWindowTitle(tr_(kGateTitle));
    setObjectName(QStringLiteral("loginGate"));
    setWindowModality(Qt::ApplicationModal);
    // Removing the close button does not stop the window system from asking for a close, which
    // closeEvent handles.
    setWindowFlags((windowFlags() | Qt::Dialog) & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint);
    setMinimumWidth(440);
    setStyleSheet(QString::fromUtf8(kDialogStyle));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 34, 40, 26);
    layout->setSpacing(13);
    layout->addWidget(centredLabel("WELCOME TO THE TERMINAL", kEyebrowStyle, this));
    layout->addWidget(centredLabel("VELTRANE", kBrandStyle, this));
    layout->addWidget(centredLabel("Sign in to continue", kPromptStyle, this));
    layout->addSpacing(6);

    signInButton_ = gateButton(kSignInCaption, kSignInStyle, this);
    signInButton_->setMinimumHeight(40);
    layout->addWidget(signInButton_);

    statusLabel_ = centredLabel("", kStatusStyle, this);
    statusLabel_->setWordWrap(true);
    layout->addWidget(statusLabel_);

    codeToggleButton_ = flatButton("Having trouble? Enter a sign-in code", kToggleStyle, this);
    layout->addWidget(codeToggleButton_, 0, Qt::AlignHCenter);

    // Must come before the connections below: it also creates codeEdit_ and useCodeButton_, which
    // they use as senders.
    codePanel_ = buildCodePanel();
    // Hidden explicitly, so the first toggle finds isHidden() true and opens the panel.
    codePanel_->hide();
    layout->addWidget(codePanel_);
    layout->addSpacing(2);

    quitButton_ = flatButton("Quit", kQuitStyle, this);
    layout->addWidget(quitButton_, 0, Qt::AlignHCenter);

    connect(signInButton_, &QPushButton::clicked, this, [this] {
        // Set before the signal: a handler that fails at once and calls showError keeps its
        // message, which the waiting text would otherwise overwrite.
        setWaiting(true);
        emit signInRequested();
    });
    connect(codeToggleButton_, &QPushButton::clicked, this, &LoginGate::toggleCodePanel);
    connect(useCodeButton_, &QPushButton::clicked, this, &LoginGate::submitCode);
    connect(codeEdit_, &QLineEdit::returnPressed, this, &LoginGate::submitCode);
    connect(quitButton_, &QPushButton::clicked, this, &LoginGate::quitRequested);
}

// The edit and button are children of the panel, so hiding or deleting it takes them along.
QWidget* LoginGate::buildCodePanel()
{
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* help = styledLabel(kCodeHelp, kHelpStyle, panel);
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    codeEdit_ = new QLineEdit(panel);
    codeEdit_->setEchoMode(QLineEdit::Password);
    codeEdit_->setPlaceholderText(QStringLiteral("Paste your sign-in code"));
    codeEdit_->setStyleSheet(QString::fromUtf8(kCodeEditStyle));
    useCodeButton_ = gateButton("Use code", kUseCodeStyle, panel);
    useCodeButton_->setMinimumHeight(30);
    row->addWidget(codeEdit_, 1);
    row->addWidget(useCodeButton_);
    layout->addLayout(row);
    return panel;
}

// The translator is optional; without one the English text is returned unchanged.
QString LoginGate::tr_(const char* text) const
{
    const QString english = QString::fromUtf8(text);
    return translator_ ? translator_(english) : english;
}

void LoginGate::setWaiting(bool waiting)
{
    waiting_ = waiting;
    // Both flags must be clear. With busy_ set, setWaiting(false) restores the caption but leaves
    // the button disabled until setBusy(false).
    signInButton_->setEnabled(!waiting && !busy_);
    signInButton_->setText(QString::fromUtf8(waiting ? kWaitingCaption : kSignInCaption));
    if (waiting)
        statusLabel_->setText(tr_(kWaitingStatus));
}

void LoginGate::showError(const QString& message)
{
    // Waiting ends first, so the button can be tried again unless a code is still being handled.
    setWaiting(false);
    statusLabel_->setText(message);
}

// Keeps waiting_ as it is: if a code attempt ends while the browser is still pending, the code
// field opens again but the main button stays disabled. Waiting alone never locks the code field.
void LoginGate::setBusy(bool busy)
{
    busy_ = busy;
    signInButton_->setEnabled(!waiting_ && !busy);
    useCodeButton_->setEnabled(!busy);
    codeEdit_->setEnabled(!busy);
}

void LoginGate::toggleCodePanel()
{
    // isHidden() reflects the panel's own state, whereas isVisible() is also false whenever the
    // dialog itself is not shown.
    const bool show = codePanel_->isHidden();
    codePanel_->setVisible(show);
    // A window does not shrink by itself when its content goes, hence the adjustSize() on folding.
    if (show)
        codeEdit_->setFocus(Qt::OtherFocusReason);
    else
        adjustSize();
}

void LoginGate::submitCode()
{
    const QString code = codeEdit_->text().trimmed();
    // Cleared on every path, so the code does not linger in the field even when sign-in fails.
    // Input of spaces alone trims to empty and ends in the error below, with no signal.
    codeEdit_->clear();
    if (code.isEmpty()) {
        showError(QString::fromUtf8(kEmptySignInCodeText));
        return;
    }
    // Its owner signs in while the signal is handled; a second code must wait for that.
    const QPointer<LoginGate> self(this);
    setBusy(true);
    emit manualCodeSubmitted(code);
    // A handler may delete the dialog during the signal; the QPointer is then null and no member
    // may be touched.
    if (self)
        setBusy(false);
}

void LoginGate::keyPressEvent(QKeyEvent* event)
{
    // QDialog would treat Escape as reject() and hide the gate, so the key is consumed here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LoginGate::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. A call to close() lands here too, so it does not
    // dismiss the gate either.
    event->ignore();
    emit quitRequested();
}

} // namespace veltrane
