// The speech pages "C1" to "C8" on a simulated dialer: the memo's text is
// stored, the insert buttons put their tags where the caret is, and the test
// voice speaks a page's text into the silent output of a run without a sound
// card, moving every page's level bar until its end resets every page.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <thread>

#include "dialer/line/speech/espeak_voice.h"
#include "dialer/shell/test_voice.h"
#include "dialer/shell/ui/channel_pages_fixture.h"

namespace doruzudo {
namespace {

class SpeechPages : public testing::DialerPages {
 protected:
  QPlainTextEdit* memo(int n) { return control<QPlainTextEdit>(QStringLiteral("MemoC%1").arg(n)); }
  QString page(const char* base, int n) { return QStringLiteral("%1C%2").arg(base).arg(n); }
  bool enabled(const char* base, int n) { return control(page(base, n))->isEnabled(); }
  // Lets the synthesis thread's result in, then advances virtual time in
  // small steps until `done` holds.
  void speakUntil(const std::function<bool()>& done) {
    TestVoice& voice = dialer->testVoice();
    for (int i = 0; i < 2'000'000 && voice.speaking() && !voice.sounding() && !done(); ++i) {
      QCoreApplication::processEvents();
      std::this_thread::yield();
    }
    for (int i = 0; i < 4000 && !done(); ++i) {  // 20 s at most
      scheduler.advance(5);
      QCoreApplication::processEvents();
    }
    ASSERT_TRUE(done());
  }
  int toldNoOutput() const {
    int count = 0;
    for (const QString& line : dialer->log().lines())
      count += line.contains("Voz de teste sem saída de som (execução simulada)") ? 1 : 0;
    return count;
  }
};

TEST_F(SpeechPages, TheMemoStoresItsTextAndChannelOneCopiesItToEveryChannel) {
  ASSERT_NO_FATAL_FAILURE(start());
  QTest::keyClicks(memo(2), "Bom dia");
  QTest::keyClick(memo(2), Qt::Key_Return);
  QTest::keyClicks(memo(2), "Quorix");
  EXPECT_EQ(key().readString("TextoC2"), "Bom dia\r\nQuorix");
  EXPECT_EQ(dialer->core().channels()[1].Texto, "Bom dia\r\nQuorix");

  memo(1)->setPlainText("Bom dia.\nAté logo.");
  click("BitBtn1");
  for (int n = 2; n <= kChannelCount; ++n) {
    EXPECT_EQ(key().readString(channelValue("Texto", n)), "Bom dia.\r\nAté logo.") << n;
    EXPECT_EQ(memo(n)->toPlainText(), "Bom dia.\nAté logo.") << n;
  }
  EXPECT_EQ(control<QPushButton>("BitBtn1")->text(), "Copiar texto para todos canais");
  EXPECT_EQ(window->findChildren<QPushButton*>("BitBtn1").size(), 1);  // channel 1's page only
}

TEST_F(SpeechPages, TheInsertButtonsPutTheirTagsAtTheCaret) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Row {
    QString button;
    int channel;
    QString text;
    int selectionStart, selectionEnd;
    QString after;
    int caretLine;  // the caret at the start of this line
  };
  const std::vector<Row> rows = {
      {"btPortuguesC1", 1, "Olá\nmundo", 3, 3, "Olá\n<lang langid=\"416\">\n\n</lang>\n\nmundo", 2},
      {"Button12", 5, "", 0, 0, "\n<lang langid=\"409\">\n\n</lang>\n", 2},
      {"Button4", 2, "Olá\nmundo cruel", 4, 9, "Olá\n\n<lang langid=\"416\">\n\n</lang>\n cruel",
       3},
      {"Button20", 8, "um dois\ntrês", 12, 12, "um dois\ntrês<silence msec=\"350\"/>", 1},
      {"Button1", 1, "a\nb\nc", 2, 2, "a\n<silence msec=\"350\"/>b\nc", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button.toStdString());
    QPlainTextEdit* m = memo(row.channel);
    m->setPlainText(row.text);
    QTextCursor cursor = m->textCursor();
    cursor.setPosition(row.selectionStart);
    cursor.setPosition(row.selectionEnd, QTextCursor::KeepAnchor);
    m->setTextCursor(cursor);
    click(row.button);
    EXPECT_EQ(m->toPlainText(), row.after);
    EXPECT_EQ(m->textCursor().position(),
              m->document()->findBlockByNumber(row.caretLine).position());
    EXPECT_EQ(key().readString(channelValue("Texto", row.channel)),
              QString(row.after).replace("\n", "\r\n"));
  }
  EXPECT_EQ(control<QPushButton>("Button22")->text(), "Texto para vocalizar em Portugues");
  EXPECT_EQ(control<QPushButton>("Button21")->text(), "Texto para vocalizar em Ingles");
  EXPECT_EQ(control<QPushButton>("Button20")->text(), "Inserir pausa");
  EXPECT_EQ(control("Button21")->accessibleName(), "Texto para vocalizar em Ingles, Canal 8");
}

// Play on page 2 moves the level bar and lbVU of every page; Stop ends the
// speech and the end resets every page. Without a sound card the log says
// so once, however often the voice speaks.
TEST_F(SpeechPages, TestPlayMovesEveryLevelBarUntilTheEndResetsEveryPage) {
  if (!speechDataInstalled()) GTEST_SKIP() << "espeak-ng's voice data are not installed";
  ASSERT_NO_FATAL_FAILURE(start());
  for (int n = 1; n <= kChannelCount; ++n) {
    EXPECT_TRUE(enabled("btPlay", n));
    EXPECT_FALSE(enabled("btStop", n));
  }
  memo(2)->setPlainText("Bom dia. Este é um teste da voz do canal dois.");
  click("btPlayC2");
  EXPECT_TRUE(enabled("btStop", 2));
  EXPECT_FALSE(enabled("btPlay", 2));
  EXPECT_TRUE(enabled("btPlay", 5));
  ASSERT_NO_FATAL_FAILURE(
      speakUntil([&] { return control<QProgressBar>("ProgressBarC7")->value() > 10; }));
  const int level = control<QProgressBar>("ProgressBarC7")->value();
  for (int n = 1; n <= kChannelCount; ++n) {
    EXPECT_EQ(control<QProgressBar>(page("ProgressBar", n))->value(), level) << n;
    EXPECT_EQ(control<QLabel>(page("lbVU", n))->text(), QString::number(level)) << n;
  }
  EXPECT_TRUE(dialer->testVoice().speaking());
  click("btStopC2");
  EXPECT_FALSE(enabled("btStop", 2));
  EXPECT_TRUE(enabled("btPlay", 2));
  ASSERT_NO_FATAL_FAILURE(speakUntil([&] { return !dialer->testVoice().speaking(); }));
  for (int n = 1; n <= kChannelCount; ++n) {
    EXPECT_EQ(control<QProgressBar>(page("ProgressBar", n))->value(), 0) << n;
    EXPECT_EQ(control<QLabel>(page("lbVU", n))->text(), "0") << n;
  }

  // Spoken to its end this time: the end resets page 4 by itself.
  memo(4)->setPlainText("Até logo.");
  click("btPlayC4");
  ASSERT_NO_FATAL_FAILURE(speakUntil([&] { return enabled("btPlay", 4); }));
  EXPECT_FALSE(enabled("btStop", 4));
  EXPECT_EQ(control<QLabel>("lbVUC4")->text(), "0");
  EXPECT_EQ(toldNoOutput(), 1);
}

}  // namespace
}  // namespace doruzudo
