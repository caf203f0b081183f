/*
 * Walks a chain of checks on the session, the server and the selected business, and the first one
 * that returns ends the decision. The location is cut to its path before the checks compare it.
 * Each redirect is a new string from go, while an empty optional means that the location stays.
 */
#include "app/redirect.h"

namespace quenvar {

namespace {

constexpr std::string_view kSplash = "/";
constexpr std::string_view kWelcome = "/welcome";
constexpr std::string_view kServer = "/server";
constexpr std::string_view kLogin = "/login";
constexpr std::string_view kRegister = "/register";
constexpr std::string_view kChangePassword = "/change-password";
constexpr std::string_view kBusinesses = "/businesses";
constexpr std::string_view kDashboard = "/dashboard";
constexpr std::string_view kAdmin = "/admin";

std::optional<std::string> go(std::string_view path) { return std::string(path); }

// The path alone: the redirect decides on paths, never on query parameters.
std::string_view pathOnly(std::string_view location) {
  const auto end = location.find_first_of("?#");
  return end == std::string_view::npos ? location : location.substr(0, end);
}

}  // namespace

std::optional<std::string> resolveRedirect(const RedirectInput& input) {
  std::string_view location = pathOnly(input.location);
  const std::string_view home = input.businessSelected ? kDashboard : kBusinesses;
  // Reads location when called, not when defined, so after step 4 it tests the rewritten path.
  const auto isAuth = [&] { return location == kLogin || location == kRegister; };

  // 1. The stored session is still being read: only the splash.
  if (input.sessionLoading) {
    if (location == kSplash) return std::nullopt;
    return go(kSplash);
  }
  // 2.
  if (location == kServer) return std::nullopt;
  // 3. No server and nobody signed in.
  if (!input.serverConfigured && !input.signedIn) {
    if (!input.ownerNameSet) {
      if (location == kWelcome) return std::nullopt;
      return go(kWelcome);
    }
    // Other paths fall through to step 6, where "/" also leads home.
    if (isAuth() || location == kWelcome) return go(home);
  }
  // 4.
  if (location == kWelcome) location = kSplash;
  // 5.
  if (input.signedIn || !input.ownerNameSet) {
    // Signed out at this point means that no owner name is set, as the outer condition shows.
    if (!input.signedIn) {
      if (isAuth()) return std::nullopt;
      return go(kLogin);
    }
    // Must come before the check that sends "/change-password" home, or a user who has to change
    // the password could not stay on that page.
    if (input.mustChangePassword) {
      if (location == kChangePassword) return std::nullopt;
      return go(kChangePassword);
    }
    if (isAuth() || location == kSplash || location == kChangePassword) return go(home);
    if (location == kAdmin) return go(kBusinesses);
  } else {
    // 6. A device owner without a session.
    if (isAuth()) return std::nullopt;
    if (location == kSplash || location == kChangePassword) return go(home);
  }
  // 7.
  if (!location.starts_with(kBusinesses) && !input.businessSelected) return go(kBusinesses);
  // 8.
  return std::nullopt;
}

}  // namespace quenvar
