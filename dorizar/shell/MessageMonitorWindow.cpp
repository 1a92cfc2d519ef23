#include "shell/MessageMonitorWindow.h"

#include <QDateTime>
#include <QDialog>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr qsizetype kReservedCharsPerEntry = 64;

} // namespace

QString messageMonitorText(const QList<MessageMonitorEntry>& entries)
{
    if (entries.isEmpty())
        return QString::fromUtf8(kMessageMonitorEmptyText);
    QString text;
    text.reserve(entries.size() * kReservedCharsPerEntry);
    for (const MessageMonitorEntry& entry : entries) {
        text += QDateTime::fromMSecsSinceEpoch(entry.timeMs).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
        text += QLatin1Char(' ');
        text += messageLevelTag(entry.level);
        text += QLatin1String("  ");
        text += entry.text;
        text += QLatin1Char('\n');
    }
    return text;
}

QDialog* openMessageMonitor(QWidget* parent)
{
    const QList<MessageMonitorEntry> snapshot = MessageMonitorLog::instance().entries();

    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromUtf8(kMessageMonitorTitle));
    dialog->resize(720, 460);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(10, 10, 10, 10);
    auto* view = new QPlainTextEdit(dialog);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(view);

    view->setPlainText(messageMonitorText(snapshot));
    // The newest line is the one the user came for.
    if (!snapshot.isEmpty())
        view->moveCursor(QTextCursor::End);

    dialog->show();
    return dialog;
}

} // namespace veltrane
