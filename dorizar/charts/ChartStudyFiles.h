// A chart's studies as files: the compact array saved with the workspace
// ([{"type", "pane", "vis", "pw", "inputs"}, ...] in list order) and the study template a
// trader exports and imports, which wraps that array with its format, version, symbol and
// timeframe.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace veltrane {

class ChartStudyList;

// Every entry with a study instance; "[]" without any.
QByteArray chartStudiesJson(const ChartStudyList& list);
// Appends the array's studies to the list; bindings between them are renumbered to their
// new places. False, with the list unchanged, when the bytes are no array.
bool restoreChartStudies(ChartStudyList& list, const QByteArray& json);
// Empty when the list has no studies to write.
QByteArray chartStudyTemplate(const ChartStudyList& list, const QString& symbol, const QString& timeframe);
// The template's studies array, for restoreChartStudies; nothing, with `error` filled (a
// sentence for the user), when the bytes are not a template this build reads.
std::optional<QByteArray> readChartStudyTemplate(const QByteArray& bytes, QString& error);

} // namespace veltrane
