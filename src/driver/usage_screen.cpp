/*
 * Prints the usage screen by handing a fixed list of messages to say() one after another; the
 * order of the list is the order of the lines.
 */
#include "driver/usage_screen.h"

#include <initializer_list>

void show_usage_screen(const Console& console)
{
    for (const Message line :
         {Message::usage_title, Message::usage_credit, Message::usage_start, Message::usage_files,
          Message::usage_length, Message::usage_encrypt, Message::usage_decrypt, Message::usage_make,
          Message::usage_note_missing, Message::usage_note_overrule, Message::usage_note_case,
          Message::usage_note_order}) {
        say(console, line);
    }
}
