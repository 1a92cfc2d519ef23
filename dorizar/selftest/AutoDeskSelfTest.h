#pragma once

// The automated duza's rules driven through scripted days: defaults, session clock,
// resting entries, stops and targets, cut-offs and closes, re-arming, trade records with
// slippage and costs, the spoken sentence, the leash and the rules document. It drives the
// duza's trading model only (no window, no paper book, no timer), inside the harness
// sandbox on a throw-away settings store, so the user's autodesk.json is never read or written.

#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

struct AutoDuzaRules;

// Check lines and the summary go to `out`; a selector value holding a slash or a backslash
// names a file that receives the check lines too. Returns the failure count.
int autoDeskSelfTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);
// The same checks with `defaults` in place of the researched defaults: rules other than
// the ones the scripted days were worked out for fail the checks that read them.
int autoDeskSelfTest(QCoreApplication* app, const AutoDuzaRules& defaults, const QString& selectorValue,
                     std::FILE* out = stderr);

} // namespace veltrane
