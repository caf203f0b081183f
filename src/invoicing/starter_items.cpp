/*
 * Turns a fixed list of example items into saved catalogue items for one business. The loader
 * reads categories and items first, lets starterItemInputs filter out names already present, saves
 * the rest one by one, then records the business type and invalidates the cached views. A second
 * run in the same language adds only what is missing by name, because the filter works on the
 * catalogue as read at the start of that run.
 */
#include "invoicing/starter_items.h"

#include "books/ledger_families.h"
#include "books/ledger_providers.h"
#include "invoicing/invoice_lines.h"
#include "ledger/ledger_api.h"
#include "platform/uuid.h"
#include "services/shared_providers.h"

#include <algorithm>

namespace quenvar {

namespace {

// Each row holds the names, the units and the service flag. Both text arrays follow the order
// languageIndex returns: English, Dari, Pashto.
const std::vector<StarterItem> kShop{
    {{"Rice", "برنج", "وريجې"}, {"kg", "کیلو", "کیلو"}, false},
    {{"Sugar", "بوره", "بوره"}, {"kg", "کیلو", "کیلو"}, false},
    {{"Cooking oil", "روغن", "غوړي"}, {"litre", "لیتر", "لیتر"}, false},
    {{"Tea", "چای", "چای"}, {"box", "قطی", "ډبه"}, false},
    {{"Mobile top-up card", "کارت کریدت", "د کرېډیټ کارت"}, {"piece", "دانه", "دانه"}, false},
};
const std::vector<StarterItem> kTravel{
    {{"Air ticket", "تکت هواپیما", "د الوتکې ټکټ"}, {"ticket", "تکت", "ټکټ"}, true},
    {{"Visa", "ویزه", "ویزه"}, {"piece", "دانه", "دانه"}, true},
    {{"Hotel booking", "رزرو هوتل", "د هوټل بکنګ"}, {"night", "شب", "شپه"}, true},
    {{"Hajj / Umrah package", "بستهٔ حج / عمره", "د حج / عمرې کڅوړه"}, {"piece", "دانه", "دانه"}, true},
    {{"Tour", "تور", "سفر"}, {"piece", "دانه", "دانه"}, true},
};
const std::vector<StarterItem> kService{
    {{"Translation", "ترجمه", "ژباړه"}, {"page", "صفحه", "پاڼه"}, true},
    {{"Typing", "تایپ", "ټایپ"}, {"page", "صفحه", "پاڼه"}, true},
    {{"Photocopy", "فوتوکاپی", "فوټوکاپي"}, {"page", "صفحه", "پاڼه"}, true},
    {{"Form filling", "خانه\u200Cپری فورم", "د فورم ډکول"}, {"piece", "دانه", "دانه"}, true},
    {{"Consulting", "مشوره", "مشوره"}, {"hour", "ساعت", "ساعت"}, true},
};

// The result indexes the name and unit arrays of StarterItem, so it must stay within 0 to 2 and
// match their order. English shares the final return, which also serves a value outside the enum.
int languageIndex(AppLanguage language) {
  switch (language) {
    case AppLanguage::dari:
      return 1;
    case AppLanguage::pashto:
      return 2;
    case AppLanguage::english:
      break;
  }
  return 0;
}

}  // namespace

// The reference is to a constant list that lives as long as the program. The shop list doubles as
// the fallback.
const std::vector<StarterItem>& starterItems(BusinessType type) {
  switch (type) {
    case BusinessType::travel:
      return kTravel;
    case BusinessType::service:
      return kService;
    case BusinessType::shop:
      break;
  }
  return kShop;
}

// Builds the inputs without saving anything, in the order of the starter list. With a shop in
// English and a catalogue that holds "Rice", the result is four inputs, starting with "Sugar";
// with all five names present it is empty.
std::vector<ItemInput> starterItemInputs(BusinessType type, AppLanguage language,
                                         const std::vector<ItemInfo>& existing,
                                         const std::vector<CategoryInfo>& categories) {
  const int at = languageIndex(language);
  std::vector<ItemInput> inputs;
  for (const auto& starter : starterItems(type)) {
    std::string name = starter.name[at];
    bool known = std::any_of(existing.begin(), existing.end(),
                             [&](const ItemInfo& item) { return item.name == name; });
    if (known) continue;
    ItemInput input;
    input.name = name;
    input.kind = starter.isService ? "Service" : "Goods";
    input.unit = starter.unit[at];
    // Goods and services may get different income categories, so the flag goes along with the
    // categories the caller read.
    input.categoryId = defaultIncomeCategory(categories, starter.isService);
    input.isActive = true;
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// The container is held by reference across every co_await, so it must outlive the run; businessId
// is a copy kept by the coroutine.
QCoro::Task<int> loadStarterItems(StateContainer& container, std::string businessId,
                                  BusinessType type, AppLanguage language) {
  std::shared_ptr<LedgerApi> ledger = container.read(ledgerRepositoryProvider);
  QCoro::Task<std::vector<CategoryInfo>> readingCategories = ledger->categories(businessId);
  std::vector<CategoryInfo> categories = co_await std::move(readingCategories);
  QCoro::Task<std::vector<ItemInfo>> readingItems = ledger->items(businessId);
  std::vector<ItemInfo> items = co_await std::move(readingItems);
  int added = 0;
  // The inputs are worked out once, before the first save, and the returned vector stays alive
  // until the loop ends. Items that appear in the catalogue during the loop are not noticed.
  for (auto& input : starterItemInputs(type, language, items, categories)) {
    // Passing no existing item makes this a creation, identified by the fresh UUID.
    QCoro::Task<ItemInfo> saving = ledger->saveItem(businessId, std::move(input), uuid::v7(), std::nullopt);
    co_await std::move(saving);
    ++added;
  }
  // The shared pointer stays in the coroutine, which keeps the database alive through the read and
  // the write below.
  std::shared_ptr<AppDatabase> db = container.read(databaseProvider);
  InvoiceSettingsStore store(*db);
  QCoro::Task<InvoiceSettings> readingSettings = store.read(businessId);
  InvoiceSettings settings = co_await std::move(readingSettings);
  // Only this field changes; the settings are read first so that writing them back keeps the other
  // values.
  settings.businessType = type;
  QCoro::Task<void> writing = store.write(businessId, settings);
  co_await std::move(writing);
  // Invalidated after the write, so that a reload finds the new type and items.
  container.invalidate(invoiceSettingsProvider(businessId));
  invalidateLedger(container, businessId);
  co_return added;
}

}  // namespace quenvar
