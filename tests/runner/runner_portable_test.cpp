// The runner's portable rules, as both the Windows and the Linux runner apply them: arguments to
// UTF-8, the window's placement at a DPI, the title-bar theme, the plug-in order and the engine
// project's paths resolved against the program's folder; and the Windows plug-ins' rules for
// asset names, sound files, the pages to print and their place on the paper.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/portable/command_line.h"
#include "runner/portable/engine_project.h"
#include "runner/portable/native_plugin_order.h"
#include "runner/portable/plugin_rules.h"
#include "runner/portable/window_metrics.h"

namespace {

using namespace quenvar::runner;

TEST(RunnerCommandLine, WideArgumentsAfterTheProgramBecomeUtf8) {
  const std::u16string unpaired(1, char16_t(0xD800));
  const char16_t* argv[] = {u"C:\\quenvar.exe", u"two words", u"", nullptr,
                            unpaired.c_str(),   u"کابل"};
  EXPECT_EQ(argumentsAfterProgram(6, argv),
            (std::vector<std::string>{"two words", "", "", "", "کابل"}));
  EXPECT_TRUE(argumentsAfterProgram(1, argv).empty());
  EXPECT_TRUE(argumentsAfterProgram(0, static_cast<const char16_t* const*>(nullptr)).empty());

  // A NUL-terminated argument is read up to the cap; a pair cut by the cap is invalid.
  const std::u16string longText(40000, u'a');
  EXPECT_EQ(utf16ToUtf8(longText.c_str()).size(), kMaxArgumentUnits);
  std::u16string cutPair(kMaxArgumentUnits - 1, u'a');
  cutPair += u"\U0001F600";
  EXPECT_EQ(utf16ToUtf8(cutPair.c_str()), "");
  cutPair.erase(0, 1);
  EXPECT_EQ(utf16ToUtf8(cutPair.c_str()).size(), kMaxArgumentUnits - 2 + 4);
  EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(RunnerWindow, PlacementScalesWithTheDpiCutTowardZero) {
  struct Case {
    unsigned dpi;
    LogicalPoint origin;
    PhysicalRect expected;
  };
  const Case cases[] = {
      {96, kWindowOrigin, {10, 10, 1280, 720}},
      {120, kWindowOrigin, {12, 12, 1600, 900}},  // 12.5 is cut to 12
      {144, kWindowOrigin, {15, 15, 1920, 1080}},
      {168, kWindowOrigin, {17, 17, 2240, 1260}},
      {0, kWindowOrigin, {10, 10, 1280, 720}},  // a failed query counts as 96
      {120, {-10, -3}, {-12, -3, 1600, 900}},   // toward zero, not down: -12.5 -> -12
      {97, {1, 95}, {1, 95, 1293, 727}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scaleToDpi(c.origin, kWindowSize, c.dpi), c.expected) << "at " << c.dpi << " DPI";
  }
  EXPECT_STREQ(kWindowTitle, "Tolumbra");
}

TEST(RunnerWindow, TitleBarFollowsTheAppTheme) {
  EXPECT_EQ(darkTitleBarFor(0u), std::optional<bool>(true));
  EXPECT_EQ(darkTitleBarFor(1u), std::optional<bool>(false));
  EXPECT_EQ(darkTitleBarFor(7u), std::optional<bool>(false));
  EXPECT_EQ(darkTitleBarFor(std::nullopt), std::nullopt);  // unreadable: no change
}

TEST(RunnerPlugins, SevenPluginsInTheirFixedOrder) {
  std::vector<std::string_view> channelOrder;
  std::set<std::string_view> names;
  for (const NativePlugin& plugin : kNativePlugins) {
    channelOrder.push_back(plugin.channel);
    names.insert(plugin.registrationName);
  }
  EXPECT_EQ(channelOrder, (std::vector<std::string_view>{
                              quenvar::channels::kAudio, quenvar::channels::kConnectivity,
                              quenvar::channels::kSecureStorage, quenvar::channels::kLocalAuth,
                              quenvar::channels::kPrinting, quenvar::channels::kUrlLauncher,
                              quenvar::channels::kShare}));
  EXPECT_EQ(names.size(), kNativePlugins.size());
}

TEST(RunnerProject, PathsLieInDataBesideTheProgram) {
  const EngineProject relative = relativeEngineProject('\\');
  EXPECT_EQ(relative.assetsPath, "data\\assets");
  EXPECT_EQ(relative.icuDataPath, "data\\icudtl.dat");
  EXPECT_EQ(relative.appLibraryPath, "data\\app.so");
  EXPECT_EQ(relativeEngineProject('/').appLibraryPath, "data/app.so");
  EXPECT_TRUE(relative.entrypoint.empty());

  struct Case {
    const char* program;
    char separator;
    const char* library;
  };
  const Case resolved[] = {
      {"C:\\Program Files\\Tolumbra\\quenvar.exe", '\\',
       "C:\\Program Files\\Tolumbra\\data\\app.so"},
      {"C:/Tolumbra/quenvar.exe", '\\', "C:/Tolumbra\\data\\app.so"},
      {"C:\\quenvar.exe", '\\', "C:\\data\\app.so"},
      {"\\\\server\\share\\quenvar.exe", '\\', "\\\\server\\share\\data\\app.so"},
      {"\\\\?\\D:\\long\\quenvar.exe", '\\', "\\\\?\\D:\\long\\data\\app.so"},
      {"/opt/quenvar/quenvar", '/', "/opt/quenvar/data/app.so"},
      {"/quenvar", '/', "/data/app.so"},
      {"/opt/odd\\name/quenvar", '/', "/opt/odd\\name/data/app.so"},
  };
  for (const Case& c : resolved) {
    const EngineProject project = resolvedEngineProject(c.program, c.separator);
    EXPECT_EQ(project.appLibraryPath, c.library) << c.program;
  }
  EXPECT_EQ(resolvedEngineProject("/opt/q/quenvar", '/').icuDataPath, "/opt/q/data/icudtl.dat");
  EXPECT_EQ(resolvedEngineProject("/opt/q/quenvar", '/').assetsPath, "/opt/q/data/assets");

  // Nothing is resolved against the working directory.
  const Case refused[] = {
      {"quenvar.exe", '\\', ""},
      {"data\\quenvar.exe", '\\', ""},
      {"C:quenvar.exe", '\\', ""},
      {"\\quenvar.exe", '\\', ""},
      {"", '\\', ""},
      {"C:\\Tolumbra\\", '\\', ""},
      {"bin/quenvar", '/', ""},
      {"/opt/quenvar/", '/', ""},
      {"C:\\quenvar.exe", '/', ""},
  };
  for (const Case& c : refused) {
    EXPECT_THROW(resolvedEngineProject(c.program, c.separator), std::invalid_argument) << c.program;
  }
}

TEST(RunnerPluginRules, AssetNamesStayInsideTheAssetsFolder) {
  EXPECT_EQ(assetRelativePath("sounds/beep.wav", '\\'), "sounds\\beep.wav");
  EXPECT_EQ(assetRelativePath("sounds/beep.wav", '/'), "sounds/beep.wav");
  EXPECT_EQ(assetRelativePath("beep.wav", '\\'), "beep.wav");
  EXPECT_EQ(assetRelativePath("sounds/..beep.wav", '\\'), "sounds\\..beep.wav");
  for (const char* refused :
       {"", "/sounds/beep.wav", "../beep.wav", "sounds/../../beep.wav", "sounds/./beep.wav",
        "sounds//beep.wav", "sounds/", "sounds\\beep.wav", "C:/beep.wav", "C:beep.wav",
        "sounds/beep.wav\n", "..", "."}) {
    EXPECT_EQ(assetRelativePath(refused, '\\'), std::nullopt) << refused;
  }
}

// A little-endian field of a WAV header.
std::string little(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

TEST(RunnerPluginRules, OnlyWholeWaveFilesAreSounds) {
  const std::string format = "fmt " + little(16, 4) + little(1, 2) + little(1, 2) +
                             little(8000, 4) + little(8000, 4) + little(1, 2) + little(8, 2);
  const std::string data = "data" + little(4, 4) + std::string(4, '\x80');
  const auto riff = [](const std::string& chunks) {
    return "RIFF" + little(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
  };
  const std::string list = "LIST" + little(3, 4) + "abc" + std::string(1, '\0');  // padded
  EXPECT_TRUE(isWaveSound(riff(format + data)));
  EXPECT_TRUE(isWaveSound(riff(list + format + data)));  // the format chunk after another
  EXPECT_TRUE(isWaveSound(riff(format + data) + "trailing bytes"));

  const std::string whole = riff(format + data);
  EXPECT_FALSE(isWaveSound(""));
  EXPECT_FALSE(isWaveSound("RIFF"));
  EXPECT_FALSE(isWaveSound(whole.substr(0, whole.size() - 1)));  // shorter than it says
  EXPECT_FALSE(isWaveSound(riff(data)));                         // no format
  EXPECT_FALSE(isWaveSound(riff("fmt " + little(8, 4) + std::string(8, '\0'))));  // too short
  std::string notWave = whole;
  notWave.replace(8, 4, "AVI ");
  EXPECT_FALSE(isWaveSound(notWave));
  std::string huge = riff(format + data);
  huge.resize(kMaxSoundBytes + 1, '\0');
  EXPECT_FALSE(isWaveSound(huge));
}

TEST(RunnerPluginRules, PrintSequenceFollowsRangesCopiesAndCollation) {
  struct Case {
    int pages;
    std::vector<PageRange> ranges;
    int copies;
    bool collate;
    std::vector<int> sequence;
  };
  const std::vector<Case> cases = {
      {3, {}, 1, true, {0, 1, 2}},
      {3, {}, 2, true, {0, 1, 2, 0, 1, 2}},
      {3, {}, 2, false, {0, 0, 1, 1, 2, 2}},
      {5, {{2, 3}}, 1, true, {1, 2}},
      {5, {{4, 5}, {1, 1}}, 2, true, {3, 4, 0, 3, 4, 0}},
      {3, {{2, 9}}, 1, true, {1, 2}},     // cut to the document
      {3, {{5, 9}}, 1, true, {0, 1, 2}},  // nothing left: every page
      {3, {{0, 1}}, 0, false, {0}},       // page 0 and copies 0 do not exist
      {1, {{1, 1}}, 3, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(printSequence(c.pages, c.ranges, c.copies, c.collate), c.sequence)
        << c.pages << " pages, " << c.copies << " copies";
  }
}

TEST(RunnerPluginRules, PagesFitThePaperAndAreDrawnNoFinerThan300Dpi) {
  // A4 on an A4 printer at 600 dpi: the whole area, drawn at half the size.
  auto place = placePage(595, 842, 4960, 7016, 600);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->x, (4960 - place->width) / 2);
  EXPECT_EQ(place->y, 0);
  EXPECT_NEAR(place->width, 4960, 5);
  EXPECT_NEAR(place->height, 7016, 5);
  EXPECT_NEAR(place->renderWidth, place->width / 2, 1);
  EXPECT_NEAR(place->renderHeight, place->height / 2, 1);

  // A receipt roll (80 mm wide, long) on A4 at 300 dpi: full height, centred, at the
  // printer's own resolution.
  place = placePage(227, 2000, 2480, 3508, 300);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->height, 3508);
  EXPECT_EQ(place->x, (2480 - place->width) / 2);
  EXPECT_GT(place->x, 0);
  EXPECT_EQ(place->renderWidth, place->width);
  EXPECT_EQ(place->renderHeight, place->height);

  // A landscape page on portrait paper: the width fills, the page stays at the top.
  place = placePage(842, 595, 4960, 7016, 600);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->x, 0);
  EXPECT_EQ(place->width, 4960);
  EXPECT_NEAR(place->height, 3505, 2);

  // A huge plotter at 300 dpi: held to 32 megapixels, proportions kept.
  place = placePage(2384, 3370, 9933, 14042, 300);
  ASSERT_TRUE(place);
  EXPECT_LE(double(place->renderWidth) * place->renderHeight, kMaxRenderPixels);
  EXPECT_NEAR(double(place->renderWidth) / place->renderHeight,
              double(place->width) / place->height, 0.01);

  EXPECT_EQ(placePage(0, 842, 4960, 7016, 600), std::nullopt);
  EXPECT_EQ(placePage(595, 842, 0, 7016, 600), std::nullopt);
  EXPECT_TRUE(placePage(595, 842, 4960, 7016, 0));  // an unknown resolution is no failure
}

}  // namespace
