#!/usr/bin/python3
"""Turns a test-server trace (lines "session direction hex") into the client's
requests: the DATA payloads (without their 2-byte data flags) of consecutive
client packets, joined, one request per line as hex.
Usage: extract_requests.py TRACE > requests.txt
"""
import sys


def main():
    requests = []
    current = None
    for line in open(sys.argv[1]):
        parts = line.split()
        if len(parts) != 3:
            continue
        _session, direction, data = parts
        pkt = bytes.fromhex(data)
        if direction == "<":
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
    for r in requests:
        if r:
            print(r.hex().upper())


if __name__ == "__main__":
    main()
