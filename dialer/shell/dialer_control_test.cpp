// doruzudo-admin dialer against a dialer running here on a simulated
// campaign: the command runs on a thread of its own, as the admin program
// would in its own process, while virtual time stands still; and who may
// reach the dialer's socket.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>

#include "dialer/shell/control_socket.h"
#include "dialer/shell/dialer_command.h"
#include "dialer/shell/dialer_control.h"
#include "dialer/shell/simulated_dialer_testing.h"
#include "dialer/shell/single_instance.h"

namespace doruzudo {
namespace {

struct AdminRun {
  int exitCode = -1;
  QString out, err;
};

class DialerControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every number rings until the dialer gives up: about 30 s a call.
    d.scenario("* ring\n");
    QStringList numbers;
    for (int i = 0; i < 20; ++i) numbers << QStringLiteral("21%1").arg(i, 2, 10, QChar('0'));
    d.addCampaign(QStringLiteral("CONTROLE"), numbers, {1, 2});
    d.start();
    control = std::make_unique<DialerControl>(*d.dialer);
    listen(::getuid());
  }
  void listen(uid_t owner) {
    instance = std::make_unique<SingleInstance>(socketPath, owner);
    ASSERT_TRUE(instance->listen({})) << instance->error().toStdString();
    instance->setRequestHandler([this](const QByteArray& request, QLocalSocket& socket) {
      control->serve(request, socket);
    });
  }

  // Runs `fn` on another thread, as another process would; the dialer
  // answers here meanwhile, with virtual time standing still.
  template <typename Fn>
  auto elsewhere(Fn fn) {
    auto ended = std::async(std::launch::async, std::move(fn));
    while (ended.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      QCoreApplication::processEvents();
    }
    return ended.get();
  }
  // What `doruzudo-admin dialer ...` does for `request`.
  AdminRun admin(DialerRequest request) {
    AdminRun run;
    std::mutex mutex;  // guards run.out and run.err
    run.exitCode = elsewhere([&] {
      return dialerCommand(
          request,
          [&](const QString& text) {
            std::lock_guard lock(mutex);
            run.out += text;
          },
          [&](const QString& text) {
            std::lock_guard lock(mutex);
            run.err += text;
          },
          socketPath);
    });
    return run;
  }
  QJsonObject status() {
    const AdminRun run = admin(DialerRequest::StatusJson);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
  }
  QJsonObject channelStatus(const QJsonObject& status, int n) {
    return status.value("channels").toArray().at(n - 1).toObject();
  }
  const Channel& channel(int n) { return d.dialer->engine()->channel(n); }
  bool ringing(int n) {
    return d.dialer->engineStarted() && channel(n).inCall() &&
           channel(n).state().Status == status::kRinging;
  }

  SimulatedDialer d;
  QString socketPath = d.dir.path() + "/run/doruzudo/TMainFormDisca";
  std::unique_ptr<DialerControl> control;
  std::unique_ptr<SingleInstance> instance;
};

TEST_F(DialerControlTest, StatusWhileCallsRunTellsEachChannelsCall) {
  const QJsonObject before = status();  // the lines start 7 s after the dialer
  EXPECT_FALSE(before.value("started").toBool());
  EXPECT_EQ(channelStatus(before, 1).value("campaign").toString(), "CONTROLE");
  EXPECT_EQ(channelStatus(before, 1).value("calls").toInt(), 0);

  ASSERT_TRUE(d.runUntil([&] { return ringing(1) && channel(1).callsMade() == 2; }, 600000));
  const QJsonObject now = status();
  EXPECT_TRUE(now.value("started").toBool());
  EXPECT_FALSE(now.value("paused").toBool());
  ASSERT_EQ(now.value("channels").toArray().size(), 8);
  const QJsonObject c1 = channelStatus(now, 1);
  EXPECT_EQ(c1.value("channel").toInt(), 1);
  EXPECT_EQ(c1.value("status").toString(), "CHAMANDO");
  EXPECT_EQ(c1.value("label").toString(), "Chamando");
  EXPECT_EQ(c1.value("number").toString(), channel(1).state().DialNumber);
  EXPECT_TRUE(c1.value("number").toString().startsWith("21"));
  EXPECT_EQ(c1.value("calls").toInt(), 2);
  EXPECT_FALSE(c1.value("stopped").toBool());
  const QJsonObject c8 = channelStatus(now, 8);  // no campaign: stopped at its first step
  EXPECT_EQ(c8.value("campaign").toString(), "");
  EXPECT_EQ(c8.value("label").toString(), "Finalizado");
  EXPECT_EQ(c8.value("number").toString(), "");
  EXPECT_TRUE(c8.value("stopped").toBool());

  const AdminRun text = admin(DialerRequest::Status);
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_TRUE(text.out.startsWith("Dialing: running\n")) << text.out.toStdString();
  EXPECT_TRUE(text.out.contains(
      QRegularExpression("\\n      1  CHAMANDO      Chamando      CONTROLE        " +
                         c1.value("number").toString() + " +2\\n")))
      << text.out.toStdString();
}

// "Pausa Discagem" from outside: the calls in progress end as usual and no
// channel starts another; "Inicia Discagem" starts them again.
TEST_F(DialerControlTest, PauseLetsCallsEndAndStartsNoNewOneUntilStart) {
  ASSERT_TRUE(d.runUntil([&] { return ringing(1) && ringing(2); }, 600000));
  const AdminRun paused = admin(DialerRequest::Pause);
  EXPECT_EQ(paused.exitCode, 0) << paused.err.toStdString();
  EXPECT_TRUE(paused.out.contains("paused")) << paused.out.toStdString();
  const int calls = channel(1).callsMade() + channel(2).callsMade();
  const int64_t inCall[] = {channel(1).state().RowCode, channel(2).state().RowCode};
  d.runFor(10 * 60 * 1000);
  EXPECT_EQ(channel(1).callsMade() + channel(2).callsMade(), calls);
  for (int64_t code : inCall) {  // the calls in progress ended as usual
    const auto row = d.dialer->database().database()->selectNumber(code);
    ASSERT_TRUE(row.ok() && row->has_value());
    EXPECT_EQ((*row)->status, calldb::kStatusNoAnswer);
  }
  EXPECT_FALSE(channel(1).inCall() || channel(2).inCall());
  EXPECT_EQ(d.count(QStringLiteral("Lista de discagem foi pausada.")), 2);
  const QJsonObject now = status();
  EXPECT_TRUE(now.value("paused").toBool());
  EXPECT_EQ(channelStatus(now, 1).value("label").toString(), "Pause");
  EXPECT_TRUE(channelStatus(now, 1).value("stopped").toBool());
  EXPECT_TRUE(admin(DialerRequest::Status).out.startsWith("Dialing: paused\n"));

  EXPECT_EQ(admin(DialerRequest::Start).exitCode, 0);
  EXPECT_FALSE(status().value("paused").toBool());
  d.runFor(20 * 1000);  // a dialing step on each, the ringing goes on
  EXPECT_EQ(channel(1).callsMade() + channel(2).callsMade(), calls + 2);
}

// A pause asked before the lines are started holds from their start.
TEST_F(DialerControlTest, APauseBeforeTheLinesStartHoldsWhenTheyDo) {
  EXPECT_EQ(admin(DialerRequest::Pause).exitCode, 0);
  EXPECT_TRUE(status().value("paused").toBool());
  d.runFor(60 * 1000);
  EXPECT_EQ(channel(1).callsMade(), 0);
  EXPECT_EQ(d.dialer->view().statusLabel(1), "Pause");
}

TEST_F(DialerControlTest, LogGivesTheLinesSoFarAndFollowGoesOn) {
  ASSERT_TRUE(d.runUntil([&] { return ringing(1); }, 600000));
  const AdminRun log = admin(DialerRequest::Log);
  EXPECT_EQ(log.exitCode, 0);
  EXPECT_EQ(log.out, d.dialer->log().lines().join('\n') + '\n');
  EXPECT_TRUE(log.out.contains(" - Localizando Hardware, aguarde...\n"));
  EXPECT_TRUE(log.out.contains(" - Canal 1 Discando para 21"));

  // Following: the lines so far, then those added while it runs, until the
  // dialer goes.
  QString followed;
  std::mutex mutex;  // guards followed
  auto following = std::async(std::launch::async, [&] {
    return dialerCommand(
        DialerRequest::FollowLog,
        [&](const QString& text) {
          std::lock_guard lock(mutex);
          followed += text;
        },
        [](const QString&) {}, socketPath);
  });
  const auto settled = [&](const QString& text) {
    for (int i = 0; i < 2000; ++i) {
      QCoreApplication::processEvents();
      std::lock_guard lock(mutex);
      if (followed.contains(text)) return true;
      following.wait_for(std::chrono::milliseconds(1));
    }
    return false;
  };
  ASSERT_TRUE(settled(log.out));
  const int before = d.dialer->log().lineCount();
  d.runFor(60 * 1000);
  ASSERT_GT(d.dialer->log().lineCount(), before);
  ASSERT_TRUE(settled(d.dialer->log().lines().last()));
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(followed.startsWith(log.out));
    EXPECT_TRUE(followed.endsWith(d.dialer->log().lines().join('\n') + '\n'));
  }
  control.reset();  // the dialer ends: the follow ends with it
  while (following.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(following.get(), 0);
}

TEST_F(DialerControlTest, AnUnknownRequestIsRefused) {
  const Status unknown = elsewhere(
      [&] { return talkToDialer(socketPath, "reboot", [](const QByteArray&) { return true; }); });
  EXPECT_EQ(unknown.message(), "unknown request 'reboot'");
}

TEST_F(DialerControlTest, NoDialerRunningIsSaidPlainly) {
  instance.reset();
  const AdminRun run = admin(DialerRequest::Status);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("no dialer of this user is running")) << run.err.toStdString();
}

// --- who may reach the dialer ------------------------------------------------

TEST(ControlSocket, OnlyTheSameUserIsAPeer) {
  struct Case {
    std::optional<uid_t> peer;
    uid_t owner;
    bool allowed;
  } cases[] = {{1000, 1000, true},
               {0, 0, true},
               {0, 1000, false},
               {1001, 1000, false},
               {std::nullopt, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(peerAllowed(c.peer, c.owner), c.allowed)
        << (c.peer ? int(*c.peer) : -1) << " to " << c.owner;
  }
}

TEST(ControlSocket, ThePathIsInAFolderOfTheUsersOwn) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", "/run/user/1234");
  EXPECT_EQ(controlSocketPath(), "/run/user/1234/doruzudo/TMainFormDisca");
  qunsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(controlSocketPath(), QString("/tmp/doruzudo-%1/TMainFormDisca").arg(::getuid()));
  qputenv("XDG_RUNTIME_DIR", saved);
}

TEST_F(DialerControlTest, TheSocketLivesInAFolderOnlyItsUserCanEnter) {
  struct stat folder {};
  ASSERT_EQ(::stat(QFile::encodeName(d.dir.path() + "/run/doruzudo").constData(), &folder), 0);
  EXPECT_TRUE(S_ISDIR(folder.st_mode));
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.st_uid, ::getuid());
  struct stat socket {};
  ASSERT_EQ(::stat(QFile::encodeName(socketPath).constData(), &socket), 0);
  EXPECT_TRUE(S_ISSOCK(socket.st_mode));
  EXPECT_EQ(socket.st_mode & 0077, 0u);

  // A folder others could enter is closed before the socket goes in; one of
  // another user's is refused.
  testing::TempDir other;
  const QString open = other.path() + "/open";
  ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0777), 0);
  ::chmod(QFile::encodeName(open).constData(), 0777);
  ASSERT_TRUE(prepareControlFolder(open + "/TMainFormDisca").ok());
  ASSERT_EQ(::stat(QFile::encodeName(open).constData(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  testing::writeFile(other.file("plain"), "x");
  EXPECT_FALSE(prepareControlFolder(other.file("plain") + "/TMainFormDisca").ok());
}

// The dialer answers only its own user: a peer the dialer does not take for
// its owner (here: the dialer believes it belongs to another user) is
// refused before its request is read.
TEST_F(DialerControlTest, APeerOfAnotherUserIsRefused) {
  instance.reset();
  listen(::getuid() + 1);
  const AdminRun run = admin(DialerRequest::Pause);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains("refused: only the dialer's own user may control it"))
      << run.err.toStdString();
  EXPECT_FALSE(d.dialer->dialingPaused());
}

// A real second user cannot even connect: the folder keeps them out (root,
// who could, is refused by the peer check above). Needs root to become
// another user.
TEST_F(DialerControlTest, ASecondUserCannotConnect) {
  if (::getuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  // Only the dialer's own folder keeps them out: the folders above it are open.
  for (const QString& folder : {d.dir.path(), d.dir.path() + "/run"}) {
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  }
  const QByteArray path = QFile::encodeName(socketPath);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::_exit(rc == 0 ? 0 : errno == EACCES ? 1 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "0: connected, 1: permission denied, 2: other error";
}

}  // namespace
}  // namespace doruzudo
