/*
 * Queues a callable on the application object's event loop; without that object it returns false.
 */
#include "common/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace doruzudo {

bool postToMainThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  return QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

}  // namespace doruzudo
