// The interface language picked at run time: the caption in the menu bar's corner, its
// menu, and bringing what is on screen into the new language from the English kept on it.
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuHelpers.h"

#include "voice/VoicePacks.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "voice/SquawkEngine.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace veltrane {

namespace {

constexpr char kLanguageButtonTip[] =
    "Language. Panels, menus and the chrome are translated; tickers, exchange codes and column headings stay as "
    "they are — nobody translates 'bid'.";
constexpr char kLanguageCaptionArrow[] = " ▾";
constexpr char kFallbackLanguageCaption[] = "EN ▾";
constexpr char kLanguageChangedCallout[] = "English it is. I will speak it from here.";
constexpr char kLanguageDockEnglishProperty[] = "i18nEnglish";
// What `dockTitleWithSymbol` puts between a title and its symbol.
constexpr char16_t kLanguageDockSymbolSeparator[] = u" \u00B7 ";

// The title part of a dock changes language; a symbol shown after it stays.
QString languageDockTitle(const QString& english, const QString& shown)
{
    const QString title = translate(english);
    const QString separator = QString::fromUtf16(kLanguageDockSymbolSeparator);
    if (english.contains(separator))
        return title;
    const qsizetype at = shown.indexOf(separator);
    return at < 0 ? title : title + shown.mid(at);
}

// Painted panels translate while painting: a repaint is all they need.
void repaintForLanguage(QWidget* root)
{
    root->update();
    const QList<QWidget*> descendants = root->findChildren<QWidget*>();
    for (QWidget* widget : descendants)
        widget->update();
}

} // namespace

QWidget* ensureMenuBarCorner(MainShellWindow* win)
{
    auto* bar = qobject_cast<QMenuBar*>(win->menuWidget());
    if (!bar)
        return nullptr;
    QWidget* corner = bar->cornerWidget(Qt::TopRightCorner);
    if (!corner) {
        corner = new QWidget(bar);
        bar->setCornerWidget(corner, Qt::TopRightCorner);
    }
    if (!corner->layout()) {
        auto* row = new QHBoxLayout(corner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
    }
    return corner;
}

void installLanguageButton(MainShellWindow* win)
{
    QWidget* corner = ensureMenuBarCorner(win);
    if (!corner || win->languageLabel)
        return;
    win->languageLabel = new QLabel(corner);
    win->languageLabel->setObjectName(QStringLiteral("languageButton"));
    win->languageLabel->setContentsMargins(10, 0, 4, 0);
    win->languageLabel->setCursor(Qt::PointingHandCursor);
    win->languageLabel->setToolTip(QString::fromUtf8(kLanguageButtonTip));
    win->languageLabel->installEventFilter(win);
    // Left of the theme caption, whichever of the two was made first.
    if (auto* row = qobject_cast<QBoxLayout*>(corner->layout()))
        row->insertWidget(0, win->languageLabel);
    else
        corner->layout()->addWidget(win->languageLabel);
    win->updateLanguageButton();
}

void MainShellWindow::updateLanguageButton()
{
    if (!languageLabel)
        return;
    const QString code = currentLanguage();
    for (const SupportedLanguage& language : supportedLanguages()) {
        if (code == QLatin1String(language.code)) {
            languageLabel->setText(QString::fromUtf8(language.label) + QString::fromUtf8(kLanguageCaptionArrow));
            return;
        }
    }
    languageLabel->setText(QString::fromUtf8(kFallbackLanguageCaption));
}

void MainShellWindow::showLanguageMenu()
{
    if (!languageLabel)
        return;
    QMenu menu(this);
    const QString current = currentLanguage();
    for (const SupportedLanguage& language : supportedLanguages()) {
        QAction* action = menu.addAction(QString::fromUtf8(language.label));
        // Each language is named in its own tongue, whatever language is in force.
        action->setProperty(i18nprop::kDynamic, true);
        action->setCheckable(true);
        const QString code = QString::fromLatin1(language.code);
        action->setChecked(code == current);
        connect(action, &QAction::triggered, this, [this, code] { onLanguageChosen(this, code); });
    }
    menu.exec(languageLabel->mapToGlobal(QPoint(0, languageLabel->height())));
}

void onLanguageChosen(MainShellWindow* win, const QString& code)
{
    if (code == currentLanguage())
        return;
    setLanguage(code);
    // An unsupported code is not taken; nothing changed, so nothing is walked or said.
    if (code != currentLanguage())
        return;
    voicepacks::Manager::instance().ensurePack(code);
    win->updateLanguageButton();
    win->updateThemeToggleCaption();
    win->retranslateAll();
    // Labels and buttons of the open windows follow now rather than at the next new dock.
    QTimer::singleShot(0, win, [win] { win->retranslateTopLevels(); });
    SquawkEngine::instance().announceSessionMark(QString::fromUtf8(kLanguageChangedCallout));
}

void MainShellWindow::retranslateAll()
{
    retranslateMenus();
    if (dockManager) {
        const auto docks = dockManager->dockWidgetsMap();
        for (ads::CDockWidget* dock : docks) {
            const QVariant english = dock->property(kLanguageDockEnglishProperty);
            if (english.isValid())
                dock->setWindowTitle(languageDockTitle(english.toString(), dock->windowTitle()));
        }
    }
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops)
        repaintForLanguage(top);
}

} // namespace veltrane
