// The page's worker: runs one working mode at a time, in the wasm build of
// the programs' driver, on the files the page hands it. The files chosen are
// read in pieces where they lie (WORKERFS); the output is made in pages. When
// the page streams the output into a file the user chose, each page past the
// first is handed to the page as it fills, with its position, and the rest
// once the run ended well; the module's writes wait while the page has more
// than QUEUED_PAGES of them still to write (write_pace.js). Otherwise full
// pages go to the browser's Blob storage (which keeps large ones on its
// disk, not in the page's memory) and are handed back as one Blob only when
// the run ended well. The files of a run have names of the worker's own
// under /run, never a name the user gave (those name only the download),
// and all of /run is overwritten and removed when the run ends, as are the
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

// An output file in pages of PAGE_SIZE bytes. A full page past the first
// leaves once the writes have moved past it; the first stays in memory,
// since encryption writes its header there last. A page has left either
// for the browser's Blob storage (a Blob) or, with a stream, for the page
// (null): a later write there follows it as a write of its own, and a read
// there is an error.
const PAGE_SIZE = 4 << 20;

class PagedOutput {
    // `stream`, if given, is shared by the files made in the output folder
    // in one run: the first one written to is the output and takes it.
    constructor(stream) {
        this.pages = [];
        this.size = 0;
        this.stream = stream;
    }

    streaming() {
        if (this.stream && this.stream.owner === null) this.stream.owner = this;
        return Boolean(this.stream) && this.stream.owner === this;
    }

    page(index) {
        while (this.pages.length <= index) this.pages.push(new Uint8Array(PAGE_SIZE));
        let page = this.pages[index];
        if (page instanceof Blob) {
            page = new Uint8Array(new FileReaderSync().readAsArrayBuffer(page));
            this.pages[index] = page;
        }
        return page;
    }

    write(source, position) {
        const streaming = this.streaming();
        let done = 0;
        while (done < source.length) {
            const at = position + done;
            const index = Math.floor(at / PAGE_SIZE);
            const inPage = at % PAGE_SIZE;
            const count = Math.min(source.length - done, PAGE_SIZE - inPage);
            const piece = source.subarray(done, done + count);
            if (index < this.pages.length && this.pages[index] === null) {
                this.stream.send(at, piece.slice());
            } else {
                this.page(index).set(piece, inPage);
            }
            done += count;
        }
        this.size = Math.max(this.size, position + source.length);
        const current = Math.floor(this.size / PAGE_SIZE);
        for (let index = 1; index < current; index++) {
            if (this.pages[index] instanceof Uint8Array) this.handOver(index, streaming);
        }
    }

    handOver(index, streaming) {
        const page = this.pages[index];
        if (streaming) {
            this.pages[index] = null;
            this.stream.send(index * PAGE_SIZE, page);
            return;
        }
        this.pages[index] = new Blob([page]);
        page.fill(0);
    }

    read(target, offset, length, position) {
        const end = Math.min(this.size, position + length);
        let at = position;
        while (at < end) {
            const index = Math.floor(at / PAGE_SIZE);
            const inPage = at % PAGE_SIZE;
            const count = Math.min(end - at, PAGE_SIZE - inPage);
            const page = this.pages[index];
            if (page === null) throw new Error('a part of the output already written to the chosen file was read');
            const bytes = page instanceof Blob
                ? new Uint8Array(new FileReaderSync().readAsArrayBuffer(page.slice(inPage, inPage + count)))
                : page.subarray(inPage, inPage + count);
            target.set(bytes, offset + (at - position));
            at += count;
        }
        return Math.max(0, end - position);
    }

    resize(size) {
        this.size = size;
        this.pages.length = Math.ceil(size / PAGE_SIZE);
    }

    // The pages still here, in the stream: the output's end and its first page.
    finishStream() {
        this.pages.forEach((page, index) => {
            if (page instanceof Uint8Array) {
                this.stream.send(index * PAGE_SIZE, page.subarray(0, Math.min(PAGE_SIZE, this.size - index * PAGE_SIZE)));
            }
        });
        this.pages = [];
    }

    blob() {
        const last = this.pages.length - 1;
        const parts = this.pages.map((page, index) =>
            page instanceof Blob ? page : page.subarray(0, index === last ? this.size - index * PAGE_SIZE : PAGE_SIZE));
        return new Blob(parts, { type: 'application/octet-stream' });
    }

    wipe() {
        for (const page of this.pages) if (page instanceof Uint8Array) page.fill(0);
        this.pages = [];
        this.size = 0;
    }
}

// The stream of one run into the file the user chose, held by the page:
// each piece is handed over (not copied) with its position, and the page
// answers each one it has written with a 'written' message.
const QUEUED_PAGES = 3;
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
    if (stream === null || stream.sent - stream.written <= QUEUED_PAGES) {
        write();
    } else {
        stream.waiting = write;
    }
}

function pieceWritten() {
    if (stream === null) return;
    stream.written += 1;
    if (stream.waiting !== null && stream.sent - stream.written <= QUEUED_PAGES) {
        const write = stream.waiting;
        stream.waiting = null;
        write();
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
        }).then((module) => {
            watchFiles(module);
            return module;
        });
    }
    return modulePromise;
}

// Each chosen file is read READ_AHEAD bytes at a time (a read of a File is
// a trip to the browser's storage, too costly for each 64 KiB the working
// modes ask for), kept per file until the run ends, then overwritten.
const READ_AHEAD = 4 << 20;
const readAhead = new Map();  // node -> { start, bytes }

function dropReadAhead() {
    for (const kept of readAhead.values()) kept.bytes.fill(0);
    readAhead.clear();
}

// Reads of the chosen files go through here: each piece read is counted for
// the progress bar. Writes of the output are counted where the output
// measures the progress (a key file being made). The page shows what was
// made, or, when it streams, what it has written of it.
function watchFiles(module) {
    const workerfs = module.FS.filesystems.WORKERFS;
    workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
        const node = stream.node;
        if (position >= node.size) return 0;
        const end = Math.min(node.size, position + length);
        let kept = readAhead.get(node);
        if (!kept || position < kept.start || end > kept.start + kept.bytes.length) {
            if (kept) kept.bytes.fill(0);
            const piece = node.contents.slice(position, Math.min(node.size, position + Math.max(length, READ_AHEAD)));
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

// The run's output at `path`: its size, and its bytes as a Blob or, when it
// streams, sent after the rest. Null when the run left no such file, or the
// stream went to another file of the run.
function takeOutput(FS, path) {
    const { node } = FS.analyzePath(path).exists ? FS.lookupPath(path) : { node: null };
    if (node === null || !FS.isFile(node.mode) || !node.paged) return null;
    const { paged } = node;
    if (!paged.stream) return { size: paged.size, blob: paged.blob() };
    if (!paged.streaming()) return null;
    const size = paged.size;
    paged.finishStream();
    return { size, streamed: true };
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
    stream = job.stream ? outputStream() : null;
    if (stream) FS.lookupPath(output).node.stream = stream;
    const parameterFile = `${root}/orvan.par`;
    FS.writeFile(parameterFile, '');
    const args = ['orvan'];
    let folder = output;
    let made;
    // The worker's paths, and the names the log shows for them.
    const names = {};
    if (job.mode === 'make') {
        made = `${output}/key`;
        names[made] = job.keyName;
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
        names[made] = job.cryptedName;
        args.push('-e', '-f', job.plain.name, '-k', key, '-c', made);
        measured = { node: FS.lookupPath(`${folder}/${job.plain.name}`).node, total: job.plain.size };
    } else {
        const key = mount('k', 'key', job.key);
        const crypted = mount('c', 'crypted', job.crypted);
        names[key] = job.key.name;
        names[crypted] = job.crypted.name;
        // Into a name of the worker's own: the stored name is only the
        // suggestion for the download, whatever it holds.
        made = `${output}/plain`;
        names[made] = job.plainName;
        args.push('-d', '-c', crypted, '-k', key, '-f', made);
        measured = { node: FS.lookupPath(crypted).node, total: job.crypted.size };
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
        measured = null;
        stream = null;
        FS.chdir('/');
        for (const at of mounts) FS.unmount(at);
        removeTree(FS, root);
    }
    postMessage({ type: 'done', outcome, lines: linesForTheUser(printed, names, parameterFile), file, storedName });
}

onmessage = (event) => {
    if (event.data.type === 'written') {
        pieceWritten();
        return;
    }
    run(event.data.job).catch((error) => {
        postMessage({ type: 'done', outcome: -1, lines: printed.concat(String(error)), file: null });
    });
};

// The module is made ready while the user fills in the form; a failure
// shows at the first run.
loadModule().catch(() => {});
