// The orvan program's German texts.
#include "driver/orvan_texts.h"

// Turns a message identifier into its German text through one switch that returns string literals,
// so it keeps no state, may be called from several threads at once, and hands out pointers that
// stay valid for the whole run and are never freed. The caller formats the text: it supplies one
// string for each %s, from left to right. Plain %s cannot be reordered, so the German wording must
// take its arguments in the order the caller passes them, whatever word order would read better.
// Line ends and the "orvan: " prefix are not part of the texts and come from outside.
const char* orvan_german_text(OrvanText id)
{
    // There is no default label, so a compiler that checks switches over enumerations can report
    // an identifier added to OrvanText without a German text here. A default would silence that
    // report.
    switch (id) {
    case OrvanText::unknown_option:
        return "unbekannte Option '%s'; siehe 'orvan --help'";
    // Takes two arguments, the option as typed and then the suggestion. It needs a nearest option
    // to name, so the text above serves when there is none.
    case OrvanText::unknown_option_nearest:
        return "unbekannte Option '%s'; war '%s' gemeint? Siehe 'orvan --help'";
    case OrvanText::unknown_command:
        return "unbekannter Befehl '%s'; siehe 'orvan --help'";
    case OrvanText::unknown_command_nearest:
        return "unbekannter Befehl '%s'; war '%s' gemeint? Siehe 'orvan --help'";
    case OrvanText::no_command:
        return "kein Befehl angegeben; siehe 'orvan --help'";
    case OrvanText::option_needs_value:
        return "die Option '%s' braucht einen Wert; siehe 'orvan --help'";
    case OrvanText::option_not_for_command:
        return "die Option '%s' gilt nicht für 'orvan %s'; siehe 'orvan %s --help'";
    case OrvanText::option_takes_no_value:
        return "die Option '%s' nimmt keinen Wert; siehe 'orvan --help'";
    // The value comes first and the option second: "x" given to "-j" reads 'x' ist kein gültiger
    // Wert für '-j'. Both arguments are strings, so swapping them would still compile and print a
    // misleading sentence.
    case OrvanText::bad_number:
        return "'%s' ist kein gültiger Wert für '%s'";
    // The limits are written out in the text, not passed in, so they have to be changed by hand
    // together with the check that enforces them. The upper one, 4294967295, is the largest
    // unsigned 32-bit number; the lower one, 2000, also stands in the keygen help.
    case OrvanText::bad_length:
        return "'%s' ist keine Länge einer Schlüsseldatei: erlaubt sind 2000 bis 4294967295 Bytes";
    // The range 1 to 64 is fixed text as well and must follow the limit used when the options are
    // read.
    case OrvanText::bad_jobs:
        return "'%s' ist keine Zahl von Aufträgen: erlaubt sind 1 bis 64";
    // The command fills both places: "encrypt" gives 'orvan encrypt' at the start and 'orvan
    // encrypt --help' at the end, so the caller passes it twice.
    case OrvanText::key_missing:
        return "'orvan %s' braucht eine Schlüsseldatei (-k SCHLÜSSELDATEI); siehe 'orvan %s --help'";
    case OrvanText::files_missing:
        return "'orvan %s' braucht mindestens eine Datei; siehe 'orvan %s --help'";
    case OrvanText::keygen_one_file:
        return "'orvan keygen' legt eine Schlüsseldatei an: genau eine SCHLÜSSELDATEI angeben";
    case OrvanText::output_single:
        return "-o benennt die Ausgabe einer einzelnen Datei; für mehrere -C ORDNER verwenden";
    case OrvanText::output_and_folder:
        return "-o und -C schließen einander aus";
    case OrvanText::standard_input_twice:
        return "die Standardeingabe ('-') kann nur einmal gelesen werden";
    // The doubled backslash is C++ escaping; the user sees a single one between the quotes.
    case OrvanText::bad_suffix:
        return "die Endung '%s' muss ein nicht leerer Teil eines Namens sein, ohne '/' oder '\\'";
    // JSON objects and file data would mix on one stream. The advice to use -o fits input from
    // '-', whose output goes to standard output when -o names none.
    case OrvanText::json_and_standard_output:
        return "--json schreibt auf die Standardausgabe, die auch die Daten nähmen; die Ausgabe mit -o benennen";
    case OrvanText::no_standard_streams:
        return "Standardeingabe und -ausgabe ('-') gibt es auf diesem System nicht; eine Datei angeben";

    case OrvanText::encrypted:
        return "verschlüsselt in %s";
    // This text also claims that the CRC matched, so it may be reported only after the check has
    // succeeded.
    case OrvanText::decrypted:
        return "entschlüsselt in %s, CRC in Ordnung";
    case OrvanText::verified:
        return "CRC in Ordnung";
    // The length arrives already converted to text, for instance "100000", because the catalogue
    // uses no number formats.
    case OrvanText::key_made:
        return "Schlüsseldatei von %s Bytes angelegt";
    // Takes six arguments: the name, the body's bytes, two offsets, the CRC-32 and the key length
    // needed. The two offsets share one word, so only their order tells the reader which is which.
    case OrvanText::inspected:
        return "gespeicherter Name %s, %s Bytes, Offsets %s und %s, CRC-32 %s, braucht eine Schlüsseldatei von mindestens %s Bytes";
    // Fills the second place of the text above, which goes on with "Bytes"; together they read
    // "unbekannt viele Bytes". It must stay a phrase that fits before that word.
    case OrvanText::unknown_length:
        return "unbekannt viele";

    // Many texts from here on have no subject, because the line begins with the file's name:
    // "orvan: brief.txt: kann nicht geöffnet werden". Printed without that name they would not be
    // sentences.
    case OrvanText::input_not_opened:
        return "kann nicht geöffnet werden";
    case OrvanText::input_is_folder:
        return "ist ein Ordner, keine Datei";
    case OrvanText::input_not_read:
        return "konnte nicht gelesen werden";
    // The ending "nichts geschrieben" is a promise to the user, so this text fits only where no
    // output has been left behind. The same holds for the changed key file, the wrong key and the
    // missing random numbers.
    case OrvanText::input_changed:
        return "die Datei hat sich beim Lesen geändert; nichts geschrieben";
    // Covers the case where neither side can go back: the input can be read only once, and the
    // output cannot be rewound to fill in the header. Either ability would be enough, hence the
    // advice to name a regular file with -o.
    case OrvanText::input_read_once:
        return "ist nur einmal lesbar, aber %s kann für den Kopf nicht zurück, der die Datei dann zweimal braucht; mit -o eine Datei angeben";
    // The argument is the earlier spelling, not the current one. For a.txt followed by ./a.txt the
    // line starts with ./a.txt and quotes 'a.txt'.
    case OrvanText::input_repeated:
        return "ist dieselbe Datei wie '%s' davor; nur einmal bearbeitet";
    case OrvanText::key_not_opened:
        return "die Schlüsseldatei %s kann nicht geöffnet werden";
    case OrvanText::key_not_read:
        return "die Schlüsseldatei %s konnte nicht gelesen werden";
    case OrvanText::key_changed:
        return "die Schlüsseldatei %s hat sich beim Lesen geändert; nichts geschrieben";
    case OrvanText::key_short_encrypt:
        return "die Schlüsseldatei %s ist zu kurz zum Verschlüsseln";
    // The length needed is known here because it depends on the crypted file, so it is passed as
    // the second argument; the encrypting text has no such figure.
    case OrvanText::key_short_decrypt:
        return "die Schlüsseldatei %s ist zu kurz: diese Datei braucht mindestens %s Bytes";
    case OrvanText::wrong_key:
        return "falsche Schlüsseldatei, oder die verschlüsselte Datei ist beschädigt; nichts geschrieben";
    // The three CRC texts differ in what became of the output: this one says that the faulty
    // result was written, the next that an existing file was left alone, and the last names no
    // output at all. Choosing the wrong one would misinform the user about the files on disk.
    case OrvanText::crc_wrong_new:
        return "CRC falsch: %s wurde geschrieben, ist aber nicht, was verschlüsselt wurde";
    case OrvanText::crc_wrong_kept:
        return "CRC falsch: die vorhandene Datei %s blieb unverändert";
    case OrvanText::crc_wrong:
        return "CRC falsch: die Datei ist beschädigt";
    case OrvanText::output_exists:
        return "%s gibt es schon; --force ersetzt die Datei";
    case OrvanText::stored_name_refused:
        return "der gespeicherte Name %s ist nicht verwendbar; die Ausgabe mit -o benennen";
    // Matches RunFiles::Claim::is_input, which also covers the key file, so the text mentions
    // both. The next one matches another_has_it.
    case OrvanText::output_is_input:
        return "die Ausgabe %s ist eine Eingabe dieses Laufs oder seine Schlüsseldatei";
    case OrvanText::output_taken:
        return "%s ist schon die Ausgabe einer anderen Datei dieses Laufs";
    case OrvanText::output_not_opened:
        return "die Ausgabe %s kann nicht angelegt werden";
    // Promises that an earlier file of that name is intact, so it holds only if a failed write
    // never touches the existing output.
    case OrvanText::output_not_written:
        return "die Ausgabe %s konnte nicht geschrieben werden; sie blieb, wie sie war";
    // The limit counts UTF-8 bytes, not characters: 128 letters "ü" take 256 bytes and are too
    // long, though 128 letters "u" fit. The authentication's limit below counts the same way.
    case OrvanText::name_too_long:
        return "der Name ist zu lang zum Speichern (höchstens 255 Bytes)";
    case OrvanText::no_random_numbers:
        return "es konnten keine Zufallszahlen gezogen werden; nichts geschrieben";
    case OrvanText::authentication_missing:
        return "keine Authentisierung angegeben";
    case OrvanText::authentication_differs:
        return "die beiden Eingaben der Authentisierung sind verschieden";
    case OrvanText::authentication_too_long:
        return "die Authentisierung ist länger als 255 Bytes";
    case OrvanText::authentication_file_not_opened:
        return "die Datei der Authentisierung %s kann nicht gelesen werden";
    // Joins two finished texts, for example "die Ausgabe a.txt kann nicht angelegt werden: Zugriff
    // verweigert". Both must be formatted beforehand, since %s copies its argument as it is and a
    // placeholder left inside would be printed literally.
    case OrvanText::with_reason:
        return "%s: %s";

    // The reasons stand after the colon of with_reason, so they are short, begin with a capital
    // and have no final full stop.
    case OrvanText::reason_no_such_file:
        return "Datei oder Ordner nicht vorhanden";
    case OrvanText::reason_is_a_folder:
        return "Es ist ein Ordner";
    case OrvanText::reason_not_a_folder:
        return "Ein Teil des Pfades ist kein Ordner";
    case OrvanText::reason_permission_denied:
        return "Zugriff verweigert";
    case OrvanText::reason_read_only_file_system:
        return "Das Dateisystem ist nur lesbar";
    case OrvanText::reason_disk_full:
        return "Kein Platz mehr auf dem Datenträger";
    case OrvanText::reason_quota_exceeded:
        return "Das Kontingent ist überschritten";
    case OrvanText::reason_name_too_long:
        return "Der Name ist zu lang";
    case OrvanText::reason_too_many_links:
        return "Zu viele Verknüpfungen";
    case OrvanText::reason_input_output_error:
        return "Ein-/Ausgabefehler";
    case OrvanText::reason_file_too_large:
        return "Die Datei ist zu groß";
    case OrvanText::reason_busy:
        return "Die Datei oder das Gerät ist belegt";
    // The one reason with a placeholder: the error number has to be filled in first, giving for
    // instance "Systemfehler 5", before the result goes into with_reason.
    case OrvanText::reason_other:
        return "Systemfehler %s";

    // With 3, 10 and a progress text it reads "3 von 10 Dateien  " and then that text. It has no
    // line end, so the line can be redrawn in place.
    case OrvanText::progress:
        return "%s von %s Dateien  %s";

    // Adjacent literals are joined into one string, so each line but the last carries its own \n.
    // Columns are aligned by characters, not bytes: SCHLÜSSELDATEI is 14 wide on screen but 15
    // bytes in UTF-8. A literal percent sign in a text used as a format would have to be doubled.
    case OrvanText::help_program:
        return "Aufruf: orvan BEFEHL [OPTION]... DATEI...\n"
               "Ver- und entschlüsselt Dateien mit Schlüsseldateien und legt Schlüsseldateien an.\n"
               "\n"
               "Befehle:\n"
               "  keygen   eine Schlüsseldatei aus einer Authentisierung anlegen\n"
               "  encrypt  jede DATEI in DATEI.crypt verschlüsseln\n"
               "  decrypt  jede DATEI unter dem in ihr gespeicherten Namen daneben entschlüsseln\n"
               "  verify   jede DATEI ins Nichts entschlüsseln und ihre CRC-32 prüfen\n"
               "  inspect  gespeicherten Namen, Länge, Offsets und CRC-32 jeder DATEI zeigen\n"
               "\n"
               "Optionen:\n"
               "  -k, --key SCHLÜSSELDATEI die Schlüsseldatei\n"
               "  -o, --output PFAD        die Ausgabe einer einzelnen DATEI\n"
               "  -C, --output-dir ORDNER  die Ausgaben in ORDNER schreiben\n"
               "  -f, --force              vorhandene Ausgaben ersetzen\n"
               "  -j, --jobs N             N Dateien zugleich bearbeiten (vorgegeben: eine je Prozessor)\n"
               "  -q, --quiet              nur Fehler zeigen\n"
               "      --json               ein JSON-Objekt je Datei auf der Standardausgabe\n"
               "  -h, --help               diese Hilfe zeigen; 'orvan BEFEHL --help' die eines Befehls\n"
               "      --version            die Version zeigen\n"
               "\n"
               "Eine DATEI oder ein PFAD '-' ist die Standardeingabe oder -ausgabe. Optionen\n"
               "dürfen vor oder nach den Dateien stehen; '--' beendet sie.\n"
               "Exit-Status: 0, wenn jede Datei gelang, 1, wenn eine misslang, 2 bei falschem Aufruf.\n"
               "orvan-en und orvan-de sind die kompatiblen Programme mit Parameterdatei;\n"
               "alle drei lesen und schreiben dieselben Schlüsseldateien und verschlüsselten Dateien.";
    // Repeats the minimum of 2000 and states the default of 100000 as plain text; both must be
    // kept equal to what the option parser uses.
    case OrvanText::help_keygen:
        return "Aufruf: orvan keygen [-l N] [--authentication-file DATEI] SCHLÜSSELDATEI\n"
               "Legt SCHLÜSSELDATEI aus einer Authentisierung an: dieselbe Authentisierung und\n"
               "Länge ergeben stets dieselbe Schlüsseldatei.\n"
               "\n"
               "  -l, --length N                 die Länge der Schlüsseldatei in Bytes, ab 2000\n"
               "                                 (vorgegeben 100000)\n"
               "      --authentication-file DATEI die Authentisierung aus der ersten Zeile von\n"
               "                                 DATEI lesen ('-': Standardeingabe); sonst wird\n"
               "                                 sie zweimal am Terminal erfragt, ohne Anzeige\n"
               "  -f, --force                    eine vorhandene SCHLÜSSELDATEI ersetzen\n"
               "  -q, --quiet                    nur Fehler zeigen\n"
               "      --json                     das Ergebnis als JSON-Objekt auf der Standardausgabe\n"
               "\n"
               "Die Authentisierung wird nie aus der Kommandozeile genommen.";
    // States the default ending .crypt, which the program's general help names too, so a new
    // default means changing both screens.
    case OrvanText::help_encrypt:
        return "Aufruf: orvan encrypt -k SCHLÜSSELDATEI [OPTION]... DATEI...\n"
               "Verschlüsselt jede DATEI in DATEI.crypt daneben und speichert den letzten Teil\n"
               "ihres Namens.\n"
               "\n"
               "  -k, --key SCHLÜSSELDATEI die Schlüsseldatei\n"
               "  -o, --output PFAD        die verschlüsselte Datei einer einzelnen DATEI\n"
               "                           ('-': Standardausgabe)\n"
               "  -C, --output-dir ORDNER  die verschlüsselten Dateien in ORDNER schreiben\n"
               "      --suffix ENDUNG      die Namen der verschlüsselten Dateien mit ENDUNG\n"
               "                           beenden (vorgegeben .crypt)\n"
               "  -f, --force              vorhandene verschlüsselte Dateien ersetzen\n"
               "  -j, --jobs N             N Dateien zugleich bearbeiten\n"
               "  -q, --quiet              nur Fehler zeigen\n"
               "      --json               ein JSON-Objekt je Datei auf der Standardausgabe\n"
               "\n"
               "Eine DATEI '-' ist die Standardeingabe; ihre verschlüsselte Datei geht auf die\n"
               "Standardausgabe, wenn -o keine benennt.";
    // The promise that a failed check never replaces an existing file is what crc_wrong_kept
    // reports when it happens, even though -f is listed here.
    case OrvanText::help_decrypt:
        return "Aufruf: orvan decrypt -k SCHLÜSSELDATEI [OPTION]... DATEI...\n"
               "Entschlüsselt jede verschlüsselte DATEI unter dem in ihr gespeicherten Namen\n"
               "neben DATEI und prüft ihre CRC-32. Eine Datei, deren Prüfung misslingt, ersetzt\n"
               "nie eine vorhandene.\n"
               "\n"
               "  -k, --key SCHLÜSSELDATEI die Schlüsseldatei\n"
               "  -o, --output PFAD        die Klardatei einer einzelnen DATEI ('-': Standardausgabe)\n"
               "  -C, --output-dir ORDNER  die Klardateien in ORDNER schreiben\n"
               "  -f, --force              vorhandene Klardateien ersetzen\n"
               "  -j, --jobs N             N Dateien zugleich bearbeiten\n"
               "  -q, --quiet              nur Fehler zeigen\n"
               "      --json               ein JSON-Objekt je Datei auf der Standardausgabe\n"
               "\n"
               "Eine DATEI '-' ist die Standardeingabe; ihre Klardatei geht auf die\n"
               "Standardausgabe, wenn -o keine benennt.";
    // Leaves out -o, -C and -f because verify writes no file. Each command's screen should list
    // just the options it accepts, since the message about an unsuitable option sends the user
    // here.
    case OrvanText::help_verify:
        return "Aufruf: orvan verify -k SCHLÜSSELDATEI [OPTION]... DATEI...\n"
               "Entschlüsselt jede verschlüsselte DATEI ins Nichts und prüft ihre CRC-32;\n"
               "schreibt nichts.\n"
               "\n"
               "  -k, --key SCHLÜSSELDATEI die Schlüsseldatei\n"
               "  -j, --jobs N             N Dateien zugleich bearbeiten\n"
               "  -q, --quiet              nur Fehler zeigen\n"
               "      --json               ein JSON-Objekt je Datei auf der Standardausgabe";
    case OrvanText::help_inspect:
        return "Aufruf: orvan inspect -k SCHLÜSSELDATEI [OPTION]... DATEI...\n"
               "Zeigt je verschlüsselter DATEI eine Zeile auf der Standardausgabe: den in ihr\n"
               "gespeicherten Namen, die Länge ihres Rumpfs, die beiden Offsets ihres\n"
               "Schlüsselmaterials, die gespeicherte CRC-32 und die Länge der Schlüsseldatei,\n"
               "die sie braucht; entschlüsselt nur den Kopf.\n"
               "\n"
               "  -k, --key SCHLÜSSELDATEI die Schlüsseldatei\n"
               "  -j, --jobs N             N Dateien zugleich bearbeiten\n"
               "  -q, --quiet              nur Fehler zeigen\n"
               "      --json               stattdessen ein JSON-Objekt je Datei auf der Standardausgabe";
    case OrvanText::version:
        return "orvan %s";
    }
    // Reached only by a value without a case, such as an integer cast to OrvanText. Returning a
    // real string keeps the catalogue's rule that no caller has to test for a null pointer.
    return "";
}
