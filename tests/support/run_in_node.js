// node run_in_node.js SCRIPT CHARSET: runs a JavaScript script as a page's script element would
// run it, the file read in the page's charset, and prints what it wrote in that charset's bytes.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
require(path.join(__dirname, 'page_writes.js'));

const [file, charset] = process.argv.slice(2);
const source = new TextDecoder(charset).decode(fs.readFileSync(file));
// The script element's own tags go; node takes the "<!--" and "-->" lines for comments.
const runnable = source.split(/(?<=\n)/)
                     .filter((line) => !line.startsWith('<script') && !line.startsWith('</script>'))
                     .join('');
try {
    vm.runInThisContext(runnable, {filename: file});
} catch (error) {
    globalThis.tarnwickErrors.push(String(error));
}
const result = globalThis.tarnwickWritten(charset);
if (result.error !== undefined) {
    process.stderr.write(result.error + '\n');
    process.exitCode = 1;
} else {
    process.stdout.write(result.bytes);
}
