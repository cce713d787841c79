/*
 * Gives a libmosquitto client its login and TLS settings, and puts failed connections into words
 * for the user. ConfigureLogin has to run before the client connects, since the settings are used
 * while connecting. Two sets of numbers must not be mixed: IsRefusal and RefusalText take the code
 * of the broker's CONNACK, ConnectionFailureText takes a result of the library.
 */
#include "publish/client_login.h"

#include "publish/socket_check.h"

#include <mosquitto.h>
#include <openssl/ssl.h>

namespace platform::mqtt
{

void ConfigureLogin(mosquitto *client, const PublishOptions &options)
{
    // Without a user name no login is set, and a password in the options goes unused.
    if (!options.broker.user.isEmpty()) {
        const QByteArray user = options.broker.user.toUtf8();
        // libmosquitto keeps its own copy; ours lives no longer than the options.
        mosquitto_username_pw_set(client, user.constData(),
                                  options.password ? options.password->constData() : nullptr);
    }
    if (options.broker.tls) {
        // A CA file given by the user takes the place of the system's certificates; the two are
        // not combined.
        if (options.caFile.isEmpty()) {
            mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        } else {
            const QByteArray caFile = options.caFile.toLocal8Bit();
            mosquitto_tls_set(client, caFile.constData(), nullptr, nullptr, nullptr, nullptr);
        }
        // The certificate must be valid and name the host of the URL: never skipped.
        mosquitto_tls_insecure_set(client, false);
        mosquitto_tls_opts_set(client, SSL_VERIFY_PEER, nullptr, nullptr);
    }
}

bool IsRefusal(int connackCode)
{
    // Code 3, server unavailable, is left out because it can pass without any change to the
    // options; 0 means accepted.
    return connackCode == 1 || connackCode == 2 || connackCode == 4 || connackCode == 5;
}

QString RefusalText(int connackCode)
{
    switch (connackCode) {
    case 1:
        return QStringLiteral("the broker does not speak MQTT 3.1.1");
    case 2:
        return QStringLiteral("the broker rejected the client identifier");
    case 4:
        return QStringLiteral("bad user name or password");
    case 5:
        return QStringLiteral("not authorised");
    default:
        return QString::fromUtf8(mosquitto_connack_string(connackCode));
    }
}

QString ConnectionFailureText(int result, int systemError)
{
    switch (result) {
    case MOSQ_ERR_ERRNO:
        // The system error counts only for this result, and 0 stands for none known. The caller
        // must save errno right after the failing call, before another call overwrites it.
        return systemError != 0 ? QString::fromLocal8Bit(SocketErrorText(systemError))
                                : QStringLiteral("system error");
    case MOSQ_ERR_EAI:
        return QStringLiteral("host name not found");
    case MOSQ_ERR_CONN_LOST:
    case MOSQ_ERR_NO_CONN:
        return QStringLiteral("the connection was closed");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("the broker stopped answering");
    case MOSQ_ERR_TLS:
        return QStringLiteral("TLS failed");
    default:
        return QString::fromUtf8(mosquitto_strerror(result));
    }
}

} // namespace platform::mqtt
