#include "menu/player_data.h"

#include <limits>

#include "platform/core/log.h"
#include "platform/storage/key_value_store.h"

namespace nl {

NL_REGISTER_COMPONENT(PlayerData, 0)

namespace {
constexpr int32_t kStartingCurrency = 7000;
constexpr std::string_view kCurrencyKey = "Currency";

// Balances stop at the ends of the integer range instead of wrapping round to a fortune or a debt.
int32_t SaturatingAdd(int32_t a, int64_t b) {
    const int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}
}  // namespace

int32_t PlayerData::startingCurrency = kStartingCurrency;
int32_t PlayerData::currency = 0;

void PlayerData::LoadCurrency() {
    // Only the absence of a balance tells a first launch apart.
    if (!Store::HasKey(kCurrencyKey)) {
        ClearData();
        return;
    }
    currency = Store::GetInt(kCurrencyKey, currency);
}

void PlayerData::ClearData() {
    Store::DeleteAll();
    currency = startingCurrency;
    Store::SetInt(kCurrencyKey, currency);
    Log::Info("Player data has been reset.");
    Store::SetInt("moneyForDownload", -1);
}

void PlayerData::SaveCurrency() {
    Store::SetInt(kCurrencyKey, currency);
}

void PlayerData::AddCurrency(int32_t amount) {
    currency = Store::GetInt(kCurrencyKey, currency);
    currency = SaturatingAdd(currency, amount);
    SaveCurrency();
}

void PlayerData::DeductCurrency(int32_t amount) {
    // An empty purse is never taken below zero; the balance is stored either way.
    if (currency >= 1) currency = SaturatingAdd(currency, -static_cast<int64_t>(amount));
    SaveCurrency();
}

void PlayerData::Unlock(std::string_view name) {
    Store::SetInt(name, 1);
}

void PlayerData::ResetForTests() {
    startingCurrency = kStartingCurrency;
    currency = 0;
}

}  // namespace nl
