/*
 * Answers the secure-storage calls without keeping anything in memory between them: each call
 * works out its file again from the key. A write seals the value first and then puts the sealed
 * bytes on disk; a read loads the file and unseals it, both through the same transform function.
 * Failures leave as ChannelException with one of the codes below. A secret that does not exist is
 * no failure: it reads as null and deletes successfully.
 */
#ifdef _WIN32
// The secure-storage plug-in of the Windows runner: every secret in a file of its own under the
// user's application-support folder (%APPDATA%\com.quenvarapp\QUENVAR\secure), protected with the
// user's data-protection key (DPAPI), so that only this Windows user can read it. It serves the
// channel protocol of core/secure_store.h ("read", "write", "delete" with their codes).
// Keeps: a write replaces the file whole (temporary file, flushed, then renamed over).
// Refuses: keys are never put into a path as they stand; the file name is the key's hex form.
#include <shlobj.h>
#include <wincrypt.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/channels.h"
#include "runner/windows/windows_plugins.h"

namespace quenvar::runner {
namespace {

// The codes of core/secure_store.h's channel protocol.
constexpr const char* kUnavailable = "secure_storage_unavailable";
constexpr const char* kFailed = "secure_storage_failed";
constexpr const char* kBadArguments = "invalid_arguments";

// CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so unique_ptr would still call
// the deleter; the test keeps that value away from CloseHandle.
struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using FileHandle = std::unique_ptr<void, HandleCloser>;

// An absent argument and one of another type are refused alike, but an empty text passes.
std::string textArgument(const PluginJson& arguments, const char* name) {
  if (!arguments.is_object() || !arguments.contains(name) || !arguments[name].is_string()) {
    throw ChannelException(kBadArguments, std::string("The call needs a text \"") + name + "\"");
  }
  return arguments[name].get<std::string>();
}

std::wstring storageFolder() {
  PWSTR roaming = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &roaming))) {
    // The shell asks for this buffer to be freed even when the call failed; CoTaskMemFree accepts
    // null.
    CoTaskMemFree(roaming);
    throw ChannelException(kUnavailable, "The application-support folder cannot be found");
  }
  std::wstring folder = std::wstring(roaming) + L"\\com.quenvarapp\\QUENVAR\\secure";
  CoTaskMemFree(roaming);
  // Creates the missing parent folders as well. From the second call on the folder is normally
  // there, so the "exists" results count as success. Since fileFor comes through here, reads and
  // deletes also create the folder.
  const int made = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
    throw ChannelException(kUnavailable, "The secure-storage folder cannot be made");
  }
  return folder;
}

std::wstring fileFor(const std::string& key) {
  static constexpr wchar_t kHex[] = L"0123456789abcdef";
  std::wstring name;
  // Each byte gives two digits: the key "a/B" becomes "612f42", so a separator cannot reach the
  // path and keys differing only in case keep separate files. The unsigned type matters: a
  // negative char would index outside kHex.
  for (unsigned char c : key) {
    name.push_back(kHex[c >> 4]);
    name.push_back(kHex[c & 0xF]);
  }
  return storageFolder() + L"\\" + name + L".secret";
}

// Seals when `protect` is true, otherwise unseals; `what` only opens the error message. With
// CRYPTPROTECT_UI_FORBIDDEN the system fails the call instead of prompting the user.
std::vector<BYTE> transform(bool protect, const std::string& what, const BYTE* data,
                            std::size_t size) {
  DATA_BLOB in{static_cast<DWORD>(size), const_cast<BYTE*>(data)};
  DATA_BLOB out{};
  const BOOL ok = protect ? CryptProtectData(&in, L"Tolumbra", nullptr, nullptr, nullptr,
                                             CRYPTPROTECT_UI_FORBIDDEN, &out)
                          : CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr,
                                               CRYPTPROTECT_UI_FORBIDDEN, &out);
  if (!ok)
    throw ChannelException(kFailed,
                           what + " failed (error " + std::to_string(GetLastError()) + ")");
  // The system allocated this output, and after unsealing it holds the plain secret. It is copied
  // first, then wiped, and only then freed, because freed memory may no longer be touched.
  std::vector<BYTE> bytes(out.pbData, out.pbData + out.cbData);
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return bytes;
}

PluginJson readSecret(const std::string& key) {
  FileHandle file(CreateFileW(fileFor(key).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    // Saved at once, since later system calls may replace the thread's last error.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      // Null tells the caller that nothing is stored, as distinct from a stored empty text.
      return PluginJson{{"value", nullptr}};
    }
    throw ChannelException(kFailed,
                           "Reading a secret failed (error " + std::to_string(error) + ")");
  }
  LARGE_INTEGER size{};
  // The limit is 1 << 24 = 16,777,216 bytes, and a file of exactly that size still passes. It
  // bounds the allocation below and keeps the size within the DWORD that ReadFile takes.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (1 << 24)) {
    throw ChannelException(kFailed, "Reading a secret failed");
  }
  std::vector<BYTE> sealed(static_cast<std::size_t>(size.QuadPart));
  DWORD read = 0;
  // A short read counts as a failure, so only complete sealed data goes on to be unsealed.
  if (!sealed.empty() &&
      (!ReadFile(file.get(), sealed.data(), static_cast<DWORD>(sealed.size()), &read, nullptr) ||
       read != sealed.size())) {
    throw ChannelException(kFailed, "Reading a secret failed");
  }
  std::vector<BYTE> plain = transform(false, "Unsealing a secret", sealed.data(), sealed.size());
  std::string value(plain.begin(), plain.end());
  SecureZeroMemory(plain.data(), plain.size());
  return PluginJson{{"value", value}};
}

PluginJson writeSecret(const std::string& key, const std::string& value) {
  // Sealing comes before any file is touched: if it fails, the earlier secret stays as it was, and
  // the temporary file never holds plain text.
  const std::vector<BYTE> sealed = transform(
      true, "Sealing a secret", reinterpret_cast<const BYTE*>(value.data()), value.size());
  const std::wstring target = fileFor(key);
  // Being in the target's own folder, the temporary file is on the same volume and can be renamed
  // over it.
  const std::wstring temporary = target + L".tmp";
  {
    // CREATE_ALWAYS also overwrites a temporary file left behind by an interrupted write.
    FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file.get() == INVALID_HANDLE_VALUE ||
        !WriteFile(file.get(), sealed.data(), static_cast<DWORD>(sealed.size()), &written,
                   nullptr) ||
        written != sealed.size() || !FlushFileBuffers(file.get())) {
      // The file was opened without sharing, so its handle must be closed before DeleteFileW can
      // remove it.
      file.reset();
      DeleteFileW(temporary.c_str());
      throw ChannelException(kFailed, "Storing a secret failed");
    }
  }
  // The block above has closed the handle by now, which the rename needs. If the rename fails, the
  // old secret remains and the temporary file is removed.
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    throw ChannelException(kFailed, "Storing a secret failed");
  }
  return PluginJson::object();
}

PluginJson deleteSecret(const std::string& key) {
  if (!DeleteFileW(fileFor(key).c_str())) {
    const DWORD error = GetLastError();
    // Deleting the same key twice therefore succeeds both times.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      throw ChannelException(kFailed, "Deleting a secret failed");
    }
  }
  return PluginJson::object();
}

}  // namespace

PluginJson secureStorageCall(const std::string& method, const PluginJson& arguments) {
  // Checked before the arguments, so an unknown method answers "not_implemented" even when its key
  // is missing too.
  if (method != "read" && method != "write" && method != "delete") {
    throw ChannelException("not_implemented", "Unknown method " + method);
  }
  const std::string key = textArgument(arguments, "key");
  if (method == "read") return readSecret(key);
  if (method == "write") return writeSecret(key, textArgument(arguments, "value"));
  return deleteSecret(key);
}

}  // namespace quenvar::runner

#endif  // _WIN32
