#include "engine/AccountV2Workspace.h"

namespace veltrane {

namespace {
constexpr const char* kOperation = "AccountV2Workspace::computeFromJson";
}

AccountV2Workspace AccountV2Workspace::computeFromJson(const QByteArray& accountJson)
{
    engine_call::requireText(kOperation, accountJson, "account JSON");
    return AccountV2Workspace(
        engine_call::requireRecord(veltrane_account_v2_compute(accountJson.constData()), kOperation));
}

} // namespace veltrane
