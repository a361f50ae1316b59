// Cancelling a running call with node-oracledb (server started with
// --delay-ms): the call ends with ORA-01013 and the session stays usable.
// Usage: node cancel_node.js HOST PORT.
'use strict';

const path = require('path');
const oracledb = require(path.join(__dirname, 'node_modules', 'oracledb'));

(async () => {
  const con = await oracledb.getConnection({ user: 'scott', password: 'tiger',
    connectString: `${process.argv[2]}:${process.argv[3]}/ORCLPDB1` });
  setTimeout(() => con.break(), 200);
  let code = null;
  try {
    await con.execute('select 1 from dual');
  } catch (e) {
    code = e.errorNum;
    if (code !== 1013) console.log(String(e && e.stack || e));
  }
  console.log((code === 1013 ? 'ok   ' : 'FAIL ') + `cancel gives ORA-01013 (${code})`);
  const r = await con.execute('select 2 from dual');
  console.log((r.rows[0][0] === 2 ? 'ok   ' : 'FAIL ') + 'session usable after the cancel');
  await con.close();
  process.exitCode = code === 1013 && r.rows[0][0] === 2 ? 0 : 1;
})().catch(e => {
  console.log('FAIL unexpected error: ' + (e && e.stack || e));
  process.exitCode = 1;
});
