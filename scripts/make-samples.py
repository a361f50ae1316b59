#!/usr/bin/python3
"""Writes the demo's DBF folder with Debian's python3-dbf.

    make-samples.py [DIR]     (default: samples/dbf next to this script's
                               parent folder)

Every run writes the same bytes: rows come from fixed formulas, and the
"last update" date of each table header is set to LAST_UPDATE after
python3-dbf has closed the file. The committed samples/dbf is this
script's output; tests/dbf/SampleFolderTest.cpp checks that it still is.

Tables (file name: format, code page, what it shows):
    customers   dBase III + .dbt, cp1252: 300 rows, accented Latin names,
                negative decimals, an 18-digit number column, a blank date,
                one memo over 4 KB
    kontakty    FoxPro 2 + .fpt, cp1251: Cyrillic texts and a Cyrillic memo
                over 4 KB
    products    Visual FoxPro + .fpt, cp1252: nullable columns holding nulls
                (integer, currency, datetime, double too)
    orders      Clipper + .dbt, cp850: order lines with accented comments
    sales_2023, sales_2024
                dBase III, cp437: the same structure, for loading similar
                tables into one
python3-dbf cannot write dBase IV tables, so there is none. It numbers the
null bits of a Visual FoxPro table by field position, where Visual FoxPro
numbers only the nullable fields; the two agree only when every field is
nullable, so every field of products is.
"""
import datetime
import decimal
import os
import struct
import sys

import dbf

LAST_UPDATE = (2024, 6, 30)

FIRST = ['Zoë', 'François', 'José', 'Åsa', 'Jürgen', 'Inès', 'Łukasz', 'Núria', 'Bjørn', 'Chloé',
         'Ana', 'Sørina', 'Renée', 'Håkon', 'Müge', 'Noël']
LAST = ['Müller', 'Lefèvre', 'Núñez', 'Øberg', 'Schröder', 'Pérez', 'Gonçalves', 'Dvořák',
        'Ångström', 'Brontë', 'Smith', 'Öztürk', 'Çelik', 'Fernández', 'Jäger', 'Élise']
# Code page 1252 has no "ł" or "ř": those names are written with plain letters.
CP1252_FIX = {'Ł': 'L', 'ř': 'r'}
CITIES = ['Zürich', 'Köln', 'São Paulo', 'Málaga', 'Besançon', 'Göteborg', 'Reykjavík', 'Århus',
          'Liège', 'Kraków', 'Genève', 'Düsseldorf']

LONG_MEMO_LATIN = ''.join('Ligne %03d: crème brûlée, smørrebrød, jalapeño, façade. ' % i for i in range(90))
LONG_MEMO_CYRILLIC = ''.join('Строка %03d: съешь же ещё этих мягких французских булок. ' % i for i in range(80))


def latin(text):
    return ''.join(CP1252_FIX.get(c, c) for c in text)


def customers():
    rows = []
    for i in range(1, 301):
        name = latin('%s %s' % (FIRST[i % len(FIRST)], LAST[(i * 7) % len(LAST)]))
        city = CITIES[(i * 5) % len(CITIES)]
        # cents from a fixed formula; every third balance is negative
        balance = decimal.Decimal((i * 7919) % 1000000) / 100
        if i % 3 == 0:
            balance = -balance
        big = (i * 104729) % 1000000007
        joined = datetime.date(1990, 1, 1) + datetime.timedelta(days=(i * 97) % 12000)
        if i == 13:
            joined = None
        active = i % 4 != 0
        notes = ''
        if i % 10 == 1:
            notes = 'Client n° %d, ville: %s' % (i, city)
        if i == 7:
            notes = LONG_MEMO_LATIN
        rows.append((i, name, city, balance, big, joined, active, notes))
    return rows


# Exact texts python3-dbf cannot write (it goes through float): record
# number (0-based), field, text.
CUSTOMER_WIDE = [(0, 'BIGVALUE', '123456789012345678'), (1, 'BIGVALUE', '-99999999999999999'),
                 (2, 'BIGVALUE', '999999999999999999')]

KONTAKTY = [
    (1, 'Иванов Иван Иванович', 'Москва', decimal.Decimal('1500.50'), datetime.date(2021, 3, 14), True,
     'Постоянный клиент.'),
    (2, 'Петрова Анна Сергеевна', 'Санкт-Петербург', decimal.Decimal('-250.00'), datetime.date(2019, 11, 2),
     False, ''),
    (3, 'Сидоров Пётр', 'Новосибирск', decimal.Decimal('0.01'), datetime.date(2024, 2, 29), True,
     LONG_MEMO_CYRILLIC),
    (4, 'Ёлкина Юлия', 'Екатеринбург', decimal.Decimal('99999.99'), datetime.date(2000, 1, 1), True,
     'Звонить после 18:00, «важно».'),
    (5, 'Щукин Эдуард', 'Владивосток', decimal.Decimal('-0.50'), datetime.date(1987, 6, 30), False,
     'Адрес: ул. Ленина, д. 1'),
    (6, 'Жукова Ксения', 'Казань', decimal.Decimal('12345.67'), datetime.date(2010, 10, 10), True, ''),
]

N = dbf.Null
PRODUCTS = [
    (1, 'P-001', 'Café crème', decimal.Decimal('4.50'), 120, datetime.date(2023, 1, 15),
     datetime.datetime(2023, 1, 15, 8, 30, 0), decimal.Decimal('4.5000'), 0.25, False, 'Arabica, torréfié.'),
    (2, 'P-002', N, N, N, N, N, N, N, N, N),
    (3, 'P-003', 'Thé vert', decimal.Decimal('-1.25'), 0, datetime.date(2022, 12, 31),
     datetime.datetime(2022, 12, 31, 23, 59, 59), decimal.Decimal('-1.2500'), -3.5, True, N),
    (4, 'P-004', 'Crêpe sucrée', N, 35, N, N, decimal.Decimal('12.3456'), N, N, 'Sans gluten.'),
    (5, 'P-005', 'Bière blonde', decimal.Decimal('2.99'), -4, datetime.date(2024, 2, 29),
     datetime.datetime(2024, 2, 29, 12, 0, 0), decimal.Decimal('0.0001'), 1e10, False, ''),
]

ORDER_COMMENTS = ['Livré à Genève', 'Paiement reçu', 'Commande annulée? Non', 'Façturé', 'Reçu partiel',
                  'À vérifier', 'Größe XL', 'Año nuevo']


def orders():
    rows = []
    for i in range(1, 41):
        amount = decimal.Decimal((i * 4567) % 100000) / 100
        if i % 9 == 0:
            amount = -amount
        rows.append((1000 + i, (i * 11) % 300 + 1, datetime.date(2023, 1, 1) + datetime.timedelta(days=i * 8),
                     amount, i % 2 == 0, ORDER_COMMENTS[i % len(ORDER_COMMENTS)],
                     'Remarque %d: délai de livraison %d jours.' % (i, i % 15) if i % 5 == 0 else ''))
    return rows


REGIONS = ['Nord', 'Süd', 'Rhône-Alpes', 'Côte', 'Baleares']
ITEMS = ['Café', 'Crème', 'Thé', 'Jalapeño', 'Müsli', 'Entrée']


def sales(year, count):
    rows = []
    for i in range(1, count + 1):
        rows.append(('%d-%04d' % (year, i), REGIONS[(i + year) % len(REGIONS)], ITEMS[(i * 3) % len(ITEMS)],
                     (i * 13) % 50 - 5, decimal.Decimal((i * 733 + year) % 50000) / 100,
                     datetime.date(year, 1, 1) + datetime.timedelta(days=(i * 17) % 365)))
    return rows


def write(folder, name, spec, typ, codepage, rows):
    path = os.path.join(folder, name + '.dbf')
    t = dbf.Table(path, spec, dbf_type=typ, codepage=codepage)
    t.open(dbf.READ_WRITE)
    for r in rows:
        t.append(r)
    t.close()
    return path


def field_offsets(path):
    with open(path, 'rb') as f:
        head = f.read(32)
        header_len, rec_len = struct.unpack('<HH', head[8:12])
        fields = {}
        offset = 1
        while True:
            d = f.read(32)
            if not d or d[0] == 0x0D:
                break
            name = d[:11].split(b'\0')[0].decode('ascii')
            fields[name] = (offset, d[16])
            offset += d[16]
    return header_len, rec_len, fields


def patch_field(path, recno, field, text):
    header_len, rec_len, fields = field_offsets(path)
    offset, length = fields[field]
    raw = text.rjust(length).encode('ascii')
    assert len(raw) == length, (field, text)
    with open(path, 'r+b') as f:
        f.seek(header_len + recno * rec_len + offset)
        f.write(raw)


def set_last_update(path):
    y, m, d = LAST_UPDATE
    with open(path, 'r+b') as f:
        f.seek(1)
        f.write(bytes([y - 1900, m, d]))


def make(folder):
    os.makedirs(folder, exist_ok=True)
    for entry in os.listdir(folder):
        if entry.lower().endswith(('.dbf', '.dbt', '.fpt')):
            os.remove(os.path.join(folder, entry))
    tables = []

    path = write(folder, 'customers',
                 'CUST_ID N(6,0); NAME C(30); CITY C(25); BALANCE N(12,2); BIGVALUE N(18,0); '
                 'JOINED D; ACTIVE L; NOTES M', 'db3', 'cp1252', customers())
    for recno, field, text in CUSTOMER_WIDE:
        patch_field(path, recno, field, text)
    tables.append(path)

    tables.append(write(folder, 'kontakty',
                        'ID N(4,0); FIO C(40); GOROD C(20); SUMMA N(10,2); DATA D; AKTIV L; PRIM M',
                        'fp', 'cp1251', KONTAKTY))

    tables.append(write(folder, 'products',
                        'ID I null; CODE C(10) null; TITLE C(30) null; PRICE N(10,2) null; STOCK I null; ADDED D null; '
                        'UPDATED T null; COST Y null; RATIO B null; DISCONT L null; DESCR M null',
                        'vfp', 'cp1252', PRODUCTS))

    tables.append(write(folder, 'orders',
                        'ORDER_NO N(8,0); CUST_ID N(6,0); ORDERED D; AMOUNT N(12,2); PAID L; '
                        'ORD_NOTE C(40); REMARK M', 'clp', 'cp850', orders()))

    sales_spec = 'SALE_ID C(10); REGION C(20); PRODUCT C(20); QTY N(6,0); AMOUNT N(12,2); SOLD D'
    tables.append(write(folder, 'sales_2023', sales_spec, 'db3', 'cp437', sales(2023, 40)))
    tables.append(write(folder, 'sales_2024', sales_spec, 'db3', 'cp437', sales(2024, 25)))

    for path in tables:
        set_last_update(path)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(here), 'samples', 'dbf')
    make(folder)


if __name__ == '__main__':
    main(sys.argv)
