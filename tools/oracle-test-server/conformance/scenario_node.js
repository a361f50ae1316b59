// Conformance scenario for the Oracle test server, driven by npm's
// node-oracledb in thin mode. Usage: node scenario_node.js HOST PORT.
// The python twin (scenario_python.py) runs the same steps; keep them in step.
'use strict';

const path = require('path');
const oracledb = require(path.join(__dirname, 'node_modules', 'oracledb'));

const HOST = process.argv[2];
const PORT = Number(process.argv[3]);
const DSN = `${HOST}:${PORT}/ORCLPDB1`;
const failures = [];

function check(name, cond, detail) {
  if (cond) {
    console.log('ok   ' + name);
  } else {
    console.log('FAIL ' + name + ' ' + (detail === undefined ? '' : JSON.stringify(detail)));
    failures.push(name);
  }
}

// node reports the listener's refusals under its own numbers
const NJS_ALIASES = { 12514: 'NJS-518', 12505: 'NJS-519' };

async function expectError(name, code, fn) {
  try {
    await fn();
  } catch (e) {
    const text = String(e.message);
    const ora = 'ORA-' + String(code).padStart(5, '0');
    check(name, e.errorNum === code || text.includes(ora) ||
      (NJS_ALIASES[code] !== undefined && text.startsWith(NJS_ALIASES[code])), text);
    return;
  }
  check(name, false, 'no error raised');
}

function sameDate(a, b) {
  return a instanceof Date && a.getTime() === b.getTime();
}

async function main() {
  const logon = { user: 'scott', password: 'tiger', connectString: DSN };

  // --- logon ----------------------------------------------------------------
  await expectError('wrong password is ORA-01017', 1017,
    () => oracledb.getConnection({ ...logon, password: 'wrong' }));
  await expectError('unknown service is ORA-12514', 12514,
    () => oracledb.getConnection({ ...logon, connectString: `${HOST}:${PORT}/NOSUCH` }));
  await expectError('unknown SID is ORA-12505', 12505,
    () => oracledb.getConnection({ ...logon, connectString:
      `(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=${HOST})(PORT=${PORT}))(CONNECT_DATA=(SID=NOSID)))` }));
  const con = await oracledb.getConnection(logon);
  check('server version', con.oracleServerVersionString === '19.3.0.0.0', con.oracleServerVersionString);
  const sidCon = await oracledb.getConnection({ ...logon, connectString:
    `(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=${HOST})(PORT=${PORT}))(CONNECT_DATA=(SID=ORCL)))` });
  await sidCon.close();
  let r = await con.execute('select banner from v$version');
  check('banner', r.rows[0][0].startsWith('Oracle Database 19c Enterprise Edition Release 19.0.0.0.0'));
  r = await con.execute("select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual");
  check('current schema', r.rows[0][0] === 'SCOTT');

  // --- DDL --------------------------------------------------------------------
  for (const t of ['CONF_T', 'CONF_LOB', 'CONF_MANY']) {
    try {
      await con.execute('drop table ' + t);
    } catch (e) {
      check('drop missing table is ORA-00942', e.errorNum === 942, e.message);
    }
  }
  await con.execute('create table "SCOTT"."CONF_T" (\r\n"ID" number(10) not null ,\r\n"NAME" varchar2(20 char),\r\n' +
    '"AMOUNT" number(12,2) default 0,\r\n"BORN" date,\r\n"NOTE" varchar2(40),\r\n' +
    'CONSTRAINT pk_CONF_T PRIMARY KEY("ID")\r\n)');
  await con.execute('create unique index UX_NAME_CONF_T on "SCOTT"."CONF_T" ("NAME")');
  await con.execute('create index IX_BORN_CONF_T on "SCOTT"."CONF_T" ("BORN","NOTE")');
  await expectError('duplicate table is ORA-00955', 955, () => con.execute('create table conf_t (x number)'));

  // --- catalogue queries ---------------------------------------------------------
  r = await con.execute("select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1");
  const users = r.rows.map(x => x[0]);
  check('all_users', users.includes('SCOTT') && users.includes('PUBLIC') && users.includes('HR'), users);
  r = await con.execute("SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME='CONF_T'  and OWNER='SCOTT'  order by COLUMN_ID");
  check('column types', JSON.stringify(r.rows) === JSON.stringify([['ID', 'NUMBER'], ['NAME', 'VARCHAR2'],
    ['AMOUNT', 'NUMBER'], ['BORN', 'DATE'], ['NOTE', 'VARCHAR2']]), r.rows);
  r = await con.execute('SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT FROM ALL_TAB_COLUMNS ' +
    "WHERE TABLE_NAME='CONF_T'  and OWNER='SCOTT'  order by COLUMN_ID");
  check('table info columns', JSON.stringify(r.metaData.map(m => m.name)) === JSON.stringify(
    ['COLUMN_NAME', 'DATA_TYPE', 'CHAR_LENGTH', 'DATA_PRECISION', 'DATA_SCALE', 'NULLABLE', 'DATA_DEFAULT']));
  check('table info values', JSON.stringify(r.rows[0].slice(0, 6)) === JSON.stringify(['ID', 'NUMBER', 0, 10, 0, 'N']) &&
    JSON.stringify(r.rows[1].slice(0, 6)) === JSON.stringify(['NAME', 'VARCHAR2', 20, null, null, 'Y']) &&
    r.rows[2][6] !== null && r.rows[2][6].trim() === '0', r.rows);
  r = await con.execute('SELECT c.column_name, i.index_name, i.uniqueness FROM user_ind_columns c, user_indexes i where ' +
    "c.index_name=i.index_name and c.table_name=i.table_name and i.TABLE_NAME='CONF_T'  and i.TABLE_OWNER='SCOTT' ");
  const idx = r.rows.map(x => x.join('/')).sort();
  check('indexes', JSON.stringify(idx) === JSON.stringify(['BORN/IX_BORN_CONF_T/NONUNIQUE', 'ID/PK_CONF_T/UNIQUE',
    'NAME/UX_NAME_CONF_T/UNIQUE', 'NOTE/IX_BORN_CONF_T/NONUNIQUE']), idx);
  r = await con.execute("SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = 'P' " +
    'AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND ' +
    "cons.owner = cols.owner AND cons.table_name='CONF_T' AND cons.owner='SCOTT' ");
  check('primary key', JSON.stringify(r.rows) === JSON.stringify([['ID']]), r.rows);
  r = await con.execute("select table_name from all_tables where owner='SCOTT' and table_name like 'CONF%'");
  check('all_tables', r.rows.some(x => x[0] === 'CONF_T'));
  r = await con.execute('select * from "SCOTT"."CONF_T" where 1=0');
  check('field names', JSON.stringify(r.metaData.map(m => m.name)) === JSON.stringify(['ID', 'NAME', 'AMOUNT', 'BORN', 'NOTE']));

  // --- DML ---------------------------------------------------------------------------
  r = await con.execute('insert into "SCOTT"."CONF_T" ("ID","NAME","AMOUNT","BORN") values (:p_ID_0,:p_NAME_1,:p_AMOUNT_2,' +
    "to_date(:p_BORN_3,'YYYY-MM-DD'))", { p_ID_0: '1', p_NAME_1: 'Ann', p_AMOUNT_2: '12.345', p_BORN_3: '1990-05-17' });
  check('single insert count', r.rowsAffected === 1);
  const many = [[2, 'Bob', 10, '1991-01-02'], [3, 'Cy', 20.5, '1992-02-03'], [2, 'Dup', 1, '1993-03-04'],
    [4, 'Dee', 7, '1994-04-05']];
  r = await con.executeMany('insert into "SCOTT"."CONF_T" ("ID","NAME","AMOUNT","BORN") values (:1,:2,:3,to_date(:4,\'YYYY-MM-DD\'))',
    many, { batchErrors: true, dmlRowCounts: true });
  const errs = r.batchErrors || [];
  check('batch error row', errs.length === 1 && errs[0].offset === 2 && errs[0].message.startsWith('ORA-00001'),
    errs.map(e => [e.offset, e.message]));
  check('batch error text', errs.length && errs[0].message.startsWith('ORA-00001: unique constraint (SCOTT.PK_CONF_T) violated'),
    errs.length && errs[0].message);
  check('row counts', JSON.stringify(r.dmlRowCounts) === JSON.stringify([1, 1, 0, 1]), r.dmlRowCounts);
  r = await con.execute('select "ID","NAME","AMOUNT","BORN","NOTE" from "SCOTT"."CONF_T" order by "ID"');
  check('read back', r.rows.length === 4 && r.rows[0][0] === 1 && r.rows[0][1] === 'Ann' && r.rows[0][2] === 12.35 &&
    sameDate(r.rows[0][3], new Date(1990, 4, 17)) && r.rows[0][4] === null, r.rows[0]);

  // --- value rules ----------------------------------------------------------------------
  const ins = 'insert into CONF_T (ID, NAME, AMOUNT, NOTE) values (:1, :2, :3, :4)';
  await expectError('too long is ORA-12899', 12899, () => con.execute(ins, [10, 'x'.repeat(21), 1, null]));
  r = await con.execute(ins, [11, '\u00e9'.repeat(20), 1, null]);
  check('char semantics count characters', r.rowsAffected === 1);
  await expectError('byte limit is ORA-12899', 12899, () => con.execute(ins, [12, 'a', 1, '\u00e9'.repeat(21)]));
  await expectError('precision is ORA-01438', 1438, () => con.execute(ins, [13, 'b', 12345678901, null]));
  await expectError('not null is ORA-01400', 1400, () => con.execute(ins, [null, 'c', 1, null]));
  await expectError('invalid number is ORA-01722', 1722, () => con.execute(ins, ['abc', 'd', 1, null]));
  await expectError('missing table is ORA-00942', 942, () => con.execute('select * from no_such_table'));
  await expectError('unique index is ORA-00001', 1, () => con.execute(ins, [14, 'Ann', 1, null]));
  await con.execute(ins, [15, '', 1, '']);
  r = await con.execute('select count(1) from conf_t where id = 15 and name is null and note is null');
  check('empty string is NULL', r.rows[0][0] === 1);
  r = await con.execute('select amount from conf_t where id = 15');
  check('number kept exactly', r.rows[0][0] === 1);
  r = await con.execute('select count(1) from (select * from CONF_T where AMOUNT > 5) a');
  check('count of subquery', r.rows[0][0] === 4, r.rows);
  r = await con.execute('select id from conf_t where ROWNUM <= 2');
  check('rownum', r.rows.length === 2);
  await con.execute('insert into conf_t (id, amount) values (99, :1)', ['1234567890.12']);
  r = await con.execute('select to_char(amount) from conf_t where id = 99');
  check('decimal exact', r.rows[0][0] === '1234567890.12', r.rows);
  await con.execute('create table conf_num (n number(38), m number)');
  await con.execute('insert into conf_num values (:1, :2)', ['12345678901234567890123456789012345678',
    '-0.000123456789012345678901234567890123']);
  r = await con.execute('select to_char(n), to_char(m) from conf_num');
  check('38 digits kept', r.rows[0][0] === '12345678901234567890123456789012345678' &&
    r.rows[0][1] === '-.000123456789012345678901234567890123', r.rows[0]);
  await con.execute('drop table conf_num');

  await con.execute('create table "Mixed" ("Id" number, ID varchar2(5))');
  await con.execute('insert into "Mixed" ("Id", ID) values (1, \'up\')');
  r = await con.execute('select "Id", id from "Mixed"');
  check('quoted and unquoted names differ', JSON.stringify(r.rows) === JSON.stringify([[1, 'up']]) &&
    JSON.stringify(r.metaData.map(m => m.name)) === JSON.stringify(['Id', 'ID']), r.rows);
  await expectError('quoted name needs its case (ORA-00942)', 942, () => con.execute('select * from mixed'));
  await expectError('quoted column needs its case (ORA-00904)', 904, () => con.execute('select "iD" from "Mixed"'));
  await con.execute('drop table "Mixed"');

  // --- MERGE ---------------------------------------------------------------------------------
  const merge = 'MERGE INTO "SCOTT"."CONF_T" USING dual ON ("ID"=:p_ID_0)\r\nWHEN MATCHED THEN UPDATE SET "NAME"=:p_NAME_1\r\n' +
    'WHEN NOT MATCHED THEN INSERT ("ID","NAME")\r\nVALUES (:p_ID_0,:p_NAME_1)';
  await con.execute(merge, { p_ID_0: '1', p_NAME_1: 'Anne' });
  await con.execute(merge, { p_ID_0: '50', p_NAME_1: 'Fifty' });
  r = await con.execute('select "ID","NAME" from CONF_T where "ID" in (1, 50) order by 1');
  check('merge update and insert', JSON.stringify(r.rows) === JSON.stringify([[1, 'Anne'], [50, 'Fifty']]), r.rows);

  // --- dates -----------------------------------------------------------------------------------
  const cases = [['2024-03-05 13:04:05', 'YYYY-MM-DD HH24:MI:SS', new Date(2024, 2, 5, 13, 4, 5)],
    ['05.03.2024', 'DD.MM.YYYY', new Date(2024, 2, 5)],
    ['03/05/2024 01:04:05 PM', 'MM/DD/YYYY HH:MI:SS AM', new Date(2024, 2, 5, 13, 4, 5)],
    ['05-MAR-2024', 'DD-MON-YYYY', new Date(2024, 2, 5)],
    ['20240305', 'YYYYMMDD', new Date(2024, 2, 5)]];
  for (const [text, mask, want] of cases) {
    r = await con.execute(`select to_date(:1, '${mask}') from dual`, [text]);
    check('to_date ' + mask, sameDate(r.rows[0][0], want), r.rows[0][0]);
  }
  r = await con.execute("select to_timestamp(:1, 'YYYY-MM-DD\"T\"HH24:MI:SS.FF6') from dual", ['2024-03-05T13:04:05.123456']);
  check('to_timestamp FF6', sameDate(r.rows[0][0], new Date(2024, 2, 5, 13, 4, 5, 123)), r.rows[0][0]);
  r = await con.execute("select to_char(to_timestamp_tz(:1, 'YYYY-MM-DD HH24:MI:SS TZH:TZM'), 'YYYY-MM-DD HH24:MI:SS TZH:TZM') from dual",
    ['2024-03-05 13:04:05 +02:00']);
  check('to_timestamp_tz', r.rows[0][0] === '2024-03-05 13:04:05 +02:00', r.rows[0][0]);
  await expectError('bad literal is ORA-01861', 1861, () => con.execute("select to_date('2024x03', 'YYYY-MM') from dual"));
  await expectError('bad month is ORA-01843', 1843, () => con.execute("select to_date('2024-13-01', 'YYYY-MM-DD') from dual"));
  await expectError('bad day is ORA-01847', 1847, () => con.execute("select to_date('2024-01-32', 'YYYY-MM-DD') from dual"));
  r = await con.execute("select to_char(to_date('2024-03-05','YYYY-MM-DD'), 'DD-MON-YYYY') from dual");
  check('to_char date', r.rows[0][0] === '05-MAR-2024');

  // --- schemas -----------------------------------------------------------------------------------
  await con.commit();
  const hr = await oracledb.getConnection({ ...logon, user: 'hr', password: 'hr' });
  r = await hr.execute("select user, SYS_CONTEXT('USERENV','CURRENT_SCHEMA') from dual");
  check('second user', r.rows[0][0] === 'HR' && r.rows[0][1] === 'HR', r.rows);
  r = await hr.execute('select count(1) from "SCOTT"."CONF_T"');
  check('other schema with qualifier', r.rows[0][0] > 0);
  await expectError('other schema without qualifier is ORA-00942', 942, () => hr.execute('select * from conf_t'));
  await hr.close();

  // --- transactions -------------------------------------------------------------------------------
  await con.commit();
  await con.execute("insert into conf_t (id, name) values (60, 'tx')");
  await con.rollback();
  r = await con.execute('select count(1) from conf_t where id = 60');
  check('rollback', r.rows[0][0] === 0);
  await con.execute("insert into conf_t (id, name) values (61, 'tx')");
  const other = await oracledb.getConnection(logon);
  r = await other.execute('select count(1) from conf_t where id = 61');
  check('uncommitted invisible', r.rows[0][0] === 0);
  await con.commit();
  r = await other.execute('select count(1) from conf_t where id = 61');
  check('committed visible', r.rows[0][0] === 1);
  await con.execute("insert into conf_t (id, name) values (62, 'ddl')");
  await con.execute('create table conf_many (id number, txt varchar2(30))');
  await con.rollback();
  r = await con.execute('select count(1) from conf_t where id = 62');
  check('DDL commits', r.rows[0][0] === 1);
  await con.execute("insert into conf_t (id, name) values (63, 'auto')", [], { autoCommit: true });
  r = await other.execute('select count(1) from conf_t where id = 63');
  check('autocommit', r.rows[0][0] === 1);
  await other.close();

  // --- fetch across packets ------------------------------------------------------------------------
  const rows = [];
  for (let i = 1; i <= 1200; i++) rows.push([i, 'row ' + String(i).padStart(5, '0')]);
  await con.executeMany('insert into conf_many (id, txt) values (:1, :2)', rows);
  await con.commit();
  r = await con.execute('select id, txt from conf_many order by id', [], { fetchArraySize: 7 });
  check('fetch 1200 rows', r.rows.length === 1200 && r.rows[1199][0] === 1200 && r.rows[1199][1] === 'row 01200', r.rows.length);
  r = await con.execute("select id, 'same' s, txt from conf_many order by id", [], { fetchArraySize: 500 });
  check('fetch big batches', r.rows.length === 1200 && r.rows.reduce((a, x) => a + x[0], 0) === 720600);

  // --- LOBs -------------------------------------------------------------------------------------------
  await con.execute('create table conf_lob (id number primary key, note clob, pic blob)');
  let bigText = '';
  for (let i = 0; i < 100000; i++) bigText += String.fromCharCode(0x41 + i % 26);
  bigText += '\u00e9';
  const bigBin = Buffer.alloc(100000);
  for (let i = 0; i < 100000; i++) bigBin[i] = i % 251;
  await con.execute('insert into conf_lob (id, note, pic) values (:1, :2, :3)', [1, bigText, bigBin]);
  await con.execute('insert into conf_lob (id, note, pic) values (:1, :2, :3)', [2, 'small', Buffer.from([1, 2])]);
  await con.commit();
  r = await con.execute('select note, pic from conf_lob where id = 1');
  const noteLob = r.rows[0][0];
  const picLob = r.rows[0][1];
  check('clob via locator', (await noteLob.getData()) === bigText);
  check('blob via locator', Buffer.compare(await picLob.getData(), bigBin) === 0);
  r = await con.execute('select id, note, pic from conf_lob order by id', [],
    { fetchInfo: { NOTE: { type: oracledb.STRING }, PIC: { type: oracledb.BUFFER } } });
  check('clob as string', r.rows[0][1] === bigText && r.rows[1][1] === 'small');
  check('blob as bytes', Buffer.compare(r.rows[0][2], bigBin) === 0 && Buffer.compare(r.rows[1][2], Buffer.from([1, 2])) === 0);

  const tempClob = await con.createLob(oracledb.CLOB);
  await tempClob.write(bigText);
  const tempBlob = await con.createLob(oracledb.BLOB);
  await tempBlob.write(bigBin);
  await con.execute('insert into conf_lob (id, note, pic) values (3, :1, :2)', [tempClob, tempBlob]);
  await tempClob.close();
  await tempBlob.close();
  r = await con.execute('select dbms_lob_len, pic from (select length(note) dbms_lob_len, pic from conf_lob where id = 3)', [],
    { fetchInfo: { PIC: { type: oracledb.BUFFER } } });
  check('temporary LOB binds', r.rows[0][0] === bigText.length && Buffer.compare(r.rows[0][1], bigBin) === 0, r.rows[0][0]);

  // Text that looks like the server's internal number or date forms is text.
  await con.execute('create table conf_text (id number, v varchar2(40), n nvarchar2(40), c clob)');
  const looksAlike = ['#008000', '2006-08-21 11:07:02', '#1e5', '2024-01-02 03:04:05.123456 +01:00', '00123'];
  for (let i = 0; i < looksAlike.length; i++)
    await con.execute('insert into conf_text (id, v, n, c) values (:1, :2, :3, :4)',
      [i, looksAlike[i], looksAlike[i], looksAlike[i]]);
  r = await con.execute('select v, n, c from conf_text order by id', [], { fetchInfo: { C: { type: oracledb.STRING } } });
  check('text kept exactly', JSON.stringify(r.rows) === JSON.stringify(looksAlike.map(t => [t, t, t])),
    JSON.stringify(r.rows));
  await con.execute('drop table conf_text');

  await con.execute('drop table conf_lob');
  await con.execute('drop table conf_many');
  await con.close();
  console.log(`${failures.length} failure(s)`);
  process.exitCode = failures.length ? 1 : 0;
}

main().catch(e => {
  console.log('FAIL unexpected error: ' + (e && e.stack || e));
  process.exitCode = 1;
});
