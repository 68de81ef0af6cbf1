// The page's worker: runs one working mode at a time, in the wasm build of
// the programs' driver, on the files the page hands it. The run's large
// input (the plain or the crypted file) comes from the page in pieces of
// PIECE_SIZE bytes, read ahead off this thread while the module works; the
// key file is read where it lies (WORKERFS). The output is made in pages of
// PIECE_SIZE bytes: each page past the first goes to the page as it fills,
// with its position, and the rest once the run ended well, and the page
// writes them into the file the user picked or keeps them as Blobs (in the
// browser's storage, which keeps large ones on its disk) for the download. The module waits (module_pace.js) while a piece it reads has
// not come yet, or while the page has more than QUEUED_PIECES of the output
// still to write. The files of a run have names of the worker's own under
// /run, never a name the user gave (those name only the download), and all
// of /run is overwritten and removed when the run ends, as are the
// authentication and every copy of key material made here.
'use strict';

let printed = [];
let modulePromise = null;
// The file whose reading measures the run's progress, and how much of it
// has been read or written.
let measured = null;
let done = 0;
let reported = -1;

function report(total) {
    const percent = total > 0 ? Math.min(100, Math.floor((done * 100) / total)) : 100;
    if (percent !== reported) {
        reported = percent;
        postMessage({ type: 'progress', percent, total });
    }
}

const PIECE_SIZE = 4 << 20;

// The output's pieces the page has written, handed back to be filled again.
const spare = [];

function freshPiece() {
    return spare.pop() || new Uint8Array(PIECE_SIZE);
}

// An output file in pages of PIECE_SIZE bytes. A full page past the first
// leaves for the page once the writes have moved past it; the first stays
// here, since encryption writes its header there last. A later write into a
// page that has left follows it as a write of its own; a read there is an
// error (the working modes never read their output back).
class PagedOutput {
    // `stream` is shared by the files made in the output folder in one run:
    // the first one written to is the output and takes it.
    constructor(stream) {
        this.pages = [];
        this.size = 0;
        this.stream = stream;
        this.handedOver = 1;  // the pages before this one have left, but the first
    }

    streaming() {
        if (this.stream.owner === null) this.stream.owner = this;
        return this.stream.owner === this;
    }

    page(index) {
        while (this.pages.length <= index) this.pages.push(freshPiece());
        return this.pages[index];
    }

    write(source, position) {
        // Another file of the run keeps its pages here.
        const streaming = this.streaming();
        let written = 0;
        while (written < source.length) {
            const at = position + written;
            const index = Math.floor(at / PIECE_SIZE);
            const inPage = at % PIECE_SIZE;
            const count = Math.min(source.length - written, PIECE_SIZE - inPage);
            const piece = source.subarray(written, written + count);
            if (index < this.pages.length && this.pages[index] === null) {
                this.stream.send(at, piece.slice());
            } else {
                this.page(index).set(piece, inPage);
            }
            written += count;
        }
        this.size = Math.max(this.size, position + source.length);
        if (!streaming) return;
        const full = Math.floor(this.size / PIECE_SIZE);
        for (let index = this.handedOver; index < full; index++) {
            if (this.pages[index] instanceof Uint8Array) {
                this.stream.send(index * PIECE_SIZE, this.pages[index]);
                this.pages[index] = null;
            }
            this.handedOver = index + 1;
        }
    }

    read(target, offset, length, position) {
        const end = Math.min(this.size, position + length);
        let at = position;
        while (at < end) {
            const index = Math.floor(at / PIECE_SIZE);
            const inPage = at % PIECE_SIZE;
            const count = Math.min(end - at, PIECE_SIZE - inPage);
            const page = this.pages[index];
            if (page === null) throw new Error('a part of the output already handed to the page was read');
            target.set(page.subarray(inPage, inPage + count), offset + (at - position));
            at += count;
        }
        return Math.max(0, end - position);
    }

    resize(size) {
        this.size = size;
        for (const page of this.pages.splice(Math.ceil(size / PIECE_SIZE))) if (page) page.fill(0);
        this.handedOver = Math.max(1, Math.min(this.handedOver, this.pages.length));
    }

    // The pages still here, in the stream: the output's end and its first page.
    finish() {
        this.pages.forEach((page, index) => {
            if (page instanceof Uint8Array) {
                this.stream.send(index * PIECE_SIZE, page.subarray(0, Math.min(PIECE_SIZE, this.size - index * PIECE_SIZE)));
            }
        });
        this.pages = [];
    }

    wipe() {
        for (const page of this.pages) if (page instanceof Uint8Array) page.fill(0);
        this.pages = [];
        this.size = 0;
    }
}

// The stream of one run's output to the page: each piece is handed over
// (not copied) with its position, and the page answers each one it has
// written with a 'written' message that hands the piece back.
const QUEUED_PIECES = 3;
let stream = null;

function outputStream() {
    return {
        owner: null,
        sent: 0,
        written: 0,
        waiting: null,
        send(position, bytes) {
            this.sent += 1;
            postMessage({ type: 'write', position, bytes }, [bytes.buffer]);
        },
    };
}

// Called before each write of the module: `write` goes on at once, or once
// the page has caught up with the stream.
function waitForRoom(write) {
    if (stream === null || stream.sent - stream.written <= QUEUED_PIECES) {
        write();
    } else {
        stream.waiting = write;
    }
}

function pieceWritten(bytes) {
    if (bytes && bytes.length === PIECE_SIZE && spare.length < QUEUED_PIECES + 2) spare.push(bytes);
    if (stream === null) return;
    stream.written += 1;
    if (stream.waiting !== null && stream.sent - stream.written <= QUEUED_PIECES) {
        const write = stream.waiting;
        stream.waiting = null;
        write();
    }
}

// The run's large input as the page sends it: pieces by their position,
// the position up to which the module has read, and the read that waits for
// a piece. A piece the module has read past is overwritten and handed back
// for the page to read the next one.
let input = null;
// The module's file system, once loaded: waitForInput looks up its streams.
let moduleFS = null;

// Made when a run's message comes, before the module is ready: the pieces
// that follow it wait here until the run has mounted the file.
function newInput() {
    return { node: null, pieces: new Map(), consumed: 0, failed: false, waiting: null, need: null };
}

function covered(range) {
    for (let at = range.start - (range.start % PIECE_SIZE); at < range.end; at += PIECE_SIZE) {
        if (!input.pieces.has(at)) return false;
    }
    return true;
}

// Called before each read of the module: `read` goes on at once, or once
// the pieces it needs have come.
function waitForInput(fd, length, read) {
    const opened = input === null ? null : moduleFS.getStream(fd);
    if (!opened || opened.node !== input.node || input.failed) {
        read();
        return;
    }
    const start = opened.position;
    const range = { start, end: Math.min(input.node.size, start + length) };
    if (range.start >= range.end || range.start < input.consumed || covered(range)) {
        read();
        return;
    }
    input.need = range;
    input.waiting = read;
}

function pieceCame(message) {
    if (input === null) {
        new Uint8Array(message.bytes || 0).fill(0);
        return;
    }
    if (message.failed) input.failed = true;
    else input.pieces.set(message.position, new Uint8Array(message.bytes));
    if (input.waiting !== null && (input.failed || covered(input.need))) {
        const read = input.waiting;
        input.waiting = null;
        read();
    }
}

// Drops the pieces wholly before `position`, handing each back.
function consumedUpTo(position) {
    input.consumed = Math.max(input.consumed, position);
    for (const [at, bytes] of input.pieces) {
        if (at + bytes.length <= position) {
            bytes.fill(0);
            input.pieces.delete(at);
            postMessage({ type: 'taken', bytes }, [bytes.buffer]);
        }
    }
}

function loadModule() {
    if (modulePromise === null) {
        // The module's wasm is given as bytes (the page holds it in base64),
        // so the module never fetches it: the page's policy would refuse.
        const wasm = Uint8Array.from(atob(ORVAN_WASM_BASE64), (c) => c.charCodeAt(0));
        modulePromise = createOrvanModule({
            wasmBinary: wasm,
            print: (line) => printed.push(line),
            printErr: () => {},
            waitForRoom,
            waitForInput,
        }).then((module) => {
            moduleFS = module.FS;
            watchFiles(module);
            return module;
        });
    }
    return modulePromise;
}

// A chosen file that the page does not send (the key file, or the input
// read again behind what was sent) is read READ_AHEAD bytes at a time (a
// read of a File is a trip to the browser's storage, too costly for each
// 64 KiB the working modes ask for), kept per file until the run ends, then
// overwritten.
const READ_AHEAD = 4 << 20;
const readAhead = new Map();  // node -> { start, bytes }

function dropReadAhead() {
    for (const kept of readAhead.values()) kept.bytes.fill(0);
    readAhead.clear();
}

// Copies [position, end) of the input from its pieces, which waitForInput
// made sure are there; false when they are not (a read behind them).
function readFromPieces(buffer, offset, position, end) {
    let at = position;
    while (at < end) {
        const start = at - (at % PIECE_SIZE);
        const piece = input.pieces.get(start);
        if (!piece) return false;
        const count = Math.min(end - at, start + piece.length - at);
        buffer.set(piece.subarray(at - start, at - start + count), offset + (at - position));
        at += count;
    }
    consumedUpTo(end - (end % PIECE_SIZE));
    return true;
}

// Reads of the chosen files go through here: each piece read is counted for
// the progress bar. Writes of the output are counted where the output
// measures the progress (a key file being made). The page shows what was
// made, or, when it streams, what it has written of it.
function watchFiles(module) {
    const workerfs = module.FS.filesystems.WORKERFS;
    const readWhereItLies = (node, buffer, offset, position, end) => {
        let kept = readAhead.get(node);
        if (!kept || position < kept.start || end > kept.start + kept.bytes.length) {
            if (kept) kept.bytes.fill(0);
            const piece = node.contents.slice(position, Math.min(node.size, Math.max(end, position + READ_AHEAD)));
            try {
                kept = { start: position, bytes: new Uint8Array(workerfs.reader.readAsArrayBuffer(piece)) };
            } catch {
                // The file changed or went away since it was chosen: a
                // failed read for the working mode (EIO), which says so.
                readAhead.delete(node);
                throw new module.FS.ErrnoError(29);
            }
            readAhead.set(node, kept);
        }
        buffer.set(kept.bytes.subarray(position - kept.start, end - kept.start), offset);
    };
    workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
        const node = stream.node;
        if (position >= node.size) return 0;
        const end = Math.min(node.size, position + length);
        if (input !== null && input.node === node) {
            if (input.failed) throw new module.FS.ErrnoError(29);
            if (!readFromPieces(buffer, offset, position, end)) {
                readWhereItLies(node, buffer, offset, position, end);
            }
        } else {
            readWhereItLies(node, buffer, offset, position, end);
        }
        if (measured !== null && measured.node === node) {
            done += end - position;
            report(measured.total);
        }
        return end - position;
    };
    // Files made in the output folder keep their bytes in a PagedOutput.
    const memfs = module.FS.filesystems.MEMFS;
    const createNode = memfs.createNode;
    memfs.createNode = (parent, name, mode, dev) => {
        const node = createNode(parent, name, mode, dev);
        if (parent && parent.pagedOutput && module.FS.isFile(mode)) node.paged = new PagedOutput(parent.stream);
        return node;
    };
    const resize = memfs.resizeFileStorage;
    memfs.resizeFileStorage = (node, size) => {
        if (!node.paged) return resize(node, size);
        node.paged.resize(size);
        node.usedBytes = size;
    };
    // The file nodes' operations, which MEMFS copied into its table when
    // it mounted the root.
    const fileOps = memfs.ops_table.file.stream;
    const read = fileOps.read;
    fileOps.read = (stream, buffer, offset, length, position) => {
        const node = stream.node;
        return node.paged ? node.paged.read(buffer, offset, length, position) : read(stream, buffer, offset, length, position);
    };
    const write = fileOps.write;
    fileOps.write = (stream, buffer, offset, length, position, canOwn) => {
        const node = stream.node;
        if (!node.paged) return write(stream, buffer, offset, length, position, canOwn);
        node.paged.write(buffer.subarray(offset, offset + length), position);
        node.usedBytes = node.paged.size;
        node.timestamp = Date.now();
        if (measured !== null && measured.output) {
            done += length;
            report(measured.total);
        }
        return length;
    };
}

// Overwrites and removes every file below `path`, then the folder itself.
function removeTree(FS, path) {
    for (const name of FS.readdir(path)) {
        if (name === '.' || name === '..') continue;
        const child = `${path}/${name}`;
        const node = FS.lookupPath(child).node;
        if (FS.isDir(node.mode)) {
            removeTree(FS, child);
        } else {
            if (node.paged) node.paged.wipe();
            if (node.contents && node.contents.fill) node.contents.fill(0);
            FS.unlink(child);
        }
    }
    FS.rmdir(path);
}

function mountFile(FS, folder, name, file) {
    FS.mkdir(folder);
    FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name, data: file }] }, folder);
    return `${folder}/${name}`;
}

// The run's output at `path`: its size, once its last pieces are sent.
// Null when the run left no such file, or the stream went to another file
// of the run.
function takeOutput(FS, path) {
    const { node } = FS.analyzePath(path).exists ? FS.lookupPath(path) : { node: null };
    if (node === null || !FS.isFile(node.mode) || !node.paged || !node.paged.streaming()) return null;
    const { size } = node.paged;
    node.paged.finish();
    return { size };
}

// The run's lines with the worker's own paths put back into the names the
// user knows them by; a line that names `hidden` (the empty parameter file
// that stands in for the form) is left out.
function linesForTheUser(lines, names, hidden) {
    const paths = Object.keys(names).sort((a, b) => b.length - a.length);
    return lines.filter((line) => !line.includes(hidden))
        .map((line) => paths.reduce((shown, path) => shown.split(path).join(names[path]), line));
}

// Writes the arguments into the wasm memory as a C argv; returns it and the
// places to overwrite and free afterwards.
function argumentVector(module, args) {
    const strings = args.map((arg) => {
        const bytes = typeof arg === 'string' ? new TextEncoder().encode(arg) : arg;
        const at = module._malloc(bytes.length + 1);
        module.HEAPU8.set(bytes, at);
        module.HEAPU8[at + bytes.length] = 0;
        return { at, length: bytes.length + 1 };
    });
    const argv = module._malloc(4 * strings.length);
    strings.forEach((string, n) => {
        module.HEAPU32[(argv >> 2) + n] = string.at;
    });
    return { argv, strings };
}

function releaseArguments(module, { argv, strings }) {
    for (const { at, length } of strings) {
        module.HEAPU8.fill(0, at, at + length);
        module._free(at);
    }
    module._free(argv);
}

// Room for the name a crypted file stores (at most 255 bytes) and its end.
const STORED_NAME_CAPACITY = 256;

// A stored name's bytes as text: UTF-8 where they are, else one character
// for each byte, as older systems wrote them.
function nameOf(bytes) {
    try {
        return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch {
        return String.fromCharCode(...bytes);
    }
}

// The length the key file will have, as the programs take the digits of -l.
function keyFileLength(digits) {
    return Math.max(2000, Math.min(0x7fffffff, Number(digits) || 0));
}

async function run(job) {
    const module = await loadModule();
    const FS = module.FS;
    printed = [];
    done = 0;
    reported = -1;
    const root = '/run';
    FS.mkdir(root);
    const mounts = [];
    const mount = (folder, name, file) => {
        mounts.push(`${root}/${folder}`);
        return mountFile(FS, `${root}/${folder}`, name, file);
    };
    const output = `${root}/out`;
    FS.mkdir(output);
    FS.lookupPath(output).node.pagedOutput = true;
    stream = outputStream();
    FS.lookupPath(output).node.stream = stream;
    const parameterFile = `${root}/orvan.par`;
    FS.writeFile(parameterFile, '');
    const args = ['orvan'];
    let folder = output;
    let made;
    // The worker's paths of the chosen files, and the names the log shows
    // for them.
    const names = {};
    if (job.mode === 'make') {
        made = `${output}/key`;
        measured = { output: true, total: keyFileLength(job.length) };
        args.push('-m', '-k', made, '-l', job.length, '-a', job.authentication);
    } else if (job.mode === 'encrypt') {
        const key = mount('k', 'key', job.key);
        names[key] = job.key.name;
        // The plain file is named from its own folder: its name is what the
        // crypted file stores.
        mount('p', job.plain.name, job.plain);
        folder = `${root}/p`;
        made = `${output}/crypted`;
        args.push('-e', '-f', job.plain.name, '-k', key, '-c', made);
        measured = { node: FS.lookupPath(`${folder}/${job.plain.name}`).node, total: job.plain.size };
        input.node = measured.node;
    } else {
        const key = mount('k', 'key', job.key);
        const crypted = mount('c', 'crypted', job.crypted);
        names[key] = job.key.name;
        names[crypted] = job.crypted.name;
        // Into a name of the worker's own: the stored name is only the
        // suggestion for the download, whatever it holds.
        made = `${output}/plain`;
        args.push('-d', '-c', crypted, '-k', key, '-f', made);
        measured = { node: FS.lookupPath(crypted).node, total: job.crypted.size };
        input.node = measured.node;
    }
    args.push('-p', parameterFile);

    const vector = argumentVector(module, args);
    if (job.authentication) job.authentication.fill(0);
    let outcome;
    let file = null;
    let storedName = '';
    const storedAt = module._malloc(STORED_NAME_CAPACITY);
    try {
        FS.chdir(folder);
        outcome = await module.ccall('orvan_page_run', 'number', ['number', 'number', 'number', 'number', 'number'],
            [job.german ? 1 : 0, args.length, vector.argv, storedAt, STORED_NAME_CAPACITY], { async: true });
        FS.chdir('/');
        if (outcome > 0 && outcome !== 4) file = takeOutput(FS, made);
        storedName = nameOf(module.HEAPU8.subarray(storedAt, module.HEAPU8.indexOf(0, storedAt)));
    } finally {
        module._free(storedAt);
        releaseArguments(module, vector);
        dropReadAhead();
        if (input !== null) consumedUpTo(Infinity);
        input = null;
        measured = null;
        stream = null;
        FS.chdir('/');
        for (const at of mounts) FS.unmount(at);
        removeTree(FS, root);
    }
    // The output's path stays for the page, which knows the name it gets.
    postMessage({ type: 'done', outcome, lines: linesForTheUser(printed, names, parameterFile), output: made, file,
        storedName });
}

onmessage = (event) => {
    if (event.data.type === 'written') {
        pieceWritten(event.data.bytes);
        return;
    }
    if (event.data.type === 'piece') {
        pieceCame(event.data);
        return;
    }
    const { job } = event.data;
    input = job.plain || job.crypted ? newInput() : null;
    run(job).catch((error) => {
        input = null;
        postMessage({ type: 'done', outcome: -1, lines: printed.concat(String(error)), file: null });
    });
};

// The module is made ready while the user fills in the form; a failure
// shows at the first run.
loadModule().catch(() => {});
