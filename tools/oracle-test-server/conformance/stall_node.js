// A server that stops answering (run with --stall-after 2 or --stall-fetch),
// driven by node-oracledb. node-oracledb 6.10's callTimeout only sends a
// break and then keeps waiting for the server's answer, so against a stalled
// server the call never returns; this check therefore shows that the stalled
// call is still unanswered after two seconds (and after a break), that another
// session of the same server works meanwhile, and then drops the stalled
// connection by ending the process. Usage: node stall_node.js HOST PORT.
'use strict';

const path = require('path');
const oracledb = require(path.join(__dirname, 'node_modules', 'oracledb'));

const failures = [];
function check(name, cond, detail) {
  console.log((cond ? 'ok   ' : 'FAIL ') + name + (cond ? '' : ' ' + (detail === undefined ? '' : String(detail))));
  if (!cond) failures.push(name);
}

const PENDING = Symbol('pending');
function stillPendingAfter(promise, ms) {
  return Promise.race([promise.then(() => 'answered', e => 'error: ' + e.message),
    new Promise(resolve => setTimeout(() => resolve(PENDING), ms))]);
}

(async () => {
  const cs = `${process.argv[2]}:${process.argv[3]}/ORCLPDB1`;
  const con = await oracledb.getConnection({ user: 'scott', password: 'tiger', connectString: cs });
  // call 1, then fetches: the first stalls with --stall-fetch, the second with --stall-after 2
  const sql = Array.from({ length: 40 }, (_, i) => `select ${i + 1} n, 'value ${i + 1}' t from dual`).join(' union all ');
  const r = await con.execute(sql, [], { resultSet: true, fetchArraySize: 5 });
  const first = await r.resultSet.getRows(2);
  check('the first call is answered', first.length === 2 && first[0][0] === 1);
  const stalled = (async () => {
    await r.resultSet.getRows(30);
    await r.resultSet.getRows(30);
    await con.execute('select 3 from dual');
  })();
  let state = await stillPendingAfter(stalled, 2000);
  check('the stalled call stays unanswered', state === PENDING, state);
  con.break().catch(() => {});
  state = await stillPendingAfter(stalled, 1000);
  check('a break does not wake the stalled session', state === PENDING, state);

  const other = await oracledb.getConnection({ user: 'scott', password: 'tiger', connectString: cs });
  const r2 = await other.execute("select 'still' || ' here' from dual");
  check('another session works meanwhile', r2.rows[0][0] === 'still here');
  await other.close();
  process.exit(failures.length ? 1 : 0);
})().catch(e => {
  console.log('FAIL unexpected error: ' + (e && e.stack || e));
  process.exit(1);
});
