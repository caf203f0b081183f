// The value types of the application's locations: a route (a path pattern with its screen, its
// branch of the tab shell and its fixed arguments), a branch, the match of a location, and the
// route table as the router receives it. The table itself is the application's (app/route_table.h).
#pragma once

#include "core/book_kinds.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// Routes outside the tab shell have no branch.
inline constexpr int kNoBranch = -1;

struct Route {
  std::string path;    // the pattern, e.g. "/customers/:id/sale"
  std::string screen;  // e.g. "OperationFormScreen"
  int branch = kNoBranch;
  std::vector<std::string> queryParameters;
  std::optional<PartyKind> partyKind;          // the party routes but the operation route
  std::optional<OperationKind> operationKind;  // "/customers/:id/sale", "/suppliers/:id/purchase"
  std::optional<bool> forced;                  // the two password-change routes

  // The names of the pattern's ":name" segments, in order.
  std::vector<std::string> pathParameters() const;
};

struct ShellBranch {
  int index;
  std::string name;  // "dashboard", "customers", ...
  std::vector<Route> routes;
};

// The screens that wrap the tab shell, outermost first.
inline constexpr std::string_view kShellScreens[] = {"SyncScheduler", "AppShell"};

struct RouteMatch {
  const Route* route = nullptr;
  std::map<std::string, std::string> pathParameters;   // decoded
  std::map<std::string, std::string> queryParameters;  // decoded; only those the route reads
  // The route's operation kind, or the one "/transactions/new/:kind" derives from its path.
  std::optional<OperationKind> operationKind;
};

// What the router needs of a route table: every route in matching order, the tab shell's branches
// in order, the matcher and the parent of a location (see app/route_table.h).
struct RouteTable {
  const std::vector<const Route*>* routes = nullptr;
  const std::vector<ShellBranch>* branches = nullptr;
  std::optional<RouteMatch> (*match)(std::string_view location) = nullptr;
  std::optional<std::string> (*parent)(std::string_view location) = nullptr;
};

}  // namespace quenvar
