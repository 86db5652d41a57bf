/*
 * Runs a real Radicale server on a loopback port, so that calendar code can be tested against it,
 * and reads back what it has stored. The first start writes the users, rights and config files
 * into a temporary folder and picks a port; killing the server keeps both, so a later start brings
 * it back at the same address with the same data. Requests go out as one fixed user and block
 * until answered. Events and etags are two views of the same calendar query, whose XML answer is
 * parsed here.
 */
#include "RadicaleServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QXmlStreamReader>

namespace {

// tmpfs when there is one: the server syncs every write to disk, which on a
// busy disk makes the tests slow without making them any truer.
QString tempBase()
{
    const QString shm = QStringLiteral("/dev/shm");
    return QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
}

// Listening on port 0 lets the system choose a free port. The probe closes when it goes out of
// scope, which leaves the number for the server to bind; 0 means that none was found.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

RadicaleServer::RadicaleServer() : m_dir(tempBase() + QStringLiteral("/tk-radicale-XXXXXX")) {}

// The body runs before the members are destroyed, so the server has been stopped by the time its
// folder object goes.
RadicaleServer::~RadicaleServer() { kill(); }

QString RadicaleServer::executable() { return QStandardPaths::findExecutable(QStringLiteral("radicale")); }

QString RadicaleServer::storageFolder() const { return m_dir.path() + QStringLiteral("/storage"); }

// On failure *error is written without a check, so callers must pass a valid pointer.
bool RadicaleServer::start(QString *error)
{
    const QString exe = executable();
    if (exe.isEmpty() || !m_dir.isValid()) {
        *error = QStringLiteral("radicale is not installed or no temporary folder");
        return false;
    }
    // A port of 0 marks the first start. Later starts skip this block and so keep the port, the
    // accounts and the storage folder. The files are closed at the end of the block, so they are
    // complete before the server reads them.
    if (m_port == 0) {
        m_port = freePort();
        QFile users(m_dir.path() + QStringLiteral("/users"));
        users.open(QIODevice::WriteOnly);
        users.write(QByteArray(User) + ':' + Password + '\n');
        QFile rights(m_dir.path() + QStringLiteral("/rights"));
        rights.open(QIODevice::WriteOnly);
        // First match wins: one read-only calendar, the rest of alice's own is hers.
        rights.write("[readonly]\nuser: .+\ncollection: {user}/readonly\npermissions: Rr\n\n"
                     "[principal]\nuser: .+\ncollection: {user}\npermissions: RW\n\n"
                     "[calendars]\nuser: .+\ncollection: {user}/[^/]+\npermissions: rw\n\n"
                     "[root]\nuser: .+\ncollection:\npermissions: R\n");
        QFile config(m_dir.path() + QStringLiteral("/config"));
        config.open(QIODevice::WriteOnly);
        // %2 stands in three places, and the single second arg() fills them all with the folder.
        config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %2/users\n"
                                    "htpasswd_encryption = plain\n"
                                    "[rights]\ntype = from_file\nfile = %2/rights\n"
                                    "[storage]\nfilesystem_folder = %2/storage\n"
                                    "[logging]\nlevel = error\n")
                         .arg(m_port)
                         .arg(m_dir.path())
                         .toUtf8());
    }
    m_process = std::make_unique<QProcess>();
    // With both channels merged, the readAll() below also returns what the server wrote to its
    // error output.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(exe, {QStringLiteral("--config"), m_dir.path() + QStringLiteral("/config")});
    if (!m_process->waitForStarted(10000)) {
        *error = QStringLiteral("radicale did not start: %1").arg(m_process->errorString());
        return false;
    }
    // A started process is not yet a listening one, so connections are tried until one succeeds,
    // for at most about 20 seconds.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(m_port));
        if (socket.waitForConnected(200))
            return true;
        if (m_process->state() != QProcess::Running) {
            *error = QStringLiteral("radicale ended: %1").arg(QString::fromLocal8Bit(m_process->readAll()));
            return false;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("radicale did not answer on port %1").arg(m_port);
    return false;
}

// May be called at any time, also twice or before a start. The process is ended hard, without an
// orderly shutdown, and the port and folder stay for the next start.
void RadicaleServer::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    m_process.reset();
}

// The slash after the port is part of the pattern, so the path is given without a leading one.
QString RadicaleServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

bool RadicaleServer::makeReadOnlyCalendar()
{
    // Written straight into the storage: through the server alice could not make it.
    const QString folder = storageFolder() + QStringLiteral("/collection-root/%1/%2").arg(QLatin1String(User),
                                                                                          QLatin1String(ReadOnlyCollection));
    if (!QDir().mkpath(folder))
        return false;
    QFile props(folder + QStringLiteral("/.Radicale.props"));
    // The tag in this file is what makes Radicale treat the folder as a calendar. The read-only
    // rule covers it only if the collection's name matches the one in the rights file.
    return props.open(QIODevice::WriteOnly) && props.write("{\"tag\": \"VCALENDAR\"}") > 0;
}

RadicaleServer::Answer RadicaleServer::request(const QByteArray &method, const QString &path, const QByteArray &body,
                                               const QList<QPair<QByteArray, QByteArray>> &headers) const
{
    QNetworkAccessManager network;
    QNetworkRequest r{QUrl(url(path))};
    // The login is sent along at once, so no answer asking for it has to be handled first.
    r.setRawHeader("Authorization", "Basic " + (QByteArray(User) + ':' + Password).toBase64());
    for (const auto &h : headers)
        r.setRawHeader(h.first, h.second);
    QNetworkReply *reply = network.sendCustomRequest(r, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Waits in a local event loop, since the reply makes progress only while events are processed;
    // an application object must therefore exist.
    loop.exec();
    Answer a;
    // Stays 0 when no HTTP answer arrived, because an unset attribute converts to 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.etag = reply->rawHeader("ETag");
    delete reply;
    return a;
}

namespace {

// name -> (etag, calendar-data) from a multistatus answer.
QHash<QString, QPair<QByteArray, QByteArray>> listing(const QByteArray &xmlText)
{
    QHash<QString, QPair<QByteArray, QByteArray>> out;
    QXmlStreamReader xml(xmlText);
    QString name;
    QByteArray etag;
    QByteArray data;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() && !xml.isEndElement())
            continue;
        if (xml.isEndElement()) {
            // The entry is stored at the end of its response, when both values have been read in
            // whatever order they came. An empty name, as for the collection itself, is skipped.
            if (xml.name() == QLatin1String("response") && !name.isEmpty())
                out.insert(name, {etag, data});
            continue;
        }
        if (xml.name() == QLatin1String("response")) {
            // Cleared for each response, so that one lacking a property does not inherit that of
            // the one before.
            name.clear();
            etag.clear();
            data.clear();
        } else if (xml.name() == QLatin1String("href")) {
            // Only the decoded last part of the path is the key: "/u/cal/a%20b.ics" becomes "a
            // b.ics", and "/u/cal/" gives an empty name.
            const QString href = QUrl::fromPercentEncoding(xml.readElementText().toUtf8());
            name = href.endsWith(QLatin1Char('/')) ? QString() : href.section(QLatin1Char('/'), -1);
        } else if (xml.name() == QLatin1String("getetag")) {
            etag = xml.readElementText().toUtf8();
        } else if (xml.name() == QLatin1String("calendar-data")) {
            data = xml.readElementText().toUtf8();
        }
    }
    return out;
}

QHash<QString, QPair<QByteArray, QByteArray>> report(const RadicaleServer &server, const QString &collection)
{
    const QByteArray body = "<?xml version=\"1.0\"?><C:calendar-query xmlns:D=\"DAV:\" "
                            "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop><D:getetag/><C:calendar-data/>"
                            "</D:prop><C:filter><C:comp-filter name=\"VCALENDAR\"/></C:filter></C:calendar-query>";
    const RadicaleServer::Answer a =
        server.request("REPORT", collection, body, {{"Depth", "1"}, {"Content-Type", "application/xml"}});
    // 207 is the multistatus answer. Any other status gives an empty hash, which callers cannot
    // tell from an empty calendar.
    return a.status == 207 ? listing(a.body) : QHash<QString, QPair<QByteArray, QByteArray>>{};
}

} // namespace

QHash<QString, QByteArray> RadicaleServer::events(const QString &collectionPath) const
{
    QHash<QString, QByteArray> out;
    const auto all = report(*this, collectionPath);
    for (auto it = all.begin(); it != all.end(); ++it)
        out.insert(it.key(), it.value().second);
    return out;
}

QHash<QString, QByteArray> RadicaleServer::etags(const QString &collectionPath) const
{
    QHash<QString, QByteArray> out;
    const auto all = report(*this, collectionPath);
    for (auto it = all.begin(); it != all.end(); ++it)
        out.insert(it.key(), it.value().first);
    return out;
}
