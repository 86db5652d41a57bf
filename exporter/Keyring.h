#pragma once
// Calendar-server passwords in the desktop's keyring, and nowhere else: not
// in the schedule file, not in the settings store, not in a message.
#include <QString>
#include <QUrl>

#include <functional>

class QDBusConnection;

namespace Morvane {

enum class KeyringResult { Ok, NotFound, NoKeyring, Locked, Failed };

// What a command line or a window says when the keyring could not be used
// (NoKeyring, Locked, Failed); `error` is the keyring's own words, if any.
QString KeyringProblemText(KeyringResult result, const QString &error);

// The entry of one user on one server: "alice@https://dav.example.org:443".
QString KeyringEntry(const QString &user, const QUrl &serverUrl);

// Each waits for the keyring's answer; `error` says why when not Ok/NotFound.
KeyringResult ReadKeyringPassword(const QString &entry, QString &password, QString *error = nullptr);
KeyringResult WriteKeyringPassword(const QString &entry, const QString &password, QString *error = nullptr);
KeyringResult DeleteKeyringPassword(const QString &entry, QString *error = nullptr);

namespace Testing {
// Replaces the desktop keyring (an empty one restores it).
struct Backend {
    std::function<KeyringResult(const QString &entry, QString &password)> read;
    std::function<KeyringResult(const QString &entry, const QString &password)> write;
    std::function<KeyringResult(const QString &entry)> remove;
};
void setBackend(const Backend &backend);
// Whether the secret service on `bus` has its default collection locked
// (false when there is none, or it does not answer within a second).
bool defaultCollectionLocked(const QDBusConnection &bus);
} // namespace Testing

} // namespace Morvane
