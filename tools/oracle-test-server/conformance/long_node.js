// LONG binds and the rules Oracle documents for them, driven by
// node-oracledb: texts beyond 32767 bytes go as LONG binds; a bind that may
// exceed 4000 bytes after a LONG bind is ORA-24816 (LONG binds go last); a
// LONG bind into a VARCHAR2 column it does not fit is ORA-01461, while the
// same text as an ordinary bind is ORA-12899. Usage: node long_node.js HOST PORT.
'use strict';

const path = require('path');
const oracledb = require(path.join(__dirname, 'node_modules', 'oracledb'));

const failures = [];
function check(name, cond, detail) {
  console.log((cond ? 'ok   ' : 'FAIL ') + name + (cond ? '' : ' ' + (detail === undefined ? '' : String(detail))));
  if (!cond) failures.push(name);
}

async function errorCode(fn) {
  try {
    await fn();
  } catch (e) {
    return e.errorNum;
  }
  return null;
}

(async () => {
  const big = 'L'.repeat(100000);
  const mid = 'm'.repeat(5000);
  const con = await oracledb.getConnection({ user: 'scott', password: 'tiger',
    connectString: `${process.argv[2]}:${process.argv[3]}/ORCLPDB1` });
  await con.execute('create table long_t (id number, c1 clob, c2 clob, v varchar2(4000))');
  await con.execute('insert into long_t (id, c1, v) values (:1, :2, :3)', [1, big, 'short']);
  check('LONG bind followed by a short bind is accepted', true);
  await con.execute('insert into long_t (id, c2, c1) values (:1, :2, :3)', [2, mid, big]);
  check('a 5000-byte bind ahead of the LONG bind is accepted', true);
  let code = await errorCode(() => con.execute('insert into long_t (id, c1, c2) values (:1, :2, :3)', [3, big, mid]));
  check('a 5000-byte bind after a LONG bind is ORA-24816', code === 24816, code);
  code = await errorCode(() => con.execute('insert into long_t (id, v) values (:1, :2)', [4, big]));
  check('a LONG bind into VARCHAR2(4000) is ORA-01461', code === 1461, code);
  code = await errorCode(() => con.execute('insert into long_t (id, v) values (:1, :2)', [5, mid]));
  check('an ordinary 5000-byte bind into VARCHAR2(4000) is ORA-12899', code === 12899, code);
  await con.commit();
  const r = await con.execute('select id, length(c1), length(c2), v from long_t order by id');
  check('only the accepted rows are stored, whole',
    JSON.stringify(r.rows) === JSON.stringify([[1, 100000, null, 'short'], [2, 100000, 5000, null]]), JSON.stringify(r.rows));
  await con.execute('drop table long_t');
  await con.close();
  process.exitCode = failures.length ? 1 : 0;
})().catch(e => {
  console.log('FAIL unexpected error: ' + (e && e.stack || e));
  process.exitCode = 1;
});
