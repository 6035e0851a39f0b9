// The playback window: its labels and transport controls with a fake player.
// (Real recordings played through Qt Multimedia: tests/sondari_recordings_test.cpp.)
#include "player/play_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "player/test_fakes.h"
#include "player/waveform_view.h"
#include "tests/testing.h"

namespace doruzudo {
namespace {

using testing::FakeDecoder;
using testing::FakePlayer;

// The times are 115 s apart, which gives the "00:01:55" duration and the 115000 ms used below.
RecordingRow sampleRow() {
  RecordingRow row;
  row.id = 7;
  row.ramal = QStringLiteral("CANAL 5");
  row.dataIni = QDate(2026, 12, 11);
  row.horaIni = QTime(14, 30, 5);
  row.horaFin = QTime(14, 32, 0);
  row.origem = QStringLiteral("VERÃO_2027");
  row.destino = QStringLiteral("1133334444");
  row.pc = QStringLiteral("pc-sala-2");
  return row;
}

struct Window {
  // Raw pointers to the fakes are kept before ownership moves into the form. They stay valid only
  // while form lives.
  explicit Window(const RecordingRow& row = sampleRow(),
                  const QString& file = QStringLiteral("/g/2026/Dezembro/11/CANAL 5-x.mp3")) {
    auto p = std::make_unique<FakePlayer>();
    auto d = std::make_unique<FakeDecoder>();
    player = p.get();
    decoder = d.get();
    form = std::make_unique<TPlay2Form>(row, file, std::move(p), std::move(d));
  }
  template <typename W>
  W* control(const char* name) {
    // Looks controls up by object name. text() dereferences the result unchecked, so a name that
    // does not exist crashes the test.
    return form->findChild<W*>(QString::fromLatin1(name));
  }
  QString text(const char* label) { return control<QLabel>(label)->text(); }

  FakePlayer* player;
  FakeDecoder* decoder;
  std::unique_ptr<TPlay2Form> form;
};

TEST(PlayForm, ShowsTheRecordingAndStartsPlayingAtHalfVolume) {
  Window w;
  EXPECT_EQ(w.form->windowTitle(), QStringLiteral("Quorix Doruzudo - Player"));
  EXPECT_EQ(w.form->size(), QSize(350, 380));
  EXPECT_TRUE(w.form->windowFlags() & Qt::Tool);
  EXPECT_TRUE(w.form->isModal());
  EXPECT_EQ(w.player->loaded, QStringLiteral("/g/2026/Dezembro/11/CANAL 5-x.mp3"));
  EXPECT_EQ(w.decoder->decoding, w.player->loaded);
  EXPECT_EQ(w.player->state(), MediaPlayer::State::Playing);
  EXPECT_EQ(w.player->volume(), 50);
  EXPECT_EQ(w.control<QSlider>("tbVolume")->value(), 50);

  const std::pair<const char*, const char*> labels[] = {
      {"lbFile", "CANAL 5-x.mp3"},   {"lbOperador", "CANAL 5"},   {"lbDuracao", "00:01:55"},
      {"lbDataGrava", "11/12/2026"}, {"lbHoraGrava", "14:30:05"}, {"lbDirecao", "VERÃO_2027"},
      {"lbTelefone", "1133334444"},  {"lbPC", "pc-sala-2"},
  };
  for (const auto& [name, text] : labels) EXPECT_EQ(w.text(name), QString::fromUtf8(text)) << name;
  EXPECT_EQ(w.control<QLabel>("lbDuracao")->accessibleName(), QStringLiteral("Duração: 00:01:55"));
  EXPECT_EQ(w.control<QLabel>("lbFile")->font().pointSize(), 10);

  // Unset values leave their labels empty.
  RecordingRow bare;
  bare.ramal = QStringLiteral("CANAL 1");
  Window empty(bare);
  for (const char* name :
       {"lbDuracao", "lbDataGrava", "lbHoraGrava", "lbDirecao", "lbTelefone", "lbPC"}) {
    EXPECT_TRUE(empty.text(name).isEmpty()) << name;
  }
}

TEST(PlayForm, TransportControlsDriveThePlayer) {
  Window w;
  auto* play = w.control<QPushButton>("btPlay");
  auto* position = w.control<QSlider>("tbPosicao");
  EXPECT_EQ(play->text(), QStringLiteral("Pausar"));
  play->click();
  EXPECT_EQ(w.player->state(), MediaPlayer::State::Paused);
  EXPECT_EQ(play->text(), QStringLiteral("Reproduzir"));
  EXPECT_EQ(play->accessibleName(), QStringLiteral("Reproduzir"));
  play->click();
  EXPECT_EQ(w.player->state(), MediaPlayer::State::Playing);

  // The player's progress is shown, and moves nothing back.
  w.player->reportDuration(115000);
  // Reporting the duration first sets the slider's maximum before the position arrives.
  w.player->reportPosition(65000);
  EXPECT_EQ(position->maximum(), 115000);
  EXPECT_EQ(position->value(), 65000);
  EXPECT_EQ(w.text("lbTempo"), QStringLiteral("01:05 / 01:55"));
  // No seeks prove that the signal blocker stops the player's own progress from echoing back.
  EXPECT_TRUE(w.player->seeks.empty());

  // The slider and the volume moved by the user.
  position->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(w.player->seeks, std::vector<qint64>{70000});
  w.control<QSlider>("tbVolume")->setValue(80);
  EXPECT_EQ(w.player->volume(), 80);

  // A click on the waveform seeks to that point.
  Waveform wave;
  // 11500 blocks over 115000 ms. The click at x 150 of the 301-pixel-wide view is expected at half
  // the length, 57500.
  wave.blocks.assign(11500, Peak{-0.5f, 0.5f});
  wave.durationMs = 115000;
  Q_EMIT w.decoder->decoded(wave);
  auto* view = w.control<WaveformView>("wvOnda");
  ASSERT_TRUE(view->hasWaveform());
  view->resize(301, 100);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(150, 50));
  EXPECT_EQ(w.player->seeks.back(), 57500);
  EXPECT_EQ(view->position(), 57500);

  // Closing stops the playback.
  w.form->reject();
  EXPECT_EQ(w.player->state(), MediaPlayer::State::Stopped);
}

}  // namespace
}  // namespace doruzudo
