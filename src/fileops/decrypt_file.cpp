/*
 * The body is empty: a call returns at once, leaving `plain_path` unchanged.
 */
#include "fileops/decrypt_file.h"

void decrypt_file(const char*, const char*, PlainPath&, const Console&, const FileLayer&) {}
