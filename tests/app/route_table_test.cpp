#include "app/route_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quenvar {
namespace {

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
  ASSERT_EQ(branches.size(), 6u);
  const std::vector<std::string> names{"dashboard",    "customers", "suppliers",
                                       "transactions", "reports",   "settings"};
  for (std::size_t i = 0; i < branches.size(); ++i) {
    EXPECT_EQ(branches[i].index, static_cast<int>(i));
    EXPECT_EQ(branches[i].name, names[i]);
    for (const auto& r : branches[i].routes) {
      EXPECT_EQ(r.branch, static_cast<int>(i)) << r.path;
      EXPECT_EQ(r.path.rfind("/" + names[i], 0), 0u) << r.path;  // under the branch's root
    }
  }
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
  EXPECT_EQ(paths(branches[4].routes),
            (std::vector<std::string>{"/reports", "/reports/item-sales", "/reports/:kind"}));
  const auto settings = paths(branches[5].routes);
  ASSERT_EQ(settings.size(), 26u);
  EXPECT_EQ(settings.front(), "/settings");
  EXPECT_EQ(settings[12], "/settings/migration");
  EXPECT_EQ(settings[13], "/settings/password");
  EXPECT_EQ(settings.back(), "/settings/fiscal-years");

  std::set<std::string> unique;
  for (const Route* r : allRoutes()) EXPECT_TRUE(unique.insert(r->path).second) << r->path;
  EXPECT_EQ(allRoutes().size(), 9u + 3 + 6 + 6 + 4 + 3 + 26);
  EXPECT_EQ(branches[1].routes[4].pathParameters(), std::vector<std::string>{"id"});
  EXPECT_EQ(branches[5].routes[4].pathParameters(), std::vector<std::string>{"roleId"});
}

struct Expectation {
  const char* location;
  const char* screen;  // empty: no route matches
  std::map<std::string, std::string> path;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> arguments;
};

TEST(RouteTable, MatchesLocationsToRoutesAndParameters) {
  const std::vector<Expectation> cases{
      {"/", "SplashScreen", {}, {}, {}},
      {"/businesses/new", "CreateBusinessScreen", {}, {}, {}},
      {"/change-password", "ChangePasswordScreen", {}, {}, {{"forced", "true"}}},
      {"/settings/password", "ChangePasswordScreen", {}, {}, {{"forced", "false"}}},
      {"/dashboard/", "DashboardScreen", {}, {}, {}},
      {"/dashboard#top", "DashboardScreen", {}, {}, {}},
      {"/customers", "PartiesScreen", {}, {}, {{"partyKind", "customer"}}},
      {"/customers/new", "PartyFormScreen", {}, {}, {{"partyKind", "customer"}}},
      {"/customers/abc", "PartyDetailScreen", {{"id", "abc"}}, {}, {{"partyKind", "customer"}}},
      {"/customers/a%2Fb", "PartyDetailScreen", {{"id", "a/b"}}, {}, {{"partyKind", "customer"}}},
      {"/suppliers/s1/edit", "PartyFormScreen", {{"id", "s1"}}, {}, {{"partyKind", "supplier"}}},
      {"/customers/abc/sale?correct=t1",
       "OperationFormScreen",
       {{"id", "abc"}},
       {{"correct", "t1"}},
       {{"operationKind", "sale"}}},
      {"/suppliers/x%20y/purchase",
       "OperationFormScreen",
       {{"id", "x y"}},
       {},
       {{"operationKind", "purchase"}}},
      {"/customers/abc/payment?correct=t1&other=2",
       "PaymentFormScreen",
       {{"id", "abc"}},
       {{"correct", "t1"}},
       {{"partyKind", "customer"}}},
      {"/customers/abc?correct=t1",
       "PartyDetailScreen",
       {{"id", "abc"}},
       {},
       {{"partyKind", "customer"}}},
      {"/transactions/invoice?customer=a%26b+c",
       "InvoiceFormScreen",
       {},
       {{"customer", "a&b c"}},
       {}},
      {"/transactions/new/expense",
       "OperationFormScreen",
       {{"kind", "expense"}},
       {},
       {{"operationKind", "expense"}}},
      {"/transactions/new/income?correct=",
       "OperationFormScreen",
       {{"kind", "income"}},
       {{"correct", ""}},
       {{"operationKind", "income"}}},
      {"/transactions/new/Expense",
       "OperationFormScreen",
       {{"kind", "Expense"}},
       {},
       {{"operationKind", "income"}}},
      {"/transactions/t-9", "TransactionDetailScreen", {{"id", "t-9"}}, {}, {}},
      {"/reports/item-sales", "ItemSalesScreen", {}, {}, {}},
      {"/reports/balance-sheet?party=p1",
       "ReportViewerScreen",
       {{"kind", "balance-sheet"}},
       {{"party", "p1"}},
       {}},
      {"/settings/roles/r1", "RoleEditorScreen", {{"roleId", "r1"}}, {}, {}},
      {"/settings/currencies/AFN", "ExchangeRatesScreen", {{"code", "AFN"}}, {}, {}},
      {"/settings/accounts/acc-1", "GeneralLedgerScreen", {{"id", "acc-1"}}, {}, {}},
      {"/settings/cash-accounts/c%D8%A7", "CashLedgerScreen", {{"id", "c\xD8\xA7"}}, {}, {}},
      // Unknown or malformed locations.
      {"/parties/abc?kind=customer", "", {}, {}, {}},
      {"/admin", "", {}, {}, {}},
      {"/settings/unknown", "", {}, {}, {}},
      {"/customers/a/b/c", "", {}, {}, {}},
      {"/customers//edit", "", {}, {}, {}},
      {"//customers", "", {}, {}, {}},
      {"customers", "", {}, {}, {}},
      {"", "", {}, {}, {}},
      {"/customers/%zz", "", {}, {}, {}},
      {"/customers/%4", "", {}, {}, {}},
      {"/customers/%FF", "", {}, {}, {}},     // not UTF-8
      {"/customers/%C0%AF", "", {}, {}, {}},  // an overlong "/"
      {"/transactions/invoice?customer=%G1", "", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const auto match = matchLocation(c.location);
    if (std::string(c.screen).empty()) {
      EXPECT_FALSE(match.has_value()) << "matched " << match->route->path;
      continue;
    }
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->route->screen, c.screen);
    EXPECT_EQ(match->pathParameters, c.path);
    EXPECT_EQ(match->queryParameters, c.query);
    EXPECT_EQ(match->arguments, c.arguments);
  }
}

TEST(RouteTable, EveryPatternMatchesItselfWithSampleParameters) {
  for (const Route* r : allRoutes()) {
    std::string location = r->path;
    for (const auto& name : r->pathParameters()) {
      location.replace(location.find(":" + name), name.size() + 1, "v-" + name);
    }
    const auto match = matchLocation(location);
    ASSERT_TRUE(match.has_value()) << location;
    // A literal sibling listed earlier may win ("/customers/new"), never a later pattern.
    if (match->route != r) {
      EXPECT_NE(r->path.find(':'), std::string::npos) << location;
    }
  }
}

}  // namespace
}  // namespace quenvar
