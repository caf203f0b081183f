// The runner's portable rules, as both the Windows and the Linux runner apply them: arguments to
// UTF-8, the window's placement at a DPI, the title-bar theme, the plug-in order and the engine
// project's paths resolved against the program's folder.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/portable/command_line.h"
#include "runner/portable/engine_project.h"
#include "runner/portable/native_plugin_order.h"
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

}  // namespace
