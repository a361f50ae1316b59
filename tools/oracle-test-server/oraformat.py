"""Oracle datetime and number format models for the test server:
TO_DATE / TO_TIMESTAMP / TO_TIMESTAMP_TZ parsing and TO_CHAR formatting.

Invariants: parsing follows Oracle's lenient rules (any punctuation in the
input matches any punctuation in the mask, numeric fields may be shorter
than their width, missing trailing fields take defaults) and raises the
Oracle error a 19c server raises for the same input; results are the
canonical texts of oracodec.
"""

import calendar
import datetime
import decimal

import oracodec as codec

MONTHS = ["JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE", "JULY", "AUGUST",
          "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"]
DAYS = ["MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"]

# longest first so that e.g. HH24 wins over HH
ELEMENTS = ["SYYYY", "YYYY", "RRRR", "HH24", "HH12", "MONTH", "A.M.", "P.M.", "SSSSS",
            "YYY", "MON", "DAY", "DDD", "TZH", "TZM", "TZR", "FF1", "FF2", "FF3", "FF4", "FF5",
            "FF6", "FF7", "FF8", "FF9", "YY", "RR", "MM", "DD", "DY", "HH", "MI", "SS", "FF",
            "AM", "PM", "FX", "FM", "Y", "D", "J", "Q", "X"]
PUNCT = set("-/,.;: ")


class FormatError(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def err(code):
    texts = {
        1821: "date format not recognized",
        1830: "date format picture ends before converting entire input string",
        1839: "date not valid for month specified",
        1840: "input value not long enough for date format",
        1841: "(full) year must be between -4713 and +9999, and not be 0",
        1843: "not a valid month",
        1847: "day of month must be between 1 and last day of month",
        1849: "hour must be between 1 and 12",
        1850: "hour must be between 0 and 23",
        1851: "minutes must be between 0 and 59",
        1852: "seconds must be between 0 and 59",
        1855: "AM/A.M. or PM/P.M. required",
        1858: "a non-numeric character was found where a numeric was expected",
        1861: "literal does not match format string",
        1874: "time zone hour must be between -15 and 15",
        1875: "time zone minute must be between -59 and 59",
        1722: "invalid number",
        1481: "invalid number format model",
    }
    return FormatError(code, texts[code])


def tokenize(fmt):
    out = []
    i = 0
    up = fmt.upper()
    while i < len(fmt):
        c = fmt[i]
        if c == '"':
            j = fmt.find('"', i + 1)
            if j < 0:
                raise err(1821)
            out.append(("lit", fmt[i + 1:j]))
            i = j + 1
            continue
        if c in PUNCT:
            out.append(("punct", c))
            i += 1
            continue
        for e in ELEMENTS:
            if up.startswith(e, i):
                out.append(("el", e))
                i += len(e)
                break
        else:
            if c == "T" or c.isspace():
                out.append(("lit", c))
                i += 1
                continue
            raise err(1821)
    return out


WIDTH = {"SYYYY": 4, "YYYY": 4, "RRRR": 4, "YYY": 3, "YY": 2, "RR": 2, "Y": 1, "MM": 2, "DD": 2,
         "DDD": 3, "HH": 2, "HH12": 2, "HH24": 2, "MI": 2, "SS": 2, "SSSSS": 5, "D": 1, "J": 7,
         "Q": 1}


def parse_datetime(text, fmt, kind="DATE", now=None):
    """Returns a canonical text for the value; kind is DATE, TIMESTAMP or
    TIMESTAMP WITH TIME ZONE."""
    now = now or datetime.datetime.now()
    toks = tokenize(fmt)
    y, mo, d, h, mi, s, ns = now.year, now.month, 1, 0, 0, 0, 0
    pm = None
    h12 = False
    tzh = tzm = None
    i = 0
    n = len(text)

    def skip_punct():
        nonlocal i
        while i < n and (text[i] in PUNCT or text[i].isspace()):
            i += 1

    def read_num(width, signed=False):
        nonlocal i
        start = i
        if signed and i < n and text[i] in "+-":
            i += 1
        while i < n and text[i].isdigit() and i - start < width + (1 if signed else 0):
            i += 1
        digits = text[start:i]
        if not digits or digits in "+-":
            raise err(1858)
        return int(digits)

    for kindtok, val in toks:
        if kindtok == "punct":
            # any run of punctuation or blanks matches
            if i < n and not (text[i] in PUNCT or text[i].isspace()) and val != " ":
                if text[i].isalnum():
                    raise err(1861)
            skip_punct()
            continue
        if i >= n:
            break
        if kindtok == "lit":
            if val.isspace():
                skip_punct()
                continue
            if text[i:i + len(val)].upper() == val.upper():
                i += len(val)
                continue
            raise err(1861)
        e = val
        if e in ("FX", "FM"):
            continue
        if e in ("YYYY", "SYYYY", "RRRR"):
            y = read_num(4, e == "SYYYY")
            if e == "RRRR" and y < 100:
                y = rr_year(y, now)
            if y == 0 or y < -4713 or y > 9999:
                raise err(1841)
        elif e == "YYY":
            y = now.year // 1000 * 1000 + read_num(3)
        elif e == "YY":
            y = now.year // 100 * 100 + read_num(2)
        elif e == "RR":
            start = i
            v = read_num(4)
            y = rr_year(v, now) if i - start <= 2 else v
        elif e == "Y":
            y = now.year // 10 * 10 + read_num(1)
        elif e == "MM":
            mo = read_num(2)
            if not 1 <= mo <= 12:
                raise err(1843)
        elif e in ("MON", "MONTH"):
            word = ""
            while i < n and text[i].isalpha():
                word += text[i]
                i += 1
            word = word.upper()
            found = None
            for k, name in enumerate(MONTHS):
                if word == name or (len(word) == 3 and word == name[:3]):
                    found = k + 1
            if found is None:
                raise err(1843)
            mo = found
        elif e == "DD":
            d = read_num(2)
            if not 1 <= d <= 31:
                raise err(1847)
        elif e in ("DY", "DAY"):
            while i < n and text[i].isalpha():
                i += 1
        elif e in ("HH", "HH12"):
            h = read_num(2)
            h12 = True
            if not 1 <= h <= 12:
                raise err(1849)
        elif e == "HH24":
            h = read_num(2)
            if not 0 <= h <= 23:
                raise err(1850)
        elif e == "MI":
            mi = read_num(2)
            if not 0 <= mi <= 59:
                raise err(1851)
        elif e == "SS":
            s = read_num(2)
            if not 0 <= s <= 59:
                raise err(1852)
        elif e == "SSSSS":
            v = read_num(5)
            h, mi, s = v // 3600, v // 60 % 60, v % 60
        elif e.startswith("FF"):
            width = int(e[2:]) if len(e) > 2 else 9
            start = i
            while i < n and text[i].isdigit() and i - start < width:
                i += 1
            digits = text[start:i]
            if not digits:
                raise err(1858)
            ns = int((digits + "000000000")[:9])
        elif e in ("AM", "PM", "A.M.", "P.M."):
            word = text[i:i + 4].upper()
            if word.startswith("A.M.") or word.startswith("P.M."):
                pm = word[0] == "P"
                i += 4
            elif word[:2] in ("AM", "PM"):
                pm = word[0] == "P"
                i += 2
            else:
                raise err(1855)
        elif e == "TZH":
            tzh = read_num(2, True)
            if not -15 <= tzh <= 15:
                raise err(1874)
        elif e == "TZM":
            tzm = read_num(2)
            if not 0 <= tzm <= 59:
                raise err(1875)
        elif e == "TZR":
            start = i
            while i < n and not text[i].isspace():
                i += 1
            region = text[start:i].upper()
            if region in ("UTC", "GMT", "Z"):
                tzh, tzm = 0, 0
            elif region[:1] in "+-" and ":" in region:
                a, b = region[1:].split(":", 1)
                tzh = int(a) * (-1 if region[0] == "-" else 1)
                tzm = int(b)
        elif e == "D" or e == "Q":
            read_num(1)
        elif e == "DDD":
            v = read_num(3)
            dt = datetime.date(y, 1, 1) + datetime.timedelta(days=v - 1)
            mo, d = dt.month, dt.day
        elif e == "J":
            v = read_num(7)
            dt = datetime.date.fromordinal(v - 1721425)
            y, mo, d = dt.year, dt.month, dt.day
        elif e == "X":
            if text[i] == ".":
                i += 1
    while i < n and text[i].isspace():
        i += 1
    if i < n:
        raise err(1830)
    if h12:
        if pm is None:
            pm = False
        h = h % 12 + (12 if pm else 0)
    elif pm is not None and h < 12 and pm:
        h += 12
    if d > calendar.monthrange(y, mo)[1]:
        raise err(1839)
    if kind == "DATE":
        return codec.canonical(y, mo, d, h, mi, s)
    if kind == "TIMESTAMP":
        return codec.canonical(y, mo, d, h, mi, s, ns)
    tz = None
    if tzh is not None or tzm is not None:
        tzh = tzh or 0
        tzm = tzm or 0
        tz = tzh * 60 + (tzm if tzh >= 0 and not (tzh == 0 and text.strip().find("-") >= 0 and False) else -tzm)
    if tz is None:
        tz = local_offset_minutes()
    return codec.canonical(y, mo, d, h, mi, s, ns, tz)


def local_offset_minutes():
    off = datetime.datetime.now().astimezone().utcoffset()
    return int(off.total_seconds() // 60)


def rr_year(v, now):
    cur = now.year % 100
    century = now.year // 100
    if v < 50:
        return (century + (1 if cur >= 50 else 0)) * 100 + v
    return (century - (1 if cur < 50 else 0)) * 100 + v


def format_datetime(value, fmt):
    y, mo, d, h, mi, s, ns, tz = codec.parse_canonical(value)
    out = []
    fm = False
    for kind, val in tokenize(fmt):
        if kind != "el":
            out.append(val)
            continue
        e = val

        def num(v, width):
            return str(v) if fm else str(v).zfill(width)
        if e == "FM":
            fm = not fm
        elif e == "FX":
            pass
        elif e in ("YYYY", "RRRR", "SYYYY"):
            out.append(num(y, 4))
        elif e == "YYY":
            out.append(num(y % 1000, 3))
        elif e in ("YY", "RR"):
            out.append(num(y % 100, 2))
        elif e == "Y":
            out.append(str(y % 10))
        elif e == "MM":
            out.append(num(mo, 2))
        elif e == "MON":
            out.append(MONTHS[mo - 1][:3])
        elif e == "MONTH":
            name = MONTHS[mo - 1]
            out.append(name if fm else name.ljust(9))
        elif e == "DD":
            out.append(num(d, 2))
        elif e == "DDD":
            out.append(num(datetime.date(y, mo, d).timetuple().tm_yday, 3))
        elif e == "DY":
            out.append(DAYS[datetime.date(y, mo, d).weekday()][:3])
        elif e == "DAY":
            name = DAYS[datetime.date(y, mo, d).weekday()]
            out.append(name if fm else name.ljust(9))
        elif e == "D":
            out.append(str((datetime.date(y, mo, d).weekday() + 1) % 7 + 1))
        elif e in ("HH", "HH12"):
            out.append(num((h % 12) or 12, 2))
        elif e == "HH24":
            out.append(num(h, 2))
        elif e == "MI":
            out.append(num(mi, 2))
        elif e == "SS":
            out.append(num(s, 2))
        elif e == "SSSSS":
            out.append(num(h * 3600 + mi * 60 + s, 5))
        elif e.startswith("FF"):
            width = int(e[2:]) if len(e) > 2 else 9
            out.append(("%09d" % ns)[:width])
        elif e in ("AM", "PM"):
            out.append("PM" if h >= 12 else "AM")
        elif e in ("A.M.", "P.M."):
            out.append("P.M." if h >= 12 else "A.M.")
        elif e == "TZH":
            t = tz or 0
            out.append(("-" if t < 0 else "+") + "%02d" % (abs(t) // 60))
        elif e == "TZM":
            out.append("%02d" % (abs(tz or 0) % 60))
        elif e == "TZR":
            t = tz or 0
            out.append(("-" if t < 0 else "+") + "%02d:%02d" % (abs(t) // 60, abs(t) % 60))
        elif e == "J":
            out.append(str(datetime.date(y, mo, d).toordinal() + 1721425))
        elif e == "Q":
            out.append(str((mo - 1) // 3 + 1))
        elif e == "X":
            out.append(".")
    return "".join(out)


def format_number(value, fmt):
    """TO_CHAR(number, model) for the common models: 9, 0, D/., G/,, FM, S, MI."""
    d = codec.to_decimal(value)
    f = fmt.upper()
    fm = f.startswith("FM")
    if fm:
        f = f[2:]
    sign_lead = f.startswith("S")
    if sign_lead:
        f = f[1:]
    mi = f.endswith("MI")
    if mi:
        f = f[:-2]
    f = f.replace("D", ".").replace("G", ",")
    if f.startswith("$"):
        f = f[1:]
        dollar = "$"
    else:
        dollar = ""
    for c in f:
        if c not in "90.,":
            raise err(1481)
    if "." in f:
        ip, fp = f.split(".", 1)
    else:
        ip, fp = f, ""
    scale = len(fp)
    q = abs(d).quantize(decimal.Decimal(1).scaleb(-scale), rounding=decimal.ROUND_HALF_UP)
    text = format(q, "f")
    it, _, ft = text.partition(".")
    digits_allowed = ip.count("9") + ip.count("0")
    if it == "0" and "0" not in ip:
        it = "" if scale else "0"
    if len(it) > digits_allowed:
        return "#" * (len(fmt) + 1)
    min_digits = len(ip.replace(",", "")) - ip.replace(",", "").find("0") if "0" in ip else 0
    it = it.zfill(min_digits)
    # group separators
    groups = [i for i, c in enumerate(reversed(ip.replace("9", "d").replace("0", "d"))) if c == ","]
    if groups:
        rev = list(reversed(it))
        res = []
        count = 0
        gpos = [g - k for k, g in enumerate(groups)]
        for k, c in enumerate(rev):
            if count in gpos and k > 0:
                res.append(",")
            res.append(c)
            count += 1
        it = "".join(reversed(res))
    body = dollar + it + ("." + ft if scale else ("." if f.endswith(".") else ""))
    neg = d < 0 and not q.is_zero()
    if sign_lead:
        body = ("-" if neg else "+") + body
    elif mi:
        body = body + ("-" if neg else ("" if fm else " "))
    else:
        body = ("-" if neg else ("" if fm else " ")) + body
    if not fm:
        width = len(fmt) + (0 if sign_lead or mi else 1)
        body = body.rjust(width)
    return body
