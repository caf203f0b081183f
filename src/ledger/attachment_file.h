// The receipt files a user attaches to a transaction: what is read from disk before anything is
// sent, and how a stored attachment's size reads.
//
// readAttachmentFile opens the picked file read-only and reads at most one byte more than
// kMaxAttachmentBytes, so a huge file is never loaded whole. It refuses, before any request:
//   - a file that cannot be opened or read      AttachmentFileError::unreadable
//   - an empty file                             AttachmentFileError::empty
//   - a file above kMaxAttachmentBytes          AttachmentFileError::tooLarge
// The server keeps receipts up to 10 MB; a larger upload would only be refused after it was sent.
//
// attachmentSizeKb: the size in bytes divided by 1024, rounded up (1 -> 1, 1024 -> 1, 1025 -> 2).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quenvar {

inline constexpr std::int64_t kMaxAttachmentMegabytes = 10;
inline constexpr std::int64_t kMaxAttachmentBytes = kMaxAttachmentMegabytes * 1024 * 1024;

class AttachmentFileError : public std::runtime_error {
 public:
  enum class Kind { unreadable, empty, tooLarge };
  explicit AttachmentFileError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

struct AttachmentFile {
  QByteArray bytes;
  std::string fileName;  // the file's own name, without its folder
};

AttachmentFile readAttachmentFile(const QString& path);

std::int64_t attachmentSizeKb(std::int64_t sizeBytes);

}  // namespace quenvar
