// For unit tests: the events a run tells, written down as words, so that a
// test compares them with one vector. Serves the modes' RunEvents and the
// public interface's Events alike, whose notices read the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

template <class Events, class Notice>
class RecordedEvents final : public Events {
public:
    void notice(Notice notice) override
    {
        const char* words[] = {"length raised", "working", "crc not taken"};
        seen.emplace_back(words[static_cast<int>(notice)]);
    }
    void work_begins(std::optional<std::uint64_t> total) override
    {
        seen.push_back("begins " + (total ? std::to_string(*total) : std::string("?")));
    }
    void advance(std::uint64_t bytes) override { advanced += bytes; }
    void work_ends() override { seen.push_back("ends after " + std::to_string(advanced)); }

    std::vector<std::string> seen;
    std::uint64_t advanced = 0;
};
