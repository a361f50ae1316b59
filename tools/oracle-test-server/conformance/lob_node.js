// LOB columns read through locators, driven by node-oracledb (server run
// with --lob-locators: the first execute already carries rows with locators,
// which node parses before it defines the columns). CLOB, NCLOB and BLOB
// values, small, NULL and 100,000 characters/bytes, across several fetches.
// Usage: node lob_node.js HOST PORT.
'use strict';

const path = require('path');
const oracledb = require(path.join(__dirname, 'node_modules', 'oracledb'));

const failures = [];
function check(name, cond, detail) {
  console.log((cond ? 'ok   ' : 'FAIL ') + name + (cond ? '' : ' ' + (detail === undefined ? '' : String(detail))));
  if (!cond) failures.push(name);
}

let bigText = '';
for (let i = 0; i < 100000; i++) bigText += i % 7 ? String.fromCharCode(0x41 + i % 26) : '\u00e9';
const bigBin = Buffer.alloc(100000);
for (let i = 0; i < bigBin.length; i++) bigBin[i] = i % 251;
const ROWS = [[1, 'short text', 'n\u00e4tional', Buffer.from([0, 1, 2])],
  [2, bigText, bigText.slice(0, 5000), bigBin],
  [3, null, null, null]];
for (let i = 4; i < 9; i++) ROWS.push([i, `row ${i}`, `nrow ${i}`, Buffer.from([i])]);

function same(a, b) {
  if (a === null || b === null) return a === b;
  if (Buffer.isBuffer(a)) return Buffer.isBuffer(b) && a.equals(b);
  return a === b;
}

(async () => {
  const con = await oracledb.getConnection({ user: 'scott', password: 'tiger',
    connectString: `${process.argv[2]}:${process.argv[3]}/ORCLPDB1` });
  await con.execute('create table lob_t (id number primary key, c clob, n nclob, b blob)');
  for (const row of ROWS) {
    // the 5000-character NCLOB value goes ahead of the LONG binds (ORA-24816)
    await con.execute('insert into lob_t (id, n, c, b) values (:1, :2, :3, :4)', [row[0], row[2], row[1], row[3]]);
  }
  await con.commit();

  const r = await con.execute('select id, c, n, b from lob_t order by id', [], { fetchArraySize: 3 });
  check('all rows fetched', JSON.stringify(r.rows.map(x => x[0])) === JSON.stringify(ROWS.map(x => x[0])));
  const lobsOk = r.rows.every(x => [1, 2, 3].every(i => x[i] === null || x[i] instanceof oracledb.Lob));
  check('LOB columns arrive as Lob objects', lobsOk);
  const names = ['CLOB', 'NCLOB', 'BLOB'];
  for (let col = 1; col <= 3; col++) {
    let ok = true;
    for (let i = 0; i < ROWS.length; i++) {
      const v = r.rows[i][col] === null ? null : await r.rows[i][col].getData();
      if (!same(v, ROWS[i][col])) ok = false;
    }
    check(`${names[col - 1]} values read whole`, ok);
  }
  const big = r.rows[1];
  check('CLOB length', big[1].length === bigText.length, big[1].length);
  check('BLOB length', big[3].length === bigBin.length, big[3].length);
  for (const row of r.rows) for (const v of row.slice(1)) if (v) v.destroy();

  const one = await con.execute('select c from lob_t where id = 2');
  check('single-row query with prefetch', (await one.rows[0][0].getData()) === bigText);
  one.rows[0][0].destroy();
  await con.execute('drop table lob_t');
  await con.close();
  process.exitCode = failures.length ? 1 : 0;
})().catch(e => {
  console.log('FAIL unexpected error: ' + (e && e.stack || e));
  process.exitCode = 1;
});
