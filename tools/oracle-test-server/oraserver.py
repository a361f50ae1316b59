#!/usr/bin/python3
"""Oracle test server: speaks the TNS/TTC protocol of the thin drivers on a
loopback port and keeps its data in SQLite files under a data folder.

This module owns the listeners (plain or TLS, with the REDIRECT and RESEND
forms of real listeners), the per-connection protocol state machine
(connect, ANO, negotiation, 12c logon, execute/fetch/commit/LOB calls, break
markers) and the command line. SQL semantics live in oraengine.py.
Invariants: every response ends with an end-of-call (type 4) block, except
the status-only replies of the --extra-messages switch and a session stalled
on purpose (--stall-after/--stall-fetch), which never answers again; no
packet is larger than the SDU the client proposed; nothing a switch does
changes what is stored.
"""

import argparse
import hashlib
import os
import re
import select
import socket
import ssl
import sys
import time
import threading
import traceback

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

import oracodec as codec
import oraengine
from oraengine import OraError
from tns import (PacketChannel, TTCReader, TTCWriter, ConnectionClosed, MarkerReceived, TLSTransport,
                 TNS_CONNECT, TNS_ACCEPT, TNS_REFUSE, TNS_REDIRECT, TNS_RESEND, TNS_DATA)

BANNER = "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production"
PROTOCOL_BANNER = b"x86_64/Linux 2.4.xx"
SERVER_FIELD_VERSION = 12
VGEN_COUNT = 4096

# data types
T_VARCHAR, T_NUMBER, T_LONG, T_DATE, T_RAW, T_LONG_RAW, T_CHAR = 1, 2, 8, 12, 23, 24, 96
T_BINARY_INTEGER, T_BFLOAT, T_BDOUBLE = 3, 100, 101
T_CLOB, T_BLOB, T_TS, T_TSTZ, T_TSLTZ, T_ROWID, T_UROWID = 112, 113, 180, 181, 231, 11, 208
T_BOOLEAN = 252

# execute options
OPT_PARSE, OPT_BIND, OPT_DEFINE, OPT_EXECUTE, OPT_FETCH = 0x01, 0x08, 0x10, 0x20, 0x40
OPT_COMMIT, OPT_DESCRIBE, OPT_BATCH_ERRORS = 0x100, 0x20000, 0x80000


def aes_cbc(key, data, decrypt=False):
    c = Cipher(algorithms.AES(key), modes.CBC(b"\x00" * 16))
    op = c.decryptor() if decrypt else c.encryptor()
    return op.update(data) + op.finalize()


class Verifier:
    """12c password verifier of one user, kept in memory."""

    def __init__(self, password):
        self.password = password.encode("utf-8")
        self.salt = os.urandom(16)
        self.password_key = hashlib.pbkdf2_hmac(
            "sha512", self.password, self.salt + b"AUTH_PBKDF2_SPEEDY_KEY", VGEN_COUNT, 64)
        self.password_hash = hashlib.sha512(self.password_key + self.salt).digest()[:32]


stats_lock = threading.Lock()


class Options:
    def __init__(self, ns):
        self.compress_rows = ns.compress_rows
        self.extra_messages = ns.extra_messages
        self.split_packets = ns.split_packets or ns.split_all
        self.split_all = ns.split_all
        self.trace = ns.trace
        self.delay_ms = ns.delay_ms
        self.reset_markers = max(1, ns.reset_markers)
        self.redirect = ns.redirect
        self.redirect_listener = ns.redirect_listener
        self.resend = ns.resend
        self.resend_tls = ns.resend_tls
        self.lob_locators = ns.lob_locators
        self.logon_warning = ns.logon_warning
        self.execute_warning = ns.execute_warning
        self.stall_after = ns.stall_after
        self.stall_fetch = ns.stall_fetch
        self.call_stats = ns.call_stats


class Server:
    def __init__(self, ns):
        self.options = Options(ns)
        self.services = set(s.upper() for s in ns.service)
        self.sids = set(s.upper() for s in ns.sid)
        self.users = {}
        for entry in ns.user:
            name, _, password = entry.partition("/")
            self.users[name.upper()] = Verifier(password)
        self.db = oraengine.Database(ns.data, list(self.users))
        self.session_counter = 100
        self.pending_redirects = []
        self.redirect_target = None
        self.lock = threading.Lock()
        self.trace_lock = threading.Lock()

    def redirect_decision(self, listener, data):
        """"accept", "redirect" or "refuse" for a CONNECT under --redirect. A
        connect that carries exactly the connect data of an earlier redirect
        is the redirected one and is served (each redirect once); any other
        connect is redirected by the main listener and refused by the second
        one."""
        with self.lock:
            if data in self.pending_redirects:
                self.pending_redirects.remove(data)
                return "accept"
        return "redirect" if listener.role == "main" else "refuse"

    def expect_redirected(self, connect_data):
        with self.lock:
            self.pending_redirects.append(bytes(connect_data))
            del self.pending_redirects[:-100]

    @staticmethod
    def redirected_connect_data(data):
        """The connect data a redirect hands back: the client's own with the
        instance named, so that the redirected connect shows whether the
        client sent the redirect's connect data."""
        m = re.search(rb"\(CONNECT_DATA\s*=", data, re.I)
        if not m:
            return data
        return data[:m.end()] + b"(INSTANCE_NAME=ORCL)" + data[m.end():]

    def next_session_id(self):
        with self.lock:
            self.session_counter += 1
            return self.session_counter

    def trace(self, sid, direction, data):
        if not self.options.trace:
            return
        with self.trace_lock:
            with open(self.options.trace, "a") as f:
                f.write("%d %s %s\n" % (sid, direction, data.hex()))


class CallCancelled(Exception):
    """The client broke into a running call."""


class Cursor:
    def __init__(self, cid):
        self.id = cid
        self.sql = None
        self.stmt = None
        self.bind_meta = []
        self.defines = None
        self.columns = None
        self.rows = None
        self.pos = 0


class Connection(threading.Thread):
    def __init__(self, server, sock, listener):
        super().__init__(daemon=True)
        self.server = server
        self.sock = sock
        self.listener = listener
        self.sid = server.next_session_id()
        self.ch = PacketChannel(sock, server.options,
                                (lambda d, b: server.trace(self.sid, d, b)) if server.options.trace else None)
        self.rd = TTCReader(self.ch)
        self.calls = 0
        self.stalled = False
        self.fetched_rows = False
        self.after_break = False
        self.lob_prefetch = False
        self.field_version = SERVER_FIELD_VERSION
        self.conv_length = True
        self.sb1_universal = False
        self.cursors = {}
        self.next_cursor = 1
        self.session = None
        self.user = None
        self.auth = {}
        self.max_string = 32767
        self.bind_executes = 0  # executions that carried bind rows
        self.bind_rows = 0
        self.lobs = {}
        self.driver = ""

    # --- connection setup -------------------------------------------------

    def run(self):
        try:
            if self.listener.tls is not None:
                self.sock = TLSTransport(self.sock, self.listener.tls)
                self.ch.sock = self.sock
            if self.handshake():
                self.loop()
        except (ConnectionClosed, OSError):
            pass
        except Exception:
            traceback.print_exc(file=sys.stderr)
        finally:
            if self.session is not None:
                self.session.close()
            if self.server.options.call_stats and self.bind_executes:
                with stats_lock, open(self.server.options.call_stats, "a") as f:
                    f.write("executes=%d bound_rows=%d\n" % (self.bind_executes, self.bind_rows))
            try:
                self.sock.close()
            except OSError:
                pass

    def refuse(self, err):
        text = ("(DESCRIPTION=(TMP=)(VSNNUM=318767104)(ERR=%d)(ERROR_STACK=(ERROR=(CODE=%d)(EMFI=4))))"
                % (err, err)).encode()
        body = bytes([1, 0]) + len(text).to_bytes(2, "big") + text
        self.ch.write_packet(TNS_REFUSE, body)

    def read_connect(self):
        """Reads one CONNECT packet; returns (version, sdu, connect data) or
        None when the client sent something else."""
        ptype, _flags, body = self.ch.read_packet()
        if ptype != TNS_CONNECT:
            return None
        packet = b"\x00" * 8 + body
        version = int.from_bytes(packet[8:10], "big")
        sdu = int.from_bytes(packet[14:16], "big")
        dlen = int.from_bytes(packet[24:26], "big")
        doff = int.from_bytes(packet[26:28], "big")
        if len(packet) >= 62:
            sdu32 = int.from_bytes(packet[58:62], "big")
            if sdu32:
                sdu = sdu32
        data = packet[doff:doff + dlen]
        if len(data) < dlen:
            ptype, _flags, body = self.ch.read_packet()
            data = body[2:]
        return version, sdu, data

    def handshake(self):
        opts = self.server.options
        resends = 0
        while True:
            got = self.read_connect()
            if got is None:
                return False
            version, sdu, data = got
            if resends < opts.resend:
                # the listener asks for the CONNECT again; with the TLS flag the
                # client first runs a new TLS handshake on the same connection
                resends += 1
                tls_flag = 0x08 if (opts.resend_tls and isinstance(self.sock, TLSTransport)) else 0
                self.ch.write_packet(TNS_RESEND, b"", flags=tls_flag)
                if tls_flag:
                    self.sock.renegotiate()
                continue
            break
        text = data.decode("latin-1")
        m = re.search(r"\(SERVICE_NAME=([^)]*)\)", text, re.I)
        s = re.search(r"\(SID=([^)]*)\)", text, re.I)
        if m:
            if m.group(1).upper() not in self.server.services:
                self.refuse(12514)
                return False
            self.service = m.group(1)
        elif s:
            if s.group(1).upper() not in self.server.sids:
                self.refuse(12505)
                return False
            self.service = s.group(1)
        else:
            self.refuse(12504)
            return False
        if opts.redirect:
            decision = self.server.redirect_decision(self.listener, data)
            if decision == "redirect":
                self.redirect(data)
                return False
            if decision == "refuse":
                self.refuse(12514)
                return False
        version = min(version, 318)
        self.ch.sdu = min(max(sdu, 512), 8192)
        acc = TTCWriter()
        acc.u16be(version).u16be(0x0001).u16be(min(self.ch.sdu, 65535)).u16be(65535)
        acc.u16be(0x0001).u16be(0).u16be(45)
        acc.u8(0x04).u8(0x08)
        acc.raw(b"\x00" * 8)
        acc.u32be(self.ch.sdu).u32be(65535).u8(0).u32be(0)
        self.ch.write_packet(TNS_ACCEPT, acc.getvalue())
        if version >= 315:
            self.ch.large_sdu = True
        return True

    def redirect(self, data):
        """Sends the client to the redirect target in the configured form:
        data        REDIRECT holding only the length, then a DATA packet with
                    "ADDRESS NUL CONNECT-DATA" (flag 0x02)
        inline      the same text inside the REDIRECT packet (flag 0x02)
        address     a DATA packet with the address alone, no flag (the client
                    sends its own connect data again)
        address-inline  the address alone inside the REDIRECT packet"""
        form = self.server.options.redirect
        host, port = self.server.redirect_target
        address = ("(ADDRESS=(PROTOCOL=%s)(HOST=%s)(PORT=%d))"
                   % ("TCPS" if self.listener.tls is not None else "TCP", host, port)).encode()
        if form in ("data", "inline"):
            connect_data = self.server.redirected_connect_data(data)
            text = address + b"\x00" + connect_data
            flags = 0x02
        else:
            connect_data = data
            text = address
            flags = 0
        self.server.expect_redirected(connect_data)
        length = len(text).to_bytes(2, "big")
        if form in ("inline", "address-inline"):
            self.ch.write_packet(TNS_REDIRECT, length + text, flags=flags)
        else:
            self.ch.write_packet(TNS_REDIRECT, length, flags=flags)
            self.ch.write_packet(TNS_DATA, b"\x00\x00" + text)

    def answer_ano(self):
        # the client's offer follows the 13-byte header; we answer for the
        # four services in the usual order and choose nothing
        self.rd.read(4)
        total = self.rd.u16be()
        self.rd.read(total - 6)
        version = 0x13000000

        def sub(t, data):
            return len(data).to_bytes(2, "big") + t.to_bytes(2, "big") + data

        def service(sid, subs):
            return sid.to_bytes(2, "big") + len(subs).to_bytes(2, "big") + b"\x00" * 4 + b"".join(subs)

        v = version.to_bytes(4, "big")
        ids = [4, 1, 2, 3]
        sup_raw = (0xDEADBEEF).to_bytes(4, "big") + (3).to_bytes(2, "big") + len(ids).to_bytes(4, "big") + \
            b"".join(i.to_bytes(2, "big") for i in ids)
        services = [
            service(4, [sub(5, v), sub(6, (0x001F).to_bytes(2, "big")), sub(1, sup_raw)]),
            service(1, [sub(5, v), sub(6, (0xFBFF).to_bytes(2, "big"))]),
            service(2, [sub(5, v), sub(1, b"\x00")]),
            service(3, [sub(5, v), sub(1, b"\x00")]),
        ]
        body = b"".join(services)
        head_len = 13
        out = (0xDEADBEEF).to_bytes(4, "big") + (head_len + len(body)).to_bytes(2, "big") + v + \
            len(services).to_bytes(2, "big") + b"\x00"
        self.ch.send_data(out + body, splittable=self.server.options.split_all)

    # --- main loop ---------------------------------------------------------

    def loop(self):
        self.after_break = False
        while True:
            try:
                self.rd.buf, self.rd.pos = b"", 0
                self.handle_request()
            except MarkerReceived as m:
                self.handle_break(m.args[0] if m.args else b"")

    def handle_break(self, body):
        value = body[2] if len(body) >= 3 else 1
        if value == 2:
            if self.after_break:
                # node-oracledb answers every RESET beyond the first with one
                # of its own; those arrive after the error and are dropped
                return
            self.send_resets()
        else:
            self.reset_after_marker(value)
        w = TTCWriter()
        self.write_error_block(w, 1013, "ORA-01013: user requested cancel of current operation")
        self.ch.send_data(w.getvalue())

    def handle_request(self):
        w = TTCWriter()
        first = True
        while True:
            mtype = self.rd.u8()
            if first:
                self.after_break = False
                first = False
            if mtype == 0xDE:
                self.rd.pos -= 1
                self.answer_ano()
                return
            if mtype == 1:
                self.rd.u8()
                self.rd.u8()
                self.driver = self.rd.until_nul().decode("latin-1")
                self.send_protocol()
                return
            if mtype == 2:
                self.datatypes()
                return
            if mtype == 17:
                self.piggyback()
                continue
            if mtype == 3:
                func = self.rd.u8()
                self.rd.u8()  # sequence
                if self.field_version >= 18:
                    self.rd.ub()
                opts = self.server.options
                if self.session is not None and func not in (118, 115):
                    self.calls += 1
                    if opts.stall_after is not None and self.calls > opts.stall_after:
                        self.stall()
                self.extra_messages(w)
                if opts.execute_warning and self.session is not None and func in (94, 4, 78):
                    self.write_warning(w, 24347, "ORA-24347: Warning of a NULL column in an aggregate function")
                self.fetched_rows = False
                keep = self.function(func, w)
                if keep is False:
                    raise ConnectionClosed()
                if opts.stall_fetch and func == 5 and not self.stalled and self.fetched_rows:
                    # half of the first fetch response that carries rows, then silence
                    payload = w.getvalue()
                    self.ch.send_data(payload[:len(payload) // 2])
                    self.stall()
                # python-oracledb 1.2.1 reassembles split messages only while
                # it waits for the end of an execute, fetch or LOB call
                self.ch.send_data(w.getvalue(), splittable=func in (94, 4, 78, 5, 96) or
                                  self.server.options.split_all)
                return
            if mtype == 26:
                func = self.rd.u8()
                self.rd.u8()
                return
            raise ConnectionClosed()

    def stall(self):
        """Stops answering without closing the connection: everything the
        client sends from now on (markers included) is read and dropped until
        it closes the connection."""
        self.stalled = True
        while True:
            self.ch.read_packet()

    def write_warning(self, w, code, message):
        """A warning message (type 15): number, length of the text, flags,
        then the text as a length-prefixed string."""
        text = (message + "\n").encode()
        w.u8(15).ub(code).ub(len(text)).ub(0).bytes_wl(text)

    def send_protocol(self):
        w = TTCWriter()
        w.u8(1).u8(6).u8(0).raw(PROTOCOL_BANNER + b"\x00")
        w.u16le(873).u8(0).u16le(0)
        fdo = bytearray(16)
        fdo[9], fdo[10] = 0x07, 0xD0
        w.u16be(len(fdo)).raw(bytes(fdo))
        ccaps = bytearray(53)
        ccaps[0] = 6
        ccaps[1] = 1
        ccaps[4] = 0x01 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80
        ccaps[7] = SERVER_FIELD_VERSION
        w.u8(len(ccaps)).raw(bytes(ccaps))
        rcaps = bytearray(7)
        rcaps[0] = 2
        rcaps[6] = 0x01 | 0x04
        w.u8(len(rcaps)).raw(bytes(rcaps))
        self.ch.send_data(w.getvalue(), splittable=self.server.options.split_all)

    def datatypes(self):
        rd = self.rd
        rd.u16le()
        rd.u16le()
        flags = rd.u8()
        self.conv_length = bool(flags & 0x02)
        n = rd.u8()
        ccaps = rd.read(n)
        if len(ccaps) > 7:
            self.field_version = min(SERVER_FIELD_VERSION, ccaps[7])
        # compile capability 23 bit 0x40: the client reads LOB size and chunk
        # size ahead of every LOB locator in row data
        self.lob_prefetch = len(ccaps) > 23 and bool(ccaps[23] & 0x40)
        n = rd.u8()
        if n == 1 and rd.buf[rd.pos] == 7:
            n = rd.u8()  # length written as a compressed integer
        rd.read(n)
        entries = []
        while True:
            t = rd.u16be()
            if t == 0:
                break
            conv = rd.u16be()
            rep = rep0 = 0
            if conv != 0:
                rep = rd.u16be()
                rep0 = rd.u16be()
            entries.append((t, conv, rep, rep0))
            if t == 27:
                self.sb1_universal = (rep == 1)
        w = TTCWriter()
        w.u8(2)
        for t, conv, rep, rep0 in entries:
            w.u16be(t).u16be(conv)
            if conv != 0:
                w.u16be(rep).u16be(0)
        w.u16be(0)
        self.ch.send_data(w.getvalue(), splittable=self.server.options.split_all)

    def raw_or_wl(self, length):
        if self.conv_length:
            b = self.rd.bytes_wl()
            return b or b""
        return self.rd.read(length)

    def piggyback(self):
        func = self.rd.u8()
        self.rd.u8()
        if self.field_version >= 18:
            self.rd.ub()
        if func == 105:  # close cursors
            self.rd.u8()
            n = self.rd.ub()
            for _ in range(n):
                self.cursors.pop(self.rd.ub(), None)
        elif func == 152:  # set current schema
            self.rd.u8()
            n = self.rd.ub()
            schema = self.raw_or_wl(n).decode()
            if self.session:
                self.session.set_schema(schema)
        elif func == 135:  # end-to-end attributes (client id, module, action, ...)
            rd = self.rd
            rd.u8()  # pointer (client id name)
            rd.u8()  # pointer (client id serial)
            rd.ub()  # flags
            lengths = []

            def pair():
                rd.u8()
                lengths.append(rd.ub())

            def unsupported():
                rd.u8()
                rd.ub()
                rd.u8()
                rd.ub()
            pair()      # client identifier
            pair()      # module
            pair()      # action
            unsupported()
            pair()      # client info
            unsupported()
            pair()      # database operation
            for ln in lengths:
                if ln:
                    self.raw_or_wl(ln)
        elif func == 96:  # free temporary LOBs
            self.lob_op(TTCWriter(), piggy=True)
        else:
            raise ConnectionClosed()

    def extra_messages(self, w):
        if not self.server.options.extra_messages or self.session is None:
            return
        w.u8(23).u8(1)  # query cache invalidation: no body
        w.u8(23).u8(7).ub(0)  # LTXID, empty
        w.u8(15).ub(0).ub(0).ub(0)  # empty warning

    # --- end-of-call block ------------------------------------------------

    def write_error_block(self, w, code=0, message=None, cursor_id=0, row_count=0,
                          batch=None, call_status=None):
        if call_status is None:
            call_status = 0x02 if (self.session and self.session.in_transaction()) else 0
        w.u8(4)
        w.ub(call_status).ub(0).ub(row_count)
        w.ub(code if code < 65536 else 0).ub(0).ub(0)
        w.ub(cursor_id).ub(0)
        w.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0)
        w.ub(0).ub(0).u8(0).ub(0).ub(0)  # rowid
        w.ub(0).u8(0).u8(0).ub(0).ub(row_count)
        w.ub(0)  # logical rowid
        if batch:
            w.ub(len(batch)).u8(1)
            for _off, err in batch:
                w.ub(err.code)
            w.ub(len(batch)).u8(1)
            for off, _err in batch:
                w.ub(off)
            w.ub(len(batch)).u8(1)
            for _off, err in batch:
                msg = err.text().encode()
                w.ub(len(msg)).bytes_wl(msg).raw(b"\x00\x00")
        else:
            w.ub(0).ub(0).ub(0)
        w.ub(code).ub(row_count)
        if self.field_version >= 14:
            w.ub(0).ub(0)
        if code:
            w.str_wl(message + "\n")

    def write_ora_error(self, w, err, cursor_id=0, row_count=0):
        self.write_error_block(w, err.code, err.text(), cursor_id, row_count)

    # --- function dispatch --------------------------------------------------

    def function(self, func, w):
        if func == 118:
            return self.auth_phase1(w)
        if func == 115:
            return self.auth_phase2(w)
        if self.session is None:
            self.write_error_block(w, 1012, "ORA-01012: not logged on")
            return True
        try:
            if func == 94:
                self.execute(w)
            elif func in (4, 78):
                self.reexecute(w, func)
            elif func == 5:
                self.fetch(w)
            elif func == 14:
                self.session.commit()
                self.end_simple(w)
            elif func == 15:
                self.session.rollback()
                self.end_simple(w)
            elif func == 9:
                self.session.rollback()
                self.write_error_block(w)
                self.ch.send_data(w.getvalue())
                w.parts.clear()
                self.session.close()
                self.session = None
                return True
            elif func == 147:
                self.write_error_block(w)
            elif func == 96:
                self.lob_op(w)
            else:
                self.write_error_block(w, 3115, "ORA-03115: unsupported network datatype or representation")
        except OraError as e:
            self.write_ora_error(w, e)
        except CallCancelled:
            w.parts.clear()
            self.write_error_block(w, 1013, "ORA-01013: user requested cancel of current operation")
        except (ConnectionClosed, MarkerReceived):
            raise
        except Exception as e:
            traceback.print_exc(file=sys.stderr)
            w.parts.clear()
            # not ORA-00600: the drivers take that for a dead session
            self.write_error_block(w, 604, "ORA-00604: error occurred at recursive SQL level 1\n"
                                           "test server: %s: %s" % (type(e).__name__, e))
        return True

    def end_simple(self, w):
        if self.server.options.extra_messages:
            w.u8(9).ub(0).ub(0)
        else:
            self.write_error_block(w)

    # --- authentication -----------------------------------------------------

    def read_auth_request(self):
        rd = self.rd
        has_user = rd.u8()
        user_len = rd.ub()
        mode = rd.ub()
        rd.u8()
        npairs = rd.ub()
        rd.u8()
        rd.u8()
        user = ""
        if has_user and user_len:
            user = self.raw_or_wl(user_len).decode()
        pairs = {}
        for _ in range(npairs):
            rd.ub()
            key = rd.str_wl() or ""
            vlen = rd.ub()
            value = rd.str_wl() if vlen else ""
            rd.ub()
            pairs[key] = value
        return user, mode, pairs

    def auth_phase1(self, w):
        user, _mode, _pairs = self.read_auth_request()
        uname = user.upper() if not user.startswith('"') else user.strip('"')
        self.auth_user = uname
        ver = self.server.users.get(uname)
        self.auth_verifier = ver or Verifier(os.urandom(8).hex())
        v = self.auth_verifier
        self.part_a = os.urandom(32)
        self.csk_salt = os.urandom(16)
        sesskey = aes_cbc(v.password_hash, self.part_a)
        pairs = [
            ("AUTH_SESSKEY", sesskey.hex().upper(), 0),
            ("AUTH_VFR_DATA", v.salt.hex().upper(), 0x4815),
            ("AUTH_PBKDF2_CSK_SALT", self.csk_salt.hex().upper(), 0),
            ("AUTH_PBKDF2_VGEN_COUNT", str(VGEN_COUNT), 0),
            ("AUTH_PBKDF2_SDER_COUNT", "3", 0),
            ("AUTH_GLOBALLY_UNIQUE_DBID", "4B0C1D3A5E6F708192A3B4C5D6E7F801", 0),
        ]
        w.u8(8).ub(len(pairs))
        for k, val, fl in pairs:
            w.keyval(k, val, fl)
        self.write_error_block(w, call_status=0)
        return True

    def auth_phase2(self, w):
        _user, _mode, pairs = self.read_auth_request()
        v = self.auth_verifier
        ok = False
        combo = None
        try:
            client_key = bytes.fromhex(pairs.get("AUTH_SESSKEY", ""))
            part_b = aes_cbc(v.password_hash, client_key[:32], decrypt=True)
            combo = hashlib.pbkdf2_hmac("sha512", (part_b + self.part_a).hex().upper().encode(),
                                        self.csk_salt, 3, 32)
            enc = bytes.fromhex(pairs.get("AUTH_PASSWORD", ""))
            plain = aes_cbc(combo, enc, decrypt=True)[16:]
            # PKCS#7 padding as the drivers send it; zero padding accepted too
            candidates = {plain.rstrip(b"\x00")}
            pad = plain[-1] if plain else 0
            if 1 <= pad <= 16 and plain.endswith(bytes([pad]) * pad):
                candidates.add(plain[:-pad])
            ok = (self.auth_user in self.server.users) and v.password in candidates
        except Exception:
            ok = False
        if not ok:
            self.write_error_block(w, 1017, "ORA-01017: invalid username/password; logon denied",
                                   call_status=0)
            return True
        self.user = self.auth_user
        self.session = self.server.db.open_session(self.user)
        alter = pairs.get("AUTH_ALTER_SESSION", "")
        m = re.search(r"TIME_ZONE\s*=\s*'([^']*)'", alter, re.I)
        if m:
            self.session.time_zone = m.group(1)
        resp = aes_cbc(combo, os.urandom(16) + b"SERVER_TO_CLIENT")
        if self.field_version >= 11:
            vno = (19 << 24) | (3 << 16)
        else:
            vno = (19 << 24) | (3 << 20)
        out = [
            ("AUTH_VERSION_STRING", "- Production", 0),
            ("AUTH_VERSION_SQL", "13", 0),
            ("AUTH_XACTION_TRAITS", "3", 0),
            ("AUTH_VERSION_NO", str(vno), 0),
            ("AUTH_VERSION_STATUS", "0", 0),
            ("AUTH_CAPABILITY_TABLE", "", 0),
            ("AUTH_LAST_LOGIN", "", 0),
            ("AUTH_DBNAME", self.service.upper(), 0),
            ("AUTH_DB_MOUNT_ID", "0", 0),
            ("AUTH_DB_ID", "1234567890", 0),
            ("AUTH_USER_ID", "100", 0),
            ("AUTH_SESSION_ID", str(self.sid), 0),
            ("AUTH_SERIAL_NUM", "1", 0),
            ("AUTH_INSTANCE_NO", "1", 0),
            ("AUTH_INSTANCENAME", "ORCL", 0),
            ("AUTH_SC_SERVICE_NAME", self.service, 0),
            ("AUTH_SC_DB_DOMAIN", "", 0),
            ("AUTH_MAX_OPEN_CURSORS", "300", 0),
            ("AUTH_MAX_IDEN_LENGTH", "128", 0),
            ("AUTH_SVR_RESPONSE", resp.hex().upper(), 0),
        ]
        if self.server.options.logon_warning:
            self.write_warning(w, 28002, "ORA-28002: the password will expire within 7 days")
        w.u8(8).ub(len(out))
        for k, val, fl in out:
            w.keyval(k, val, fl)
        self.write_error_block(w, call_status=0)
        return True

    # --- binds ---------------------------------------------------------------

    def read_meta(self):
        rd = self.rd
        m = {}
        m["type"] = rd.u8()
        m["flags"] = rd.u8()
        rd.u8()
        rd.u8()
        m["size"] = rd.ub()
        m["maxarr"] = rd.ub()
        m["cont"] = rd.ub()
        oidlen = rd.ub()
        if oidlen:
            rd.bytes_wl()
        rd.ub()  # version
        m["charset"] = rd.ub()
        m["csfrm"] = rd.u8()
        m["maxchars"] = rd.ub()
        if self.field_version >= 8:
            rd.ub()
        m["long"] = m["size"] > self.max_string and m["type"] not in (T_CLOB, T_BLOB)
        return m

    def read_value(self, m):
        rd = self.rd
        t = m["type"]
        if t in (T_CLOB, T_BLOB):
            n = rd.ub()
            if n == 0:
                return None
            loc = rd.bytes_wl()
            return self.lob_value(loc)
        data = rd.bytes_wl()
        if data is None:
            return None
        if t in (T_VARCHAR, T_CHAR, T_LONG):
            if m.get("csfrm") == 2:
                return data.decode("utf-16-be")
            return data.decode("utf-8")
        if t in (T_NUMBER, T_BINARY_INTEGER):
            return codec.decode_number(data)
        if t in (T_DATE, T_TS, T_TSTZ, T_TSLTZ):
            return oraengine.TypedDate(codec.decode_date(data, 12 if t == T_DATE else (181 if t == T_TSTZ else 180)),
                                       "DATE" if t == T_DATE else ("TIMESTAMP WITH TIME ZONE" if t == T_TSTZ else "TIMESTAMP"))
        if t in (T_RAW, T_LONG_RAW):
            return data
        if t in (T_BFLOAT, T_BDOUBLE):
            return codec.decode_binary_double(data)
        if t == T_BOOLEAN:
            return 1 if data[-1] else 0
        return data.decode("utf-8", "replace")

    def read_bind_row(self, metas):
        if self.rd.u8() != 7:
            raise ConnectionClosed()
        values = [None] * len(metas)
        for i, m in enumerate(metas):
            if m["flags"] & 0x40:
                n = self.rd.ub()
                values[i] = [self.read_value(m) for _ in range(n)]
            elif not m["long"]:
                values[i] = self.read_value(m)
        for i, m in enumerate(metas):
            if m["long"] and not (m["flags"] & 0x40):
                values[i] = self.read_value(m)
                if isinstance(values[i], str):
                    values[i] = oraengine.LongBindText(values[i])
        return values

    @staticmethod
    def long_bind_order_error(metas):
        """ORA-24816 as Oracle documents it: a bind whose value may be longer
        than 4000 bytes (a VARCHAR/RAW bind with a larger buffer) must not
        follow a LONG or LOB bind; LONG and LOB binds go to the end."""
        seen_long = False
        for m in metas:
            is_long = m["long"] or m["type"] in (T_CLOB, T_BLOB)
            if seen_long and not is_long and m["size"] > 4000:
                return OraError(24816, message="Expanded non LONG bind data supplied after actual LONG or LOB column")
            seen_long = seen_long or is_long
        return None

    # --- execute ---------------------------------------------------------------

    def execute(self, w):
        rd = self.rd
        options = rd.ub()
        cursor_id = rd.ub()
        sql_ptr = rd.u8()
        sql_len = rd.ub()
        rd.u8()
        rd.ub()
        rd.u8()
        rd.u8()
        rd.u8()
        prefetch = rd.ub()
        rd.ub()
        rd.u8()
        nbinds = rd.ub()
        for _ in range(5):
            rd.u8()
        rd.u8()
        ndefines = rd.ub()
        rd.ub()
        rd.u8()
        rd.u8()
        rd.u8()
        rd.ub()
        rd.u8()
        rd.ub()
        rd.ub()
        rd.u8()
        rd.ub()
        rd.u8()
        if self.field_version >= 8:
            rd.u8()
            rd.ub()
            rd.u8()
            rd.ub()
            rd.u8()
        if self.field_version >= 9:
            rd.u8()
            rd.ub()
        sql = None
        if sql_ptr:
            sql = self.raw_or_wl(sql_len).decode("utf-8")
        al8i4 = [rd.ub() for _ in range(13)]
        cursor = self.cursors.get(cursor_id) if cursor_id else None
        if cursor is None:
            cursor = Cursor(self.next_cursor)
            self.next_cursor += 1
            self.cursors[cursor.id] = cursor
        defines = None
        metas = None
        if ndefines:
            defines = [self.read_meta() for _ in range(ndefines)]
        elif nbinds:
            metas = [self.read_meta() for _ in range(nbinds)]
        if sql is not None and sql != cursor.sql:
            cursor.sql = sql
            cursor.stmt = None
            cursor.columns = None
            cursor.rows = None
            cursor.defines = None
            cursor.bind_meta = []
        rows = []
        stmt_err = None
        try:
            if cursor.stmt is None and cursor.sql is not None:
                cursor.stmt = self.session.prepare(cursor.sql)
        except OraError as e:
            stmt_err = e
        if metas is not None:
            cursor.bind_meta = metas
            is_query = cursor.stmt is not None and cursor.stmt.is_query
            nrows = 1 if is_query else max(al8i4[1], 1)
            if options & OPT_EXECUTE or not is_query:
                rows = [self.read_bind_row(metas) for _ in range(nrows)]
                self.bind_executes += 1
                self.bind_rows += nrows
        if stmt_err is None and metas is not None:
            stmt_err = self.long_bind_order_error(metas)
        if stmt_err is not None:
            self.write_ora_error(w, stmt_err, cursor.id)
            return
        if defines is not None:
            cursor.defines = defines
        self.run_cursor(w, cursor, options, rows, prefetch, al8i4[9], parse=bool(options & OPT_PARSE))

    def reexecute(self, w, func):
        rd = self.rd
        cursor_id = rd.ub()
        iters = rd.ub()
        rd.ub()  # execute flags 1
        flags2 = rd.ub()
        cursor = self.cursors.get(cursor_id)
        if cursor is None:
            self.write_error_block(w, 1001, "ORA-01001: invalid cursor")
            return
        rows = []
        if cursor.bind_meta:
            n = 1 if cursor.stmt.is_query else max(iters, 1)
            rows = [self.read_bind_row(cursor.bind_meta) for _ in range(n)]
            self.bind_executes += 1
            self.bind_rows += n
        options = OPT_EXECUTE
        if func == 78:
            options |= OPT_FETCH
        if flags2 & 0x01:
            options |= OPT_COMMIT
        self.run_cursor(w, cursor, options, rows, iters, 0, parse=False)

    def wait_for_break(self):
        """Sleeps the configured delay, watching the socket for a BREAK marker."""
        deadline = time.monotonic() + self.server.options.delay_ms / 1000.0
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return
            pending = isinstance(self.sock, TLSTransport) and self.sock.pending()
            readable = pending or select.select([self.sock], [], [], left)[0]
            if not readable:
                return
            ptype, _flags, body = self.ch.read_packet()
            if ptype == 12 and len(body) >= 3 and body[2] in (1, 3):
                self.reset_after_marker(body[2])
                raise CallCancelled()

    def reset_after_marker(self, value):
        """The marker exchange after a client's BREAK (1) or INTERRUPT (3):
        an interrupt is answered with our BREAK; then the client's RESET is
        awaited and answered with ours. The caller sends the error next."""
        if value == 3:
            self.ch.send_marker(1)
        while True:
            ptype, _flags, body = self.ch.read_packet()
            if ptype == 12 and len(body) >= 3 and body[2] == 2:
                break
        self.send_resets()

    def send_resets(self):
        """One RESET marker, or several with --reset-markers as servers
        without out-of-band break handling send them."""
        for _ in range(self.server.options.reset_markers):
            self.ch.send_marker(2)
        self.after_break = True

    def run_cursor(self, w, cursor, options, rows, prefetch, dml_options, parse):
        if self.server.options.delay_ms and options & OPT_EXECUTE:
            self.wait_for_break()
        stmt = cursor.stmt
        if stmt.is_query:
            if options & OPT_EXECUTE or cursor.rows is None:
                try:
                    cols, data = self.session.query(stmt, rows[0] if rows else [])
                except OraError as e:
                    self.write_ora_error(w, e, cursor.id)
                    return
                cursor.columns, cursor.rows, cursor.pos = cols, data, 0
                if options & OPT_EXECUTE or parse:
                    self.write_describe(w, cursor)
            has_lob = any(c.wire_type in (T_CLOB, T_BLOB) for c in cursor.columns)
            if has_lob and not cursor.defines and not self.server.options.lob_locators:
                # without a define the client cannot know how it will read LOB
                # columns; it defines them and fetches again
                self.write_error_block(w, 0, None, cursor.id, 0)
            elif options & OPT_FETCH and prefetch > 0:
                self.write_rows(w, cursor, prefetch)
            else:
                self.write_error_block(w, 0, None, cursor.id, cursor.pos)
            return
        if not (options & OPT_EXECUTE):
            self.write_error_block(w, 0, None, cursor.id, 0)
            return
        batch = bool(options & OPT_BATCH_ERRORS)
        try:
            counts, errors = self.session.dml(stmt, rows if rows else [[]], batch)
        except OraError as e:
            self.write_ora_error(w, e, cursor.id, e.row_count)
            return
        if options & OPT_COMMIT:
            self.session.commit()
        total = sum(counts)
        if dml_options & 0x4000:
            w.u8(8).ub(0).ub(0).ub(0).ub(0)
            w.ub(len(counts))
            for c in counts:
                w.ub(c)
        if errors:
            self.write_error_block(w, 24381, "ORA-24381: error(s) in array DML", cursor.id, total,
                                   batch=errors)
        else:
            self.write_error_block(w, 0, None, cursor.id, total)

    def fetch(self, w):
        cursor_id = self.rd.ub()
        n = self.rd.ub()
        cursor = self.cursors.get(cursor_id)
        if cursor is None or cursor.rows is None:
            self.write_error_block(w, 1001, "ORA-01001: invalid cursor")
            return
        self.write_rows(w, cursor, n)

    # --- describe and rows ------------------------------------------------------

    def write_describe(self, w, cursor):
        cols = cursor.columns
        w.u8(16).bytes_wl(b"")
        w.ub(sum(max(c.size, 1) for c in cols)).ub(len(cols))
        if cols:
            w.u8(0)
        for i, c in enumerate(cols):
            t = c.wire_type
            w.u8(t).u8(0)
            w.u8(c.precision & 0xFF)
            if self.sb1_universal and t in (T_NUMBER, T_TS, T_TSTZ, T_TSLTZ):
                w.sb(c.scale)
            else:
                w.u8(c.scale & 0xFF)
            w.ub(c.size)
            w.ub(0).ub(0).ub(0).ub(0)
            charset = t in (T_VARCHAR, T_CHAR, T_LONG, T_CLOB)
            w.ub(873 if charset else 0).u8(1 if charset else 0)
            w.ub(c.chars if charset else 0)
            if self.field_version >= 8:
                w.ub(0)
            w.u8(1 if c.nullable else 0)
            name = c.name.encode()
            w.u8(min(len(name), 255))
            w.ub(len(name)).bytes_wl(name)
            w.ub(0).ub(0)
            w.ub(i + 1)
            w.ub(0)
        w.ub(0)
        w.ub(0).ub(0).ub(0).ub(0)
        w.ub(0)

    def column_kind(self, cursor, i):
        c = cursor.columns[i]
        if cursor.defines and i < len(cursor.defines):
            return cursor.defines[i]["type"]
        return c.wire_type

    def encode_value(self, kind, value, prefetch=False, text=False):
        """`text`: the column holds text, sent as stored (never read as the
        internal form of a number)."""
        if text and isinstance(value, str) and kind in (T_VARCHAR, T_CHAR, T_LONG, T_CLOB):
            if kind == T_CLOB:
                loc = self.new_locator(value, kind)
                if prefetch:
                    return codec.ub(len(loc)) + codec.ub(len(value)) + codec.ub(8060) + codec.bytes_wl(loc)
                return codec.ub(len(loc)) + codec.bytes_wl(loc)
            return codec.str_wl(value) + (b"\x00\x00" if kind == T_LONG else b"")
        if value is None:
            if kind in (T_LONG, T_LONG_RAW):
                return b"\x00" + codec.sb(-1) + b"\x00"
            if kind in (T_CLOB, T_BLOB):
                return b"\x00"
            return b"\x00"
        if kind in (T_VARCHAR, T_CHAR):
            return codec.str_wl(oraengine.as_text(value))
        if kind == T_LONG:
            return codec.str_wl(oraengine.as_text(value)) + b"\x00\x00"
        if kind == T_NUMBER or kind == T_BINARY_INTEGER:
            return codec.bytes_wl(codec.encode_number(oraengine.as_number(value)))
        if kind in (T_DATE, T_TS, T_TSTZ, T_TSLTZ):
            return codec.bytes_wl(codec.encode_date(oraengine.as_date_text(value), kind if kind != T_TSLTZ else 180))
        if kind == T_RAW:
            return codec.bytes_wl(oraengine.as_bytes(value))
        if kind == T_LONG_RAW:
            return codec.bytes_wl(oraengine.as_bytes(value)) + b"\x00\x00"
        if kind in (T_BFLOAT, T_BDOUBLE):
            return codec.bytes_wl(codec.encode_binary_double(value))
        if kind in (T_CLOB, T_BLOB):
            data = oraengine.as_bytes(value) if kind == T_BLOB else oraengine.as_text(value)
            loc = self.new_locator(data, kind)
            length = len(data)
            if prefetch:
                return codec.ub(len(loc)) + codec.ub(length) + codec.ub(8060) + codec.bytes_wl(loc)
            return codec.ub(len(loc)) + codec.bytes_wl(loc)
        return codec.str_wl(oraengine.as_text(value))

    def write_rows(self, w, cursor, n):
        kinds = [self.column_kind(cursor, i) for i in range(len(cursor.columns))]
        texts = [getattr(getattr(c, "ctype", None), "family", None) in ("char", "clob") for c in cursor.columns]
        prefetch = [bool(cursor.defines and i < len(cursor.defines) and cursor.defines[i]["cont"] & 0x2000000)
                    for i in range(len(cursor.columns))]
        prefetch = [p or self.lob_prefetch for p in prefetch]
        start = cursor.pos
        end = min(len(cursor.rows), start + n)
        prev = None
        compress = self.server.options.compress_rows
        if self.server.options.extra_messages and end > start:
            # a row header as real servers send ahead of row data
            w.u8(6).u8(0).ub(0).ub(0).ub(0).ub(0).ub(0).ub(0)
        for r in range(start, end):
            row = cursor.rows[r]
            sent = list(range(len(row)))
            if compress and prev is not None:
                same = [i for i in range(len(row))
                        if kinds[i] not in (T_CLOB, T_BLOB, T_LONG, T_LONG_RAW) and row[i] == prev[i]
                        and type(row[i]) is type(prev[i])]
                if same:
                    sent = [i for i in range(len(row)) if i not in same]
                    bits = bytearray((len(row) + 7) // 8)
                    for i in sent:
                        bits[i // 8] |= 1 << (i % 8)
                    w.u8(21).ub(len(sent)).raw(bytes(bits))
            w.u8(7)
            for i in sent:
                w.raw(self.encode_value(kinds[i], row[i], prefetch[i], texts[i]))
            prev = row
        cursor.pos = end
        self.fetched_rows = end > start
        if end >= len(cursor.rows):
            self.write_error_block(w, 1403, "ORA-01403: no data found", cursor.id, end)
        else:
            self.write_error_block(w, 0, None, cursor.id, end)

    # --- LOBs -------------------------------------------------------------------

    def new_locator(self, data, kind, size=40):
        key = os.urandom(8)
        loc = bytearray(max(size, 40))
        loc[0:2] = (38).to_bytes(2, "big")
        loc[4] = 0x00
        loc[5] = 0x01 if kind == T_BLOB else 0x00
        loc[10:18] = key
        self.lobs[bytes(key)] = {"data": data, "blob": kind == T_BLOB}
        return bytes(loc)

    def lob_value(self, loc):
        if loc is None:
            return None
        ent = self.lobs.get(bytes(loc[10:18]))
        if ent is None:
            return None
        return ent["data"]

    def lob_op(self, w, piggy=False):
        rd = self.rd
        src_ptr = rd.u8()
        src_len = rd.ub()
        dst_ptr = rd.u8()
        dst_len = rd.ub()
        rd.ub()
        rd.ub()
        cs_ptr = rd.u8()
        rd.u8()
        rd.u8()  # null-LOB pointer
        op = rd.ub()
        rd.u8()
        rd.u8()
        src_off = rd.ub()
        dst_off = rd.ub()
        amount_ptr = rd.u8()
        rd.read(6)
        src = rd.read(src_len) if src_ptr and src_len else b""
        dst = rd.read(dst_len) if dst_ptr and dst_len else b""
        if cs_ptr:
            rd.ub()
        data = None
        base = op & ~0x80000
        if base == 0x0040:
            if rd.u8() != 14:
                raise ConnectionClosed()
            data = rd.bytes_wl() or b""
        amount = rd.ub() if amount_ptr else 0
        if piggy:
            for pos in range(0, len(src), 40):
                self.lobs.pop(bytes(src[pos + 10:pos + 18]), None)
            return
        out_amount = None
        flag = None
        read_data = None
        if base == 0x0110:  # create temporary
            kind = T_BLOB if dst_off == 113 else T_CLOB
            size = len(src)
            src = self.new_locator(b"" if kind == T_BLOB else "", kind, size)
            src = bytearray(src[:size] if size >= 18 else src)
            src[7] |= 0x01
            src = bytes(src)
            ent = self.lobs[bytes(src[10:18])]
            ent["temp"] = True
            out_amount = amount
            flag = 0
        else:
            ent = self.lobs.get(bytes(src[10:18])) if len(src) >= 18 else None
            if ent is None:
                self.write_error_block(w, 22922, "ORA-22922: nonexistent LOB value")
                return
            value = ent["data"]
            if base == 0x0040:
                new = data if ent["blob"] else data.decode("utf-8")
                off = src_off - 1
                ent["data"] = value[:off] + new + value[off + len(new):]
                out_amount = len(new)
            elif base == 0x0002:
                off = src_off - 1
                piece = value[off:off + amount] if amount else value[off:]
                read_data = piece if ent["blob"] else piece.encode("utf-8")
                out_amount = len(piece)
            elif base == 0x0001:
                out_amount = len(value)
            elif base == 0x0020:
                ent["data"] = value[:amount]
                out_amount = amount
            elif base == 0x4000:
                out_amount = 8060
            elif base in (0x8000, 0x10000):
                pass
            elif base == 0x11000:
                flag = 0
            elif base == 0x0111:
                self.lobs.pop(bytes(src[10:18]), None)
        if read_data is not None:
            w.u8(14).bytes_wl(read_data if read_data else b"")
        w.u8(8)
        if src_ptr:
            w.raw(src)
        if dst_ptr:
            w.raw(dst)
        if base == 0x0110:
            # python-oracledb 1.2.1 reads charset, amount and a ub2 flag here;
            # node-oracledb (and later python releases) charset and one flag byte
            if self.driver.startswith("python") and amount_ptr:
                w.ub(873).sb(out_amount or 0).ub(0)
            else:
                w.ub(873).u8(0)
        elif amount_ptr:
            w.sb(out_amount or 0)
        if base == 0x11000:
            w.u8(flag or 0)
        if read_data is not None and not read_data:
            self.write_error_block(w, 1403, "ORA-01403: no data found")
        else:
            self.write_error_block(w)


class Listener:
    """One listening socket: "main" (the port printed first) or "second"
    (the target of --redirect-listener); tls is an SSL context for TCPS."""

    def __init__(self, host, port, role, tls):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind((host, port))
        self.sock.listen(64)
        self.address = self.sock.getsockname()
        self.role = role
        self.tls = tls

    def serve(self, server):
        while True:
            sock, _addr = self.sock.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            Connection(server, sock, self).start()


def tls_context(ns):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(ns.tls_cert, ns.tls_key)
    if ns.tls_ca:
        ctx.load_verify_locations(ns.tls_ca)
        ctx.verify_mode = ssl.CERT_REQUIRED
    # no session tickets after the handshake: nothing of the first TLS
    # session is left in flight when a RESEND asks for a new handshake
    ctx.num_tickets = 0
    return ctx


def main(argv=None):
    ap = argparse.ArgumentParser(description="Oracle protocol test server backed by SQLite (test equipment only)")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--data", required=True, help="folder for the SQLite files")
    ap.add_argument("--user", action="append", default=[], help="NAME/PASSWORD, repeatable")
    ap.add_argument("--service", action="append", default=[], help="service name, repeatable")
    ap.add_argument("--sid", action="append", default=[], help="SID, repeatable")
    ap.add_argument("--compress-rows", action="store_true", help="send repeated column values as bit vectors")
    ap.add_argument("--extra-messages", action="store_true", help="add piggyback, warning and status messages")
    ap.add_argument("--split-packets", action="store_true", help="cut responses into small packets at odd places")
    ap.add_argument("--split-all", action="store_true",
                    help="cut every TTC response after the logon handshake into small packets (python-oracledb 1.2.1 cannot read these)")
    ap.add_argument("--delay-ms", type=int, default=0,
                    help="let every execute take this long; a BREAK meanwhile cancels it with ORA-01013")
    ap.add_argument("--reset-markers", type=int, default=1,
                    help="RESET markers sent after a BREAK/INTERRUPT before the error (default 1)")
    ap.add_argument("--redirect", choices=["data", "inline", "address", "address-inline"],
                    help="answer a CONNECT with a REDIRECT of this form")
    ap.add_argument("--redirect-listener", action="store_true",
                    help="redirect to a second listener on another free port instead of this port")
    ap.add_argument("--resend", type=int, default=0, help="answer the first N CONNECTs of a connection with RESEND")
    ap.add_argument("--resend-tls", action="store_true",
                    help="RESENDs ask for TLS renegotiation (with --tls-cert)")
    ap.add_argument("--tls-cert", help="PEM certificate: the listener speaks TCPS")
    ap.add_argument("--tls-key", help="PEM private key of --tls-cert")
    ap.add_argument("--tls-ca", help="PEM CA certificate(s): clients must present a certificate signed by one")
    ap.add_argument("--lob-locators", action="store_true",
                    help="queries with LOB columns return LOB locators from the first execute without a define")
    ap.add_argument("--logon-warning", action="store_true",
                    help="logon succeeds with the warning ORA-28002 (password will expire)")
    ap.add_argument("--execute-warning", action="store_true",
                    help="every execute answers with the warning ORA-24347 ahead of its result")
    ap.add_argument("--stall-after", type=int, default=None,
                    help="answer N calls of each session after logon, then stay silent until the client closes")
    ap.add_argument("--stall-fetch", action="store_true",
                    help="send half of the first fetch response that carries rows, then stay silent")
    ap.add_argument("--trace", help="append every packet in hex to this file")
    ap.add_argument("--call-stats",
                    help="append, when a session ends, how many executions carried bind rows and how many rows")
    ns = ap.parse_args(argv)
    if not ns.user:
        ns.user = ["scott/tiger"]
    if not ns.service and not ns.sid:
        ns.service = ["ORCLPDB1"]
        ns.sid = ["ORCL"]
    if bool(ns.tls_cert) != bool(ns.tls_key):
        ap.error("--tls-cert and --tls-key go together")
    if (ns.tls_ca or ns.resend_tls) and not ns.tls_cert:
        ap.error("--tls-ca and --resend-tls need --tls-cert")
    if ns.resend_tls and ns.resend < 1:
        ns.resend = 1
    if ns.redirect_listener and not ns.redirect:
        ap.error("--redirect-listener needs --redirect")
    os.makedirs(ns.data, exist_ok=True)
    server = Server(ns)
    tls = tls_context(ns) if ns.tls_cert else None
    main_listener = Listener(ns.host, ns.port, "main", tls)
    host, port = main_listener.address
    server.redirect_target = (host, port)
    if ns.redirect_listener:
        second = Listener(ns.host, 0, "second", tls)
        server.redirect_target = second.address
        threading.Thread(target=second.serve, args=(server,), daemon=True).start()
    sys.stdout.write("LISTENING %s:%d\n" % (host, port))
    sys.stdout.flush()
    try:
        main_listener.serve(server)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
