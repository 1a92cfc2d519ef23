#pragma once

// What a mode or reporter wrote to a C stream, for the harness's tests.

#include <QByteArray>

#include <cstdio>

namespace veltrane {

// Everything written to `file` so far.
inline QByteArray streamText(std::FILE* file)
{
    std::rewind(file);
    QByteArray bytes;
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, static_cast<qsizetype>(n));
    return bytes;
}

// A temporary stream that closes itself.
class CapturedStream {
public:
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() { std::fclose(file_); }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    std::FILE* file() const { return file_; }
    QByteArray text() const { return streamText(file_); }

private:
    std::FILE* file_;
};

} // namespace veltrane
