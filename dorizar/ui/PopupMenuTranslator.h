#pragma once

// Menus and dialogs built before a language change, or filled after the menu bar was
// translated, are brought into the language in force at the moment they are shown.

#include <QObject>

namespace veltrane {

inline constexpr char kPopupTranslatorProperty[] = "i18nPopupTranslator";

// Stateless; owned by the object it filters.
class PopupMenuTranslator : public QObject {
public:
    using QObject::QObject;

    // Menus in every language (so one built in another language turns back to English);
    // dialogs only when the language in force is not English. Never consumes the event.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Once per target (its `i18nPopupTranslator` property); on the application it sees the Show
// events of every object of the process.
void installPopupMenuTranslator(QObject* target);

} // namespace veltrane
