// The global hot key through the desktop portal's GlobalShortcuts interface
// (Wayland sessions): a session is created, the shortcut bound with the
// HotKey combination as its preferred trigger (the desktop may let the user
// change it), and each Activated signal runs `pressed`. Every call is
// asynchronous; when the portal is missing or refuses, `note` gets one line.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "dialer/shell/ui/hot_key.h"
#include "dialer/shell/ui/hot_key_code.h"

namespace doruzudo {

std::unique_ptr<GlobalHotKey> makePortalHotKey(const HotKeyCode& key, std::function<void()> pressed,
                                               GlobalHotKey::Note note);

}  // namespace doruzudo
