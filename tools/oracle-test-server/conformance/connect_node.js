// Connection set-up against the listener switches (REDIRECT and RESEND
// forms, TCPS with a client certificate), driven by node-oracledb: logon, a
// query, a committed insert read back, logoff. With the argument "warnings"
// (server run with --logon-warning --execute-warning) the logon's ORA-28002
// must reach connection.warning and each execute's ORA-24347 result.warning.
// Usage: node connect_node.js HOST PORT [warnings]. ORASERVER_WALLET names a
// wallet folder for TCPS; ORASERVER_BADCERT one whose client certificate the
// server's CA did not sign: the server must refuse that connection. (A wallet
// without any client certificate, ORASERVER_NOCERT, is refused by node itself
// before the server sees it, so only python-oracledb checks that case.)
'use strict';

const path = require('path');
const oracledb = require(path.join(__dirname, 'node_modules', 'oracledb'));

const [host, port] = [process.argv[2], process.argv[3]];
const expectWarnings = process.argv[4] === 'warnings';
const failures = [];

function check(name, cond, detail) {
  console.log((cond ? 'ok   ' : 'FAIL ') + name + (cond ? '' : ' ' + (detail === undefined ? '' : String(detail))));
  if (!cond) failures.push(name);
}

function connect(wallet) {
  if (wallet) {
    return oracledb.getConnection({ user: 'scott', password: 'tiger', walletLocation: wallet,
      connectString: `(DESCRIPTION=(ADDRESS=(PROTOCOL=TCPS)(HOST=${host})(PORT=${port}))` +
        '(CONNECT_DATA=(SERVICE_NAME=ORCLPDB1)))' });
  }
  return oracledb.getConnection({ user: 'scott', password: 'tiger', connectString: `${host}:${port}/ORCLPDB1` });
}

(async () => {
  const wallet = process.env.ORASERVER_WALLET;
  const con = await connect(wallet);
  check('logon', con.oracleServerVersionString === '19.3.0.0.0', con.oracleServerVersionString);
  if (expectWarnings) {
    const w = con.warning;
    check('logon warning ORA-28002 reaches the connection', w && w.errorNum === 28002 && /^ORA-28002:/.test(w.message),
      w && w.message);
  }
  let r = await con.execute("select 'x' || 'y' from dual");
  check('query', r.rows[0][0] === 'xy', r.rows[0][0]);
  if (expectWarnings) {
    check('execute warning ORA-24347 reaches the result', r.warning && r.warning.errorNum === 24347 &&
      /^ORA-24347:/.test(r.warning.message), r.warning && r.warning.message);
    const again = await con.execute("select 'x' || 'y' from dual");
    check('re-execute carries the warning too', again.warning && again.warning.errorNum === 24347 &&
      again.rows[0][0] === 'xy');
  }
  await con.execute('create table conn_t (id number(5), name varchar2(20))');
  await con.executeMany('insert into conn_t values (:1, :2)', [[1, 'one'], [2, 'two']]);
  await con.commit();
  const con2 = await connect(wallet);
  r = await con2.execute('select id, name from conn_t order by id');
  check('committed rows seen by a second connection', JSON.stringify(r.rows) === '[[1,"one"],[2,"two"]]',
    JSON.stringify(r.rows));
  await con2.close();
  await con.execute('drop table conn_t');
  await con.close();

  if (process.env.ORASERVER_BADCERT) {
    try {
      const c = await connect(process.env.ORASERVER_BADCERT);
      await c.close();
      check('a connection with a client certificate of another CA is refused', false, 'connected');
    } catch (e) {
      check('a connection with a client certificate of another CA is refused', true);
      console.log('     (' + String(e.message).split('\n')[0] + ')');
    }
  }
  process.exitCode = failures.length ? 1 : 0;
})().catch(e => {
  console.log('FAIL unexpected error: ' + (e && e.stack || e));
  process.exitCode = 1;
});
