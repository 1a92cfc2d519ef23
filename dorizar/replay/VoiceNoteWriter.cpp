/*
 * Streams float samples into a 16-bit WAVE file whose length is unknown until the end. Opening
 * writes a header with zero sizes, appending converts samples and counts the bytes written, and
 * finishing either patches the two size fields or deletes a note that is too short. The calls must
 * come in that order; appending or finishing without an open file does nothing. The byte count is
 * what ties the steps together.
 */
#include "replay/VoiceNoteWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace veltrane {

namespace {

constexpr qint64 kVoiceNoteMinDataBytes = 4800;  // 0.15 s at 16 kHz
constexpr int kVoiceNoteHeaderBytes = 44;
constexpr quint32 kVoiceNoteRate = 16000;

void voiceNotePutLe32(char* at, quint32 value)
{
    qToLittleEndian(value, at);
}

void voiceNotePutLe16(char* at, quint16 value)
{
    qToLittleEndian(value, at);
}

// The size fields at offsets 4 and 40 stay zero here until `finish` patches them, so a note cut
// off midway keeps zero sizes.
QByteArray voiceNoteHeader()
{
    QByteArray header(kVoiceNoteHeaderBytes, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    voiceNotePutLe32(h + 16, 16);
    voiceNotePutLe16(h + 20, 1);
    voiceNotePutLe16(h + 22, 1);
    voiceNotePutLe32(h + 24, kVoiceNoteRate);
    voiceNotePutLe32(h + 28, kVoiceNoteRate * 2);
    voiceNotePutLe16(h + 32, 2);
    voiceNotePutLe16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    return header;
}

qint16 voiceNoteSample(float value)
{
    // A NaN from the capture is silence, not a rail.
    if (std::isnan(value))
        return 0;
    // Scaling by 32767 keeps both ends within 16 bits: 1.0 gives 32767, -1.0 gives -32767, and 0.5
    // is cut to 16383.
    return qint16(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
}

bool patchVoiceNoteSize(QFile& file, qint64 offset, quint32 value)
{
    char bytes[4];
    voiceNotePutLe32(bytes, value);
    return file.seek(offset) && file.write(bytes, 4) == 4;
}

} // namespace

bool VoiceNoteWriter::open(const QString& path)
{
    if (file_.isOpen())
        return false;
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    dataBytes_ = 0;
    if (file_.write(voiceNoteHeader()) != kVoiceNoteHeaderBytes) {
        file_.close();
        file_.remove();
        return false;
    }
    return true;
}

void VoiceNoteWriter::appendSamples(const QByteArray& floatSamples)
{
    if (!file_.isOpen())
        return;
    const qsizetype count = floatSamples.size() / qsizetype(sizeof(float));
    if (count == 0)
        return;
    std::vector<qint16> pcm(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        float value;
        // Copied bytewise because a byte array does not promise float alignment.
        std::memcpy(&value, floatSamples.constData() + i * qsizetype(sizeof(float)), sizeof(float));
        pcm[size_t(i)] = qToLittleEndian(voiceNoteSample(value));
    }
    const qint64 written = file_.write(reinterpret_cast<const char*>(pcm.data()), qint64(pcm.size() * sizeof(qint16)));
    if (written > 0)
        dataBytes_ += written;
}

bool VoiceNoteWriter::finish()
{
    if (!file_.isOpen())
        return false;
    const qint64 bytes = dataBytes_;
    dataBytes_ = 0;
    if (bytes < kVoiceNoteMinDataBytes) {
        file_.close();
        file_.remove();
        return false;
    }
    // Past 4 GiB the sizes saturate; readers then read to the end of the file.
    const auto data = quint32(std::min<qint64>(bytes, 0xFFFFFFFFLL - 36));
    // The RIFF size counts everything after its own first 8 bytes, which is 36 header bytes plus
    // the data: one second holds 32000 data bytes and stores 32036 here.
    patchVoiceNoteSize(file_, 4, data + 36);
    patchVoiceNoteSize(file_, 40, data);
    file_.close();
    return true;
}

} // namespace veltrane
