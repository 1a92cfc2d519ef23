/*
 * Takes a polled answer whole or not at all: a refused one leaves the held tape as it was, a
 * readable one replaces it.
 */
#include "panels/ownership/FilingsTapePanel.h"

namespace veltrane {

namespace {

constexpr int kTapeTimeoutMs = 9000;
constexpr int kTapeRefreshMs = 600000;

} // namespace

FilingsTapePanel::FilingsTapePanel(EngineHandle* engine, const QString& path, FilingsReader reader, QWidget* parent)
    : PolledPanel(engine, {path, kTapeRefreshMs, PanelGeneration::Second,
                           FailureWording::Bare, Hidden::Polls, kTapeTimeoutMs},
                  parent),
      path_(path), reader_(reader)
{
    setMinimumSize(360, 290);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FilingsTapePanel::readAnswer(const QJsonObject& answer)
{
    std::optional<FilingsDocument> document = readFilingsDocument(answer, reader_);
    if (!document)
        return refuseAnswer(QString::fromLatin1(kFilingsBadJson));
    tape_ = std::move(*document);
    // A document without rows has already replaced the tape, counts and texts included, but
    // reports that there is nothing to show.
    return !tape_.rows.isEmpty();
}

} // namespace veltrane
