/*
 * Reads the "/app-info" answer into plain values, groups its videos and filters its addresses
 * before they are opened. The provider's builder makes a repository over the current client, whose
 * load awaits the answer and hands it to the JSON readers; an exception on that way ends the load.
 * The link functions are separate from parsing: a bad address does not fail the load, it gives no
 * link when a caller asks for one.
 */
#include "settings/app_info_repository.h"

#include "platform/json_read.h"
#include "services/shared_providers.h"

#include <QUrl>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace quenvar {

using Json = nlohmann::ordered_json;

LearningVideo LearningVideo::fromJson(const Json& json) {
  json::requireObject(json, "video");
  LearningVideo video;
  video.url = json::requireString(json, "url");
  video.title = json::requireString(json, "title");
  video.titleFa = json::optionalString(json, "titleFa");
  video.titlePs = json::optionalString(json, "titlePs");
  video.topic = json::optionalString(json, "topic");
  return video;
}

// A missing translation falls back to the plain title. The result refers to a member, so it is
// valid only while this video lives.
const std::string& LearningVideo::titleFor(const std::string& languageCode) const {
  if (languageCode == "fa" && titleFa) return *titleFa;
  if (languageCode == "ps" && titlePs) return *titlePs;
  return title;
}

AppInfo AppInfo::fromJson(const Json& json) {
  json::requireObject(json, "app information");
  AppInfo info;
  info.websiteUrl = json::optionalString(json, "websiteUrl");
  info.youTubeUrl = json::optionalString(json, "youTubeUrl");
  info.privacyUrl = json::requireString(json, "privacyUrl");
  (void)json::requireString(json, "deleteAccountUrl");
  info.contactEmail = json::optionalString(json, "contactEmail");
  // A null pointer here leaves the list empty, which is not an error.
  if (const Json* videos = json::optionalField(json, "videos")) {
    if (!videos->is_array()) {
      throw json::JsonReadError("\"videos\" must be a list, not " + json::typeName(*videos));
    }
    for (const Json& video : *videos) info.videos.push_back(LearningVideo::fromJson(video));
  }
  return info;
}

std::vector<std::pair<std::string, std::vector<LearningVideo>>> videosByTopic(
    const std::vector<LearningVideo>& videos) {
  // A vector of pairs with a linear search keeps the order of first occurrence, which a map would
  // sort away. Topics "B", none, "B" give "B" with two videos, then "" with one.
  std::vector<std::pair<std::string, std::vector<LearningVideo>>> groups;
  for (const LearningVideo& video : videos) {
    const std::string topic = video.topic.value_or("");
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& group) { return group.first == topic; });
    if (found == groups.end()) {
      groups.emplace_back(topic, std::vector<LearningVideo>{});
      // Adding a group may move the vector's storage, so the iterator is taken again before it is
      // used.
      found = groups.end() - 1;
    }
    found->second.push_back(video);
  }
  return groups;
}

std::optional<std::string> openableWebLink(const std::string& address) {
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // The host test also refuses a bare "example.org", which parses as a relative path with neither
  // scheme nor host.
  if (!url.isValid() || url.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    return std::nullopt;
  }
  return address;
}

std::optional<std::string> openableMailLink(const std::string& email) {
  const auto at = email.find('@');
  // Text is needed on both sides of the first "@": "@b" and "a@" are refused.
  if (email.empty() || at == std::string::npos || at == 0 || at + 1 == email.size()) {
    return std::nullopt;
  }
  for (const char c : email) {
    // Nothing that would add headers, a second address or a scheme of its own.
    if (c <= ' ' || c == '?' || c == '&' || c == '#' || c == ':' || c == '/' || c == ',' ||
        c == '<' || c == '>' || c == '%' || c == '"' || c == '\\' || c == 0x7f) {
      return std::nullopt;
    }
  }
  return "mailto:" + email;
}

std::string privacyLink(const std::string& privacyUrl, const std::string& languageCode) {
  return privacyUrl + "?lang=" + languageCode;
}

QCoro::Task<AppInfo> AppInfoRepository::load() const {
  // The copy lives in the coroutine's frame, so the client outlasts the wait even if the
  // repository does not.
  const ApiClient client = client_;
  QCoro::Task<Json> asking = client.get("/app-info");
  const Json answer = co_await std::move(asking);
  co_return AppInfo::fromJson(answer);
}

namespace app_info_builders {

QCoro::Task<AppInfo> appInfo(Ref ref) {
  // Watching the client, not just reading it, makes a changed server address start a new load.
  const AppInfoRepository repository(ref.watch(apiClientProvider));
  QCoro::Task<AppInfo> loading = repository.load();
  co_return co_await std::move(loading);
}

}  // namespace app_info_builders

}  // namespace quenvar
