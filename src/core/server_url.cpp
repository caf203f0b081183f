#include "core/server_url.h"

#include <QString>
#include <QUrl>

namespace quenvar {

namespace {

QUrl parseUrl(std::string_view text) {
  return QUrl(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed(),
              QUrl::TolerantMode);
}

int defaultPort(const QString& scheme) { return scheme == QLatin1String("https") ? 443 : 80; }

}  // namespace

std::optional<std::string> normalizeServerUrl(std::string_view text) {
  QUrl url = parseUrl(text);
  // An address typed without a scheme, such as "example.com", parses as relative and is refused
  // here.
  if (!url.isValid() || url.isRelative()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  if (url.host().isEmpty()) return std::nullopt;
  if (url.hasQuery() || url.hasFragment()) return std::nullopt;
  // "http://@host" has an empty user part but still names one: refuse any "@" in the authority.
  if (!url.userInfo().isEmpty() || url.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'))) {
    return std::nullopt;
  }
  url.setScheme(scheme);
  // port() is -1 when none is given, and setPort(-1) removes one; port 443 on http is no default
  // and stays.
  if (url.port() == defaultPort(scheme)) url.setPort(-1);
  QString path = url.path(QUrl::FullyEncoded);
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  const QString result = scheme + QStringLiteral("://") + url.authority(QUrl::FullyEncoded) + path;
  return result.toStdString();
}

bool isLoopbackServer(std::string_view url) {
  const QUrl parsed = parseUrl(url);
  if (!parsed.isValid()) return false;
  const QString host = parsed.host();
  return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
         host == QLatin1String("::1") || host == QLatin1String("[::1]");
}

}  // namespace quenvar
