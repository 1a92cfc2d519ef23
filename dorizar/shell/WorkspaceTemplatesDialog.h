#pragma once

// The five role-based workspace templates, each with a sketch of the layout it last
// produced on this machine. Choosing one hands it to the callback; templates only add
// panels, they never close any.

#include <QDialog>

#include <functional>

class QListWidget;

namespace veltrane {

class WorkspaceTemplatesDialog : public QDialog {
    Q_OBJECT
public:
    enum Template : int { Scalper = 0, SwingTrader = 1, OptionsTrader = 2, MacroResearch = 3, Quant = 4 };
    static constexpr int kTemplateCount = 5;

    using ApplyCallback = std::function<void(Template)>;

    WorkspaceTemplatesDialog(ApplyCallback apply, QWidget* parent = nullptr);
    ~WorkspaceTemplatesDialog() override;

    // The settings id a template's sketch is stored under; empty outside 0..4.
    static QString wireframeId(int value);

    QListWidget* templateList() const { return list_; }

private:
    void applyCurrent();

    QListWidget* list_ = nullptr;
    ApplyCallback apply_;
};

} // namespace veltrane
