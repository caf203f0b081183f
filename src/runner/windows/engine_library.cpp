/*
 * Loads the application library and hands out its table of engine functions once the table has
 * passed every check, so callers can use its entries without testing them for null. It also holds
 * the text conversion and the program path lookup; those two report failure by an empty text,
 * while the constructor throws.
 */
#ifdef _WIN32
#include "runner/windows/engine_library.h"

#include <stdexcept>

#include "runner/portable/command_line.h"

namespace quenvar::runner {
namespace {

// A function added to QuenvarEngineApi needs its test here too, or a null entry would pass
// unnoticed.
bool complete(const QuenvarEngineApi& api) {
  return api.dpiForMonitor && api.resyncOutputStreams && api.createViewController &&
         api.destroyViewController && api.viewControllerEngine && api.viewControllerView &&
         api.handleTopLevelWindowMessage && api.forceRedraw && api.registrarForPlugin &&
         api.setChannelHandler && api.setNextFrameCallback && api.reloadSystemFonts &&
         api.interfaceLanguage && api.openDocument && api.documentPageCount &&
         api.documentPageSize && api.renderDocumentPage && api.closeDocument;
}

}  // namespace

std::wstring toWide(const std::string& text) {
  if (text.empty()) return {};
  // The first call only measures. The length is passed explicitly, so no terminating null is
  // counted or written.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      out.data(), length);
  return out;
}

std::string programPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A path that does not fit is cut and the full buffer size returned, so only a smaller length
    // proves it whole. Otherwise the buffer doubles, from 260 up to the limit below.
    if (length < path.size()) {
      path.resize(length);
      return utf16ToUtf8(
          std::u16string_view(reinterpret_cast<const char16_t*>(path.c_str()), path.size()));
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

EngineLibrary::EngineLibrary(const std::wstring& absolutePath) {
  // The altered search order finds the library's own dependencies beside it.
  module_ = LoadLibraryExW(absolutePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) throw std::runtime_error("the application library cannot be loaded");
  auto entry = reinterpret_cast<QuenvarEngineApiEntry>(
      reinterpret_cast<void*>(GetProcAddress(module_, QUENVAR_ENGINE_API_SYMBOL)));
  api_ = entry ? entry() : nullptr;
  // The order matters: version and size are checked before complete() reads the entries, as a
  // shorter table would be read past its end. A larger one is accepted.
  if (!api_ || api_->abiVersion != QUENVAR_ENGINE_ABI_VERSION ||
      api_->size < sizeof(QuenvarEngineApi) || !complete(*api_)) {
    // The destructor does not run when a constructor throws, so the module is released here.
    FreeLibrary(module_);
    throw std::runtime_error("the application library has no usable engine interface");
  }
}

EngineLibrary::~EngineLibrary() { FreeLibrary(module_); }

}  // namespace quenvar::runner

#endif  // _WIN32
