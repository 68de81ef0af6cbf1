// The module's reads and writes, at the pace of the page: each read and
// write of the working modes first asks the worker (Module.waitForInput,
// Module.waitForRoom) and goes on once it calls back. The worker calls back
// at once unless a read needs a piece of the input that the page has not
// sent yet, or the page still has more than a few pieces of the output to
// write; then the module's stack is put aside (Asyncify) until they are
// there, and the worker's events run meanwhile.
mergeInto(LibraryManager.library, {
    // Runs `step` once `wait` calls back; the file system's error number if
    // it fails, else 0.
    $paced: function (wait, step) {
        return Asyncify.handleSleep(function (wakeUp) {
            wait(function () {
                try {
                    step();
                    wakeUp(0);
                } catch (e) {
                    if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
                    wakeUp(e.errno);
                }
            });
        });
    },
    fd_read__deps: ['$paced'],
    fd_read__sig: 'iiiii',
    fd_read: function (fd, iov, iovcnt, pnum) {
        var length = 0;
        for (var i = 0; i < iovcnt; i++) length += HEAP32[(iov + i * 8 + 4) >> 2];
        return paced(function (go) {
            Module['waitForInput'](fd, length, go);
        }, function () {
            HEAP32[pnum >> 2] = SYSCALLS.doReadv(SYSCALLS.getStreamFromFD(fd), iov, iovcnt);
        });
    },
    fd_write__deps: ['$paced'],
    fd_write__sig: 'iiiii',
    fd_write: function (fd, iov, iovcnt, pnum) {
        return paced(function (go) {
            Module['waitForRoom'](go);
        }, function () {
            HEAP32[pnum >> 2] = SYSCALLS.doWritev(SYSCALLS.getStreamFromFD(fd), iov, iovcnt);
        });
    },
});
