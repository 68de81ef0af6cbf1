// Prints the version resource of each program named on the command line as
// Windows reads it for Explorer's Properties (GetFileVersionInfoW): the file
// and product version of the fixed part, then each text, one "name=value" a
// line. tests/windows_version_test.py compares them with the build's.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

namespace {

std::string utf8_of(const wchar_t* text)
{
    // The first call only measures: with -1 the text is read up to its zero, and the count
    // includes that zero. A count of 0 means the conversion failed.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // After a failure the string still gets one character, so that pop_back() has something to
    // remove and the result is empty.
    std::string result(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    result.pop_back();
    return result;
}

std::wstring wide_of(const char* text)
{
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
    result.pop_back();
    return result;
}

bool print_version_of(const char* program)
{
    const std::wstring path = wide_of(program);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        std::printf("%s: no version resource\n", program);
        return false;
    }
    // VerQueryValueW hands out pointers into this buffer, so it must outlive every use of `value`
    // below.
    std::vector<unsigned char> data(size);
    if (::GetFileVersionInfoW(path.c_str(), 0, size, data.data()) == 0) {
        std::printf("%s: the version resource cannot be read\n", program);
        return false;
    }
    void* value = nullptr;
    UINT length = 0;
    // The root block is checked for its size before it is read as a VS_FIXEDFILEINFO.
    if (::VerQueryValueW(data.data(), L"\\", &value, &length) == 0 || length < sizeof(VS_FIXEDFILEINFO)) {
        std::printf("%s: no fixed version part\n", program);
        return false;
    }
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each 32-bit half holds two 16-bit numbers, the higher one first: 0x00020005 prints as 2.5.
    std::printf("fixed FileVersion=%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
                fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16, fixed->dwFileVersionLS & 0xFFFF);
    std::printf("fixed ProductVersion=%lu.%lu.%lu.%lu\n", fixed->dwProductVersionMS >> 16,
                fixed->dwProductVersionMS & 0xFFFF, fixed->dwProductVersionLS >> 16,
                fixed->dwProductVersionLS & 0xFFFF);
    for (const wchar_t* name : {L"ProductName", L"ProductVersion", L"FileVersion", L"FileDescription",
                                L"OriginalFilename", L"LegalCopyright"}) {
        // Only this one string table is searched; texts stored under another table are not
        // printed.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        // A missing or empty text is skipped without a line and does not make the result false.
        if (::VerQueryValueW(data.data(), query.c_str(), &value, &length) != 0 && length > 0) {
            std::printf("%s=%s\n", utf8_of(name).c_str(), utf8_of(static_cast<const wchar_t*>(value)).c_str());
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    bool all = true;
    for (int at = 1; at < argc; ++at) {
        std::printf("[%s]\n", argv[at]);
        // The call stands before `&&`, so a failure for one program does not keep the later ones
        // from being printed.
        all = print_version_of(argv[at]) && all;
    }
    return all ? 0 : 1;
}
