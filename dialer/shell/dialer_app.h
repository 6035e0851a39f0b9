// DialerApp: the whole dialer put together from its parts, for the program's
// main() and for end-to-end tests: settings core, event log, database
// connection, line units, the channels' sound, speech voices, e-mail notices,
// the call engine, and, in a simulated run, the virtual exchange on the lines.
//
// The scheduler and the settings store are handed in: production passes a
// QtScheduler and the user's store; tests and fast simulated runs pass a
// ManualScheduler and drive the whole dialer in virtual time.
//
// Threads: main thread only.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "common/event_log.h"
#include "common/scheduler.h"
#include "common/settings_store.h"
#include "dialer/campaigns/database_connection.h"
#include "dialer/engine/channel_view.h"
#include "dialer/line/hid/line_port.h"
#include "dialer/shell/dialer_core.h"
#include "dialer/shell/folders.h"
#include "dialer/shell/hardware_start.h"

namespace doruzudo {

class CallRecorder;
class ChannelAudioCore;
class ChannelAudioSet;
class ChannelAudioSim;
class Engine;
class EspeakVoice;
class LinePortSim;
class MailSender;
class TestVoice;
class Voice;
class VoiceLineAudio;
namespace sim {
class VirtualExchange;
}

class DialerApp {
 public:
  struct Options {
    Folders folders;
    // A simulated run: the virtual exchange plays the far end of every line
    // with this scenario file (empty text: the shipped demo scenario).
    std::optional<QString> simulateScenario;
    // Where the exchange writes the ground truth of every call (simulated runs).
    QString truthFile;
    // The far-end parties speak with espeak-ng (false: speech-like noise).
    bool partySpeech = true;
    // Every event-log line as it is added (headless: standard output).
    std::function<void(const QString& line)> logOutput;
    // Every status label a channel shows, as it is set (doruzudo --labels).
    std::function<void(int channel, const QString& label)> labelOutput;
    // The error handler's lines and the start-up's notices (standard error).
    std::function<void(const QString& line)> errorOutput;
  };

  DialerApp(Scheduler& scheduler, SettingsStore& store, Options options);
  ~DialerApp();

  // Builds what failed to build is reported through errorOutput; false when
  // the simulated run cannot start (its scenario does not load).
  bool ok() const { return ok_; }
  // The start-up sequence; false when a setting stopped it early.
  bool start();
  // The shutdown: nothing more reaches the lines.
  void stop();
  // After the shutdown: every bound line is put on-hook, so that a call cut
  // short by closing the dialer does not leave its line seized.
  void putLinesOnHook();

  // "Inicia Discagem" and "Pausa Discagem", for the window's buttons and the
  // dialer command alike (Engine::Button27Click, Engine::BitBtn2Click). A
  // pause asked before the lines are started (tIniciaHid) is kept and
  // applied when they are; a start then only drops it.
  void startDialing();
  void pauseDialing();
  // Paused, or a pause kept for the start of the lines.
  bool dialingPaused() const;

  Scheduler& scheduler() { return scheduler_; }
  SettingsStore& store() { return store_; }
  EventLog& log() { return log_; }
  // The e-mail notices and the test message of the page "E-mail".
  MailSender& mail() { return *mail_; }
  // The channels' speech voices, channel 1 first.
  std::array<EspeakVoice*, kChannelCount> voices();
  DialerCore& core() { return *core_; }
  DatabaseConnection& database() { return database_; }
  LinePort& linePort() { return *linePort_; }
  RecordingChannelView& view() { return view_; }
  // Null until tIniciaHid built it.
  Engine* engine() { return engine_.get(); }
  // The channels were handed to the engine (the lines' start has ended).
  bool engineStarted() const { return engineStarted_; }
  // Runs once the engine has been handed the channels (the buttons may act).
  void setEngineStartedHook(std::function<void()> hook) { engineStartedHook_ = std::move(hook); }
  // Channel n's (1..8) sound, whose input the monitor views may tap.
  ChannelAudioCore& channelAudio(int n);
  sim::VirtualExchange* exchange() { return exchange_.get(); }
  // A simulated run's line units and channel n's (1..8) sound; null otherwise.
  LinePortSim* simulatedLines() { return simPort_; }
  ChannelAudioSim* simulatedAudio(int n);
  // Channel n's (1..8) speech voice and the test voice of the speech pages.
  Voice& voice(int n);
  TestVoice& testVoice() { return *testVoice_; }

 private:
  void buildSimulation(const Options& options);
  void buildEngine();
  void repairRecordings();

  Scheduler& scheduler_;
  SettingsStore& store_;
  EventLog log_;
  DatabaseConnection database_;
  RecordingChannelView view_;
  std::function<void(const QString&)> errorOutput_;
  std::unique_ptr<LinePort> linePort_;
  LinePortSim* simPort_ = nullptr;
  std::unique_ptr<ChannelAudioSet> audio_;
  std::array<std::unique_ptr<VoiceLineAudio>, kChannelCount> voiceLines_;
  std::array<std::unique_ptr<EspeakVoice>, kChannelCount> voices_;
  std::unique_ptr<TestVoice> testVoice_;
  std::unique_ptr<MailSender> mail_;
  std::unique_ptr<CallRecorder> recorder_;
  std::unique_ptr<sim::VirtualExchange> exchange_;
  std::unique_ptr<HardwareStart> hardware_;
  std::unique_ptr<DialerCore> core_;
  std::unique_ptr<Engine> engine_;
  bool ok_ = true;
  bool engineStarted_ = false;
  std::function<void()> engineStartedHook_;
  bool pauseBeforeStart_ = false;  // "Pausa Discagem" before the engine was built
};

}  // namespace doruzudo
