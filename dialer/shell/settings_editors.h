// SettingsEditors: the contents of the settings pages' editors and what each
// change does. Every handler stores its value through the editor write
// protocol (create the key if missing, open, write, close) and only then
// updates the in-memory settings, so a failed write (SettingsError, absorbed
// by the caller's error handler) leaves memory as it was while the editor
// shows the new content.
//
// The window's widgets bind to this model; the start-up fills it through the
// fill* functions, which run a change handler only when the content really
// changes (an empty stored value leaves an empty editor alone). Observers
// hear that a channel's editors changed (after every channel handler, also
// one whose write failed), so a page shows what another page or campaign
// creation put there.
//
// Threads: main thread only.
#pragma once

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "common/channel_settings.h"
#include "common/settings_store.h"

namespace doruzudo {

// The editors of one channel block (pages "Mensagens" and "Configurações").
struct ChannelEditors {
  int AudioVoz = -1;  // 0 "Arquivo Audio", 1 "Texto para Voz"
  QString edPath, edPathTexto, Memo;
  int cbTrans = -1, cbFlash = -1, cbToques = -1;
  QString edRamal, edLinha, edOperadora, edNomeCampanha, edTenta;
  std::array<int, 3> cbDigito{-1, -1, -1};
  std::array<QString, 3> edTexto, PathDigito;
  std::array<QString, 3> PerIni, PerFin;  // masked texts "HH:MM"
  QDate DataIni, DataFim;
  bool DataDisca = false;
  int tbRate = 0, tbVolume = 0;

  // What the page shows beside the contents.
  bool flashAndRamalEnabled = true;
  std::array<bool, 3> digitEnabled{false, false, false};
  bool edPathVisible = true, edPathTextoVisible = true;
  QString lbPath;     // "Arquivo de Áudio" / "Arquivo de Texto"
  QString lbArquivo;  // the message file shown on the page "Principal"
};

// The general editors (page "Opções", e-mail page, header labels).
struct GeneralEditors {
  QString edPathBD, edPathArquivos;
  QString edEmpresa, edContato, edTelefone;
  QString lbEmpresa, lbContato, lbTelefone;
  bool cbIniciaWindows = false, cbTipoInicio = false;
  std::array<QString, 4> edHoraIni, edHoraFim;
  QString edSendTo, edUserSMTP, edSenhaSMTP, edServerSMTP, edPortaSMTP;
  QString edCertSMTP;  // the office server's own certificate (PEM file), CertSMTP
  bool cbAutenticaSeguro = false, cbSendMail = false, cbFimCampanha = false;
  bool cbInicioCampanha = false, cbPausaCampanha = false;
  int rgTipoArquivo = 0, cbSampleRate = 0;
  int HotKey = 0;
};

// The recording rates of the rate editor, by item index ("8000Hz" .. "44100Hz").
inline constexpr std::array<int, 4> kSampleRates{8000, 11025, 22050, 44100};
inline const QString kMp3RateRefused =
    QStringLiteral("No formato mp3 não é suportada a amostragem de 44100hz.");

// The action words of the after-message list, by item index.
QString actionWord(int index, int channel);

class SettingsEditors {
 public:
  // What a change reaches outside the settings.
  struct Hooks {
    std::function<void(int channel, int rings)> setRingCount;        // cbToques
    std::function<void(const QString& folder)> reconnectDatabase;    // edPathBD
    std::function<void(const QString& root)> recordingsRootChanged;  // edPathArquivos
    std::function<void(int channel, int rate)> applyRate;            // tbRate
    std::function<void(int channel, int volume)> applyVolume;        // tbVolume
    std::function<void(bool on)> writeAutostart;                     // cbIniciaWindows
  };

  SettingsEditors(SettingsStore& store, std::array<ChannelSettings, kChannelCount>& channels,
                  GeneralSettings& general, Hooks hooks = {});

  ChannelEditors& channel(int n) { return editors_.at(n - 1); }
  GeneralEditors& general() { return generalEditors_; }
  ChannelSettings& settings(int n) { return channels_.at(n - 1); }
  SettingsStore& store() { return store_; }

  // Change handlers, per channel n (1..8); k is a menu digit or period (1..3).
  void AudioVozChange(int n, int index);
  void edPathChange(int n, const QString& path);
  void edPathTextoChange(int n, const QString& path);
  void MemoChange(int n, const QString& text);
  void cbTransChange(int n, int index);
  void cbFlashChange(int n, int index);
  void edRamalChange(int n, const QString& text);
  void cbDigitoChange(int k, int n, int index);
  void edTextoChange(int k, int n, const QString& text);
  void PathDigitoChange(int k, int n, const QString& path);
  void cbToquesChange(int n, int index);
  void edLinhaChange(int n, const QString& text);
  void edOperadoraChange(int n, const QString& text);
  void edNomeCampanhaChange(int n, const QString& text);
  void edTentaChange(int n, const QString& text);
  void PerIniChange(int k, int n, const QString& text);
  void PerFinChange(int k, int n, const QString& text);
  void DataIniChange(int n, const QDate& date);
  void DataFimChange(int n, const QDate& date);
  void DataDiscaClick(int n, bool checked);
  void tbRateChange(int n, int rate);
  void tbVolumeChange(int n, int volume);

  // General handlers.
  void edPathBDChange(const QString& folder);
  void edPathArquivosChange(const QString& folder);
  void edEmpresaChange(const QString& text);
  void edContatoChange(const QString& text);
  void edTelefoneChange(const QString& text);
  void cbIniciaWindowsClick(bool checked);
  void cbTipoInicioClick(bool checked);
  void edHoraIniChange(int k, const QString& text);
  void edHoraFimChange(int k, const QString& text);
  void edSendToChange(const QString& text);
  void edUserSMTPChange(const QString& text);
  void edSenhaSMTPChange(const QString& text);
  void edServerSMTPChange(const QString& text);
  void edPortaSMTPChange(const QString& text);
  void edCertSMTPChange(const QString& path);
  void cbSendMailClick(bool checked);
  void cbFimCampanhaClick(bool checked);
  void cbInicioCampanhaClick(bool checked);
  void cbPausaCampanhaClick(bool checked);
  void cbAutenticaSeguroClick(bool checked);

  // The recording format, used from the next start. MP3 is not offered at
  // 44100 Hz: when a change makes that combination the rate editor goes to
  // index 0 ("8000Hz"), both editors store what they then show, and the
  // handler returns true so that the page shows kMp3RateRefused.
  bool rgTipoArquivoClick(int index);
  bool cbSampleRateChange(int index);
  // The global hot key's shortcut code, used from the next start.
  void HotKey1Change(int code);

  // Writes the masked editor's text plus ":00" (mode 0) or ":59" (mode 1)
  // under `name`; other modes write nothing. False when the write failed.
  bool EscreveRegistro(const QString& editorText, const QString& name, int mode);

  // The enabling rule of the after-message list, for its item index.
  void applyActionRule(int n, int index);
  // The message-source rule (editor shown, caption, overview label).
  void applySourceRule(int n, int index);

  // Programmatic fills: a change handler runs only when the content changes.
  static bool differs(const QString& current, const QString& value) { return current != value; }

  // Observers of the channel editors: `changed(n)` after a handler of channel
  // n ran, `changed(0)` when any editor may have changed (the start-up has
  // filled them). Returns an id for removeObserver.
  int addObserver(std::function<void(int channel)> changed);
  void removeObserver(int id);
  void notify(int channel);

 private:
  // Tells the observers about channel n when the handler that made it ends.
  class Notify {
   public:
    Notify(SettingsEditors& editors, int n) : editors_(editors), n_(n) {}
    ~Notify() { editors_.notify(n_); }

   private:
    SettingsEditors& editors_;
    int n_;
  };

  void write(const QString& name, const QString& text);
  void write(const QString& name, int32_t value);
  QString chan(const char* base, int n) const { return channelValue(base, n); }
  void showSourceFile(int n);
  // An e-mail check box: shown state, stored "-1"/"0" under `name`, memory.
  void mailOption(bool GeneralEditors::*shown, const char* name, bool GeneralSettings::*memory,
                  bool checked);

  SettingsStore& store_;
  std::array<ChannelSettings, kChannelCount>& channels_;
  GeneralSettings& general_;
  Hooks hooks_;
  std::array<ChannelEditors, kChannelCount> editors_;
  GeneralEditors generalEditors_;
  std::vector<std::pair<int, std::function<void(int)>>> observers_;
  int nextObserver_ = 0;
};

// The file name without its folder.
QString fileNameOf(const QString& path);
// Reads a text file (UTF-8, or Latin-1 when it is not valid UTF-8).
std::optional<QString> readTextFile(const QString& path);

}  // namespace doruzudo
