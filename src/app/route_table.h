// The route table as data: every path the application can show, with its screen and arguments,
// and the matcher that turns a location into a route and its parameters. The drawing router
// builds its pages from this table; screens navigate by path.
//
// Top-level routes come first, then the tab shell (SyncScheduler around AppShell) with six
// branches in the order of the shell's destinations: dashboard, customers, suppliers,
// transactions, reports, settings. The customers and suppliers branches are made by one function
// from the party kind. A route's arguments are:
//   - path parameters (":id" in the pattern): taken as text, percent-decoded, without any check;
//   - query parameters it reads ("correct", "customer", "party"): optional, absent when not given;
//   - fixed arguments of the route itself: the party kind of the branch, the operation kind, and
//     whether a password change is forced.
//
//   auto match = matchLocation("/customers/abc/payment?correct=t1");
//   match->route->screen                  // "PaymentFormScreen"
//   match->pathParameters.at("id")        // "abc"
//   match->queryParameters.at("correct")  // "t1"
//   match->route->partyKind               // PartyKind::customer
#pragma once

#include "core/route.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar {

// The top-level routes, in order.
const std::vector<Route>& topLevelRoutes();
// The six branches of the tab shell, in order.
const std::vector<ShellBranch>& shellBranches();
// Every route: the top-level ones, then each branch's, in order. Matching tries them in this order.
const std::vector<const Route*>& allRoutes();

// The table as the router receives it (allRoutes, shellBranches, matchLocation, parentLocation).
RouteTable appRouteTable();

// The route of a location (a path with an optional query and fragment), or none when no route
// matches: an unknown path, a path not beginning with "/", an empty segment, or a malformed
// percent escape or text that is not UTF-8 after decoding. One trailing "/" is ignored.
std::optional<RouteMatch> matchLocation(std::string_view location);

// The page a shell page goes back to through the route hierarchy: the nearest shorter path (the
// location's path less its last segments, without its query) that a route of the same branch
// shows, down to the branch's first route. None for a branch's first route, a top-level route
// and a location that matches no route.
//   parentLocation("/customers/abc/payment?correct=t1")  // "/customers/abc"
//   parentLocation("/transactions/new/expense")          // "/transactions"
std::optional<std::string> parentLocation(std::string_view location);

// "/transactions/new/:kind": expense when the path's kind is exactly "expense", income otherwise.
OperationKind operationKindForNewTransaction(std::string_view pathKind);

}  // namespace quenvar
