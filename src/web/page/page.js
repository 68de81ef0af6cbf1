// The page: three forms that hand their files to the worker, which runs the
// programs' working modes on them, and say in words what a run came to.
'use strict';

const TEXTS = {
    en: {
        title: 'orvan: encrypt, decrypt, make key files',
        help:
            'Everything happens in this page, on this computer: nothing is sent anywhere, and the page works offline. ' +
            'The files it writes are the same as those of orvan-en and orvan-de, and it reads theirs. ' +
            'Choose the files or drop them on their fields. There is no parameter file here. ' +
            'Where the browser allows it, you pick the file for the output when you start; ' +
            'it is replaced only by a complete, good output.',
        compatibility:
            'orvan\'s cipher is a compatibility format for files in its format, not a modern cipher, and its CRC ' +
            'detects accidents, not tampering. For new secrets, use a modern authenticated cipher.',
        tabs: 'What to do',
        tab_make: 'Make a key file',
        tab_encrypt: 'Encrypt',
        tab_decrypt: 'Decrypt',
        authentication: 'Passphrase (authentication)',
        authentication_again: 'Passphrase again',
        made_again: 'The same passphrase and length make the same key file again.',
        length: 'Length of the key file in bytes (at least 2000)',
        length_note: 'Digits only, for example 100000.',
        length_wrong: 'Digits only, for example 100000: the length was not taken.',
        key_name: 'Name of the key file',
        plain_file: 'Plain file',
        key_file: 'Key file',
        crypted_file: 'Encrypted file',
        crypted_name: 'Name of the encrypted file',
        run_make: 'Make the key file',
        run_encrypt: 'Encrypt',
        run_decrypt: 'Decrypt',
        stop: 'Stop',
        progress_make: 'Progress of making the key file',
        progress_encrypt: 'Progress of encrypting',
        progress_decrypt: 'Progress of decrypting',
        drop: 'or drop a file here',
        only_one: 'Only one file is taken: {name}.',
        log: 'What the program said',
        download: 'Download',
        save: 'Save as ...',
        saved: 'Saved.',
        written: 'Written into the chosen file',
        working: 'Working ...',
        language: 'Deutsch',
        key_file_made: 'The key file was made.',
        encrypted: 'The file was encrypted.',
        decrypted: 'CRC ok: the decrypted file is complete and unchanged.',
        crc_wrong: 'The CRC does not match: the file was not offered.',
        wrong_key: 'Wrong key file, or the file is damaged. Choose the key file it was encrypted with.',
        key_too_short: 'The key file is too short for this. Choose the key file it was made with.',
        not_read: 'A chosen file could not be read. Choose it again.',
        not_written: 'The output could not be written. Nothing was offered.',
        name_unusable: 'This file name cannot be used. Give a shorter name (at most 255 bytes).',
        failed: 'Nothing was written.',
        broke_off: 'The run broke off (perhaps the memory ran short). Nothing was offered.',
        stopped: 'Stopped. Nothing was offered, and a chosen file was left as it was.',
        differ: 'The two passphrases differ.',
        choose: 'Choose every file first.',
        no_name: 'This file name cannot be used. Give a name with letters or digits.',
        leave: 'A run is still going on.',
    },
    de: {
        title: 'orvan: verschlüsseln, entschlüsseln, Schlüsseldateien anlegen',
        help:
            'Alles geschieht in dieser Seite, auf diesem Rechner: nichts wird irgendwohin geschickt, und die Seite ' +
            'arbeitet auch offline. Sie schreibt dieselben Dateien wie orvan-en und orvan-de und liest deren Dateien. ' +
            'Dateien auswählen oder auf ihr Feld ziehen. Eine Parameterdatei gibt es hier nicht. ' +
            'Wo der Browser es erlaubt, wählen Sie beim Start die Datei für das Ergebnis; ' +
            'sie wird nur durch ein vollständiges, gutes Ergebnis ersetzt.',
        compatibility:
            'Die Verschlüsselung von orvan ist ein Format für vorhandene Dateien in diesem Format, keine moderne ' +
            'Verschlüsselung, und ihre CRC erkennt Versehen, keine Manipulation. Für neue Geheimnisse eine moderne ' +
            'authentifizierte Verschlüsselung verwenden.',
        tabs: 'Was tun',
        tab_make: 'Schlüsseldatei anlegen',
        tab_encrypt: 'Verschlüsseln',
        tab_decrypt: 'Entschlüsseln',
        authentication: 'Passphrase (Authentisierung)',
        authentication_again: 'Passphrase noch einmal',
        made_again: 'Dieselbe Passphrase und Länge ergeben wieder dieselbe Schlüsseldatei.',
        length: 'Länge der Schlüsseldatei in Bytes (mindestens 2000)',
        length_note: 'Nur Ziffern, zum Beispiel 100000.',
        length_wrong: 'Nur Ziffern, zum Beispiel 100000: die Länge wurde nicht übernommen.',
        key_name: 'Name der Schlüsseldatei',
        plain_file: 'Klardatei',
        key_file: 'Schlüsseldatei',
        crypted_file: 'Verschlüsselte Datei',
        crypted_name: 'Name der verschlüsselten Datei',
        run_make: 'Schlüsseldatei anlegen',
        run_encrypt: 'Verschlüsseln',
        run_decrypt: 'Entschlüsseln',
        stop: 'Abbrechen',
        progress_make: 'Fortschritt beim Anlegen der Schlüsseldatei',
        progress_encrypt: 'Fortschritt beim Verschlüsseln',
        progress_decrypt: 'Fortschritt beim Entschlüsseln',
        drop: 'oder eine Datei hierher ziehen',
        only_one: 'Nur eine Datei wird genommen: {name}.',
        log: 'Was das Programm meldete',
        download: 'Herunterladen',
        save: 'Speichern unter ...',
        saved: 'Gespeichert.',
        written: 'In die gewählte Datei geschrieben',
        working: 'Bitte warten ...',
        language: 'English',
        key_file_made: 'Die Schlüsseldatei wurde angelegt.',
        encrypted: 'Die Datei wurde verschlüsselt.',
        decrypted: 'CRC ok: die entschlüsselte Datei ist vollständig und unverändert.',
        crc_wrong: 'Die CRC stimmt nicht: die Datei wurde nicht angeboten.',
        wrong_key: 'Falsche Schlüsseldatei, oder die Datei ist beschädigt. Wählen Sie die Schlüsseldatei, ' +
            'mit der sie verschlüsselt wurde.',
        key_too_short: 'Die Schlüsseldatei ist dafür zu kurz. Wählen Sie die Schlüsseldatei, mit der sie angelegt wurde.',
        not_read: 'Eine gewählte Datei konnte nicht gelesen werden. Wählen Sie sie noch einmal.',
        not_written: 'Das Ergebnis konnte nicht geschrieben werden. Es wurde nichts angeboten.',
        name_unusable: 'Dieser Dateiname kann nicht verwendet werden. Geben Sie einen kürzeren Namen ' +
            '(höchstens 255 Bytes).',
        failed: 'Es wurde nichts geschrieben.',
        broke_off: 'Der Lauf brach ab (vielleicht reichte der Speicher nicht). Es wurde nichts angeboten.',
        stopped: 'Abgebrochen. Es wurde nichts angeboten, und eine gewählte Datei blieb, wie sie war.',
        differ: 'Die beiden Passphrasen sind verschieden.',
        choose: 'Zuerst alle Dateien auswählen.',
        no_name: 'Dieser Dateiname kann nicht verwendet werden. Geben Sie einen Namen mit Buchstaben oder Ziffern.',
        leave: 'Ein Lauf ist noch nicht fertig.',
    },
};

// The outcomes that orvan_page_run returns (page_outcome.h), by the name
// the page shows them under; a file is offered only for the first three.
const OUTCOMES = ['failed', 'key_file_made', 'encrypted', 'decrypted', 'crc_wrong', 'wrong_key', 'key_too_short',
    'not_read', 'not_written', 'name_unusable'];
const OFFERED = new Set(['key_file_made', 'encrypted', 'decrypted']);

let language = (navigator.language || 'en').toLowerCase().startsWith('de') ? 'de' : 'en';
let current = null;  // the run going on: { form, stop }
const workerScript = URL.createObjectURL(
    new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }),
);
let worker = new Worker(workerScript);

function text(key, values = {}) {
    return TEXTS[language][key].replace(/\{(\w+)\}/g, (_, name) => values[name]);
}

// Every text on the page comes from its key, so switching the language
// switches what a result already shows too.
function showTexts() {
    document.documentElement.lang = language;
    document.title = text('title');
    for (const element of document.querySelectorAll('[data-text]')) {
        element.textContent = text(element.dataset.text, JSON.parse(element.dataset.values || '{}'));
    }
    for (const element of document.querySelectorAll('[data-label]')) {
        element.setAttribute('aria-label', text(element.dataset.label));
    }
    document.getElementById('language').lang = language === 'de' ? 'en' : 'de';
}

function say(element, key, values) {
    element.dataset.text = key;
    if (values) element.dataset.values = JSON.stringify(values);
    else delete element.dataset.values;
    element.textContent = text(key, values);
}

// A name the user gave or a crypted file stored, as the name of a file to
// download: its last part, without characters that file systems refuse or
// hide behind, nor leading dots (a hidden file). Empty when nothing is left.
function downloadName(name) {
    const last = name.split(/[/\\]/).pop();
    return last.replace(/[\u0000-\u001f\u007f<>:"|?*]/g, '_').replace(/^[\s.]+|[\s.]+$/g, '');
}

// The file chosen in a file field, or dropped on it.
const chosen = new Map();

function setUpFileField(field) {
    const input = field.querySelector('input[type=file]');
    const shown = field.querySelector('.chosen');
    const take = (file, several) => {
        chosen.set(input.id, file);
        if (several) say(shown, 'only_one', { name: file.name });
        else shown.textContent = file ? `${file.name} (${file.size} B)` : '';
        if (!several) delete shown.dataset.text;
        const named = field.dataset.names && document.getElementById(field.dataset.names);
        if (named && file) named.value = `${file.name}.crypt`;
    };
    input.addEventListener('change', () => take(input.files[0] || null, false));
    field.addEventListener('dragover', (event) => {
        event.preventDefault();
        field.classList.add('over');
    });
    field.addEventListener('dragleave', () => field.classList.remove('over'));
    field.addEventListener('drop', (event) => {
        event.preventDefault();
        field.classList.remove('over');
        const dropped = event.dataTransfer.files;
        if (dropped.length === 0) return;
        // The field shows the dropped file's name where it showed "No file
        // chosen", as if it had been chosen.
        const one = new DataTransfer();
        one.items.add(dropped[0]);
        input.files = one.files;
        take(dropped[0], dropped.length > 1);
    });
}

function result(form) {
    return form.querySelector('.result');
}

function clearResult(form) {
    const box = result(form);
    for (const link of box.querySelectorAll('a[href]')) URL.revokeObjectURL(link.href);
    box.querySelector('.lines').textContent = '';
    box.querySelector('.log').hidden = true;
    box.querySelector('.log').open = false;
    const verdict = box.querySelector('.verdict');
    verdict.textContent = '';
    delete verdict.dataset.text;
    box.querySelector('.offer').replaceChildren();
    box.dataset.outcome = '';
    box.className = 'result';
}

function offer(form, file, name, target) {
    const place = result(form).querySelector('.offer');
    if (target) {
        const written = document.createElement('span');
        written.className = 'written';
        written.dataset.name = target.name;
        written.dataset.text = 'written';
        written.append(text('written'));
        const shown = document.createElement('span');
        shown.textContent = `: ${target.name}`;
        place.append(written, shown);
        return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file.blob);
    link.download = name;
    link.className = 'download';
    const label = document.createElement('span');
    say(label, 'download');
    link.append(label, `: ${name}`);
    place.append(link);
    if (window.showSaveFilePicker) {
        const save = document.createElement('button');
        save.type = 'button';
        say(save, 'save');
        save.addEventListener('click', async () => {
            try {
                const handle = await window.showSaveFilePicker({ suggestedName: name });
                const writable = await handle.createWritable();
                await file.blob.stream().pipeTo(writable);
                say(save, 'saved');
            } catch (error) {
                save.textContent = `${text('save')} (${error.name})`;
            }
        });
        place.append(save);
    }
}

// Shows what the run came to: the headline in words (announced, and
// focused), the file offered for one that ended well, and the program's
// lines folded away below.
function finish(form, outcome, lines, offered) {
    const box = result(form);
    box.querySelector('.lines').textContent = lines.join('\n');
    box.querySelector('.log').hidden = lines.length === 0;
    const verdict = box.querySelector('.verdict');
    say(verdict, outcome);
    box.classList.add(offered ? 'good' : 'bad');
    if (offered) offer(form, offered.file, offered.name, offered.target);
    box.dataset.outcome = outcome;
    if (!offered) form.querySelector('progress').value = 0;
    const announce = document.getElementById('announce');
    announce.textContent = '';
    // A change after the region was emptied is read out, even the same text twice.
    requestAnimationFrame(() => {
        announce.textContent = verdict.textContent;
    });
    verdict.focus();
}

// The file the user picks for the output, where the browser lets a page
// write one: the picker is asked at once, while the click that started the
// run still counts as the user's. Null (the output is then offered for
// download) without that means, or when the user cancels.
async function pickTarget(suggestedName) {
    if (!window.showSaveFilePicker) return null;
    try {
        const handle = await window.showSaveFilePicker({ suggestedName });
        return { name: handle.name, writable: await handle.createWritable() };
    } catch {
        return null;
    }
}

// Writes the pieces the worker sends, in order, at their positions, and
// tells the worker of each one written (handing it back), so that it makes
// no more than a few pieces ahead. The browser writes them to a file of its
// own beside the chosen one, which close() puts in its place and abort()
// removes: the chosen file is replaced only by a complete, good output.
function targetStream(writable, onWritten) {
    let queue = Promise.resolve();
    return {
        write(position, bytes) {
            queue = queue
                .then(() => writable.write({ type: 'write', position, data: bytes }))
                .then(() => onWritten(bytes));
        },
        async close(size) {
            await queue;
            await writable.truncate(size);
            await writable.close();
            return null;
        },
        async abort() {
            await queue.catch(() => {});
            await writable.abort().catch(() => {});
        },
    };
}

// Keeps the pieces the worker sends as Blobs, which the browser holds in
// its storage for Blobs (large ones on its disk) rather than in the page,
// and makes them one Blob for the download at close(). A piece written over
// one kept before replaces what it covers.
function blobStream(onWritten) {
    let parts = [];  // { position, blob }, none covering another
    return {
        write(position, bytes) {
            const end = position + bytes.length;
            const kept = [];
            for (const part of parts) {
                const partEnd = part.position + part.blob.size;
                if (partEnd <= position || part.position >= end) {
                    kept.push(part);
                    continue;
                }
                if (part.position < position) kept.push({ position: part.position, blob: part.blob.slice(0, position - part.position) });
                if (partEnd > end) kept.push({ position: end, blob: part.blob.slice(end - part.position) });
            }
            kept.push({ position, blob: new Blob([bytes]) });
            parts = kept;
            onWritten(bytes);
        },
        async close(size) {
            parts.sort((x, y) => x.position - y.position);
            const whole = new Blob(parts.map((part) => part.blob), { type: 'application/octet-stream' });
            parts = [];
            return whole.slice(0, size, 'application/octet-stream');
        },
        async abort() {
            parts = [];
        },
    };
}

// Reads the run's large input ahead of the worker, PIECE_SIZE bytes at a
// time and at most INPUT_AHEAD pieces before what it has taken: the browser
// reads the next piece while the worker combines the one before, instead of
// the worker waiting for each read.
const PIECE_SIZE = 4 << 20;
const INPUT_AHEAD = 3;

function feedInput(file, send) {
    let ahead = 0;
    let room = null;
    let stopped = false;
    (async () => {
        for (let at = 0; at < file.size && !stopped; at += PIECE_SIZE) {
            while (ahead >= INPUT_AHEAD && !stopped) await new Promise((go) => { room = go; });
            if (stopped) return;
            const bytes = await file.slice(at, at + PIECE_SIZE).arrayBuffer();
            if (stopped) return;
            ahead += 1;
            send({ type: 'piece', position: at, bytes }, [bytes]);
        }
    })().catch(() => {
        // The file changed or went away since it was chosen: the worker
        // fails the read that needs the piece, and says so.
        if (!stopped) send({ type: 'piece', failed: true }, []);
    });
    const wake = () => {
        if (room !== null) {
            const go = room;
            room = null;
            go();
        }
    };
    return {
        taken() {
            ahead -= 1;
            wake();
        },
        stop() {
            stopped = true;
            wake();
        },
    };
}

function setRunning(form, running) {
    for (const button of document.querySelectorAll('button.run')) button.disabled = running;
    const stop = form.querySelector('button.stop');
    stop.hidden = !running;
    if (running) stop.focus();
}

// A new worker for the next run: the old one is ended with all it held.
function replaceWorker() {
    worker.terminate();
    worker = new Worker(workerScript);
}

async function start(form, job, suggestedName, name) {
    const picked = pickTarget(suggestedName);
    clearResult(form);
    say(result(form).querySelector('.verdict'), 'working');
    const bar = form.querySelector('progress');
    bar.value = 0;
    let target = null;
    let stream = null;
    let feed = null;
    let ended = false;
    let written = 0;
    let total = 0;
    const end = async (message, stopped = false) => {
        if (ended) return;
        ended = true;
        current = null;
        if (feed) feed.stop();
        let outcome = stopped ? 'stopped' : OUTCOMES[message.outcome] || 'broke_off';
        let { lines } = message;
        let file = null;
        if (stream && message.file && OFFERED.has(outcome)) {
            try {
                file = { size: message.file.size, blob: await stream.close(message.file.size) };
            } catch (error) {
                await stream.abort();
                outcome = 'not_written';
                lines = lines.concat(String(error));
            }
        } else if (stream) {
            await stream.abort();
        } else if (target) {
            await target.writable.abort().catch(() => {});
        }
        setRunning(form, false);
        const offeredName = downloadName(message.storedName || '') || name;
        const offered = file ? { file, name: offeredName, target } : null;
        if (message.output) {
            const shown = target ? target.name : offeredName;
            lines = lines.map((line) => line.split(message.output).join(shown));
        }
        finish(form, outcome, lines, offered);
    };
    current = {
        form,
        stop: () => {
            replaceWorker();
            end({ lines: [], file: null }, true);
        },
    };
    setRunning(form, true);
    worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'progress') {
            total = message.total;
            if (!target) bar.value = message.percent;
            return;
        }
        if (message.type === 'write') {
            stream.write(message.position, message.bytes);
            return;
        }
        if (message.type === 'taken') {
            if (feed) feed.taken();
            return;
        }
        end(message);
    };
    // A worker that fails outside a run's own error handling (out of memory,
    // say) ends the run without a file and is replaced for the next one.
    worker.onerror = (event) => {
        event.preventDefault();
        replaceWorker();
        end({ outcome: -1, lines: [String(event.message || event.type)], file: null });
    };
    target = await picked;
    if (ended) {
        if (target) await target.writable.abort().catch(() => {});
        return;
    }
    const running = worker;
    const handBack = (bytes) => {
        bytes.fill(0);
        if (running === worker && !ended) running.postMessage({ type: 'written', bytes }, [bytes.buffer]);
    };
    // Into a picked file, the bar shows what is written there, not what the
    // worker has made; it reaches its end only once the file is complete.
    stream = target
        ? targetStream(target.writable, (bytes) => {
            written += bytes.length;
            if (total > 0) bar.value = Math.min(99, Math.floor((written * 100) / total));
            handBack(bytes);
        })
        : blobStream(handBack);
    const transfer = job.authentication ? [job.authentication.buffer] : [];
    worker.postMessage({ type: 'run', job: { ...job, german: language === 'de' } }, transfer);
    const large = job.plain || job.crypted;
    if (large) feed = feedInput(large, (message, pieces) => running.postMessage(message, pieces));
}

function refuse(form, key) {
    clearResult(form);
    finish(form, key, [], null);
    result(form).dataset.outcome = 'refused';
}

function files(...ids) {
    const found = ids.map((id) => chosen.get(id) || null);
    return found.includes(null) ? null : found;
}

// The length field takes digits only, as the programs read -l: anything
// else is refused at the field, not passed on.
function lengthOf(form) {
    const field = form.querySelector('#make-length');
    const note = form.querySelector('#make-length-note');
    const digits = field.value.trim();
    const good = /^[0-9]+$/.test(digits);
    field.setAttribute('aria-invalid', String(!good));
    say(note, good ? 'length_note' : 'length_wrong');
    note.classList.toggle('wrong', !good);
    return good ? digits : null;
}

document.getElementById('make').addEventListener('submit', (event) => {
    event.preventDefault();
    const form = event.target;
    if (current) return;
    const first = form.querySelector('#make-authentication');
    const second = form.querySelector('#make-authentication-again');
    const same = first.value === second.value;
    // The passphrase goes to the worker as bytes, handed over (not copied),
    // and leaves the form's fields at once.
    const authentication = same ? new TextEncoder().encode(first.value) : null;
    first.value = '';
    second.value = '';
    if (!same) {
        refuse(form, 'differ');
        return;
    }
    const length = lengthOf(form);
    if (length === null) {
        authentication.fill(0);
        refuse(form, 'length_wrong');
        form.querySelector('#make-length').focus();
        return;
    }
    const keyName = downloadName(form.querySelector('#make-key-name').value);
    if (!keyName) {
        authentication.fill(0);
        refuse(form, 'no_name');
        return;
    }
    start(form, { mode: 'make', authentication, length, keyName }, keyName, keyName);
});

// A form of files: its job once every file field has a file, the name
// suggested for its output and the name it is offered under.
function onFilesSubmitted(id, fields, job) {
    document.getElementById(id).addEventListener('submit', (event) => {
        event.preventDefault();
        const form = event.target;
        if (current) return;
        const picked = files(...fields);
        if (picked === null) {
            refuse(form, 'choose');
            return;
        }
        const run = job(form, ...picked);
        if (!run.name) {
            refuse(form, 'no_name');
            return;
        }
        start(form, run.job, run.name, run.name);
    });
}

onFilesSubmitted('encrypt', ['encrypt-plain', 'encrypt-key'], (form, plain, key) => {
    const name = downloadName(form.querySelector('#encrypt-crypted-name').value || `${plain.name}.crypt`);
    return { job: { mode: 'encrypt', plain, key, cryptedName: name }, name };
});

// The name stored in a crypted file is known only once its header has been
// decrypted, long after the click that may open the picker: the picker
// suggests the crypted file's name without its extension (which usually is
// the stored name), and the plain file is written under the name picked;
// a download is offered under the stored name.
function plainName(cryptedName) {
    const dot = cryptedName.lastIndexOf('.');
    return downloadName(dot > 0 ? cryptedName.slice(0, dot) : `${cryptedName}.plain`) || 'orvan.plain';
}

onFilesSubmitted('decrypt', ['decrypt-crypted', 'decrypt-key'], (form, crypted, key) => {
    const name = plainName(crypted.name);
    return { job: { mode: 'decrypt', crypted, key, plainName: name }, name };
});

for (const button of document.querySelectorAll('button.stop')) {
    button.addEventListener('click', () => {
        if (current) current.stop();
    });
}

// Tabs as a tab list: a click or Enter shows a form; the arrow keys, Home
// and End move between the tabs.
const tabs = [...document.querySelectorAll('[role=tab]')];

function selectTab(tab, focus) {
    for (const other of tabs) {
        const selected = other === tab;
        other.setAttribute('aria-selected', String(selected));
        other.tabIndex = selected ? 0 : -1;
        document.getElementById(other.getAttribute('aria-controls')).hidden = !selected;
    }
    if (focus) tab.focus();
}

for (const tab of tabs) {
    tab.addEventListener('click', () => selectTab(tab, false));
    tab.addEventListener('keydown', (event) => {
        const at = tabs.indexOf(tab);
        const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[event.key];
        if (to === undefined) return;
        event.preventDefault();
        selectTab(tabs[(to + tabs.length) % tabs.length], true);
    });
}

document.getElementById('language').addEventListener('click', () => {
    language = language === 'de' ? 'en' : 'de';
    showTexts();
});

// Leaving or reloading the page during a run asks first.
window.addEventListener('beforeunload', (event) => {
    if (!current) return;
    event.preventDefault();
    event.returnValue = text('leave');
});

for (const field of document.querySelectorAll('.file-field')) setUpFileField(field);
showTexts();
