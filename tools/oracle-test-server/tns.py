"""TNS packet layer and TTC message reading/writing for the test server.

Owns one client socket (or a TLS transport over it): reads TNS packets,
hands DATA payloads to the TTC reader as one byte stream (messages may span
packets at any byte), and cuts outgoing TTC responses into DATA packets no
larger than the client's SDU.
Invariants: the 2-byte length header is used only until the ACCEPT has been
sent with a version >= 315; afterwards every packet has a 4-byte length.
"""

import random
import ssl
import struct

from oracodec import ub, sb, bytes_wl

TNS_CONNECT, TNS_ACCEPT, TNS_REFUSE, TNS_REDIRECT, TNS_DATA, TNS_RESEND = 1, 2, 4, 5, 6, 11
TNS_MARKER, TNS_CONTROL = 12, 14


class ConnectionClosed(Exception):
    pass


class MarkerReceived(Exception):
    """The client sent a BREAK: the current call is abandoned."""


class TLSTransport:
    """TLS over a connected TCP socket through memory BIOs, so that the
    handshake can be run again on the same socket: after a RESEND with the
    renegotiation flag the drivers drop their TLS session without closing it
    and start a new handshake on the bare TCP connection."""

    def __init__(self, sock, context):
        self.sock = sock
        self.context = context
        self._start()

    def _start(self):
        self.incoming = ssl.MemoryBIO()
        self.outgoing = ssl.MemoryBIO()
        self.tls = self.context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        while True:
            try:
                self.tls.do_handshake()
                self._flush()
                return
            except ssl.SSLWantReadError:
                self._flush()
                self._fill()

    def renegotiate(self):
        self._start()

    def _flush(self):
        data = self.outgoing.read()
        if data:
            self.sock.sendall(data)

    def _fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise ConnectionClosed()
        self.incoming.write(data)

    def recv(self, n):
        while True:
            try:
                return self.tls.read(n)
            except ssl.SSLWantReadError:
                self._flush()
                self._fill()
            except ssl.SSLZeroReturnError:
                return b""

    def sendall(self, data):
        self.tls.write(data)
        self._flush()

    def pending(self):
        return self.tls.pending() > 0 or self.incoming.pending > 0

    def fileno(self):
        return self.sock.fileno()

    def close(self):
        self.sock.close()


class PacketChannel:
    def __init__(self, sock, options, trace=None):
        self.sock = sock
        self.options = options
        self.large_sdu = False
        self.sdu = 8192
        self.trace = trace
        self.eof = False

    def _recv_exact(self, n):
        out = bytearray()
        while len(out) < n:
            chunk = self.sock.recv(n - len(out))
            if not chunk:
                raise ConnectionClosed()
            out += chunk
        return bytes(out)

    def read_packet(self):
        head = self._recv_exact(8)
        if self.large_sdu:
            length = struct.unpack(">I", head[0:4])[0]
        else:
            length = struct.unpack(">H", head[0:2])[0]
        body = self._recv_exact(length - 8) if length > 8 else b""
        if self.trace:
            self.trace("<", head + body)
        return head[4], head[5], body

    def write_packet(self, ptype, body, flags=0):
        length = len(body) + 8
        if self.large_sdu:
            head = struct.pack(">IBBH", length, ptype, flags, 0)
        else:
            head = struct.pack(">HHBBH", length, 0, ptype, flags, 0)
        if self.trace:
            self.trace(">", head + body)
        self.sock.sendall(head + body)

    def send_data(self, payload, splittable=False):
        """Sends one TTC response, split into DATA packets; with the
        split-packets switch, splittable responses are cut at odd places."""
        maxbody = self.sdu - 8 - 2
        pos = 0
        while pos < len(payload) or pos == 0:
            if self.options.split_packets and splittable:
                size = random.randint(1, 97)
            else:
                size = maxbody
            chunk = payload[pos:pos + size]
            self.write_packet(TNS_DATA, b"\x00\x00" + chunk)
            pos += len(chunk)
            if not payload:
                break

    def send_marker(self, value):
        self.write_packet(TNS_MARKER, bytes([1, 0, value]))


class TTCReader:
    """Reads TTC values from the DATA stream, pulling packets on demand."""

    def __init__(self, channel):
        self.ch = channel
        self.buf = b""
        self.pos = 0

    def _more(self):
        while True:
            ptype, _flags, body = self.ch.read_packet()
            if ptype == TNS_DATA:
                dflags = struct.unpack(">H", body[0:2])[0] if len(body) >= 2 else 0
                if dflags & 0x0040:
                    raise ConnectionClosed()
                self.buf = self.buf[self.pos:] + body[2:]
                self.pos = 0
                if len(self.buf) > 0:
                    return
            elif ptype == TNS_MARKER:
                raise MarkerReceived(body)
            elif ptype == TNS_CONTROL:
                continue
            else:
                raise ConnectionClosed()

    def at_end(self):
        return self.pos >= len(self.buf)

    def read(self, n):
        while len(self.buf) - self.pos < n:
            self._more()
        out = self.buf[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.read(1)[0]

    def u16be(self):
        return struct.unpack(">H", self.read(2))[0]

    def u16le(self):
        return struct.unpack("<H", self.read(2))[0]

    def u32be(self):
        return struct.unpack(">I", self.read(4))[0]

    def ub(self):
        n = self.u8()
        if n == 0:
            return 0
        neg = bool(n & 0x80)
        n &= 0x7F
        v = int.from_bytes(self.read(n), "big")
        return -v if neg else v

    sb = ub

    def bytes_wl(self):
        n = self.u8()
        if n == 0 or n == 0xFF:
            return None
        if n == 0xFE:
            parts = []
            while True:
                clen = self.ub()
                if clen == 0:
                    break
                parts.append(self.read(clen))
            return b"".join(parts)
        return self.read(n)

    def str_wl(self):
        b = self.bytes_wl()
        return None if b is None else b.decode("utf-8", "replace")

    def until_nul(self):
        out = bytearray()
        while True:
            c = self.u8()
            if c == 0:
                return bytes(out)
            out.append(c)


class TTCWriter:
    def __init__(self):
        self.parts = []

    def raw(self, data):
        self.parts.append(data)
        return self

    def u8(self, v):
        self.parts.append(bytes([v & 0xFF]))
        return self

    def u16be(self, v):
        self.parts.append(struct.pack(">H", v))
        return self

    def u16le(self, v):
        self.parts.append(struct.pack("<H", v))
        return self

    def u32be(self, v):
        self.parts.append(struct.pack(">I", v))
        return self

    def ub(self, v):
        self.parts.append(ub(v))
        return self

    def sb(self, v):
        self.parts.append(sb(v))
        return self

    def bytes_wl(self, data):
        self.parts.append(bytes_wl(data))
        return self

    def str_wl(self, text):
        return self.bytes_wl(None if text is None else text.encode("utf-8"))

    def keyval(self, key, value, flags=0):
        kb = key.encode()
        self.ub(len(kb)).bytes_wl(kb)
        vb = value.encode() if value else b""
        self.ub(len(vb))
        if vb:
            self.bytes_wl(vb)
        self.ub(flags)
        return self

    def getvalue(self):
        return b"".join(self.parts)
