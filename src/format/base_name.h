// The names under which a plain file is stored in and restored from a
// crypted file.
#pragma once

#include <string>
#include <string_view>

// The last part of `path`: what follows its last ':', '\' or '/', the whole
// path when it holds none of them. Encryption stores only this part, so no
// folder of the plain file is written into a crypted file; decryption
// restores a stored name to it, in the current folder. A path that ends with
// a separator gives an empty name.
std::string_view base_name(std::string_view path);

// Whether decryption may create a plain file in the current folder under
// `name`, a base_name: not when it is empty, "." or "..", which name no
// file of the folder, nor when it begins with '.' (no DOS or Windows name
// does, and a hidden file is no place for a file from outside), nor when it
// holds a control byte (0x00 to 0x1F, 0x7F): no name a DOS or Windows system
// stored holds one, so it comes from a wrong key file, and a zero byte can
// be in no file name at all; nor when the system would not keep it as the
// name of a file of the folder (system_holds_name: on Windows a device name,
// for one).
bool usable_plain_name(std::string_view name);

// `name` in a form that no terminal takes for a control sequence: printable
// ASCII as it is but for '\', which is shown as "\\", and every other byte
// as "\xHH" (two upper-case hexadecimal digits).
std::string shown_name(std::string_view name);
