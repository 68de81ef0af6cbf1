// The names under which a plain file is stored in and restored from a
// crypted file.
#pragma once

#include <string_view>

// The name encryption stores: the part of `path` after its last ':' or '\',
// the whole path when it holds neither. A '/' is no separator here; a path
// that ends with a separator gives an empty name.
std::string_view base_name(std::string_view path);

// The name decryption restores a stored name to, in the current folder: the
// part after its last ':', '\' or '/', the whole name when it holds none.
std::string_view last_name_part(std::string_view stored_name);

// Whether decryption may create a plain file in the current folder under
// `name`, a last_name_part: not when it is empty, "." or "..", which name no
// file of the folder, nor when it holds a control byte (0x00 to 0x1F, 0x7F):
// no name a DOS or Windows system stored holds one, so it comes from a wrong
// key file, and a zero byte can be in no file name at all; nor when the
// system would not keep it as the name of a file of the folder
// (system_holds_name: on Windows a device name, for one).
bool usable_plain_name(std::string_view name);
