/*
 * Opens a real menu whose labels are in the wrong language and checks what the popup translator
 * made of them. The translator acts on the menu opening, so labels and properties are set first,
 * then the menu pops up, events run, and the texts are read from the actions.
 */
#include "selftest/PopupI18nMode.h"

#include "selftest/CheckReporter.h"
#include "ui/PopupMenuTranslator.h"
#include "ui/Translate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace veltrane {

namespace {

constexpr int kPopupPasses = 5;

} // namespace

int runPopupI18nMode(QApplication* app, std::FILE* out)
{
    installPopupMenuTranslator(app);
    // The second install must change nothing: the checks below run with both calls made and expect
    // the result of one.
    installPopupMenuTranslator(app);
    const bool german = currentLanguage() == QLatin1String("de");

    // Each label starts in the language not in force, so only the translator can bring it back.
    QMenu menu;
    QAction* catalogue = menu.addAction(german ? QStringLiteral("Group rows") : QStringLiteral("Zeilen gruppieren"));
    QAction* shortcut = menu.addAction(german ? QStringLiteral("Columns\u2026\tCtrl+K")
                                              : QStringLiteral("Spalten\u2026\tCtrl+K"));
    QAction* price = menu.addAction(QStringLiteral("7412.25"));
    QAction* menuBarOwned = menu.addAction(QStringLiteral("Glattstellen"));
    // The property marks the action as handled elsewhere, so the translator must pass it by. The
    // check bites when English is in force: a translator that ignored the mark would then turn
    // Glattstellen into Flatten.
    menuBarOwned->setProperty("i18nEnglish", QStringLiteral("Flatten"));

    // popup() returns at once, where exec() would block the run until someone closed the menu.
    menu.popup(QPoint(10, 10));
    for (int pass = 0; pass < kPopupPasses; ++pass)
        QCoreApplication::processEvents();
    menu.hide();

    CheckReporter report(QStringLiteral("popupi18n"), out);
    report.check(catalogue->text() == (german ? QStringLiteral("Zeilen gruppieren") : QStringLiteral("Group rows")),
                 QStringLiteral("a catalogue label translates as the menu opens (got '%1')").arg(catalogue->text()));
    report.check(shortcut->text()
                     == (german ? QStringLiteral("Spalten\u2026\tCtrl+K") : QStringLiteral("Columns\u2026\tCtrl+K")),
                 QStringLiteral("the shortcut after the tab survives (got '%1')").arg(shortcut->text()));
    report.check(price->text() == QLatin1String("7412.25"), QStringLiteral("a price is not ours and is left alone"));
    report.check(menuBarOwned->text() == QLatin1String("Glattstellen"),
                 QStringLiteral("a menu-bar action is the menu-bar walk's"));
    std::fprintf(out, "popupi18n: %s (%d failure(s))\n", report.failures() == 0 ? "PASSED" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
