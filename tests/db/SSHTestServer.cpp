/*
 * Runs a one-client libssh server on its own thread. The constructor makes an Ed25519 host key,
 * finds a free loopback port, binds and listens there, and only then starts Run. Run accepts one
 * session and lets Authenticate answer messages until a logon succeeds. It then accepts the first
 * direct-tcpip channel, records its host:port, and echoes each chunk it reads upper-cased until
 * end of file, a read error or the stop flag. FAuthenticated and FDestinationSet are atomics
 * written on that thread and read from the test's thread.
 */
#include "SSHTestServer.h"

#include "db/USSHConnection.h"

#include <libssh/server.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

TSSHTestServer::TSSHTestServer(std::string user, std::string password, ssh_key authorizedKey)
    : FUser(std::move(user)), FPassword(std::move(password)), FAuthorizedKey(authorizedKey) {
    if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &FHostKey) != SSH_OK) throw std::runtime_error("host key");
    // BindFreeLocalPort moves port to a loopback port it could bind, starting at 46100 and passing
    // 200 as its second argument. The socket is closed at once so that ssh_bind can take the same
    // port.
    int port = 46100;
    ::close(TSSHConnection::BindFreeLocalPort(port, 200));
    FPort = port;
    FBind = ssh_bind_new();
    // The BINDPORT option reads an unsigned int through the pointer, so the int port is copied
    // first.
    unsigned int p = static_cast<unsigned int>(FPort);
    ssh_bind_options_set(FBind, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1");
    ssh_bind_options_set(FBind, SSH_BIND_OPTIONS_BINDPORT, &p);
    ssh_bind_options_set(FBind, SSH_BIND_OPTIONS_IMPORT_KEY, FHostKey);
    if (ssh_bind_listen(FBind) != SSH_OK) throw std::runtime_error(ssh_get_error(FBind));
    FThread = std::thread([this] { Run(); });
}

TSSHTestServer::~TSSHTestServer() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    ssh_bind_free(FBind);
}

std::string TSSHTestServer::Destination() const { return FDestinationSet ? FDestination : ""; }

bool TSSHTestServer::Authenticate(ssh_session session) {
    while (ssh_message m = ssh_message_get(session)) {
        bool done = false;
        if (ssh_message_type(m) == SSH_REQUEST_AUTH) {
            const char* user = ssh_message_auth_user(m);
            const bool rightUser = user && FUser == user;
            if (ssh_message_subtype(m) == SSH_AUTH_METHOD_PASSWORD && rightUser &&
                FPassword == ssh_message_auth_password(m)) {
                ssh_message_auth_reply_success(m, 0);
                done = true;
            } else if (ssh_message_subtype(m) == SSH_AUTH_METHOD_PUBLICKEY && rightUser && FAuthorizedKey &&
                       ssh_key_cmp(ssh_message_auth_pubkey(m), FAuthorizedKey, SSH_KEY_CMP_PUBLIC) == 0) {
                // A key probe without a signature gets PK_OK so that the client goes on to sign.
                // Only a signed request whose state is VALID logs on.
                if (ssh_message_auth_publickey_state(m) == SSH_PUBLICKEY_STATE_VALID) {
                    ssh_message_auth_reply_success(m, 0);
                    done = true;
                } else {
                    ssh_message_auth_reply_pk_ok_simple(m);
                }
            } else {
                // Any other logon attempt is refused while offering both methods.
                ssh_message_auth_set_methods(m, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);
                ssh_message_reply_default(m);
            }
        } else {
            ssh_message_reply_default(m);
        }
        ssh_message_free(m);
        // Returns false once ssh_message_get yields nothing, which happens when the client leaves
        // before logging on.
        if (done) return true;
    }
    return false;
}

void TSSHTestServer::Run() {
    ssh_session session = ssh_new();
    if (ssh_bind_accept(FBind, session) != SSH_OK || ssh_handle_key_exchange(session) != SSH_OK) {
        ssh_free(session);
        return;
    }
    if (!Authenticate(session)) {
        ssh_disconnect(session);
        ssh_free(session);
        return;
    }
    FAuthenticated = true;
    ssh_channel channel = nullptr;
    while (!channel) {
        ssh_message m = ssh_message_get(session);
        if (!m) break;
        if (ssh_message_type(m) == SSH_REQUEST_CHANNEL_OPEN && ssh_message_subtype(m) == SSH_CHANNEL_DIRECT_TCPIP) {
            FDestination = std::string(ssh_message_channel_request_open_destination(m)) + ":" +
                           std::to_string(ssh_message_channel_request_open_destination_port(m));
            FDestinationSet = true;
            channel = ssh_message_channel_request_open_reply_accept(m);
        } else {
            ssh_message_reply_default(m);
        }
        ssh_message_free(m);
    }
    char buf[4096];
    while (channel && !FStop && !ssh_channel_is_eof(channel)) {
        // The 100 ms timeout makes the read return 0 when idle, so FStop is noticed within about
        // that time.
        const int n = ssh_channel_read_timeout(channel, buf, sizeof buf, 0, 100);
        if (n == SSH_ERROR) break;
        // The cast to unsigned char keeps bytes above 127 valid input for toupper.
        for (int i = 0; i < n; ++i) buf[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[i])));
        if (n > 0) ssh_channel_write(channel, buf, static_cast<uint32_t>(n));
    }
    if (channel) {
        ssh_channel_close(channel);
        ssh_channel_free(channel);
    }
    ssh_disconnect(session);
    ssh_free(session);
}
