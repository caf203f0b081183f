/*
 * Turns permission codes and role names into words of the chosen language, using constant tables
 * that pair each key with a catalogue text. Both label functions share one search, which hands an
 * unknown key back as it came. The summary tests each capability against the given codes, sorts
 * the phrases into an allowed and a forbidden list, and builds a sentence from each list that is
 * not empty.
 */
#include "localization/permission_labels.h"

#include "localization/texts/localization_texts.h"

#include <algorithm>
#include <array>

namespace quenvar {
namespace {

struct Label {
  std::string_view key;
  const Text& text;
};

namespace p = texts::permissions;
const std::array<Label, 17> kPermissionLabels{{
    {"business.read", p::businessRead},
    {"business.manage", p::businessManage},
    {"users.manage", p::usersManage},
    {"customers.read", p::customersRead},
    {"customers.write", p::customersWrite},
    {"suppliers.read", p::suppliersRead},
    {"suppliers.write", p::suppliersWrite},
    {"transactions.read", p::transactionsRead},
    {"transactions.write", p::transactionsWrite},
    {"transactions.post", p::transactionsPost},
    {"transactions.reverse", p::transactionsReverse},
    {"payments.write", p::paymentsWrite},
    {"accounts.manage", p::accountsManage},
    {"currencies.manage", p::currenciesManage},
    {"reports.view", p::reportsView},
    {"audit.view", p::auditView},
    {"backups.manage", p::backupsManage},
}};

namespace r = texts::roles;
const std::array<Label, 5> kRoleLabels{{
    {"Owner", r::owner},
    {"Admin", r::admin},
    {"Accountant", r::accountant},
    {"Cashier", r::cashier},
    {"Viewer", r::viewer},
}};

// Searches from the front for an exact, case-sensitive match. The result is an owned string even
// for an unknown key, so it stays valid after the caller's `key` is gone.
template <std::size_t N>
std::string labelOf(const AppLocalizations& l10n, const std::array<Label, N>& labels,
                    std::string_view key) {
  for (const Label& label : labels) {
    if (label.key == key) return l10n.text(label.text);
  }
  return std::string(key);
}

// A capability is allowed when the codes hold every one of `codes` (`needsAll`) or at least one
// of them; unused places of `codes` are empty.
struct Capability {
  std::array<std::string_view, 3> codes;
  bool needsAll;
  const Text& phrase;
};

namespace s = texts::roleSummary;
// The table order is the order of the phrases in the summary. A capability with a single code
// gives the same answer whichever way `needsAll` is set.
const std::array<Capability, 7> kCapabilities{{
    {{"transactions.write", "transactions.post"}, true, s::recordSalesAndExpenses},
    {{"payments.write"}, true, s::takeAndMakePayments},
    {{"customers.write", "suppliers.write"}, false, s::editParties},
    {{"reports.view"}, true, s::seeReports},
    {{"transactions.reverse"}, true, s::reverseEntries},
    {{"users.manage"}, true, s::manageUsers},
    {{"business.manage", "currencies.manage", "accounts.manage"}, false, s::changeSettings},
}};

// With only "transactions.write" held, recording sales is refused because "transactions.post" is
// missing too, whereas "suppliers.write" alone is enough for editing parties.
bool isAllowed(const Capability& capability, std::span<const std::string> codes) {
  auto holds = [&](std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  bool all = true;
  bool any = false;
  for (std::string_view code : capability.codes) {
    // Unused places must be skipped: counted as codes not held, they would turn `all` false for
    // every capability with fewer than three codes.
    if (code.empty()) continue;
    bool held = holds(code);
    all = all && held;
    any = any || held;
  }
  return capability.needsAll ? all : any;
}

}  // namespace

std::string permissionLabel(const AppLocalizations& l10n, std::string_view code) {
  return labelOf(l10n, kPermissionLabels, code);
}

std::string roleLabel(const AppLocalizations& l10n, std::string_view name) {
  return labelOf(l10n, kRoleLabels, name);
}

std::string roleSummary(const AppLocalizations& l10n, std::span<const std::string> codes) {
  const std::string separator = l10n.text(texts::common::listSeparator);
  std::string allowed;
  std::string forbidden;
  for (const Capability& capability : kCapabilities) {
    // A reference, so the separator and phrase below are appended to the chosen list itself.
    std::string& list = isAllowed(capability, codes) ? allowed : forbidden;
    if (!list.empty()) list += separator;
    list += l10n.text(capability.phrase);
  }

  std::string summary;
  auto addSentence = [&](const std::string& sentence) {
    if (!summary.empty()) summary += ' ';
    summary += sentence;
  };
  if (!allowed.empty()) addSentence(tr(l10n, s::can, {{"list", allowed}}));
  if (!forbidden.empty()) addSentence(tr(l10n, s::cannot, {{"list", forbidden}}));
  // Tests `allowed` again, so with no capability allowed this closing sentence follows the
  // "cannot" one.
  if (allowed.empty()) addSentence(tr(l10n, s::onlyLook));
  return summary;
}

}  // namespace quenvar
