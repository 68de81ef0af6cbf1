// What a working mode tells its caller while it works, in the order it
// happens; how the run ends it returns (outcome.h). The mode calls these on
// its own thread only.
#pragma once

#include <cstdint>
#include <optional>

enum class Notice : std::uint8_t {
    length_raised,        // -m: the length asked for was under 2000 bytes and is raised to 2000
    working,              // every check passed and the long work begins
    crc_file_not_opened,  // -e: the plain file could not be read for its CRC-32; the header gets 1
};

// A caller's handler for these events; each does nothing unless overridden,
// so a RunEvents of its own tells nothing.
class RunEvents {
public:
    RunEvents() = default;
    virtual ~RunEvents() = default;
    RunEvents(const RunEvents&) = delete;
    RunEvents& operator=(const RunEvents&) = delete;

    virtual void notice(Notice) {}
    // The bytes of the work start to flow: `total` bytes, when known.
    virtual void work_begins(std::optional<std::uint64_t> /*total*/) {}
    // `bytes` more are done; called once for each chunk of up to 64 KiB.
    virtual void advance(std::uint64_t /*bytes*/) {}
    // The flow of bytes is over, whether it completed or failed.
    virtual void work_ends() {}
};

// The span of a mode's flow of bytes: work_begins when made, work_ends at
// finish() or at the end of its scope, whichever comes first.
class WorkInProgress {
public:
    WorkInProgress(RunEvents& events, std::optional<std::uint64_t> total) : events_(events)
    {
        events_.work_begins(total);
    }
    ~WorkInProgress() { finish(); }
    WorkInProgress(const WorkInProgress&) = delete;
    WorkInProgress& operator=(const WorkInProgress&) = delete;

    void advance(std::uint64_t bytes) { events_.advance(bytes); }
    void finish()
    {
        if (!ended_) {
            ended_ = true;
            events_.work_ends();
        }
    }

private:
    RunEvents& events_;
    bool ended_ = false;
};
