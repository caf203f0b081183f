// The secure-storage plug-in of the Linux runner: keeps the application's secrets in the desktop's
// Secret Service (GNOME Keyring, KWallet, ...) through libsecret, one item per key, in the default
// collection. It serves the channel protocol described in core/secure_store.h. Where no Secret
// Service exists it fails with "secure_storage_unavailable" (the application then keeps its
// lock's record in a file of its own, core/fallback_secure_store.h); a service that exists but
// fails gives "secure_storage_failed". The plug-in itself never writes a file.
#ifdef QUENVAR_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "core/secure_store.h"
#include "runner/plugins/plugins.h"

namespace quenvar::runner {
namespace {

using Json = nlohmann::ordered_json;

std::string textArgument(const Json& args, const char* name) {
  auto it = args.is_object() ? args.find(name) : args.end();
  if (!args.is_object() || it == args.end() || !it->is_string()) {
    throw ChannelException(secure_storage::kBadArguments,
                           std::string("The call needs a text \"") + name + "\"");
  }
  return it->get<std::string>();
}

#ifdef QUENVAR_HAVE_LIBSECRET

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "com.quenvarapp.QUENVAR",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &kSchema;
}

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// True when the error says that no Secret Service exists to ask: no session bus can be reached,
// or nobody owns (and nothing can start) the service's name. A service that exists but does not
// answer in time, refuses, or stays locked is not "unavailable": the program must not take it for
// a desktop without a keyring.
bool serviceMissing(const GError* error) {
  if (!error) return false;
  if (error->domain == G_SPAWN_ERROR) return true;  // no bus to autolaunch
  if (error->domain == G_IO_ERROR) {
    return error->code != G_IO_ERROR_TIMED_OUT && error->code != G_IO_ERROR_CANCELLED &&
           error->code != G_IO_ERROR_CLOSED;
  }
  if (error->domain != G_DBUS_ERROR) return false;
  switch (error->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
      return true;
    default:
      return false;
  }
}

// A libsecret error as the channel's failure: "unavailable" only when no Secret Service exists
// (serviceMissing), a failure of the service otherwise (a locked collection, a refused prompt,
// no answer in time).
[[noreturn]] void fail(const char* what, GError* raw) {
  ErrorPtr error(raw);
  const std::string message =
      std::string(what) + ": " + (error ? error->message : "the keyring stayed locked");
  if (serviceMissing(error.get())) {
    throw ChannelException(secure_storage::kUnavailable,
                           "No Secret Service is available (" + message + ")");
  }
  throw ChannelException(secure_storage::kFailed, message);
}

Json readSecret(const std::string& key) {
  GError* error = nullptr;
  gchar* value =
      secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) fail("Reading a secret failed", error);
  if (!value) return Json{{"value", nullptr}};
  std::string text(value);
  secret_password_free(value);
  return Json{{"value", text}};
}

Json writeSecret(const std::string& key, const std::string& value) {
  GError* error = nullptr;
  const std::string label = "Tolumbra: " + key;
  const gboolean stored =
      secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                 nullptr, &error, "key", key.c_str(), nullptr);
  if (!stored || error) fail("Storing a secret failed", error);
  return Json::object();
}

Json deleteSecret(const std::string& key) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error) fail("Deleting a secret failed", error);
  return Json::object();
}

#endif  // QUENVAR_HAVE_LIBSECRET

Json handle(const std::string& method, const Json& args) {
  if (method != secure_storage::kRead && method != secure_storage::kWrite &&
      method != secure_storage::kDelete) {
    throw ChannelException("not_implemented", "Unknown method " + method);
  }
  const std::string key = textArgument(args, "key");
#ifdef QUENVAR_HAVE_LIBSECRET
  if (method == secure_storage::kRead) return readSecret(key);
  if (method == secure_storage::kWrite) return writeSecret(key, textArgument(args, "value"));
  return deleteSecret(key);
#else
  throw ChannelException(secure_storage::kUnavailable,
                         "This build has no Secret Service support (libsecret)");
#endif
}

}  // namespace

void registerSecureStoragePlugin(ChannelRegistry& registry) {
  registry.registerChannel(channels::kSecureStorage, handle);
}

}  // namespace quenvar::runner
