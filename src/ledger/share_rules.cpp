/*
 * Builds file names and chat links with functions that keep no state here, so they can be called
 * in any order. A picture name is put together first and filtered as a whole, so the key may hold
 * any characters. A phone number is reduced to bare digits or to none. The link builder encodes
 * only the message and inserts the number as given, so it relies on digits such as whatsAppNumber
 * returns.
 */
#include "ledger/share_rules.h"

#include "core/date_display.h"
#include "core/validators.h"

#include <cstddef>

namespace quenvar {

namespace {

bool allowedInFileName(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Unreserved characters of RFC 3986 stay; every other byte is percent-encoded.
std::string encodeUriComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // The unsigned copy keeps the shift below from going negative: byte 0xD8 gives indexes 13 and
    // 8, hence "%D8".
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' ||
        c == ')') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

}  // namespace

std::string_view pictureKindWord(PictureKind kind) {
  switch (kind) {
    case PictureKind::receipt:
      return "receipt";
    case PictureKind::statement:
      return "statement";
    case PictureKind::bothSides:
      break;
  }
  return "both-sides";
}

std::string sanitizeFileName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A stray continuation byte also takes this branch and, with those right after it, becomes one
    // "-".
    if (byte >= 0x80) {
      // One "-" for the whole UTF-8 sequence: skip its continuation bytes.
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
      out.push_back('-');
    } else {
      out.push_back(allowedInFileName(name[i]) ? name[i] : '-');
    }
  }
  return out;
}

std::string pictureFileName(PictureKind kind, std::string_view key) {
  std::string name = "Tolumbra-";
  name += pictureKindWord(kind);
  name += '-';
  name += key;
  name += ".png";
  return sanitizeFileName(name);
}

std::optional<std::string> whatsAppNumber(std::optional<std::string_view> phone) {
  if (!phone) return std::nullopt;
  std::string cleaned;
  for (char c : toLatinDigits(*phone)) {
    if ((c >= '0' && c <= '9') || c == '+') cleaned.push_back(c);
  }
  // Tested after cleaning, so "(00) 12 345 678" is seen as "0012345678" and leaves "12345678",
  // with no country code added.
  if (cleaned.starts_with("00")) {
    cleaned.erase(0, 2);
  } else if (!cleaned.starts_with('+')) {
    cleaned = Validators::withCountryCode(cleaned);
  }
  std::string digits;
  for (char c : cleaned) {
    if (c != '+') digits.push_back(c);
  }
  // The length counts the country code but no "+", so the eight digits of "+12345678" just pass.
  if (digits.size() < 8 || digits.size() > 15) return std::nullopt;
  return digits;
}

std::string whatsAppLink(std::string_view number, std::string_view message) {
  return "https://wa.me/" + std::string(number) + "?text=" + encodeUriComponent(message);
}

}  // namespace quenvar
