// Starter item lists: five example items for a shop, a travel agency or a service office, in
// English, Dari and Pashto, and the loader that adds those a catalogue does not hold yet.
//
// Rules kept here:
// - Names compare as exact texts against every item of the catalogue, active or not, in the
//   language chosen; an English "Rice" does not stop the Dari rice item.
// - Each new item is saved with its own new UUID version 7 as client request id, one after the
//   other; a failure ends the run with the items saved so far kept and the business type
//   unchanged. The business type is written (all eight settings rows) after the items.
#pragma once

#include "invoicing/invoice_settings.h"
#include "ledger/ledger_inputs.h"
#include "ledger/ledger_records.h"
#include "services/app_enums.h"

#include <QCoroTask>

#include <string>
#include <vector>

namespace quenvar {

struct StarterItem {
  const char* name[3];  // English, Dari, Pashto
  const char* unit[3];
  bool isService = false;
};

const std::vector<StarterItem>& starterItems(BusinessType type);

// The inputs of the starter items of `type` whose name in `language` no existing item has.
std::vector<ItemInput> starterItemInputs(BusinessType type, AppLanguage language,
                                         const std::vector<ItemInfo>& existing,
                                         const std::vector<CategoryInfo>& categories);

// Adds the missing starter items of `type` to the business, records the type in the invoice
// settings, invalidates the settings member and the ledger views, and gives how many it added.
QCoro::Task<int> loadStarterItems(StateContainer& container, std::string businessId,
                                  BusinessType type, AppLanguage language);

}  // namespace quenvar
