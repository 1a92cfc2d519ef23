#pragma once

#include "engine/EngineCall.h"

#include <veltrane/account_v2.h>

#include <QByteArray>

namespace veltrane {

// The engine's account record for one account document, read in place.
class AccountV2Workspace {
public:
    // Throws EngineError (code 100) on an empty document or when the engine refuses it.
    static AccountV2Workspace computeFromJson(const QByteArray& accountJson);

    const AccountV2Result* result() const noexcept { return record_.get(); }

private:
    explicit AccountV2Workspace(AccountV2Result* result) noexcept : record_(result) {}

    engine_call::OwnedRecord<AccountV2Result, &veltrane_account_v2_free> record_;
};

} // namespace veltrane
