// Runs the capture scenario with node-oracledb (thin mode) against a test
// server started with --trace, so that the driver's request bytes can be kept
// as golden data (see OraCaptureTest.cpp and data/node_requests.txt).
// Usage: NODE_PATH=<scratch>/node_modules node capture_node.js HOST:PORT/SERVICE
'use strict';
const oracledb = require('oracledb');

async function main() {
  const conn = await oracledb.getConnection({ user: 'scott', password: 'tiger', connectString: process.argv[2] });
  await conn.execute("select 1 as a, 'x' as b from dual");
  await conn.execute('create table cap (id number(10), name varchar2(40), born date, note clob)');
  await conn.execute('insert into cap (id, name) values (:id, :name)', { id: 7, name: 'seven' });
  await conn.executeMany('insert into cap (id, name) values (:id, :name)',
    [{ id: 1, name: 'a' }, { id: 2, name: 'bb' }, { id: 3, name: 'ccc' }],
    { batchErrors: true, dmlRowCounts: true, bindDefs: { id: { type: oracledb.NUMBER }, name: { type: oracledb.STRING, maxSize: 3 } } });
  await conn.execute('insert into cap (id, note) values (:id, :note)', { id: 9, note: 'z'.repeat(40000) });
  await conn.commit();
  await conn.execute('delete from cap where id = :id', { id: 9 });
  await conn.rollback();
  await conn.close();
}

main().catch(e => { console.error(e); process.exit(1); });
