#pragma once

// VELTRANE_IMPORTTEST: the broker fill-export importer end to end against a folder of
// exports described by "expectations.json" (the value names the folder): the symbol
// normaliser's table, the synthetic import key, then per export the delimiter, preset,
// columns, fills and round trips, and three imports (first, repeated, overlapping) into a
// sandboxed journal whose database is checked last. VELTRANE_IMPORTTEST_V2DB first plants
// a version-2 journal so the imports run over its migration.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>

class QApplication;

namespace veltrane {

struct ImportedFill;

// The mismatches of one export's parsed fills against its expectation's "checks".
QStringList importFillCheckMismatches(const QList<ImportedFill>& fills, const QJsonObject& expectation);

// The failure count; 1 at once when the journal is not inside the sandbox, when the v2
// journal cannot be planted or when the expectations cannot be read. The kept lines go to
// "_results.txt" in the working folder.
int runImportTest(QApplication* app, const QString& fixtureFolder, std::FILE* out = stderr);

} // namespace veltrane
