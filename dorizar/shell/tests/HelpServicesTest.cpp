/*
 * Drives the shell's help services through the real window: the crash log folder entry, the update
 * offer with its download and install, and the data sources dialog. The fixture swaps the shell's
 * browser and message prompts for recorders, so a test acts through a menu entry or offerUpdate
 * and then compares what was opened, prompted or shown. Update tests go from the offer box to the
 * shell's own checker, fed by a local HTTP server where a download is needed. Helpers answer the
 * offer box, find labels by role and measure colours in grabbed images. Work left to posted events
 * or the file writer has to be flushed before the checks read its result.
 */
#include "ShellTestSupport.h"
#include "TestHttpServer.h"
#include "UpdateTestSigner.h"
#include "WidgetTestSupport.h"
#include "journal/tests/GuiThreadStatements.h"

#include "services/CrashLogger.h"
#include "services/FileWriteBehind.h"
#include "services/UpdateChecker.h"
#include "services/UpdateSignature.h"
#include "shell/DataSourcesDialog.h"
#include "shell/ShellPromptState.h"
#include "ui/UiPalette.h"
#include "OwnLoopProbe.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::ModalDriver;
using testing_support::SkippedStartupShellFixture;

// The lookup is by the entry's text with its mnemonic ampersand, as in "Open &Crash Log Folder".
// Callers assert the result before they trigger it.
QAction* helpServicesEntry(const MainShellWindow& shell, const QString& text)
{
    return testing_support::menuBarEntry(shell, QStringLiteral("&Help"), text);
}

class HelpServicesTest : public SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the hooks below are written into the shell it
        // provides.
        SkippedStartupShellFixture::SetUp();
        // openerWorks is read at the time of the call, so a test can change the opener's answer
        // between two triggers without installing the hook again. The URL is recorded even when
        // the answer is a refusal.
        shell->promptState->urlOpener = [this](const QUrl& url) {
            opened << url;
            return openerWorks;
        };
        // Title and text are joined with a colon, which is why the failure checks look for the
        // prefix "Update failed: ".
        shell->promptState->infoPrompt = [this](const QString& title, const QString& text) { prompts << title + ": " + text; };
    }

    QList<QUrl> opened;
    bool openerWorks = true;
    QStringList prompts;
};

TEST_F(HelpServicesTest, CrashLogFolderIsMadeAndOpenedOrTheFailureIsShown)
{
    struct Case {
        const char* name;
        bool openerWorks;
        bool failureShown;
    };
    const std::vector<Case> cases{{"file manager opens it", true, false}, {"file manager refuses", false, true}};
    const QString folder = crashLogDir();
    ASSERT_FALSE(folder.isEmpty());
    QAction* entry = helpServicesEntry(*shell, QStringLiteral("Open &Crash Log Folder"));
    ASSERT_NE(entry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder and the last message go before each case: a folder left by the first round
        // would satisfy the existence check, and an old message would spoil the comparison with
        // the status bar.
        QDir(folder).removeRecursively();
        shell->statusBar()->clearMessage();
        opened.clear();
        openerWorks = c.openerWorks;

        QByteArrayList guiFileCalls;
        {
            // The watch covers just the trigger and the flushing after it, so the removal above is
            // not counted. Its paths are copied out before the block ends and the watch with it.
            testing_support::GuiThreadStatements watched;
            entry->trigger();
            // The order matters: first the file writer finishes making the folder, then whatever
            // was posted back to this thread is delivered. Checking sooner could find no folder or
            // no opened URL.
            waitForFilesBehind();
            QCoreApplication::sendPostedEvents();
            guiFileCalls = watched.filePaths;
        }

        EXPECT_TRUE(QDir(folder).exists()) << "made with its parents before it is opened";
        for (const QByteArray& path : std::as_const(guiFileCalls))
            EXPECT_FALSE(path.startsWith(folder.toUtf8())) << "made on the file writer: " << path.toStdString();
        // The list must hold the folder exactly once in both cases: a refusal shows a message but
        // leads to no second attempt.
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(folder)});
        const QString shown = shell->statusBar()->currentMessage();
        EXPECT_EQ(shown, c.failureShown ? QStringLiteral("Could not open crash log folder: ") + folder : QString());
    }
}

// The offer box as the user sees it, answered with the button named `press`.
struct UpdateOfferSeen {
    QString text;
    QString informative;
    QStringList buttons;
    QString defaultButton;
    bool nestedLoop = false;  // a turn of the event loop ran inside offerUpdate
};

// The offer opens without a nested loop: the box is up once offerUpdate returns, and a turn
// of the loop run inside it is seen.
UpdateOfferSeen answerUpdateOffer(MainShellWindow& shell, const UpdateInfo& info, const QString& press)
{
    UpdateOfferSeen seen;
    seen.nestedLoop = testing_support::ranItsOwnLoop([&shell, &info] { shell.offerUpdate(info); });
    // The box is found as the active modal widget. With none up, the empty record is returned, so
    // the caller's text checks fail instead of a null pointer being used.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return seen;
    seen.text = box->text();
    seen.informative = box->informativeText();
    for (QAbstractButton* button : box->buttons())
        seen.buttons << button->text();
    // A box without a default button gives an empty string here, which the caller's comparison
    // with "Download" reports as a failure.
    seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    for (QAbstractButton* button : box->buttons())
        if (button->text() == press) {
            // The click answers the box, so the search stops at the first match. If no button
            // bears the text, the box stays up and the caller's check for an active modal widget
            // reports it.
            button->click();
            break;
        }
    // Deferred deletions wait for the event loop, which this function does not run. Asking for
    // that event type by name carries them out now, so the box is gone before the caller looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return seen;
}

TEST_F(HelpServicesTest, OfferBoxNamesTheVersionAndARequiredUpdateQuitsWhenDeclined)
{
    struct Case {
        const char* name;
        bool mandatory;
        const char* notes;
        const char* informative;
        const char* declineButton;
        bool closes;
    };
    // Notes are expected trimmed: " Faster charts \n" is shown as "Faster charts" and blank notes
    // as nothing. A required update puts its own sentence and an empty line before the notes, and
    // declining it closes the shell.
    const std::vector<Case> cases{
        {"optional, blank notes", false, "  \n", "", "Later", false},
        {"optional with notes", false, " Faster charts \n", "Faster charts", "Later", false},
        {"required", true, "Fixes orders", "This is a required update.\n\nFixes orders", "Quit", true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown anew each round, since the last check compares visibility: a window hidden from
        // the start would look as if declining had closed it.
        shell->show();
        UpdateInfo info;
        // The rounds offer 99.0.0, 99.0.1 and 99.0.2, so the text check is tied to this round's
        // box.
        info.version = QStringLiteral("99.0.%1").arg(round++);
        info.notes = QString::fromUtf8(c.notes);
        info.mandatory = c.mandatory;
        info.url = QStringLiteral("http://127.0.0.1:9/pkg");

        const UpdateOfferSeen seen = answerUpdateOffer(*shell, info, QString::fromLatin1(c.declineButton));
        EXPECT_FALSE(seen.nestedLoop) << "the offer held the loop while it waited";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "answered, the box is gone";

        EXPECT_EQ(seen.text, QStringLiteral("Veltrane Dorizar %1 is available.").arg(info.version));
        EXPECT_EQ(seen.informative, QString::fromUtf8(c.informative));
        EXPECT_TRUE(seen.buttons.contains(QStringLiteral("Download")));
        EXPECT_TRUE(seen.buttons.contains(QString::fromLatin1(c.declineButton)));
        EXPECT_EQ(seen.buttons.size(), 2);
        EXPECT_EQ(seen.defaultButton, QStringLiteral("Download"));
        EXPECT_EQ(shell->isVisible(), !c.closes);
        // Declining has to leave no trace of a download, neither a page in the browser nor a
        // progress dialog.
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(shell->findChild<QProgressDialog*>(), nullptr);
    }
}

TEST_F(HelpServicesTest, OfferWithoutChecksumGoesToTheBrowserInsteadOfInstalling)
{
    // Stands in for the offer box and accepts at once, so the test goes straight to what follows a
    // yes.
    shell->promptState->updateOfferPrompt = [](const UpdateInfo&) { return true; };
    UpdateInfo info;
    info.version = QStringLiteral("99.1.0");
    info.url = QStringLiteral("https://downloads.example/veltrane-99.1.0.tar.gz");
    // Spaces and a tab rather than an empty string: a checksum of nothing but whitespace has to
    // count as none.
    info.sha256 = QStringLiteral("  \t");

    shell->offerUpdate(info);

    EXPECT_EQ(opened, QList<QUrl>{QUrl(info.url)});
    EXPECT_EQ(shell->findChild<QProgressDialog*>(), nullptr) << "nothing is downloaded in place";
    EXPECT_FALSE(shell->updateChecker->isDownloading());
}

TEST_F(HelpServicesTest, ProgressFollowsKnownTotalsAndStatusTextsUntilTheDownloadFails)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    // Points the temporary directory at the test's own folder. Declared after that folder, it is
    // destroyed first, so the variable no longer names the folder when the folder is removed.
    const testing_support::ScopedEnv tmp("TMPDIR", downloads.path().toStdString());
    test::TestHttpServer server;
    ASSERT_TRUE(server.listen());
    server.script("/pkg", {test::replyWithBody("gone", 404, 200)});
    shell->promptState->updateOfferPrompt = [](const UpdateInfo&) { return true; };
    UpdateInfo info;
    info.version = QStringLiteral("99.2.0");
    info.url = server.baseUrl() + QStringLiteral("/pkg");
    // Not blank, so the offer is downloaded in place instead of going to the browser. The scripted
    // 404 is what makes this download fail.
    info.sha256 = QStringLiteral("ab");

    shell->offerUpdate(info);
    auto* progress = shell->findChild<QProgressDialog*>(QStringLiteral("updateProgressDialog"));
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowTitle(), QStringLiteral("Updating Veltrane Dorizar"));
    EXPECT_EQ(progress->minimumWidth(), 430);
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    EXPECT_EQ(progress->maximum(), 100);

    // Signals are emitted by hand to test the dialog's wiring with chosen sizes. Both numbers
    // exceed the largest 32-bit int, 2147483647, and 3 of 6 billion has to read as 50 of 100.
    emit shell->updateChecker->downloadProgress(3'000'000'000LL, 6'000'000'000LL);
    EXPECT_EQ(progress->value(), 50) << "64-bit sizes are not cut to int";
    emit shell->updateChecker->downloadProgress(5'000'000'000LL, 0);
    EXPECT_EQ(progress->value(), 50) << "an unknown total leaves the bar where it is";
    emit shell->updateChecker->updateStatus(TraderText::phrased("Verifying…"));
    EXPECT_EQ(progress->labelText(), QStringLiteral("Verifying…"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 5000));
    EXPECT_TRUE(prompts.first().startsWith(QStringLiteral("Update failed: "))) << prompts.first().toStdString();
    EXPECT_FALSE(progress->isVisible());
}

// An offer taken from the shell's box all the way through the checker: the package is
// served on 127.0.0.1 and signed by a key made for the test.
TEST_F(HelpServicesTest, AcceptedOfferInstallsOnlyAPackageWhoseSignatureVerifies)
{
    struct Case {
        const char* name;
        bool signedByTheTrustedKey;
        const char* build;
    };
    // The last column is what the executable must hold afterwards: "build 2" once the package is
    // installed, "build 1" when it is turned down and the old file stays.
    const std::vector<Case> cases{{"signed", true, "build 2"}, {"signed by another key", false, "build 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const testing_support::ScopedEnv tmp("TMPDIR", folder.path().toStdString());
        const QString exe = folder.filePath(QStringLiteral("veltrane-dorizar"));
        {
            // The inner block closes the file, so its bytes are on disk before the checker works
            // on that path.
            QFile file(exe);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("build 1");
        }
        ThrowAwaySigner trusted;
        ThrowAwaySigner stranger;
        ASSERT_TRUE(trusted.valid() && stranger.valid());
        QStringList started;
        int quits = 0;
        UpdateChecker& checker = *shell->updateChecker;
        checker.setTrustedPublicKey(trusted.publicPem());
        checker.setExecutablePath(exe);
        // The starter and the quit handler only record, so the test process neither launches the
        // package nor ends. All four settings are made before the offer, and again each round
        // because they refer to that round's keys, path and counters.
        checker.setProcessStarter([&](const QString& program, const QStringList&) {
            started << program;
            return true;
        });
        checker.setQuitHandler([&] { ++quits; });

        const QByteArray package = "build 2";
        test::TestHttpServer server;
        ASSERT_TRUE(server.listen());
        server.script("/pkg", {test::replyWithBody(package)});
        UpdateInfo info;
        info.version = QStringLiteral("99.3.%1").arg(c.signedByTheTrustedKey ? 0 : 1);
        info.url = server.baseUrl() + QStringLiteral("/pkg");
        // The checksum is right in both cases, so a refusal can't be put down to a damaged
        // package.
        info.sha256 = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        info.kind = QStringLiteral("portable");
        const ThrowAwaySigner& signer = c.signedByTheTrustedKey ? trusted : stranger;
        // Both signers sign the same message of version, kind and checksum. Only the key differs,
        // which leaves the signature as the one thing that decides between the cases.
        info.signature = signer.sign(updateSignedMessage(info.version, info.kind, info.sha256));
        shell->promptState->updateOfferPrompt = [](const UpdateInfo&) { return true; };
        prompts.clear();

        shell->offerUpdate(info);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !checker.isDownloading(); }, 5000));

        QFile file(exe);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(c.build));
        EXPECT_EQ(started.size(), c.signedByTheTrustedKey ? 1 : 0);
        EXPECT_EQ(quits, c.signedByTheTrustedKey ? 1 : 0);
        if (c.signedByTheTrustedKey) {
            EXPECT_TRUE(logged("update: flushing workspace before relaunch")) << "the layout is saved first";
            EXPECT_TRUE(prompts.isEmpty()) << prompts.join(u';').toStdString();
        } else {
            // The size is asserted first because the next line reads the first element.
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Update failed: "))) << prompts[0].toStdString();
        }
        // The dialogs are children of the shell, which outlives the round, so they are deleted by
        // hand. findChildren returns a list of its own, so deleting while walking it is fine.
        for (auto* progress : shell->findChildren<QProgressDialog*>())
            delete progress;
    }
}

// The share of pixels close to `colour`.
double dataSourcesShareNear(const QImage& image, const QColor& colour)
{
    // A null image has no pixels, and the division at the end would be by zero.
    if (image.isNull())
        return 0;
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The distance is the sum of the three channel differences, with 24 still counted.
            // Against (10, 10, 12), the pixel (20, 20, 16) is 10 + 10 + 4 = 24 away and counts,
            // while (21, 20, 16) at 25 does not. The slack takes in slightly blended edges of
            // text.
            const QColor pixel = image.pixelColor(x, y);
            near += std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                            std::abs(pixel.blue() - colour.blue()) <=
                        24
                    ? 1
                    : 0;
        }
    return double(near) / double(image.width() * image.height());
}

QList<QLabel*> dataSourcesLabelsWithRole(const QWidget& page, const char* role)
{
    QList<QLabel*> found;
    // The search goes through nested children too. A label without the property yields an empty
    // string and so matches none of the roles asked for.
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->property(kDataSourceRoleProperty).toString() == QLatin1String(role))
            found << label;
    return found;
}

TEST_F(HelpServicesTest, DataSourcesOpensModallyFromTheHelpMenuWithTheFourFamilies)
{
    QAction* entry = helpServicesEntry(*shell, QStringLiteral("&Data Sources..."));
    ASSERT_NE(entry, nullptr);
    // The dialog is destroyed once closed, so the driver's second callback copies its values into
    // these locals, and the checks after the drive read the copies.
    QStringList titles;
    QStringList live;
    QStringList delayed;
    QString windowTitle;
    bool modal = false;
    QWidget* parent = nullptr;
    int minimumWidth = 0;
    ModalDriver driver;
    driver.drive(
        [&] {
            // The trigger may return with the dialog still open, so the wait keeps the loop
            // turning until the callback has filled in the title. The deferred deletion is then
            // carried out by name, ready for the check that no dialog is left.
            entry->trigger();
            // Answered from the loop that was running; closed, it goes.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !windowTitle.isEmpty(); }));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        [&](QDialog& dialog) {
        windowTitle = dialog.windowTitle();
        modal = dialog.isModal();
        parent = dialog.parentWidget();
        minimumWidth = dialog.minimumWidth();
        for (QLabel* label : dataSourcesLabelsWithRole(dialog, "title"))
            titles << label->text();
        for (QLabel* label : dataSourcesLabelsWithRole(dialog, "live"))
            live << label->text();
        for (QLabel* label : dataSourcesLabelsWithRole(dialog, "delayed"))
            delayed << label->text();
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Close"))
                button->click();
    });

    EXPECT_FALSE(driver.leftOpen) << "Close ends the dialog";
    EXPECT_EQ(windowTitle, QStringLiteral("Data Sources"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, shell.get());
    EXPECT_EQ(minimumWidth, 560);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("FUTURES DEPTH"), QStringLiteral("CRYPTO BOOKS"),
                                   QString::fromUtf8("OPTIONS CHAIN · GAMMA"),
                                   QString::fromUtf8("EQUITIES · MACRO PANELS")}));
    EXPECT_EQ(live, (QStringList{QString::fromUtf8("LIVE · DIRECT"), QStringLiteral("LIVE")}));
    EXPECT_EQ(delayed, (QStringList{QStringLiteral("DELAYED ESTIMATES"), QStringLiteral("CACHED REST")}));
    EXPECT_EQ(shell->findChild<DataSourcesDialog*>(), nullptr) << "destroyed when it closes";
}

TEST_F(HelpServicesTest, DataSourcesPaintsInTheThemeInForceWhenOpened)
{
    struct Case {
        const char* name;
        bool light;
    };
    // The order matters: dark comes second, which tests the way back from light and leaves the
    // dark theme in force at the end.
    const std::vector<Case> cases{{"light", true}, {"dark again", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->applyTheme(c.light, false);
        // Taken after the theme is applied and before the page is built, so the expected colours
        // are those the page should pick up.
        const UiPalette palette = snapshotUiPalette();
        DataSourcesDialog page;
        page.resize(600, 640);
        page.show();
        QApplication::processEvents();

        const QImage whole = page.grab().toImage();
        EXPECT_GT(dataSourcesShareNear(whole, palette.panelBackground), 0.5) << "the page surface";
        for (QLabel* status : dataSourcesLabelsWithRole(page, "live")) {
            const QImage text = status->grab().toImage();
            // Letters cover little of a label, so just over one percent of its pixels is enough.
            // The other status colour must be missing altogether, and an exact zero is sound here
            // because no matching pixel gives 0 divided by the area.
            EXPECT_GT(dataSourcesShareNear(text, palette.statusOk), 0.01) << status->text().toStdString();
            EXPECT_EQ(dataSourcesShareNear(text, palette.textMuted), 0.0) << status->text().toStdString();
        }
        for (QLabel* status : dataSourcesLabelsWithRole(page, "delayed")) {
            const QImage text = status->grab().toImage();
            EXPECT_GT(dataSourcesShareNear(text, palette.textMuted), 0.01) << status->text().toStdString();
            EXPECT_EQ(dataSourcesShareNear(text, palette.statusOk), 0.0) << status->text().toStdString();
        }
        const QList<QLabel*> titles = dataSourcesLabelsWithRole(page, "title");
        ASSERT_EQ(titles.size(), 4);
        EXPECT_GT(dataSourcesShareNear(titles.first()->grab().toImage(), palette.accent), 0.01);
    }
    // The palette is read without naming a shell, so it is shared state; this confirms that the
    // loop ended on the dark surface.
    EXPECT_EQ(snapshotUiPalette().panelBackground, QColor(0x0a, 0x0a, 0x0c));
}

} // namespace
} // namespace veltrane
