#ifdef _WIN32
#include "runner/windows/engine_library.h"

#include <stdexcept>

namespace quenvar::runner {
namespace {

bool complete(const QuenvarEngineApi& api) {
  return api.dpiForMonitor && api.resyncOutputStreams && api.createViewController &&
         api.destroyViewController && api.viewControllerEngine && api.viewControllerView &&
         api.handleTopLevelWindowMessage && api.forceRedraw && api.registrarForPlugin &&
         api.setChannelHandler && api.setNextFrameCallback && api.reloadSystemFonts;
}

}  // namespace

std::wstring toWide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                      out.data(), length);
  return out;
}

EngineLibrary::EngineLibrary(const std::wstring& absolutePath) {
  // The altered search order finds the library's own dependencies beside it.
  module_ = LoadLibraryExW(absolutePath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) throw std::runtime_error("the application library cannot be loaded");
  auto entry = reinterpret_cast<QuenvarEngineApiEntry>(
      reinterpret_cast<void*>(GetProcAddress(module_, QUENVAR_ENGINE_API_SYMBOL)));
  api_ = entry ? entry() : nullptr;
  if (!api_ || api_->abiVersion != QUENVAR_ENGINE_ABI_VERSION ||
      api_->size < sizeof(QuenvarEngineApi) || !complete(*api_)) {
    FreeLibrary(module_);
    throw std::runtime_error("the application library has no usable engine interface");
  }
}

EngineLibrary::~EngineLibrary() { FreeLibrary(module_); }

}  // namespace quenvar::runner

#endif  // _WIN32
