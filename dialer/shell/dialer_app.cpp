/*
 * Assembles the whole dialer around a scheduler and a settings store. The constructor chooses real
 * hardware (hidraw line port, sound cards) or a simulation (LinePortSim, simulated audio, a
 * virtual exchange fed a scenario). It then builds each channel's voice-line audio and espeak
 * voice, the test voice, mail and recorder. DialerCore receives a Services table of lambdas,
 * through which its start-up and settings reach the database, recorder, voices and engine. The
 * Engine is built only when the core asks to start the line interface; a pause asked for before
 * then is kept in pauseBeforeStart_ and applied once the engine exists.
 */
#include "dialer/shell/dialer_app.h"

#include "dialer/campaigns/mail_sender.h"
#include "dialer/engine/engine.h"
#include "dialer/line/audio/channel_audio_set.h"
#include "dialer/line/hid/line_port_hid.h"
#include "dialer/line/hid/line_port_sim.h"
#include "dialer/line/recording/call_recorder.h"
#include "dialer/line/recording/recording_repair.h"
#include "dialer/line/speech/espeak_voice.h"
#include "dialer/line/speech/espeak_voice_line.h"
#include "dialer/shell/test_voice.h"
#include "sim/virtual_exchange.h"

namespace doruzudo {

// Members initialize in declaration order, so log_ exists before database_, which is handed it.
DialerApp::DialerApp(Scheduler& scheduler, SettingsStore& store, Options options)
    : scheduler_(scheduler),
      store_(store),
      log_(scheduler),
      database_(scheduler, log_),
      errorOutput_(options.errorOutput) {
  if (options.logOutput) log_.addObserver({options.logOutput, nullptr});
  if (options.labelOutput) view_.setLabelObserver(options.labelOutput);
  // Any value, even empty text, selects the simulation; an empty value means the demo scenario.
  if (options.simulateScenario) {
    buildSimulation(options);
  } else {
    linePort_ = makeHidrawLinePort();
    audio_ = ChannelAudioSet::onSoundCards(scheduler_);
  }
  // Channels are numbered 1..kChannelCount and stored at index n - 1; audio_ must already exist
  // from one of the branches above.
  for (int n = 1; n <= kChannelCount; ++n) {
    voiceLines_[n - 1] = std::make_unique<VoiceLineAudio>(scheduler_, audio_->channel(n));
    voices_[n - 1] = std::make_unique<EspeakVoice>(scheduler_, *voiceLines_[n - 1]);
  }
  testVoice_ = std::make_unique<TestVoice>(scheduler_, log_, audio_->portAudio());
  mail_ = std::make_unique<MailSender>(store_, log_, scheduler_);
  // A getter rather than a pointer, so the recorder reaches whatever database is current at each
  // use, including one connected later.
  recorder_ = std::make_unique<CallRecorder>(scheduler_, log_,
                                             [this] { return database_.database().get(); });

  // The first lambda opens the channels' audio, sending its status and caption labels to view_ and
  // passing `done` on. The second hands over to the engine if one was built, then records the
  // start and runs the hook.
  hardware_ = std::make_unique<HardwareStart>(HardwareStart{
      *linePort_, log_,
      [this](std::function<void(bool)> done) {
        ChannelAudioLookup::Labels labels;
        labels.statusLabel = [this](int n, const QString& text) { view_.setStatusLabel(n, text); };
        labels.channelLabel = [this](int n, const QString& text) {
          view_.setChannelCaption(n, text);
        };
        audio_->open(log_, labels, std::move(done));
      },
      [this] {
        if (engine_) engine_->start();
        engineStarted_ = true;
        if (engineStartedHook_) engineStartedHook_();
      }});

  DialerCore::Services services;
  services.errorOutput = options.errorOutput;
  services.adminNotice = options.errorOutput;
  services.useDatabaseServer = [this](const QString& conninfo) { database_.setServer(conninfo); };
  services.connectDatabase = [this](const QString& folder) {
    database_.startUp(folder);
    // Repair runs after startUp so that it can find the database; without one it does nothing.
    repairRecordings();
  };
  services.reconnectDatabase = [this](const QString& folder) { database_.connect(folder); };
  // buildEngine returns early when an engine exists, so a repeated start keeps the same one.
  services.startLineInterface = [this] {
    buildEngine();
    hardware_->run();
  };
  services.recordingsRootChanged = [this] {
    const ProgramValues& v = core_->values();
    recorder_->setDay({v.RecordingsRoot, v.today.year, v.today.month, v.today.day});
  };
  // A ring count set before the engine exists is dropped here.
  services.setRingCount = [this](int n, int rings) {
    if (engine_) engine_->setRingCount(n, rings);
  };
  services.ringsEdited = [this](int n, int rings) {
    if (engine_) engine_->ringsEdited(n, rings);
  };
  // A slider moved: the channel's voice and the test voice take its value.
  services.applyRate = [this](int n, int rate) {
    // voices_.at throws std::out_of_range for a channel outside 1..kChannelCount.
    voices_.at(n - 1)->setRate(rate);
    testVoice_->voice().setRate(rate);
  };
  services.applyVolume = [this](int n, int volume) {
    voices_.at(n - 1)->setVolume(volume);
    testVoice_->voice().setVolume(volume);
  };
  services.bindVoices = [this] {
    for (int n = 1; n <= kChannelCount; ++n) {
      voices_[n - 1]->setRate(core_->channels()[n - 1].Rate);
      voices_[n - 1]->setVolume(core_->channels()[n - 1].Volume);
    }
  };
  services.shutdown = [this] {
    // The engine stops first, then every channel voice that is speaking and the test voice. After
    // that each channel's recording and both players stop; the recording's result is discarded.
    if (engine_) engine_->shutdown();
    for (auto& voice : voices_) {
      if (voice->runningState() == Voice::kSpeaking) voice->skip();
    }
    if (testVoice_->speaking()) testVoice_->stop();
    for (int n = 1; n <= kChannelCount; ++n) {
      ChannelAudio& a = audio_->channel(n);
      if (a.recording()) (void)a.stopRecording();  // shutting down: nobody to tell
      if (a.playing(Player::Message)) a.stop(Player::Message);
      if (a.playing(Player::Digit)) a.stop(Player::Digit);
    }
  };
  core_ = std::make_unique<DialerCore>(scheduler_, log_, store_, std::move(options.folders),
                                       std::move(services));
}

DialerApp::~DialerApp() {
  // Without these resets the remaining members would go in reverse declaration order, with core_
  // and hardware_ before exchange_; this way the engine goes first, then the exchange.
  engine_.reset();
  exchange_.reset();
}

ChannelAudioCore& DialerApp::channelAudio(int n) {
  return audio_->channel(n);
}

std::array<EspeakVoice*, kChannelCount> DialerApp::voices() {
  std::array<EspeakVoice*, kChannelCount> list{};
  // Raw pointers that do not own: DialerApp keeps the voices.
  for (int n = 0; n < kChannelCount; ++n) list[n] = voices_[n].get();
  return list;
}

Voice& DialerApp::voice(int n) {
  return *voices_.at(n - 1);
}

ChannelAudioSim* DialerApp::simulatedAudio(int n) {
  // Null before audio_ exists; outside a simulation simulated(n) gives null, as the header states.
  return audio_ ? audio_->simulated(n) : nullptr;
}

void DialerApp::buildSimulation(const Options& options) {
  auto port = std::make_unique<LinePortSim>(scheduler_);
  // The raw pointer is taken before the move, so it keeps pointing at the port that linePort_ now
  // owns.
  simPort_ = port.get();
  linePort_ = std::move(port);
  audio_ = ChannelAudioSet::simulatedLines(scheduler_);
  // No separator is added: with program folder "/opt/d/" the default is
  // "/opt/d/demo/scenario.txt", so the folder must end with one.
  const QString file = options.simulateScenario->isEmpty()
                           ? options.folders.program + QStringLiteral("demo/scenario.txt")
                           : *options.simulateScenario;
  auto scenario = sim::loadScenario(file);
  // A scenario that fails to load is reported and marks the app not ok. An empty scenario then
  // lets the rest of the construction go on.
  if (!scenario) {
    if (errorOutput_) errorOutput_(QStringLiteral("doruzudo: %1").arg(scenario.message()));
    ok_ = false;
    scenario = sim::Scenario{};
  }
  sim::ExchangeOptions exchangeOptions;
  exchangeOptions.espeak = options.partySpeech;
  exchange_ =
      std::make_unique<sim::VirtualExchange>(scheduler_, std::move(*scenario), exchangeOptions);
  exchange_->attachLines(*simPort_);
  // Each simulated channel's far end is wired to the exchange, which plays the other party there.
  for (int n = 1; n <= kChannelCount; ++n)
    exchange_->attachAudio(n, audio_->simulated(n)->farEnd());
  if (!options.truthFile.isEmpty()) {
    if (Status s = exchange_->openTruth(options.truthFile); !s) {
      // A run asked for its record cannot go without it: it would end
      // "successfully" with nothing to check.
      if (errorOutput_) errorOutput_(QStringLiteral("doruzudo: %1").arg(s.message()));
      ok_ = false;
    }
  }
}

// The recordings a crash left running get their rows completed and their
// WAV headers rewritten (see recording_repair.h).
void DialerApp::repairRecordings() {
  const auto db = database_.database();
  if (!db) return;
  const RecordingRepair repair = repairInterruptedRecordings(*db, scheduler_.now());
  // Nothing is logged when no recording needed repair and none failed.
  if (repair.total() == 0 && repair.failed == 0) return;
  log_.AddMsg(QStringLiteral("Gravações interrompidas reparadas: %1 (%2 sem arquivo).")
                  .arg(repair.total())
                  .arg(repair.missing));
  if (repair.failed > 0) {
    log_.AddMsg(QStringLiteral("Erro ao reparar %1 gravações interrompidas.").arg(repair.failed));
  }
}

void DialerApp::buildEngine() {
  // Called from startLineInterface; later calls change nothing.
  if (engine_) return;
  EngineEnvironment env;
  env.scheduler = &scheduler_;
  env.line = linePort_.get();
  env.log = &log_;
  env.view = &view_;
  for (int n = 1; n <= kChannelCount; ++n) {
    env.audio[n - 1] = voiceLines_[n - 1].get();
    env.voice[n - 1] = voices_[n - 1].get();
  }
  // Recordings go to the folders of the start-up day, in the format read then.
  const ProgramValues& values = core_->values();
  recorder_->setDay(
      {values.RecordingsRoot, values.today.year, values.today.month, values.today.day});
  recorder_->setFormat(core_->general().TipoArquivo, core_->general().SampleRate);
  env.recorder = recorder_.get();
  env.database = [this] { return database_.database().get(); };
  env.settings = &store_;
  env.mail = mail_.get();
  env.channels = &core_->channels();
  env.general = &core_->general();
  env.ProgramFolder = core_->values().ProgramFolder;
  // In a simulation, each line's prefix comes from its channel's GetLinha setting, read when the
  // engine is built.
  if (exchange_) {
    for (int n = 1; n <= kChannelCount; ++n) {
      exchange_->setLinePrefix(n, core_->channels()[n - 1].GetLinha);
    }
  }
  engine_ = std::make_unique<Engine>(std::move(env));
  // A pause asked for before the engine existed takes effect now, before the lines start.
  if (pauseBeforeStart_) engine_->BitBtn2Click();
}

void DialerApp::startDialing() {
  // Cleared first, so an engine built later does not start paused; with no engine yet, that is all
  // this does.
  pauseBeforeStart_ = false;
  if (engine_) engine_->Button27Click();
}

void DialerApp::pauseDialing() {
  if (engine_) {
    engine_->BitBtn2Click();
  } else {
    pauseBeforeStart_ = true;
  }
}

bool DialerApp::dialingPaused() const {
  // Before the engine exists, the kept pause is the answer.
  return engine_ ? engine_->Paused() : pauseBeforeStart_;
}

bool DialerApp::start() {
  return core_->FormCreate();
}

void DialerApp::stop() {
  core_->FormDestroy();
}

void DialerApp::putLinesOnHook() {
  for (int n = 1; n <= kChannelCount; ++n) {
    // Only lines the port has bound are written; the others have no unit to command.
    if (linePort_->isBound(n)) linePort_->Hid_Write(n, LineCommand::OnHook);
  }
}

}  // namespace doruzudo
