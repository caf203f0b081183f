// EngineLibrary: the application library ("data\app.so" beside the program), loaded by its
// absolute path, and the engine interface it exports.
// Keeps: the library loaded as long as the object lives; the library's own dependencies are
// looked up in its folder.
// Refuses: a library without the interface, of another interface version or with a missing
// function (std::runtime_error, the runner then exits 1).
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <string>

#include "runner/portable/engine_api.h"

namespace quenvar::runner {

class EngineLibrary {
 public:
  explicit EngineLibrary(const std::wstring& absolutePath);
  ~EngineLibrary();
  EngineLibrary(const EngineLibrary&) = delete;
  EngineLibrary& operator=(const EngineLibrary&) = delete;

  const QuenvarEngineApi& api() const { return *api_; }

 private:
  HMODULE module_ = nullptr;
  const QuenvarEngineApi* api_ = nullptr;
};

// UTF-8 to UTF-16 for the system's calls; invalid UTF-8 gives the empty text.
std::wstring toWide(const std::string& text);

// The program's own full path as the system reports it, in UTF-8; empty when it cannot be told.
std::string programPath();

}  // namespace quenvar::runner

#endif  // _WIN32
