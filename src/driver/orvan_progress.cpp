/*
 * Keeps one terminal line current by rewriting it after a carriage return. file_done and direct
 * calls of redraw_when_due pass the same time check, and drawn_width_ tells clear how much to
 * blank, with 0 meaning that no line stands. The byte count comes from an atomic owned elsewhere;
 * a relaxed load is enough, as the number is only displayed.
 */
#include "driver/orvan_progress.h"

#include <algorithm>
#include <string>

#include "driver/orvan_report.h"
#include "driver/progress_line.h"

RunProgress::RunProgress(std::FILE* terminal, OrvanCatalogue texts, Catalogue edition_texts, std::size_t files,
                         std::optional<std::uint64_t> total_bytes, const std::atomic<std::uint64_t>& bytes_done)
    : terminal_(terminal),
      texts_(texts),
      edition_texts_(edition_texts),
      files_(files),
      total_bytes_(total_bytes),
      bytes_done_(bytes_done),
      start_(Clock::now()),
      next_draw_(start_ + std::chrono::seconds(1))
{
}

void RunProgress::file_done()
{
    ++files_done_;
    redraw_when_due();
}

void RunProgress::redraw_when_due()
{
    const Clock::time_point now = Clock::now();
    if (terminal_ == nullptr || now < next_draw_) {
        return;
    }
    next_draw_ = now + std::chrono::milliseconds(250);
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string text =
        filled(texts_(OrvanText::progress), {std::to_string(files_done_), std::to_string(files_),
                                             progress_text(edition_texts_, bytes_done_.load(std::memory_order_relaxed), total_bytes_,
                                                           seconds)});
    // The width does not shrink while the line stands: after a text of 40 bytes, one of 35 is
    // padded to 40, so that no old end stays visible.
    const int width = std::max(static_cast<int>(text.size()), drawn_width_);
    std::fprintf(terminal_, "\r%-*s", width, text.c_str());
    std::fflush(terminal_);
    drawn_width_ = width;
}

void RunProgress::clear()
{
    if (drawn_width_ == 0) {
        return;
    }
    std::fprintf(terminal_, "\r%*s\r", drawn_width_, "");
    std::fflush(terminal_);
    drawn_width_ = 0;
}
