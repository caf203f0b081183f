/*
 * Decides, from plain values alone, what the audio and printing plug-ins may play and how they
 * print. An asset name is rebuilt segment by segment into a path, and a sound's bytes are walked
 * chunk by chunk without decoding them. For printing, one function turns ranges and copies into a
 * list of page indexes, and another computes where a page lands and at what size it is drawn.
 * Unusable input gives none, false or a fallback, not an exception of these functions' own.
 */
#include "runner/portable/plugin_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quenvar::runner {

std::optional<std::string> assetRelativePath(std::string_view asset, char separator) {
  if (asset.empty() || asset.front() == '/') return std::nullopt;
  std::string path;
  std::size_t start = 0;
  // `<=` gives a name ending in "/" one last, empty segment, which is refused; with `<` the name
  // "a/" would pass as "a".
  while (start <= asset.size()) {
    const std::size_t end = std::min(asset.find('/', start), asset.size());
    const std::string_view segment = asset.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    for (const char c : segment) {
      // Without the unsigned cast, UTF-8 bytes above 0x7F could be negative and be refused as
      // control characters.
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u == 0x7F || c == '\\' || c == ':') return std::nullopt;
    }
    if (!path.empty()) path += separator;
    path += segment;
    start = end + 1;
  }
  return path;
}

namespace {
std::uint32_t little32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  }
  return value;
}
}  // namespace

bool isWaveSound(std::string_view bytes) {
  if (bytes.size() < 12 || bytes.size() > kMaxSoundBytes) return false;
  if (bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return false;
  // The header's size leaves out its own first 8 bytes. The sum is 64-bit, so a field of
  // 0xFFFFFFFF cannot wrap to a small number; bytes after the declared end are tolerated.
  const std::uint64_t declared = std::uint64_t{little32(bytes, 4)} + 8;
  if (declared > bytes.size()) return false;
  // The chunks after "WAVE": a format chunk must come before the end the header declares.
  std::size_t at = 12;
  while (at + 8 <= declared) {
    const std::uint64_t size = little32(bytes, at + 4);
    // The first format chunk decides: it needs at least 16 bytes and must end within the declared
    // size.
    if (bytes.substr(at, 4) == "fmt ") return size >= 16 && at + 8 + size <= declared;
    // RIFF pads chunks to even length, so a chunk of 5 bytes moves `at` by 8 + 6 = 14.
    at += 8 + static_cast<std::size_t>(size + (size & 1));
  }
  return false;
}

std::vector<int> printSequence(int pageCount, const std::vector<PageRange>& ranges, int copies,
                               bool collate) {
  std::vector<int> pages;
  for (const PageRange& range : ranges) {
    const int from = std::max(range.from, 1);
    const int to = std::min(range.to, pageCount);
    // With 5 pages, the range 4 to 9 gives indexes 3 and 4. A reversed range adds nothing, and
    // overlapping ranges repeat their pages.
    for (int page = from; page <= to; ++page) pages.push_back(page - 1);
  }
  if (pages.empty()) {
    for (int page = 0; page < pageCount; ++page) pages.push_back(page);
  }
  copies = std::max(copies, 1);
  std::vector<int> sequence;
  sequence.reserve(pages.size() * static_cast<std::size_t>(copies));
  if (collate) {
    for (int copy = 0; copy < copies; ++copy)
      sequence.insert(sequence.end(), pages.begin(), pages.end());
  } else {
    for (const int page : pages)
      sequence.insert(sequence.end(), static_cast<std::size_t>(copies), page);
  }
  return sequence;
}

std::optional<PagePlacement> placePage(double pageWidth, double pageHeight, int areaWidth,
                                       int areaHeight, int dpi) {
  // Written as !(x > 0) so that a NaN size is refused too.
  if (!(pageWidth > 0) || !(pageHeight > 0) || areaWidth <= 0 || areaHeight <= 0) {
    return std::nullopt;
  }
  // The tighter side sets the scale: 600 x 800 points on 1200 x 1200 pixels gives min(2, 1.5) =
  // 1.5, a place of 900 x 1200 at x = 150.
  const double fit = std::min(areaWidth / pageWidth, areaHeight / pageHeight);
  PagePlacement place;
  place.width = std::clamp(static_cast<int>(std::lround(pageWidth * fit)), 1, areaWidth);
  place.height = std::clamp(static_cast<int>(std::lround(pageHeight * fit)), 1, areaHeight);
  place.x = (areaWidth - place.width) / 2;
  place.y = 0;
  double scale = std::min(1.0, kMaxRenderDpi / std::max(dpi, 1));
  const double pixels = double(place.width) * place.height * scale * scale;
  // The square root is needed because `scale` acts on both sides: 128 million pixels are four
  // times the limit, so the scale is halved.
  if (pixels > kMaxRenderPixels) scale *= std::sqrt(kMaxRenderPixels / pixels);
  place.renderWidth = std::max(1, static_cast<int>(std::floor(place.width * scale)));
  place.renderHeight = std::max(1, static_cast<int>(std::floor(place.height * scale)));
  return place;
}

}  // namespace quenvar::runner
