/*
 * Registers the system-wide hot key for the session it runs in. create decodes the code and picks
 * a backend by Qt's platform name: a passive X11 key grab on the root window, the desktop portal
 * under Wayland, or an object that never fires. When a backend cannot be used, it sends one line
 * through note. The X11 grab takes the combination four times, once for each state of Caps Lock
 * and Num Lock. It then filters native events for that key and modifiers, and calls pressed on
 * each match. It undoes the grab only when the grab succeeded.
 */
#include "dialer/shell/ui/hot_key.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <cstdlib>
#include <vector>

#include "dialer/shell/ui/hot_key_code.h"
#include "dialer/shell/ui/hot_key_portal.h"

namespace doruzudo {

namespace {

// A hot key that never fires: its reason was noted at creation.
class NoHotKey : public GlobalHotKey {};

// The X11 key grab.
class X11HotKey : public GlobalHotKey, public QAbstractNativeEventFilter {
 public:
  X11HotKey(xcb_connection_t* connection, std::function<void()> pressed)
      : connection_(connection), pressed_(std::move(pressed)) {}

  ~X11HotKey() override {
    if (grabbed_) {
      qApp->removeNativeEventFilter(this);
      // Releases all four lock variants that grab() took.
      for (uint16_t extra : kIgnored) xcb_ungrab_key(connection_, keycode_, root_, mods_ | extra);
      xcb_flush(connection_);
    }
  }

  // Grabs the key; an empty text on success, otherwise why not.
  QString grab(const HotKeyCode& key) {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Grabs on the root window of the first screen the server reports.
    root_ = xcb_setup_roots_iterator(setup).data->root;
    mods_ = x11ModifiersOf(key);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    xcb_keycode_t* codes =
        symbols ? xcb_key_symbols_get_keycode(symbols, keySymOf(key.virtualKey)) : nullptr;
    // Only the first keycode that maps to the symbol is grabbed; the list comes from xcb-keysyms
    // and is released with free.
    if (codes != nullptr) keycode_ = codes[0];
    std::free(codes);
    if (symbols) xcb_key_symbols_free(symbols);
    if (keycode_ == XCB_NO_SYMBOL) return QStringLiteral("o teclado não tem a tecla");

    std::vector<xcb_void_cookie_t> cookies;
    // All four checked requests are sent before any is checked, so errors come back per request
    // without waiting between sends.
    for (uint16_t extra : kIgnored) {
      cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, mods_ | extra, keycode_,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    for (const xcb_void_cookie_t& cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        refused = true;
        std::free(error);
      }
    }
    // If any one variant was refused, all four are released, so no partial grab is left.
    if (refused) {
      for (uint16_t extra : kIgnored) xcb_ungrab_key(connection_, keycode_, root_, mods_ | extra);
      xcb_flush(connection_);
      return QStringLiteral("outro programa já usa a combinação");
    }
    grabbed_ = true;
    qApp->installNativeEventFilter(this);
    return QString();
  }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // Masking with 0x7f clears the bit X11 sets on events delivered through SendEvent, so those
    // presses match too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    constexpr uint16_t kRelevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Only Shift, Control and Mod1 are compared, so Caps Lock and Num Lock do not matter; mods_
    // uses the same bit values (1, 4, 8).
    if (press->detail != keycode_ || (press->state & kRelevant) != mods_) return false;
    if (pressed_) pressed_();
    // Returning true stops Qt from handling the press as well.
    return true;
  }

 private:
  // The grab holds whatever Caps Lock (Lock) and Num Lock (Mod2) are.
  static constexpr uint16_t kIgnored[4] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                           XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

  xcb_connection_t* connection_;
  std::function<void()> pressed_;
  xcb_window_t root_ = 0;
  xcb_keycode_t keycode_ = XCB_NO_SYMBOL;
  uint16_t mods_ = 0;
  bool grabbed_ = false;
};

}  // namespace

QString GlobalHotKey::unavailableNote(const QString& why) {
  return QStringLiteral(
             "Tecla de atalho indisponível (%1). Para mostrar a janela oculta, inicie o "
             "Doruzudo novamente.")
      .arg(why);
}

std::unique_ptr<GlobalHotKey> GlobalHotKey::create(int code, std::function<void()> pressed,
                                                   Note note) {
  const auto key = HotKeyCode::fromCode(code);
  if (!key) {
    if (note) note(unavailableNote(QStringLiteral("código %1 inválido").arg(code)));
    return std::make_unique<NoHotKey>();
  }
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb")) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    // Without an X11 connection the code falls through to the note for an unsupported session.
    if (x11 != nullptr && x11->connection() != nullptr) {
      auto grab = std::make_unique<X11HotKey>(x11->connection(), std::move(pressed));
      const QString why = grab->grab(*key);
      if (why.isEmpty()) return grab;
      if (note) note(unavailableNote(hotKeyText(*key) + QStringLiteral(": ") + why));
      return std::make_unique<NoHotKey>();
    }
  }
  if (platform.startsWith(QLatin1String("wayland"))) {
    // The portal reports its own failures later, through note, because each portal call is
    // asynchronous.
    return makePortalHotKey(*key, std::move(pressed), std::move(note));
  }
  if (note) {
    note(unavailableNote(hotKeyText(*key) + QStringLiteral(": sessão sem suporte (") + platform +
                         QLatin1Char(')')));
  }
  return std::make_unique<NoHotKey>();
}

}  // namespace doruzudo
