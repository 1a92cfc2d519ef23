// The assistant's tool vocabulary: the eleven tools the router chooses from, the metric
// names, the tool list its system prompt embeds and the GBNF grammar that binds its reply
// to one JSON tool call.
#pragma once

#include <QString>
#include <QStringList>

namespace veltrane {

// The eleven tool names in catalogue order.
const QStringList& assistantToolNames();
// The ten metric names in order.
const QStringList& assistantMetricNames();
QString assistantMetricNamesText();
// Exactly one of the eleven tool names, case included.
bool isAssistantTool(const QString& text);
// One line "- name: description" per tool, the metric names filled in.
QString assistantToolCatalog();
inline QString routerToolList() { return assistantToolCatalog(); }
// The grammar text (rules root, toolname, metric, sym, ws), built once and kept.
const QString& assistantToolGrammar();

} // namespace veltrane
