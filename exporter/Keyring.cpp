/*
 * Reads, writes and deletes passwords through the QtKeychain library and folds its errors into the
 * few results the callers tell apart. Each of the three operations first gives way to a test
 * backend if one is set, otherwise builds a job and lets runJob wait for it. A read that finds
 * nothing is checked once more over D-Bus, so that a locked keyring is not taken for a missing
 * password.
 */
#include "exporter/Keyring.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace Morvane {

namespace {

// Part of the identity of each stored password, together with the entry key. With another value
// here, passwords stored earlier would no longer be found.
constexpr const char *kService = "Morvane";

// The one shared backend. Its three functions are tested separately, so an empty one leaves that
// operation to the real keyring.
Testing::Backend &testBackend()
{
    static Testing::Backend backend;
    return backend;
}

KeyringResult resultOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return KeyringResult::Ok;
    case QKeychain::EntryNotFound:
        return KeyringResult::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError: // no keyring service answers on the session bus
        return KeyringResult::NoKeyring;
    case QKeychain::AccessDeniedByUser: // the unlock prompt was refused
    case QKeychain::AccessDenied:       // locked, and no prompt could unlock it
        return KeyringResult::Locked;
    case QKeychain::CouldNotDeleteEntry:
        return KeyringResult::Failed;
    }
    // Reached for an error value that the switch does not name.
    return KeyringResult::Failed;
}

// Runs one keyring job to its end. The plain-text fallback stays off: with no
// keyring the password is asked for each time and stored nowhere.
KeyringResult runJob(QKeychain::Job &job, QString *error)
{
    // The jobs live on the callers' stacks, so the library must not delete them when they finish.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // Waits in a nested event loop: the program's other events, clicks included, are still
    // delivered until the job reports that it has finished.
    loop.exec();
    const KeyringResult r = resultOf(job.error());
    // NotFound is an ordinary answer, so `error` stays untouched for it as it does for Ok.
    if (error && r != KeyringResult::Ok && r != KeyringResult::NotFound)
        *error = job.errorString();
    return r;
}

} // namespace

QString KeyringProblemText(KeyringResult result, const QString &error)
{
    // The texts carry no final full stop, because callers put them in brackets or continue the
    // sentence. Ok and NotFound give an empty string.
    switch (result) {
    case KeyringResult::NoKeyring:
        return QStringLiteral("No keyring service is running on this desktop");
    case KeyringResult::Locked:
        return QStringLiteral("The keyring is locked; unlock it (log in to the desktop again) to use the password "
                              "stored there");
    case KeyringResult::Failed:
        return error.isEmpty() ? QStringLiteral("The keyring could not be used")
                               : QStringLiteral("The keyring could not be used (%1)").arg(error);
    case KeyringResult::Ok:
    case KeyringResult::NotFound:
        break;
    }
    return QString();
}

QString KeyringEntry(const QString &user, const QUrl &serverUrl)
{
    const int port = serverUrl.port(serverUrl.scheme().toLower() == QLatin1String("https") ? 443 : 80);
    return QStringLiteral("%1@%2://%3:%4").arg(user, serverUrl.scheme().toLower(), serverUrl.host()).arg(port);
}

KeyringResult ReadKeyringPassword(const QString &entry, QString &password, QString *error)
{
    if (testBackend().read)
        return testBackend().read(entry, password);
    QKeychain::ReadPasswordJob job(QString::fromLatin1(kService));
    job.setKey(entry);
    const KeyringResult r = runJob(job, error);
    if (r == KeyringResult::Ok)
        password = job.textData();
    // A locked keyring whose unlock prompt did not come up answers "not
    // there" through the keyring library; the service itself knows better.
    if (r == KeyringResult::NotFound && Testing::defaultCollectionLocked(QDBusConnection::sessionBus()))
        return KeyringResult::Locked;
    return r;
}

KeyringResult WriteKeyringPassword(const QString &entry, const QString &password, QString *error)
{
    if (testBackend().write)
        return testBackend().write(entry, password);
    QKeychain::WritePasswordJob job(QString::fromLatin1(kService));
    job.setKey(entry);
    job.setTextData(password);
    return runJob(job, error);
}

KeyringResult DeleteKeyringPassword(const QString &entry, QString *error)
{
    if (testBackend().remove)
        return testBackend().remove(entry);
    QKeychain::DeletePasswordJob job(QString::fromLatin1(kService));
    job.setKey(entry);
    return runJob(job, error);
}

void Testing::setBackend(const Backend &backend) { testBackend() = backend; }

bool Testing::defaultCollectionLocked(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    call.setAutoStartService(false); // asking must not start a keyring that is not running
    // Blocks for at most 1000 ms. An error, a timeout or an empty reply counts as not locked, and
    // ReadKeyringPassword then keeps its NotFound.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // The Get call wraps the property in a D-Bus variant, which has to be unpacked before the
    // boolean can be read.
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

} // namespace Morvane
