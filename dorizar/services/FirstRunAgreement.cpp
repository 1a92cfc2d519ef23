/*
 * Asks for acceptance of the license agreement before the terminal may go on.
 * `showFirstRunAgreement` compares the stored version with the current one and, if it is older,
 * builds a modal dialog whose agree button is enabled only by its check box. The legal text comes
 * from a resource, is cut into paragraphs and turned into styled HTML. Acceptance writes the
 * version and the crash report choice and waits for the settings to be written; declining writes
 * nothing. With the screenshot variable set, the dialog is saved as a picture instead.
 */
#include "services/FirstRunAgreement.h"
#include "services/SettingsBehind.h"
#include "services/GuiThreadWork.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <mutex>

// The resource initialiser lives in this static library; referencing it keeps it linked.
// Q_INIT_RESOURCE must be used outside any namespace.
static void initLegalResources()
{
    Q_INIT_RESOURCE(legal);
}

namespace veltrane {

namespace {

const QString kLegalTextResource = QStringLiteral(":/legal/eula.txt");
const QString kLogoResource = QStringLiteral(":/pro/logo.png");
// A paragraph that contains this is drawn as small contact text by `paragraphHtml`.
const QString kMakerWebDomain = QStringLiteral("veltrane.invalid");

const char* const kWindowTitle = "Welcome to Veltrane Dorizar";
const char* const kDocTitle = "License Agreement & Risk Disclosure";
const char* const kDocSub = "Please review the agreement below. You must accept it to use Veltrane Dorizar.";
// Used twice: translated in the strip below the agreement, and in English as the body of the
// fallback text.
const char* const kRiskNotice =
    "Market data is for information only and is not investment advice. Trading carries a substantial risk "
    "of loss.";
const char* const kFallbackTitle = "VELTRANE DORIZAR END USER LICENSE AGREEMENT";
const char* const kAgreeBoxText = "I have read and agree to the End User License Agreement above.";
const char* const kOptBoxText = "Send crash reports without asking  (optional — off means I ask you first)";
const char* const kOptBoxTip =
    "What a crash report carries: the error line, up to 14 stack frames, the app version and the OS version. "
    "Never your log file, your positions or a memory dump. Change this anytime in Settings.";
const char* const kHintText = "Check “I agree” above to continue.";
// Qt reads a single "&" in a button's text as the mark of a shortcut letter; the doubled one is
// shown as one "&".
const char* const kDeclineText = "Decline && Quit";
const char* const kAgreeText = "Agree && Continue";
const QString kWarningSign = QStringLiteral("⚠  ");
const QString kFooterText = QStringLiteral("© 2026 Veltrane Zorevav · All rights reserved · veltrane.invalid");

// The "#name" selectors match the object names given while the dialog is built, so a name changed
// on one side only loses its style without an error. Each "%1" takes the same font list; a new
// literal "%" followed by a digit would be read as a place for it.
QString styleSheet()
{
    return QStringLiteral(R"(
QDialog { background: #050508; }
QLabel { color: #d4dfe8; background: transparent; }
QFrame#brandBar { background: #0a0a0c; border: none; border-bottom: 1px solid #1a1a1e; }
QLabel#brandTitle { color: #eef2f6; font-size: 17px; font-weight: 700; letter-spacing: 2px; }
QLabel#brandSub { color: #6b7280; font-size: 9.5px; font-weight: 600; letter-spacing: 3px; }
QLabel#brandVer { color: #5a5f68; font-size: 10px; letter-spacing: 1px; }
QLabel#docTitle { color: #f2f5f8; font-size: 15px; font-weight: 600; font-family: %1; }
QLabel#docSub { color: #8b93a0; font-size: 12px; font-family: %1; }
QTextBrowser { background: #0a0a0c; color: #c3c9d2; border: 1px solid #1e1e25; padding: 16px 18px;
  font-family: %1; font-size: 12.5px; selection-background-color: rgba(255, 107, 53, 0.32);
  selection-color: #ffffff; }
QScrollBar:vertical { background: transparent; width: 11px; margin: 6px 3px; }
QScrollBar::handle:vertical { background: #2a2a33; min-height: 36px; }
QScrollBar::handle:vertical:hover { background: #3c3c48; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
QLabel#riskStrip { background: rgba(255, 170, 0, 0.07); border: 1px solid rgba(255, 170, 0, 0.34);
  color: #ffcd6b; font-size: 11.5px; font-weight: 500; padding: 9px 13px; font-family: %1; }
QCheckBox { color: #d4dfe8; font-size: 12.5px; spacing: 11px; font-family: %1; }
QCheckBox::indicator { width: 20px; height: 20px; border: 2px solid #2a2a32; background: #14141a; }
QCheckBox::indicator:hover { border-color: #ff6b35; }
QCheckBox::indicator:checked { background: #ff6b35; border-color: #ff6b35; image: url(:/ui/check.png); }
QCheckBox#optBox { color: #8b93a0; font-size: 11.5px; }
QCheckBox#optBox::indicator { width: 18px; height: 18px; border: 2px solid #34343f; background: #0e1014; }
QCheckBox#optBox::indicator:hover { border-color: #6b7280; }
QCheckBox#optBox::indicator:checked { background: #5a5f68; border-color: #5a5f68; image: url(:/ui/check.png); }
QPushButton#agreeBtn { background: #ff6b35; color: #1a0d05; font-size: 13px; font-weight: 700; border: none;
  padding: 11px 30px; font-family: %1; }
QPushButton#agreeBtn:hover { background: #ff8a4d; }
QPushButton#agreeBtn:pressed { background: #c75329; }
QPushButton#agreeBtn:disabled { background: #241712; color: #6b5346; }
QPushButton#declineBtn { background: transparent; color: #8b93a0; font-size: 12.5px; border: 1px solid #2a2a33;
  padding: 11px 22px; font-family: %1; }
QPushButton#declineBtn:hover { color: #d4dfe8; border-color: #3c3c48; background: #0e1014; }
QPushButton#declineBtn:pressed { background: #0a0a0c; }
QLabel#hint { color: #6b7280; font-size: 11px; font-family: %1; }
QLabel#footer { color: #51565f; font-size: 10px; letter-spacing: 0.5px; font-family: %1; }
)")
        .arg(QStringLiteral("'Tahoma', 'Verdana', 'Segoe UI', 'Arial', sans-serif"));
}

// A number, a full stop, white space, then a capitalised heading closed by a full stop.
const QRegularExpression& headingPattern()
{
    // "2. NO WARRANTY. The software…" gives "2. NO WARRANTY."; "2. No Warranty." does not match,
    // because lower case letters are not allowed. The class holds no full stop, so the match ends
    // at the first one after the heading. It runs on escaped text, where "&" has become "&amp;",
    // so a heading with that sign is shown as plain text.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+\.\s+[A-Z][A-Z0-9 \-/]*\.))"));
    return pattern;
}

QString loadLegalText()
{
    // The resources of a static library must be registered before the file is opened; the flag
    // keeps that to one time.
    static std::once_flag once;
    std::call_once(once, initLegalResources);
    QFile file(kLegalTextResource);
    // Without the resource the dialog still has a text to show. The blank line makes
    // `gatherParagraphs` see a title and a body.
    if (!file.open(QIODevice::ReadOnly))
        return QString::fromUtf8(kFallbackTitle) + QStringLiteral("\n\n") + QString::fromUtf8(kRiskNotice);
    return QString::fromUtf8(file.readAll());
}

// Joins wrapped lines and splits at blank ones: "A", "B", "", "C" becomes "A B" and "C". Several
// blank lines in a row add nothing, since an empty paragraph is skipped.
QStringList gatherParagraphs(const QString& text)
{
    QStringList paragraphs;
    QStringList current;
    const auto finish = [&] {
        const QString paragraph = current.join(QLatin1Char(' ')).trimmed();
        if (!paragraph.isEmpty())
            paragraphs.append(paragraph);
        current.clear();
    };
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            finish();
        else
            current.append(line);
    }
    // The last paragraph usually has no blank line after it and would be lost without this call.
    finish();
    return paragraphs;
}

// The first test that fits decides, so the order matters: a numbered heading whose paragraph also
// names the maker's domain gets the small contact style, not the heading style.
QString paragraphHtml(const QString& paragraph, bool isTitle)
{
    // Escaped before it is put between tags, so a "<" in the agreement is shown and not read as
    // markup.
    const QString escaped = paragraph.toHtmlEscaped();
    if (isTitle)
        return QStringLiteral("<p style='color:#eaf0f6;font-size:13px;font-weight:700;letter-spacing:0.4px;"
                              "margin:0 0 2px 0;'>%1</p>")
            .arg(escaped);
    if (paragraph.startsWith(QLatin1String("Copyright")))
        return QStringLiteral("<p style='color:#6b7280;font-size:11px;margin:0 0 13px 0;'>%1</p>").arg(escaped);
    if (paragraph.contains(kMakerWebDomain))
        return QStringLiteral("<p style='color:#8b93a0;font-size:11px;margin-top:15px;'>%1</p>").arg(escaped);
    // Matched on the escaped text because the captured length is then used to cut that same
    // string; a length taken from the raw text could cut it in the wrong place.
    const QRegularExpressionMatch heading = headingPattern().match(escaped);
    if (heading.hasMatch())
        return QStringLiteral("<p style='margin:0 0 10px 0;'><span style='color:#ff8a4d;font-weight:700;'>%1</span>"
                              "%2</p>")
            .arg(heading.captured(1), escaped.mid(heading.capturedLength(1)));
    return QStringLiteral("<p style='margin:0 0 10px 0;'>%1</p>").arg(escaped);
}

// Gives the dialog's texts in the user's language, or in English when no translator was passed.
// The agreement itself, the brand bar and the footer do not go through it.
class Texts {
public:
    explicit Texts(AgreementTranslator translator) : translator_(translator) {}

    QString operator()(const char* english) const
    {
        const QString text = QString::fromUtf8(english);
        return translator_ ? translator_(text) : text;
    }

private:
    AgreementTranslator translator_;
};

QLabel* namedLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QLabel* logoLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    const QPixmap logo(kLogoResource);
    // A missing picture leaves an empty label, not an error. The sides keep their ratio: 120 by 60
    // becomes 44 by 22.
    if (!logo.isNull())
        label->setPixmap(logo.scaled(44, 44, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return label;
}

QFrame* buildBrandBar(QWidget* parent)
{
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("brandBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(28, 18, 28, 18);
    row->setSpacing(14);
    row->addWidget(logoLabel(bar));

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(namedLabel(QStringLiteral("VELTRANE DORIZAR"), "brandTitle", bar));
    names->addWidget(namedLabel(QStringLiteral("PROFESSIONAL ZOREVAV TERMINAL"), "brandSub", bar));
    row->addLayout(names);
    row->addStretch();

    // The same constant that `recordAcceptance` stores, so the version shown is the version agreed
    // to.
    QLabel* version = namedLabel(QStringLiteral("EULA v%1").arg(kAgreementVersion), "brandVer", bar);
    version->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(version);
    return bar;
}

QLabel* wrappedLabel(const QString& text, const char* name, QWidget* parent)
{
    QLabel* label = namedLabel(text, name, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton* actionButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The check boxes the caller reads after the dialog ends.
struct AgreementBoxes {
    QCheckBox* agree = nullptr;
    QCheckBox* crashOptIn = nullptr;
};

QHBoxLayout* buildActionRow(QDialog* dialog, const Texts& translated, QCheckBox* agreeBox)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    QLabel* hint = namedLabel(translated(kHintText), "hint", dialog);
    QPushButton* decline = actionButton(translated(kDeclineText), "declineBtn", dialog);
    QPushButton* agree = actionButton(translated(kAgreeText), "agreeBtn", dialog);
    // Set by hand because `toggled` comes only with a change, and the box starts unticked. As the
    // default button it answers the Enter key, but not while it is disabled.
    agree->setEnabled(false);
    agree->setDefault(true);
    // A language's longer hint wraps onto a second line rather than being cut by the buttons.
    hint->setWordWrap(true);
    row->addWidget(hint, 1);
    row->addWidget(decline);
    row->addWidget(agree);

    // The box's new state goes straight into both slots: ticking enables the button and hides the
    // hint, unticking reverses both.
    QObject::connect(agreeBox, &QCheckBox::toggled, agree, &QPushButton::setEnabled);
    QObject::connect(agreeBox, &QCheckBox::toggled, hint, &QLabel::setHidden);
    QObject::connect(agree, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(decline, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

AgreementBoxes buildContent(QDialog* dialog, QVBoxLayout* content, const Texts& translated)
{
    content->setContentsMargins(28, 22, 28, 22);
    content->setSpacing(14);
    content->addWidget(namedLabel(translated(kDocTitle), "docTitle", dialog));
    content->addWidget(wrappedLabel(translated(kDocSub), "docSub", dialog));

    auto* browser = new QTextBrowser(dialog);
    browser->setOpenExternalLinks(true);
    browser->setHtml(renderLegalTextHtml());
    // The stretch of 1 gives the agreement the spare height when the window grows.
    content->addWidget(browser, 1);

    content->addWidget(wrappedLabel(kWarningSign + translated(kRiskNotice), "riskStrip", dialog));

    AgreementBoxes boxes;
    boxes.agree = new QCheckBox(translated(kAgreeBoxText), dialog);
    content->addWidget(boxes.agree);
    boxes.crashOptIn = new QCheckBox(translated(kOptBoxText), dialog);
    boxes.crashOptIn->setObjectName(QStringLiteral("optBox"));
    boxes.crashOptIn->setToolTip(translated(kOptBoxTip));
    content->addWidget(boxes.crashOptIn);

    // Comes after the agree box is made, since the row connects its button and hint to that box.
    content->addLayout(buildActionRow(dialog, translated, boxes.agree));
    content->addWidget(namedLabel(kFooterText, "footer", dialog));
    return boxes;
}

AgreementBoxes buildDialog(QDialog& dialog, const Texts& translated)
{
    dialog.setWindowTitle(translated(kWindowTitle));
    dialog.setModal(true);
    dialog.setMinimumSize(700, 640);
    dialog.resize(760, 680);
    dialog.setFont(QFont(QStringLiteral("Segoe UI"), 10));
    dialog.setStyleSheet(styleSheet());

    auto* outer = new QVBoxLayout(&dialog);
    // No margin here, so the brand bar reaches the window's edges; the content layout sets its
    // own.
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildBrandBar(&dialog));
    auto* content = new QVBoxLayout;
    outer->addLayout(content);
    return buildContent(&dialog, content, translated);
}

// A missing or unreadable value counts as version 0, below a current version of 1 or more, so the
// agreement is shown.
int storedAgreementVersion()
{
    bool isNumber = false;
    const int version = settingValue(QLatin1String(kAcceptedAgreementKey)).toInt(&isNumber);
    return isNumber ? version : 0;
}

// Screenshot harness: render without showing; a failed save goes unreported.
void renderAgreementShot(QDialog& dialog, const AgreementBoxes& boxes, const QString& path)
{
    if (qEnvironmentVariable(kAgreementShotCheckedEnvVar) == QLatin1String("1"))
        boxes.agree->setChecked(true);
    // Must be set before `show`, which is still needed for the widgets to be laid out; the events
    // are then run before the picture is taken.
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    pumpEventsForMode();
    dialog.grab().save(path);
}

// Stores the version number and not a plain yes, so a raised version asks again: 1 stored against
// a current 2 shows the dialog, 2 against 2 does not.
void recordAcceptance(bool crashUploadOptIn)
{
    writeSettingBehind(QLatin1String(kAcceptedAgreementKey), kAgreementVersion);
    setCrashUploadEnabled(crashUploadOptIn);
    // Before any window exists: nothing starts before the agreement is on disk.
    waitForSettingsBehind();
}

} // namespace

QString renderLegalTextHtmlFrom(const QString& text)
{
    const QStringList paragraphs = gatherParagraphs(text);
    QString html = QStringLiteral("<div style='color:#c3c9d2;'>");
    // The first paragraph is taken as the title whatever it says. An empty text gives just the
    // empty outer block.
    for (qsizetype i = 0; i < paragraphs.size(); ++i)
        html += paragraphHtml(paragraphs[i], i == 0);
    html += QStringLiteral("</div>");
    return html;
}

QString renderLegalTextHtml()
{
    return renderLegalTextHtmlFrom(loadLegalText());
}

// True means the current or a newer version has been accepted, now or earlier. False covers a
// declined or closed dialog and the screenshot run alike, and in both nothing is recorded. Needs a
// running QApplication, since it creates widgets.
bool showFirstRunAgreement(AgreementTranslator translator)
{
    if (storedAgreementVersion() >= kAgreementVersion)
        return true;

    QDialog dialog;
    const AgreementBoxes boxes = buildDialog(dialog, Texts(translator));

    const QString shotPath = qEnvironmentVariable(kAgreementShotEnvVar);
    if (!shotPath.isEmpty()) {
        renderAgreementShot(dialog, boxes, shotPath);
        return false;
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The dialog is hidden by now but not destroyed, so the box can still be read. The crash
    // report choice is kept only together with an acceptance.
    recordAcceptance(boxes.crashOptIn->isChecked());
    return true;
}

} // namespace veltrane
