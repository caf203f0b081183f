// The rules of the Windows runner's plug-ins that need no Windows: which asset names the audio
// plug-in plays and which files are sounds it can hand to the system, and how the printing
// plug-in orders pages and fits them onto the printer's paper. Unit-tested on Linux.
// Keeps: asset names are relative, "/"-separated and stay inside the assets folder; pages keep
// their proportions and are drawn no finer than 300 dots per inch and 32 megapixels.
// Refuses: absolute names, "." and ".." segments, back slashes, drive colons and control
// characters in asset names; sounds that are not RIFF WAVE files or exceed kMaxSoundBytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenvar::runner {

// The asset's path below the assets folder, its segments joined with `separator`; none when the
// name is not a plain relative asset name.
std::optional<std::string> assetRelativePath(std::string_view asset, char separator);

inline constexpr std::size_t kMaxSoundBytes = 8u * 1024 * 1024;

// Whether `bytes` is a RIFF WAVE file with a format chunk, within kMaxSoundBytes, whose declared
// size the bytes hold.
bool isWaveSound(std::string_view bytes);

// A 1-based, inclusive range of pages as the print dialog gives it.
struct PageRange {
  int from = 1;
  int to = 1;
};

// The 0-based pages to print, in order: the ranges cut to 1..pageCount (all pages when none is
// given or none is left), each repeated `copies` times, collated (1 2 3 1 2 3) or not
// (1 1 2 2 3 3). Copies below 1 count as 1.
std::vector<int> printSequence(int pageCount, const std::vector<PageRange>& ranges, int copies,
                               bool collate);

struct PagePlacement {
  // Where the page lands in the printable area, in device pixels.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // The size the page is drawn at before it is stretched onto that place.
  int renderWidth = 0;
  int renderHeight = 0;
};

inline constexpr double kMaxRenderDpi = 300.0;
inline constexpr double kMaxRenderPixels = 32.0 * 1000 * 1000;

// A page of pageWidth x pageHeight points on a printable area of areaWidth x areaHeight device
// pixels at `dpi`: scaled to fit with its proportions kept, centred across the top; drawn at the
// printer's resolution, at most 300 dpi and 32 megapixels. None for an empty page or area.
std::optional<PagePlacement> placePage(double pageWidth, double pageHeight, int areaWidth,
                                       int areaHeight, int dpi);

}  // namespace quenvar::runner
