#pragma once
// Watches one file for changes made by anyone, widget-free. Saves replace a
// file by renaming a temporary one over it, which the system's file watch
// loses with the old file: the folder is watched too and the file is watched
// again after every change. One save gives several notifications (the
// temporary file made, written, renamed), and a writer that writes in place
// leaves a half-written file between them: they are gathered by a short
// single-shot timer, and changed() comes once the file has been quiet that
// long and its attributes differ from when it was last reported. Whether a
// change is the program's own write is for the owner to tell: it compares
// what it read or wrote.
#include "core/FileStamp.h"

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

namespace Tarnwick {

class FileWatch : public QObject {
    Q_OBJECT
public:
    // The quiet time before a change is reported.
    static constexpr int SettleMs = 250;

    explicit FileWatch(QObject *parent = nullptr);
    ~FileWatch() override;

    // The file to watch (empty: none). The file as it is now is not a change.
    void setPath(const QString &path);
    QString path() const { return m_path; }

    // For a file found whatever the case of its name: while none is there
    // under path()'s name, a file of the folder whose name differs only in
    // case is the one watched (another program makes "Tarnwick.ini" where
    // this one would make "tarnwick.ini").
    void setNameAnyCase(bool anyCase);
    // The file that stands for path() now: path(), or its case variant.
    QString fileNow() const;

    // Looks at the file now, as a notification would (and resets the timer).
    void poke();

signals:
    // The file was changed, replaced, removed or made since the last report.
    void changed();

private:
    void watchAgain();
    void settled();

    QString m_path;
    QFileSystemWatcher *m_watcher;
    QTimer *m_settle;
    Core::FileStamp m_reported;
    bool m_anyCase = false;
};

} // namespace Tarnwick
