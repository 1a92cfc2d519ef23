#pragma once

// Menus shown after the menu bar was translated: their late entries (those without a
// stored English text) are translated the first time their menu opens; dialogs are
// retranslated when shown in a language other than English.

#include <QObject>

namespace veltrane {

inline constexpr char kPopupTranslatorProperty[] = "i18nPopupTranslator";

class PopupMenuTranslator : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Once per target (its `i18nPopupTranslator` property), a translator owned by the target.
void installPopupMenuTranslator(QObject* target);

} // namespace veltrane
