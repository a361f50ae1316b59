#!/usr/bin/python3
# Writes the seed corpus of the fuzz targets (tests/fuzz/corpus/<target>/):
# small, valid inputs of every kind a target reads. Run it again after
# changing it; the files are kept in the repository.
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def table(version, fields, records, flags=0, dbase7=False, backlink=0, lang=0x03):
    hs, fs = (68, 48) if dbase7 else (32, 32)
    reclen = 1 + sum(f[2] for f in fields)
    data_offset = hs + fs * len(fields) + 1 + backlink
    h = bytearray(hs)
    h[0] = version
    h[1:4] = bytes([124, 1, 2])
    struct.pack_into('<iHH', h, 4, len(records), data_offset, reclen)
    h[28] = flags
    h[29] = lang
    if dbase7:
        h[32:40] = b'DBWINUS0'
    out = bytes(h)
    disp = 1
    for name, typ, length, dec, fflags in fields:
        d = bytearray(fs)
        if dbase7:
            d[0:len(name)] = name
            d[32] = ord(typ); d[33] = length; d[34] = dec
        else:
            d[0:len(name)] = name
            d[11] = ord(typ)
            if version in (0x30, 0x31, 0x32):
                struct.pack_into('<I', d, 12, disp)
            d[16] = length; d[17] = dec; d[18] = fflags
        disp += length
        out += bytes(d)
    out += b'\r' + b'\0' * backlink
    for r in records:
        assert len(r) == reclen, (r, reclen)
        out += r
    return out + b'\x1a'


def f(name, typ, length, dec=0, flags=0):
    return (name, typ, length, dec, flags)


def write(target, name, data):
    d = os.path.join(HERE, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as fh:
        fh.write(data)


def main():
    # DBF tables of several formats.
    write('dbf_table', 'dbase3.dbf', table(0x03, [f(b'NAME', 'C', 8), f(b'QTY', 'N', 6, 2), f(b'BORN', 'D', 8), f(b'OK', 'L', 1)],
                                           [b' abc      12.50' + b'20240229' + b'T', b'*xyz      -1.25' + b'        ' + b'?']))
    write('dbf_table', 'foxpro.dbf', table(0xF5, [f(b'NAME', 'C', 4), f(b'AMT', 'F', 8, 3)], [b' abcd   1.500', b' e      -.125']))
    vfp_rec = (b' ' + struct.pack('<i', 7) + b'ab  \x02' + struct.pack('<ii', 2460311, 1000) + struct.pack('<q', 12345)
               + struct.pack('<d', 1.5) + b'\x01')
    write('dbf_table', 'vfp.dbf', table(0x30, [f(b'I', 'I', 4), f(b'V', 'V', 5, 0, 0x02), f(b'T', 'T', 8), f(b'Y', 'Y', 8),
                                               f(b'B', 'B', 8, 2), f(b'_NullFlags', '0', 1, 0, 0x05)], [vfp_rec], backlink=263))
    d7_rec = (b' ' + struct.pack('>I', 0x80000001) + struct.pack('>I', 0x80000001) + struct.pack('>Q', 0x42CC4D4C7B400000)
              + struct.pack('>Q', 0xBFF8000000000000))
    write('dbf_table', 'dbase7.dbf', table(0x04, [f(b'I', 'I', 4), f(b'A', '+', 4), f(b'TS', '@', 8), f(b'O', 'O', 8)], [d7_rec],
                                           dbase7=True))
    write('dbf_table', 'cyrillic.dbf', table(0x03, [f(b'C', 'C', 3)], [b' \xc0\xc1\xc2'], lang=0xC9))

    # Memo files: byte 0 kind, bytes 1-8 two block numbers, then the memo file.
    d3 = bytearray(512); struct.pack_into('<I', d3, 0, 3)
    d3 += b'first memo\x1a\x1a'.ljust(512, b'\0') + b'second\x1a'.ljust(512, b'\0')
    write('dbf_memo', 'dbase3', bytes([0]) + struct.pack('<II', 1, 2) + bytes(d3))
    iv = bytearray(512); iv[0] = 3; iv[16:22] = b'\0\0\x02\x01\x00\x02'
    iv += (b'\xff\xff\x08\x00' + struct.pack('<I', 13) + b'hello').ljust(512, b'\0')
    iv += (b'\xff\xff\x08\x00' + struct.pack('<I', 11) + b'bye').ljust(512, b'\0')
    write('dbf_memo', 'dbase4', bytes([1]) + struct.pack('<II', 1, 2) + bytes(iv))
    fox = bytearray(512); struct.pack_into('>I', fox, 0, 10); struct.pack_into('>H', fox, 6, 64)
    fox += (struct.pack('>II', 1, 8) + b'memo one').ljust(64, b'\0') + (struct.pack('>II', 0, 4) + b'\x00\x01\x02\x03').ljust(64, b'\0')
    write('dbf_memo', 'foxpro', bytes([2]) + struct.pack('<II', 8, 9) + bytes(fox))
    write('dbf_memo', 'vfp', bytes([3]) + struct.pack('<II', 8, 0) + bytes(fox))

    # INI and session files.
    write('ini_file', 'session.uld', b'[Load]\r\nConvertType=TableToTable\r\nSourceTable=orders\r\nDestFields=ID;NUMBER;;|NAME;VARCHAR2;;\r\n'
          b'ErrorsToAllow=0x10\r\n\r\n[SourceDB]\r\nDatabase="/data/dbf"\r\nDBFFormat=dfAuto\r\n; comment\r\n[TargetDB]\r\nUsername=scott\r\n')
    write('ini_file', 'plain.ini', b'[a]\nk=v\n k2 = \'quoted\' \n[b]\n=empty\nnokey\n[a]\nk=again\n')

    # tnsnames.ora texts and descriptors.
    write('tns_names', 'tnsnames.ora', b'# comment\nORCL =\n  (DESCRIPTION =\n    (ADDRESS_LIST =\n      (ADDRESS = (PROTOCOL = TCP)(HOST = 127.0.0.1)(PORT = 1521))\n'
          b'    )\n    (CONNECT_DATA = (SERVICE_NAME = ORCLPDB1))\n  )\n\nTEST, TEST2.WORLD = (DESCRIPTION=(ADDRESS=(PROTOCOL=TCPS)(HOST=localhost)(PORT=2484))'
          b'(CONNECT_DATA=(SID=XE))(SECURITY=(SSL_SERVER_CERT_DN="CN=x")))\n')
    write('tns_names', 'descriptor', b'(DESCRIPTION=(ADDRESS=(PROTOCOL=tcp)(HOST=::1)(PORT=1522))(CONNECT_DATA=(SERVICE_NAME=svc)(SERVER=dedicated)))')
    write('tns_names', 'easy', b'127.0.0.1:1521/ORCLPDB1')

    # Oracle payloads: operation bytes interleaved with values.
    write('ora_reader', 'mixed', bytes([3, 0xFE, 0x12, 0x34, 0x56, 0x78, 0x9A, 7, 5, 104, 101, 108, 108, 111, 8, 0, 0, 0, 3, 3, 97, 98, 99,
                                        9, 97, 98, 0, 7, 0xFE, 2, 104, 105, 0]))
    write('ora_reader', 'long-bytes', bytes([7, 0xFE]) + bytes([0x40]) + b'a' * 64 + bytes([0x10]) + b'b' * 16 + bytes([0]))
    return 0


if __name__ == '__main__':
    sys.exit(main())
