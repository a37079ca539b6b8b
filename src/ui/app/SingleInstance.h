#pragma once

// One running instance per user: the first instance listens on a local
// socket in the user's runtime folder; a later one connects and hands over
// the file it was given, or asks the first to come to the front. A lock file
// around connect-or-listen keeps two instances started at the same moment
// from both becoming the first.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

namespace pellucid::ui {

class TInstanceServer : public QObject {
  Q_OBJECT

 public:
  enum class TRole { First, Second, Failed };

  // `name`: the base of the socket's and lock file's names.
  explicit TInstanceServer(const QString& name, QObject* parent = nullptr);
  ~TInstanceServer() override;

  // Connects to a running instance or becomes the running one.
  TRole Start();
  // The folder and names used (the runtime folder, private to the user).
  QString SocketPath() const { return socketPath_; }

  // As the second instance: hands over a file (absolute name) or an
  // activation request and waits for the first instance to confirm that it
  // took it. False when it did not answer within `timeoutMs`.
  bool SendFile(const QString& fileName, int timeoutMs = 30000);
  bool SendActivate(int timeoutMs = 30000);

 Q_SIGNALS:
  // As the first instance; the handler runs before the sender is answered.
  void FileReceived(const QString& fileName);
  void ActivateRequested();

 private:
  bool Send(const QByteArray& message, int timeoutMs);
  void OnConnection();

  QString socketPath_;
  QString lockPath_;
  std::unique_ptr<QLocalServer> server_;
  std::unique_ptr<class QLocalSocket> client_;
};

// The user's runtime folder for the socket: $XDG_RUNTIME_DIR when it is a
// private folder of this user, else a private folder made for it.
QString RuntimeFolder();

}  // namespace pellucid::ui
