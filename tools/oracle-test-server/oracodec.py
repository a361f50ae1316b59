"""Wire-level value codecs of the test server: TTC integers and byte strings,
Oracle NUMBER, DATE and TIMESTAMP encodings.

Invariants: every encoder here produces the exact byte form the thin drivers
produce for the same value; decoders accept every form those drivers send.
Canonical in-database forms: numbers are int or decimal.Decimal, dates are
text 'YYYY-MM-DD HH24:MI:SS', timestamps add '.fffffffff' (9 digits) and
timestamps with zone add ' +hh:mm'.
"""

import decimal
import struct

D = decimal.Decimal
_CTX = decimal.Context(prec=60)


# --- TTC integers and strings ---------------------------------------------

def ub(value):
    """Compressed unsigned integer."""
    if value == 0:
        return b"\x00"
    raw = value.to_bytes((value.bit_length() + 7) // 8, "big")
    return bytes([len(raw)]) + raw


def sb(value):
    if value >= 0:
        return ub(value)
    raw = (-value).to_bytes(((-value).bit_length() + 7) // 8, "big")
    return bytes([len(raw) | 0x80]) + raw


def bytes_wl(data):
    """Length-prefixed bytes; None and b'' both mean NULL."""
    if data is None or len(data) == 0:
        return b"\x00"
    if len(data) <= 252:
        return bytes([len(data)]) + data
    out = [b"\xfe"]
    for pos in range(0, len(data), 32767):
        chunk = data[pos:pos + 32767]
        out.append(ub(len(chunk)))
        out.append(chunk)
    out.append(b"\x00")
    return b"".join(out)


def str_wl(text):
    return bytes_wl(None if text is None else text.encode("utf-8"))


# --- NUMBER ---------------------------------------------------------------

def to_decimal(value):
    if isinstance(value, D):
        return value
    if isinstance(value, int):
        return D(value)
    if isinstance(value, float):
        return D(repr(value))
    return D(str(value))


def encode_number(value):
    d = to_decimal(value)
    if d.is_zero():
        return b"\x80"
    sign, digits, exp = d.as_tuple()
    digits = "".join(map(str, digits))
    # split into integer and fraction digit strings
    if exp >= 0:
        int_part, frac_part = digits + "0" * exp, ""
    else:
        if len(digits) > -exp:
            int_part, frac_part = digits[:exp], digits[exp:]
        else:
            int_part, frac_part = "", "0" * (-exp - len(digits)) + digits
    int_part = int_part.lstrip("0")
    if len(int_part) % 2:
        int_part = "0" + int_part
    if len(frac_part) % 2:
        frac_part += "0"
    pairs_int = [int(int_part[i:i + 2]) for i in range(0, len(int_part), 2)]
    pairs_frac = [int(frac_part[i:i + 2]) for i in range(0, len(frac_part), 2)]
    if pairs_int:
        e = len(pairs_int) - 1
        pairs = pairs_int + pairs_frac
    else:
        lead = 0
        while lead < len(pairs_frac) and pairs_frac[lead] == 0:
            lead += 1
        e = -lead - 1
        pairs = pairs_frac[lead:]
    while pairs and pairs[-1] == 0:
        pairs.pop()
    if len(pairs) > 20:
        # round to 20 base-100 digits
        keep = pairs[:20]
        if pairs[20] >= 50:
            i = 19
            keep[i] += 1
            while i > 0 and keep[i] == 100:
                keep[i] = 0
                i -= 1
                keep[i] += 1
            if keep[0] == 100:
                keep = [1] + [0] * 19
                e += 1
        pairs = keep
        while pairs and pairs[-1] == 0:
            pairs.pop()
    if not sign:
        return bytes([0xC1 + e] + [p + 1 for p in pairs])
    out = [(~(0xC1 + e)) & 0xFF] + [101 - p for p in pairs]
    if len(pairs) < 20:
        out.append(102)
    return bytes(out)


def decode_number(data):
    if data == b"\x80" or not data:
        return 0
    b0 = data[0]
    if b0 & 0x80:
        e = b0 - 0xC1
        pairs = [x - 1 for x in data[1:]]
        negative = False
    else:
        e = ((~b0) & 0xFF) - 0xC1
        body = data[1:]
        if body and body[-1] == 102:
            body = body[:-1]
        pairs = [101 - x for x in body]
        negative = True
    text = "".join("%02d" % p for p in pairs) or "0"
    value = D(int(text)).scaleb(2 * (e - len(pairs) + 1), _CTX)
    if negative:
        value = -value
    return normalize_number(value)


def normalize_number(d):
    """int when integral, else a normalised Decimal."""
    if d == d.to_integral_value():
        return int(d)
    return d.normalize(_CTX)


def number_text(value):
    """Oracle's TO_CHAR of a number without format."""
    if isinstance(value, int):
        return str(value)
    d = to_decimal(value)
    if d == d.to_integral_value():
        return str(int(d))
    text = format(d.normalize(_CTX), "f")
    if text.startswith("0."):
        text = text[1:]
    elif text.startswith("-0."):
        text = "-" + text[2:]
    return text


# --- DATE / TIMESTAMP -----------------------------------------------------

def parse_canonical(text):
    """(y, mo, d, h, mi, s, ns, tz_minutes or None) from a canonical text."""
    tz = None
    body = text
    if len(text) > 20 and text[-6] in "+-" and text[-7] == " ":
        sign = -1 if text[-6] == "-" else 1
        tz = sign * (int(text[-5:-3]) * 60 + int(text[-2:]))
        body = text[:-7]
    y, mo, d = int(body[0:4]), int(body[5:7]), int(body[8:10])
    h = mi = s = ns = 0
    if len(body) >= 19:
        h, mi, s = int(body[11:13]), int(body[14:16]), int(body[17:19])
    if len(body) > 20 and body[19] == ".":
        ns = int((body[20:] + "000000000")[:9])
    return y, mo, d, h, mi, s, ns, tz


def canonical(y, mo, d, h=0, mi=0, s=0, ns=None, tz=None):
    text = "%04d-%02d-%02d %02d:%02d:%02d" % (y, mo, d, h, mi, s)
    if ns is not None:
        text += ".%09d" % ns
    if tz is not None:
        sign = "-" if tz < 0 else "+"
        text += " %s%02d:%02d" % (sign, abs(tz) // 60, abs(tz) % 60)
    return text


def encode_date(text, kind=12):
    y, mo, d, h, mi, s, ns, tz = parse_canonical(text)
    if kind == 181 and tz:
        # stored in UTC on the wire
        import datetime
        dt = datetime.datetime(y, mo, d, h, mi, s) - datetime.timedelta(minutes=tz)
        y, mo, d, h, mi, s = dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second
    out = bytes([y // 100 + 100, y % 100 + 100, mo, d, h + 1, mi + 1, s + 1])
    if kind == 12:
        return out
    out += struct.pack(">I", ns)
    if kind == 181:
        tz = tz or 0
        out += bytes([tz // 60 + 20 if tz >= 0 else 20 - (abs(tz) // 60),
                      (abs(tz) % 60) * (1 if tz >= 0 else -1) + 60])
    return out


def decode_date(data, kind=12):
    y = (data[0] - 100) * 100 + data[1] - 100
    mo, d = data[2], data[3]
    h, mi, s = data[4] - 1, data[5] - 1, data[6] - 1
    ns = struct.unpack(">I", data[7:11])[0] if len(data) >= 11 else 0
    if kind == 12:
        return canonical(y, mo, d, h, mi, s)
    if len(data) >= 13:
        tzh, tzm = data[11] - 20, data[12] - 60
        tz = tzh * 60 + tzm
        import datetime
        dt = datetime.datetime(y, mo, d, h, mi, s) + datetime.timedelta(minutes=tz)
        return canonical(dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second, ns, tz)
    return canonical(y, mo, d, h, mi, s, ns)


def encode_binary_double(value):
    raw = bytearray(struct.pack(">d", float(value)))
    if raw[0] & 0x80:
        raw = bytearray(b ^ 0xFF for b in raw)
    else:
        raw[0] |= 0x80
    return bytes(raw)


def decode_binary_double(data):
    raw = bytearray(data)
    if raw[0] & 0x80:
        raw[0] &= 0x7F
    else:
        raw = bytearray(b ^ 0xFF for b in raw)
    if len(raw) == 4:
        return struct.unpack(">f", bytes(raw))[0]
    return struct.unpack(">d", bytes(raw))[0]
