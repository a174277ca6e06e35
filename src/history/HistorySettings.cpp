/*
 * Turns the history's connection into keys of a settings section and back, and names and compares
 * such connections. Reading replaces an unknown kind, port or TLS mode with a default, so a
 * damaged entry still gives a connection with usable values there; the other texts are taken as
 * they stand. Writing stores the fields unchecked and leaves the password out, so a connection
 * read back has an empty one.
 */
#include "history/HistorySettings.h"

#include "core/IniFile.h"

#include <QStringList>

namespace {

const QString kServer = QStringLiteral("server");
const QString kLocal = QStringLiteral("local");

} // namespace

THistoryConnection readHistoryConnection(const TIniFile &ini, const QString &section)
{
    THistoryConnection connection;
    // Anything but "server", in whatever case, means the local file, also when the key is missing.
    const QString kind = ini.readString(section, QStringLiteral("HistoryDatabase"), kLocal);
    connection.kind = kind.compare(kServer, Qt::CaseInsensitive) == 0
                          ? THistoryConnection::TKind::Server
                          : THistoryConnection::TKind::Local;
    connection.localPath = ini.readString(section, QStringLiteral("HistoryFile"), QString());
    connection.host = ini.readString(section, QStringLiteral("HistoryHost"), QString());
    const std::int32_t port = ini.readInteger(section, QStringLiteral("HistoryPort"), 5432);
    // A port outside 1 to 65535 falls back as a missing one does: 0 or 70000 gives 5432.
    connection.port = port >= 1 && port <= 65535 ? port : 5432;
    connection.database = ini.readString(section, QStringLiteral("HistoryName"), QString());
    connection.user = ini.readString(section, QStringLiteral("HistoryUser"), QString());
    const QString sslMode = ini.readString(section, QStringLiteral("HistorySslMode"), QString());
    // A mode libpq does not know would make every connection fail.
    connection.sslMode = historySslModes().contains(sslMode) ? sslMode : kDefaultHistorySslMode;
    connection.service = ini.readString(section, QStringLiteral("HistoryService"), QString());
    return connection;
}

void writeHistoryConnection(TIniFile &ini, const QString &section,
                            const THistoryConnection &connection)
{
    // Both kinds' keys are written whichever is chosen, so switching to the local file keeps the
    // server's address for later.
    const bool server = connection.kind == THistoryConnection::TKind::Server;
    ini.writeString(section, QStringLiteral("HistoryDatabase"), server ? kServer : kLocal);
    ini.writeString(section, QStringLiteral("HistoryFile"), connection.localPath);
    ini.writeString(section, QStringLiteral("HistoryHost"), connection.host);
    ini.writeInteger(section, QStringLiteral("HistoryPort"), connection.port);
    ini.writeString(section, QStringLiteral("HistoryName"), connection.database);
    ini.writeString(section, QStringLiteral("HistoryUser"), connection.user);
    ini.writeString(section, QStringLiteral("HistorySslMode"), connection.sslMode);
    ini.writeString(section, QStringLiteral("HistoryService"), connection.service);
}

QStringList historySslModes()
{
    // Reading compares with these spellings exactly, case included: "Require" would be read as
    // "prefer".
    return {QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
}

QString historyDatabaseText(const THistoryConnection &connection)
{
    if (connection.kind == THistoryConnection::TKind::Local) {
        return QStringLiteral("in der Datei „%1“")
            .arg(connection.localPath.isEmpty() ? defaultHistoryDatabasePath()
                                                : connection.localPath);
    }
    // A service is named only while no database is given; with both set, the text below names the
    // database and host.
    if (!connection.service.isEmpty() && connection.database.isEmpty())
        return QStringLiteral("des Dienstes „%1“").arg(connection.service);
    return QStringLiteral("„%1“ auf %2:%3 (Benutzer „%4“)")
        .arg(connection.database,
             connection.host.isEmpty() ? QStringLiteral("localhost") : connection.host)
        .arg(connection.port)
        .arg(connection.user);
}

bool sameHistoryDatabase(const THistoryConnection &a, const THistoryConnection &b)
{
    if (a.kind != b.kind)
        return false;
    // Only the fields of the kind in use count: two local connections with one path are the same
    // even if their server fields differ.
    if (a.kind == THistoryConnection::TKind::Local)
        return a.localPath == b.localPath;
    return a.host == b.host && a.port == b.port && a.database == b.database && a.user == b.user &&
           a.sslMode == b.sslMode && a.service == b.service;
}
