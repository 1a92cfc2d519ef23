// The local speech recognition as the shell reaches it. Until the recognition helper is
// built it starts nothing: it keeps its hot words and counts the requests to start.
#pragma once

#include <QObject>
#include <QStringList>

namespace veltrane {

class AsrEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Words the recognizer favours; appended words that are already there are skipped.
    void appendHotWords(const QStringList& words)
    {
        for (const QString& word : words) {
            if (!hotWords_.contains(word))
                hotWords_ << word;
        }
    }
    const QStringList& hotWords() const { return hotWords_; }

    // Starts the recognition helper when it is not running.
    void ensureHelper() { ++helperStarts_; }
    int helperStartRequests() const { return helperStarts_; }

private:
    QStringList hotWords_;
    int helperStarts_ = 0;
};

} // namespace veltrane
