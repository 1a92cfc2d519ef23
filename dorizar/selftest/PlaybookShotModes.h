#pragma once

// VELTRANE_PLAYBOOKEDGESHOT: trades linked to playbook setups keep their cached label and
// colour through a rename and a delete of the playbook, the links survive a reload, and
// per-setup statistics group them; then the journal's setup view is saved.
// VELTRANE_PLAYBOOKSHOT: the playbook editor, fitted to its document, saved.
// Both take the picture's path as their value and run in a harness sandbox.

#include <cstdio>

class QApplication;
class QString;

namespace veltrane {

// The failure count; 1 at once when the journal could not be kept inside the sandbox.
int runPlaybookEdgeShot(QApplication* app, const QString& path, std::FILE* out = stderr);
// 0 whatever the save did (its line says).
int runPlaybookShot(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
