#!/usr/bin/python3
"""Turns a test-server trace (lines "session direction hex") into the client's
requests: the DATA payloads (without their 2-byte data flags) of consecutive
client packets, joined, one request per line as hex.
Usage: extract_requests.py [--logon] TRACE > requests.txt
With --logon: the CONNECT packet's body (after its 8-byte header) first,
then the requests up to the second authentication call.
"""
import sys


def main():
    logon = sys.argv[1] == "--logon"
    trace = sys.argv[2] if logon else sys.argv[1]
    requests = []
    current = None
    connect = None
    for line in open(trace):
        parts = line.split()
        if len(parts) != 3:
            continue
        _session, direction, data = parts
        pkt = bytes.fromhex(data)
        if direction == "<":
            if logon and connect is None and len(pkt) > 8 and pkt[4] == 1:
                connect = pkt[8:]
            if len(pkt) < 10 or pkt[4] != 6:
                continue
            if current is None:
                current = bytearray()
            current += pkt[10:]
        else:
            if current is not None:
                requests.append(bytes(current))
                current = None
    if current is not None:
        requests.append(bytes(current))
    if logon:
        print(connect.hex().upper())
        logon_requests = []
        for r in requests:
            logon_requests.append(r)
            if len(r) > 1 and r[0] == 3 and r[1] == 0x73:
                break
        requests = logon_requests
    for r in requests:
        if r:
            print(r.hex().upper())


if __name__ == "__main__":
    main()
