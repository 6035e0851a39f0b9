// The pages "Mensagens" and "Configurações": eight channel blocks each
// ("Mensagens" in two columns of four, scrolling when the window is small;
// "Configurações" one row per channel under column headings, with the
// campaign-creation panel below). Each page follows the
// editors' model: when a handler of channel n ran (from this page, another
// one, or campaign creation) block n shows the model again; after the
// start-up every block does.
//
// "Configurações" keeps the place of the campaign-creation panel below the
// blocks; setCampaignPanel() puts the panel there.
//
// Threads: main thread only.
#pragma once

#include <QWidget>
#include <array>

#include "dialer/shell/ui/channel_controls.h"

class QVBoxLayout;

namespace doruzudo {

class ChannelMessagesBlock;
class ChannelDialingBlock;

// Follows the model for a page's eight blocks.
template <typename Block>
class ChannelBlocks {
 public:
  // The blocks in `columns` columns, under `heading` when there is one.
  ChannelBlocks(const PageContext& context, QWidget* page, int columns, QWidget* heading = nullptr);
  ~ChannelBlocks();
  ChannelBlocks(const ChannelBlocks&) = delete;
  ChannelBlocks& operator=(const ChannelBlocks&) = delete;

  Block& block(int n) { return *blocks_.at(static_cast<size_t>(n - 1)); }
  // The grid that holds the blocks.
  QWidget* area() const { return area_; }

 private:
  SettingsEditors& editors_;
  std::array<Block*, 8> blocks_{};
  QWidget* area_ = nullptr;
  int observer_ = 0;
};

class ChannelMessagesPage : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelMessagesPage(const PageContext& context, QWidget* parent = nullptr);
  ~ChannelMessagesPage() override;
  ChannelMessagesBlock& block(int n) { return blocks_.block(n); }

 private:
  ChannelBlocks<ChannelMessagesBlock> blocks_;
};

class ChannelSettingsPage : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelSettingsPage(const PageContext& context, QWidget* parent = nullptr);
  ~ChannelSettingsPage() override;
  ChannelDialingBlock& block(int n) { return blocks_.block(n); }
  // Puts the campaign-creation panel in its place (the page takes it).
  void setCampaignPanel(QWidget* panel);
  QWidget* campaignPanel() const { return campaignPanel_; }

 private:
  ChannelBlocks<ChannelDialingBlock> blocks_;
  QVBoxLayout* panelPlace_ = nullptr;
  QWidget* campaignPanel_ = nullptr;
};

}  // namespace doruzudo
