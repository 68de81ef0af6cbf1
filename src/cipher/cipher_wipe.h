// Wiping the one cipher state once a working mode is done with it.
#pragma once

// Sets every byte of the cipher state to zero, whatever its layout.
// cipher_init must run again before the next cipher_next_byte.
void cipher_wipe();

// Calls cipher_wipe when the scope ends, however it ends. A working mode
// holds one for as long as it uses the cipher.
class CipherWipedOnExit {
public:
    CipherWipedOnExit() = default;
    ~CipherWipedOnExit() { cipher_wipe(); }
    CipherWipedOnExit(const CipherWipedOnExit&) = delete;
    CipherWipedOnExit& operator=(const CipherWipedOnExit&) = delete;
};
