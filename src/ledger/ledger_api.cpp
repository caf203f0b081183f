#include "ledger/ledger_api.h"

namespace quenvar {

LedgerApi::~LedgerApi() = default;

}  // namespace quenvar
