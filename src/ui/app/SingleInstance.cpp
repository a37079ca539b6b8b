/*
 * Decides at start whether this process is the user's first instance, and carries messages between
 * instances over a local socket. Start takes a lock file and tries to connect; only when nobody
 * answers does it clear a leftover socket and listen. Each message is a four-byte big-endian
 * length followed by a payload whose first byte names the command. The sender waits for one
 * acknowledgement byte, which the listener writes after emitting the matching signal.
 */
#include "ui/app/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>
#include <unistd.h>

#include <sys/stat.h>

namespace pellucid::ui {

namespace {

constexpr char kAdd = 'A';
constexpr char kActivate = 'W';
constexpr char kAck = '\x06';
// A file name is far shorter; anything longer is not one of ours.
constexpr quint32 kMaxMessage = 1 << 20;

// E.g. the payload "A/x" becomes the bytes 00 00 00 03 followed by A, / and x.
QByteArray Frame(const QByteArray& payload) {
  QByteArray frame(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(payload.size()), frame.data());
  return frame + payload;
}

// Accepts only a directory that this user owns and that grants no permission to group or others.
bool PrivateFolder(const QString& folder) {
  struct stat st {};
  const QByteArray path = QFile::encodeName(folder);
  return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

QString RuntimeFolder() {
  const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!xdg.isEmpty() && PrivateFolder(xdg)) return xdg;
  // No usable runtime folder: one of our own in the temporary folder, made
  // private before use so that nobody else can put a socket there.
  const QString own = QDir::tempPath() + QStringLiteral("/pellucid-runtime-%1").arg(::getuid());
  QDir().mkpath(own);
  // The results of mkpath and setPermissions go unchecked here; the PrivateFolder test in Start
  // refuses a folder that did not end up private.
  QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return own;
}

TInstanceServer::TInstanceServer(const QString& name, QObject* parent) : QObject(parent) {
  const QString folder = RuntimeFolder();
  socketPath_ = folder + QLatin1Char('/') + name + QStringLiteral(".socket");
  lockPath_ = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

TInstanceServer::~TInstanceServer() {
  if (server_) server_->close();
}

TInstanceServer::TRole TInstanceServer::Start() {
  if (!PrivateFolder(QFileInfo(socketPath_).absolutePath())) return TRole::Failed;
  QLockFile lock(lockPath_);
  // A lock older than 10 s counts as left behind, and tryLock waits up to 10 s. The QLockFile is
  // released when Start returns, so it covers exactly the connect-or-listen step.
  lock.setStaleLockTime(10000);
  if (!lock.tryLock(10000)) return TRole::Failed;
  client_ = std::make_unique<QLocalSocket>();
  client_->connectToServer(socketPath_);
  if (client_->waitForConnected(1000)) return TRole::Second;
  client_.reset();
  // Nobody listens: a socket file left by a program that crashed goes.
  QLocalServer::removeServer(socketPath_);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath_)) {
    server_.reset();
    return TRole::Failed;
  }
  connect(server_.get(), &QLocalServer::newConnection, this, &TInstanceServer::OnConnection);
  return TRole::First;
}

bool TInstanceServer::Send(const QByteArray& payload, int timeoutMs) {
  if (!client_) return false;
  client_->write(Frame(payload));
  if (!client_->waitForBytesWritten(timeoutMs)) return false;
  QElapsedTimer timer;
  timer.start();
  // Any single byte ends the wait. The remaining time shrinks on each pass, so the whole wait
  // stays within timeoutMs.
  while (client_->bytesAvailable() < 1) {
    const int left = timeoutMs - static_cast<int>(timer.elapsed());
    if (left <= 0 || !client_->waitForReadyRead(left)) return false;
  }
  char answer = 0;
  return client_->getChar(&answer) && answer == kAck;
}

bool TInstanceServer::SendFile(const QString& fileName, int timeoutMs) {
  return Send(QByteArray(1, kAdd) + fileName.toUtf8(), timeoutMs);
}

bool TInstanceServer::SendActivate(int timeoutMs) { return Send(QByteArray(1, kActivate), timeoutMs); }

void TInstanceServer::OnConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      // Bytes of an unfinished frame are kept on the socket as a dynamic property between
      // readyRead calls.
      QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
      while (buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData());
        // A zero length would leave no command byte, and more than 1 MiB is refused, so payload[0]
        // below always exists.
        if (length == 0 || length > kMaxMessage) {
          socket->abort();
          return;
        }
        if (static_cast<quint32>(buffer.size()) < 4 + length) break;
        const QByteArray payload = buffer.mid(4, static_cast<qsizetype>(length));
        buffer.remove(0, static_cast<qsizetype>(4 + length));
        // An unknown command byte emits nothing but is still acknowledged.
        if (payload[0] == kAdd)
          Q_EMIT FileReceived(QString::fromUtf8(payload.mid(1)));
        else if (payload[0] == kActivate)
          Q_EMIT ActivateRequested();
        // Answered only once the window took the message, so a sender that
        // ends after the answer cannot lose its file.
        socket->putChar(kAck);
        socket->flush();
      }
      socket->setProperty("buffer", buffer);
    });
  }
}

}  // namespace pellucid::ui
