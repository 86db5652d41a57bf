#pragma once
// A real CalDAV server for tests and benchmarks: Radicale on 127.0.0.1 at a
// free port, with a plain-text user list and its own temporary storage,
// stopped (and its folder removed) when the object goes.
#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class RadicaleServer {
public:
    static constexpr const char *User = "alice";
    static constexpr const char *Password = "Pw-7f3b9e-correct-horse";

    RadicaleServer();
    ~RadicaleServer();

    // The radicale program, or empty when it is not installed.
    static QString executable();

    bool start(QString *error);   // a restart keeps the port and the storage
    void kill();                  // as a crash would: no clean shutdown
    QString url(const QString &path) const; // "http://127.0.0.1:<port>/<path>"
    QString storageFolder() const;
    // A calendar that alice may read but not change.
    static constexpr const char *ReadOnlyCollection = "readonly";
    bool makeReadOnlyCalendar();

    // Plain requests as another client would send them (alice's login).
    struct Answer {
        int status = 0;
        QByteArray body;
        QByteArray etag;
    };
    Answer request(const QByteArray &method, const QString &path, const QByteArray &body = {},
                   const QList<QPair<QByteArray, QByteArray>> &headers = {}) const;
    // Every event in a collection: resource name -> calendar text.
    QHash<QString, QByteArray> events(const QString &collectionPath) const;
    // Resource name -> etag.
    QHash<QString, QByteArray> etags(const QString &collectionPath) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};
