// The answers veltrane-llm-helper gives when no language model runs here: each is built
// only from what one GENERATE carries (the prompts and the grammar), never invented.
#pragma once

#include <QString>

namespace veltrane::llmhelper {

// Every worded answer starts with this, so nobody takes it for a model's reading.
inline constexpr char kBuiltinLead[] = "Built-in responder, no language model: ";

struct BuiltinReply {
    QString text;   // the output of the request, when ok
    QString error;  // the reason of an ERROR frame, when not ok
    bool ok = true;
};

// The output for one request. A non-empty grammar must be the assistant's tool-call
// grammar: the reply is one JSON object that it accepts, naming only tools and metrics
// the grammar lists.
BuiltinReply builtinReply(const QString& system, const QString& user, const QString& grammar);

// The pieces `text` streams in: every piece but the last ends just after a blank, and
// together they are `text`.
QStringList streamPieces(const QString& text);

} // namespace veltrane::llmhelper
