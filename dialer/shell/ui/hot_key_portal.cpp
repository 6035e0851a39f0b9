/*
 * Registers the hot key through the desktop portal's GlobalShortcuts interface over D-Bus, as a
 * chain of asynchronous steps. start creates a session. The first Response stores the session
 * handle and binds one shortcut with the preferred trigger. The second Response subscribes to
 * Activated, which then runs pressed for this session and shortcut id. Before each call, the
 * object listens on the request path the portal will answer on. fail stops listening and sends the
 * note at most once.
 */
#include "dialer/shell/ui/hot_key_portal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>
#include <QUuid>

namespace doruzudo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kShortcutId = QStringLiteral("mostrar-janela");

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
  QString id;
  QVariantMap properties;
};

}  // namespace
}  // namespace doruzudo

Q_DECLARE_METATYPE(doruzudo::PortalShortcut)

namespace doruzudo {
namespace {

// Marshals one entry as the (sa{sv}) structure that BindShortcuts expects.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalShortcut& s) {
  arg.beginStructure();
  arg << s.id << s.properties;
  arg.endStructure();
  return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalShortcut& s) {
  arg.beginStructure();
  arg >> s.id >> s.properties;
  arg.endStructure();
  return arg;
}

QString token() {
  // Id128 gives hex digits without braces or hyphens, so the token is valid inside an object path;
  // twelve digits are kept.
  return QStringLiteral("doruzudo_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

class PortalHotKey : public QObject, public GlobalHotKey {
  Q_OBJECT
 public:
  PortalHotKey(const HotKeyCode& key, std::function<void()> pressed, Note note)
      : key_(key), pressed_(std::move(pressed)), note_(std::move(note)) {
    // Without this registration, the QVariant carrying the shortcut list could not be marshalled
    // as a D-Bus argument.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
  }

  void start() {
    // fail returns nothing, so return fail(...) just ends start after the note.
    if (!bus_.isConnected()) return fail(QStringLiteral("sem barramento de sessão"));
    const QString handle = token();
    const QString session = token();
    step_ = Step::CreateSession;
    call(QStringLiteral("CreateSession"),
         {QVariantMap{{QStringLiteral("handle_token"), handle},
                      {QStringLiteral("session_handle_token"), session}}},
         handle);
  }

 public Q_SLOTS:
  void onResponse(uint response, const QVariantMap& results) {
    // Each request answers once; dropping its subscription first leaves request_ free for the next
    // call.
    disconnectRequest();
    // Any nonzero response code is treated as a refusal.
    if (response != 0) return fail(QStringLiteral("o portal recusou o atalho"));
    if (step_ == Step::CreateSession) {
      // The portal sends the session handle in results; it becomes an object path for
      // BindShortcuts and for matching Activated.
      session_ = QDBusObjectPath(results.value(QStringLiteral("session_handle")).toString());
      bind();
    } else if (step_ == Step::Bind) {
      step_ = Step::Bound;
      // Activated is received for every session and shortcut; onActivated filters it.
      bus_.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                   SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
  }

  void onActivated(const QDBusObjectPath& session, const QString& id, qulonglong,
                   const QVariantMap&) {
    if (session == session_ && id == kShortcutId && pressed_) pressed_();
  }

 private:
  enum class Step { CreateSession, Bind, Bound };

  void bind() {
    step_ = Step::Bind;
    const QString handle = token();
    PortalShortcut shortcut{
        kShortcutId,
        {{QStringLiteral("description"), QStringLiteral("Mostrar a janela do Doruzudo")},
         {QStringLiteral("preferred_trigger"), portalTrigger(key_)}}};
    call(QStringLiteral("BindShortcuts"),
         {QVariant::fromValue(session_), QVariant::fromValue(QList<PortalShortcut>{shortcut}),
          QString(), QVariantMap{{QStringLiteral("handle_token"), handle}}},
         handle);
  }

  // Calls a portal method whose answer comes as a Request's Response.
  void call(const QString& method, const QVariantList& args, const QString& handleToken) {
    // The request's path is known in advance: listen before calling.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    request_ = kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + handleToken;
    bus_.connect(kService, request_, kRequest, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(args);
    // The watcher is a child of this object and deletes itself once the call finishes.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
      w->deleteLater();
      // Only an error reply to the call itself ends up here; a refusal arrives later as a nonzero
      // Response.
      if (w->isError()) fail(QStringLiteral("portal sem GlobalShortcuts"));
    });
  }

  void disconnectRequest() {
    if (request_.isEmpty()) return;
    bus_.disconnect(kService, request_, kRequest, QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
    request_.clear();
  }

  void fail(const QString& why) {
    disconnectRequest();
    if (note_) note_(unavailableNote(hotKeyText(key_) + QStringLiteral(": ") + why));
    // Clearing note_ keeps any later failure silent.
    note_ = {};  // said once
  }

  HotKeyCode key_;
  std::function<void()> pressed_;
  Note note_;
  QDBusConnection bus_ = QDBusConnection::sessionBus();
  Step step_ = Step::CreateSession;
  QString request_;
  QDBusObjectPath session_;
};

}  // namespace

std::unique_ptr<GlobalHotKey> makePortalHotKey(const HotKeyCode& key, std::function<void()> pressed,
                                               GlobalHotKey::Note note) {
  auto hotKey = std::make_unique<PortalHotKey>(key, std::move(pressed), std::move(note));
  // The object is returned while its calls are still pending; it must stay alive for the Responses
  // and Activated to reach it.
  hotKey->start();
  return hotKey;
}

}  // namespace doruzudo

#include "hot_key_portal.moc"
