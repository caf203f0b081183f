// The router's redirect rules as a pure function.
//
// The router reads the session, the settings and the server URL (without subscribing), computes
// these inputs and asks resolveRedirect where the requested location may go. The first rule that
// decides ends it:
//   1. while the session loads, everything shows the splash "/";
//   2. the server page "/server" is always allowed;
//   3. without a server and signed out: no owner name -> the welcome pages "/welcome"; an owner
//      name -> sign-in, registration and welcome lead home;
//   4. "/welcome" counts as "/" below;
//   5. signed in, or no owner name: signed out -> "/login" (sign-in and registration stay); a
//      forced password change -> "/change-password"; sign-in, registration, "/" and
//      "/change-password" -> home; "/admin" -> "/businesses";
//   6. otherwise (a device owner, signed out): sign-in and registration stay; "/" and
//      "/change-password" -> home;
//   7. anything outside "/businesses..." needs a selected business, else "/businesses";
//   8. stay.
// Home is "/dashboard" with a selected business and "/businesses" without.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

struct RedirectInput {
  bool ownerNameSet = false;        // deviceOwnerName is set
  bool businessSelected = false;    // selectedBusinessId is set
  std::string location;             // the requested path (a query or fragment is ignored)
  bool mustChangePassword = false;  // the signed-in user must change the password
  bool serverConfigured = false;    // the server URL is not none
  bool sessionLoading = false;      // the session is loading and has no value yet
  bool signedIn = false;            // the session has a value that is not none
};

// The path to go to, or none when the location stays.
std::optional<std::string> resolveRedirect(const RedirectInput& input);

}  // namespace quenvar
