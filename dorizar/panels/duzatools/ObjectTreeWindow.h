// What is placed on the main chart: the drawings (stored levels) of its symbol and its
// studies. Drawings are muted, restyled and deleted through requests the chart forwards to
// the shell (which applies them with undo); studies are configured and removed on the chart.
#pragma once

#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltrane {

// The name of a drawing kind and its detail text, as the tree shows them.
QString drawingKindName(int32_t kind);
QString drawingDetailText(const LevelObject& level);
// The row text of a drawing: name, detail, then the note for every kind but NOTE.
QString drawingRowText(const LevelObject& level);

class ObjectTreeWindow : public QWidget {
    Q_OBJECT
public:
    // Row kinds in column 0's user role.
    enum RowKind { OtherRow = 0, DrawingRow = 1, StudyRow = 2 };

    explicit ObjectTreeWindow(QWidget* parent = nullptr);

    // The chart whose objects it lists (null allowed); a previous chart is let go.
    void bindChart(ChartCanvasV3* chart);

    QTreeWidget* tree() const { return tree_; }
    QTreeWidgetItem* drawingsRoot() const { return drawingsRoot_; }
    QTreeWidgetItem* studiesRoot() const { return studiesRoot_; }
    QLabel* summaryLabel() const { return summary_; }
    int drawingCount() const { return drawingCount_; }
    int studyCount() const { return studyCount_; }

    QPointer<ChartCanvasV3> boundChart;

public slots:
    void refreshAll();

signals:
    void levelEditRequested(const veltrane::LevelObject& obj);
    void levelDeleteRequested(qint64 id);
    void levelMuteToggleRequested(qint64 id, bool muted);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refreshDrawings();
    void refreshStudies();
    void refreshSummary();
    void pollStudies();
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void showDrawingMenu(qint64 id);
    void clearRows(QTreeWidgetItem* root);
    void addPlaceholder(QTreeWidgetItem* root, const QString& text);

    QTreeWidget* tree_ = nullptr;
    QTreeWidgetItem* drawingsRoot_ = nullptr;
    QTreeWidgetItem* studiesRoot_ = nullptr;
    QLabel* summary_ = nullptr;
    QByteArray studiesSnapshot_;
    int drawingCount_ = 0;
    int studyCount_ = 0;
    QTimer* poll_ = nullptr;
};

// The summary under the tree: the bound pane's drawings and studies, its symbol and the keys.
QString objectTreeSummaryText(int drawings, int studies, const QString& symbol);

} // namespace veltrane
