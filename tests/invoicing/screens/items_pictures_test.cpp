// Pictures of the item catalogue, the item dialog and the starter choice in the three languages
// (light, and dark for Dari), for a person to look at (not a check): run with
// --gtest_also_run_disabled_tests and QUENVAR_SHOTS=<folder>.
#include "ledger/screens/ledger_fixture.h"

#include "invoicing/screens/item_dialog.h"
#include "invoicing/screens/starter_dialog.h"
#include "platform/async.h"
#include "platform/uuid.h"
#include "support/screens/list_rows.h"
#include "ui/theme/quenvar_theme.h"

#include <QDir>

namespace quenvar::testing {
namespace {

// Each `Shot` is one full walk through the catalogue in one language and brightness, leaving four
// PNG files with its tag in their names. The order of steps matters: the empty page is drawn
// before any item is saved, then three items and the starter list fill it, and the two dialogs
// come last. The results of the waits are not checked, so a wait that runs out still leads to a
// picture of whatever is on the screen.
struct Shot {
  AppLanguage language;
  Brightness brightness;
  const char* tag;
};

// The fixture already is a gtest `Test`, so only the parameter interface is added; `TestWithParam`
// would bring in a second `Test` base.
class ItemsPictures : public LedgerScreenTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(ItemsPictures, DISABLED_Draw) {
  const QString folder = qEnvironmentVariable("QUENVAR_SHOTS", QDir::tempPath());
  const Shot shot = GetParam();
  start(shot.language, {1000, 760});
  // `start` is given only the language, so the brightness is set here, before the first picture.
  applyTheme(buildTheme(shot.language, shot.brightness));
  const QString tag = QString::fromLatin1(shot.tag);
  go("/settings/items");
  waitUntil([] { return exists("items.starterEmpty"); });
  savePng(window_->window(), folder + "/items_empty_" + tag + ".png");
  // A null code or price leaves that field unset, and the currency is set only together with a
  // price. The three calls below give a priced product, a service without a code, and an inactive
  // product without a price.
  const auto save = [&](const char* name, const char* kind, const char* unit, const char* code,
                        const char* price, bool active) {
    ItemInput input;
    input.name = name;
    input.kind = kind;
    input.unit = unit;
    if (code != nullptr) input.code = code;
    if (price != nullptr) input.salePrice = Decimal::parse(price), input.priceCurrencyCode = "AFN";
    input.isActive = active;
    runToCompletion(ledger()->saveItem(businessId_, input, uuid::v7(), std::nullopt));
  };
  save(shot.language == AppLanguage::english ? "Rice" : "برنج", "Goods", "kg", "4006381333931",
       "85", true);
  save(shot.language == AppLanguage::english ? "Translation" : "ترجمه", "Service", "page", nullptr,
       "250.5", true);
  save(shot.language == AppLanguage::english ? "Old tea" : "چای کهنه", "Goods", "box", "T-9",
       nullptr, false);
  // The starter list refreshes the page, which then shows these items too.
  tap("items.starterEmpty");
  waitUntil([] { return exists("starter.shop"); });
  tap("starter.shop");
  // Tea comes from the starter list, under its English or its Dari and Pashto name, so its row
  // shows that the list has been reloaded. "Old tea" has another key and does not end the wait
  // early.
  waitUntil([] {
    auto* list = find<PagedListView>(QStringLiteral("items.list"));
    return list != nullptr && list->isVisible() &&
           (rowOf(list, "item.Tea") >= 0 || rowOf(list, QStringLiteral("item.چای")) >= 0);
  });
  savePng(window_->window(), folder + "/items_list_" + tag + ".png");

  tap("items.new");
  waitUntil([] { return exists("itemForm.save"); });
  tap("itemForm.save");  // the field messages
  if (auto* dialog = findOfType<ItemDialog>()) {
    savePng(dialog, folder + "/item_dialog_" + tag + ".png");
    // Closes the dialog without saving, so the next picture starts from the page again.
    dialog->reject();
  }
  pump();
  auto* starter = new StarterDialog(window_->window());
  // `open` returns at once, where `exec` would block until the dialog is closed and the picture
  // could not be taken.
  starter->open();
  pump();
  savePng(starter, folder + "/starter_dialog_" + tag + ".png");
  starter->reject();
  pump();
}

// The tag also becomes the end of the test's name, so it must be unique and hold only letters,
// digits and underscores, as "fa_dark" does.
INSTANTIATE_TEST_SUITE_P(Languages, ItemsPictures,
                         ::testing::Values(Shot{AppLanguage::english, Brightness::light, "en"},
                                           Shot{AppLanguage::dari, Brightness::light, "fa"},
                                           Shot{AppLanguage::pashto, Brightness::light, "ps"},
                                           Shot{AppLanguage::dari, Brightness::dark, "fa_dark"}),
                         [](const auto& info) { return std::string(info.param.tag); });

}  // namespace
}  // namespace quenvar::testing
