/*
 * Holds the application's routes and turns a location into one of them. The route lists are built
 * on first use and then kept, which lets allRoutes and each RouteMatch point into them instead of
 * copying. matchLocation cuts off the fragment and the query, splits and decodes the path and
 * takes the first route whose segments agree, so list order decides between a fixed word and a
 * parameter. parentLocation starts from that match and shortens its pattern within the route's
 * branch. A branch's position in the list must equal the branch number in its routes.
 */
#include "app/route_table.h"

#include <cstdint>

namespace quenvar {

namespace {

// The party kind, operation kind and forced flag keep Route's defaults here; withKind, forced and
// partyBranch set them afterwards.
Route route(std::string path, std::string screen, int branch, std::vector<std::string> query = {}) {
  Route r;
  r.path = std::move(path);
  r.screen = std::move(screen);
  r.branch = branch;
  r.queryParameters = std::move(query);
  return r;
}

Route withKind(Route r, PartyKind kind) {
  r.partyKind = kind;
  return r;
}

// Tells apart the two routes that share ChangePasswordScreen: "/change-password" passes true and
// "/settings/password" passes false.
Route forced(Route r, bool value) {
  r.forced = value;
  return r;
}

// Customers (branch 1, operation "sale") and suppliers (branch 2, "purchase"), from the kind.
ShellBranch partyBranch(PartyKind kind) {
  const bool customer = kind == PartyKind::customer;
  const int index = customer ? 1 : 2;
  const std::string word(partyKindPath(kind));
  const std::string root = "/" + word;
  // Unlike its siblings below, this route is not passed through withKind: it carries an operation
  // kind instead. The customer pattern ends in "/:id/sale", the supplier one in "/:id/purchase".
  Route operation = route(root + "/:id/" + (customer ? "sale" : "purchase"), "OperationFormScreen",
                          index, {"correct"});
  operation.operationKind = customer ? OperationKind::sale : OperationKind::purchase;
  // "/new" must stand before "/:id": both patterns have two segments, and the first match wins, so
  // the other order would open the detail page with the id "new".
  return ShellBranch{
      index,
      word,
      {
          withKind(route(root, "PartiesScreen", index), kind),
          withKind(route(root + "/new", "PartyFormScreen", index), kind),
          withKind(route(root + "/:id", "PartyDetailScreen", index), kind),
          withKind(route(root + "/:id/edit", "PartyFormScreen", index), kind),
          operation,
          withKind(route(root + "/:id/payment", "PaymentFormScreen", index, {"correct"}), kind),
      }};
}

// parentLocation uses a route's branch number as an index into this vector, so the branches must
// be pushed in the order 0 to 5. Inserting or moving one means renumbering its routes and those of
// the branches after it.
std::vector<ShellBranch> makeBranches() {
  std::vector<ShellBranch> branches;
  branches.push_back(ShellBranch{0,
                                 "dashboard",
                                 {
                                     route("/dashboard", "DashboardScreen", 0),
                                     route("/dashboard/day", "DayReportScreen", 0),
                                     route("/dashboard/search", "SearchScreen", 0),
                                 }});
  branches.push_back(partyBranch(PartyKind::customer));
  branches.push_back(partyBranch(PartyKind::supplier));
  // "/transactions/invoice" must precede "/transactions/:id", or "invoice" would be taken as an
  // id.
  branches.push_back(
      ShellBranch{3,
                  "transactions",
                  {
                      route("/transactions", "TransactionsScreen", 3),
                      route("/transactions/invoice", "InvoiceFormScreen", 3, {"customer"}),
                      route("/transactions/new/:kind", "OperationFormScreen", 3, {"correct"}),
                      route("/transactions/:id", "TransactionDetailScreen", 3),
                  }});
  // "item-sales" comes before ":kind" for the same reason: both patterns have two segments.
  branches.push_back(ShellBranch{4,
                                 "reports",
                                 {
                                     route("/reports", "ReportsScreen", 4),
                                     route("/reports/item-sales", "ItemSalesScreen", 4),
                                     route("/reports/:kind", "ReportViewerScreen", 4, {"party"}),
                                 }});
  // No fixed path here competes with a parameter of the same length, so the order of these routes
  // does not affect matching. A new three-segment fixed path under roles, currencies,
  // cash-accounts or accounts would have to precede the parameter route.
  const int s = 5;
  branches.push_back(
      ShellBranch{s,
                  "settings",
                  {
                      route("/settings", "SettingsScreen", s),
                      route("/settings/business", "BusinessProfileScreen", s),
                      route("/settings/members", "MembersScreen", s),
                      route("/settings/roles", "RolesScreen", s),
                      route("/settings/roles/:roleId", "RoleEditorScreen", s),
                      route("/settings/currencies", "CurrenciesScreen", s),
                      route("/settings/currencies/:code", "ExchangeRatesScreen", s),
                      route("/settings/activity", "ActivityScreen", s),
                      route("/settings/backup", "BackupScreen", s),
                      route("/settings/kelvo-import", "KelvoImportScreen", s),
                      route("/settings/devices", "DevicesScreen", s),
                      route("/settings/sync-issues", "SyncIssuesScreen", s),
                      route("/settings/migration", "MigrationScreen", s),
                      forced(route("/settings/password", "ChangePasswordScreen", s), false),
                      route("/settings/delete-account", "DeleteAccountScreen", s),
                      route("/settings/learning", "LearningScreen", s),
                      route("/settings/cash-accounts", "CashAccountsScreen", s),
                      route("/settings/cash-accounts/:id", "CashLedgerScreen", s),
                      route("/settings/categories", "CategoriesScreen", s),
                      route("/settings/items", "ItemsScreen", s),
                      route("/settings/invoices", "InvoiceSettingsScreen", s),
                      route("/settings/accounts", "ChartOfAccountsScreen", s),
                      route("/settings/accounts/:id", "GeneralLedgerScreen", s),
                      route("/settings/trial-balance", "TrialBalanceScreen", s),
                      route("/settings/journal", "JournalFormScreen", s),
                      route("/settings/fiscal-years", "FiscalYearsScreen", s),
                  }});
  return branches;
}

// The segments are views into the caller's text, which must outlive them. The first character is
// skipped without a check. "/a/b" gives "a" and "b", but "/" gives one empty segment, which is why
// matchLocation handles "/" apart.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> segments;
  std::size_t start = 1;  // after the leading "/"
  // With "<=" a trailing "/" still yields an empty last segment. "/customers//" loses one slash in
  // matchLocation, splits into "customers" and "", and is refused.
  while (start <= path.size()) {
    const auto slash = path.find('/', start);
    const auto end = slash == std::string_view::npos ? path.size() : slash;
    segments.push_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return segments;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // char may be signed, so the byte is made unsigned before it is compared and masked.
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = 0;
    std::uint32_t point = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2;
      point = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      point = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      point = byte & 0x07;
    } else {
      // A continuation byte (10xxxxxx) or a byte from 0xF8 up cannot begin a character.
      return false;
    }
    // The text ends inside the character; this check also keeps the loop below within bounds.
    if (i + static_cast<std::size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts with 3, and (3 << 6) | 0x29 gives 0xE9.
      point = (point << 6) | (next & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes; entries 0 and 1 are
    // padding. C0 80 decodes to 0, below 0x80, and is refused as overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
      return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

// Percent-decodes a component; "+" is a space in queries only. None when malformed.
std::optional<std::string> decode(std::string_view text, bool plusIsSpace) {
  std::string result;
  // Decoding never lengthens the text, so one reservation is enough.
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;  // "%" needs two hex digits after it
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%41" gives 4 * 16 + 1 = 65, the letter "A".
      result.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      result.push_back(' ');
    } else {
      result.push_back(c);
    }
  }
  // Checked on the whole result, because one character can be spread over several escapes, as in
  // "%C3%A9".
  if (!isValidUtf8(result)) return std::nullopt;
  return result;
}

// The query's parameters, decoded; the first of a repeated name counts. None when malformed.
std::optional<std::map<std::string, std::string>> parseQuery(std::string_view query) {
  std::map<std::string, std::string> parameters;
  std::size_t start = 0;
  // An empty query runs the loop once, skips the empty pair and returns an empty map. Empty pairs,
  // as in "a=1&&b=2", are skipped too.
  while (start <= query.size()) {
    const auto amp = query.find('&', start);
    const auto end = amp == std::string_view::npos ? query.size() : amp;
    const auto pair = query.substr(start, end - start);
    if (!pair.empty()) {
      const auto equals = pair.find('=');
      // Without "=" the whole pair is the name and the value is empty. Only the first "="
      // separates, so "a=b=c" gives "a" the value "b=c".
      auto name = decode(pair.substr(0, equals), true);
      auto value = decode(
          equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
      // One malformed pair fails the whole query, and with it the match, even if no route reads
      // that parameter.
      if (!name || !value) return std::nullopt;
      parameters.emplace(std::move(*name), std::move(*value));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return parameters;
}

}  // namespace

std::vector<std::string> Route::pathParameters() const {
  std::vector<std::string> names;
  for (auto segment : splitPath(path)) {
    // The empty test must come first: the path "/" splits into one empty segment, on which front()
    // is not allowed.
    if (!segment.empty() && segment.front() == ':') names.emplace_back(segment.substr(1));
  }
  return names;
}

const std::vector<Route>& topLevelRoutes() {
  static const std::vector<Route> routes{
      route("/", "SplashScreen", kNoBranch),
      route("/welcome", "WelcomeScreen", kNoBranch),
      route("/server", "ServerScreen", kNoBranch),
      route("/login", "LoginScreen", kNoBranch),
      route("/register", "RegisterScreen", kNoBranch),
      forced(route("/change-password", "ChangePasswordScreen", kNoBranch), true),
      route("/businesses", "BusinessSelectionScreen", kNoBranch),
      route("/businesses/new", "CreateBusinessScreen", kNoBranch),
      route("/businesses/hidden", "HiddenBusinessesScreen", kNoBranch),
  };
  return routes;
}

const std::vector<ShellBranch>& shellBranches() {
  static const std::vector<ShellBranch> branches = makeBranches();
  return branches;
}

const std::vector<const Route*>& allRoutes() {
  // The loops bind references, so the stored addresses are those of the elements in the two static
  // lists. Looping over copies would leave dangling pointers.
  static const std::vector<const Route*> routes = [] {
    std::vector<const Route*> all;
    for (const auto& r : topLevelRoutes()) all.push_back(&r);
    for (const auto& branch : shellBranches()) {
      for (const auto& r : branch.routes) all.push_back(&r);
    }
    return all;
  }();
  return routes;
}

RouteTable appRouteTable() {
  return RouteTable{&allRoutes(), &shellBranches(), &matchLocation, &parentLocation};
}

OperationKind operationKindForNewTransaction(std::string_view pathKind) {
  return pathKind == "expense" ? OperationKind::expense : OperationKind::income;
}

std::optional<RouteMatch> matchLocation(std::string_view location) {
  // The fragment goes first, so that a "?" inside it is not taken for the start of a query.
  const auto fragment = location.find('#');
  if (fragment != std::string_view::npos) location = location.substr(0, fragment);
  std::string_view query;
  const auto question = location.find('?');
  std::string_view path = location;
  if (question != std::string_view::npos) {
    path = location.substr(0, question);
    query = location.substr(question + 1);
  }
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);

  // Split before decoding, so that an escaped "/" stays inside its segment.
  std::vector<std::string> segments;
  if (path != "/") {
    for (auto raw : splitPath(path)) {
      if (raw.empty()) return std::nullopt;
      auto decoded = decode(raw, false);
      if (!decoded) return std::nullopt;
      segments.push_back(std::move(*decoded));
    }
  }
  const auto parameters = parseQuery(query);
  if (!parameters) return std::nullopt;

  for (const Route* candidate : allRoutes()) {
    std::vector<std::string_view> pattern;
    // "/" gets an empty pattern, just as its location gets no segments above, so the two sizes
    // agree at 0.
    if (candidate->path != "/") pattern = splitPath(candidate->path);
    if (pattern.size() != segments.size()) continue;
    RouteMatch match;
    bool matches = true;
    for (std::size_t i = 0; i < pattern.size() && matches; ++i) {
      if (pattern[i].front() == ':') {
        // A parameter accepts whatever non-empty text stands in its place. A candidate that fails
        // later is dropped with what it collected, as match is new for each one.
        match.pathParameters.emplace(std::string(pattern[i].substr(1)), segments[i]);
      } else {
        matches = pattern[i] == segments[i];
      }
    }
    if (!matches) continue;
    match.route = candidate;
    // Passes on just the parameters that the route lists; others in the location are dropped
    // without an error.
    for (const auto& name : candidate->queryParameters) {
      auto given = parameters->find(name);
      if (given != parameters->end()) match.queryParameters.emplace(name, given->second);
    }
    match.operationKind = candidate->operationKind;
    // This text must stay equal to the pattern in makeBranches, since it picks the one route whose
    // operation kind comes from the path. at("kind") finds its entry because the pattern has just
    // matched.
    if (candidate->path == "/transactions/new/:kind") {
      match.operationKind = operationKindForNewTransaction(match.pathParameters.at("kind"));
    }
    return match;
  }
  return std::nullopt;
}

std::optional<std::string> parentLocation(std::string_view location) {
  const std::optional<RouteMatch> match = matchLocation(location);
  if (!match || match->route->branch == kNoBranch) return std::nullopt;
  const ShellBranch& branch = shellBranches()[static_cast<std::size_t>(match->route->branch)];
  // Shorter patterns of the branch's own routes, so that "/transactions/new" is not read as the
  // transaction "new"; the location's segments (as written) fill the kept part.
  std::string_view path = location.substr(0, location.find_first_of("?#"));
  if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The same trimming as in matchLocation keeps these segments in step with the pattern, one for
  // one. They stay percent-encoded, so the returned path is a valid location again.
  const std::vector<std::string_view> segments = splitPath(path);
  const std::vector<std::string_view> pattern = splitPath(match->route->path);
  // Tests before it decrements, so kept runs from one less than the pattern's size down to 1; a
  // one-segment pattern skips the loop and has no parent. For "/transactions/new/expense", kept 2
  // gives "/transactions/new", which no route has as its pattern, and kept 1 gives
  // "/transactions".
  for (std::size_t kept = pattern.size(); kept-- > 1;) {
    std::string prefix;
    std::string shown;
    for (std::size_t i = 0; i < kept; ++i) {
      prefix += "/" + std::string(pattern[i]);
      shown += "/" + std::string(segments[i]);
    }
    for (const Route& r : branch.routes) {
      // Patterns are compared with patterns, while the result uses the real segments:
      // "/customers/:id" is found and "/customers/abc" is returned.
      if (r.path == prefix) return shown;
    }
  }
  return std::nullopt;
}

}  // namespace quenvar
