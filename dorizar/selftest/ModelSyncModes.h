#pragma once

// VELTRANE_ASRMODELSYNCTEST and VELTRANE_VOICEMODELSYNCTEST: the installers of the hosted
// recognition and voice models fed archives built in memory (a good model, an incomplete
// one, one with a climbing entry, a wrong digest), checked on disk and by their signals.

#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// Both run quiet in their own sandbox and empty the installer's hosted folder first. A
// selector value other than "1" names a report file. Each returns its failure count.
int runAsrModelSyncTestMode(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);
// `realZip` (VELTRANE_VOICEEXTRACT_ZIP) names a real model archive to install as well.
int runVoiceModelSyncTestMode(QCoreApplication* app, const QString& selectorValue, const QString& realZip,
                              std::FILE* out = stderr);

} // namespace veltrane
