/*
 * Starts and stops call recordings per channel and keeps the call database in step with them.
 * Grava picks a free file name in the day folder, inserts a row, recreates the folder if it has
 * gone and asks the channel audio to start; on any failure it removes the row and returns the
 * waiting status. Rows handed to keepRow are queued and written in order, with their completion
 * data, on a timer retry or before the next insert. Stop waits kStopWaitMs on the scheduler before
 * stopping the audio and reports the outcome through a callback. A full disk is logged once until
 * a recording ends cleanly.
 */
#include "dialer/line/recording/call_recorder.h"

#include <QDir>
#include <QFileInfo>

#include "common/call_database.h"
#include "common/event_log.h"
#include "common/private_files.h"
#include "dialer/line/audio/call_recorder_file.h"

namespace doruzudo {

namespace {
// Status texts returned in Started.status: the first while a recording runs, the second when none
// was started.
const QString kRecordingStatus = QStringLiteral("GRAVANDO");
const QString kWaitingStatus = QStringLiteral("AGUARDANDO");
}  // namespace

CallRecorder::CallRecorder(Scheduler& scheduler, EventLog& log,
                           std::function<CallDatabase*()> database)
    : scheduler_(scheduler), log_(log), database_(std::move(database)) {}

// The retry continuation captures this, so a pending one must be cancelled here.
CallRecorder::~CallRecorder() {
  if (retry_) scheduler_.cancel(retry_);
}

void CallRecorder::setFormat(int tipoArquivo, int sampleRate) {
  tipoArquivo_ = tipoArquivo;
  sampleRate_ = sampleRate;
}

// Copy 1 has no suffix and copy 2 adds "-2". The name is the label, the day as ddMMyyyy, the time
// as HHmmss, then the suffix and the extension.
QString CallRecorder::fileName(const QString& label, const QDateTime& at, const QString& extension,
                               int copy) {
  const QString suffix = copy > 1 ? QStringLiteral("-%1").arg(copy) : QString();
  return label + QLatin1Char('-') + at.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('-') +
         at.toString(QStringLiteral("HHmmss")) + suffix + extension;
}

QString CallRecorder::freePath(const QString& label, const QDateTime& at,
                               const QString& extension) const {
  // Loops until a name is free, so two recordings with the same label in the same second get
  // separate files.
  for (int copy = 1;; ++copy) {
    const QString path = day_.day + QLatin1Char('/') + fileName(label, at, extension, copy);
    if (!QFileInfo::exists(path)) return path;
  }
}

void CallRecorder::sayDiskFull() {
  // diskFullSaid_ is cleared only when Stop ends a recording cleanly, so this message appears once
  // per full-disk period.
  if (diskFullSaid_) return;
  diskFullSaid_ = true;
  log_.AddMsg(QStringLiteral("Disco de gravação cheio em %1: as gravações não são feitas "
                             "até haver espaço.")
                  .arg(QDir::toNativeSeparators(day_.day)));
}

QString CallRecorder::cut(int channel, const QString& why) {
  // The reason text is wrapped in an error status only so that isDiskFull can classify it. A
  // disk-full cut is reported through sayDiskFull, not logged per channel.
  if (isDiskFull(Status::Error(why))) {
    sayDiskFull();
    return kCutNote + kDiskFullNote;
  }
  log_.AddMsg(QStringLiteral("Gravação do Canal %1 interrompida: %2").arg(channel).arg(why));
  return kCutNote + why;
}

CallRecorder::Started CallRecorder::Grava(ChannelAudio& audio, int channel, const QString& label) {
  Started result;
  const QDateTime now = scheduler_.now();
  // An unsupported format returns before any row or file exists, so there is nothing to undo.
  const Result<RecordFormat> format = recordFormatFor(tipoArquivo_, sampleRate_);
  if (!format) {
    log_.AddMsg(QStringLiteral("Formato de gravação não suportado: %1.").arg(format.message()));
    result.status = kWaitingStatus;
    return result;
  }
  result.path = freePath(label, now, format->extension());
  result.at = now;
  // Kept rows are written first, so older queued recordings enter the database before this one.
  writeKeptRows();
  // insertRow gives 0 when there is no database or the insert fails. The recording still goes
  // ahead, with id 0.
  result.recordingId = insertRow(channel, label, now, result.path);
  // Runs after the row is inserted and before the file is opened, so the file is not opened in a
  // missing folder.
  ensureDayFolder();
  const Status started = audio.startRecording(result.path, *format);
  // A disk-full start is reported once through sayDiskFull. Any other failure logs two lines.
  if (isDiskFull(started)) {
    sayDiskFull();
  } else if (!started) {
    log_.AddMsg(QStringLiteral("Stream do Canal %1 não esta ativo.").arg(channel));
    log_.AddMsg(QStringLiteral("Erro no stream do canal %1").arg(channel));
  }
  if (!started) {
    result.status = kWaitingStatus;
    // Removes the row inserted above, so the database lists no recording that never started.
    // dropRow skips id 0.
    dropRow(result.recordingId);
    result.recordingId = 0;
    return result;
  }
  log_.AddMsg(QStringLiteral("Iniciando Gravação do Canal %1").arg(channel));
  result.recording = true;
  result.status = kRecordingStatus;
  return result;
}

int64_t CallRecorder::insertRow(int channel, const QString& label, const QDateTime& at,
                                const QString& path) {
  // database_ is called on each use, so it may return null at one call and a database at the next.
  CallDatabase* db = database_ ? database_() : nullptr;
  Result<int64_t> id = db ? db->insertRecording({label, at.date(), at.time(), path, channel})
                          : Result<int64_t>::Error(QStringLiteral("no database"));
  if (!id) {
    log_.AddMsg(QStringLiteral("Erro ao inserir no Banco de dados."));
    return 0;
  }
  return *id;
}

// Writes the backlog first, then inserts using the start time and path from Started rather than
// the current time.
int64_t CallRecorder::insertLateRow(const Started& started, int channel, const QString& label) {
  writeKeptRows();
  return insertRow(channel, label, started.at, started.path);
}

void CallRecorder::keepRow(const Started& started, int channel, const QString& label,
                           const QString& destino, const QString& origem, const QTime& horaFin) {
  kept_.push_back({label, started.path, destino, origem, started.at, channel, horaFin});
  retryKeptRows();
}

void CallRecorder::retryKeptRows() {
  // At most one retry is pending at a time. The timer re-arms itself only while rows remain.
  if (retry_ || kept_.empty()) return;
  retry_ = scheduler_.callLater(kKeptRetryMs, [this] {
    retry_ = 0;
    writeKeptRows();
    retryKeptRows();
  });
}

void CallRecorder::writeKeptRows() {
  CallDatabase* db = database_ ? database_() : nullptr;
  while (db && !kept_.empty()) {
    const KeptRow& row = kept_.front();
    const Result<int64_t> id =
        db->insertRecording({row.label, row.at.date(), row.at.time(), row.path, row.channel});
    // Stops at the first failing insert, so the remaining rows keep their order.
    if (!id) return;  // still failing: kept for the next time
    // A row whose completion fails is logged and still removed, so it is not inserted a second
    // time.
    if (!db->completeRecording(*id, row.destino, row.origem, row.horaFin)) {
      log_.AddMsg(
          QStringLiteral("Erro ao finalizar registro da gravação no Canal %1.").arg(row.channel));
    }
    kept_.erase(kept_.begin());
  }
}

void CallRecorder::dropRow(int64_t id) {
  if (id == 0) return;
  CallDatabase* db = database_ ? database_() : nullptr;
  if (db && db->deleteRecording(id).ok()) return;
  log_.AddMsg(
      QStringLiteral("Erro ao excluir do Banco de dados o registro da gravação %1.").arg(id));
}

void CallRecorder::ensureDayFolder() {
  if (QDir(day_.day).exists()) return;
  log_.AddMsg(QStringLiteral("Diretório de gravação foi excluido ou alterado."));
  // Goes from the root down to the day folder, parents first. Each result is ignored; success is
  // judged only by whether the day folder exists afterwards.
  for (const QString& path : {day_.root, day_.year, day_.month, day_.day}) {
    (void)makePrivateFolder(path);
  }
  if (QDir(day_.day).exists()) {
    log_.AddMsg(QStringLiteral("Diretório foi recriado com sucesso."));
  } else {
    log_.AddMsg(QStringLiteral("Erro ao recriar o diretório de gravação."));
  }
}

uint64_t CallRecorder::Stop(ChannelAudio& audio, int channel, std::function<void(bool)> done) {
  log_.AddMsg(QStringLiteral("Finalizando Gravação do Canal %1").arg(channel));
  // The continuation captures audio by reference, so that ChannelAudio must outlive the wait, or
  // the returned id must be cancelled first.
  return scheduler_.callLater(
      kStopWaitMs,
      [this, &audio, channel, done = std::move(done)] {
        // A channel that is no longer recording counts as stopped.
        bool stopped = true;
        if (audio.recording()) {
          const Status ended = audio.stopRecording();
          if (ended.ok()) diskFullSaid_ = false;  // a whole recording: there is room again
          if (!ended.ok()) {
            log_.AddMsg(QStringLiteral("Erro ao parar gravação no Canal %1").arg(channel));
            stopped = false;
          }
        }
        if (done) done(stopped);
      },
      QStringLiteral("Stop"));
}

}  // namespace doruzudo
