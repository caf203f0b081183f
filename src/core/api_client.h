// ApiClient: the one road from the application to its server.
//
// JSON over HTTP(S) below "<server address>/api/v1", on the UI thread's event loop
// (QNetworkAccessManager awaited with QCoro). Every failure of the transport reaches the caller as
// ApiException (fromTransportError): time-outs and refused or dropped connections give "network";
// an answer outside 200..299 gives the server's error code (or "validation_failed",
// "http_<status>"), and so does a redirect that is not followed ("http_302"); the unconfigured
// client gives "no_server" and sends nothing; an answer larger than the options allow gives
// "response_too_large" (counted after decompression); a 2xx answer that could not be read whole
// gives "network". Other failures (an answer that is not JSON, a bad path) reach the caller
// unchanged.
//
// Authenticated calls pass the interceptor chain. The first interceptor is the client's own bearer
// step: it takes the access token from the TokenSource (the sign-in repository) and, when the
// server answers 401, runs one token refresh - shared by every request refused while it runs - and
// resends that request once with the new token, without any interceptor. A request whose 401 comes
// back after a refresh that ended meanwhile is resent with the newer token without a new refresh.
// When the refresh gives false the client calls TokenSource::onSessionExpired and the 401 reaches
// the caller; when the refresh throws, onSessionExpired is called all the same (the source may
// have dropped its session first) and the exception reaches the caller.
// `post(..., authenticated = false)` (sign-in, registration, refresh) passes no interceptor: no
// token, no refresh.
//
// Addresses: the base must be http or https; a redirect is followed only to http or https, never
// from https down to http, and - when the request carries a token or a body (sign-in,
// registration, refresh, every authenticated call with a token) - never to another origin
// (scheme, host or port): such a request fails with "http_" + the redirect's status. Every
// id put into a path goes through `segment` (or `path`), every query name and value is encoded by
// the client; a path with a query, a fragment or a "." / ".." segment is refused.
//
//   ApiClient client("https://books.example.com");
//   client.setTokenSource(authRepository);                       // a std::weak_ptr<TokenSource>
//   Json parties = co_await client.get(ApiClient::path({"businesses", id, "parties"}),
//                                      {{"page", "1"}, {"search", text}});
//   Json created = co_await client.post("/auth/login", body, /*authenticated=*/false);
//   co_await client.putFile(ApiClient::path({"businesses", id, "logo"}), png, "image/png", name);
//
// The client is a cheap handle: copies share one connection pool, token source and refresh. A call
// keeps the shared state alive until it ends, so a call may outlive every handle.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/api_exception.h"

namespace quenvar {

class TokenSource;

// Query parameters in the order they are sent; names and values are plain text (the client
// encodes them).
using QueryParams = std::vector<std::pair<std::string, std::string>>;
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One request as the interceptors see it.
struct ApiRequest {
  std::string method;  // "GET", "POST", "PUT", "DELETE"
  std::string path;    // below the base address: begins with "/", segments already encoded
  QueryParams query;
  HttpHeaders headers;
  QByteArray body;
  bool retried = false;  // set on the single resend after a token refresh
  bool rawBody = false;  // the caller wants the answer's bytes, not JSON

  // Header names compare without regard to case.
  std::optional<std::string> header(std::string_view name) const;
  void setHeader(std::string name, std::string value);
  void removeHeader(std::string_view name);
};

struct ApiResponse {
  int status = 0;
  HttpHeaders headers;
  QByteArray body;
};

// What one send gave: an answer with a status in 200..299, or a transport failure.
using ApiResult = std::variant<ApiResponse, TransportFailure>;

// A step of the authenticated client. Request steps run in the order the interceptors were added;
// a failure passes the error steps in the same order until one of them answers it.
class ApiInterceptor {
 public:
  virtual ~ApiInterceptor() = default;
  // May change the request before it is sent.
  virtual QCoro::Task<ApiRequest> onRequest(ApiRequest request);
  // Gives a response to answer the call with, or a failure (the same one, or a new one) to pass
  // on. Throwing ends the call with that exception.
  virtual QCoro::Task<ApiResult> onError(ApiRequest request, TransportFailure failure);
};

class ApiClient {
 public:
  struct Options {
    std::chrono::milliseconds connectTimeout{10'000};
    // The longest pause with nothing sent or received once connected.
    std::chrono::milliseconds receiveTimeout{30'000};
    int maxRedirects = 5;
    // The largest answer read: JSON answers (and error bodies), and the raw bytes of getBytes.
    // A larger one fails with ApiException "response_too_large".
    qint64 maxJsonBytes = 32LL * 1024 * 1024;
    qint64 maxDownloadBytes = 256LL * 1024 * 1024;
  };

  // A client of the server at `serverUrl` (normalised first). Throws std::invalid_argument when it
  // is not an http or https address (see normalizeServerUrl).
  explicit ApiClient(std::string_view serverUrl);
  ApiClient(std::string_view serverUrl, Options options);

  // The client of a device without a server: every call fails with ApiException "no_server" and
  // nothing leaves the device.
  static ApiClient unconfigured();

  // The normalised server address, and "<server address>/api/v1".
  const std::string& serverUrl() const;
  const std::string& baseUrl() const;
  bool isConfigured() const;

  // The token source of authenticated calls; held weakly (the source usually holds this client).
  void setTokenSource(std::weak_ptr<TokenSource> source);
  // Appends an interceptor to the authenticated chain, after the bearer step.
  void addInterceptor(std::shared_ptr<ApiInterceptor> interceptor);

  // GET; the answer decoded as JSON (null for an empty answer).
  QCoro::Task<nlohmann::ordered_json> get(std::string path, QueryParams query = {}) const;
  // POST with a JSON body, or with no body at all when `body` is none.
  QCoro::Task<nlohmann::ordered_json> post(std::string path,
                                           std::optional<nlohmann::ordered_json> body,
                                           bool authenticated = true) const;
  QCoro::Task<nlohmann::ordered_json> post(std::string path) const;
  QCoro::Task<nlohmann::ordered_json> put(std::string path, nlohmann::ordered_json body) const;
  // DELETE without a body; completes on any answer in 200..299.
  QCoro::Task<void> deleteResource(std::string path) const;
  // GET; the answer's raw bytes.
  QCoro::Task<QByteArray> getBytes(std::string path, QueryParams query = {}) const;
  // PUT / POST of a multipart form with exactly one part, "file", holding `bytes` under
  // `fileName` with the media type `contentType` ("image/png"). The answer is ignored. Throws
  // std::invalid_argument for a content type that is not "type/subtype".
  QCoro::Task<void> putFile(std::string path, QByteArray bytes, std::string contentType,
                            std::string fileName) const;
  QCoro::Task<void> postFile(std::string path, QByteArray bytes, std::string contentType,
                             std::string fileName) const;

  // One path segment, percent-encoded: every byte but A-Z a-z 0-9 - . _ ~ is escaped, so "/",
  // "?", "#" and "%" stay inside the segment. Throws std::invalid_argument for "", "." and "..".
  static std::string segment(std::string_view value);
  // "/" followed by the encoded segments joined by "/": path({"businesses", id}) ->
  // "/businesses/<id>".
  static std::string path(std::initializer_list<std::string_view> segments);

  class Impl;

 private:
  ApiClient() = default;
  std::shared_ptr<Impl> impl_;
};

namespace api_detail {
// Exposed for tests: the form of a multipart upload and the checks behind it.
struct MultipartForm {
  std::string contentType;  // "multipart/form-data; boundary=..."
  QByteArray body;
};
MultipartForm buildMultipartForm(const QByteArray& bytes, std::string_view contentType,
                                 std::string_view fileName);
// The file name as it may stand inside the quoted filename parameter: '"', CR and LF are
// written as %22, %0D and %0A.
std::string escapeMultipartFileName(std::string_view fileName);
// Percent-encodes every byte but the unreserved ones.
std::string percentEncode(std::string_view text);
}  // namespace api_detail

}  // namespace quenvar
