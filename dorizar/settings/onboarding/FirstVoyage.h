#pragma once

// The first voyage: the welcome chooser and the guided tour a new profile gets once. The
// chooser's own pages and the tour's cards come later; until then the chooser offers the
// duzas with a preview of the panels each opens, hands picks made through it to the
// callbacks, and closing it ends the tour.

#include "settings/onboarding/DuzaTileLabels.h"
#include "settings/onboarding/DuzaTilesPreview.h"
#include "ui/PendingPanel.h"

#include <QComboBox>
#include <QDialog>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace veltrane {

// A desk the welcome chooser offers.
struct WelcomeDesk {
    QString id;
    QString title;
};
// The desks the chooser offers, in menu order; the shell hands them over once it is built.
void setWelcomeDesks(QList<WelcomeDesk> desks);
const QList<WelcomeDesk>& welcomeDesks();

class WelcomeChooser : public QDialog {
public:
    using DuzaPicked = std::function<void(const QString& duzaId)>;
    using SymbolPicked = std::function<void(const QString& symbol)>;
    using ThemePicked = std::function<void(bool light)>;

    WelcomeChooser(QWidget* parent, DuzaPicked onDuza, SymbolPicked onSymbol, ThemePicked onTheme)
        : QDialog(parent), onDuza_(std::move(onDuza)), onSymbol_(std::move(onSymbol)), onTheme_(std::move(onTheme))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        // The screenshot harness finds the chooser by this name.
        setObjectName(QStringLiteral("welcomeChooser"));
        setWindowTitle(QStringLiteral("Welcome"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new PendingPanel(QStringLiteral("Welcome"), this));
        duzaPicker_ = new QComboBox(this);
        for (const WelcomeDesk& desk : welcomeDesks())
            duzaPicker_->addItem(desk.title, desk.id);
        layout->addWidget(duzaPicker_);
        duzaPreview_ = new DuzaTilesPreview(this);
        layout->addWidget(duzaPreview_);
        auto* open = new QPushButton(translate(QStringLiteral("OPEN MY DUZA")), this);
        layout->addWidget(open);
        connect(duzaPicker_, &QComboBox::currentIndexChanged, this, [this] { showDuzaPreview(); });
        connect(open, &QPushButton::clicked, this, [this] {
            pickDuza(duzaPicker_->currentData().toString());
            accept();
        });
        showDuzaPreview();
    }

    // Selects the duza and shows the panels it opens.
    void previewDuza(const QString& duzaId)
    {
        const int index = duzaPicker_->findData(duzaId);
        if (index >= 0)
            duzaPicker_->setCurrentIndex(index);
    }
    DuzaTilesPreview* duzaPreview() const { return duzaPreview_; }

    void pickDuza(const QString& duzaId) const
    {
        if (onDuza_)
            onDuza_(duzaId);
    }
    void pickSymbol(const QString& symbol) const
    {
        if (onSymbol_)
            onSymbol_(symbol);
    }
    void pickTheme(bool light) const
    {
        if (onTheme_)
            onTheme_(light);
    }

private:
    // Desks without tiles show no empty frame.
    void showDuzaPreview()
    {
        const QStringList captions = duzaTileLabels(duzaPicker_->currentData().toString());
        duzaPreview_->setCaptions(captions);
        duzaPreview_->setVisible(!captions.isEmpty());
    }

    QComboBox* duzaPicker_ = nullptr;
    DuzaTilesPreview* duzaPreview_ = nullptr;
    DuzaPicked onDuza_;
    SymbolPicked onSymbol_;
    ThemePicked onTheme_;
};

// How the tour acts on the terminal without knowing the shell. Any member may be empty;
// an empty one is skipped where it would be called.
struct VoyageHooks {
    std::function<QWidget*(const QString& key)> openPanel;
    std::function<void(const QString& line)> speak;
    std::function<QString()> currentSymbol;
    std::function<void()> showSymbolSwitcher;
    std::function<void(const QString& presetId)> applyPreset;
    std::function<void(const QString& symbol)> setSymbol;
    std::function<void(bool light)> applyTheme;
    // Whether the user is signed in to the maker's service.
    std::function<bool()> signedIn;
};

// True in quiet runs (headless, harness, screenshot and test modes); worked out once.
bool isHeadlessOrHarness();
// True when VELTRANE_FIRST_VOYAGE forces the tour; worked out once.
bool firstVoyageForced();

class FirstVoyage : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kVoyageMarkKey = "prefs/first_voyage_v1";
    static constexpr const char* kHasLaunchedBeforeKey = "prefs/has_launched_before";
    static constexpr const char* kExtrasAskedKey = "prefs/extras_asked";
    static constexpr int kStartPollMs = 2000;
    static constexpr int kStartPollTicks = 150;

    FirstVoyage(QMainWindow* window, VoyageHooks hooks, bool forced);

    // Decides whether the tour runs now; the new tour, or null. The hooks are taken over.
    static FirstVoyage* maybeStart(QMainWindow* window, VoyageHooks hooks);
    // Once per profile that predates the tour, offers the duza extras.
    static void maybeAskExtrasOnce(QWidget* window);
    // Whether that offer is still to be made, by what the profile holds.
    static bool extrasAskOwed(const QSettings& settings);

    const VoyageHooks& hooks() const { return hooks_; }
    bool isRunning() const { return running_; }
    // Opens the chooser, or ends the tour when there is no preset to apply.
    void begin();
    void finish();


    // Raises the chooser that is open; otherwise shows a new one over `parent`.
    static void promptWelcome(QWidget* parent, WelcomeChooser::DuzaPicked onDuza, WelcomeChooser::SymbolPicked onSymbol,
                              WelcomeChooser::ThemePicked onTheme)
    {
        QPointer<WelcomeChooser>& chooser = openChooserSlot();
        if (!chooser) {
            chooser = new WelcomeChooser(parent, std::move(onDuza), std::move(onSymbol), std::move(onTheme));
            chooser->show();
        }
        chooser->raise();
        chooser->activateWindow();
    }

    // The chooser open now; null when none is.
    static WelcomeChooser* openChooser() { return openChooserSlot(); }
    // The tour's own chooser; null when none is up.
    WelcomeChooser* tourChooser() const { return chooser_; }

private:
    static QPointer<WelcomeChooser>& openChooserSlot()
    {
        static QPointer<WelcomeChooser> chooser;
        return chooser;
    }
    void pollStart();

    QPointer<QMainWindow> window_;
    VoyageHooks hooks_;
    bool forced_ = false;
    bool running_ = false;
    QTimer startPoll_;
    int pollTicks_ = 0;
    QPointer<WelcomeChooser> chooser_;
};

} // namespace veltrane
