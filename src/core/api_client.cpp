/*
 * Sends HTTP requests to one server and turns what comes back into JSON, bytes or an exception.
 * The public methods start static coroutines that hold the client's shared state by value; these
 * build a request and hand it to call, which checks the path, runs the interceptors, lets perform
 * do the network exchange and offers a failure to the interceptors again. perform watches one Qt
 * reply with timers, size limits and a redirect rule, and resultOf classifies the outcome. The
 * first interceptor adds the bearer token and answers a 401 with a shared refresh and one resend.
 */
#include "core/api_client.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>

#include "core/server_url.h"
#include "core/single_flight.h"
#include "core/token_source.h"
#include "platform/async.h"
#include "platform/json_read.h"
#include "platform/uuid.h"

namespace quenvar {

using Json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kApiPrefix = "/api/v1";
// A reserved top-level domain that never resolves; the unconfigured client never sends anyway.
constexpr std::string_view kNoServerBase = "http://no-server.invalid";

// Works on ASCII letters alone and independently of the locale, which is what header names and hex
// digits need.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

// The characters percentEncode leaves as they are; the path check accepts them too.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Characters a path may hold as they stand (RFC 3986 pchar without "%" and with "/").
bool isPathChar(unsigned char c) {
  if (isUnreserved(c)) return true;
  switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
      return true;
    default:
      return false;
  }
}

// A segment that an URL normaliser would resolve: ".", "..", also written as %2E.
bool isDotSegment(std::string_view segment) {
  std::string plain;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // Only the escape for a dot is undone, in either case. For ".%2E" the first dot is copied, the
    // escape adds the second, and the result \"..\" is refused; any other escape stays as text.
    if (segment[i] == '%' && i + 2 < segment.size() && segment[i + 1] == '2' &&
        asciiLower(segment[i + 2]) == 'e') {
      plain += '.';
      i += 2;
    } else {
      plain += segment[i];
    }
  }
  return plain == "." || plain == "..";
}

// A path below the base address: "/" and non-empty segments of path characters and %XX escapes;
// no query, no fragment, no dot segment.
void checkPath(std::string_view path) {
  // A lone "/" fails here as well, since a path needs at least one segment.
  if (path.size() < 2 || path.front() != '/') {
    throw std::invalid_argument("An API path must begin with \"/\": " + std::string(path));
  }
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c == '%') {
      // Both hex digits must lie inside the path. In "/a%4" the percent sign is at index 2 and the
      // size is 4, so 2 + 2 >= 4 refuses it; "/a%41" has size 5 and passes.
      if (i + 2 >= path.size() || !isHex(path[i + 1]) || !isHex(path[i + 2])) {
        throw std::invalid_argument("An API path has a bad %-escape: " + std::string(path));
      }
      i += 2;
    } else if (!isPathChar(c)) {
      throw std::invalid_argument(
          "An API path may not hold this character (encode ids with ApiClient::segment): " +
          std::string(path));
    }
  }
  std::size_t start = 1;
  // The "<=" is what catches a trailing slash. For "/a/" the first segment ends at 2 and start
  // becomes 3, equal to the size, so one more round finds an empty segment and throws. For "/a"
  // start becomes 3 with size 2 and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || isDotSegment(segment)) {
      throw std::invalid_argument("An API path has an empty, \".\" or \"..\" segment: " +
                                  std::string(path));
    }
    start = end + 1;
  }
}

// RFC 7230 token characters, for the halves of a media type.
bool isTokenChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= 'a' && c <= 'z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isTokenChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// A line break inside a value would end the header and let the rest be read as another one.
void checkHeaderText(std::string_view text) {
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\0') {
      throw std::invalid_argument("A request header may not hold a line break or NUL");
    }
  }
}

QByteArray toBytes(std::string_view text) {
  return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Json decodeJson(const QByteArray& body) {
  // A blank body, as a 204 answer has, becomes a JSON null instead of a parse error.
  if (body.trimmed().isEmpty()) return Json();
  return json::parse(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

TransportFailure failureOf(TransportFailure::Kind kind) {
  TransportFailure failure;
  failure.kind = kind;
  return failure;
}

bool isWebScheme(const QString& scheme) {
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int portOf(const QUrl& url) {
  return url.port(url.scheme().toLower() == QLatin1String("https") ? 443 : 80);
}

// Scheme, host and port: what a browser would call the origin.
bool sameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
         portOf(a) == portOf(b);
}

// The rule for following one redirect hop from `from` to `to`.
bool redirectAllowed(const QUrl& from, const QUrl& to, bool carriesCredentials) {
  const QString scheme = to.scheme().toLower();
  if (!to.isValid() || !isWebScheme(scheme) || to.host().isEmpty()) return false;
  if (from.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")) {
    return false;
  }
  // Going from http to https on the same host is therefore followed for a bare request but refused
  // for one with a token or body, because the scheme and the default port differ. The step from
  // https down to http was already refused above for both.
  if (carriesCredentials && !sameOrigin(from, to)) return false;
  return true;
}

// What the watchers of one reply saw.
struct ReplyWatch {
  // The reply's handlers record here why they aborted. Qt reports an abort as a general
  // cancellation, from which the reason could not be told afterwards.
  std::optional<TransportFailure::Kind> timedOut;
  bool redirectRefused = false;
  bool tooLarge = false;
  QUrl currentUrl;
  bool carriesCredentials = false;
};

// What a finished reply gave.
ApiResult resultOf(QNetworkReply& reply, const ReplyWatch& watch) {
  // The client's own reasons for stopping are tested before Qt's error code, because after an
  // abort that code would turn each of them into a plain connection error.
  const QNetworkReply::NetworkError error = reply.error();
  const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (watch.tooLarge) {
    TransportFailure failure = failureOf(TransportFailure::Kind::connectionError);
    failure.cause = ApiException("response_too_large", std::nullopt,
                                 "The server's answer is larger than this client reads");
    return failure;
  }
  if (watch.timedOut) return failureOf(*watch.timedOut);
  if (watch.redirectRefused) {
    // A redirect that is not followed stays the server's answer, as Qt leaves one to a scheme it
    // does not speak: "http_" + its status.
    if (!status.isValid()) return failureOf(TransportFailure::Kind::connectionError);
    TransportFailure failure = failureOf(TransportFailure::Kind::badResponse);
    failure.status = status.toInt();
    return failure;
  }
  // Errors below 200 are the connection's own (refused, closed, time-out, TLS, proxy, redirects):
  // whatever status arrived before, the answer is incomplete.
  if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
    return failureOf(error == QNetworkReply::TimeoutError
                         ? TransportFailure::Kind::receiveTimeout
                         : TransportFailure::Kind::connectionError);
  }
  // Without an HTTP status there is no answer to interpret, even when Qt reports no matching
  // connection error.
  if (!status.isValid()) return failureOf(TransportFailure::Kind::noResponse);
  // A successful status whose answer could not be read whole (its decompression failed, say) is
  // not an empty success.
  const int code = status.toInt();
  // Qt also sets an error for statuses such as 404, so an error alone does not mean a broken
  // answer. Only an error together with a 2xx status is treated as one here; a 404 goes on and
  // keeps its body.
  if (error != QNetworkReply::NoError && code >= 200 && code <= 299) {
    return failureOf(TransportFailure::Kind::connectionError);
  }

  ApiResponse response;
  response.status = status.toInt();
  for (const auto& [name, value] : reply.rawHeaderPairs()) {
    response.headers.emplace_back(toStd(name), toStd(value));
  }
  // Nothing has read from the reply before this point, so this is the whole body.
  response.body = reply.readAll();
  // Qt may hand over an answer whose connection closed before its declared length arrived as if
  // it were whole; a truncated answer is a failure of the connection.
  const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
  const QByteArray encoding = reply.rawHeader("Content-Encoding").trimmed().toLower();
  // Content-Length counts the bytes on the wire, so it can be compared only when the body was not
  // compressed. With 100 bytes declared and 60 received the result is a connection error; with
  // gzip the two numbers measure different things and the check is skipped.
  if (declared.isValid() && (encoding.isEmpty() || encoding == "identity") &&
      response.body.size() < declared.toLongLong()) {
    return failureOf(TransportFailure::Kind::connectionError);
  }
  if (response.status >= 200 && response.status <= 299) return response;
  TransportFailure failure = failureOf(TransportFailure::Kind::badResponse);
  failure.status = response.status;
  failure.body = toStd(response.body);
  return failure;
}

}  // namespace

// ---- ApiRequest ---------------------------------------------------------------------------------

std::optional<std::string> ApiRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameName(key, name)) return value;
  }
  return std::nullopt;
}

// Replaces instead of adding: entries of the same name go first, whatever their case, so setting
// "authorization" leaves no older "Authorization" behind. The name is moved only after
// removeHeader has used it.
void ApiRequest::setHeader(std::string name, std::string value) {
  removeHeader(name);
  headers.emplace_back(std::move(name), std::move(value));
}

void ApiRequest::removeHeader(std::string_view name) {
  std::erase_if(headers, [name](const auto& entry) { return sameName(entry.first, name); });
}

// The base versions change nothing, so an interceptor overrides only the direction it cares about.
QCoro::Task<ApiRequest> ApiInterceptor::onRequest(ApiRequest request) { co_return request; }

QCoro::Task<ApiResult> ApiInterceptor::onError(ApiRequest, TransportFailure failure) {
  co_return failure;
}

// ---- encoding helpers ---------------------------------------------------------------------------

namespace api_detail {

// Works byte by byte, the high four bits giving the first hex digit and the low four the second. A
// space (0x20) becomes "%20", a slash "%2F", and a two-byte UTF-8 letter two escapes.
std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Escapes what would end or break the quoted file name in the part's header: quotes, backslashes
// and control characters. A quote becomes "%22", while bytes from 0x80 up pass unchanged, so UTF-8
// names keep their letters.
std::string escapeMultipartFileName(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(fileName.size());
  for (char ch : fileName) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\' || c < 0x20 || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

MultipartForm buildMultipartForm(const QByteArray& bytes, std::string_view contentType,
                                 std::string_view fileName) {
  const auto slash = contentType.find('/');
  // The whole text after the slash must be a token, so a type with parameters, such as
  // "text/plain; charset=utf-8", is refused for its semicolon, space and equals sign.
  if (slash == std::string_view::npos || !isToken(contentType.substr(0, slash)) ||
      !isToken(contentType.substr(slash + 1))) {
    throw std::invalid_argument("A file's content type must be \"type/subtype\": " +
                                std::string(contentType));
  }
  std::string boundary;
  // The boundary marks where the part ends, so it must not occur inside the file. A new one is
  // drawn until the bytes do not contain it.
  do {
    std::string id = uuid::v4();
    std::erase(id, '-');
    boundary = "quenvar-" + id;
  } while (bytes.contains(toBytes(boundary)));

  QByteArray body;
  body.reserve(bytes.size() + 256);
  body += "--" + toBytes(boundary) + "\r\n";
  body += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
          toBytes(escapeMultipartFileName(fileName)) + "\"\r\n";
  body += "Content-Type: " + toBytes(contentType) + "\r\n\r\n";
  // The blank line above ends the part's headers. The line break after the bytes belongs to the
  // closing boundary and not to the file.
  body += bytes;
  body += "\r\n--" + toBytes(boundary) + "--\r\n";
  return MultipartForm{"multipart/form-data; boundary=" + boundary, std::move(body)};
}

}  // namespace api_detail

std::string ApiClient::segment(std::string_view value) {
  // The two dot forms consist of unreserved characters, so encoding would leave them unchanged and
  // the path would later be refused. An empty value would leave two slashes in a row.
  if (value.empty() || value == "." || value == "..") {
    throw std::invalid_argument("A path segment may not be empty, \".\" or \"..\"");
  }
  return api_detail::percentEncode(value);
}

// Encodes the segments one by one, so a slash inside an id does not open a new segment: {"items",
// "a/b"} gives "/items/a%2Fb". An empty list gives an empty text, which checkPath refuses when it
// is sent.
std::string ApiClient::path(std::initializer_list<std::string_view> segments) {
  std::string out;
  for (std::string_view s : segments) {
    out += '/';
    out += segment(s);
  }
  return out;
}

// ---- the shared state of a client ---------------------------------------------------------------

class ApiClient::Impl {
 public:
  // baseUrl_ is built from the member serverUrl_, not from the parameter already moved from. This
  // relies on serverUrl_ being declared before baseUrl_.
  Impl(std::string serverUrl, Options options, bool noServer)
      : serverUrl_(std::move(serverUrl)),
        baseUrl_(serverUrl_ + std::string(kApiPrefix)),
        options_(options),
        noServer_(noServer) {
    // Without a server there is no network manager; perform must return before it uses nam_ in
    // that case.
    if (!noServer_) nam_ = std::make_unique<QNetworkAccessManager>();
  }

  std::string serverUrl_;
  std::string baseUrl_;
  Options options_;
  bool noServer_ = false;
  std::unique_ptr<QNetworkAccessManager> nam_;
  // Held weakly, so the client does not keep the source alive. Once the source is gone, requests
  // leave with the headers they have and a 401 is passed on without a refresh.
  std::weak_ptr<TokenSource> tokenSource_;
  std::vector<std::shared_ptr<ApiInterceptor>> interceptors_;
  SingleFlight<bool> refreshing_;
  KeyedMutex requestQueue_;

  std::shared_ptr<TokenSource> tokenSource() const { return tokenSource_.lock(); }

  // Appends the encoded query to the base address and path. The first pair is joined with "?" and
  // later ones with "&", so q = "a b" and n = "1" give "?q=a%20b&n=1". The path is taken as
  // already encoded, which call has checked.
  QUrl urlFor(const ApiRequest& request) const {
    std::string text = baseUrl_ + request.path;
    char separator = '?';
    for (const auto& [name, value] : request.query) {
      text += separator;
      text += api_detail::percentEncode(name);
      text += '=';
      text += api_detail::percentEncode(value);
      separator = '&';
    }
    QUrl url = QUrl::fromEncoded(toBytes(text), QUrl::StrictMode);
    if (!url.isValid()) throw std::invalid_argument("Not a valid request address: " + text);
    return url;
  }

  // One shared refresh: the running one, or a new one.
  QCoro::Task<bool> refreshOnce(std::shared_ptr<TokenSource> source) {
    return refreshing_.run([source] { return source->refresh(); });
  }

  // Sends one request as it stands, with no interceptor.
  static QCoro::Task<ApiResult> perform(std::shared_ptr<Impl> self, ApiRequest request);
  // Sends a request through the chain (authenticated) or straight (plain); throws ApiException.
  static QCoro::Task<ApiResponse> call(std::shared_ptr<Impl> self, ApiRequest request,
                                       bool authenticated);
  static QCoro::Task<Json> sendJson(std::shared_ptr<Impl> self, std::string method,
                                    std::string path, QueryParams query, std::optional<Json> body,
                                    bool authenticated);
  static QCoro::Task<void> sendDelete(std::shared_ptr<Impl> self, std::string path);
  static QCoro::Task<QByteArray> sendForBytes(std::shared_ptr<Impl> self, std::string path,
                                              QueryParams query);
  static QCoro::Task<void> sendFile(std::shared_ptr<Impl> self, std::string method,
                                    std::string path, QByteArray bytes, std::string contentType,
                                    std::string fileName);
};

namespace {

// The client's own bearer step: the token on the way out, one shared refresh and one resend on 401.
class AuthInterceptor : public ApiInterceptor {
 public:
  // The client's state owns this interceptor through its list. A strong pointer back would close a
  // cycle, and neither would be released.
  explicit AuthInterceptor(std::weak_ptr<ApiClient::Impl> client) : client_(std::move(client)) {}

  QCoro::Task<ApiRequest> onRequest(ApiRequest request) override {
    auto client = client_.lock();
    if (!client) co_return request;
    // Requests pass this step one at a time, in the order they came.
    auto locking = client->requestQueue_.lock("request");
    // The turn is held until this coroutine ends, so it covers the token lookup but not the
    // network exchange that follows.
    auto turn = co_await std::move(locking);
    if (auto source = client->tokenSource()) {
      auto asking = source->accessToken();
      std::optional<std::string> token = co_await std::move(asking);
      if (token && !token->empty()) {
        request.setHeader("Authorization", "Bearer " + *token);
      } else {
        // A source without a token also clears an Authorization header that came with the request.
        // With no source at all the header is left alone.
        request.removeHeader("Authorization");
      }
    }
    co_return request;
  }

  // Handles just a first 401 and passes other failures on unchanged. It looks for a token newer
  // than the one sent, asks for a refresh if there is none, and sends the request again. The
  // answer to that resend, good or bad, replaces the first failure.
  QCoro::Task<ApiResult> onError(ApiRequest request, TransportFailure failure) override {
    if (failure.kind != TransportFailure::Kind::badResponse || failure.status != 401 ||
        request.retried) {
      co_return failure;
    }
    auto client = client_.lock();
    if (!client) co_return failure;
    auto source = client->tokenSource();
    if (!source) co_return failure;

    const std::optional<std::string> sent = request.header("Authorization");
    auto asking = source->accessToken();
    std::optional<std::string> current = co_await std::move(asking);
    // A refresh that ended after this request left already gave a newer token: use it.
    const bool newer = current && !current->empty() && sent != "Bearer " + *current;
    if (!newer) {
      bool renewed = false;
      std::exception_ptr refreshFailure;
      // The exception is carried out of the handler because C++ does not allow co_await inside a
      // catch block, and the session's end has to be awaited before the failure goes on.
      try {
        auto refreshing = client->refreshOnce(source);
        renewed = co_await std::move(refreshing);
      } catch (...) {
        refreshFailure = std::current_exception();
      }
      if (refreshFailure) {
        // The source may have dropped its session before it failed (a refused renewal whose
        // stored copy could not be deleted): the signed-in state must still end.
        auto expiring = source->onSessionExpired();
        co_await std::move(expiring);
        std::rethrow_exception(refreshFailure);
      }
      // A refused refresh ends the session, and the caller gets the original 401.
      if (!renewed) {
        auto expiring = source->onSessionExpired();
        co_await std::move(expiring);
        co_return failure;
      }
      // The refresh reports only success or failure, so the new token is fetched from the source.
      auto askingAgain = source->accessToken();
      current = co_await std::move(askingAgain);
    }
    if (current && !current->empty()) {
      request.setHeader("Authorization", "Bearer " + *current);
    } else {
      request.removeHeader("Authorization");
    }
    request.retried = true;
    // Goes straight to perform, past the interceptors. A second 401 therefore comes back as the
    // result and does not start another refresh.
    auto resending = ApiClient::Impl::perform(client, std::move(request));
    ApiResult result = co_await std::move(resending);
    co_return result;
  }

 private:
  std::weak_ptr<ApiClient::Impl> client_;
};

}  // namespace

// Runs one network exchange and returns its outcome as a value; invalid headers, methods or
// addresses throw before anything is sent. Holding self by value keeps the network manager alive
// while the coroutine waits.
QCoro::Task<ApiResult> ApiClient::Impl::perform(std::shared_ptr<Impl> self, ApiRequest request) {
  if (self->noServer_) {
    TransportFailure failure = failureOf(TransportFailure::Kind::noResponse);
    failure.cause = ApiException::noServer();
    co_return failure;
  }
  const QUrl url = self->urlFor(request);
  QNetworkRequest outgoing(url);
  // Set before the request's own headers, so an Accept header among them replaces this default.
  outgoing.setRawHeader("Accept", request.rawBody ? "*/*" : "application/json");
  for (const auto& [name, value] : request.headers) {
    if (!isToken(name)) throw std::invalid_argument("Not a header name: " + name);
    checkHeaderText(value);
    outgoing.setRawHeader(toBytes(name), toBytes(value));
  }
  // With this policy Qt stops at each redirect and waits for approval, which the redirected
  // handler below gives or refuses.
  outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        QNetworkRequest::UserVerifiedRedirectPolicy);
  outgoing.setMaximumRedirectsAllowed(self->options_.maxRedirects);
  // Qt neither stores nor sends cookies here and does not reuse cached logins, so requests do not
  // influence one another through the shared manager. Answers are likewise not taken from a cache.
  outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  outgoing.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
  outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  // The size limit below counts the answer after decompression, whatever its ratio; Qt's own
  // ratio check would also refuse large answers that merely compress well.
  outgoing.setDecompressedSafetyCheckThreshold(-1);

  QNetworkReply* reply = nullptr;
  // Only POST and PUT hand the body to Qt. An unknown method throws before a reply exists, so
  // there is nothing to clean up.
  if (request.method == "GET") {
    reply = self->nam_->get(outgoing);
  } else if (request.method == "DELETE") {
    reply = self->nam_->deleteResource(outgoing);
  } else if (request.method == "POST") {
    reply = self->nam_->post(outgoing, request.body);
  } else if (request.method == "PUT") {
    reply = self->nam_->put(outgoing, request.body);
  } else {
    throw std::invalid_argument("Unsupported method " + request.method);
  }

  auto watch = std::make_shared<ReplyWatch>();
  watch->currentUrl = url;
  // A token in a header, or a body (a password, a refresh token, business data), never leaves
  // the origin it was meant for.
  watch->carriesCredentials =
      request.header("Authorization").has_value() || !request.body.isEmpty();

  // The timers are children of the reply and are deleted with it, so the raw pointers captured
  // below stay valid as long as its handlers can run.
  auto* connectTimer = new QTimer(reply);
  connectTimer->setSingleShot(true);
  connectTimer->setInterval(self->options_.connectTimeout);
  auto* receiveTimer = new QTimer(reply);
  receiveTimer->setSingleShot(true);
  receiveTimer->setInterval(self->options_.receiveTimeout);

  QObject::connect(connectTimer, &QTimer::timeout, reply, [watch, reply] {
    // The reason must be recorded before abort, because abort finishes the reply and the outcome
    // is then read from the watch.
    watch->timedOut = TransportFailure::Kind::connectTimeout;
    reply->abort();
  });
  QObject::connect(receiveTimer, &QTimer::timeout, reply, [watch, reply] {
    watch->timedOut = TransportFailure::Kind::receiveTimeout;
    reply->abort();
  });
  // Anything moving on the connection ends the connect phase and restarts the idle clock.
  auto activity = [connectTimer, receiveTimer] {
    connectTimer->stop();
    // This limits the silence between two signs of life, not the whole exchange: a long download
    // may take longer than receiveTimeout as long as data keeps arriving.
    receiveTimer->start();
  };
  QObject::connect(reply, &QNetworkReply::requestSent, reply, activity);
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, activity);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, activity);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, activity);
  // An answer beyond the limit is dropped as soon as it declares or delivers more: nothing larger
  // is held in memory.
  const qint64 limit =
      request.rawBody ? self->options_.maxDownloadBytes : self->options_.maxJsonBytes;
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [watch, reply, limit] {
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    if (declared.isValid() && declared.toLongLong() > limit) {
      watch->tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [watch, reply, limit](qint64 received, qint64) {
                     // An answer of exactly the limit is accepted; the first byte beyond it ends
                     // the exchange.
                     if (received > limit) {
                       watch->tooLarge = true;
                       reply->abort();
                     }
                   });
  // What the reply holds is the answer after decompression: a small compressed body may unpack
  // to far more than it declared.
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [watch, reply, limit] {
    // No one reads from the reply until it has finished, so bytesAvailable is the size of the body
    // unpacked so far.
    if (!watch->tooLarge && reply->bytesAvailable() > limit) {
      watch->tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::redirected, reply,
                   [watch, reply, connectTimer, receiveTimer](const QUrl& target) {
                     const QUrl next = watch->currentUrl.resolved(target);
                     if (!redirectAllowed(watch->currentUrl, next, watch->carriesCredentials)) {
                       watch->redirectRefused = true;
                       reply->abort();
                       return;
                     }
                     // The next hop is compared with this address. A request with credentials can
                     // still not drift away step by step, since every hop it takes must keep the
                     // origin of the one before.
                     watch->currentUrl = next;
                     // The next hop may need a new connection, so the connect phase starts over
                     // and the idle clock rests until something moves again.
                     receiveTimer->stop();
                     connectTimer->start();
                     // Qt holds the redirect back until this signal is emitted.
                     Q_EMIT reply->redirectAllowed();
                   });
  connectTimer->start();

  co_await reply;
  connectTimer->stop();
  receiveTimer->stop();
  // The result is a value of its own and must be taken before the reply is given up for deletion.
  ApiResult result = resultOf(*reply, *watch);
  reply->deleteLater();
  // Go on from the event loop, not from inside the reply's signal: what follows may end the last
  // handle of this client and with it the network manager that is emitting.
  auto hop = QCoro::sleepFor(std::chrono::milliseconds(0));
  co_await std::move(hop);
  co_return result;
}

// The interceptors see the request in list order on the way out, and a failure passes through them
// in that same order. Each one gets the outcome the previous one left, and a failure that remains
// at the end is thrown as an ApiException.
QCoro::Task<ApiResponse> ApiClient::Impl::call(std::shared_ptr<Impl> self, ApiRequest request,
                                               bool authenticated) {
  checkPath(request.path);
  // A copy of the list, so an interceptor added while this request is waiting does not disturb the
  // loops. It stays empty for an unauthenticated request, which thus skips added interceptors as
  // well as the bearer step.
  std::vector<std::shared_ptr<ApiInterceptor>> chain;
  if (authenticated) chain = self->interceptors_;
  for (const auto& step : chain) {
    auto stepping = step->onRequest(std::move(request));
    request = co_await std::move(stepping);
  }
  // The request is copied, not moved, because onError needs it again below.
  auto sending = perform(self, request);
  ApiResult result = co_await std::move(sending);
  for (const auto& step : chain) {
    const auto* failure = std::get_if<TransportFailure>(&result);
    // Once a step has turned the failure into a response, the later steps are not asked.
    if (!failure) break;
    auto handling = step->onError(request, *failure);
    result = co_await std::move(handling);
  }
  if (const auto* failure = std::get_if<TransportFailure>(&result)) {
    throw fromTransportError(*failure);
  }
  co_return std::get<ApiResponse>(std::move(result));
}

QCoro::Task<Json> ApiClient::Impl::sendJson(std::shared_ptr<Impl> self, std::string method,
                                            std::string path, QueryParams query,
                                            std::optional<Json> body, bool authenticated) {
  ApiRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.query = std::move(query);
  // The content type is set for these methods even when there is no body.
  if (request.method == "POST" || request.method == "PUT") {
    request.setHeader("Content-Type", "application/json");
  }
  // An absent body and a JSON null differ: the first sends no bytes, the second sends the text
  // "null".
  if (body) request.body = toBytes(body->dump());
  auto calling = call(self, std::move(request), authenticated);
  ApiResponse response = co_await std::move(calling);
  co_return decodeJson(response.body);
}

QCoro::Task<void> ApiClient::Impl::sendDelete(std::shared_ptr<Impl> self, std::string path) {
  ApiRequest request;
  request.method = "DELETE";
  request.path = std::move(path);
  auto calling = call(self, std::move(request), true);
  co_await std::move(calling);
}

QCoro::Task<QByteArray> ApiClient::Impl::sendForBytes(std::shared_ptr<Impl> self, std::string path,
                                                      QueryParams query) {
  ApiRequest request;
  request.method = "GET";
  request.path = std::move(path);
  request.query = std::move(query);
  // This flag makes perform accept any content type and apply the download limit in place of the
  // JSON one.
  request.rawBody = true;
  auto calling = call(self, std::move(request), true);
  ApiResponse response = co_await std::move(calling);
  co_return response.body;
}

QCoro::Task<void> ApiClient::Impl::sendFile(std::shared_ptr<Impl> self, std::string method,
                                            std::string path, QByteArray bytes,
                                            std::string contentType, std::string fileName) {
  // A bad content type throws here, before any request is made, and reaches the caller through the
  // returned task.
  api_detail::MultipartForm form = api_detail::buildMultipartForm(bytes, contentType, fileName);
  ApiRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  // This value names the boundary used inside the body, so both must come from the same form.
  request.setHeader("Content-Type", form.contentType);
  request.body = std::move(form.body);
  auto calling = call(self, std::move(request), true);
  co_await std::move(calling);
}

// ---- ApiClient ----------------------------------------------------------------------------------

ApiClient::ApiClient(std::string_view serverUrl) : ApiClient(serverUrl, Options{}) {}

ApiClient::ApiClient(std::string_view serverUrl, Options options) {
  std::optional<std::string> normalized = normalizeServerUrl(serverUrl);
  if (!normalized) {
    throw std::invalid_argument("Not an http or https server address: " + std::string(serverUrl));
  }
  impl_ = std::make_shared<Impl>(std::move(*normalized), options, false);
  // Added only now because the interceptor needs a weak pointer to the finished state. Being
  // first, it sets the token before added interceptors see the request, and is the first to be
  // offered a failure.
  impl_->interceptors_.push_back(std::make_shared<AuthInterceptor>(impl_));
}

ApiClient ApiClient::unconfigured() {
  ApiClient client;
  // The address is a placeholder; the last argument makes perform answer with the no-server
  // failure before an address is built. Path checks and interceptors still run as usual.
  client.impl_ = std::make_shared<Impl>(std::string(kNoServerBase), Options{}, true);
  client.impl_->interceptors_.push_back(std::make_shared<AuthInterceptor>(client.impl_));
  return client;
}

const std::string& ApiClient::serverUrl() const { return impl_->serverUrl_; }

const std::string& ApiClient::baseUrl() const { return impl_->baseUrl_; }

bool ApiClient::isConfigured() const { return !impl_->noServer_; }

void ApiClient::setTokenSource(std::weak_ptr<TokenSource> source) {
  // The bearer step looks the source up anew each time, so a request already under way can meet
  // the new source when it handles a 401.
  impl_->tokenSource_ = std::move(source);
}

void ApiClient::addInterceptor(std::shared_ptr<ApiInterceptor> interceptor) {
  // A null entry would be called through in the next authenticated request, so it is refused here.
  if (!interceptor) throw std::invalid_argument("addInterceptor: null interceptor");
  impl_->interceptors_.push_back(std::move(interceptor));
}

QCoro::Task<Json> ApiClient::get(std::string path, QueryParams query) const {
  // The coroutine receives its own copy of impl_, so the request can finish even if this client
  // object is destroyed meanwhile.
  return Impl::sendJson(impl_, "GET", std::move(path), std::move(query), std::nullopt, true);
}

QCoro::Task<Json> ApiClient::post(std::string path, std::optional<Json> body,
                                  bool authenticated) const {
  // With authenticated false no token is added, and a 401 comes back as an exception without a
  // refresh.
  return Impl::sendJson(impl_, "POST", std::move(path), {}, std::move(body), authenticated);
}

QCoro::Task<Json> ApiClient::post(std::string path) const {
  return Impl::sendJson(impl_, "POST", std::move(path), {}, std::nullopt, true);
}

QCoro::Task<Json> ApiClient::put(std::string path, Json body) const {
  return Impl::sendJson(impl_, "PUT", std::move(path), {}, std::move(body), true);
}

QCoro::Task<void> ApiClient::deleteResource(std::string path) const {
  return Impl::sendDelete(impl_, std::move(path));
}

QCoro::Task<QByteArray> ApiClient::getBytes(std::string path, QueryParams query) const {
  return Impl::sendForBytes(impl_, std::move(path), std::move(query));
}

QCoro::Task<void> ApiClient::putFile(std::string path, QByteArray bytes, std::string contentType,
                                     std::string fileName) const {
  return Impl::sendFile(impl_, "PUT", std::move(path), std::move(bytes), std::move(contentType),
                        std::move(fileName));
}

QCoro::Task<void> ApiClient::postFile(std::string path, QByteArray bytes, std::string contentType,
                                      std::string fileName) const {
  return Impl::sendFile(impl_, "POST", std::move(path), std::move(bytes), std::move(contentType),
                        std::move(fileName));
}

}  // namespace quenvar
