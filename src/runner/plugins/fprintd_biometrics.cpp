/*
 * Asks the fingerprint daemon with blocking D-Bus calls and waits for its verification signal in a
 * local event loop. A check opens a bus, finds the default reader, claims it, subscribes to the
 * signal, starts the verification and waits, then undoes these steps. Each running check has an
 * entry in a mutex-guarded list that copies of the object share. Cancelling marks the entries and
 * quits their loops, so it can come from another thread while a check is blocked.
 */
#include "runner/plugins/fprintd_biometrics.h"

#include <QAtomicInteger>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <list>
#include <mutex>

#include "runner/portable/local_auth_rules.h"

namespace quenvar::runner {

namespace {

using Json = nlohmann::ordered_json;

const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManager = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDevice = QStringLiteral("net.reactivated.Fprint.Device");
const QString kNoEnrolled = QStringLiteral("net.reactivated.Fprint.Error.NoEnrolledPrints");

// A bus connection for the time of one call.
class Bus {
 public:
  // A given address gets its own connection under a fresh name, "quenvar-fprintd-0", then "-1" and
  // so on, so calls that overlap do not close each other's. The system bus is a connection Qt
  // shares across the process, so name_ stays empty for it and the destructor leaves it open.
  explicit Bus(const QString& address) {
    static QAtomicInteger<int> counter;
    if (address.isEmpty()) {
      connection_ = QDBusConnection::systemBus();
    } else {
      name_ = QStringLiteral("quenvar-fprintd-%1").arg(counter.fetchAndAddRelaxed(1));
      connection_ = QDBusConnection::connectToBus(address, name_);
    }
  }
  ~Bus() {
    if (!name_.isEmpty()) QDBusConnection::disconnectFromBus(name_);
  }
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  QDBusConnection& connection() { return connection_; }

 private:
  QString name_;
  QDBusConnection connection_{QString()};
};

// Blocks for at most 10 seconds. A time-out comes back as an error message, which failed()
// recognises, and not as an exception.
QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& args = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
  message.setArguments(args);
  return bus.call(message, QDBus::Block, 10000);
}

bool failed(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

[[noreturn]] void fail(const char* code, const QString& what, const QDBusMessage& reply) {
  throw ChannelException(code, (what + QStringLiteral(": ") + reply.errorName() +
                                QStringLiteral(" ") + reply.errorMessage())
                                   .toStdString());
}

// The default reader's object path; "not_available" without a daemon or a reader.
QString defaultDevice(QDBusConnection& bus) {
  if (!bus.isConnected()) {
    throw ChannelException(local_auth::kNotAvailable, "The bus of fprintd cannot be reached");
  }
  const QDBusMessage reply = call(bus, kManagerPath, kManager, QStringLiteral("GetDefaultDevice"));
  // A reply that succeeds but carries no argument counts as no reader too, which also keeps
  // front() off an empty list.
  if (failed(reply) || reply.arguments().isEmpty()) {
    fail(local_auth::kNotAvailable, QStringLiteral("No fingerprint reader"), reply);
  }
  return qvariant_cast<QDBusObjectPath>(reply.arguments().front()).path();
}

// Collects the reader's VerifyStatus signals until one says it is done.
class VerifyWaiter : public QObject {
  Q_OBJECT
 public:
  QString result;
  // Stays set once the result is in, so a result that comes before the loop is entered is still
  // noticed.
  bool done = false;

 Q_SIGNALS:
  void finished();

 public Q_SLOTS:
  // A retry status with isDone false only replaces result and the wait goes on. A match or
  // no-match ends it whatever isDone says.
  void onStatus(const QString& status, bool isDone) {
    result = status;
    if (isDone || status == QLatin1String("verify-match") ||
        status == QLatin1String("verify-no-match")) {
      done = true;
      Q_EMIT finished();
    }
  }
};

}  // namespace

// A check that runs: cancelled by cancel(), and the loop it waits in, if it waits.
struct FprintdBiometrics::Checks {
  struct Check {
    bool cancelled = false;
    QEventLoop* loop = nullptr;
  };
  // Guards the list and the fields of every Check in it.
  std::mutex mutex;
  // A list, because each Entry keeps an iterator that has to stay valid while other checks are
  // added and removed.
  std::list<Check> running;

  // Registers a check for the life of the object.
  class Entry {
   public:
    explicit Entry(Checks& checks) : checks_(checks) {
      const std::lock_guard lock(checks_.mutex);
      it_ = checks_.running.emplace(checks_.running.end());
    }
    ~Entry() {
      const std::lock_guard lock(checks_.mutex);
      checks_.running.erase(it_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    bool cancelled() const {
      const std::lock_guard lock(checks_.mutex);
      return it_->cancelled;
    }
    // Runs `loop` unless the check was cancelled; cancel() quits it.
    void wait(QEventLoop& loop) {
      {
        // The flag is read and the loop published under one lock. A cancel() that came earlier is
        // seen here, and one that comes later finds the loop to quit.
        const std::lock_guard lock(checks_.mutex);
        if (it_->cancelled) return;
        it_->loop = &loop;
      }
      // Runs with the mutex released; holding it would block cancel() for the whole wait.
      loop.exec();
      const std::lock_guard lock(checks_.mutex);
      // Withdrawn under the lock before the caller's loop is destroyed, so cancel() cannot reach a
      // dead one.
      it_->loop = nullptr;
    }

   private:
    Checks& checks_;
    std::list<Check>::iterator it_;
  };
};

FprintdBiometrics::FprintdBiometrics(Options options)
    : options_(std::move(options)), checks_(std::make_shared<Checks>()) {}

// Marks every registered check, also one still busy with its bus calls, which has no loop yet and
// finds the flag later. False means that no check was registered.
bool FprintdBiometrics::cancel() const {
  const std::lock_guard lock(checks_->mutex);
  bool any = false;
  for (Checks::Check& check : checks_->running) {
    any = true;
    check.cancelled = true;
    // Queued: a quit that arrives before the loop runs ends it as soon as it does.
    if (check.loop != nullptr) {
      QMetaObject::invokeMethod(check.loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
  }
  return any;
}

// Any failure gives a plain false, including the exception defaultDevice() throws. The reader is
// only queried, not claimed.
bool FprintdBiometrics::isAvailable() const {
  Bus bus(options_.busAddress);
  try {
    const QString device = defaultDevice(bus.connection());
    const QDBusMessage reply = call(bus.connection(), device, kDevice,
                                    QStringLiteral("ListEnrolledFingers"), {QString()});
    if (failed(reply) || reply.arguments().isEmpty()) return false;
    return !reply.arguments().front().toStringList().isEmpty();
  } catch (const ChannelException&) {
    return false;
  }
}

bool FprintdBiometrics::authenticate() const {
  // Registered before the first bus call, so cancel() also reaches a check that is still claiming
  // the reader.
  Checks::Entry check(*checks_);
  Bus bus(options_.busAddress);
  QDBusConnection& connection = bus.connection();
  const QString device = defaultDevice(connection);
  const QDBusMessage claim = call(connection, device, kDevice, QStringLiteral("Claim"), {QString()});
  if (failed(claim)) fail(local_auth::kAuthFailed, QStringLiteral("The reader is busy"), claim);

  // A cancel during the blocking calls above had no loop to quit. Only the claim has to be undone
  // at this point.
  if (check.cancelled()) {
    call(connection, device, kDevice, QStringLiteral("Release"));
    return false;
  }
  VerifyWaiter waiter;
  // Subscribed before VerifyStart, so a result sent right after the start is not lost.
  connection.connect(kService, device, kDevice, QStringLiteral("VerifyStatus"), &waiter,
                     SLOT(onStatus(QString, bool)));
  const QDBusMessage start =
      call(connection, device, kDevice, QStringLiteral("VerifyStart"), {QStringLiteral("any")});
  if (failed(start)) {
    // Nothing is running to be stopped, so only the subscription and the claim are undone. This
    // comes before the throw, which would otherwise leave the reader claimed.
    connection.disconnect(kService, device, kDevice, QStringLiteral("VerifyStatus"), &waiter,
                          SLOT(onStatus(QString, bool)));
    call(connection, device, kDevice, QStringLiteral("Release"));
    if (start.errorName() == kNoEnrolled) {
      fail(local_auth::kNotEnrolled, QStringLiteral("No enrolled finger"), start);
    }
    fail(local_auth::kAuthFailed, QStringLiteral("The check did not start"), start);
  }
  if (!waiter.done) {
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&waiter, &VerifyWaiter::finished, &loop, &QEventLoop::quit);
    // One time limit covers the whole wait; retry statuses do not restart it.
    timeout.start(options_.timeout);
    if (!waiter.done) check.wait(loop);
  }
  // A match, a no-match, a time-out and a cancel during the wait all pass through here, so the
  // reader is stopped and released in each case.
  connection.disconnect(kService, device, kDevice, QStringLiteral("VerifyStatus"), &waiter,
                        SLOT(onStatus(QString, bool)));
  call(connection, device, kDevice, QStringLiteral("VerifyStop"));
  call(connection, device, kDevice, QStringLiteral("Release"));
  // Without done, result may hold just the last retry status, or nothing after a time-out.
  return waiter.done && waiter.result == QLatin1String("verify-match");
}

ChannelHandler FprintdBiometrics::handler() const {
  // The handler keeps a copy, so it can outlive this object; registration calls handler() on a
  // temporary. The copy shares checks_, so a "cancel" finds the checks that other calls started.
  FprintdBiometrics self = *this;
  return [self](const std::string& method, const Json& arguments) -> Json {
    // The last return does not test the method name, so it relies on this call to refuse unknown
    // ones.
    local_auth::checkLocalAuthCall(method, arguments);
    if (method == local_auth::kIsAvailable) return Json{{"available", self.isAvailable()}};
    if (method == local_auth::kCancel) return Json{{"cancelled", self.cancel()}};
    return Json{{"authenticated", self.authenticate()}};
  };
}

}  // namespace quenvar::runner

#include "fprintd_biometrics.moc"
