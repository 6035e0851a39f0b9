/*
 * Holds what the channel and general settings pages' editors show, and turns each edit into a
 * store write plus an update of the in-memory settings. Most channel handlers first put the new
 * content in the channel's ChannelEditors entry, then write it under a name built from a base
 * word, the channel and sometimes a digit index, then copy it into ChannelSettings, and a few then
 * call a hook, so a throwing write stops before memory or hooks change. A Notify object made at
 * the top of each channel change handler calls the observers with that channel when the handler
 * leaves, whether it returns or throws. The general handlers follow the same order on
 * GeneralEditors and GeneralSettings but notify nobody.
 */
#include "dialer/shell/settings_editors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "common/text_forms.h"
#include "dialer/line/hid/line_report.h"

namespace doruzudo {
namespace {

// Every value in this file is written under this one configuration key of the store.
const QString& key() {
  return SettingsStore::kConfigKey;
}

// Builds a per-digit value name from the base, the digit or period k and the channel n, e.g.
// ("Digito", 2, 7) gives "Digito2C7".
QString digitValue(const char* base, int k, int n) {
  return QString::fromLatin1(base) + QString::number(k) + QStringLiteral("C") + QString::number(n);
}

}  // namespace

// Maps an after-message list index to the word stored as Trans; only indexes 3 and 4 embed the
// channel, e.g. (3, 5) gives "NoveC5", and an index outside 0..6 gives an empty string.
QString actionWord(int index, int channel) {
  switch (index) {
    case 0:
      return QStringLiteral("SIM");
    case 1:
      return QStringLiteral("NÃO");
    case 2:
      return QStringLiteral("Disque Opnião");
    case 3:
      return QStringLiteral("NoveC%1").arg(channel);
    case 4:
      return QStringLiteral("ConsBloqueioC%1").arg(channel);
    case 5:
      return QStringLiteral("Contato");
    case 6:
      return QStringLiteral("PesqOpniao");
    default:
      return QString();
  }
}

// Backslashes become slashes first, so Windows-style and Unix paths both give their last part,
// e.g. "C:\msg\a.wav" gives "a.wav"; a path ending in a separator gives an empty name.
QString fileNameOf(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return p.section(QLatin1Char('/'), -1);
}

// Returns nullopt for an empty path, for anything that is not a regular file, or when the file
// cannot be opened; an empty readable file gives an empty string, not nullopt.
std::optional<QString> readTextFile(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // Any UTF-8 decoding error makes the whole file decode again as Latin-1, which accepts every
  // byte, so a readable file always yields text.
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

SettingsEditors::SettingsEditors(SettingsStore& store,
                                 std::array<ChannelSettings, kChannelCount>& channels,
                                 GeneralSettings& general, Hooks hooks)
    : store_(store), channels_(channels), general_(general), hooks_(std::move(hooks)) {}

// Ids start at 1 and grow with each call, so an id is never handed out twice, even after removal.
int SettingsEditors::addObserver(std::function<void(int channel)> changed) {
  observers_.emplace_back(++nextObserver_, std::move(changed));
  return nextObserver_;
}

// An unknown or already removed id leaves the list unchanged.
void SettingsEditors::removeObserver(int id) {
  std::erase_if(observers_, [id](const auto& o) { return o.first == id; });
}

void SettingsEditors::notify(int channel) {
  // Runs from a destructor, also while a failed write unwinds: nothing escapes.
  try {
    const auto observers = observers_;  // an observer may add or remove observers
    for (const auto& [id, changed] : observers) changed(channel);
  } catch (...) {
  }
}

void SettingsEditors::write(const QString& name, const QString& text) {
  writeSetting(store_, key(), name, text);
}

void SettingsEditors::write(const QString& name, int32_t value) {
  writeSetting(store_, key(), name, value);
}

// --- message page -----------------------------------------------------------

void SettingsEditors::AudioVozChange(int n, int index) {
  // Declared first so that its destructor, and with it the observers' call, runs after everything
  // below, including when a write throws.
  const Notify notify(*this, n);
  channel(n).AudioVoz = index;
  // Only the two known sources set TextoHab: audio file (0) stores "NÃO" and text to speech (1)
  // stores "SIM"; any other index stores only IDTextoHab and leaves the page as it was.
  if (index == 0 || index == 1) {
    const QString word = index == 0 ? QStringLiteral("NÃO") : QStringLiteral("SIM");
    write(chan("TextoHab", n), word);
    settings(n).TextoHab = word;
  }
  write(chan("IDTextoHab", n), index);
  applySourceRule(n, index);
}

void SettingsEditors::applySourceRule(int n, int index) {
  ChannelEditors& e = channel(n);
  if (index == 0) {
    e.edPathVisible = true;
    e.edPathTextoVisible = false;
    e.lbPath = QStringLiteral("Arquivo de Áudio");
    // The overview label shows the audio file's name as held in memory, not the edPath editor
    // text.
    e.lbArquivo = fileNameOf(settings(n).PathAudio);
  } else if (index == 1) {
    e.edPathVisible = false;
    e.edPathTextoVisible = true;
    e.lbPath = QStringLiteral("Arquivo de Texto");
    // With no text file in memory the label falls back to the text-to-speech caption.
    showSourceFile(n);
  }
}

void SettingsEditors::showSourceFile(int n) {
  const QString& path = settings(n).PathTexto;
  channel(n).lbArquivo = path.isEmpty() ? QStringLiteral("Texto para Voz") : fileNameOf(path);
}

void SettingsEditors::edPathChange(int n, const QString& path) {
  const Notify notify(*this, n);
  channel(n).edPath = path;
  // The path is stored even when its file cannot be read; only a readable file updates PathTexto
  // in memory and the Memo.
  write(chan("PathAudio", n), path);
  settings(n).PathAudio = path;
  channel(n).lbArquivo = fileNameOf(path);
}

void SettingsEditors::edPathTextoChange(int n, const QString& path) {
  const Notify notify(*this, n);
  channel(n).edPathTexto = path;
  write(chan("PathTexto", n), path);
  if (const auto text = readTextFile(path)) {
    // A file whose text equals the current Memo runs no MemoChange, so no extra Texto write or
    // notification happens; the nested MemoChange notifies on its own before this handler's
    // notification.
    if (differs(channel(n).Memo, *text)) MemoChange(n, *text);
    settings(n).PathTexto = path;
  }
  // The overview label follows this editor only while text to speech is the stored source; with
  // audio chosen it keeps showing the audio file.
  if (settings(n).TextoHab == QStringLiteral("SIM")) {
    channel(n).lbArquivo = path.isEmpty() ? QStringLiteral("Texto para Voz") : fileNameOf(path);
  }
}

void SettingsEditors::MemoChange(int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).Memo = text;
  write(chan("Texto", n), text);
  settings(n).Texto = text;
}

void SettingsEditors::cbTransChange(int n, int index) {
  const Notify notify(*this, n);
  channel(n).cbTrans = index;
  const QString word = actionWord(index, n);
  write(chan("Trans", n), word);
  settings(n).Trans = word;
  // The word and the index go to two values; ChannelSettings keeps only the word.
  write(chan("IDTrans", n), index);
  applyActionRule(n, index);
}

void SettingsEditors::applyActionRule(int n, int index) {
  ChannelEditors& e = channel(n);
  // Flash and extension editors serve indexes 0, 3 and 4; menu digits 1 and 2 open for indexes 5
  // and 6, digit 3 only for 6.
  e.flashAndRamalEnabled = index == 0 || index == 3 || index == 4;
  e.digitEnabled = {index == 5 || index == 6, index == 5 || index == 6, index == 6};
}

void SettingsEditors::cbFlashChange(int n, int index) {
  const Notify notify(*this, n);
  channel(n).cbFlash = index;
  // Item index maps to milliseconds in steps of 100, e.g. index 2 gives 300, stored as the text
  // "300" beside the index.
  const int ms = (index + 1) * 100;
  write(chan("Flash", n), QString::number(ms));
  write(chan("IDFlash", n), index);
  settings(n).Flash = ms;
  settings(n).FlashCode = ConvertFlash(ms);
}

void SettingsEditors::edRamalChange(int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).edRamal = text;
  write(chan("Ramal", n), text);
  // The length is stored beside the text, e.g. "2001" gives 4 and an empty extension gives 0.
  write(chan("TamDigitos", n), static_cast<int32_t>(text.size()));
  settings(n).Ramal = text;
  settings(n).TamDigitos = static_cast<int>(text.size());
}

void SettingsEditors::cbDigitoChange(int k, int n, int index) {
  const Notify notify(*this, n);
  // k is 1-based; at() throws for a k outside the array before anything is written.
  channel(n).cbDigito.at(k - 1) = index;
  // The stored digit is the item index plus 49, e.g. index 2 stores 51, both on disk and in
  // memory.
  write(digitValue("Digito", k, n), index + 49);
  write(digitValue("IDDigito", k, n), index);
  settings(n).Digito.at(k - 1) = index + 49;
}

void SettingsEditors::edTextoChange(int k, int n, const QString& text) {
  const Notify notify(*this, n);
  // Upper-cased once, so editor, store and memory all hold the same text.
  const QString upper = text.toUpper();
  channel(n).edTexto.at(k - 1) = upper;
  write(digitValue("Texto", k, n), upper);
  settings(n).TextoDigito.at(k - 1) = upper;
}

void SettingsEditors::PathDigitoChange(int k, int n, const QString& path) {
  const Notify notify(*this, n);
  channel(n).PathDigito.at(k - 1) = path;
  write(digitValue("PathDigito", k, n), path);
  settings(n).PathDigito.at(k - 1) = path;
}

// --- configuration page -------------------------------------------------------

void SettingsEditors::cbToquesChange(int n, int index) {
  const Notify notify(*this, n);
  channel(n).cbToques = index;
  // The ring count is the item index plus one, e.g. index 4 gives 5 rings; the hook runs only
  // after the write and the memory update succeeded.
  write(chan("Toques", n), index + 1);
  settings(n).Toques = index + 1;
  if (hooks_.setRingCount) hooks_.setRingCount(n, index + 1);
}

void SettingsEditors::edLinhaChange(int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).edLinha = text;
  write(chan("GetLinha", n), text);
  write(chan("LenGetLinha", n), static_cast<int32_t>(text.size()));
  settings(n).GetLinha = text;
  settings(n).LenGetLinha = static_cast<int>(text.size());
}

void SettingsEditors::edOperadoraChange(int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).edOperadora = text;
  write(chan("Operadora", n), text);
  write(chan("LenOperadora", n), static_cast<int32_t>(text.size()));
  settings(n).Operadora = text;
  settings(n).LenOperadora = static_cast<int>(text.size());
}

void SettingsEditors::edNomeCampanhaChange(int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).edNomeCampanha = text;
  write(chan("Campanha", n), text);
  settings(n).Campanha = text;
}

void SettingsEditors::edTentaChange(int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).edTenta = text;
  write(chan("Tentativa", n), text);
  settings(n).Tentativa = text;
}

bool SettingsEditors::EscreveRegistro(const QString& editorText, const QString& name, int mode) {
  // Modes other than 0 and 1 count as success without writing anything.
  if (mode != 0 && mode != 1) return true;
  try {
    write(name, editorText + (mode == 0 ? QStringLiteral(":00") : QStringLiteral(":59")));
  } catch (const SettingsError&) {
    return false;
  }
  return true;
}

void SettingsEditors::PerIniChange(int k, int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).PerIni.at(k - 1) = text;
  // Periods are written but not copied into ChannelSettings, and the success flag goes unused, so
  // a failed write here does not throw.
  EscreveRegistro(text, digitValue("PerIni", k, n), 0);
}

void SettingsEditors::PerFinChange(int k, int n, const QString& text) {
  const Notify notify(*this, n);
  channel(n).PerFin.at(k - 1) = text;
  EscreveRegistro(text, digitValue("PerFin", k, n), 1);
}

void SettingsEditors::DataIniChange(int n, const QDate& date) {
  const Notify notify(*this, n);
  channel(n).DataIni = date;
  // Dates are stored as formatted text while memory keeps the QDate itself.
  write(chan("DataIni", n), formatDate(date));
  settings(n).DataIni = date;
}

void SettingsEditors::DataFimChange(int n, const QDate& date) {
  const Notify notify(*this, n);
  channel(n).DataFim = date;
  write(chan("DataFim", n), formatDate(date));
  settings(n).DataFim = date;
}

void SettingsEditors::DataDiscaClick(int n, bool checked) {
  const Notify notify(*this, n);
  channel(n).DataDisca = checked;
  write(chan("DataDisca", n), boolText(checked));
  settings(n).DataDisca = checked;
}

void SettingsEditors::tbRateChange(int n, int rate) {
  const Notify notify(*this, n);
  channel(n).tbRate = rate;
  write(chan("Rate", n), rate);
  settings(n).Rate = rate;
  // The rate reaches the live line only through the hook, after store and memory hold it; volume
  // below follows the same order.
  if (hooks_.applyRate) hooks_.applyRate(n, rate);
}

void SettingsEditors::tbVolumeChange(int n, int volume) {
  const Notify notify(*this, n);
  channel(n).tbVolume = volume;
  write(chan("Volume", n), volume);
  settings(n).Volume = volume;
  if (hooks_.applyVolume) hooks_.applyVolume(n, volume);
}

// --- general page -------------------------------------------------------------

void SettingsEditors::edPathBDChange(const QString& folder) {
  // The database folder is stored unchanged and the hook reconnects with the same text.
  generalEditors_.edPathBD = folder;
  write(QStringLiteral("PathBD"), folder);
  general_.PathBD = folder;
  if (hooks_.reconnectDatabase) hooks_.reconnectDatabase(folder);
}

void SettingsEditors::edPathArquivosChange(const QString& folder) {
  // The folder separator is added only when missing ("/srv/gravacoes/" stays).
  write(QStringLiteral("PathGravacoes"),
        folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
  // The editor and memory take the value read back from the store, not the argument, so both show
  // exactly what was saved, e.g. "/srv/rec" becomes "/srv/rec/".
  const QString stored = store_.openKey(key())->readString(QStringLiteral("PathGravacoes"));
  generalEditors_.edPathArquivos = stored;
  general_.PathGravacoes = stored;
  if (hooks_.recordingsRootChanged) hooks_.recordingsRootChanged(stored);
}

void SettingsEditors::edEmpresaChange(const QString& text) {
  generalEditors_.edEmpresa = text.toUpper();
  write(QStringLiteral("Empresa"), generalEditors_.edEmpresa);
  // The header label and memory copy the upper-cased editor text; a failed write leaves them
  // unchanged while the editor already shows it.
  general_.Empresa = generalEditors_.lbEmpresa = generalEditors_.edEmpresa;
}

void SettingsEditors::edContatoChange(const QString& text) {
  generalEditors_.edContato = text.toUpper();
  write(QStringLiteral("Contato"), generalEditors_.edContato);
  general_.Contato = generalEditors_.lbContato = generalEditors_.edContato;
}

void SettingsEditors::edTelefoneChange(const QString& text) {
  generalEditors_.edTelefone = text.toUpper();
  write(QStringLiteral("Telefone"), generalEditors_.edTelefone);
  general_.Telefone = generalEditors_.lbTelefone = generalEditors_.edTelefone;
}

void SettingsEditors::cbIniciaWindowsClick(bool checked) {
  generalEditors_.cbIniciaWindows = checked;
  // The autostart hook runs before the write, so it takes effect even when storing the flag fails.
  if (hooks_.writeAutostart) hooks_.writeAutostart(checked);
  write(QStringLiteral("iniwin"), boolText(checked));
}

void SettingsEditors::cbTipoInicioClick(bool checked) {
  generalEditors_.cbTipoInicio = checked;
  write(QStringLiteral("EstadoJanela"), boolText(checked));
}

void SettingsEditors::edHoraIniChange(int k, const QString& text) {
  generalEditors_.edHoraIni.at(k - 1) = text;
  write(QStringLiteral("HoraIni%1").arg(k), text);
  // The stored text has no seconds; ":00" is added only for parsing, and text that does not parse,
  // such as an empty mask, keeps the window's previous start.
  if (const auto t = parseTime(text + QStringLiteral(":00")))
    general_.HoraWindows.at(k - 1).start = *t;
}

void SettingsEditors::edHoraFimChange(int k, const QString& text) {
  generalEditors_.edHoraFim.at(k - 1) = text;
  write(QStringLiteral("HoraFim%1").arg(k), text);
  // Adding ":59" makes the window end last through its final minute, e.g. "12:00" ends at
  // 12:00:59.
  if (const auto t = parseTime(text + QStringLiteral(":59")))
    general_.HoraWindows.at(k - 1).end = *t;
}

void SettingsEditors::edSendToChange(const QString& text) {
  // Recipients are lower-cased before being shown, stored and kept.
  generalEditors_.edSendTo = text.toLower();
  write(QStringLiteral("SendTo"), generalEditors_.edSendTo);
  general_.SendTo = generalEditors_.edSendTo;
}

void SettingsEditors::edUserSMTPChange(const QString& text) {
  generalEditors_.edUserSMTP = text;
  write(QStringLiteral("UserSMTP"), text);
  general_.UserSmtp = text;
}

void SettingsEditors::edSenhaSMTPChange(const QString& text) {
  generalEditors_.edSenhaSMTP = text;
  write(QStringLiteral("SenhaSMTP"), text);
  general_.SenhaSmtp = text;
}

void SettingsEditors::edServerSMTPChange(const QString& text) {
  generalEditors_.edServerSMTP = text;
  write(QStringLiteral("ServerSMTP"), text);
  general_.ServerSmtp = text;
}

void SettingsEditors::edPortaSMTPChange(const QString& text) {
  generalEditors_.edPortaSMTP = text;
  write(QStringLiteral("PortaSMTP"), text);
  // The text is always stored, but the port in memory changes only when it parses as a number.
  if (const auto port = parseInt(text)) general_.PortaSmtp = *port;
}

void SettingsEditors::edCertSMTPChange(const QString& path) {
  generalEditors_.edCertSMTP = path;
  // The certificate path is only shown and stored; nothing in memory changes.
  write(QStringLiteral("CertSMTP"), path);
}

// One routine for the e-mail check boxes: the member pointers pick which editor flag and which
// GeneralSettings flag to set, and boolText supplies the stored text.
void SettingsEditors::mailOption(bool GeneralEditors::*shown, const char* name,
                                 bool GeneralSettings::*memory, bool checked) {
  generalEditors_.*shown = checked;
  write(QString::fromLatin1(name), boolText(checked));
  general_.*memory = checked;
}

void SettingsEditors::cbSendMailClick(bool checked) {
  mailOption(&GeneralEditors::cbSendMail, "SendMail", &GeneralSettings::Sendmail, checked);
}

void SettingsEditors::cbFimCampanhaClick(bool checked) {
  mailOption(&GeneralEditors::cbFimCampanha, "FimCampanha", &GeneralSettings::FimCampanha, checked);
}

void SettingsEditors::cbInicioCampanhaClick(bool checked) {
  mailOption(&GeneralEditors::cbInicioCampanha, "CampanhaInicioManual",
             &GeneralSettings::CampanhaInicioManual, checked);
}

void SettingsEditors::cbPausaCampanhaClick(bool checked) {
  mailOption(&GeneralEditors::cbPausaCampanha, "CampanhaPausaManual",
             &GeneralSettings::CampanhaPausaManual, checked);
}

void SettingsEditors::cbAutenticaSeguroClick(bool checked) {
  mailOption(&GeneralEditors::cbAutenticaSeguro, "AuthSeguro", &GeneralSettings::AuthSeguro,
             checked);
}

bool SettingsEditors::rgTipoArquivoClick(int index) {
  GeneralEditors& g = generalEditors_;
  g.rgTipoArquivo = index;
  // Refusal needs both MP3 (type 1) and the 44100 Hz item (rate 3); choosing MP3 at any other rate
  // leaves the rate editor and its stored value untouched.
  const bool refused = index == 1 && g.cbSampleRate == 3;
  if (refused) g.cbSampleRate = 0;
  // The type is written first, so when the rate writes that follow fail, the new type is already
  // stored.
  write(QStringLiteral("TipoArquivo"), index);
  if (refused) {
    // When refused, the rate is stored as what the editor now shows: 8000 under SampleRate and
    // item 0 under idSampleRate.
    write(QStringLiteral("SampleRate"), kSampleRates[0]);
    write(QStringLiteral("idSampleRate"), 0);
  }
  return refused;
}

bool SettingsEditors::cbSampleRateChange(int index) {
  // An index outside the rate table is ignored: nothing is shown, stored or refused.
  if (index < 0 || index >= static_cast<int>(kSampleRates.size())) return false;
  GeneralEditors& g = generalEditors_;
  const bool refused = g.rgTipoArquivo == 1 && index == 3;
  // A refused 44100 Hz choice under MP3 becomes item 0, which is then stored as 8000.
  if (refused) index = 0;
  g.cbSampleRate = index;
  write(QStringLiteral("SampleRate"), kSampleRates[index]);
  write(QStringLiteral("idSampleRate"), index);
  return refused;
}

void SettingsEditors::HotKey1Change(int code) {
  // Only the editor and the store change; memory keeps the old code.
  generalEditors_.HotKey = code;
  write(QStringLiteral("HotKey"), code);
}

}  // namespace doruzudo
