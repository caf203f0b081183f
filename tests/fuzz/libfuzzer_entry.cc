// The libFuzzer form of one fuzz target (scripts/fuzz.sh builds one program per target with
// clang's -fsanitize=fuzzer, the target's name in QUENVAR_FUZZ_TARGET). A finding is an uncaught
// exception, which libFuzzer reports as a crash with the input saved.
#include "fuzz_targets.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The backup target opens scratch copies of databases through Qt's file classes.
  static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quenvar::fuzz::Target* target = quenvar::fuzz::findTarget(QUENVAR_FUZZ_TARGET);
  if (!target) std::abort();
  target->run(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
