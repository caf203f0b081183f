#include "settings/server_probe.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <stdexcept>

namespace quenvar {

namespace {
constexpr qint64 kMaxBody = 64 * 1024;

// The call goes on from inside the reply's finished signal: the reply and its network manager are
// deleted once the event loop has left that signal, never inside it.
struct DeleteLater {
  void operator()(QObject* object) const {
    if (object != nullptr) object->deleteLater();
  }
};
}  // namespace

QCoro::Task<bool> ServerProbe::isReachable(std::string serverUrl) const {
  const QUrl base(QString::fromStdString(serverUrl));
  const QString scheme = base.scheme().toLower();
  if (!base.isValid() || base.host().isEmpty() || (scheme != "http" && scheme != "https")) {
    throw std::invalid_argument("Not a server address: " + serverUrl);
  }
  QString address = base.toString(QUrl::FullyEncoded);
  while (address.endsWith('/')) address.chop(1);
  const QUrl health(address + QStringLiteral("/health"));

  // A client of its own for this one call; it goes with the call, whatever happens.
  std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
  QNetworkRequest request(health);
  request.setTransferTimeout(static_cast<int>(timeout_.count()));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setRawHeader("Accept", "text/plain");
  std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
  reply->setReadBufferSize(kMaxBody);
  co_await reply.get();
  if (reply->error() != QNetworkReply::NoError) co_return false;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 200) co_return false;
  const QByteArray body = reply->read(kMaxBody);
  co_return QString::fromUtf8(body).trimmed() == QStringLiteral("Healthy");
}

}  // namespace quenvar
