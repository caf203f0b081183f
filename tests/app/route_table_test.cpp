/*
 * Checks the app's route table from three sides: which routes it holds and in what order, how
 * matchLocation turns a location into a route with decoded parameters, and which page
 * parentLocation names as the way back. Order matters because a literal pattern and a parameter
 * pattern can fit the same location, as "/customers/new" and "/customers/:id" do. A match points
 * to its route and carries the values read from the location, while the party kind and the forced
 * flag are read from the route itself.
 */
#include "app/route_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quenvar {
namespace {

// Keeps order and repeats, so comparing the result with a list checks the sequence of the routes
// as well as their content.
std::vector<std::string> paths(const std::vector<Route>& routes) {
  std::vector<std::string> result;
  for (const auto& r : routes) result.push_back(r.path);
  return result;
}

TEST(RouteTable, TopLevelRoutesAndBranchesComeInTheirOrder) {
  EXPECT_EQ(paths(topLevelRoutes()),
            (std::vector<std::string>{"/", "/welcome", "/server", "/login", "/register",
                                      "/change-password", "/businesses", "/businesses/new",
                                      "/businesses/hidden"}));
  const auto& branches = shellBranches();
  // Stops the test here on another count, since names[i] and the fixed branch numbers below would
  // otherwise read past the end.
  ASSERT_EQ(branches.size(), 6u);
  const std::vector<std::string> names{"dashboard",    "customers", "suppliers",
                                       "transactions", "reports",   "settings"};
  for (std::size_t i = 0; i < branches.size(); ++i) {
    // The position in the list, the branch's own index and the branch number in each of its routes
    // have to agree; moving a branch means changing all three.
    EXPECT_EQ(branches[i].index, static_cast<int>(i));
    EXPECT_EQ(branches[i].name, names[i]);
    for (const auto& r : branches[i].routes) {
      EXPECT_EQ(r.branch, static_cast<int>(i)) << r.path;
      // A search from position 0 backwards can only hit at the start, so a result of 0 means
      // "begins with" and anything else gives npos.
      EXPECT_EQ(r.path.rfind("/" + names[i], 0), 0u) << r.path;  // under the branch's root
    }
  }
  // "/customers/new" stands before "/customers/:id"; the other way round, "new" would be taken for
  // an id.
  EXPECT_EQ(paths(branches[1].routes),
            (std::vector<std::string>{"/customers", "/customers/new", "/customers/:id",
                                      "/customers/:id/edit", "/customers/:id/sale",
                                      "/customers/:id/payment"}));
  EXPECT_EQ(paths(branches[2].routes),
            (std::vector<std::string>{"/suppliers", "/suppliers/new", "/suppliers/:id",
                                      "/suppliers/:id/edit", "/suppliers/:id/purchase",
                                      "/suppliers/:id/payment"}));
  EXPECT_EQ(paths(branches[3].routes),
            (std::vector<std::string>{"/transactions", "/transactions/invoice",
                                      "/transactions/new/:kind", "/transactions/:id"}));
  // The literal "/reports/item-sales" has to come before "/reports/:kind", which would fit it too.
  EXPECT_EQ(paths(branches[4].routes),
            (std::vector<std::string>{"/reports", "/reports/item-sales", "/reports/:kind"}));
  const auto settings = paths(branches[5].routes);
  // Guards the fixed positions 12 and 13 below. For this long branch only the count and a few
  // positions are pinned, not the whole list.
  ASSERT_EQ(settings.size(), 26u);
  EXPECT_EQ(settings.front(), "/settings");
  EXPECT_EQ(settings[12], "/settings/migration");
  EXPECT_EQ(settings[13], "/settings/password");
  EXPECT_EQ(settings.back(), "/settings/fiscal-years");

  std::set<std::string> unique;
  // insert reports false in its second member when the path is already there, so this finds a
  // pattern that occurs twice, even across branches.
  for (const Route* r : allRoutes()) EXPECT_TRUE(unique.insert(r->path).second) << r->path;
  // The top-level routes, then the six branches in index order: 57 in all. A new route changes its
  // own term here as well as its list above.
  EXPECT_EQ(allRoutes().size(), 9u + 3 + 6 + 6 + 4 + 3 + 26);
  // Names come without the colon: route 4 of this branch is "/customers/:id/sale" and gives "id".
  EXPECT_EQ(branches[1].routes[4].pathParameters(), std::vector<std::string>{"id"});
  EXPECT_EQ(branches[5].routes[4].pathParameters(), std::vector<std::string>{"roleId"});
}

using Params = std::map<std::string, std::string>;
using Party = std::optional<PartyKind>;
using Operation = std::optional<OperationKind>;
using Forced = std::optional<bool>;
const Party kCustomer = PartyKind::customer;
const Party kSupplier = PartyKind::supplier;
const Party kNoParty;
const Operation kNoOperation;
// Differs from false: "/settings/password" expects false, "/change-password" expects true, and the
// other routes say nothing.
const Forced kNotSaid;

struct Expectation {
  const char* location;
  const char* screen;  // empty: no route matches
  // Values after decoding. The path is split first, so "a%2Fb" stays one segment and becomes
  // "a/b".
  Params path;
  // Holds just the parameters the matched route takes: "other=2" is dropped on the payment page,
  // and "correct=t1" on the party's page. The first of two equal names wins, and "correct=" is
  // kept as an empty value.
  Params query;
  Party partyKind;
  // Compared with the match, not the route, because "/transactions/new/:kind" serves several
  // kinds. "expense" gives expense; "Expense" gives income, so case counts.
  Operation operationKind;
  Forced forced;
};

// The rows also fix the edges of parsing: one trailing slash and a fragment are ignored, while an
// empty segment inside the path matches nothing. A broken escape rejects the whole location, even
// when it stands in the query.
TEST(RouteTable, MatchesLocationsToRoutesAndParameters) {
  const OperationKind sale = OperationKind::sale;
  const OperationKind purchase = OperationKind::purchase;
  const OperationKind income = OperationKind::income;
  const OperationKind expense = OperationKind::expense;
  // clang-format off
  const std::vector<Expectation> cases{
      {"/", "SplashScreen", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/businesses/new", "CreateBusinessScreen", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/change-password", "ChangePasswordScreen", {}, {}, kNoParty, kNoOperation, true},
      {"/settings/password", "ChangePasswordScreen", {}, {}, kNoParty, kNoOperation, false},
      {"/dashboard/", "DashboardScreen", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/dashboard#top", "DashboardScreen", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/customers", "PartiesScreen", {}, {}, kCustomer, kNoOperation, kNotSaid},
      {"/customers/new", "PartyFormScreen", {}, {}, kCustomer, kNoOperation, kNotSaid},
      {"/customers/abc", "PartyDetailScreen", {{"id", "abc"}}, {}, kCustomer, kNoOperation, kNotSaid},
      {"/customers/a%2Fb", "PartyDetailScreen", {{"id", "a/b"}}, {}, kCustomer, kNoOperation, kNotSaid},
      {"/suppliers/s1/edit", "PartyFormScreen", {{"id", "s1"}}, {}, kSupplier, kNoOperation, kNotSaid},
      {"/customers/abc/sale?correct=t1", "OperationFormScreen", {{"id", "abc"}}, {{"correct", "t1"}},
       kNoParty, sale, kNotSaid},
      {"/suppliers/x%20y/purchase", "OperationFormScreen", {{"id", "x y"}}, {}, kNoParty, purchase,
       kNotSaid},
      {"/customers/abc/payment?correct=t1&other=2", "PaymentFormScreen", {{"id", "abc"}},
       {{"correct", "t1"}}, kCustomer, kNoOperation, kNotSaid},
      {"/suppliers/abc/payment?correct=a&correct=b", "PaymentFormScreen", {{"id", "abc"}},
       {{"correct", "a"}}, kSupplier, kNoOperation, kNotSaid},
      {"/customers/abc?correct=t1", "PartyDetailScreen", {{"id", "abc"}}, {}, kCustomer, kNoOperation,
       kNotSaid},
      {"/transactions/invoice?customer=a%26b+c", "InvoiceFormScreen", {}, {{"customer", "a&b c"}},
       kNoParty, kNoOperation, kNotSaid},
      {"/transactions/new/expense", "OperationFormScreen", {{"kind", "expense"}}, {}, kNoParty,
       expense, kNotSaid},
      {"/transactions/new/income?correct=", "OperationFormScreen", {{"kind", "income"}},
       {{"correct", ""}}, kNoParty, income, kNotSaid},
      {"/transactions/new/Expense", "OperationFormScreen", {{"kind", "Expense"}}, {}, kNoParty, income,
       kNotSaid},
      {"/transactions/t-9", "TransactionDetailScreen", {{"id", "t-9"}}, {}, kNoParty, kNoOperation,
       kNotSaid},
      {"/reports/item-sales", "ItemSalesScreen", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/reports/balance-sheet?party=p1", "ReportViewerScreen", {{"kind", "balance-sheet"}},
       {{"party", "p1"}}, kNoParty, kNoOperation, kNotSaid},
      {"/settings/roles/r1", "RoleEditorScreen", {{"roleId", "r1"}}, {}, kNoParty, kNoOperation,
       kNotSaid},
      {"/settings/currencies/AFN", "ExchangeRatesScreen", {{"code", "AFN"}}, {}, kNoParty,
       kNoOperation, kNotSaid},
      {"/settings/accounts/acc-1", "GeneralLedgerScreen", {{"id", "acc-1"}}, {}, kNoParty,
       kNoOperation, kNotSaid},
      {"/settings/cash-accounts/c%D8%A7", "CashLedgerScreen", {{"id", "c\xD8\xA7"}}, {}, kNoParty,
       kNoOperation, kNotSaid},
      // Unknown or malformed locations.
      {"/parties/abc?kind=customer", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/admin", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/settings/unknown", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/customers/a/b/c", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/customers//edit", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"//customers", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"customers", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/customers/%zz", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/customers/%4", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
      {"/customers/%FF", "", {}, {}, kNoParty, kNoOperation, kNotSaid},     // not UTF-8
      {"/customers/%C0%AF", "", {}, {}, kNoParty, kNoOperation, kNotSaid},  // an overlong "/"
      {"/customers/%ED%A0%80", "", {}, {}, kNoParty, kNoOperation, kNotSaid},  // a surrogate
      {"/transactions/invoice?customer=%G1", "", {}, {}, kNoParty, kNoOperation, kNotSaid},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const auto match = matchLocation(c.location);
    if (std::string(c.screen).empty()) {
      // The message is built only when the check fails, which is when match holds a value, so the
      // dereference is valid.
      EXPECT_FALSE(match.has_value()) << "matched " << match->route->path;
      continue;
    }
    // ASSERT because the lines below dereference match; a failure here ends the test and skips the
    // remaining rows.
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->route->screen, c.screen);
    EXPECT_EQ(match->pathParameters, c.path);
    EXPECT_EQ(match->queryParameters, c.query);
    EXPECT_EQ(match->route->partyKind, c.partyKind);
    EXPECT_EQ(match->operationKind, c.operationKind);
    EXPECT_EQ(match->route->forced, c.forced);
  }
}

TEST(RouteTable, EveryPatternMatchesItselfWithSampleParameters) {
  for (const Route* r : allRoutes()) {
    std::string location = r->path;
    for (const auto& name : r->pathParameters()) {
      // The extra one in the length covers the colon: "/customers/:id/sale" becomes
      // "/customers/v-id/sale".
      location.replace(location.find(":" + name), name.size() + 1, "v-" + name);
    }
    const auto match = matchLocation(location);
    ASSERT_TRUE(match.has_value()) << location;
    // A literal sibling listed earlier may win ("/customers/new"), never a later pattern.
    if (match->route != r) {
      // The routes are compared by address. Another route may win only if this pattern has a
      // parameter; a purely literal pattern has to find itself.
      EXPECT_NE(r->path.find(':'), std::string::npos) << location;
    }
  }
}

TEST(RouteTable, AShellPageGoesBackToTheNearestPageAboveItInItsBranch) {
  struct Case {
    const char* location;
    // A real location with its values filled in, such as "/customers/abc", not the pattern
    // "/customers/:id".
    std::optional<std::string> parent;
  };
  // The query doesn't carry over to the parent, and a trailing slash isn't a level of its own:
  // "/transactions/t-1/" leads to "/transactions", not to "/transactions/t-1".
  const Case cases[] = {
      {"/customers/abc", "/customers"},
      {"/customers/abc/payment?correct=t1", "/customers/abc"},
      {"/suppliers/abc/purchase", "/suppliers/abc"},
      {"/customers/new", "/customers"},
      // "/transactions/new" shows nothing: the branch's first page.
      {"/transactions/new/expense", "/transactions"},
      {"/transactions/t-1/", "/transactions"},
      {"/reports/statement?party=p-1", "/reports"},
      {"/settings/currencies/USD", "/settings/currencies"},
      {"/settings/accounts/a-1", "/settings/accounts"},
      {"/dashboard/day", "/dashboard"},
      // The destinations themselves, top-level pages and unknown paths have none.
      {"/customers", std::nullopt},
      {"/settings/", std::nullopt},
      {"/businesses/new", std::nullopt},
      {"/", std::nullopt},
      {"/nowhere/at/all", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parentLocation(c.location), c.parent) << c.location;
}

}  // namespace
}  // namespace quenvar
