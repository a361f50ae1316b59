#!/usr/bin/python3
"""TLS front for a plain TCP service, for client TLS tests.

Usage: tls_proxy.py CERT KEY TARGET_PORT [CLIENT_CA]
Prints "LISTENING 127.0.0.1:PORT", then accepts TLS connections and relays
each to 127.0.0.1:TARGET_PORT until either side closes. With CLIENT_CA the
listener requires a client certificate issued by it.
"""
import socket
import ssl
import sys
import threading


def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            dst.sendall(data)
    except OSError:
        pass
    finally:
        for s in (src, dst):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve(conn, target_port):
    upstream = socket.create_connection(("127.0.0.1", target_port))
    threading.Thread(target=pump, args=(conn, upstream), daemon=True).start()
    pump(upstream, conn)


def main():
    cert, key, target_port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    if len(sys.argv) > 4:
        ctx.verify_mode = ssl.CERT_REQUIRED
        ctx.load_verify_locations(sys.argv[4])
    lsock = socket.socket()
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(8)
    print("LISTENING 127.0.0.1:%d" % lsock.getsockname()[1], flush=True)
    while True:
        raw, _ = lsock.accept()
        try:
            conn = ctx.wrap_socket(raw, server_side=True)
        except (ssl.SSLError, OSError):
            raw.close()
            continue
        threading.Thread(target=serve, args=(conn, target_port), daemon=True).start()


if __name__ == "__main__":
    main()
