// The page's worker: runs one working mode at a time, in the wasm build of
// the programs' driver, on the files the page hands it. The files chosen are
// read in pieces where they lie (WORKERFS), the output is made in memory and
// handed back as a Blob only when the run ended well. The authentication
// and every copy of key material made here are overwritten when a run ends.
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
        postMessage({ type: 'progress', percent });
    }
}

function loadModule() {
    if (modulePromise === null) {
        modulePromise = createOrvanModule({
            print: (line) => printed.push(line),
            printErr: () => {},
        }).then((module) => {
            watchFiles(module);
            return module;
        });
    }
    return modulePromise;
}

// Reads of the chosen files go through here: each piece read is counted for
// the progress bar and its scratch copy overwritten once it is in the wasm
// memory. Writes of the output are counted where the output measures the
// progress (a key file being made).
function watchFiles(module) {
    const workerfs = module.FS.filesystems.WORKERFS;
    workerfs.stream_ops.read = (stream, buffer, offset, length, position) => {
        if (position >= stream.node.size) return 0;
        const piece = stream.node.contents.slice(position, position + length);
        const bytes = new Uint8Array(workerfs.reader.readAsArrayBuffer(piece));
        buffer.set(bytes, offset);
        bytes.fill(0);
        if (measured !== null && measured.node === stream.node) {
            done += bytes.length;
            report(measured.total);
        }
        return bytes.length;
    };
    const memfs = module.FS.filesystems.MEMFS;
    const write = memfs.stream_ops.write;
    memfs.stream_ops.write = (stream, buffer, offset, length, position, canOwn) => {
        const written = write(stream, buffer, offset, length, position, canOwn);
        if (measured !== null && measured.output) {
            done += written;
            report(measured.total);
        }
        return written;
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

// Copies the one file the run left in `folder`, as a Blob, with its name.
function takeOutput(FS, folder) {
    const names = FS.readdir(folder).filter((name) => name !== '.' && name !== '..');
    if (names.length !== 1) return null;
    const node = FS.lookupPath(`${folder}/${names[0]}`).node;
    if (!FS.isFile(node.mode)) return null;
    const contents = node.contents ? node.contents.subarray(0, node.usedBytes) : new Uint8Array(0);
    return { name: names[0], blob: new Blob([contents], { type: 'application/octet-stream' }) };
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
    const parameterFile = `${root}/orvan.par`;
    FS.writeFile(parameterFile, '');
    const args = ['orvan'];
    let folder = output;
    if (job.mode === 'make') {
        measured = { output: true, total: Math.max(2000, Number.parseInt(job.length, 10) || 0) };
        args.push('-m', '-k', job.keyName, '-l', job.length, '-a', job.authentication);
    } else if (job.mode === 'encrypt') {
        const key = mount('k', 'key', job.key);
        // The plain file is named from its own folder: its name is what the
        // crypted file stores.
        mount('p', job.plain.name, job.plain);
        folder = `${root}/p`;
        args.push('-e', '-f', job.plain.name, '-k', key, '-c', `${output}/${job.cryptedName}`);
        measured = { node: FS.lookupPath(`${folder}/${job.plain.name}`).node, total: job.plain.size };
    } else {
        const key = mount('k', 'key', job.key);
        const crypted = mount('c', 'crypted', job.crypted);
        args.push('-d', '-c', crypted, '-k', key);
        measured = { node: FS.lookupPath(crypted).node, total: job.crypted.size };
    }
    args.push('-p', parameterFile);

    const vector = argumentVector(module, args);
    if (job.authentication) job.authentication.fill(0);
    let outcome;
    let file = null;
    try {
        FS.chdir(folder);
        outcome = module._orvan_page_run(job.german ? 1 : 0, args.length, vector.argv);
        FS.chdir('/');
        if (outcome > 0 && outcome !== 4) file = takeOutput(FS, output);
    } finally {
        releaseArguments(module, vector);
        measured = null;
        FS.chdir('/');
        for (const at of mounts) FS.unmount(at);
        removeTree(FS, root);
    }
    postMessage({ type: 'done', outcome, lines: printed, file });
}

onmessage = (event) => {
    run(event.data).catch((error) => {
        postMessage({ type: 'done', outcome: -1, lines: printed.concat(String(error)), file: null });
    });
};
