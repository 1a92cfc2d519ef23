/*
 * Turns one account document into an owned engine record: the text is checked first, and a null
 * result throws, so the returned object holds a record.
 */
#include "engine/AccountV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kAccountV2Operation = "AccountV2Workspace::computeFromJson";
}

AccountV2Workspace AccountV2Workspace::computeFromJson(const QByteArray& accountJson)
{
    engine_call::requireText(kAccountV2Operation, accountJson, "account JSON");
    return AccountV2Workspace(
        engine_call::requireRecord(veltrane_account_v2_compute(accountJson.constData()), kAccountV2Operation));
}

} // namespace veltrane
