// TrayStates: where the main window is, as the operator moves it between the
// screen and the tray. Pure: the window applies what presentation() says.
//
//   Shown      the window on screen with its taskbar button; tray icon shown
//   InTray     window and taskbar button hidden, tray icon shown (minimising,
//              "Minimizar", or starting hidden)
//   Concealed  as InTray with the tray icon hidden too ("Ocultar"): only the
//              global hot key or a second start bring it back
//   Minimised  where no tray host runs: minimising and starting hidden leave
//              the window minimised on the taskbar instead of hiding it in a
//              tray nobody shows, so it cannot be lost
//
// Showing the window (double click, "Maximizar", hot key, second start) always
// shows the tray icon again, so that a later minimise has a tray to go to.
//
// Threads: any; a plain value object.
#pragma once

namespace doruzudo {

class TrayStates {
 public:
  enum class State { Shown, InTray, Concealed, Minimised };
  enum class Event {
    Minimise,     // the title bar's minimise button, or the menu's "Minimizar"
    Show,         // double click on the tray icon, "Maximizar"
    Ocultar,      // the menu's "Ocultar"
    HotKey,       // the global hot key
    SecondStart,  // the program was started again
    StartHidden,  // EstadoJanela at start-up
  };
  struct Presentation {
    bool windowVisible = true;
    bool minimised = false;
    bool trayIconVisible = true;
  };

  explicit TrayStates(bool trayAvailable) : trayAvailable_(trayAvailable) {}

  State apply(Event event);
  State state() const { return state_; }
  Presentation presentation() const;
  bool trayAvailable() const { return trayAvailable_; }

 private:
  bool trayAvailable_;
  State state_ = State::Shown;
};

}  // namespace doruzudo
