// The feed half of a filings tape: one path polled at once and every ten minutes whether
// shown or not, read by one reader into the tape's last good document. The activist stakes
// panel and the catalog's filings tapes differ only in their path, reader and texts.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/ownership/FilingsTape.h"

namespace veltrane {

class EngineHandle;

class FilingsTapePanel : public PolledPanel {
    Q_OBJECT
public:
    FilingsTapePanel(EngineHandle* engine, const QString& path, FilingsReader reader, QWidget* parent);

    const QString& path() const { return path_; }
    const FilingsDocument& tape() const { return tape_; }
    const QList<FilingRow>& rows() const { return tape_.rows; }
    int newCount() const { return tape_.newCount; }
    const QString& status() const { return frame_.status; }
    const QString& lastError() const { return frame_.errorText; }
    qint64 lastOkMs() const { return frame_.lastOkMs; }
    bool hasData() const { return frame_.hasData; }

private:
    bool readAnswer(const QJsonObject& answer) override;

    QString path_;
    FilingsReader reader_;
    FilingsDocument tape_;
};

} // namespace veltrane
