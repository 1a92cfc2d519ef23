/*
 * Builds a modal list of blocked plug-in libraries and lets the user trust and load them one at a
 * time. The constructor turns each given path into a row through addRow, whose button leads to
 * trustAndLoad. That method asks for consent, hands the path to the loader's worker and returns;
 * the outcome arrives later in a callback on the GUI thread. The callback updates the same row,
 * then either records the path and emits pluginsChanged, or withdraws the trust and lets the user
 * try again. Rows are made only at construction, so a loaded library keeps its row, with the
 * button disabled.
 */
#include "studies/StudyPluginsDialog.h"

#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kDialogTitle[] = "Manage Study Plugins";
// The %1 takes kExplanationBold, already escaped and set in bold; a translation must keep the
// marker or the phrase is lost.
constexpr char kExplanation[] =
    "Studies you compile in the Study Editor are trusted automatically. A study plugin DLL dropped into the studies "
    "folder by anyone else is %1 — it is blocked until you explicitly trust it below.";
constexpr char kExplanationBold[] = "native code with full access to your computer";
constexpr char kUntrustedHeader[] = "UNTRUSTED — blocked";
constexpr char kUntrustedHint[] = "(trust only what you wrote or got from someone you trust):";
constexpr char kBlockedStatus[] = "blocked";
// The doubled ampersand shows as one on a button; a single one would be read as a shortcut marker.
constexpr char kTrustAndLoadCaption[] = "Trust && Load";
constexpr char kNothingBlocked[] = "No untrusted study plugins.";
constexpr char kNothingBlockedMark[] = " ✓";
constexpr char kConfirmTitle[] = "Trust study plugin?";
constexpr char kConfirmOk[] = "TRUST + LOAD";
constexpr char kConfirmText[] =
    "%1\n\nA study plugin is native code that runs with FULL access to your computer — the same trust as running any "
    "program. Crash-isolation does NOT protect against malicious code. Only trust studies you wrote yourself, or got "
    "from someone you trust.\n\nTrust and load it?";
constexpr char kLoadedStatus[] = "trusted · loaded ✓";
constexpr char kLoadFailedStatus[] = "load failed";
constexpr char kLoadFailedTitle[] = "Load failed";
constexpr char kLoadFailedText[] = "Couldn't load %1: %2";
constexpr int kMinimumWidth = 560;
constexpr int kStatusMinimumWidth = 120;

// Decodes as UTF-8 because some texts hold dashes or middle dots; the decoded English text is also
// what translate receives.
QString tr8(const char* text)
{
    return translate(QString::fromUtf8(text));
}

// File names come from a folder others can write: never read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The default format guesses between plain and rich text, so a file name containing tags could
    // be rendered.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A tooltip has no text format to set, so the text is escaped and wrapped in a tag: Qt then treats
// it as rich text and shows the path literally, on one line.
QString plainToolTip(const QString& text)
{
    return QStringLiteral("<span style='white-space:pre'>%1</span>").arg(text.toHtmlEscaped());
}

} // namespace

// A null `registry` selects the process-wide one. Only a reference is kept, so a registry passed
// in must outlive the dialog.
StudyPluginsDialog::StudyPluginsDialog(const QStringList& untrustedPaths, QWidget* parent,
                                       studies::StudyRegistry* registry)
    : QDialog(parent), registry_(registry ? *registry : studies::StudyRegistry::instance())
{
    setObjectName(QStringLiteral("studyPluginsDialog"));
    setModal(true);
    setWindowTitle(tr8(kDialogTitle));
    setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(this);

    const QString bold = QStringLiteral("<b>%1</b>").arg(tr8(kExplanationBold).toHtmlEscaped());
    // Escaping comes before arg, or the bold tags put in for %1 would be escaped too and show as
    // text.
    auto* explanation = new QLabel(tr8(kExplanation).toHtmlEscaped().arg(bold), this);
    explanation->setObjectName(QStringLiteral("pluginsExplanation"));
    explanation->setTextFormat(Qt::RichText);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    if (!untrustedPaths.isEmpty()) {
        auto* header = new QLabel(QStringLiteral("<b>%1</b> %2")
                                      .arg(tr8(kUntrustedHeader).toHtmlEscaped(), tr8(kUntrustedHint).toHtmlEscaped()),
                                  this);
        header->setTextFormat(Qt::RichText);
        header->setWordWrap(true);
        layout->addWidget(header);
        for (const QString& path : untrustedPaths)
            addRow(path, layout);
    } else {
        QLabel* nothing = plainLabel(QLatin1Char('\n') + tr8(kNothingBlocked) + QString::fromUtf8(kNothingBlockedMark), this);
        nothing->setObjectName(QStringLiteral("noUntrustedPlugins"));
        layout->addWidget(nothing);
    }

    // Takes up the spare height, so the rows stay together at the top.
    layout->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the dialog ends as rejected even after a successful load;
    // callers learn of loads from pluginsChanged or loadedPaths.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void StudyPluginsDialog::addRow(const QString& path, QLayout* layout)
{
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("untrustedPluginRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    QLabel* name = plainLabel(QFileInfo(path).fileName(), row);
    name->setObjectName(QStringLiteral("pluginName"));
    name->setToolTip(plainToolTip(path));
    QLabel* status = plainLabel(tr8(kBlockedStatus), row);
    status->setObjectName(QStringLiteral("pluginStatus"));
    status->setMinimumWidth(kStatusMinimumWidth);
    auto* button = new QPushButton(QString::fromLatin1(kTrustAndLoadCaption), row);
    button->setObjectName(QStringLiteral("trustAndLoadButton"));
    // The name takes the spare width, leaving the status and button at the right edge.
    line->addWidget(name, 1);
    line->addWidget(status);
    line->addWidget(button);
    // The path is captured by value because the reference is only good during construction; the
    // two widgets are children of the row and live as long as it does.
    connect(button, &QPushButton::clicked, this, [this, path, button, status] { trustAndLoad(path, button, status); });
    layout->addWidget(row);
}

void StudyPluginsDialog::trustAndLoad(const QString& path, QPushButton* button, QLabel* status)
{
    const QString name = QFileInfo(path).fileName();
    // Declining leaves the row as it was: nothing is read, trusted or disabled.
    if (!prompt::confirm(this, tr8(kConfirmTitle), tr8(kConfirmText).arg(name), tr8(kConfirmOk)))
        return;
    // No second load of the row while this one is on its way.
    button->setEnabled(false);
    // Only this library, from the bytes the trust is given to; replace: a plug-in already
    // registered under its type id gives way, a built-in never does.
    studies::trustAndLoadStudyDllBehind(
        this, registry_, path, true,
        [this, path, name, button, status](const studies::LoadedPlugin& result, const QString& digest) {
            // Runs only while the dialog lives, as it is the receiver, so the captured row widgets
            // are still there.
            if (result.registered) {
                status->setText(tr8(kLoadedStatus));
                // Appended before the signal, so a slot that reads loadedPaths already finds this
                // library.
                loadedPaths_.append(path);
                emit pluginsChanged();
                return;
            }
            // A library that doesn't load isn't left trusted.
            studies::pluginTrustStore().revokeDigest(digest);
            button->setEnabled(true);
            status->setText(tr8(kLoadFailedStatus));
            // Both values go in through one arg call: a file name that itself contains %2 is not
            // filled in again with the error text.
            prompt::info(this, tr8(kLoadFailedTitle), tr8(kLoadFailedText).arg(name, result.told.filled(translate)));
        });
}

} // namespace veltrane
