#pragma once

// The first-run agreement: a modal dialog with the licence text and risk notice that must
// be accepted once per agreement version, carrying the first choice of crash uploads.

#include "services/CrashUploader.h"

#include <QString>

namespace veltrane {

inline constexpr int kAgreementVersion = 5;
inline constexpr char kAcceptedAgreementKey[] = "eula/acceptedVersion";
inline constexpr char kAgreementShotEnvVar[] = "VELTRANE_EULASHOT";
inline constexpr char kAgreementShotCheckedEnvVar[] = "VELTRANE_EULASHOT_CHECKED";

// Translation belongs to the interface kit, which sits above the services; start-up
// passes its `translate` in. Without one the texts are shown in English.
using AgreementTranslator = CrashTextTranslator;

// True when the agreement is accepted, now or earlier. Accepting stores the version and
// the crash opt-in; declining (also by closing the window) stores nothing and gives false.
// With VELTRANE_EULASHOT naming an image file the dialog is rendered into it without
// being shown, nothing is stored and the result is false. GUI thread only.
bool showFirstRunAgreement(AgreementTranslator translator = nullptr);

// The compiled-in agreement text as styled HTML.
QString renderLegalTextHtml();

// The same for a given text: paragraphs are runs of lines between empty lines.
QString renderLegalTextHtmlFrom(const QString& text);

} // namespace veltrane
