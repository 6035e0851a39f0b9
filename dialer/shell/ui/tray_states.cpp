/*
 * Folds operator events into a single window state and maps that state to the three flags the
 * window applies. apply returns the new state.
 */
#include "dialer/shell/ui/tray_states.h"

namespace doruzudo {

TrayStates::State TrayStates::apply(Event event) {
  switch (event) {
    case Event::Minimise:
    case Event::StartHidden:
      // Without a tray host, hiding would leave no way back, so minimising and starting hidden
      // fall back to Minimised.
      state_ = trayAvailable_ ? State::InTray : State::Minimised;
      break;
    case Event::Show:
    case Event::HotKey:
    case Event::SecondStart:
      state_ = State::Shown;
      break;
    case Event::Ocultar:
      state_ = State::Concealed;
      break;
  }
  return state_;
}

TrayStates::Presentation TrayStates::presentation() const {
  switch (state_) {
    case State::Shown:
      return {true, false, trayAvailable_};
    case State::InTray:
      return {false, false, true};
    case State::Concealed:
      return {false, false, false};
    case State::Minimised:
      return {true, true, false};
  }
  return {};
}

}  // namespace doruzudo
