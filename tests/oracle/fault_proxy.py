#!/usr/bin/python3
"""A TNS relay that injects faults, for client tests.

Usage: fault_proxy.py TARGET_PORT
Prints "LISTENING 127.0.0.1:PORT" and relays every connection to
127.0.0.1:TARGET_PORT packet by packet. When a client DATA packet contains
  BREAKTEST  the server's answer is preceded by a BREAK marker; the answer is
             released only after the client's RESET marker, answered with a
             RESET marker (as a server interrupts a call);
  RESETS<n>TEST  as BREAKTEST, but the client's RESET is answered with n
             RESET markers (as servers without out-of-band breaks do);
  STALLTEST  the server's answer is withheld (the client must time out);
  DUPTEST    the server's answer is sent twice;
  LATEBREAK  a BREAK marker follows the server's answer, while no call is
             in flight.
"""
import re
import socket
import sys
import threading

MARKER = 12


def recv_exact(sock, n):
    out = b""
    while len(out) < n:
        chunk = sock.recv(n - len(out))
        if not chunk:
            raise EOFError()
        out += chunk
    return out


class Relay:
    def __init__(self, client, server):
        self.client, self.server = client, server
        self.large = False
        self.pending = None  # "break", "stall", "dup" or "latebreak" for the next server answer
        self.resets = 1

    def read_packet(self, sock):
        head = recv_exact(sock, 8)
        n = int.from_bytes(head[0:4], "big") if self.large else int.from_bytes(head[0:2], "big")
        return head + recv_exact(sock, n - 8)

    def packet(self, ptype, body):
        n = len(body) + 8
        head = n.to_bytes(4, "big") if self.large else n.to_bytes(2, "big") + b"\0\0"
        return head + bytes([ptype, 0, 0, 0]) + body

    def client_to_server(self):
        try:
            while True:
                p = self.read_packet(self.client)
                if p[4] == MARKER:
                    if self.pending == "reset-wait":
                        for _ in range(self.resets):
                            self.client.sendall(self.packet(MARKER, b"\x01\x00\x02"))
                        self.pending = "release"
                        self.release.set()
                    continue
                resets = re.search(rb"RESETS(\d)TEST", p) if p[4] == 6 else None
                if p[4] == 6 and b"BREAKTEST" in p:
                    self.pending = "break"
                    self.resets = 1
                elif resets:
                    self.pending = "break"
                    self.resets = int(resets.group(1))
                elif p[4] == 6 and b"DUPTEST" in p:
                    self.pending = "dup"
                elif p[4] == 6 and b"LATEBREAK" in p:
                    self.pending = "latebreak"
                elif p[4] == 6 and b"STALLTEST" in p:
                    self.pending = "stall"
                self.server.sendall(p)
        except (EOFError, OSError):
            pass
        for s in (self.client, self.server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def server_to_client(self):
        try:
            while True:
                p = self.read_packet(self.server)
                if p[4] == 2:  # ACCEPT: the version decides the length field from now on
                    self.large = int.from_bytes(p[8:10], "big") >= 315
                    self.client.sendall(p)
                    continue
                if self.pending == "stall":
                    continue
                if self.pending == "break":
                    self.release = threading.Event()
                    self.pending = "reset-wait"
                    self.client.sendall(self.packet(MARKER, b"\x01\x00\x01"))
                    self.release.wait(10)
                    self.pending = None
                if self.pending == "dup":
                    self.pending = None
                    self.client.sendall(p + p)
                    continue
                if self.pending == "latebreak":
                    self.pending = None
                    self.client.sendall(p + self.packet(MARKER, b"\x01\x00\x01"))
                    continue
                self.client.sendall(p)
        except (EOFError, OSError):
            pass


def serve(client, target_port):
    server = socket.create_connection(("127.0.0.1", target_port))
    relay = Relay(client, server)
    threading.Thread(target=relay.client_to_server, daemon=True).start()
    relay.server_to_client()


def main():
    target_port = int(sys.argv[1])
    lsock = socket.socket()
    lsock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(8)
    print("LISTENING 127.0.0.1:%d" % lsock.getsockname()[1], flush=True)
    while True:
        client, _ = lsock.accept()
        threading.Thread(target=serve, args=(client, target_port), daemon=True).start()


if __name__ == "__main__":
    main()
