/*
 * Lets the user ask a Rithmic session for historical bars and shows the progress. The constructor
 * builds the widgets and then connects the session's three history signals to handlers that write
 * to the log and the status line. onRequestBars checks the input, resets the bar counter and hands
 * a JSON request to the session. Its return value says only whether the request was taken; the
 * bars, the completion and errors arrive later through the signals. The counter is shared by the
 * request and the handlers, and the bars themselves are not stored.
 */
#include "brokers/BackfillWindow.h"

#include "brokers/RithmicSession.h"
#include "services/Logger.h"
#include "ui/ApplicationStyle.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kBackfillTitle[] = "HISTORICAL BAR BACKFILL";
constexpr char kBackfillSectionTitle[] = "Request Historical Bars";
constexpr char kBackfillStreamTitle[] = "Stream";
constexpr char kSymbolPlaceholder[] = "e.g. ESM6";
constexpr char kDefaultExchange[] = "CME";
// These words are both the labels in the combo box and the values sent as "bar_type", so rewording
// one changes the request.
constexpr const char* kBarTypes[] = {"minute", "second", "daily", "weekly"};
constexpr char kStatusIdle[] = "—";
constexpr char kStatusStyle[] = "color:#a0a5aa;font-size:10px;letter-spacing:0.1em;";
constexpr char kEventLogPlaceholder[] = "History bar / complete / error events stream here after Request Bars.";
constexpr char kNoSessionText[] = "No broker session configured";
constexpr char kSymbolRequiredText[] = "Symbol is required";
constexpr char kRequestedText[] = "Requested — awaiting bars";
constexpr char kRequestFailedText[] = "Request failed: %1";
constexpr char kReceivingText[] = "Receiving — %1 bars";
constexpr char kCompleteText[] = "Complete — %1 bars";
constexpr char kRequestErrorText[] = "Request error";
// Once the log holds this many blocks, the text widget discards the oldest ones, which bounds
// memory during long runs.
constexpr int kEventLogMaxBlocks = 500;
// The first few bars and then every fiftieth are logged; the status line counts them all.
constexpr int kLoggedLeadingBars = 5;
constexpr int kLoggedBarStride = 50;

// The compact form has no line breaks, so each event takes a single line in the log.
QString backfillCompactJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

BackfillWindow::BackfillWindow(RithmicSession* session, QWidget* parent)
    : QDialog(parent), session_(session)
{
    setWindowTitle(translateUtf8(kBackfillTitle));
    setMinimumSize(480, 420);
    setModal(true);
    setStyleSheet(dialogStyleSheet());
    // The widgets must exist before the signals are connected, since the handlers write to the log
    // and the status label without checking them.
    buildLayout();
    if (!session)
        return;
    // Passing this window as the context object makes Qt drop the connection when either side is
    // destroyed, so the lambda cannot run on a dead window.
    connect(session, &RithmicSession::historyBarReceived, this, [this] { onHistoryBar(); });
    connect(session, &RithmicSession::historyCompleteReceived, this,
            [this](const QJsonObject& payload) { onHistoryComplete(payload); });
    connect(session, &RithmicSession::historyErrorReceived, this,
            [this](const QJsonObject& payload) { onHistoryError(payload); });
}

void BackfillWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(makeCapsLabel(QString::fromLatin1(kBackfillSectionTitle)));

    symbolEdit = new QLineEdit(this);
    symbolEdit->setPlaceholderText(translateUtf8(kSymbolPlaceholder));
    layout->addWidget(makeFormRow(QStringLiteral("Symbol"), symbolEdit));
    exchangeEdit = new QLineEdit(QString::fromLatin1(kDefaultExchange), this);
    layout->addWidget(makeFormRow(QStringLiteral("Exchange"), exchangeEdit));
    barTypeCombo = new QComboBox(this);
    for (const char* type : kBarTypes)
        barTypeCombo->addItem(QString::fromLatin1(type));
    layout->addWidget(makeFormRow(QStringLiteral("Bar Type"), barTypeCombo));
    periodSpin = new QSpinBox(this);
    // The spin boxes enforce the limits, so onRequestBars sends period and count without checking
    // them again.
    periodSpin->setRange(1, 1440);
    periodSpin->setValue(1);
    layout->addWidget(makeFormRow(QStringLiteral("Period"), periodSpin));
    countSpin = new QSpinBox(this);
    countSpin->setRange(1, 50000);
    countSpin->setValue(500);
    countSpin->setSingleStep(100);
    layout->addWidget(makeFormRow(QStringLiteral("Bar Count"), countSpin));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    QPushButton* request = makeBracketButton(QStringLiteral("Request Bars"), true);
    connect(request, &QPushButton::clicked, this, &BackfillWindow::onRequestBars);
    buttons->addWidget(request);
    QPushButton* close = makeBracketButton(QStringLiteral("Close"));
    // Closing only ends the dialog; it does not cancel a request already handed to the session.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    statusLabel = new QLabel(QString::fromUtf8(kStatusIdle), this);
    statusLabel->setStyleSheet(QString::fromLatin1(kStatusStyle));
    layout->addWidget(statusLabel);
    layout->addWidget(makeCapsLabel(QString::fromLatin1(kBackfillStreamTitle)));
    eventLog = new QPlainTextEdit(this);
    eventLog->setReadOnly(true);
    eventLog->setMaximumBlockCount(kEventLogMaxBlocks);
    eventLog->setPlaceholderText(translateUtf8(kEventLogPlaceholder));
    // The stretch factor gives the log the spare height when the dialog grows.
    layout->addWidget(eventLog, 1);
}

void BackfillWindow::onRequestBars()
{
    // The guarded pointer turns null when the session is destroyed, so this covers both a window
    // opened without a session and one that outlived it.
    if (!session_) {
        statusLabel->setText(translateUtf8(kNoSessionText));
        return;
    }
    // Typing " esm6 " sends "ESM6". Input of spaces alone counts as empty and stops here, before
    // the counter or the log is touched.
    const QString symbol = symbolEdit->text().trimmed().toUpper();
    if (symbol.isEmpty()) {
        statusLabel->setText(translateUtf8(kSymbolRequiredText));
        return;
    }
    const QString exchange = exchangeEdit->text().trimmed().toUpper();
    QJsonObject request;
    request.insert(QStringLiteral("symbol"), symbol);
    request.insert(QStringLiteral("exchange"), exchange.isEmpty() ? QString::fromLatin1(kDefaultExchange) : exchange);
    request.insert(QStringLiteral("bar_type"), barTypeCombo->currentText());
    request.insert(QStringLiteral("bar_type_period"), periodSpin->value());
    request.insert(QStringLiteral("count"), countSpin->value());
    // Reset before the call, so that a bar delivered while the session is still handling the
    // request is already counted from one.
    barCount = 0;
    if (session_->historyRequestBars(request)) {
        eventLog->appendPlainText(QStringLiteral("REQUEST — %1").arg(backfillCompactJson(request)));
        statusLabel->setText(translateUtf8(kRequestedText));
        return;
    }
    // The refusal reason is read straight after the failed call, before later session activity
    // could replace it, and goes to the log, the status line and the application log alike.
    const QString reason = session_->lastError();
    eventLog->appendPlainText(QStringLiteral("REQUEST FAILED — %1").arg(reason));
    statusLabel->setText(translateUtf8(kRequestFailedText).arg(reason));
    logFormat(LogLevel::Warn, "BackfillWindow historyRequestBars failed -- {}", reason.toStdString());
}

// With 500 bars the log gets numbers 1 to 5 and then 50, 100 and so on up to 500, fifteen lines in
// all, while the status line is refreshed on every bar.
void BackfillWindow::onHistoryBar()
{
    ++barCount;
    if (barCount <= kLoggedLeadingBars || barCount % kLoggedBarStride == 0)
        eventLog->appendPlainText(QStringLiteral("bar #%1").arg(barCount));
    statusLabel->setText(translateUtf8(kReceivingText).arg(barCount));
}

void BackfillWindow::onHistoryComplete(const QJsonObject& payload)
{
    // Both values go into one arg call, which fills the placeholders in a single pass. Chained
    // calls would also replace a "%2" that happened to stand inside the payload text.
    eventLog->appendPlainText(
        QStringLiteral("COMPLETE — %1 (%2 bars total)").arg(backfillCompactJson(payload), QString::number(barCount)));
    statusLabel->setText(translateUtf8(kCompleteText).arg(barCount));
}

// The counter keeps its value here; the next request resets it. A bar arriving after the error
// puts the "Receiving" text back on the status line.
void BackfillWindow::onHistoryError(const QJsonObject& payload)
{
    eventLog->appendPlainText(QStringLiteral("ERROR — %1").arg(backfillCompactJson(payload)));
    statusLabel->setText(translateUtf8(kRequestErrorText));
}

} // namespace veltrane
