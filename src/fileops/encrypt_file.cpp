#include "fileops/encrypt_file.h"

void encrypt_file(const char*, const char*, const char*, const Console&, const FileLayer&) {}
