// window_pages.h
#pragma once
namespace doruzudo {
class DialerApp;
class MainWindow;
// Puts the settings, office and speech pages into the window's tabs.
void installPages(MainWindow& window, DialerApp& dialer);
}  // namespace doruzudo
