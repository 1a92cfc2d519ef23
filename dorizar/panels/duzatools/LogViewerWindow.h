// Follows the terminal's own log file while it grows: at most 500 lines on screen, coloured
// by level, filtered by a minimum severity and a search text. Files are read on a pool
// thread, only their last mebibyte at most, and the search field waits for a pause in typing.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace veltrane {

inline constexpr int kLogViewerMaxLines = 500;
// No read looks further back than this from the file's end.
inline constexpr int64_t kLogViewerTailBytes = 1024 * 1024;
inline constexpr int kLogViewerSearchPauseMs = 250;

// Severity index: 0 ALL, 1 INFO+, 2 WARN+, 3 ERR+; the search text is trimmed and compared
// without case.
bool logLinePasses(const QString& line, int severity, const QString& search);
// The colour of a line's level: "#EF4444" error or critical, "#FF6B35" warning, "#C8CCD2"
// info, "#80868F" anything else.
const char* logLineColour(const QString& line);

struct LogReadResult {
    bool opened = false;
    bool restarted = false; // the file was shorter than the start: read again from its start
    int64_t endPos = 0;     // where the next read starts
    QStringList lines;      // the newest passing lines, at most kLogViewerMaxLines
};

// Reads the lines of `path` from `from` to its end, or only its last kLogViewerTailBytes
// (from the first whole line there) when more was appended. Any thread.
LogReadResult readLogLines(const QString& path, int64_t from, int severity, const QString& search);

class LogViewerWindow : public QWidget {
    Q_OBJECT
public:
    // `logPath` empty: the logger's own file.
    explicit LogViewerWindow(QWidget* parent = nullptr, const QString& logPath = {});

    int shownLines() const { return count_; }
    int64_t readPosition() const { return readPos_; }
    QPlainTextEdit* view() const { return view_; }
    QLabel* countLabel() const { return countLabel_; }
    // True while a read is on the pool.
    bool reading() const { return reading_; }

public slots:
    void onTick();
    void onFilterChanged();
    void onClearBuffer();
    void onOpenInExplorer();

private:
    enum class ReadKind { InitialFill, Tail };
    // The search field's room for its prompt, and a minimum size that fits the top row.
    void fitTopRow(class QLayout& layout);
    void startRead(ReadKind kind);
    void applyRead(ReadKind kind, int filterGeneration, int clearGeneration, const LogReadResult& result);
    void appendColoured(const QStringList& lines);
    void showCount();

    QString path_;
    QComboBox* severity_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QTimer* tailTimer_ = nullptr;
    QTimer* searchPause_ = nullptr;
    int64_t readPos_ = 0;
    int count_ = 0;
    bool reading_ = false;
    // Bumped by a filter change and by a clear, so a read begun before either is not shown.
    int filterGeneration_ = 0;
    int clearGeneration_ = 0;
};

// The count of log lines the viewer holds while it follows the file.
QString logTailingText(int lines);

} // namespace veltrane
