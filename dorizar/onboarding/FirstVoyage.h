#pragma once

// The welcome chooser of the first voyage. The chooser's own pages come later; until then
// it offers the duzas with a preview of the panels each opens, and hands picks made
// through it to the callbacks.

#include "onboarding/DuzaTilesPreview.h"
#include "shell/DuzaTileLabels.h"
#include "shell/WorkspacePresets.h"
#include "ui/PendingPanel.h"

#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace veltrane {

class WelcomeChooser : public QDialog {
public:
    using DuzaPicked = std::function<void(const QString& duzaId)>;
    using SymbolPicked = std::function<void(const QString& symbol)>;
    using ThemePicked = std::function<void(bool light)>;

    WelcomeChooser(QWidget* parent, DuzaPicked onDuza, SymbolPicked onSymbol, ThemePicked onTheme)
        : QDialog(parent), onDuza_(std::move(onDuza)), onSymbol_(std::move(onSymbol)), onTheme_(std::move(onTheme))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Welcome"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new PendingPanel(QStringLiteral("Welcome"), this));
        duzaPicker_ = new QComboBox(this);
        for (const WorkspacePresetInfo& desk : openingPresetCatalog())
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
    void showDuzaPreview() { duzaPreview_->setCaptions(duzaTileLabels(duzaPicker_->currentData().toString())); }

    QComboBox* duzaPicker_ = nullptr;
    DuzaTilesPreview* duzaPreview_ = nullptr;
    DuzaPicked onDuza_;
    SymbolPicked onSymbol_;
    ThemePicked onTheme_;
};

class FirstVoyage {
public:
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

private:
    static QPointer<WelcomeChooser>& openChooserSlot()
    {
        static QPointer<WelcomeChooser> chooser;
        return chooser;
    }
};

} // namespace veltrane
