// Pictures of the customer list and its archive (the painted Restore) in the three languages, at
// 840 and 1920 wide (light, and dark for Dari), for a person to look at (not a check): run with
// --gtest_also_run_disabled_tests and QUENVAR_SHOTS=<folder>.
#include "ledger_fixture.h"

#include "platform/async.h"
#include "support/screens/list_rows.h"
#include "ui/theme/quenvar_theme.h"

#include <QDir>

namespace quenvar::testing {
namespace {

// Each value describes one run: the application starts in the given language and width, gets four
// customers, two of them archived, and the window is saved once with the list and once with the
// archive. The tag ends up both in the picture's file name and in the test's name, so it must be
// unique among the values.
struct Shot {
  AppLanguage language;
  Brightness brightness;
  int width;
  const char* tag;
};

class PartiesPictures : public LedgerScreenTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(PartiesPictures, DISABLED_Draw) {
  const QString folder = qEnvironmentVariable("QUENVAR_SHOTS", QDir::tempPath());
  const Shot shot = GetParam();
  start(shot.language, {shot.width, 700});
  // `start` takes a language and a size but no brightness, so the theme is applied afterwards,
  // before the list is opened.
  applyTheme(buildTheme(shot.language, shot.brightness));
  const bool english = shot.language == AppLanguage::english;
  // Only this customer has an opening balance, so the list shows a row with a balance beside one
  // without.
  addParty(PartyKind::customer, english ? "Karim Ahmadzai" : "کریم احمدزی", "C-1", "0791234567",
           Decimal::parse("2500"));
  addParty(PartyKind::customer, english ? "Nadia" : "نادیه", "C-2", "0701234568");
  const Party gone = addParty(PartyKind::customer,
                              english ? "Old customer with a rather long name that is cut"
                                      : "مشتری قدیمی با نامی بسیار طولانی که بریده می‌شود در "
                                        "فهرست",
                              "C-3", "0701234567");
  const Party other = addParty(PartyKind::customer, english ? "Wali" : "ولی", "C-4", "0701234569");
  runToCompletion(ledger()->archiveParty(businessId_, PartyKind::customer, gone.id));
  runToCompletion(ledger()->archiveParty(businessId_, PartyKind::customer, other.id));
  const QString tag = QString::fromLatin1(shot.tag);
  go("/customers");
  // The result is not asserted; the wait only gives the rows time to arrive before the picture is
  // taken.
  waitUntil([] {
    auto* list = find<PagedListView>(QStringLiteral("customers.list"));
    return list != nullptr && rowKeys(list).size() == 2;
  });
  savePng(window_->window(), folder + "/customers_" + tag + ".png");
  tap("customers.archived");
  // Both lists have two rows, so the count alone could be met by the list from before the tap. The
  // empty amount marks an archived row, and it is read only once the count has matched.
  waitUntil([] {
    auto* list = find<PagedListView>(QStringLiteral("customers.list"));
    return list != nullptr && rowKeys(list).size() == 2 && paintedRow(list, 0)->amount.isEmpty();
  });
  savePng(window_->window(), folder + "/customers_archived_" + tag + ".png");
}

// The three languages are drawn light at both widths; the dark theme is drawn once, for Dari at
// 840, which makes seven runs.
INSTANTIATE_TEST_SUITE_P(
    Languages, PartiesPictures,
    ::testing::Values(Shot{AppLanguage::english, Brightness::light, 840, "en_840"},
                      Shot{AppLanguage::dari, Brightness::light, 840, "fa_840"},
                      Shot{AppLanguage::pashto, Brightness::light, 840, "ps_840"},
                      Shot{AppLanguage::english, Brightness::light, 1920, "en_1920"},
                      Shot{AppLanguage::dari, Brightness::light, 1920, "fa_1920"},
                      Shot{AppLanguage::pashto, Brightness::light, 1920, "ps_1920"},
                      Shot{AppLanguage::dari, Brightness::dark, 840, "fa_dark"}),
    [](const auto& info) { return std::string(info.param.tag); });

}  // namespace
}  // namespace quenvar::testing
