#include "dialer/shell/ui/channel_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/channel_dialing_block.h"
#include "dialer/shell/ui/channel_messages_block.h"

namespace doruzudo {

template <typename Block>
ChannelBlocks<Block>::ChannelBlocks(const PageContext& context, QWidget* page)
    : editors_(context.editors) {
  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* grid = new QWidget(scroll);
  auto* layout = new QGridLayout(grid);
  for (int n = 1; n <= kChannelCount; ++n) {
    auto* block = new Block(context, n, grid);
    blocks_.at(static_cast<size_t>(n - 1)) = block;
    layout->addWidget(block, (n - 1) / 2, (n - 1) % 2);  // Canal 1 | Canal 2, ...
  }
  layout->setRowStretch(4, 1);
  scroll->setWidget(grid);
  area_ = scroll;
  observer_ = editors_.addObserver([this](int n) {
    if (n >= 1 && n <= kChannelCount) {
      block(n).refresh();
    } else {
      for (Block* b : blocks_) b->refresh();
    }
  });
}

template <typename Block>
ChannelBlocks<Block>::~ChannelBlocks() {
  editors_.removeObserver(observer_);
}

template class ChannelBlocks<ChannelMessagesBlock>;
template class ChannelBlocks<ChannelDialingBlock>;

ChannelMessagesPage::ChannelMessagesPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), blocks_(context, this) {
  setObjectName(QStringLiteral("tsMensagens"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(blocks_.area());
}

ChannelMessagesPage::~ChannelMessagesPage() = default;

ChannelSettingsPage::ChannelSettingsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), blocks_(context, this) {
  setObjectName(QStringLiteral("tsConfiguracoes"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(blocks_.area(), 1);
  panelPlace_ = new QVBoxLayout;
  layout->addLayout(panelPlace_);
}

ChannelSettingsPage::~ChannelSettingsPage() = default;

void ChannelSettingsPage::setCampaignPanel(QWidget* panel) {
  if (campaignPanel_) {
    panelPlace_->removeWidget(campaignPanel_);
    campaignPanel_->deleteLater();
  }
  campaignPanel_ = panel;
  if (panel) panelPlace_->addWidget(panel);
}

}  // namespace doruzudo
