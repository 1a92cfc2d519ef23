#pragma once

// The stand-in content of a panel whose own window comes later: it keeps the panel's
// English title and says plainly, in the language shown, that the panel is not built yet.

#include <QString>
#include <QWidget>

namespace veltrane {

class PendingPanel : public QWidget {
    Q_OBJECT
public:
    explicit PendingPanel(const QString& englishTitle, QWidget* parent = nullptr);

    const QString& englishTitle() const { return englishTitle_; }
    // "<title> — not built yet", in the language shown.
    QString pendingText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString englishTitle_;
};

} // namespace veltrane
