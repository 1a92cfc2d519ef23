#pragma once

// The stand-in content of a panel whose own window comes later: it keeps the panel's
// English title and says plainly that the panel is not built yet.

#include <QString>
#include <QWidget>

namespace veltrane {

class EngineHandle;

class PendingPanel : public QWidget {
    Q_OBJECT
public:
    explicit PendingPanel(const QString& englishTitle, QWidget* parent = nullptr);

    const QString& englishTitle() const { return englishTitle_; }
    // "<English title> — not built yet".
    QString pendingText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString englishTitle_;
};

// The stand-in of a backend data panel: it keeps what it was made for (engine, backend
// path, heading) and shows the heading as its title.
class PendingEndpointPanel : public PendingPanel {
    Q_OBJECT
public:
    PendingEndpointPanel(EngineHandle* engine, const QString& endpoint, const QString& bigTitle,
                         QWidget* parent = nullptr)
        : PendingPanel(bigTitle, parent), engine_(engine), endpoint_(endpoint)
    {
    }

    EngineHandle* engine() const { return engine_; }
    const QString& endpoint() const { return endpoint_; }
    const QString& bigTitle() const { return englishTitle(); }

private:
    EngineHandle* engine_;
    QString endpoint_;
};

} // namespace veltrane
