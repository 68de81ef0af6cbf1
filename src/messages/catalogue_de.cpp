// The German edition's texts, in UTF-8. A text that begins or ends with an
// extra line feed stands next to an empty line of the usage screen.
#include "messages/messages.h"

// Gives the text for `id` as a string literal, which lives as long as the program and must not be
// changed or freed. Texts with % conversions are printf formats: the caller must pass arguments of
// the types and in the order they stand, and a new wording has to keep both.
const char* german_text(Message id)
{
    switch (id) {
    case Message::usage_title:
        return "\nVer- und Entschluesselung von Dateien und Erzeugung von Schluesseldateien.";
    case Message::usage_credit:
        return "orvan: ein Programm zur Verschluesselung von Dateien mit eigenen Schluesseldateien.\n";
    case Message::usage_start:
        // The doubled backslash prints as one, the shell's sign that a command goes on in the next
        // line. The two texts after this one are indented to stand under the first option.
        return "Aufruf:   orvan  -e|d|m -k <Schluesseldatei> -p <Parameterdatei> \\ ";
    case Message::usage_files:
        return "                 [-c <verschluesselte Datei>] [-f <Klardatei>] \\ ";
    case Message::usage_length:
        return "                 [-l <Laenge der Schluesseldatei>] [-a <Authentisierung>]\n";
    case Message::usage_encrypt:
        return "                 -e Verschluesseln, Parameter: -k, -c, -f";
    case Message::usage_decrypt:
        // Here -f is in brackets, so it may be left out; the line for -e lists it without them.
        return "                 -d Entschluesseln, Parameter: -k, -c, [-f]";
    case Message::usage_make:
        return "                 -m Anlegen der Schluesseldatei: Parameter: -k, -a, -l\n";
    case Message::usage_note_missing:
        return "Parameter die nicht in der Kommandozeile stehen, werden aus der Parameterdatei";
    case Message::usage_note_overrule:
        // Ends the sentence begun in usage_note_missing ("werden aus der Parameterdatei geholt"),
        // so the two must be shown one directly after the other.
        return "geholt. Die Kommandozeilen Parameter haben Vorrang vor den Parametern in der Datei.";
    case Message::usage_note_case:
        return "Alle Parameter muessen in Kleinschrift eingegeben werden.";
    case Message::usage_note_order:
        return "Die Reihenfolge der Parameter ist beliebig";

    case Message::version_line:
        return "orvan-de %s";

    case Message::mode_missing:
        return "Der Arbeitsmodus (-e|-d|-m) fehlt";
    case Message::parameter_file_not_opened:
        return "Fehler: Die Parameterdatei konnte nicht geoeffnet werden!";
    case Message::value_too_long:
        // Takes a string, then an int; a limit held as std::size_t has to be converted before it
        // is passed.
        return "Fehler: Der Wert von %s ist zu lang (hoechstens %d Zeichen)!";
    case Message::echo_crypted_file_encrypt:
        return "Verschlüsselte Datei: %s";
    case Message::echo_crypted_file_decrypt:
        return "Verschluesselte Datei: %s";
    case Message::echo_plain_file:
        return "Klardatei: %s";
    case Message::echo_key_file:
        return "Schluesseldatei: %s";
    case Message::echo_parameter_file:
        return "Parameterdatei: %s";
    case Message::echo_authentication:
        return "Authentisierung: %s";
    case Message::echo_mode:
        return "Arbeitsmodus: %d";
    case Message::echo_key_file_make:
        return "Scluesseldatei: %s";
    case Message::echo_length:
        // %lu needs an unsigned long, so a std::uint32_t has to be widened by the caller.
        return "Laenge: %lu";

    case Message::crc_file_not_opened:
        return "Fehler mit CRC: Die Datei konnte nicht geoeffnet werden!";

    case Message::plain_file_not_opened:
        return "Fehler: Die Klardatei konnte nicht geoeffnet werden!";
    case Message::crypted_file_not_opened:
        return "Fehler: Die verschluesselte Datei konnte nicht geoeffnet werden!";
    case Message::key_file_not_opened:
        return "Fehler: Die Schluesseldatei konnte nicht geoeffnet werden!";
    case Message::key_file_short_encrypt:
        // The 2000 is part of the text, so a change of the limit must be made here too. The
        // decryption text below takes its minimum as an argument instead.
        return "Fehler: Die Schluesseldatei ist zu kurz. Sie muss mindestens 2000 Byte lang sein!";
    case Message::please_wait:
        return "Bitte warten . . .";
    case Message::file_encrypted:
        return "Die Datei wurde verschluesselt!";
    case Message::key_file_short_decrypt:
        return "Fehler: Die Schluesseldatei ist zu kurz. Sie muss mindestens %lu Bytes lang sein!";
    case Message::file_decrypted:
        return "Datei entschluesselt!";
    case Message::crc_ok:
        return "CRC ok!";
    case Message::crc_wrong:
        return "CRC falsch!";
    case Message::plain_file_not_read:
        return "Fehler: Die Klardatei konnte nicht gelesen werden!";
    case Message::plain_file_not_written:
        return "Fehler: Die Klardatei konnte nicht geschrieben werden!";
    case Message::crypted_file_not_read:
        return "Fehler: Die verschluesselte Datei konnte nicht gelesen werden!";
    case Message::crypted_file_not_written:
        return "Fehler: Die verschluesselte Datei konnte nicht geschrieben werden!";
    case Message::key_file_not_read:
        return "Fehler: Die Schluesseldatei konnte nicht gelesen werden!";
    case Message::same_file:
        return "Fehler: Zwei der angegebenen Dateien sind dieselbe Datei!";
    case Message::stored_name_too_long:
        // The 255 repeats STORED_NAME_MAX, the largest length the header's one-byte name_length
        // can hold.
        return "Fehler: Der Name der Klardatei ist zu lang (hoechstens 255 Zeichen)!";
    case Message::plain_file_kept:
        return "Die vorhandene Klardatei blieb unveraendert!";
    case Message::wrong_key_or_damaged:
        // Names both causes because a header that fails its check looks the same with a wrong key
        // file as with a damaged crypted file.
        return "Fehler: Falsche Schluesseldatei, oder die verschluesselte Datei ist beschaedigt!";
    case Message::plain_file_exists:
        // Its argument is the path of the existing file. The text also tells the user the way out,
        // which is to name the plain file with -f.
        return "Fehler: Die Datei %s gibt es schon; zum Ersetzen die Klardatei mit -f angeben!";
    case Message::stored_name_shown:
        return "Gespeicherter Name: %s";
    case Message::random_numbers_not_drawn:
        return "Fehler: Es konnten keine Zufallszahlen gezogen werden!";
    case Message::plain_file_changed:
        return "Fehler: Die Klardatei hat sich beim Lesen geaendert!";
    case Message::reason_no_such_file:
        return "Grund: Datei oder Verzeichnis nicht vorhanden";
    case Message::reason_is_a_folder:
        return "Grund: Es ist ein Verzeichnis";
    case Message::reason_not_a_folder:
        return "Grund: Ein Teil des Pfades ist kein Verzeichnis";
    case Message::reason_permission_denied:
        return "Grund: Zugriff verweigert";
    case Message::reason_read_only_file_system:
        return "Grund: Das Dateisystem ist nur lesbar";
    case Message::reason_disk_full:
        return "Grund: Kein Platz mehr auf dem Datentraeger";
    case Message::reason_quota_exceeded:
        return "Grund: Das Kontingent ist ueberschritten";
    case Message::reason_name_too_long:
        return "Grund: Der Name ist zu lang";
    case Message::reason_too_many_links:
        return "Grund: Zu viele Verknuepfungen";
    case Message::reason_input_output_error:
        return "Grund: Ein-/Ausgabefehler";
    case Message::reason_file_too_large:
        return "Grund: Die Datei ist zu gross";
    case Message::reason_busy:
        return "Grund: Die Datei oder das Geraet ist belegt";
    case Message::reason_other:
        // The only reason text with an argument: the system's error number as an int, for errors
        // that have no wording of their own above.
        return "Grund: Systemfehler %d";

    case Message::authentication_differs:
        return "Fehler: Die beiden Eingaben der Authentisierung sind verschieden!";
    case Message::authentication_missing:
        return "Fehler: Die Authentisierung fehlt";
    case Message::length_warning_1:
        return "Achtung: Die Laenge fuer die Schluesseldatei wurde nicht angegeben";
    case Message::length_warning_2:
        // Continues the sentence of length_warning_1. The nine blanks match the width of "Achtung:
        // ", so the three lines align when shown in order.
        return "         oder war kleiner als die Mindestlaenge von 2 kBytes.";
    case Message::length_warning_3:
        return "         Die Laenge wurde daher auf 2 kBytes festgelegt.";
    case Message::key_file_created:
        return "Die Schluesseldatei wurde angelegt!";
    case Message::key_file_not_written:
        return "Fehler: Die Schluesseldatei konnte nicht geschrieben werden!";

    case Message::prompt_authentication:
        // The prompts end in a blank and no line feed, so that the answer is typed on the same
        // line.
        return "Authentisierung: ";
    case Message::prompt_authentication_again:
        return "Authentisierung noch einmal: ";
    case Message::prompt_replace_key_file:
        return "Die Schluesseldatei %s gibt es schon. Ersetzen? (j/n) ";
    case Message::answer_yes:
        // Must agree with the (j/n) in prompt_replace_key_file; if only one of them changed, the
        // prompt would offer a letter that does not mean yes.
        return "j";
    case Message::progress_known_length:
        // Five strings in this order: percentage, amount done, total, amount per second, time
        // left. The numbers must already be formatted, units included; %% prints one percent sign.
        // With "25", "12 MB", "48 MB", "4 MB" and "9 s" it reads "25 %  12 MB von 48 MB  4 MB/s
        // noch 9 s".
        return "%s %%  %s von %s  %s/s  noch %s";
    case Message::progress_unknown_length:
        // Without a total there is no percentage and no time left, so only the amount done and the
        // rate remain, in that order.
        return "%s  %s/s";
    case Message::progress_decimal_point:
        // German writes decimals with a comma, whatever the name of the message says.
        return ",";
    }
    // Reached only by a value without a case above; an empty string, unlike a null pointer, can
    // still be printed. With no default label, a compiler can warn when a new Message has no text
    // here.
    return "";
}
