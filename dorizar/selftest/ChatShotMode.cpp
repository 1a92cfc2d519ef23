/*
 * Builds the chat body on a bare host widget, without the shell, and turns a grab of it into a
 * pass or fail status. The theme has to be chosen before any colour is read, and the clock set
 * before lines are appended. The share of ink and of white pixels decides the verdict, while the
 * transcript's text is only reported beside it.
 */
#include "selftest/ChatShotMode.h"

#include "marketdata/DepthBook.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/ShotImageCheck.h"
#include "shell/ChatLineHtml.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/UiPalette.h"

#include <QApplication>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr QSize kChatShotSize(540, 480);
constexpr int kChatShotPasses = 12;
constexpr double kChatShotInkFloor = 0.02;
constexpr double kChatShotWhiteCeiling = 0.85;
constexpr double kNeverWhite = 1.0; // no fraction lies above it

} // namespace

int runChatShotMode(QApplication*, const QString& path, std::FILE* out)
{
    if (shotWantsLightTheme())
        setThemeMode(1);
    // The host lives on the stack and becomes the parent of the layout and chat body, so both are
    // destroyed with it on return.
    QWidget host;
    host.setObjectName(QStringLiteral("chatshot-host"));
    host.setStyleSheet(
        QStringLiteral("QWidget#chatshot-host { background:%1; }").arg(uiPalette().panelBackground.name()));
    host.resize(kChatShotSize);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // buildChatBody fills this pointer in; the later uses allow for it staying null.
    QTextBrowser* transcript = nullptr;
    layout->addWidget(buildChatBody(nullptr, &transcript, nullptr, nullptr, nullptr));

    // The transcript's times read 00:00:00 on every run.
    setDepthClockMs(1719705600000);
    if (transcript && !shotFixtureLeftEmpty()) {
        transcript->append(chatLineHtml(QStringLiteral("Ask me about any panel, feature, or concept."), true));
        transcript->append(chatLineHtml(QStringLiteral("What is a footprint chart?"), false));
        transcript->append(chatLineHtml(
            QStringLiteral("A footprint shows the traded volume at each price inside a bar, bid versus ask, so you can "
                           "read who is leaning on the book."),
            true));
    }
    host.show();
    runEventPasses(kChatShotPasses);
    // One fixed pixel format, so the census reads the same layout whatever format the grab came
    // in.
    const QImage image = host.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const bool saved = !path.isEmpty() && image.save(path);
    // A light host is white by design: there the ink is counted against the host's own
    // colour, and whiteness says nothing.
    const bool light = isLightTheme();
    const ShotCensus census = shotCensus(image, light ? uiPalette().panelBackground.rgb() : kShotBackground);
    const ShotVerdict verdict = judgeShot(saved, census, kChatShotInkFloor, light ? kNeverWhite : kChatShotWhiteCeiling);
    const int status = reportShot("chatshot", verdict, census, image.size(), path, out);
    const QString shown = transcript ? transcript->toPlainText() : QString();
    // Text with two newlines counts as 3 lines, and empty text as 0. "footprint shows" occurs only
    // in the last appended line, since the question says "footprint chart", so "yes" means the
    // answer itself arrived.
    reportShotContent(path, {{QStringLiteral("lines"), QString::number(shown.count(QLatin1Char('\n')) + (shown.isEmpty() ? 0 : 1))},
                             {QStringLiteral("answer"), shown.contains(QLatin1String("footprint shows")) ? QStringLiteral("yes") : QStringLiteral("no")}},
                      out);
    return status;
}

} // namespace veltrane
