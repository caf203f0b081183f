/*
 * Checks resolveRedirect, which takes the device's state and a requested location and returns
 * either a new target or no value, meaning the page may stay. A table of rows fixes the answer to
 * single calls, one rule or chain of rules at a time. A second test feeds each answer back in as
 * the next location, with the flags unchanged, until no value comes back. Both fill a
 * RedirectInput by hand, so no router or window takes part.
 */
#include "app/redirect.h"

#include <gtest/gtest.h>

#include <string>

namespace quenvar {
namespace {

// One row: the state of the device and the requested location; expected is empty for "stay".
struct Case {
  // Goes into the failure trace and is never compared. Joined numbers name the rules a row passes
  // through: "4+5.1" is settled by 5.1 after 4 has let it on.
  const char* rule;
  bool sessionLoading;
  bool serverConfigured;
  bool signedIn;
  bool ownerNameSet;
  bool businessSelected;
  // Set only in rows that are also signed in; the chain test below keeps to the same pairing.
  bool mustChangePassword;
  // May carry a query: "/login?from=x" has to be judged like "/login".
  const char* location;
  const char* expected;
};

constexpr const char* kStay = "";

// clang-format off
const Case kCases[] = {
  // rule                         load   server signed owner  biz    mustCh location               expected
  {"1 loading: splash stays",       true,  true,  false, false, false, false, "/",                   kStay},
  {"1 loading: even /server",       true,  true,  false, false, false, false, "/server",             "/"},
  {"1 loading: signed-in pages",    true,  true,  true,  true,  true,  false, "/dashboard",          "/"},
  {"1 loading: no server",          true,  false, false, false, false, false, "/welcome",            "/"},
  {"2 server page, signed out",     false, false, false, false, false, false, "/server",             kStay},
  {"2 server page, must change",    false, true,  true,  false, true,  true,  "/server",             kStay},
  {"3.1 welcome stays",             false, false, false, false, false, false, "/welcome",            kStay},
  {"3.1 login -> welcome",          false, false, false, false, false, false, "/login",              "/welcome"},
  {"3.1 dashboard -> welcome",      false, false, false, false, true,  false, "/dashboard",          "/welcome"},
  {"3.1 splash -> welcome",         false, false, false, false, false, false, "/",                   "/welcome"},
  {"3.2 login -> businesses",       false, false, false, true,  false, false, "/login",              "/businesses"},
  {"3.2 register -> businesses",    false, false, false, true,  false, false, "/register",           "/businesses"},
  {"3.2 welcome -> businesses",     false, false, false, true,  false, false, "/welcome",            "/businesses"},
  {"3.2 login -> dashboard",        false, false, false, true,  true,  false, "/login",              "/dashboard"},
  {"3.3 on to 6, 7: no business",   false, false, false, true,  false, false, "/dashboard",          "/businesses"},
  {"3.3 on to 6, 8: business",      false, false, false, true,  true,  false, "/dashboard",          kStay},
  {"3.3 on to 6.2: splash -> home", false, false, false, true,  true,  false, "/",                   "/dashboard"},
  {"4+5.1 welcome as splash",       false, true,  false, false, false, false, "/welcome",            "/login"},
  {"4+5.3 welcome as splash",       false, true,  true,  false, true,  false, "/welcome",            "/dashboard"},
  {"4+6.2 welcome as splash",       false, true,  false, true,  true,  false, "/welcome",            "/dashboard"},
  {"5.1 login stays",               false, true,  false, false, false, false, "/login",              kStay},
  {"5.1 register stays",            false, true,  false, false, false, false, "/register",           kStay},
  {"5.1 dashboard -> login",        false, true,  false, false, true,  false, "/dashboard",          "/login"},
  {"5.1 splash -> login",           false, true,  false, false, false, false, "/",                   "/login"},
  {"5.2 must change: dashboard",    false, true,  true,  false, true,  true,  "/dashboard",          "/change-password"},
  {"5.2 must change: stays",        false, true,  true,  false, true,  true,  "/change-password",    kStay},
  {"5.2 must change: settings pwd", false, true,  true,  true,  true,  true,  "/settings/password",  "/change-password"},
  {"5.2 must change: login",        false, true,  true,  false, false, true,  "/login",              "/change-password"},
  {"5.3 login -> home",             false, true,  true,  false, true,  false, "/login",              "/dashboard"},
  {"5.3 register -> home",          false, true,  true,  false, false, false, "/register",           "/businesses"},
  {"5.3 splash -> home",            false, true,  true,  false, false, false, "/",                   "/businesses"},
  {"5.3 change-password -> home",   false, true,  true,  false, true,  false, "/change-password",    "/dashboard"},
  {"5.3 signed in without server",  false, false, true,  false, true,  false, "/login",              "/dashboard"},
  {"5.4 admin -> businesses",       false, true,  true,  false, true,  false, "/admin",              "/businesses"},
  {"5.5+7 settings, no business",   false, true,  true,  false, false, false, "/settings",           "/businesses"},
  {"5.5+7 new business stays",      false, true,  true,  false, false, false, "/businesses/new",     kStay},
  {"5.5+7 hidden list stays",       false, true,  true,  false, false, false, "/businesses/hidden",  kStay},
  {"5.5+8 signed in, business",     false, true,  true,  false, true,  false, "/customers/abc",      kStay},
  {"6.1 owner: login stays",        false, true,  false, true,  false, false, "/login",              kStay},
  {"6.1 owner: register stays",     false, true,  false, true,  true,  false, "/register",           kStay},
  {"6.2 owner: splash -> home",     false, true,  false, true,  true,  false, "/",                   "/dashboard"},
  {"6.2 owner: change-password",    false, true,  false, true,  false, false, "/change-password",    "/businesses"},
  {"6.3+7 owner, no business",      false, true,  false, true,  false, false, "/customers",          "/businesses"},
  {"6.3+8 owner, business",         false, true,  false, true,  true,  false, "/customers",          kStay},
  {"7 business list stays",         false, true,  true,  false, false, false, "/businesses",         kStay},
  {"query ignored: auth stays",     false, true,  false, false, false, false, "/login?from=x",       kStay},
  {"query ignored: must change",    false, true,  true,  false, true,  true,  "/change-password?a=1", kStay},
};
// clang-format on

TEST(Redirect, WalksTheDecisionTableRowByRow) {
  // The checks are EXPECT, not ASSERT, so one wrong row doesn't hide the results of the rows after
  // it.
  for (const Case& c : kCases) {
    // All rows fail at the same source lines, so the trace is what tells them apart. It lasts for
    // one iteration.
    SCOPED_TRACE(std::string(c.rule) + " at " + c.location);
    // A fresh input for each row, so no flag leaks from one row into the next.
    RedirectInput input;
    input.sessionLoading = c.sessionLoading;
    input.serverConfigured = c.serverConfigured;
    input.signedIn = c.signedIn;
    input.ownerNameSet = c.ownerNameSet;
    input.businessSelected = c.businessSelected;
    input.mustChangePassword = c.mustChangePassword;
    input.location = c.location;
    const auto target = resolveRedirect(input);
    // A stay row demands no value at all. Returning the current location would fail too: "/login"
    // under 5.1 must give nothing, not "/login".
    if (std::string(c.expected).empty()) {
      EXPECT_FALSE(target.has_value()) << "went to " << target.value_or("");
    } else {
      // The placeholder turns a missing target into text that no row expects, so an absent
      // redirect fails with a readable message and the empty optional is never dereferenced.
      EXPECT_EQ(target.value_or("<stay>"), c.expected);
    }
  }
}

// Following the redirect from any start ends on a page that stays, within the router's limit.
TEST(Redirect, EveryChainSettlesWithinTheRedirectLimit) {
  // "/unknown" has no row in the table above; a location without a rule of its own has to settle
  // as well.
  const char* locations[] = {"/",         "/welcome",           "/server",     "/login",
                             "/register", "/dashboard",         "/businesses", "/change-password",
                             "/admin",    "/settings/password", "/unknown"};
  // Six flags give 64 combinations, and with 11 starts that makes 704 chains. Bits 3, for example,
  // is loading plus a configured server: "/server" goes to "/", which stays, so that chain has one
  // hop.
  for (int bits = 0; bits < 64; ++bits) {
    for (const char* start : locations) {
      RedirectInput input;
      input.sessionLoading = bits & 1;
      input.serverConfigured = bits & 2;
      input.signedIn = bits & 4;
      input.ownerNameSet = bits & 8;
      input.businessSelected = bits & 16;
      // Bit 32 counts only together with bit 4, so a signed-out device never has to change its
      // password. Bits 32 alone therefore repeats the state of bits 0.
      input.mustChangePassword = (bits & 32) && input.signedIn;
      input.location = start;
      int hops = 0;
      // Only the location moves between calls. The loop ends at the first call that returns no
      // value, which is the page the chain settles on.
      while (auto next = resolveRedirect(input)) {
        // Reports a page that redirects to itself at its first hop, rather than as a chain that is
        // too long.
        ASSERT_NE(*next, input.location) << "redirects to itself from " << start;
        input.location = *next;
        // The increment comes first, so five hops pass and the sixth fails. ASSERT leaves the
        // test, which also ends a cycle over two or more pages that the check above can't see.
        ASSERT_LE(++hops, 5) << "no end from " << start << " with inputs " << bits;
      }
    }
  }
}

}  // namespace
}  // namespace quenvar
