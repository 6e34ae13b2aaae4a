#pragma once
// One running copy per executable path and user. The first copy holds a lock file named after
// the path and listens on a local socket of the same name, both in the user's own runtime
// folder; a later copy of the same user finds the lock taken, asks the first copy to come to
// the front and ends. Another user's copy has its own folder and runs. A crashed copy leaves
// no stale state: the lock of a dead process is taken over.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace krd5::app {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // identity: usually the executable's full path.
    explicit SingleInstance(const QString& identity, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy (it then owns the lock and listens). False when another
    // copy runs; that copy has been asked to come to the front.
    bool claim();
    // The name derived from the identity (blanks and path separators removed, hashed).
    const QString& key() const { return key_; }
    // The lock file and the socket, in the per-user runtime folder.
    QString lockPath() const;
    QString serverName() const;

  Q_SIGNALS:
    // Another copy was started: bring the window to the front.
    void activationRequested();

  private:
    bool askRunningCopy() const;
    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
};

}  // namespace krd5::app
