// AppInfo: the maker's links and the how-to videos, read from the server's "/app-info" each time
// it is loaded, so new videos and changed links reach users without a new version.
//
// AppInfo::fromJson keeps "websiteUrl", "youTubeUrl", "contactEmail" (text or null), the required
// "privacyUrl" and "videos" (a list of objects, or null for none); "deleteAccountUrl" must be a
// text but is not kept. A required key missing or not a text, "videos" that is not a list, or an
// element that is not an object fails the whole load with json::JsonReadError.
//
// What may be opened: openableLink() gives the address as a QUrl-ready text only when it is an
// http or https address with a host (and, for the contact, "mailto:" + an address without
// scheme-changing characters); anything else - "javascript:", "file:", a custom scheme - is
// never handed to the system.
//
// AppInfoRepository::load: GET "/app-info" through the ApiClient; its failures arrive as the
// client's ApiException. appInfoProvider loads it once and keeps it until invalidated or until
// the client changes.
#pragma once

#include "core/api_client.h"
#include "platform/state_container.h"

#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <vector>

namespace quenvar {

struct LearningVideo {
  std::string url;
  std::string title;
  std::optional<std::string> titleFa;
  std::optional<std::string> titlePs;
  std::optional<std::string> topic;
  static LearningVideo fromJson(const nlohmann::ordered_json& json);
  // The title for a language code ("fa", "ps", else English).
  const std::string& titleFor(const std::string& languageCode) const;
  bool operator==(const LearningVideo&) const = default;
};

struct AppInfo {
  std::optional<std::string> websiteUrl;
  std::optional<std::string> youTubeUrl;
  std::string privacyUrl;
  std::optional<std::string> contactEmail;
  std::vector<LearningVideo> videos;
  static AppInfo fromJson(const nlohmann::ordered_json& json);
  bool operator==(const AppInfo&) const = default;
};

// The videos grouped by topic, topics in the order they first occur ("" for no topic).
std::vector<std::pair<std::string, std::vector<LearningVideo>>> videosByTopic(
    const std::vector<LearningVideo>& videos);

// An http or https address with a host, as given; none for anything else.
std::optional<std::string> openableWebLink(const std::string& address);
// "mailto:" + the address when it is a plain e-mail address; none otherwise.
std::optional<std::string> openableMailLink(const std::string& email);
// The privacy address with "?lang=" and the language code joined as plain text.
std::string privacyLink(const std::string& privacyUrl, const std::string& languageCode);

class AppInfoRepository {
 public:
  explicit AppInfoRepository(ApiClient client) : client_(std::move(client)) {}
  QCoro::Task<AppInfo> load() const;

 private:
  ApiClient client_;
};

namespace app_info_builders {
QCoro::Task<AppInfo> appInfo(Ref ref);
}

inline const FutureProvider<AppInfo> appInfoProvider{app_info_builders::appInfo, "appInfo"};

}  // namespace quenvar
