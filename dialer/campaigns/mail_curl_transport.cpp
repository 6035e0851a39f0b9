// The libcurl MailTransport (see mail_transport.h).
//
// libcurl logs in only when the server lists AUTH in its EHLO reply; without it
// it would send unauthenticated and report success. The debug callback watches
// the dialogue: when a user is set and MAIL FROM goes out with no AUTH offered
// (after STARTTLS, the second EHLO counts), the transfer is aborted through the
// progress and read callbacks before any byte of the message is sent.
#include <curl/curl.h>

#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <mutex>

#include "dialer/campaigns/mail_message.h"
#include "dialer/campaigns/mail_transport.h"

namespace doruzudo {
namespace {

// One send's state, shared by the callbacks on the worker thread.
struct Transfer {
  // Borrowed from send(). onRead passes it out from `offset` until its end.
  const QByteArray* message = nullptr;
  qsizetype offset = 0;
  bool userSet = false;
  bool authOffered = false;
  bool refused = false;
  const std::atomic<bool>* cancelled = nullptr;
  // True makes both onProgress and onRead abort. It becomes true when the dialogue is refused or
  // cancel() is called on the transport.
  bool stop() const { return refused || cancelled->load(); }
};

void watchCommand(Transfer& t, const QByteArray& line) {
  // Each greeting starts a new capability list. An AUTH seen before STARTTLS therefore does not
  // count for the MAIL FROM that follows the second EHLO.
  if (line.startsWith("EHLO ") || line.startsWith("HELO ")) t.authOffered = false;
  if (line.startsWith("MAIL FROM:") && t.userSet && !t.authOffered) t.refused = true;
}

void watchReply(Transfer& t, const QByteArray& reply) {
  // Matches an AUTH capability line of an EHLO reply in any letter case, for example "250-AUTH
  // LOGIN PLAIN" or "250 AUTH=LOGIN".
  static const QRegularExpression auth(QStringLiteral(R"(^250[- ]AUTH[ =])"),
                                       QRegularExpression::CaseInsensitiveOption);
  // One incoming header chunk may hold several reply lines, so each one is tested.
  for (const QByteArray& line : reply.split('\n')) {
    if (auth.match(QString::fromLatin1(line)).hasMatch()) t.authOffered = true;
  }
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const QByteArray bytes(data, qsizetype(size));
  if (type == CURLINFO_HEADER_OUT) watchCommand(t, bytes);
  if (type == CURLINFO_HEADER_IN) watchReply(t, bytes);
  return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero return makes libcurl abort the transfer.
  return static_cast<Transfer*>(user)->stop() ? 1 : 0;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  if (t.stop()) return CURL_READFUNC_ABORT;
  // Copies no more than the buffer holds. Once `offset` reaches the size, n is 0, which ends the
  // upload. For example, a 100-byte message and a 64-byte buffer give 64, then 36, then 0.
  const qsizetype n = std::min<qsizetype>(qsizetype(size * count), t.message->size() - t.offset);
  std::memcpy(buffer, t.message->constData() + t.offset, size_t(n));
  t.offset += n;
  return size_t(n);
}

Result<QByteArray> serverUrl(const MailAccount& account) {
  // A plain host name or dotted IPv4 address, used as written.
  static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z0-9._\-]+$)"));
  static const QRegularExpression ipv6(QStringLiteral(R"(^[0-9A-Fa-f:.]+$)"));
  const QString host = account.host;
  QString urlHost;
  if (name.match(host).hasMatch()) {
    urlHost = host;
  } else if (host.contains(QLatin1Char(':')) && ipv6.match(host).hasMatch()) {
    urlHost = QLatin1Char('[') + host + QLatin1Char(']');
  } else {
    return Result<QByteArray>::Error(host.isEmpty()
                                         ? QStringLiteral("no SMTP server is set")
                                         : QStringLiteral("'%1' is no host name").arg(host));
  }
  if (account.port < 1 || account.port > 65535) {
    return Result<QByteArray>::Error(QStringLiteral("%1 is no port number").arg(account.port));
  }
  // smtps is TLS from the first byte. smtp may upgrade with STARTTLS, as sslUse() decides.
  const QString scheme = account.secure ? QStringLiteral("smtps") : QStringLiteral("smtp");
  return QStringLiteral("%1://%2:%3").arg(scheme, urlHost).arg(account.port).toUtf8();
}

long sslUse(const MailAccount& account) {
  if (account.secure) return CURLUSESSL_ALL;
  // With no password to send, or with plain login allowed to a loopback host, STARTTLS is only
  // tried, and the mail goes in the clear when the server lacks it.
  if (account.user.isEmpty() || plainLoginAllowed(account)) return CURLUSESSL_TRY;
  return CURLUSESSL_ALL;  // STARTTLS or nothing: never a password in the clear
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

class CurlMailTransport final : public MailTransport {
 public:
  explicit CurlMailTransport(CurlMailOptions options) : options_(options) {
    static std::once_flag once;
    // Global initialisation runs once per process, before the first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  Status send(const MailAccount& account, const MailEnvelope& envelope) override {
    const auto url = serverUrl(account);
    if (!url) return url.status();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return Status::Error(QStringLiteral("libcurl could not start"));
    std::unique_ptr<curl_slist, CurlDeleter> recipients;
    for (const QString& to : envelope.to) {
      curl_slist* grown =
          curl_slist_append(recipients.get(), ("<" + to.toUtf8() + ">").constData());
      if (!grown) return Status::Error(QStringLiteral("out of memory"));
      (void)recipients.release();
      recipients.reset(grown);
    }
    Transfer t;
    t.message = &envelope.message;
    t.userSet = !account.user.isEmpty();
    t.cancelled = &cancelled_;
    // Zeroed, so an empty buffer after a failure shows that libcurl wrote no detail.
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray from = "<" + envelope.from.toUtf8() + ">";
    const QByteArray user = account.user.toUtf8(), password = account.password.toUtf8();
    // A file path, hence the local 8-bit encoding.
    const QByteArray certificate = account.trustedCertificate.toLocal8Bit();
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url->constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, as it must when several threads use
    // libcurl.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeoutMs));
    // This timeout is in seconds; the other two are in milliseconds.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(options_.responseTimeoutS));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(options_.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_USE_SSL, sslUse(account));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // With the value 2, the certificate's name must match the host.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // When a certificate file is set, it is used instead of the default CA bundle.
    if (!certificate.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, certificate.constData());
    if (t.userSet) {
      curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
      curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
      // Asks for the LOGIN mechanism, not whichever one the server would choose.
      curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    // Progress must be enabled or the transfer-info callback is never called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // Without verbose mode the debug callback gets nothing, and the AUTH watch would see no
    // dialogue.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &t);
    const CURLcode code = curl_easy_perform(c);
    // Checked first, because an abort after a refusal ends with a generic callback error that
    // would hide the reason.
    if (t.refused) {
      return Status::Error(
          QStringLiteral("the server offers no authentication, and a user is set"));
    }
    // On a non-secure account, this code means sslUse() demanded TLS and the server gave no
    // STARTTLS.
    if (code == CURLE_USE_SSL_FAILED && !account.secure) return Status::Error(mail_texts::kNoTls);
    if (code != CURLE_OK) {
      const QString detail =
          error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(code));
      return Status::Error(detail.trimmed());
    }
    return Status::Ok();
  }

  // Read through Transfer::cancelled by the callbacks on the sending thread, hence the atomic.
  void cancel() override { cancelled_ = true; }

 private:
  const CurlMailOptions options_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace

bool plainLoginAllowed(const MailAccount& account) {
  if (!account.plainLoginLocal) return false;
  static const QRegularExpression loopback4(
      QStringLiteral(R"(^127\.(25[0-5]|2[0-4]\d|1?\d?\d)(\.(25[0-5]|2[0-4]\d|1?\d?\d)){2}$)"));
  const QString host = account.host.trimmed();
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
         loopback4.match(host).hasMatch() || host == QLatin1String("::1") ||
         host == QLatin1String("0:0:0:0:0:0:0:1");
}

// Each call returns a new transport with its own cancel flag, holding a copy of `options`.
std::unique_ptr<MailTransport> makeCurlMailTransport(CurlMailOptions options) {
  return std::make_unique<CurlMailTransport>(options);
}

}  // namespace doruzudo
