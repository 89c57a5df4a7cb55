// Loaded before a page's scripts, in node and in Chromium alike: document.write and writeln keep
// what they are given, and tarnwickWritten(label) gives it back as the bytes the page's charset
// has for it, by a table of the runtime's own decoder, so a test compares bytes with bytes.
'use strict';
(function () {
    const written = [];
    const errors = [];
    const capture = (end) => (...parts) => {
        written.push(parts.join('') + end);
    };
    if (typeof document === 'undefined') {
        globalThis.document = {};
    }
    document.write = capture('');
    document.writeln = capture('\n');
    if (typeof addEventListener === 'function') {
        addEventListener('error', (event) => errors.push(String(event.message)));
    }

    // Every character the decoder gives for a sequence of the charset, and that sequence.
    function tableOf(label, decode) {
        const table = new Map();
        const learn = (sequences) => {
            // One decoding for them all, each sequence followed by a line feed: a sequence that
            // is no character gives U+FFFD (and its ASCII trail byte), never a lone character.
            const width = sequences[0].length + 1;
            const buffer = new Uint8Array(sequences.length * width);
            sequences.forEach((sequence, i) => {
                buffer.set(sequence, i * width);
                buffer[i * width + width - 1] = 0x0a;
            });
            decode(buffer).split('\n').forEach((text, i) => {
                if (i < sequences.length && text.length === 1 && text !== '\ufffd' &&
                    !table.has(text)) {
                    table.set(text, sequences[i]);
                }
            });
        };
        if (label === 'gbk' || label === 'gb18030') {
            const pairs = [];
            for (let lead = 0x81; lead <= 0xfe; ++lead) {
                for (let trail = 0x40; trail <= 0xfe; ++trail) {
                    if (trail !== 0x7f) {
                        pairs.push([lead, trail]);
                    }
                }
            }
            learn(pairs);
            const fours = [];
            for (let a = 0x81; a <= 0x84; ++a) {
                for (let b = 0x30; b <= 0x39; ++b) {
                    for (let c = 0x81; c <= 0xfe; ++c) {
                        for (let d = 0x30; d <= 0x39; ++d) {
                            fours.push([a, b, c, d]);
                        }
                    }
                }
            }
            learn(fours);
        }
        // One at a time: a line feed cannot stand between them.
        for (let byte = 0; byte < 256; ++byte) {
            const text = decode(new Uint8Array([byte]));
            if (text.length === 1 && text !== '\ufffd' && !table.has(text)) {
                table.set(text, [byte]);
            }
        }
        return table;
    }

    // Outside the basic plane GB18030 counts on from 90 30 81 30.
    function gb18030Supplementary(code) {
        let index = code - 0x10000;
        const d = index % 10;
        index = (index - d) / 10;
        const c = index % 126;
        index = (index - c) / 126;
        const b = index % 10;
        const a = (index - b) / 10;
        return [0x90 + a, 0x30 + b, 0x81 + c, 0x30 + d];
    }

    function encoded(text, label) {
        const decoder = new TextDecoder(label, {ignoreBOM: true});
        const encoding = decoder.encoding;
        if (encoding === 'utf-8') {
            if (!text.isWellFormed()) {
                return {error: 'a lone surrogate has no UTF-8'};
            }
            return {bytes: new TextEncoder().encode(text)};
        }
        const decode = (bytes) => decoder.decode(bytes);
        const table = tableOf(encoding, decode);
        const bytes = [];
        for (let at = 0; at < text.length;) {
            const code = text.codePointAt(at);
            const character = String.fromCodePoint(code);
            let sequence = table.get(character);
            if (sequence === undefined && code > 0xffff && encoding !== 'windows-1252') {
                const four = gb18030Supplementary(code);
                sequence = decode(new Uint8Array(four)) === character ? four : undefined;
            }
            if (sequence === undefined) {
                return {error: 'U+' + code.toString(16).toUpperCase() + ' at code unit ' + at +
                               ' has no bytes in ' + encoding};
            }
            bytes.push(...sequence);
            at += character.length;
        }
        return {bytes: Uint8Array.from(bytes)};
    }

    // What the page wrote, or why it cannot be compared: an error it threw, a charset it was not
    // read in, a character its charset cannot hold.
    globalThis.tarnwickWritten = (label) => {
        if (errors.length > 0) {
            return {error: 'the page threw: ' + errors.join('; ')};
        }
        const expected = new TextDecoder(label).encoding;
        if (typeof document.characterSet === 'string' &&
            document.characterSet.toLowerCase() !== expected) {
            return {error: 'the page was read as ' + document.characterSet + ', not ' + expected};
        }
        return encoded(written.join(''), label);
    };
    globalThis.tarnwickErrors = errors;
})();
