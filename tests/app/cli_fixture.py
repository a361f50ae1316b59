#!/usr/bin/python3
"""DBF tables for the command-line runs, written by Debian's python3-dbf.

    cli_fixture.py make DIR ROWS

orders (dBase III, cp1252): id, name, amount, born, ok, notes; ROWS rows,
  every 100th with a 5,000-character memo.
orders2 (FoxPro, cp1252): the same columns, ids 900001 to 900005.
messy (dBase III): texts meant for NUMBER and DATE columns; three good rows
  and four that a strict target refuses (too long, bad number, bad date,
  duplicate key).
texts (FoxPro, cp1252): id, body M; memos with line breaks, quotes and
  ampersands, one longer than a text literal may be (TEXTS below).
"""
import datetime
import os
import sys

import dbf

SPEC = 'id N(6,0); name C(20); amount N(12,2); born D; ok L; notes M'


def order(i):
    name = ('café %05d' if i % 7 == 0 else 'name %05d') % i
    notes = ('long note %d ' % i) * 400 if i % 100 == 0 else 'note %d' % i
    return (i, name, i * 1.25 - 100, datetime.date(2000, 1, 1) + datetime.timedelta(days=i), i % 2 == 0, notes)


MESSY = [
    (1, 'ok one', '10.50', '2024-01-31'),
    (2, 'far too long a name here', '1', '2024-01-01'),
    (3, 'bad amount', '12x', '2024-01-01'),
    (4, 'bad date', '3', '2024-02-30'),
    (1, 'dup id', '4', '2024-01-01'),
    (5, 'ok two', '-7.25', '1999-12-31'),
    (6, 'no date', '', ''),
]

TEXTS = [
    (1, "line one\r\nline 'two' & x'&y\n\tend"),
    (2, 'trailing break\r\n'),
    (3, "\r\n\r\n''&&amp;"),
    (4, ('éa' * 3000 + '\r\n') * 2),
]


def make(folder, count):
    t = dbf.Table(os.path.join(folder, 'orders.dbf'), SPEC, dbf_type='db3', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for i in range(1, count + 1):
        t.append(order(i))
    t.close()
    t = dbf.Table(os.path.join(folder, 'orders2.dbf'), SPEC, dbf_type='fp', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for i in range(900001, 900006):
        t.append(order(i))
    t.close()
    t = dbf.Table(os.path.join(folder, 'messy.dbf'), 'id N(4,0); name C(30); amount C(12); born C(10)',
                  dbf_type='db3', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for r in MESSY:
        t.append(r)
    t.close()
    t = dbf.Table(os.path.join(folder, 'texts.dbf'), 'id N(4,0); body M', dbf_type='fp', codepage='cp1252')
    t.open(dbf.READ_WRITE)
    for r in TEXTS:
        t.append(r)
    t.close()


if __name__ == '__main__':
    if len(sys.argv) != 4 or sys.argv[1] != 'make':
        sys.exit(__doc__)
    make(sys.argv[2], int(sys.argv[3]))
