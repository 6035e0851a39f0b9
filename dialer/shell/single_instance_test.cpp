/*
 * Checks SingleInstance against a socket name unique to each run: a later start reaching the first
 * and triggering its show callback, and the name becoming usable again once the first instance is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QUuid>

#include "dialer/shell/single_instance.h"

namespace doruzudo {
namespace {

TEST(SingleInstance, ALaterStartFindsTheFirstAndAsksItToShowItself) {
  const QString name = "doruzudo-test-" + QUuid::createUuid().toString(QUuid::Id128);
  SingleInstance first(name);
  SingleInstance later(name);
  EXPECT_FALSE(later.notifyRunning());  // nobody there yet
  int shows = 0;
  ASSERT_TRUE(first.listen([&] { ++shows; }));
  EXPECT_TRUE(later.notifyRunning());
  // The show request arrives through queued socket signals, so events are processed for up to 200
  // rounds of 10 ms.
  for (int i = 0; i < 200 && shows == 0; ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(shows, 1);
}

TEST(SingleInstance, TheNameIsFreeAgainOnceTheFirstInstanceEnds) {
  const QString name = "doruzudo-test-" + QUuid::createUuid().toString(QUuid::Id128);
  {
    SingleInstance ended(name);
    ASSERT_TRUE(ended.listen({}));
  }
  SingleInstance next(name);
  EXPECT_FALSE(next.notifyRunning());
  // Succeeds on the first listen, as the destructor closed the earlier server.
  EXPECT_TRUE(next.listen({}));
}

}  // namespace
}  // namespace doruzudo
