// Regenerates data/encodings_golden.txt with node-oracledb's own value
// encoders (npm install oracledb into a scratch folder, then
//   TZ=UTC NODE_PATH=<scratch>/node_modules node make_encoding_golden.js > data/encodings_golden.txt).
// Lines: kind|input text|hex bytes produced by the driver|driver's decoding of those bytes.
'use strict';
const { GrowableBuffer } = require('oracledb/lib/impl/datahandlers/buffer.js');
const types = require('oracledb/lib/types.js');

function enc(fn) {
  const b = new GrowableBuffer();
  fn(b);
  return b.buf.subarray(0, b.pos);
}
function hex(buf) { return Buffer.from(buf).toString('hex').toUpperCase(); }

// Deterministic pseudo-random numbers.
let seed = 12345;
function rnd() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; }

const numbers = ['0', '1', '-1', '100', '0.5', '-0.5', '123.45', '-123.45', '1e10', '1e-10', '99', '-99',
  '1000000', '0.001', '-0.001', '12345678901234567890', '-12345678901234567890', '3.14159265358979323846',
  '9999999999999999999999999999999999999', '-9999999999999999999999999999999999999', '0.0000000000000000001',
  '1e125', '-1e125', '1e-129', '123456789.125', '-2147483648', '2147483647', '9223372036854775807',
  '-9223372036854775808', '0.1', '0.01', '10', '-10', '101', '1.01', '25', '250', '2500', '-2500.0025'];
for (let i = 0; i < 1500; i++) {
  const digits = 1 + Math.floor(rnd() * 38);
  let s = '';
  for (let d = 0; d < digits; d++) s += String(Math.floor(rnd() * 10));
  s = s.replace(/^0+(?=\d)/, '');
  const point = Math.floor(rnd() * (digits + 1));
  if (point > 0 && point < s.length) s = s.slice(0, s.length - point) + '.' + s.slice(s.length - point);
  if (rnd() < 0.5) s = '-' + s;
  // the driver writes a negative zero as 3F66 (and reads it back as "-."); Oracle has one zero
  if (/^-?[0.]*$/.test(s)) continue;
  numbers.push(s);
}
for (const s of numbers) {
  const b = enc(buf => buf.writeOracleNumber(s, false));
  const back = new GrowableBuffer(Buffer.from(b)).parseOracleNumber(Buffer.from(b));
  console.log(`NUMBER|${s}|${hex(b)}|${back}`);
}

const dates = ['2024-02-29 13:45:59', '1999-12-31 23:59:59', '2000-01-01 00:00:00', '0001-01-01 00:00:00',
  '9999-12-31 23:59:59', '1970-01-01 00:00:00', '1900-03-01 12:00:00', '2038-01-19 03:14:07'];
for (let i = 0; i < 200; i++) {
  const t = Math.floor(rnd() * 253402300799) * 1000;
  dates.push(new Date(t).toISOString().slice(0, 19).replace('T', ' '));
}
for (const s of dates) {
  const d = new Date(s.replace(' ', 'T') + 'Z');
  d.setUTCFullYear(Number(s.slice(0, 4)));
  const b = enc(buf => buf.writeOracleDate(d, types.DB_TYPE_DATE, false));
  console.log(`DATE|${s}|${hex(b)}|${s}`);
}
for (let i = 0; i < 200; i++) {
  const t = Math.floor(rnd() * 253402300799) * 1000 + Math.floor(rnd() * 1000);
  const d = new Date(t);
  const iso = d.toISOString();
  let s = iso.slice(0, 19).replace('T', ' ');
  const ms = iso.slice(20, 23);
  if (ms !== '000') s += '.' + ms.replace(/0+$/, '');
  const b = enc(buf => buf.writeOracleDate(d, types.DB_TYPE_TIMESTAMP, false));
  console.log(`TIMESTAMP|${s}|${hex(b)}|${s}`);
}

const doubles = [0, 1, -1, 0.1, -0.1, 1e308, -1e308, 5e-324, -5e-324, 3.141592653589793, 123456789.125,
  2 ** 53, -(2 ** 53), 1.7976931348623157e308];
for (let i = 0; i < 200; i++) doubles.push((rnd() - 0.5) * Math.pow(10, Math.floor(rnd() * 40) - 20));
for (const v of doubles) {
  const b = enc(buf => buf.writeBinaryDouble(v));
  console.log(`BINARY_DOUBLE|${v}|${hex(b)}|${new GrowableBuffer(Buffer.from(b)).parseBinaryDouble(Buffer.from(b))}`);
}
