// Names of the window's controls: the objectName tests look them up by and the
// accessible name screen readers and the accessibility tree show.
//
// A label whose caption changes (a channel's status, the unheard count) keeps
// its accessible name equal to what it shows, followed by its channel where
// there are eight ("Discando, Canal 3"), so that the tree reads the caption.
//
// Threads: main thread only.
#pragma once

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace doruzudo {

// ", Canal n": what follows the caption of a control there are eight of.
QString channelSuffix(int channel);

// Sets the control's objectName and accessible name; returns the control.
template <typename W>
W* named(W* widget, const QString& objectName, const QString& accessibleName);

void nameControl(QWidget* widget, const QString& objectName, const QString& accessibleName);

// A caption label: objectName, caption, and an accessible name that follows
// the caption with `suffix` after it.
QLabel* captionLabel(const QString& objectName, const QString& text, const QString& suffix = {},
                     QWidget* parent = nullptr);
// Shows `text` on a caption label made above (its accessible name follows).
void setCaption(QLabel* label, const QString& text);

// Fills a text editor from the model without raising its change; the caret
// stays where it was (at the end when the text got shorter).
void setTextQuietly(QLineEdit* editor, const QString& text);

template <typename W>
W* named(W* widget, const QString& objectName, const QString& accessibleName) {
  nameControl(widget, objectName, accessibleName);
  return widget;
}

}  // namespace doruzudo
