// Parses Oracle statements with the PL/SQL grammar of dt-sql-parser.
// Usage: node --import ./register.mjs check-oracle.mjs FILE
// FILE holds one statement per line as a JSON string. Every statement the
// grammar refuses is printed with its errors; the exit status is 1 then.
import { readFileSync } from 'node:fs';
import { PLSQL } from 'dt-sql-parser';

const file = process.argv[2];
if (!file) {
  console.error('usage: check-oracle.mjs FILE');
  process.exit(2);
}
const parser = new PLSQL();
const lines = readFileSync(file, 'utf8').split('\n').filter((l) => l.trim() !== '');
let failed = 0;
lines.forEach((line, i) => {
  const sql = JSON.parse(line);
  // The grammar reads scripts: every statement ends with ';'.
  const errors = parser.validate(/;\s*$/.test(sql) ? sql : `${sql};`);
  if (errors.length) {
    ++failed;
    console.log(`statement ${i + 1} refused:\n${sql}`);
    for (const e of errors.slice(0, 3))
      console.log(`  line ${e.startLine}, column ${e.startColumn}: ${e.message.slice(0, 200)}`);
  }
});
console.log(`${lines.length} statements, ${failed} refused`);
process.exit(failed ? 1 : 0);
