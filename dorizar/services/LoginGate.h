#pragma once

// The "Sign in to continue" dialog shown while the user is signed out: a browser
// sign-in button, a field for a pasted sign-in code and a way out of the program.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace veltrane {

class LoginGate : public QDialog {
    Q_OBJECT
public:
    explicit LoginGate(QWidget* parent = nullptr);

    // True disables the sign-in button while the browser round trip runs.
    void setWaiting(bool waiting);
    bool isWaiting() const { return waiting_; }

    // The line under the buttons that callers fill (a refused code's reason).
    QLabel* messageLabel() const { return messageLabel_; }
    QPushButton* signInButton() const { return signInButton_; }
    QLineEdit* codeField() const { return codeField_; }

signals:
    void signInRequested();
    void quitRequested();
    void manualCodeSubmitted(const QString& code);

private:
    void submitCode();

    QPushButton* signInButton_ = nullptr;
    QLineEdit* codeField_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    bool waiting_ = false;
};

} // namespace veltrane
