/*
 * Lays out a page's eight channel blocks and keeps them following the editors' model.
 * ChannelBlocks builds the blocks in a grid widget and registers an observer with SettingsEditors;
 * a notification for channel n refreshes block n, and any other value refreshes them all. The
 * destructor unregisters it. The two pages wrap that grid: "Mensagens" in two columns inside a
 * scroll area, "Configurações" in one column under a heading with a slot for the campaign panel.
 */
#include "dialer/shell/ui/channel_pages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "dialer/shell/settings_editors.h"
#include "dialer/shell/ui/channel_dialing_block.h"
#include "dialer/shell/ui/channel_messages_block.h"

namespace doruzudo {

// Blocks fill the grid row by row under the optional heading: with 2 columns, channel 5 goes to
// row top + 4/2 = 2, column 4%2 = 0.
template <typename Block>
ChannelBlocks<Block>::ChannelBlocks(const PageContext& context, QWidget* page, int columns,
                                    QWidget* heading)
    : editors_(context.editors) {
  auto* grid = new QWidget(page);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  // The heading, when given, spans all columns of row 0 and pushes the blocks down one row.
  const int top = heading ? 1 : 0;
  if (heading) layout->addWidget(heading, 0, 0, 1, columns);
  for (int n = 1; n <= kChannelCount; ++n) {
    auto* block = new Block(context, n, grid);
    blocks_.at(static_cast<size_t>(n - 1)) = block;
    layout->addWidget(block, top + (n - 1) / columns, (n - 1) % columns);  // Canal 1 | Canal 2
  }
  area_ = grid;
  // Registered only after every block exists, since a notification may reach any of them. The
  // lambda captures this, so it must be removed before the object goes.
  observer_ = editors_.addObserver([this](int n) {
    if (n >= 1 && n <= kChannelCount) {
      block(n).refresh();
    } else {
      for (Block* b : blocks_) b->refresh();
    }
  });
}

// Removing the observer here keeps the model from calling refresh() on blocks of a destroyed page.
template <typename Block>
ChannelBlocks<Block>::~ChannelBlocks() {
  editors_.removeObserver(observer_);
}

// The template is defined in this file, so both block types used by the pages are instantiated
// here.
template class ChannelBlocks<ChannelMessagesBlock>;
template class ChannelBlocks<ChannelDialingBlock>;

ChannelMessagesPage::ChannelMessagesPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), blocks_(context, this, 2) {
  setObjectName(QStringLiteral("tsMensagens"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);  // when the window is smaller than the blocks
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(blocks_.area());
  layout->addWidget(scroll);
}

ChannelMessagesPage::~ChannelMessagesPage() = default;

// One column, with the dialing heading as row 0.
ChannelSettingsPage::ChannelSettingsPage(const PageContext& context, QWidget* parent)
    : QWidget(parent), blocks_(context, this, 1, ChannelDialingBlock::heading(nullptr)) {
  setObjectName(QStringLiteral("tsConfiguracoes"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(blocks_.area());
  panelPlace_ = new QVBoxLayout;
  layout->addLayout(panelPlace_);
  layout->addStretch();  // the rows keep their height until a panel takes the room
}

ChannelSettingsPage::~ChannelSettingsPage() = default;

// The old panel leaves the layout and is deleted later. Passing null just clears the place.
void ChannelSettingsPage::setCampaignPanel(QWidget* panel) {
  if (campaignPanel_) {
    panelPlace_->removeWidget(campaignPanel_);
    campaignPanel_->deleteLater();
  }
  campaignPanel_ = panel;
  if (panel) panelPlace_->addWidget(panel);
  // Relies on the page's layout being the QVBoxLayout from the constructor. Stretch 1 gives the
  // panel the room the trailing stretch would take, and 0 lets that stretch keep the rows at the
  // top.
  static_cast<QBoxLayout*>(layout())->setStretchFactor(panelPlace_, panel ? 1 : 0);
}

}  // namespace doruzudo
