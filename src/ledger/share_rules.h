// The rules of what leaves the device: the file names of shared pictures and the WhatsApp
// click-to-chat number and link.
//
// File names: "Tolumbra-" + kind word + "-" + key + ".png", then every character other than an
// ASCII letter, an ASCII digit, ".", "_" and "-" becomes one "-" (a UTF-8 character counts as one
// character). So a name never carries a path separator or a character that some file system or
// share target refuses:  pictureFileName(PictureKind::statement, "A 1/2")
//                          == "Tolumbra-statement-A-1-2.png"
//
// whatsAppNumber: Persian and Arabic-Indic digits read as Latin; everything but "0"-"9" and "+"
// is dropped; a leading "00" is dropped, else a number without "+" gets its country code
// (Validators::withCountryCode); every "+" is dropped; the digits are the number when there are
// 8 to 15 of them, none otherwise.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenvar {

enum class PictureKind { receipt, statement, bothSides };

// "receipt", "statement", "both-sides".
std::string_view pictureKindWord(PictureKind kind);
std::string pictureFileName(PictureKind kind, std::string_view key);
// Every character outside [A-Za-z0-9._-] replaced by "-".
std::string sanitizeFileName(std::string_view name);

std::optional<std::string> whatsAppNumber(std::optional<std::string_view> phone);
// "https://wa.me/<number>?text=<message encoded as a URI component>".
std::string whatsAppLink(std::string_view number, std::string_view message);

}  // namespace quenvar
