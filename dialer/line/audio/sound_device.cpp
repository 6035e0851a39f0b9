/*
 * Maps channels to sound device names and back. channelOfInputDevice compares a name, or under the
 * modern naming its last word without parentheses, against each channel's name; outputDeviceFor
 * derives the speaker name from that input name.
 */
#include "dialer/line/audio/sound_device.h"

#include <QStringList>

#include "common/channel_settings.h"

namespace doruzudo {

namespace {
constexpr int kModernNaming = 5;
}

QString channelDeviceName(int channel) {
  return QStringLiteral("MD0%1").arg(channel);
}

int channelOfInputDevice(const QString& name, int osKind) {
  QString word = name;
  if (osKind == kModernNaming) {
    word = name.split(QLatin1Char(' ')).last();
    word.remove(QLatin1Char(')')).remove(QLatin1Char('('));
  }
  for (int n = 1; n <= kChannelCount; ++n) {
    if (word == channelDeviceName(n)) return n;
  }
  // 0 for any name that matches no channel from 1 to kChannelCount.
  return 0;
}

QString outputDeviceFor(const QString& inputName, int osKind) {
  if (osKind != kModernNaming) return inputName;
  QString out = inputName;
  return out.replace(QStringLiteral("Microfone"), QStringLiteral("Alto-falantes"));
}

}  // namespace doruzudo
