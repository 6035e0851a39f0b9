// The dialer's local socket, seen from both ends: where it lives, who may
// use it, and the client's side of a conversation with a running dialer.
//
// The socket is a file in a folder of the user's own (mode 0700): under
// $XDG_RUNTIME_DIR, else /tmp/doruzudo-<uid>. Only its owner can reach it
// there; on top of that each end checks the other's user id through the
// kernel (SO_PEERCRED), so a socket left by another user, or root, is not
// talked to.
//
// The conversation: the client sends one request line; the dialer answers
// "ok" or "error <reason>" on the first line, then the reply's lines, and
// closes the connection (a follow request keeps it open and goes on sending
// lines until either end closes it).
//
// Threads: the client functions block on the socket and may run on any
// thread; nothing here needs the Qt event loop.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "common/status.h"

namespace doruzudo {

// <runtime folder>/doruzudo/TMainFormDisca, the runtime folder being
// $XDG_RUNTIME_DIR or else /tmp/doruzudo-<uid>.
QString controlSocketPath();

// Creates the socket's folder (mode 0700) when missing; an error when it
// exists but is no folder, belongs to another user or lets others in (and
// cannot be closed to them).
Status prepareControlFolder(const QString& socketPath);

// The user id at the other end of a connected local socket, from the kernel.
std::optional<uid_t> peerUser(int socketFd);
// Whether a peer may talk to a dialer (or be taken for one) owned by `owner`:
// only the same user, root included in "another user".
bool peerAllowed(std::optional<uid_t> peer, uid_t owner);

// Sends `request` (one line, no newline) to the dialer at `socketPath` and
// hands each line of its reply, without the newline, to `onLine` until the
// dialer closes the connection or `onLine` returns false. Waits at most
// `idleTimeoutMs` for each piece of the reply (-1: for ever, for a follow).
// An error when no dialer of this user listens there, when the other end is
// another user's, or when the dialer answers "error <reason>" (the reason is
// the message).
Status talkToDialer(const QString& socketPath, const QByteArray& request,
                    const std::function<bool(const QByteArray& line)>& onLine,
                    int idleTimeoutMs = 10000);

}  // namespace doruzudo
