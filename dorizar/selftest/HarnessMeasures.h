#pragma once

// What the timing, memory and picture modes measure with, and the comparers that list
// mismatches for a mode's report.

#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

class QTabWidget;
class QWidget;

namespace veltrane {

// The red channel of the pixel at (10, 10), or the nearest pixel of a smaller image.
int redChannelAt10(const QImage& image);

// The widget and its children over an opaque rgb(10, 10, 12), without its window
// background, as premultiplied ARGB.
QImage renderWidgetToImage(QWidget* widget);

// The form rows, over every page of `tabs`, whose label widget is visible on its page.
int visibleFormRows(QTabWidget* tabs);

// The element at round((n - 1) q) of an ascending list, clamped; 0 for an empty list.
double percentileOfSorted(const std::vector<double>& sorted, double q);

// The mean of the last third over the mean of the first third (its first sample left
// out); 1 for fewer than 4 samples or an early mean that is not above 0.
double driftRatio(const std::vector<double>& series);

// From now on the allocator gives memory back as it is freed, and gives back what it holds
// freed: what is freed before a measure's base is no longer the process's.
void giveFreedMemoryBackAtOnce();
// The process's anonymous memory in KiB, swapped out or not (the Anonymous and Swap lines of
// /proc/self/smaps_rollup); 0 when it cannot be read. A mode treats 0 as "memory not
// measurable", a failure. Pages of the program's files are left out: the kernel drops and
// reloads them as the machine's other work asks, and no leak lives in them.
qint64 processAnonymousKb();
// The same sum over a smaps_rollup text; 0 when it holds no Anonymous line.
qint64 anonymousKbFromSmapsRollup(const QByteArray& text);

// The memory soak's stage verdict: with a leak expected it holds when the anonymous memory
// grew by more than 16384 KB, without one when it grew by at most that. Appends
// "PASS|FAIL <label>: base=…KB end=…KB grow=…KB (want LEAK-DETECTED|no-leak)" to `lines`;
// a base of 0 measured nothing and fails as "FAIL <label>: memory not measurable".
inline constexpr qint64 kLeakSoakAllowedGrowKb = 16384;
bool leakSoakCheck(QStringList& lines, int& failures, const QString& label, qint64 baseKb, qint64 endKb,
                   bool leakExpected);

// Writes `stage` and a line feed to `report` and flushes; nothing without a report.
void stageMarker(std::FILE* report, const char* stage);

// Comparers: each adds a line to `mismatches` only when the values differ.
void expectEqual(QStringList& mismatches, const QString& label, qint64 got, qint64 want);
// "[index].key: got … want …"; a key the expected record lacks is not compared.
void expectRecordText(QStringList& mismatches, const QJsonObject& expected, int index, const QString& key,
                      const QString& got);
void expectRecordNumber(QStringList& mismatches, const QJsonObject& expected, int index, const QString& key,
                        double got);

} // namespace veltrane
