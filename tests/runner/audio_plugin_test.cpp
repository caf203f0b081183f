// The Linux audio channel starts a real process: the test puts small player scripts on a PATH of
// its own, and they record the arguments they were started with.
#include "runner/plugins/audio_plugin.h"

#include "support/channel_failure.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <string>

namespace quenvar::runner {
namespace {

using Json = nlohmann::ordered_json;

// Replaces PATH for the life of the object.
class ScopedPath {
 public:
  // The old value is saved before the body overwrites it, and the destructor puts it back even
  // when a test leaves early on a failed assertion.
  explicit ScopedPath(const QString& path) : before_(qgetenv("PATH")) {
    // PATH is replaced, not extended, so a player installed on the machine can never be found in
    // place of a script.
    qputenv("PATH", path.toLocal8Bit());
  }
  ~ScopedPath() { qputenv("PATH", before_); }

 private:
  QByteArray before_;
};

class AudioPluginTest : public ::testing::Test {
 protected:
  AudioPluginTest() {
    // A folder name a shell would run a command from: the player must get it as it stands.
    assets_ = dir_.filePath(QStringLiteral("assets; touch hacked"));
    QDir().mkpath(assets_ + QStringLiteral("/sounds"));
    beep_ = assets_ + QStringLiteral("/sounds/beep.wav");
    QFile::copy(testing::sourceDir() + QStringLiteral("/assets/sounds/beep.wav"), beep_);
    // The player is expected to receive the resolved path, and a temporary folder may itself lie
    // behind a link. This has to follow the copy, since canonicalFilePath is empty for a file that
    // does not exist.
    beep_ = QFileInfo(beep_).canonicalFilePath();
    bin_ = dir_.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin_);
    // One handler serves the whole test although players are added and removed later, so it has to
    // search PATH at each call.
    handler_ = audioHandler(assets_);
  }

  // A player that writes its arguments, one a line, to <bin>/<name>.args.
  void addPlayer(const QString& name, const QByteArray& interpreter = "#!/bin/sh") {
    QFile script(bin_ + QLatin1Char('/') + name);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    const QByteArray record = (bin_ + QLatin1Char('/') + name + QStringLiteral(".args")).toLocal8Bit();
    // The arguments go to a .part file that is then renamed, so recorded() never reads a
    // half-written list. mv is named by its full path because PATH holds only the test's own
    // folder.
    script.write(interpreter + "\nprintf '%s\\n' \"$@\" > '" + record + ".part'\n/bin/mv '" +
                 record + ".part' '" + record + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  // The arguments the player was started with, once it has written them.
  QStringList recorded(const QString& name) {
    QFile file(bin_ + QLatin1Char('/') + name + QStringLiteral(".args"));
    // The handler answers "started" without waiting for the player to end, so the record may
    // appear later. It is polled every 20 ms for up to ten seconds.
    const QDeadlineTimer deadline(10000);
    while (!file.exists() && !deadline.hasExpired()) QThread::msleep(20);
    // A marker instead of an empty list makes the failed comparison say what happened.
    if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("<never started>")};
    QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    // Drops the empty piece after the last newline, and with it any argument that was itself
    // empty.
    lines.removeAll(QString());
    return lines;
  }

  std::string failure(const Json& args, const std::string& method = "playAsset") {
    return testing::channelFailure(handler_, method, args);
  }

  // Declared first, so it is destroyed last and removes the folder only after the other members
  // are gone.
  QTemporaryDir dir_;
  QString assets_;
  QString beep_;
  QString bin_;
  ChannelHandler handler_;
};

const Json kBeep{{"asset", "sounds/beep.wav"}, {"lowLatency", true}};

TEST_F(AudioPluginTest, PlaysTheAssetWithTheSoundServersPlayerElseAlsas) {
  ScopedPath path(bin_);
  addPlayer(QStringLiteral("aplay"));
  addPlayer(QStringLiteral("paplay"));
  // Both players are present and aplay was added first, so paplay wins by preference and not by
  // order of creation.
  EXPECT_EQ(handler_("playAsset", kBeep), (Json{{"status", "started"}, {"player", "paplay"}}));
  EXPECT_EQ(recorded(QStringLiteral("paplay")), QStringList{beep_});

  QFile::remove(bin_ + QStringLiteral("/paplay"));
  EXPECT_EQ(handler_("playAsset", kBeep)["player"], "aplay");
  // The whole path arrives as one argument, although its folder name holds spaces and a semicolon.
  EXPECT_EQ(recorded(QStringLiteral("aplay")), (QStringList{QStringLiteral("-q"), beep_}));
  EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("hacked"))));
}

TEST_F(AudioPluginTest, ReportsAMissingOrBrokenPlayerSoTheCallerCanBeep) {
  ScopedPath path(bin_);
  EXPECT_EQ(failure(kBeep), "no_player");
  // The script is found and executable but its interpreter does not exist, so the failure comes at
  // the start of the process and not in the search, which gives it a different code.
  addPlayer(QStringLiteral("paplay"), "#!/nonexistent/interpreter");
  EXPECT_EQ(failure(kBeep), "play_failed");
}

TEST_F(AudioPluginTest, PlaysOnlyFilesInsideTheAssetsFolder) {
  ScopedPath path(bin_);
  addPlayer(QStringLiteral("paplay"));
  QFile::copy(beep_, dir_.filePath(QStringLiteral("outside.wav")));
  // The link's name is a proper one inside the folder; only following it shows that the file lies
  // outside.
  QFile::link(dir_.filePath(QStringLiteral("outside.wav")), assets_ + QStringLiteral("/sounds/link.wav"));
  // An absolute path is refused even when it names the right asset, and so is a backslash. A
  // well-formed name with no regular file behind it, such as the folder "sounds", is reported as
  // not found instead.
  const struct {
    Json args;
    std::string code;
  } cases[] = {
      {Json::object(), "invalid_arguments"},
      {Json{{"asset", 7}}, "invalid_arguments"},
      {Json{{"asset", ""}}, "invalid_arguments"},
      {Json{{"asset", beep_.toStdString()}}, "invalid_arguments"},
      {Json{{"asset", "../outside.wav"}}, "invalid_arguments"},
      {Json{{"asset", "sounds/../../outside.wav"}}, "invalid_arguments"},
      {Json{{"asset", "sounds\\beep.wav"}}, "invalid_arguments"},
      {Json{{"asset", "sounds/link.wav"}}, "invalid_arguments"},
      {Json{{"asset", "sounds/missing.wav"}}, "asset_not_found"},
      {Json{{"asset", "sounds"}}, "asset_not_found"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.args), c.code) << c.args.dump();
  EXPECT_EQ(failure(kBeep, "stop"), "not_implemented");
  // Has to stand before the successful call below, which writes this very file.
  EXPECT_FALSE(QFile::exists(bin_ + QStringLiteral("/paplay.args")));

  // The same asset named by a roundabout path is still the asset.
  EXPECT_EQ(handler_("playAsset", Json{{"asset", "sounds/./../sounds/beep.wav"}})["status"],
            "started");
  EXPECT_EQ(recorded(QStringLiteral("paplay")), QStringList{beep_});
}

}  // namespace
}  // namespace quenvar::runner
