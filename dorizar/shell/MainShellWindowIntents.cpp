// What a typed or spoken request can ask of the shell before it reaches the assistant:
// a chart, a forecast board or a duza.
#include "shell/MainShellWindow.h"

#include "voice/VoiceAssistant.h"

#include <QLineEdit>
#include <QSettings>

namespace veltrane {

namespace {

constexpr auto kAnswerSpeakKey = "voice/chat_speak";
constexpr auto kAnswerNoAssistantText = "voice assistant unavailable";

} // namespace

bool MainShellWindow::openChartFromPhrase(const QString& /*text*/, QString* /*reply*/)
{
    return false;
}

bool MainShellWindow::runDuzaOrForecastIntent(const QString& /*text*/, QString* /*reply*/)
{
    return false;
}

void MainShellWindow::answerChatQuestion()
{
    if (!chatInput)
        return;
    const QString question = chatInput->text().trimmed();
    if (question.isEmpty())
        return;
    chatInput->clear();
    appendChatTranscriptLine(false, question);
    if (handleJournalDictation(question, false))
        return;
    const QString lowered = question.toLower();
    if (lowered.startsWith(QLatin1String("open ")) || lowered.startsWith(QLatin1String("show "))) {
        const QString key = panelKeyForPhrase(question);
        if (!key.isEmpty() && openPanelByKey(key)) {
            appendChatTranscriptLine(true, QStringLiteral("Opened that panel."));
            return;
        }
    }
    chatTurnPending = true;
    beginPendingReply();
    if (!voiceAssistant) {
        onAssistantError(QString::fromLatin1(kAnswerNoAssistantText));
        return;
    }
    voiceAssistant->beginTurn(question, QSettings().value(QLatin1String(kAnswerSpeakKey), false).toBool());
}

} // namespace veltrane
