#!/usr/bin/python3
"""Single-tag index files for the DBF engine's tests, built from their
documented layouts (no Debian tool writes them): a dBase III table written
by Debian's python3-dbf, with NDX (dBase III) and NTX (Clipper) files over
its fields, their trees kept small per page so that they have several
levels.

    ndx_ntx_fixture.py make DIR [ROWS]

writes DIR/people.dbf (name C(10), amount N(8,2), born D, city C(12)) and
the index files below; for each index file F also F.expected: one line
"record number<TAB>key bytes in hexadecimal<TAB>key shown" per entry in key
order (text keys as written, NDX number keys as the number, NTX keys as
their text), the order this script sorts them in, independently of the
reader under test.

  people.ndx   NDX on NAME (blank-filled text)
  amount.ndx   NDX on AMOUNT (little-endian double)
  born.ndx     NDX on BORN (Julian day as a double)
  upper.ndx    NDX on UPPER(CITY) (an expression: listed nowhere)
  people.ntx   NTX on NAME
  amount.ntx   NTX on AMOUNT (Clipper's number text)
  born.ntx     NTX on BORN (YYYYMMDD)
  other.ntx    NTX on a field the table lacks (belongs to another table)
"""
import datetime
import os
import struct
import sys

import dbf

NDX_BLOCK = 512
NTX_PAGE = 1024


def rows(count):
    out = []
    cities = ['Oslo', 'Bergen', 'tromsØ', 'Åsane', 'Lima', 'Kyiv', 'Porto']
    for i in range(count):
        name = 'n%03d' % ((i * 37) % (count // 2 + 1))  # repeated names
        amount = ((i * 7919) % 20001 - 10000) / 100.0      # negatives too
        born = datetime.date(1960, 1, 1) + datetime.timedelta(days=(i * 101) % 20000)
        out.append((name, amount, born, cities[i % len(cities)]))
    return out


def julian(d):
    return float(d.toordinal() - datetime.date(1899, 12, 30).toordinal() + 2415019)


def ntx_number(value, length, decimals):
    s = '%*.*f' % (length, decimals, value)
    assert len(s) <= length
    s = list(s)
    i = 0
    while i < len(s) and s[i] == ' ':
        s[i] = '0'
        i += 1
    if i < len(s) and s[i] == '-':
        s[i] = '0'
        s = [chr(ord('0') - (ord(c) - ord('0')) - 4) if c.isdigit() else c for c in s]
    return ''.join(s)


# ---- NDX: B+ tree, interior keys are the highest key of their child ----

def write_ndx(path, expr, keylen, numeric, entries, per_node, unique=False):
    """entries: sorted (key bytes, recno)."""
    group = (keylen + 8 + 3) // 4 * 4
    blocks = [None]  # block 0: header

    def node_bytes(items, leaf):
        b = bytearray(NDX_BLOCK)
        count = len(items) if leaf else len(items) - 1
        struct.pack_into('<I', b, 0, count)
        for i, (child, recno, key) in enumerate(items):
            off = 4 + i * group
            struct.pack_into('<II', b, off, child, recno)
            if key is not None:
                b[off + 8:off + 8 + keylen] = key
        return bytes(b)

    # leaves
    level = []  # (block number, highest key)
    for start in range(0, max(len(entries), 1), per_node):
        chunk = entries[start:start + per_node]
        blocks.append(node_bytes([(0, r, k) for k, r in chunk], True))
        level.append((len(blocks) - 1, chunk[-1][0] if chunk else b' ' * keylen))
    while len(level) > 1:
        upper = []
        for start in range(0, len(level), per_node + 1):
            chunk = level[start:start + per_node + 1]
            if len(chunk) == 1:
                upper.append(chunk[0])
                continue
            items = [(blk, 0, key) for blk, key in chunk[:-1]] + [(chunk[-1][0], 0, None)]
            blocks.append(node_bytes(items, False))
            upper.append((len(blocks) - 1, chunk[-1][1]))
        level = upper
    root = level[0][0]
    h = bytearray(NDX_BLOCK)
    struct.pack_into('<II', h, 0, root, len(blocks))
    struct.pack_into('<HHHH', h, 12, keylen, per_node, 1 if numeric else 0, group)
    h[23] = 1 if unique else 0
    e = expr.encode('ascii')
    h[24:24 + len(e)] = e
    blocks[0] = bytes(h)
    with open(path, 'wb') as f:
        for b in blocks:
            f.write(b)


# ---- NTX: classic B-tree, interior entries are records of their own ----

def write_ntx(path, expr, keylen, decimals, entries, max_item, for_expr=''):
    item = keylen + 8
    pages = [None]  # page 0: header

    def build(items):
        """Returns the page number of a subtree holding the sorted items."""
        if len(items) <= max_item:
            kids = [0] * (len(items) + 1)
            seps = items
        else:
            c = min(max_item + 1, (len(items) + 1) // 2)
            n = len(items) - (c - 1)  # items below the separators
            sizes = [n // c + (1 if i < n % c else 0) for i in range(c)]
            seps, kids, pos = [], [], 0
            for i in range(c):
                kids.append(build(items[pos:pos + sizes[i]]) if sizes[i] else None)
                pos += sizes[i]
                if i < c - 1:
                    seps.append(items[pos])
                    pos += 1
            assert all(k is not None for k in kids)
        b = bytearray(NTX_PAGE)
        struct.pack_into('<H', b, 0, len(seps))
        base = 2 + 2 * (max_item + 1)
        for i in range(max_item + 1):
            struct.pack_into('<H', b, 2 + 2 * i, base + i * item)
        for i in range(len(seps) + 1):
            off = base + i * item
            child = kids[i] * NTX_PAGE if kids[i] else 0
            struct.pack_into('<I', b, off, child)
            if i < len(seps):
                key, recno = seps[i]
                struct.pack_into('<I', b, off + 4, recno)
                b[off + 8:off + 8 + keylen] = key
        pages.append(bytes(b))
        return len(pages) - 1

    root = build(entries)
    h = bytearray(NTX_PAGE)
    struct.pack_into('<HHIIHHHHH', h, 0, 6, 1, root * NTX_PAGE, len(pages) * NTX_PAGE, item, keylen, decimals,
                     max_item, max_item // 2)
    e = expr.encode('ascii')
    h[22:22 + len(e)] = e
    fe = for_expr.encode('ascii')
    h[282:282 + len(fe)] = fe
    pages[0] = bytes(h)
    with open(path, 'wb') as f:
        for p in pages:
            f.write(p)


def expected(path, entries, show):
    with open(path + '.expected', 'w', encoding='utf-8') as f:
        for key, recno in entries:
            f.write('%d\t%s\t%s\n' % (recno, key.hex().upper(), show(key)))


def make(folder, count):
    data = rows(count)
    t = dbf.Table(os.path.join(folder, 'people.dbf'), 'name C(10); amount N(8,2); born D; city C(12)',
                  dbf_type='db3', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for r in data:
        t.append(r)
    t.close()
    enc = 'cp1252'
    recs = list(enumerate(data, start=1))

    def srt(pairs, sortkey=None):
        return sorted(pairs, key=lambda p: (sortkey(p[0]) if sortkey else p[0], p[1]))

    name_keys = srt([(r[0].ljust(10).encode(enc), n) for n, r in recs])
    write_ndx(os.path.join(folder, 'people.ndx'), 'name', 10, False, name_keys, 4)
    expected(os.path.join(folder, 'people.ndx'), name_keys, lambda k: k.decode(enc))

    amount_keys = srt([(struct.pack('<d', r[1]), n) for n, r in recs], lambda k: struct.unpack('<d', k)[0])
    write_ndx(os.path.join(folder, 'amount.ndx'), 'AMOUNT', 8, True, amount_keys, 5)
    expected(os.path.join(folder, 'amount.ndx'), amount_keys, lambda k: repr(struct.unpack('<d', k)[0]))

    born_keys = srt([(struct.pack('<d', julian(r[2])), n) for n, r in recs], lambda k: struct.unpack('<d', k)[0])
    write_ndx(os.path.join(folder, 'born.ndx'), 'born', 8, True, born_keys, 6)
    expected(os.path.join(folder, 'born.ndx'), born_keys, lambda k: repr(struct.unpack('<d', k)[0]))

    upper_keys = srt([(r[3].upper().ljust(12).encode(enc), n) for n, r in recs])
    write_ndx(os.path.join(folder, 'upper.ndx'), 'UPPER(CITY)', 12, False, upper_keys, 7)
    expected(os.path.join(folder, 'upper.ndx'), upper_keys, lambda k: k.decode(enc))

    name_keys = srt([(r[0].ljust(10).encode(enc), n) for n, r in recs])
    write_ntx(os.path.join(folder, 'people.ntx'), 'NAME', 10, 0, name_keys, 3)
    expected(os.path.join(folder, 'people.ntx'), name_keys, lambda k: k.decode(enc))

    amount_keys = srt([(ntx_number(r[1], 8, 2).encode('ascii'), n) for n, r in recs])
    write_ntx(os.path.join(folder, 'amount.ntx'), 'amount', 8, 2, amount_keys, 4)
    expected(os.path.join(folder, 'amount.ntx'), amount_keys, lambda k: k.decode('ascii'))

    born_keys = srt([(r[2].strftime('%Y%m%d').encode('ascii'), n) for n, r in recs])
    write_ntx(os.path.join(folder, 'born.ntx'), 'BORN', 8, 0, born_keys, 5)
    expected(os.path.join(folder, 'born.ntx'), born_keys, lambda k: k.decode('ascii'))

    write_ntx(os.path.join(folder, 'other.ntx'), 'ZIPCODE', 5, 0, [], 5)


if __name__ == '__main__':
    if len(sys.argv) >= 3 and sys.argv[1] == 'make':
        make(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 200)
    else:
        sys.exit(__doc__)
