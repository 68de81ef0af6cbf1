// The module's writes, at the pace of the file they end in: each write of
// the working modes first asks the worker (Module.waitForRoom) and goes on
// once it calls back. The worker calls back at once unless the page still
// has more than a few pieces of the output to write into the file the user
// picked; then the module's stack is put aside (Asyncify) until the page has
// written them, so a slow disk holds the run instead of filling the memory.
mergeInto(LibraryManager.library, {
    fd_write__sig: 'iiiii',
    fd_write: function (fd, iov, iovcnt, pnum) {
        return Asyncify.handleSleep(function (wakeUp) {
            var write = function () {
                try {
                    var stream = SYSCALLS.getStreamFromFD(fd);
                    HEAP32[pnum >> 2] = SYSCALLS.doWritev(stream, iov, iovcnt);
                    wakeUp(0);
                } catch (e) {
                    if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
                    wakeUp(e.errno);
                }
            };
            Module['waitForRoom'](write);
        });
    },
});
