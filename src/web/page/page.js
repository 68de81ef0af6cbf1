// The page: three forms that hand their files to the worker, which runs the
// programs' working modes on them, and show what the run printed.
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
        tab_make: 'Make a key file',
        tab_encrypt: 'Encrypt',
        tab_decrypt: 'Decrypt',
        authentication: 'Authentication',
        authentication_again: 'Authentication again',
        length: 'Length of the key file in bytes (at least 2000)',
        key_name: 'Name of the key file',
        plain_file: 'Plain file',
        key_file: 'Key file',
        crypted_file: 'Encrypted file',
        crypted_name: 'Name of the encrypted file',
        run_make: 'Make the key file',
        run_encrypt: 'Encrypt',
        run_decrypt: 'Decrypt',
        drop: 'or drop a file here',
        differ: 'The two authentications differ.',
        choose: 'Choose every file first.',
        download: 'Download',
        save: 'Save as ...',
        saved: 'Saved.',
        written: 'Written into the chosen file',
        working: 'Working ...',
        verdict_ok: 'CRC ok: the decrypted file is complete and unchanged.',
        verdict_wrong: 'The CRC does not match: the file is not offered.',
        verdict_failed: 'Nothing was written.',
        language: 'Deutsch',
    },
    de: {
        title: 'orvan: verschlüsseln, entschlüsseln, Schlüsseldateien anlegen',
        help:
            'Alles geschieht in dieser Seite, auf diesem Rechner: nichts wird irgendwohin geschickt, und die Seite ' +
            'arbeitet auch offline. Sie schreibt dieselben Dateien wie orvan-en und orvan-de und liest deren Dateien. ' +
            'Dateien auswählen oder auf ihr Feld ziehen. Eine Parameterdatei gibt es hier nicht. ' +
            'Wo der Browser es erlaubt, wählen Sie beim Start die Datei für das Ergebnis; ' +
            'sie wird nur durch ein vollständiges, gutes Ergebnis ersetzt.',
        tab_make: 'Schlüsseldatei anlegen',
        tab_encrypt: 'Verschlüsseln',
        tab_decrypt: 'Entschlüsseln',
        authentication: 'Authentisierung',
        authentication_again: 'Authentisierung noch einmal',
        length: 'Länge der Schlüsseldatei in Bytes (mindestens 2000)',
        key_name: 'Name der Schlüsseldatei',
        plain_file: 'Klardatei',
        key_file: 'Schlüsseldatei',
        crypted_file: 'Verschlüsselte Datei',
        crypted_name: 'Name der verschlüsselten Datei',
        run_make: 'Schlüsseldatei anlegen',
        run_encrypt: 'Verschlüsseln',
        run_decrypt: 'Entschlüsseln',
        drop: 'oder eine Datei hierher ziehen',
        differ: 'Die beiden Authentisierungen sind verschieden.',
        choose: 'Zuerst alle Dateien auswählen.',
        download: 'Herunterladen',
        save: 'Speichern unter ...',
        saved: 'Gespeichert.',
        written: 'In die gewählte Datei geschrieben',
        working: 'Bitte warten ...',
        verdict_ok: 'CRC ok: die entschlüsselte Datei ist vollständig und unverändert.',
        verdict_wrong: 'Die CRC stimmt nicht: die Datei wird nicht angeboten.',
        verdict_failed: 'Es wurde nichts geschrieben.',
        language: 'English',
    },
};

// The outcomes that orvan_page_run returns (page_outcome.h).
const OUTCOME = { failed: 0, key_file_made: 1, encrypted: 2, decrypted: 3, decrypted_crc_wrong: 4 };

let language = (navigator.language || 'en').toLowerCase().startsWith('de') ? 'de' : 'en';
let busy = false;
const workerScript = URL.createObjectURL(
    new Blob([document.getElementById('worker-source').textContent], { type: 'text/javascript' }),
);
let worker = new Worker(workerScript);

function text(key) {
    return TEXTS[language][key];
}

function showTexts() {
    document.documentElement.lang = language;
    document.title = text('title');
    for (const element of document.querySelectorAll('[data-text]')) {
        element.textContent = text(element.dataset.text);
    }
}

// The file chosen in a file field, or dropped on it.
const chosen = new Map();

function setUpFileField(field) {
    const input = field.querySelector('input[type=file]');
    const shown = field.querySelector('.chosen');
    const take = (file) => {
        chosen.set(input.id, file);
        shown.textContent = file ? `${file.name} (${file.size} B)` : '';
        const named = field.dataset.names && document.getElementById(field.dataset.names);
        if (named && file) named.value = `${file.name}.crypt`;
    };
    input.addEventListener('change', () => take(input.files[0] || null));
    field.addEventListener('dragover', (event) => {
        event.preventDefault();
        field.classList.add('over');
    });
    field.addEventListener('dragleave', () => field.classList.remove('over'));
    field.addEventListener('drop', (event) => {
        event.preventDefault();
        field.classList.remove('over');
        if (event.dataTransfer.files.length > 0) take(event.dataTransfer.files[0]);
    });
}

function result(form) {
    return form.querySelector('.result');
}

function clearResult(form) {
    const box = result(form);
    for (const link of box.querySelectorAll('a[href]')) URL.revokeObjectURL(link.href);
    box.querySelector('.lines').textContent = '';
    box.querySelector('.verdict').textContent = '';
    box.querySelector('.offer').replaceChildren();
    box.dataset.outcome = '';
    box.className = 'result';
}

function offer(form, file, target) {
    const place = result(form).querySelector('.offer');
    if (file.streamed) {
        const written = document.createElement('span');
        written.className = 'written';
        written.dataset.name = target.name;
        written.textContent = `${text('written')}: ${target.name}`;
        place.append(written);
        return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file.blob);
    link.download = file.name;
    link.className = 'download';
    link.textContent = `${text('download')}: ${file.name}`;
    place.append(link);
    if (window.showSaveFilePicker) {
        const save = document.createElement('button');
        save.type = 'button';
        save.textContent = text('save');
        save.addEventListener('click', async () => {
            try {
                const handle = await window.showSaveFilePicker({ suggestedName: file.name });
                const writable = await handle.createWritable();
                await file.blob.stream().pipeTo(writable);
                save.textContent = text('saved');
            } catch (error) {
                save.textContent = `${text('save')} (${error.name})`;
            }
        });
        place.append(save);
    }
}

function finish(form, message, target) {
    const box = result(form);
    box.querySelector('.lines').textContent = message.lines.join('\n');
    const verdict = box.querySelector('.verdict');
    const good = message.file !== null;
    if (form.id === 'decrypt') {
        verdict.textContent =
            message.outcome === OUTCOME.decrypted
                ? text('verdict_ok')
                : message.outcome === OUTCOME.decrypted_crc_wrong
                  ? text('verdict_wrong')
                  : text('verdict_failed');
    } else if (!good) {
        verdict.textContent = text('verdict_failed');
    }
    box.classList.add(good ? 'good' : 'bad');
    if (good) offer(form, message.file, target);
    box.dataset.outcome = String(message.outcome);
    if (!good) form.querySelector('progress').value = 0;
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

// Writes the pieces the worker sends, in order, at their positions. The
// browser writes them to a file of its own beside the chosen one, which
// close() puts in its place and abort() removes: the chosen file is replaced
// only by a complete, good output.
function targetStream(writable) {
    let queue = Promise.resolve();
    return {
        write(position, bytes) {
            queue = queue
                .then(() => writable.write({ type: 'write', position, data: bytes }))
                .then(() => bytes.fill(0));
        },
        async close(size) {
            await queue;
            await writable.truncate(size);
            await writable.close();
        },
        async abort() {
            await queue.catch(() => {});
            await writable.abort().catch(() => {});
        },
    };
}

async function start(form, job, suggestedName) {
    busy = true;
    const picked = pickTarget(suggestedName);
    clearResult(form);
    result(form).querySelector('.lines').textContent = text('working');
    form.querySelector('progress').value = 0;
    for (const button of document.querySelectorAll('button.run')) button.disabled = true;
    let target = null;
    let stream = null;
    let ended = false;
    const end = async (message) => {
        if (ended) return;
        ended = true;
        let outcome = message;
        if (stream && message.file) {
            try {
                await stream.close(message.file.size);
            } catch (error) {
                await stream.abort();
                outcome = { outcome: -1, lines: message.lines.concat(String(error)), file: null };
            }
        } else if (stream) {
            await stream.abort();
        }
        busy = false;
        for (const button of document.querySelectorAll('button.run')) button.disabled = false;
        finish(form, outcome, target);
    };
    worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'progress') {
            form.querySelector('progress').value = message.percent;
            return;
        }
        if (message.type === 'write') {
            stream.write(message.position, message.bytes);
            return;
        }
        end(message);
    };
    // A worker that fails outside a run's own error handling (out of memory,
    // say) ends the run without a file and is replaced for the next one.
    worker.onerror = (event) => {
        event.preventDefault();
        worker.terminate();
        worker = new Worker(workerScript);
        end({ outcome: -1, lines: [String(event.message || event.type)], file: null });
    };
    target = await picked;
    if (ended) {
        if (target) await target.writable.abort().catch(() => {});
        return;
    }
    stream = target && targetStream(target.writable);
    const transfer = job.authentication ? [job.authentication.buffer] : [];
    worker.postMessage({ ...job, stream: stream !== null, german: language === 'de' }, transfer);
}

function refuse(form, key) {
    clearResult(form);
    result(form).querySelector('.verdict').textContent = text(key);
    result(form).classList.add('bad');
    result(form).dataset.outcome = 'refused';
}

function files(...ids) {
    const found = ids.map((id) => chosen.get(id) || null);
    return found.includes(null) ? null : found;
}

document.getElementById('make').addEventListener('submit', (event) => {
    event.preventDefault();
    const form = event.target;
    if (busy) return;
    const first = form.querySelector('#make-authentication');
    const second = form.querySelector('#make-authentication-again');
    const same = first.value === second.value;
    // The authentication goes to the worker as bytes, handed over (not
    // copied), and leaves the form's fields at once.
    const authentication = same ? new TextEncoder().encode(first.value) : null;
    first.value = '';
    second.value = '';
    if (!same) {
        refuse(form, 'differ');
        return;
    }
    const keyName = form.querySelector('#make-key-name').value;
    start(form, {
        mode: 'make',
        authentication,
        length: form.querySelector('#make-length').value.trim(),
        keyName,
    }, keyName);
});

// A form of files: its job once every file field has a file, and the name
// suggested for its output.
function onFilesSubmitted(id, fields, job, suggestedName) {
    document.getElementById(id).addEventListener('submit', (event) => {
        event.preventDefault();
        const form = event.target;
        if (busy) return;
        const picked = files(...fields);
        if (picked === null) {
            refuse(form, 'choose');
            return;
        }
        const run = job(form, ...picked);
        start(form, run, suggestedName(run));
    });
}

onFilesSubmitted('encrypt', ['encrypt-plain', 'encrypt-key'], (form, plain, key) => ({
    mode: 'encrypt',
    plain,
    key,
    cryptedName: form.querySelector('#encrypt-crypted-name').value || `${plain.name}.crypt`,
}), (run) => run.cryptedName);

// The name stored in a crypted file is known only once its header has been
// decrypted, long after the click that may open the picker: the picker
// suggests the crypted file's name without its extension (which usually is
// the stored name), and the plain file is written under the name picked.
function plainName(cryptedName) {
    const dot = cryptedName.lastIndexOf('.');
    return dot > 0 ? cryptedName.slice(0, dot) : `${cryptedName}.plain`;
}

onFilesSubmitted('decrypt', ['decrypt-crypted', 'decrypt-key'], (form, crypted, key) => ({
    mode: 'decrypt',
    crypted,
    key,
}), (run) => plainName(run.crypted.name));

for (const tab of document.querySelectorAll('nav button[data-form]')) {
    tab.addEventListener('click', () => {
        for (const form of document.querySelectorAll('form')) form.hidden = form.id !== tab.dataset.form;
        for (const other of document.querySelectorAll('nav button[data-form]')) {
            other.classList.toggle('current', other === tab);
        }
    });
}

document.getElementById('language').addEventListener('click', () => {
    language = language === 'de' ? 'en' : 'de';
    showTexts();
});

for (const field of document.querySelectorAll('.file-field')) setUpFileField(field);
showTexts();
