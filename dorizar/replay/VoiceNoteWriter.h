// A film note: 16 kHz mono float samples written as a 16-bit PCM WAVE file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace veltrane {

class VoiceNoteWriter {
public:
    // False while a note is open, or when the file or its header cannot be written.
    bool open(const QString& path);
    // 32-bit float samples; a trailing partial float is ignored.
    void appendSamples(const QByteArray& floatSamples);
    // True when the note is kept; one shorter than 0.15 s is deleted.
    bool finish();

    bool isOpen() const { return file_.isOpen(); }
    QString fileName() const { return file_.fileName(); }
    qint64 dataBytes() const { return dataBytes_; }

private:
    QFile file_;
    qint64 dataBytes_ = 0;
};

} // namespace veltrane
