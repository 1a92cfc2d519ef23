/*
 * Holds one editor callback for the whole process in a function-local static; until
 * setConditionalAlertEditor has stored a callable one, editConditionalAlert returns nullopt, the
 * same answer as a cancelled edit.
 */
#include "alerts/ConditionalAlertEditor.h"

namespace veltrane {
namespace {

ConditionalAlertEditor& installedConditionalAlertEditor()
{
    static ConditionalAlertEditor editor;
    return editor;
}

} // namespace

void setConditionalAlertEditor(ConditionalAlertEditor editor)
{
    installedConditionalAlertEditor() = std::move(editor);
}

std::optional<AlertEntry> editConditionalAlert(QWidget* parent, const AlertEntry* editing)
{
    const ConditionalAlertEditor& editor = installedConditionalAlertEditor();
    return editor ? editor(parent, editing) : std::nullopt;
}

} // namespace veltrane
