// The failures of backups and of the Kelvo import, each with a stable code that the screens word.
//
//   BackupFormatError       a file that is not an encrypted backup, or a header out of range; it
//                           carries only its message ("not a QUENVAR backup", "bad backup header")
//   BackupPasswordException the tag of an encrypted backup does not verify: a wrong password or a
//                           changed file (the two are not told apart)
//   BackupException         a judgement on the bytes of a plain backup: "not_a_backup", "damaged",
//                           "newer_version", and "unsent_changes" (raised by the
//                           backup screen); text form "BackupException(<code>)"
//   KelvoException          the Kelvo reader's judgement: "not_kelvo", "damaged", "too_large";
//                           text form "KelvoException: <code>"
#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

class BackupFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class BackupPasswordException : public std::runtime_error {
 public:
  BackupPasswordException() : std::runtime_error("BackupPasswordException") {}
};

class BackupException : public std::runtime_error {
 public:
  explicit BackupException(std::string code)
      : std::runtime_error("BackupException(" + code + ")"), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

class KelvoException : public std::runtime_error {
 public:
  explicit KelvoException(std::string code)
      : std::runtime_error("KelvoException: " + code), code_(std::move(code)) {}
  const std::string& code() const { return code_; }

 private:
  std::string code_;
};

}  // namespace quenvar
