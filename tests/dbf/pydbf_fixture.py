#!/usr/bin/python3
"""Independent writer and reader for the DBF engine's tests (Debian's
python3-dbf writes, python3-dbfread and python3-dbf read).

    pydbf_fixture.py make DIR    tables db3/clp/fp/vfp (cp1251) with known rows
    pydbf_fixture.py empty DIR   the same tables without rows
    pydbf_fixture.py dump FILE   one JSON object per record, read by dbfread;
                                 python3-dbf must read the same values
    pydbf_fixture.py dbfread FILE ENCODING
                                 one JSON object per record as dbfread reads
                                 it (deleted ones too, in file order)
    pydbf_fixture.py pydbf FILE  one JSON object per record as python3-dbf
                                 reads it (null: None, deleted ones too)

Besides db3/clp/fp/vfp, make and empty write vfpnull (every nullable
Visual FoxPro type) and vfpai (an autoincrement I field: python3-dbf cannot
make one, so its descriptor is patched: flags 0x0C, next 100, step 10).
"""
import datetime
import decimal
import json
import os
import struct
import sys

import dbf
import dbfread

TYPES = ['db3', 'clp', 'fp', 'vfp']
SPEC = 'name C(20); amount N(19,2); born D; ok L; notes M'
VFP_SPEC = '; cnt I; price Y; stamp T; dbl B; opt N(5,0) null'
LONG_MEMO = ''.join('строка %04d; ' % i for i in range(150))


def rows(typ):
    r = [
        ['Привет мир', 1234567890123.45, datetime.date(2024, 2, 29), True, 'Мемо текст ёЁ'],
        ['second', -0.5, datetime.date(1999, 12, 31), False, LONG_MEMO],
        ['deleted row', 7, datetime.date(2000, 1, 1), True, 'gone'],
    ]
    if typ == 'vfp':
        r[0] += [42, decimal.Decimal('12.5'), datetime.datetime(2024, 1, 2, 3, 4, 5), 1.25, None]
        r[1] += [-7, decimal.Decimal('-0.0001'), datetime.datetime(1999, 12, 31, 23, 59, 59), -2.5, 99]
        r[2] += [0, decimal.Decimal('0'), datetime.datetime(2000, 1, 1), 0.0, 1]
    return r


NULL_SPEC = ('id I null; name C(10) null; d D null; l L null; m M null; n N(8,2) null; '
             't T null; y Y null; b B null')


def make(folder, with_rows):
    for typ in TYPES:
        spec = SPEC + (VFP_SPEC if typ == 'vfp' else '')
        t = dbf.Table(os.path.join(folder, typ + '.dbf'), spec, dbf_type=typ, codepage='cp1251')
        t.open(dbf.READ_WRITE)
        if with_rows:
            for r in rows(typ):
                t.append(tuple(r))
            dbf.delete(t[2])
            # A memo rewritten by python3-dbf: the reference moves to a new block.
            with t[1] as rec:
                rec.notes = LONG_MEMO + ' (изменено)'
        t.close()

    t = dbf.Table(os.path.join(folder, 'vfpnull.dbf'), NULL_SPEC, dbf_type='vfp', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    if with_rows:
        t.append(tuple([dbf.Null] * 9))
        t.append((7, 'zürich', datetime.date(2001, 2, 3), False, 'mémo', decimal.Decimal('-12.34'),
                  datetime.datetime(2001, 2, 3, 4, 5, 6), decimal.Decimal('5.0001'), 0.5))
    t.close()

    path = os.path.join(folder, 'vfpai.dbf')
    t = dbf.Table(path, 'id I; name C(10)', dbf_type='vfp', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    t.close()
    b = bytearray(open(path, 'rb').read())
    b[32 + 18] |= 0x0C
    b[32 + 19:32 + 23] = struct.pack('<i', 100)
    b[32 + 23] = 10
    open(path, 'wb').write(b)


class LenientParser(dbfread.FieldParser):
    """Numbers the sample files hold damaged ("." alone) come out marked."""

    def parseN(self, field, data):
        try:
            return super().parseN(field, data)
        except ValueError:
            return {'invalid': data.hex()}


def dbfread_all(path, encoding):
    # Bytes the code page leaves undefined (0x8D soft returns in old memos)
    # are replaced: the checks compare what the engine wrote, which is ASCII.
    table = dbfread.DBF(path, encoding=encoding, char_decode_errors='replace', parserclass=LenientParser)
    live = iter(table.records)
    deleted = iter(table.deleted)
    # dbfread keeps live and deleted records apart; the file order comes back
    # from the deletion flags.
    with open(path, 'rb') as f:
        head = f.read(12)
        count, header_len, rec_len = struct.unpack('<IHH', head[4:12])
        for n in range(count):
            f.seek(header_len + n * rec_len)
            flag = f.read(1)
            r = next(deleted) if flag == b'*' else next(live)
            d = {k: plain(v) for k, v in r.items()}
            d['_deleted'] = flag == b'*'
            print(json.dumps(d, ensure_ascii=False))


def pydbf(path):
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    for r in t:
        d = {}
        for f in t.field_names:
            v = r[f]
            d[f.upper()] = None if v is dbf.Null else plain(v)
        d['_deleted'] = bool(dbf.is_deleted(r))
        print(json.dumps(d, ensure_ascii=False))
    t.close()


def plain(v):
    if isinstance(v, (datetime.datetime, datetime.date)):
        return v.isoformat()
    if isinstance(v, decimal.Decimal):
        return str(v)
    if isinstance(v, bytes):
        return v.hex()
    if isinstance(v, str):
        return v.rstrip()
    return v


def dump(path):
    table = dbfread.DBF(path, load=True, char_decode_errors='strict')
    recs = []
    for deleted, source in ((False, table.records), (True, table.deleted)):
        for r in source:
            d = {k: plain(v) for k, v in r.items()}
            d['_deleted'] = deleted
            recs.append(d)
    # python3-dbf must agree on the live records.
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    live = [r for r in t if not dbf.is_deleted(r)]
    check = []
    for r in live:
        check.append({f.upper(): plain(r[f]) for f in t.field_names})
    t.close()
    dr = [{k.upper(): v for k, v in r.items() if k != '_deleted'} for r in recs if not r['_deleted']]
    for a, b in zip(dr, check):
        for k, v in a.items():
            if k == '_NULLFLAGS':
                continue
            w = b.get(k)
            try:
                if v not in ('', None) and w not in ('', None) and decimal.Decimal(str(v)) == decimal.Decimal(str(w)):
                    continue
            except decimal.InvalidOperation:
                pass
            if isinstance(v, float) or isinstance(w, float):
                same = v is not None and w is not None and abs(float(v) - float(w)) < 1e-9
            elif v in ('', None) and w in ('', None):
                same = True
            else:
                same = str(v) == str(w)
            if not same:
                print(json.dumps({'_disagree': k, 'dbfread': v, 'dbf': w}, ensure_ascii=False))
    if len(dr) != len(check):
        print(json.dumps({'_disagree': 'count', 'dbfread': len(dr), 'dbf': len(check)}))
    for d in recs:
        print(json.dumps(d, ensure_ascii=False))


if __name__ == '__main__':
    if sys.argv[1] == 'make':
        make(sys.argv[2], True)
    elif sys.argv[1] == 'empty':
        make(sys.argv[2], False)
    elif sys.argv[1] == 'dbfread':
        dbfread_all(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'pydbf':
        pydbf(sys.argv[2])
    else:
        dump(sys.argv[2])
