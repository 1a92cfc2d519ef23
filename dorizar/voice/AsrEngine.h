// The local speech recognition as the shell reaches it. Until the recognition helper is
// built it starts nothing: it keeps its hot words, counts the requests to start and
// reports itself unavailable, so every turn falls back to the grammar recognizer.
#pragma once

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <QByteArray>

namespace veltrane {

class AsrEngine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr const char* kHelperName = "veltrane-asr-helper";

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

    // Whether local recognition can run; the reason when it cannot.
    static QString helperPath()
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelperName);
    }
    static bool isAvailable(QString* reason)
    {
        if (qgetenv("QT_QPA_PLATFORM").toLower().contains("offscreen")) {
            if (reason)
                *reason = QStringLiteral("headless/harness run — ASR helper never spawned");
            return false;
        }
        if (!QFileInfo(helperPath()).isExecutable()) {
            if (reason)
                *reason = QStringLiteral("ASR helper not found at %1").arg(helperPath());
            return false;
        }
        if (reason)
            *reason = QStringLiteral("ASR model not found (it syncs at startup; set voice/asr_model_dir)");
        return false;
    }
    // The installed recognition model's folder; empty while none is installed.
    QString modelDir() const { return {}; }

    // One utterance at a time; partials and the final text carry its id.
    bool beginUtterance()
    {
        if (!isAvailable(nullptr))
            return false;
        ++utteranceId_;
        return true;
    }
    Q_INVOKABLE void endUtterance() {}
    int currentUtteranceId() const { return utteranceId_; }

public slots:
    void pushPcm(const QByteArray& floatPcm) { pcmSamples_ += floatPcm.size() / qsizetype(sizeof(float)); }

public:
    qint64 pcmSamplesReceived() const { return pcmSamples_; }

signals:
    void partialTranscript(const QString& text);
    void finalTranscript(const QString& text);
    void failed(const QString& reason);

private:
    QStringList hotWords_;
    int helperStarts_ = 0;
    int utteranceId_ = 0;
    qint64 pcmSamples_ = 0;
};

} // namespace veltrane
