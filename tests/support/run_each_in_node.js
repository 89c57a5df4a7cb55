// node run_each_in_node.js FOLDER COUNT: runs FOLDER/0.js ... as run_in_node.js runs one script
// (read as UTF-8, its script element's tag lines dropped), each in a context of its own so no
// script sees another's names, and writes what each wrote to N.out, or why it could not be
// told to N.error. One node start for many scripts.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const [folder, count] = process.argv.slice(2);
const pageWrites = fs.readFileSync(path.join(__dirname, 'page_writes.js'), 'utf8');
for (let i = 0; i < Number(count); ++i) {
    const file = path.join(folder, i + '.js');
    const source = new TextDecoder('utf-8').decode(fs.readFileSync(file));
    const runnable = source.split(/(?<=\n)/)
                         .filter((line) => !line.startsWith('<script') &&
                                           !line.startsWith('</script>'))
                         .join('');
    const context = vm.createContext({TextDecoder, TextEncoder});
    vm.runInContext(pageWrites, context);
    try {
        vm.runInContext(runnable, context, {filename: file, timeout: 2000});
    } catch (error) {
        context.tarnwickErrors.push(String(error));
    }
    const result = context.tarnwickWritten('utf-8');
    if (result.error !== undefined) {
        fs.writeFileSync(path.join(folder, i + '.error'), result.error);
    } else {
        fs.writeFileSync(path.join(folder, i + '.out'), result.bytes);
    }
}
