/*
 * Builds the DBF source and Oracle target sides through the object factory, as the program does,
 * and copies each factory's kind, logon, dictionary and executor into a facade. TSilentServer
 * holds a loopback listening socket on a port the kernel picks, which never accepts or answers.
 */
#include "UiTestSupport.h"

#include "app/UDBFDBClassInit.h"
#include "app/UOracleDBClassInit.h"
#include "db/UDBLogon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace uitest {

TDBFacade FacadeOf(TDBObjectFactory& objects) {
    TDBFacade f;
    f.Kind = objects.GetDBKind();
    f.Logon = objects.GetLogon();
    f.Dictionary = objects.GetDictionary();
    f.Executor = objects.GetSqlExecutor();
    return f;
}

TSides::TSides() {
    // A function-local static runs the registration once per process, however many TSides are
    // built.
    static bool registered = [] {
        InitDBFDBClasses();
        InitOracleDBClasses();
        return true;
    }();
    (void)registered;
    SourceObjects = std::make_unique<TDBObjectFactory>("DBF");
    DestObjects = std::make_unique<TDBObjectFactory>("Oracle");
    Source = FacadeOf(*SourceObjects);
    Dest = FacadeOf(*DestObjects);
}

TSides::~TSides() = default;

TSilentServer::TSilentServer() {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A zeroed address has port 0, so bind takes a free port, and getsockname then reads the port
    // chosen.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(FFd, 16) != 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no loopback listener");
    // The kernel completes the handshakes on the backlog; nobody ever reads.
    FPort = ntohs(a.sin_port);
}

TSilentServer::~TSilentServer() {
    if (FFd >= 0) ::close(FFd);
}

}  // namespace uitest
