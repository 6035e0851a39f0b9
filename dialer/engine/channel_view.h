// ChannelView: what the engine shows of a channel. The main window draws it;
// tests and the headless dialer read it.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "common/channel_settings.h"

namespace doruzudo {

class ChannelView {
 public:
  // Colours of the channel title (the design colour is the default).
  static constexpr int kColourDefault = -1;
  static constexpr int kColourRed = 255;       // the message is replayed
  static constexpr int kColourGreen = 0x8000;  // message ended, row still to move

  virtual ~ChannelView() = default;
  // lbStatusC<n>: "Pause", "Finalizado", "Discando", "Chamando", ...
  virtual void setStatusLabel(int channel, const QString& text) = 0;
  // lbCanalC<n>'s colour.
  virtual void setTitleColour(int channel, int colour) = 0;
  // lbCanalC<n>'s caption: "Erro no Canal" when the channel's sound device
  // refused its settings at start-up.
  virtual void setChannelCaption(int channel, const QString& text) {}
};

// A ChannelView that remembers: for the headless dialer and tests. A window
// follows it to draw every change as well, and an observer may hear every
// label as it is set.
class RecordingChannelView : public ChannelView {
 public:
  using LabelObserver = std::function<void(int channel, const QString& text)>;
  void setStatusLabel(int channel, const QString& text) override {
    labels_.at(channel - 1) = text;
    if (follower_) follower_->setStatusLabel(channel, text);
    if (labelObserver_) labelObserver_(channel, text);
  }
  void setLabelObserver(LabelObserver observer) { labelObserver_ = std::move(observer); }
  void setTitleColour(int channel, int colour) override {
    colours_.at(channel - 1) = colour;
    if (follower_) follower_->setTitleColour(channel, colour);
  }
  void setChannelCaption(int channel, const QString& text) override {
    captions_.at(channel - 1) = text;
    if (follower_) follower_->setChannelCaption(channel, text);
  }
  QString statusLabel(int channel) const { return labels_.at(channel - 1); }
  int titleColour(int channel) const { return colours_.at(channel - 1); }
  // Empty while the design caption stands.
  QString channelCaption(int channel) const { return captions_.at(channel - 1); }

  // Every later change is also shown on `follower` (null: none).
  void setFollower(ChannelView* follower) { follower_ = follower; }

 private:
  ChannelView* follower_ = nullptr;
  LabelObserver labelObserver_;
  std::array<QString, kChannelCount> captions_{};
  std::array<QString, kChannelCount> labels_{};
  std::array<int, kChannelCount> colours_{kColourDefault, kColourDefault, kColourDefault,
                                          kColourDefault, kColourDefault, kColourDefault,
                                          kColourDefault, kColourDefault};
};

}  // namespace doruzudo
