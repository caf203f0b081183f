/*
 * Reads a picked file into memory under a size limit and reports each refusal as a typed error.
 * The size is checked both before and after reading, because the file can change in between.
 */
#include "ledger/attachment_file.h"

#include <QFile>
#include <QFileInfo>

namespace quenvar {

namespace {
// The last return covers a value outside the enum.
const char* whatOf(AttachmentFileError::Kind kind) {
  switch (kind) {
    case AttachmentFileError::Kind::unreadable:
      return "attachment unreadable";
    case AttachmentFileError::Kind::empty:
      return "attachment empty";
    case AttachmentFileError::Kind::tooLarge:
      return "attachment too large";
  }
  return "attachment";
}
}  // namespace

AttachmentFileError::AttachmentFileError(Kind kind) : std::runtime_error(whatOf(kind)), kind_(kind) {}

AttachmentFile readAttachmentFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    throw AttachmentFileError(AttachmentFileError::Kind::unreadable);
  }
  // Refuses an oversized file before any byte is read. A file of exactly kMaxAttachmentBytes
  // passes.
  if (file.size() > kMaxAttachmentBytes) {
    throw AttachmentFileError(AttachmentFileError::Kind::tooLarge);
  }
  // A file that grew since it was measured is still cut at one byte above the limit.
  QByteArray bytes = file.read(kMaxAttachmentBytes + 1);
  // Checked before the empty test, since a failed read can also give no bytes and would then be
  // reported as an empty file.
  if (file.error() != QFileDevice::NoError) {
    throw AttachmentFileError(AttachmentFileError::Kind::unreadable);
  }
  if (bytes.size() > kMaxAttachmentBytes) {
    throw AttachmentFileError(AttachmentFileError::Kind::tooLarge);
  }
  if (bytes.isEmpty()) throw AttachmentFileError(AttachmentFileError::Kind::empty);
  return {std::move(bytes), QFileInfo(path).fileName().toStdString()};
}

std::int64_t attachmentSizeKb(std::int64_t sizeBytes) {
  if (sizeBytes <= 0) return 0;
  // Adding 1023 makes the integer division round up: 2049 gives 3072 / 1024 = 3.
  return (sizeBytes + 1023) / 1024;
}

}  // namespace quenvar
