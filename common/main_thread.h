// Handing work back to the main thread: what a worker thread or a device
// callback hands back runs on the QCoreApplication's thread, on a later turn
// of its event loop.
//
// Thread-safety: callable from any thread.
#pragma once

#include <functional>

namespace doruzudo {

// Runs `fn` on the main (application) thread later; false when there is no
// QCoreApplication to run it.
bool postToMainThread(std::function<void()> fn);

}  // namespace doruzudo
