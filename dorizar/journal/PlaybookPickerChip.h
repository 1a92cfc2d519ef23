// The trade's playbook setup link in the journal's detail pane: a tag chip in the node's
// colour when linked, a dashed placeholder when not. A left click on an enabled chip opens
// the modal link dialog; a new or cleared link is announced, never stored here.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

class QDialog;

namespace veltrane {

class PlaybookPickerChip : public QWidget {
    Q_OBJECT
public:
    explicit PlaybookPickerChip(QWidget* parent = nullptr);

    void setLink(qint64 snapshotId, int nodeId, const QString& label, int colorIndex);
    void clearLink() { setLink(-1, 0, QString(), -1); }
    bool isLinked() const { return snapshotId != -1 && nodeId != 0; }

    QSize sizeHint() const override { return {160, 26}; }

    qint64 snapshotId = -1;
    int nodeId = 0;
    QString label;
    int colorIndex = -1;

signals:
    void playbookChanged(qlonglong snapshotId, int nodeId, const QString& label, int colorIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // False when the chip was destroyed while the dialog ran.
    bool runLinkDialog();
};

} // namespace veltrane
